/*
 * Builds the lists of output profiles and profile categories from XML catalogue files and lays the
 * current language's texts over them. Loading a list empties it, reads the root element, turns
 * matching children into objects that fill themselves from their node, and applies the language
 * last. A category gathers its profiles on demand from its owner's lists; these are the same
 * objects, not copies, so a change to one shows in both places. Because the gathering consults the
 * category list, both catalogues should be loaded before categories are built, and a later change
 * needs a rebuild. Codec names are packed into 32-bit codes, which option lists carry in their
 * object slots.
 */
#include "output/ProfileCatalogue.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "core/IniUtils.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/XmlElements.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

namespace {

// The platform's integer syntax (decimal or "$" hexadecimal); other text gives the default.
std::int32_t ReadInteger(const QString& text, std::int32_t defaultValue) {
    return IniTextToInteger(text, defaultValue);
}

// true or false in any case, or a number (0 false); other text gives the default.
bool ReadBoolean(const QString& text, bool defaultValue) {
    if (SameText(text, QStringLiteral("true"))) return true;
    if (SameText(text, QStringLiteral("false"))) return false;
    // Two different defaults come back only for text that is no number.
    const std::int32_t number = ReadInteger(text, 0);
    // "2" reads as 2 both times and gives true; "yes" reads as 0 and then 1, so the default is
    // returned.
    if (number != ReadInteger(text, 1)) return defaultValue;
    return number != 0;
}

// A finite decimal number with "." whatever the locale; other text gives 0.
double ReadNumber(const QString& text) {
    // std::from_chars skips no white space and takes no leading plus sign, so the text is trimmed
    // first and "+5" still ends as 0.
    const std::string ascii = text.trimmed().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The whole text has to be used up: "25fps" stops after the 5 and counts as no number.
    const bool whole = error == std::errc() && end == ascii.data() + ascii.size();
    // std::from_chars accepts "inf" and "nan" as well, which must not get into later arithmetic.
    return whole && std::isfinite(value) ? value : 0.0;
}

// The direct element children of `node` named `name` (without ASCII case).
template <class Visit>
void ForEachNamed(IXMLNode* node, const QString& name, Visit visit) {
    ForEachElement(node, [&](IXMLNode* child) {
        if (SameText(child->NodeName(), name)) visit(child);
    });
}

// With several children of that name the first one wins, though the walk goes on to the end.
XmlPtr<IXMLNode> FindChild(IXMLNode* node, const QString& name) {
    XmlPtr<IXMLNode> found;
    ForEachNamed(node, name, [&found](IXMLNode* child) {
        if (!found) found = XmlPtr<IXMLNode>(child);
    });
    return found;
}

// A missing child and an empty one look the same to the caller: both give empty text.
QString ChildText(IXMLNode* node, const QString& name) {
    const XmlPtr<IXMLNode> child = FindChild(node, name);
    return child ? child->Text() : QString();
}

// Refills an option list from the text of the child `name`: entries split at ",".
void ReadOptions(IXMLNode* node, const QString& name, TStringList& list) {
    // Clearing first keeps a second load from adding to the entries of the first.
    list.Clear();
    ExtractStrings(u",", u" ", ChildText(node, name), &list);
}

// Puts each entry's four-character code beside it.
void AttachCodes(TStringList& list) {
    for (std::int32_t index = 0; index < list.Count(); ++index) {
        // The object slot holds a number, not an object. It must not be dereferenced or deleted;
        // OptionCode reads it back.
        const std::uintptr_t code = AnsiToFourCC(list.Get(index));
        list.PutObject(index, reinterpret_cast<TObject*>(code));
    }
}

// The root element of a catalogue file, or none when the file does not exist. A file that is
// not read whole raises its parse error.
XmlPtr<IXMLNode> LoadCatalogue(const QString& path) {
    const XmlPtr<IXMLDocument> document = LoadXMLDocument(path);
    if (!document) return {};
    // A missing file has already returned an empty pointer, which callers treat as an empty
    // catalogue. A damaged one raises, so the two cases stay apart.
    if (!WellFormed(document.Get())) {
        const XmlPtr<IXMLParseError> error = document->ParseError();
        // The two-argument form fills %1 and %2 in one pass, so a "%2" inside the parser's reason
        // is not replaced by the path.
        XMLRaise(QStringLiteral("%1 (%2, line %3)").arg(error->Reason(), path).arg(error->Line()));
    }
    return document->GetDocumentElement();
}

// Calls `visit` (element, ID) for each `tag` child with a non-zero ID of the current language's
// section `section`; nothing without a language.
template <class Visit>
void ForEachOverlay(const QString& section, const QString& tag, Visit visit) {
    TLanguageItem* language = LanguageMgr()->Current();
    const XmlPtr<IXMLNode> texts =
        language ? language->FindSection(section) : XmlPtr<IXMLElement>();
    ForEachNamed(texts.Get(), tag, [&visit](IXMLNode* node) {
        // The language sections spell this attribute "ID", whereas the catalogue elements use
        // "id".
        const std::int32_t id = ReadInteger(node->GetAttribute(QStringLiteral("ID")), 0);
        // A missing or unreadable ID also reads as 0. Letting it through would put its texts on
        // entries that have no ID themselves.
        if (id != 0) visit(node, id);
    });
}

// A new profile or category read from its element (freed again when reading raises).
template <class Element, class... Arguments>
Element* LoadNew(IXMLNode* node, Arguments... arguments) {
    auto element = std::make_unique<Element>(arguments...);
    element->LoadFromNode(node);
    // Ownership passes to the caller, which has to store the element in a list or delete it.
    return element.release();
}

}  // namespace

// Packs the first four UTF-8 bytes with the first one lowest and pads with spaces: "AAC" becomes
// 0x20434141. Empty text gives 0 instead of four spaces, and a video code of 0 is what marks a
// sound-only profile.
std::uint32_t AnsiToFourCC(const QString& text) {
    if (text.isEmpty()) return 0;
    const QByteArray bytes = text.toUtf8();
    std::uint32_t code = 0x20202020;
    for (qsizetype index = 0; index < bytes.size() && index < 4; ++index) {
        const std::uint32_t shift = 8 * static_cast<std::uint32_t>(index);
        // The space already in that position is cleared before the new byte is set. The cast
        // through uint8_t keeps bytes from 0x80 up from spreading into the higher ones.
        code = (code & ~(0xFFu << shift)) | (std::uint32_t(std::uint8_t(bytes[index])) << shift);
    }
    return code;
}

// Reverses the packing but keeps the padding, so "AAC" comes back as "AAC " with a trailing space.
// Code 0 gives four NUL characters, not an empty string.
QString FourCCToStr(std::uint32_t code) {
    char bytes[4];
    for (int index = 0; index < 4; ++index) bytes[index] = char((code >> (8 * index)) & 0xFF);
    return QString::fromUtf8(bytes, 4);
}

// Meaningful for lists that went through AttachCodes, here the video and audio encoder lists.
std::uint32_t OptionCode(const TStringList& list, std::int32_t index) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(list.GetObject(index)));
}

// TProfileItem

TProfileItem::TProfileItem() = default;

TProfileItem::~TProfileItem() = default;

// Moves the description up when there is no name and empties it, so the same text is not held
// twice. A profile that has a name is left alone.
void TProfileItem::NameFromDescription() {
    if (!name.isEmpty()) return;
    name = description;
    description.clear();
}

void TProfileItem::LoadFromNode(IXMLNode* node) {
    id = ReadInteger(node->GetAttribute(QStringLiteral("id")), 0);
    newid = ReadInteger(node->GetAttribute(QStringLiteral("newid")), 0);
    // The defaults differ on purpose of use: without the attributes a profile is enabled and not
    // skipped.
    Enabled = ReadBoolean(node->GetAttribute(QStringLiteral("Enabled")), true);
    skip = ReadBoolean(node->GetAttribute(QStringLiteral("skip")), false);
    categoryid = ReadInteger(node->GetAttribute(QStringLiteral("categoryid")), 0);
    FourCC = AnsiToFourCC(node->GetAttribute(QStringLiteral("FourCC")));
    icon = node->GetAttribute(QStringLiteral("icon"));
    Format = node->GetAttribute(QStringLiteral("Format"));

    name = ChildText(node, QStringLiteral("name"));
    description = ChildText(node, QStringLiteral("description"));
    // Has to follow both reads above, as it looks at the name and may take the description.
    NameFromDescription();

    // Without an EncParam child every value reads as empty text: zero, 0.0 and false.
    const XmlPtr<IXMLNode> encoder = FindChild(node, QStringLiteral("EncParam"));
    const auto value = [&encoder](const char16_t* child) {
        return ChildText(encoder.Get(), QString::fromUtf16(child));
    };
    Interpolation = ReadInteger(value(u"Interpolation"), 0);
    ResizeStyle = ReadInteger(value(u"ResizeStyle"), 0);
    SampleRate = ReadInteger(value(u"SampleRate"), 0);
    Width = ReadInteger(value(u"Width"), 0);
    Height = ReadInteger(value(u"Height"), 0);
    AudioEncoder = AnsiToFourCC(value(u"AudioEncoder"));
    VideoEncoder = AnsiToFourCC(value(u"VideoEncoder"));
    Channels = ReadInteger(value(u"Channels"), 0);
    // The catalogue gives the rate in thousandths of a frame per second: 29970 becomes 29.97.
    FrameRate = ReadNumber(value(u"FrameRate")) / 1000;
    AudioBitrate = ReadInteger(value(u"AudioBitrate"), 0);
    VideoBitrate = ReadInteger(value(u"VideoBitrate"), 0);
    Formate = ReadInteger(value(u"Formate"), 0);
    Norm = ReadInteger(value(u"Norm"), 0);
    VideoVBR = ReadBoolean(value(u"VideoVBR"), false);
    AudioVBR = ReadBoolean(value(u"AudioVBR"), false);

    // These lists come from direct children of the profile element, the single values above from
    // its EncParam child. Names such as FrameRate occur at both levels with different meanings.
    ReadOptions(node, QStringLiteral("Resolution"), ResolutionList);
    ReadOptions(node, QStringLiteral("FrameRate"), FrameRateList);
    ReadOptions(node, QStringLiteral("VideoBitrate"), VideoBitrateList);
    ReadOptions(node, QStringLiteral("AudioBitrate"), AudioBitrateList);
    ReadOptions(node, QStringLiteral("SampleRate"), SampleRateList);
    ReadOptions(node, QStringLiteral("Channel"), ChannelList);
    ReadOptions(node, QStringLiteral("VideoEnclist"), VideoEncList);
    // Codes are attached after the list is refilled, since refilling replaces the entries they
    // belong to.
    AttachCodes(VideoEncList);
    ReadOptions(node, QStringLiteral("AudioEnclist"), AudioEncList);
    AttachCodes(AudioEncList);
}

// TProfileItemList

TProfileItemList::TProfileItemList(IProfileOwner* owner)
    : m_owner(owner), m_items(owner != nullptr) {}

TProfileItemList::~TProfileItemList() = default;

std::int32_t TProfileItemList::Add(TProfileItem* item) {
    const std::int32_t index = m_items.Add(item);
    Changed();
    return index;
}

void TProfileItemList::Insert(std::int32_t index, TProfileItem* item) {
    m_items.Insert(index, item);
}

void TProfileItemList::Delete(std::int32_t index) {
    m_items.Delete(index);
    Changed();
}

TProfileItem* TProfileItemList::Extract(TProfileItem* item) {
    auto* extracted = static_cast<TProfileItem*>(m_items.Extract(item));
    // The change is announced whether or not the item was in the list.
    Changed();
    return extracted;
}

void TProfileItemList::Clear() {
    m_items.Clear();
    Changed();
}

void TProfileItemList::Move(std::int32_t from, std::int32_t to) {
    m_items.Move(from, to);
}

// Calls may be nested; OnChange stays silent until the outermost EndUpdate.
void TProfileItemList::BeginUpdate() {
    ++m_updateCount;
}

void TProfileItemList::EndUpdate() {
    // An EndUpdate without its BeginUpdate is ignored, so the count cannot go negative and block
    // later notifications.
    if (m_updateCount <= 0) return;
    // The last EndUpdate announces one change, even if nothing was altered in between.
    if (--m_updateCount == 0) Changed();
}

void TProfileItemList::Changed() {
    if (m_updateCount == 0 && OnChange) OnChange(this);
}

TProfileItem* TProfileItemList::Items(std::int32_t index) const {
    return static_cast<TProfileItem*>(m_items.Items(index));
}

std::int32_t TProfileItemList::IndexOf(TProfileItem* item) const {
    return m_items.IndexOf(item);
}

// Compares the effective ID, while IndexOfRawId compares the `id` field as read from the
// catalogue. The two can find different profiles.
std::int32_t TProfileItemList::IndexOfId(std::int32_t id) const {
    for (std::int32_t index = 0; index < Count(); ++index)
        if (Items(index)->EffectiveId() == id) return index;
    return -1;
}

TProfileItem* TProfileItemList::FindById(std::int32_t id) const {
    const std::int32_t index = IndexOfId(id);
    return index >= 0 ? Items(index) : nullptr;
}

// Passing the last hit plus one as `start` walks through all profiles that share an ID; a negative
// start counts as 0.
std::int32_t TProfileItemList::IndexOfRawId(std::int32_t id, std::int32_t start) const {
    for (std::int32_t index = std::max(start, 0); index < Count(); ++index)
        if (Items(index)->id == id) return index;
    return -1;
}

void TProfileItemList::LoadFromFile(const QString& path, bool honourSkip) {
    // Holds notifications back, so listeners hear of a reload once and not for each profile added.
    BeginUpdate();
    try {
        Clear();
        if (const XmlPtr<IXMLNode> root = LoadCatalogue(path)) {
            const QStringList filter = m_owner ? m_owner->FourCCFilter() : QStringList();
            const bool filtered = !filter.isEmpty();
            ForEachNamed(root.Get(), QStringLiteral("FormatInfo"), [&](IXMLNode* node) {
                // The filter is matched against the attribute's text, not the packed code, so case
                // and trailing spaces count: "AAC" does not match "AAC ".
                if (filtered && !filter.contains(node->GetAttribute(QStringLiteral("FourCC"))))
                    return;
                if (honourSkip && ReadBoolean(node->GetAttribute(QStringLiteral("skip")), false))
                    return;
                TProfileItem* item = LoadNew<TProfileItem>(node);
                // Must be set before ApplyLanguage runs, which spares the names of custom
                // profiles.
                item->Custom = m_custom;
                Add(item);
            });
        }
        ApplyLanguage();
    } catch (...) {
        // Balances BeginUpdate before the error goes on; otherwise the list would stay silent for
        // good. Listeners are told here too, since the old entries are already gone.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Overwrites texts in place. Where the language offers none, a profile keeps what it had, which
// after a switch may be the previous language's wording.
void TProfileItemList::ApplyLanguage() {
    ForEachOverlay(QStringLiteral("Formats"), QStringLiteral("FormatInfo"),
                   [this](IXMLNode* node, std::int32_t id) {
                       const QString name = ChildText(node, QStringLiteral("name"));
                       const QString description = ChildText(node, QStringLiteral("description"));
                       // Several profiles may carry the same ID, and each of them gets the texts.
                       for (std::int32_t index = IndexOfRawId(id, 0); index >= 0;
                            index = IndexOfRawId(id, index + 1)) {
                           TProfileItem* item = Items(index);
                           // A custom profile keeps its own name, but its description is still
                           // translated.
                           if (!item->Custom && !name.isEmpty()) item->name = name;
                           if (!description.isEmpty()) item->description = description;
                           item->NameFromDescription();
                           item->ClearLayout();
                       }
                   });
}

// TProfileCategory

TProfileCategory::TProfileCategory(IProfileOwner* owner) : Items(nullptr), Owner(owner) {}

TProfileCategory::~TProfileCategory() = default;

void TProfileCategory::LoadFromNode(IXMLNode* node) {
    id = ReadInteger(node->GetAttribute(QStringLiteral("id")), 0);
    title = node->GetAttribute(QStringLiteral("title"));
    icon = node->GetAttribute(QStringLiteral("icon"));
    Class = node->GetAttribute(QStringLiteral("class"));
    // A missing or unknown type falls through to pctNormal.
    const QString type = node->GetAttribute(QStringLiteral("type"));
    if (SameText(type, QStringLiteral("all")))
        Type = pctAll;
    else if (SameText(type, QStringLiteral("custom")))
        Type = pctCustom;
    else if (SameText(type, QStringLiteral("recent")))
        Type = pctRecent;
    else
        Type = pctNormal;
    skip = ReadBoolean(node->GetAttribute(QStringLiteral("skip")), false);
    const QString color = node->GetAttribute(QStringLiteral("BackColor"));
    // Without a colour a marker value is stored, so "none given" stays distinct from a colour that
    // was read.
    BackColor = color.isEmpty() ? kNoBackColor : static_cast<std::uint32_t>(StringToColor(color));
}

// Normal and "all" categories draw on the owner's profile list, custom ones on its custom list. A
// recent category, or one without an owner, has no source and ends up empty.
void TProfileCategory::BuildItems() {
    if (Built) return;
    Items.Clear();
    TProfileItemList* source = nullptr;
    if (Owner && (Type == pctNormal || Type == pctAll)) source = Owner->ProfileList();
    if (Owner && Type == pctCustom) source = Owner->CustomList();
    if (source) {
        TProfileCategoryList* categories = Owner->CategoryList();
        for (std::int32_t index = 0; index < source->Count(); ++index) {
            TProfileItem* item = source->Items(index);
            if (Type == pctAll) {
                // A profile whose categoryid names no normal category is left out: with categoryid
                // 7 and no normal category 7 it does not appear, while categoryid 0 is always
                // taken.
                if (item->categoryid == 0 ||
                    (categories && categories->HasNormalCategory(item->categoryid)))
                    Items.Add(item);
            } else if (Type == pctCustom) {
                // This writes to the shared profile object, so the custom category's ID is visible
                // wherever that profile is used.
                item->categoryid = id;
                Items.Add(item);
            } else if (item->categoryid == id) {
                Items.Add(item);
            }
        }
        TProfileItemList* custom = Owner->CustomList();
        // When categories are not shown, the "all" category is where custom profiles appear, after
        // the regular ones.
        if (Type == pctAll && !Owner->ShowCategory() && custom) {
            for (std::int32_t index = 0; index < custom->Count(); ++index)
                Items.Add(custom->Items(index));
        }
    }
    // Set even when nothing was found, so later changes to the source lists show up only after
    // Rebuild.
    Built = true;
}

// Built has to be cleared first, or BuildItems would return without doing anything.
void TProfileCategory::Rebuild() {
    Built = false;
    ResetLayout();
    BuildItems();
}

void TProfileCategory::ResetLayout() {
    LayoutDone = false;
    LayoutHeight = 0;
}

void TProfileCategory::ResetLayoutAndShow() {
    ResetLayout();
    // Only the category on display is laid out again at once; for another one just the flag and
    // height are reset.
    if (Owner && Owner->ShownCategory() == this) Owner->LayoutAgain();
}

// TProfileCategoryList

TProfileCategoryList::TProfileCategoryList(IProfileOwner* owner) : m_owner(owner), m_items(true) {}

TProfileCategoryList::~TProfileCategoryList() = default;

std::int32_t TProfileCategoryList::Add(TProfileCategory* category) {
    return m_items.Add(category);
}

void TProfileCategoryList::Clear() {
    m_items.Clear();
}

TProfileCategory* TProfileCategoryList::Items(std::int32_t index) const {
    return static_cast<TProfileCategory*>(m_items.Items(index));
}

std::int32_t TProfileCategoryList::IndexOf(TProfileCategory* category) const {
    return m_items.IndexOf(category);
}

void TProfileCategoryList::LoadFromFile(const QString& path, bool honourSkip) {
    // The list is emptied before the file is read, so a parse error leaves it empty instead of
    // holding the old categories.
    Clear();
    if (const XmlPtr<IXMLNode> root = LoadCatalogue(path)) {
        ForEachNamed(root.Get(), QStringLiteral("category"), [&](IXMLNode* node) {
            if (honourSkip && ReadBoolean(node->GetAttribute(QStringLiteral("skip")), false))
                return;
            // The category receives the list's owner, through which BuildItems later reaches the
            // profile lists.
            Add(LoadNew<TProfileCategory>(node, m_owner));
        });
    }
    ApplyLanguage();
}

void TProfileCategoryList::ApplyLanguage() {
    ForEachOverlay(QStringLiteral("Profiles"), QStringLiteral("category"),
                   [this](IXMLNode* node, std::int32_t id) {
                       // Unlike the profiles' version, this changes just the first category with
                       // the ID.
                       TProfileCategory* category = FindById(id);
                       if (!category) return;
                       const QString title = node->GetAttribute(QStringLiteral("title"));
                       const QString className = node->GetAttribute(QStringLiteral("class"));
                       if (!title.isEmpty()) category->title = title;
                       if (!className.isEmpty()) category->Class = className;
                       category->ResetLayoutAndShow();
                   });
}

std::int32_t TProfileCategoryList::IndexOfId(std::int32_t id) const {
    for (std::int32_t index = 0; index < Count(); ++index)
        if (Items(index)->id == id) return index;
    return -1;
}

TProfileCategory* TProfileCategoryList::FindById(std::int32_t id) const {
    const std::int32_t index = IndexOfId(id);
    return index >= 0 ? Items(index) : nullptr;
}

std::int32_t TProfileCategoryList::IndexOfType(std::uint8_t type) const {
    for (std::int32_t index = 0; index < Count(); ++index)
        if (Items(index)->Type == type) return index;
    return -1;
}

// Checks type and ID together. FindById would stop at the first category with the ID, which might
// be a custom or recent one that hides a normal one behind it.
bool TProfileCategoryList::HasNormalCategory(std::int32_t id) const {
    for (std::int32_t index = 0; index < Count(); ++index) {
        const TProfileCategory* category = Items(index);
        if (category->Type == pctNormal && category->id == id) return true;
    }
    return false;
}
