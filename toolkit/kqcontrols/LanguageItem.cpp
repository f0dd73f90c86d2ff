/*
 * Reads an XML language file and writes its texts into live forms by property name. Load parses
 * the file and takes its attributes, default font and help file; the lookups for texts, forms and
 * actions then use the document it keeps. TranslateForm finds a form's element, TranslateObject
 * sets attributes as published properties and follows child elements to sub-objects, and
 * NotifyTranslated finally tells the control tree. Before TranslateObject changes an object, the
 * forms, frames and scroll boxes around it may claim it through WM_TRANSLATEQUERY.
 */
#include "LanguageItem.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <optional>

#include "XmlElements.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Application.h"
#include "vcl/Collection.h"
#include "vcl/Component.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

namespace {

const QString kRootName = QStringLiteral("LanguageResource");

// The Windows locale ids a language file may name, with the locale each stands for.
struct TLocaleId {
    // The low ten bits are the primary language, the bits above them the regional variant: 1033 is
    // 0x0409 and 2057 is 0x0809, both English (9).
    std::int32_t LangID;
    QLocale::Language Language;
    QLocale::Script Script;
    QLocale::Territory Territory;
};

constexpr TLocaleId kLocaleIds[] = {
    {1028, QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan},
    {1029, QLocale::Czech, QLocale::AnyScript, QLocale::Czechia},
    {1030, QLocale::Danish, QLocale::AnyScript, QLocale::Denmark},
    {1031, QLocale::German, QLocale::AnyScript, QLocale::Germany},
    {1032, QLocale::Greek, QLocale::AnyScript, QLocale::Greece},
    {1033, QLocale::English, QLocale::AnyScript, QLocale::UnitedStates},
    {1034, QLocale::Spanish, QLocale::AnyScript, QLocale::Spain},
    {1035, QLocale::Finnish, QLocale::AnyScript, QLocale::Finland},
    {1036, QLocale::French, QLocale::AnyScript, QLocale::France},
    {1037, QLocale::Hebrew, QLocale::AnyScript, QLocale::Israel},
    {1038, QLocale::Hungarian, QLocale::AnyScript, QLocale::Hungary},
    {1039, QLocale::Icelandic, QLocale::AnyScript, QLocale::Iceland},
    {1040, QLocale::Italian, QLocale::AnyScript, QLocale::Italy},
    {1041, QLocale::Japanese, QLocale::AnyScript, QLocale::Japan},
    {1042, QLocale::Korean, QLocale::AnyScript, QLocale::SouthKorea},
    {1043, QLocale::Dutch, QLocale::AnyScript, QLocale::Netherlands},
    {1044, QLocale::NorwegianBokmal, QLocale::AnyScript, QLocale::Norway},
    {1045, QLocale::Polish, QLocale::AnyScript, QLocale::Poland},
    {1046, QLocale::Portuguese, QLocale::AnyScript, QLocale::Brazil},
    {1047, QLocale::Romansh, QLocale::AnyScript, QLocale::Switzerland},
    {1048, QLocale::Romanian, QLocale::AnyScript, QLocale::Romania},
    {1049, QLocale::Russian, QLocale::AnyScript, QLocale::Russia},
    {1050, QLocale::Croatian, QLocale::AnyScript, QLocale::Croatia},
    {1051, QLocale::Slovak, QLocale::AnyScript, QLocale::Slovakia},
    {1052, QLocale::Albanian, QLocale::AnyScript, QLocale::Albania},
    {1053, QLocale::Swedish, QLocale::AnyScript, QLocale::Sweden},
    {1054, QLocale::Thai, QLocale::AnyScript, QLocale::Thailand},
    {1055, QLocale::Turkish, QLocale::AnyScript, QLocale::Turkey},
    {2052, QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China},
    {2057, QLocale::English, QLocale::AnyScript, QLocale::UnitedKingdom},
    {2070, QLocale::Portuguese, QLocale::AnyScript, QLocale::Portugal},
    {3082, QLocale::Spanish, QLocale::AnyScript, QLocale::Spain},
};

// An id outside the table, such as 3081, gives no locale, and ReadAttributes then keeps LocaleName
// as the display name.
std::optional<QLocale> LocaleOfLangID(std::int32_t langID) {
    const auto* entry = std::find_if(std::begin(kLocaleIds), std::end(kLocaleIds),
                                     [langID](const TLocaleId& id) { return id.LangID == langID; });
    if (entry == std::end(kLocaleIds)) return std::nullopt;
    return QLocale(entry->Language, entry->Script, entry->Territory);
}

// A decimal attribute; 0 when absent or not a number.
std::int32_t DecimalOf(const QString& text) {
    return text.trimmed().toInt();
}

// A path step's predicate selecting the element whose `name` attribute is `name`.
QString NamedPredicate(const QString& name) {
    return QStringLiteral("[@name=\"") + name + QStringLiteral("\"]");
}

// A null node gives a null result, so lookups can be chained, as with Default and then Font,
// without a test at each step.
XmlPtr<IXMLNode> ChildNamed(IXMLNode* node, const QString& name) {
    return node ? node->ChildNodes()->FindNode(name) : XmlPtr<IXMLNode>();
}

// An integer property's value from language text: a number (decimal, or hexadecimal after
// "$"), else a colour name for a text beginning with "cl" (EConvertError when it names none),
// else 0.
std::int32_t IntegerOf(const QString& text) {
    const QString trimmed = text.trimmed();
    std::int64_t value = 0;
    if (ParseIntegerText(trimmed, value)) {
        // Hexadecimal digits are the bits of the 32-bit value; a decimal must fit it.
        if (trimmed.startsWith(u'$') && value >= 0 && value <= UINT32_MAX) {
            // For example "$FF0000FF" is 4278190335, too large for a signed 32-bit value, and
            // becomes -16776961 with the same bits.
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        }
        // A decimal out of range, such as 3000000000, is not wrapped: it drops through to the
        // colour test and ends as 0.
        if (value >= INT32_MIN && value <= INT32_MAX) return static_cast<std::int32_t>(value);
    }
    if (trimmed.startsWith(QStringLiteral("cl"), Qt::CaseInsensitive))
        return StringToColor(trimmed);
    return 0;
}

// Stricter than IntegerOf: only decimal text is taken, and empty or malformed text raises instead
// of giving 0. During a translation TranslateObject catches that and gives up the rest of the
// object.
std::int64_t Int64Of(const QString& text) {
    bool ok = false;
    const std::int64_t value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) throw EConvertError(Format(u"'%s' is not a valid integer value", {text}));
    return value;
}

// The object a child element's name reaches as a property path from `object`: every segment a
// published property holding an object, except that a last segment that is no property stops
// at the object reached so far (so "Items.Strings" reaches the string list Items). None when the
// path leads nowhere.
TPublishedObject SubObjectByPath(const TPublishedObject& object, const QString& path) {
    TPublishedObject reached = object;
    const QStringList segments = path.split(u'.');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const TPropInfo* property = TPropertyIndex::Of(reached.MetaObject).Find(segments[i]);
        // With "Font.Foo" the unknown last segment leaves Font as the answer. "Foo" alone gives
        // none because nothing has been reached yet, and "Font.Foo.Bar" gives none because the
        // unknown segment is not the last.
        if (!property) return i > 0 && i == segments.size() - 1 ? reached : TPublishedObject{};
        if (property->Kind() != pkClass) return {};
        reached = PropertyObject(reached, *property);
        // The property exists but holds no object at the moment, so there is nothing to go on
        // from.
        if (!reached.MetaObject) return {};
    }
    return reached;
}

// The target of a child element named `name`: the property path from the object, else the
// owner's component of that name, else the object's own component of that name.
TPublishedObject FindSubObject(TComponent* owner, const TPublishedObject& object,
                               const QString& name) {
    try {
        const TPublishedObject byPath = SubObjectByPath(object, name);
        if (byPath.MetaObject) return byPath;
        if (TComponent* component = owner ? owner->FindComponent(name) : nullptr)
            return component->Published();
        if (auto* self = dynamic_cast<TComponent*>(object.Persistent)) {
            if (TComponent* component = self->FindComponent(name)) return component->Published();
        }
    } catch (const Exception&) {
        // A path that cannot be followed leaves the element without a target.
    }
    return {};
}

bool IsTranslateQueryTarget(TControl* control) {
    return dynamic_cast<TCustomForm*>(control) || dynamic_cast<TFrame*>(control) ||
           dynamic_cast<TScrollBox*>(control);
}

// The forms, frames and scroll boxes of the tree, depth first.
void CollectQueryReceivers(TWinControl* control, std::vector<QPointer<TWinControl>>& receivers) {
    // A parent is added before its children, so QueryTranslate asks the outermost receiver first.
    if (IsTranslateQueryTarget(control)) receivers.emplace_back(control);
    for (int i = 0; i < control->ControlCount(); ++i) {
        if (auto* child = dynamic_cast<TWinControl*>(control->Controls(i))) {
            CollectQueryReceivers(child, receivers);
        }
    }
}

void DeliverTranslated(TControl* control, WPARAM langID, LPARAM item) {
    // Zero means the control did not handle the message; it then gets CM_SKINCHANGED instead,
    // unless it is a form. The children are visited whatever the answer was.
    if (control->Perform(WM_FORMTRANSLATED, langID, item, mfToolkit) == 0 &&
        !dynamic_cast<TCustomForm*>(control)) {
        control->Perform(CM_SKINCHANGED, 0, 0, mfToolkit);
    }
    auto* parent = dynamic_cast<TWinControl*>(control);
    if (!parent) return;
    // A handler may change the tree: the children are taken first, and each is checked alive.
    std::vector<QPointer<TControl>> children;
    for (int i = 0; i < parent->ControlCount(); ++i) children.emplace_back(parent->Controls(i));
    for (const QPointer<TControl>& child : children) {
        if (child) DeliverTranslated(child, langID, item);
    }
}

// Counts a running query or notification of an item for as long as it lives.
class TLevelGuard {
public:
    // The increment and the test use one atomic result, so of several overlapping guards only the
    // one that raised the level from 0 to 1 is first. The destructor lowers the level for every
    // guard, also when an exception passes through.
    explicit TLevelGuard(std::atomic<int>& level) : m_level(level), m_first(++level == 1) {}
    ~TLevelGuard() { --m_level; }
    bool First() const { return m_first; }

private:
    std::atomic<int>& m_level;
    bool m_first;
};

}  // namespace

// The folder is computed from m_fullPath, so the class has to declare m_fullPath before m_folder:
// members are initialised in declaration order, not in the order of this list.
TLanguageItem::TLanguageItem(TLanguageList* list, const QString& fileName)
    : m_list(list),
      m_fileName(fileName),
      m_fullPath(WideExpandFileName(fileName)),
      m_folder(WideExtractFilePath(m_fullPath)) {}

TLanguageItem::~TLanguageItem() = default;

bool TLanguageItem::Load() {
    // A document already held is not parsed again, but its attributes and defaults are read anew
    // on every call. To pick up a changed file, call FreeDocument first.
    if (!m_document) {
        XmlPtr<IXMLDocument> document = LoadXMLDocument(m_fullPath);
        // A document the parser gave up on is no language file, whatever it read so far.
        if (!WellFormed(document.Get())) return false;
        m_document = document;
    }
    XmlPtr<IXMLElement> root = m_document->GetDocumentElement();
    if (!root || !SameText(root->NodeName(), kRootName)) {
        // Dropped so that a null m_document after Load means failure; GetDocument relies on that.
        m_document = {};
        return false;
    }
    ReadAttributes(root.Get());
    ReadDefaults(root.Get());
    // Forgets the lookup remembered by Select, including a remembered miss, so that the next one
    // searches the document.
    m_lastPath.clear();
    m_lastNode = {};
    return true;
}

void TLanguageItem::ReadAttributes(IXMLNode* root) {
    m_id = root->GetAttribute(QStringLiteral("Id"));
    m_name = root->GetAttribute(QStringLiteral("name"));
    m_localeName = root->GetAttribute(QStringLiteral("LocaleName"));
    m_langID = DecimalOf(root->GetAttribute(QStringLiteral("LangID")));
    m_codePage = DecimalOf(root->GetAttribute(QStringLiteral("CodePage")));
    // LocaleName is the fallback. A known LangID replaces it with the language's own name for
    // itself: 1031 gives "Deutsch".
    m_displayName = m_localeName;
    if (m_langID == 0) return;
    if (const std::optional<QLocale> locale = Locale()) {
        const QString native = locale->nativeLanguageName();
        if (!native.isEmpty()) m_displayName = native;
    }
}

std::optional<QLocale> TLanguageItem::Locale() const {
    return LocaleOfLangID(m_langID);
}

void TLanguageItem::ReadDefaults(IXMLNode* root) {
    // The help file is reset on each load, but the font is not: a charset, name, size or colour
    // missing from the file keeps the value m_defaultFont already has.
    m_helpFile.clear();
    XmlPtr<IXMLNode> defaults = ChildNamed(root, QStringLiteral("Default"));
    if (XmlPtr<IXMLNode> font = ChildNamed(defaults.Get(), QStringLiteral("Font"))) {
        // The character set stays as written: its name, or its number.
        const QString charset = font->GetAttribute(QStringLiteral("Charset")).trimmed();
        std::int32_t charsetValue = 0;
        bool numeric = false;
        const int number = charset.toInt(&numeric);
        // A name is tried before a number. The number must fit one byte: "204" is stored, while
        // "300" leaves the character set unchanged.
        if (IdentToInt("TFontCharset", charset, charsetValue)) {
            m_defaultFont.SetCharset(TFontCharset(charsetValue));
        } else if (numeric && number >= 0 && number <= 255) {
            m_defaultFont.SetCharset(TFontCharset(number));
        }
        const QString name = font->GetAttribute(QStringLiteral("Name"));
        if (!name.isEmpty()) m_defaultFont.SetName(name);
        bool sized = false;
        const int size = font->GetAttribute(QStringLiteral("Size")).trimmed().toInt(&sized);
        if (sized) m_defaultFont.SetSize(size);
        const QString color = font->GetAttribute(QStringLiteral("Color"));
        if (!color.isEmpty()) m_defaultFont.SetColor(StringToColor(color));
        // Styles are found as substrings without regard to case, so "Bold, Italic" sets both
        // whatever the separator. Unlike the other font attributes the set is written even when
        // Style is absent, which clears it.
        const QString style = font->GetAttribute(QStringLiteral("Style")).toLower();
        TFontStyles styles;
        if (style.contains(QStringLiteral("bold"))) styles << fsBold;
        if (style.contains(QStringLiteral("italic"))) styles << fsItalic;
        if (style.contains(QStringLiteral("underline"))) styles << fsUnderline;
        if (style.contains(QStringLiteral("strikeout"))) styles << fsStrikeOut;
        m_defaultFont.SetStyle(styles);
    }
    if (XmlPtr<IXMLNode> help = ChildNamed(defaults.Get(), QStringLiteral("Help"))) {
        const QString file = help->GetAttribute(QStringLiteral("file"));
        // The file is relative to the language file's folder. The two are joined without a
        // separator, so m_folder has to end in one.
        if (!file.isEmpty()) m_helpFile = m_folder + file;
    }
}

bool TLanguageItem::IsValid() {
    // Loads the document as a side effect and keeps it even when the missing name makes the answer
    // false.
    return Load() && !m_name.isEmpty();
}

XmlPtr<IXMLDocument> TLanguageItem::GetDocument() {
    // The result can be ignored: a failed load leaves m_document null, and that is what the caller
    // gets.
    Load();
    return m_document;
}

void TLanguageItem::FreeDocument() {
    // The remembered node goes too, so the item holds on to no part of the old tree. Values
    // already read, such as the name and the default font, stay usable.
    m_document = {};
    m_lastPath.clear();
    m_lastNode = {};
}

QString TLanguageItem::GetText(const QString& key, const QString& defaultText) {
    // Does not load by itself, unlike GetDocument and FindSection: before Load or after
    // FreeDocument every key gives the default.
    if (!m_document) return defaultText;
    XmlPtr<IXMLNode> strings =
        ChildNamed(m_document->GetDocumentElement().Get(), QStringLiteral("Strings"));
    XmlPtr<IXMLNode> entry = ChildNamed(strings.Get(), key);
    // An entry that is present but empty gives its empty text; the default is only for a missing
    // entry.
    return entry ? entry->Text() : defaultText;
}

XmlPtr<IXMLElement> TLanguageItem::FindSection(const QString& name) {
    XmlPtr<IXMLDocument> document = GetDocument();
    if (!document) return {};
    return ChildNamed(document->GetDocumentElement().Get(), name).Query<IXMLElement>();
}

XmlPtr<IXMLNode> TLanguageItem::Select(const QString& path) {
    if (!m_document) return {};
    // One path is remembered with its outcome. A miss is kept as a null node, so asking again for
    // an absent path does not search the document a second time.
    if (path != m_lastPath) {
        m_lastPath = path;
        m_lastNode = m_document->SelectSingleNode(path);
    }
    return m_lastNode;
}

XmlPtr<IXMLNode> TLanguageItem::FindFormNode(TComponent* form) {
    const QString forms = u'/' + kRootName + QStringLiteral("/Forms/");
    // For a form MainForm of class TMainForm this tries /LanguageResource/Forms/MainForm, then
    // /LanguageResource/Forms/TMainForm[@name="MainForm"].
    if (XmlPtr<IXMLNode> byName = Select(forms + form->Name())) return byName;
    XmlPtr<IXMLNode> byClass = Select(forms + form->ClassName() + NamedPredicate(form->Name()));
    // A match by class shows that the file names its components in attributes. The flag belongs to
    // the whole item and stays set for later forms, so ComponentName reads their elements the same
    // way.
    if (byClass) m_useNameAttribute = true;
    return byClass;
}

XmlPtr<IXMLNode> TLanguageItem::FindActionNode(TComponent* owner, const QString& key) {
    const QString forms = u'/' + kRootName + QStringLiteral("/Forms/");
    if (XmlPtr<IXMLNode> byName = Select(forms + owner->Name() + u'/' + key)) return byName;
    XmlPtr<IXMLNode> byClass = Select(forms + owner->ClassName() + NamedPredicate(owner->Name()) +
                                      QStringLiteral("/*") + NamedPredicate(key));
    if (byClass) m_useNameAttribute = true;
    return byClass;
}

QString TLanguageItem::ComponentName(IXMLNode* element) const {
    // An element without a name attribute still goes by its element name, so files that mix both
    // styles work even with the flag set.
    if (m_useNameAttribute) {
        const QString name = element->GetAttribute(QStringLiteral("name"));
        if (!name.isEmpty()) return name;
    }
    return element->NodeName();
}

TLanguageItem::TTranslation TLanguageItem::TranslationFor(TComponent* owner) {
    TTranslation translation{owner, {}};
    // An owner that is not a windowed control leaves the list empty, and then nobody can claim its
    // objects.
    if (auto* root = dynamic_cast<TWinControl*>(owner)) {
        CollectQueryReceivers(root, translation.QueryReceivers);
    }
    return translation;
}

bool TLanguageItem::TranslateForm(TComponent* form) {
    if (!form) return false;
    if (XmlPtr<IXMLNode> node = FindFormNode(form)) {
        const TTranslation translation = TranslationFor(form);
        // Sub-objects are off here because the loop below handles the child elements. It matches
        // them only against the form's components, so a child named after a property path of the
        // form is skipped.
        TranslateObject(translation, form->Published(), node.Get(), false);
        for (const XmlPtr<IXMLNode>& child : ChildElements(node.Get())) {
            if (TComponent* component = form->FindComponent(ComponentName(child.Get())))
                TranslateObject(translation, component->Published(), child.Get(), true);
        }
    }
    // Sent even when the file has no element for the form, so its controls still learn of the new
    // language. The result is likewise true for any form that is not null.
    NotifyTranslated(form);
    return true;
}

bool TLanguageItem::TranslateAction(TComponent* action, const QString& key) {
    TComponent* owner = action ? action->Owner() : nullptr;
    if (!owner) return false;
    XmlPtr<IXMLNode> node = FindActionNode(owner, key);
    // True only if some value was applied. No WM_FORMTRANSLATED follows, in contrast to
    // TranslateForm.
    return node && TranslateObject(TranslationFor(owner), action->Published(), node.Get(), true);
}

bool TLanguageItem::TranslateAll() {
    // The list is copied first because message handlers may create or destroy forms during the
    // loop. A form destroyed meanwhile reads as null and is skipped.
    std::vector<QPointer<TCustomForm>> forms;
    for (int i = 0; i < Screen->FormCount(); ++i) forms.emplace_back(Screen->Forms(i));
    bool all = true;
    for (const QPointer<TCustomForm>& form : forms) {
        if (form && !TranslateForm(form)) all = false;
    }
    return all;
}

bool TLanguageItem::TranslateObject(const TTranslation& translation, const TPublishedObject& object,
                                    IXMLNode* element, bool withSubObjects) {
    // The query comes before any write, so a claimed object receives neither properties nor
    // sub-object texts from here and counts as not applied.
    if (!object.MetaObject || QueryTranslate(translation, object)) return false;
    bool applied = false;
    try {
        XmlPtr<IXMLNamedNodeMap> attributes = element->Attributes();
        for (std::int32_t i = 0; i < attributes->Count(); ++i) {
            XmlPtr<IXMLNode> attribute = attributes->Item(i);
            const QString name = attribute->NodeName();
            // This attribute identifies the element. Writing it as a property would rename the
            // component, and lookups by name depend on that.
            if (SameText(name, QStringLiteral("Name"))) continue;
            if (SetPropText(object, name, attribute->NodeValue())) applied = true;
        }
        if (!withSubObjects) return applied;
        for (const XmlPtr<IXMLNode>& child : ChildElements(element)) {
            const TPublishedObject target =
                FindSubObject(translation.Owner, object, ComponentName(child.Get()));
            if (target.MetaObject && TranslateSubObject(translation, target, child.Get())) {
                applied = true;
            }
        }
    } catch (const Exception&) {
        // A value the object refuses gives up the rest of that object, without a message.
    }
    // Values written before an exception stay in place and are still reported.
    return applied;
}

bool TLanguageItem::TranslateSubObject(const TTranslation& translation,
                                       const TPublishedObject& target, IXMLNode* element) {
    // Items are matched by position and their element names are ignored. No query goes out for the
    // collection itself, only for each item through TranslateObject.
    if (auto* collection = dynamic_cast<TCollection*>(target.Persistent)) {
        const std::vector<XmlPtr<IXMLNode>> children = ChildElements(element);
        // Surplus on either side is left alone: 3 items and 5 elements translate 3 items, and
        // nothing is added or removed.
        const std::int32_t count =
            std::min(collection->Count(), static_cast<std::int32_t>(children.size()));
        bool applied = false;
        for (std::int32_t i = 0; i < count; ++i) {
            const XmlPtr<IXMLNode>& child = children[static_cast<std::size_t>(i)];
            if (TranslateObject(translation, collection->Items(i)->Published(), child.Get(), true))
                applied = true;
        }
        return applied;
    }
    // The element's text replaces the whole list, without a query, and counts as applied even when
    // it is empty.
    if (auto* strings = dynamic_cast<TStrings*>(target.Persistent)) {
        strings->SetText(element->Text());
        return true;
    }
    return TranslateObject(translation, target, element, true);
}

bool TLanguageItem::SetPropText(const TPublishedObject& object, const QString& name,
                                const QString& text) {
    const TPropInfo* property = TPropertyIndex::Of(object.MetaObject).Find(name);
    if (!property) return false;
    // Only integers, strings and 64-bit integers can be set from text. Other kinds, pkClass among
    // them, stay unchanged and answer false, as an unknown name does.
    switch (property->Kind()) {
        case pkInteger:
            property->Write(object, QVariant(IntegerOf(text)));
            return true;
        case pkString:
            property->Write(object, QVariant(text));
            return true;
        case pkInt64:
            property->Write(object, QVariant(static_cast<qlonglong>(Int64Of(text))));
            return true;
        default:
            return false;
    }
}

bool TLanguageItem::QueryTranslate(const TTranslation& translation,
                                   const TPublishedObject& object) {
    const TLevelGuard level(m_queryLevel);
    // A handler may call back into this item to translate the object itself. That nested
    // translation goes ahead without asking, or the same handler would be asked again without end.
    if (!level.First()) return false;
    // Converted to TObject* before it becomes an integer, since a base can lie at another address
    // than the full object. A receiver must therefore cast the parameter back to TObject* first.
    const auto objectParam = reinterpret_cast<WPARAM>(static_cast<TObject*>(object.Persistent));
    const auto itemParam = reinterpret_cast<LPARAM>(this);
    // A handler may free a receiver: each is checked alive.
    return std::any_of(translation.QueryReceivers.begin(), translation.QueryReceivers.end(),
                       [&](const QPointer<TWinControl>& receiver) {
                           // The first nonzero answer claims the object and ends the search, so
                           // receivers further in are then not asked.
                           return receiver && receiver->Perform(WM_TRANSLATEQUERY, objectParam,
                                                                itemParam, mfToolkit) != 0;
                       });
}

void TLanguageItem::NotifyTranslated(TComponent* form) {
    auto* control = dynamic_cast<TControl*>(form);
    if (!control) return;
    const TLevelGuard level(m_notifyLevel);
    // If a handler of the message translates another form through this item, that form gets its
    // texts but no notification round of its own.
    if (!level.First()) return;
    // Going through uint32 keeps a negative id from being sign-extended where WPARAM has 64 bits:
    // -1 arrives as 4294967295.
    DeliverTranslated(control, static_cast<WPARAM>(static_cast<std::uint32_t>(m_langID)),
                      reinterpret_cast<LPARAM>(this));
}
