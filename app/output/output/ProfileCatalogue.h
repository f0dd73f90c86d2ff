// The output profile catalogue: the profiles (one per output file type or device) and the
// categories that group them, read from the four catalogue files beside the program
// ("format.dat" and "profile.dat" for the Local Files chooser, "Deviceformat.dat" and
// "Deviceprofile.dat" for the device chooser), with display texts replaced by the current
// language file's "Formats" and "Profiles" sections.
//
// The output page and the encoder parameters read profiles from here; the profile chooser that
// owns the lists is seen through IProfileOwner. Everything runs on the main thread.
//
//   TProfileItemList profiles(owner);
//   profiles.LoadFromFile(App->ProgramFolder + u"format.dat"_s, true);
//   for (auto walk = profiles.GetEnumerator(); walk.MoveNext();) Use(walk.Current());
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "kqcontrols/KQObjectList.h"
#include "vcl/Method.h"
#include "vcl/Object.h"
#include "vcl/Strings.h"

struct IXMLNode;
class TProfileItem;
class TProfileItemList;
class TProfileCategory;
class TProfileCategoryList;

// The colour of a category without a background colour (clNone).
inline constexpr std::uint32_t kNoBackColor = 0x1FFFFFFF;

// A four-character code from its text: the text's first bytes in UTF-8 (at most four) over four
// blanks, the first character in the lowest byte; an empty text gives 0.
std::uint32_t AnsiToFourCC(const QString& text);
// The four characters of a code, lowest byte first.
QString FourCCToStr(std::uint32_t code);

// The profile chooser that owns a catalogue: it creates and frees the lists and lays out what
// they show.
class IProfileOwner {
public:
    virtual TProfileCategoryList* CategoryList() = 0;
    virtual TProfileItemList* ProfileList() = 0;
    virtual TProfileItemList* CustomList() = 0;
    // Container codes (as the files write them) the chooser accepts, matched exactly (with
    // case); when empty every profile is loaded.
    virtual QStringList FourCCFilter() = 0;
    // Whether the chooser shows the categories (else the all category also lists the custom
    // profiles).
    virtual bool ShowCategory() = 0;
    // The category the chooser shows now, or none.
    virtual TProfileCategory* ShownCategory() = 0;
    // Lays the shown category out again after its texts changed.
    virtual void LayoutAgain() = 0;

protected:
    ~IProfileOwner() = default;
};

// One output profile. Fields are public and keep the catalogue's names.
class TProfileItem : public TObject {
public:
    TProfileItem();
    ~TProfileItem() override;

    // Reads a `FormatInfo` element: its attributes, `name`/`description`, the `EncParam`
    // children (all zero without one) and the option lists.
    void LoadFromNode(IXMLNode* node);
    // `newid` when non-zero, else `id`.
    std::int32_t EffectiveId() const { return newid != 0 ? newid : id; }
    // An empty name takes the description, which becomes empty.
    void NameFromDescription();
    // Clears the chooser's layout cache (after the texts changed).
    void ClearLayout() { Layout.fill(0); }

    std::int32_t id = 0;
    std::int32_t newid = 0;
    std::int32_t categoryid = 0;
    std::uint32_t FourCC = 0;
    QString icon;
    QString name;
    QString Format;
    QString description;
    // Option lists offered for the profile.
    TStringList ResolutionList;
    TStringList ChannelList;
    TStringList FrameRateList;
    TStringList AudioBitrateList;
    TStringList VideoBitrateList;
    TStringList SampleRateList;
    // Encoder settings of `EncParam`.
    std::int32_t ResizeStyle = 0;
    std::int32_t Interpolation = 0;
    std::int32_t SampleRate = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t AudioEncoder = 0;
    std::uint32_t VideoEncoder = 0;
    std::int32_t Channels = 0;
    double FrameRate = 0.0;  // frames per second
    std::int32_t AudioBitrate = 0;
    std::int32_t VideoBitrate = 0;
    std::int32_t Norm = 0;
    std::int32_t Formate = 0;
    // Encoder code options; each entry's code is OptionCode(list, index).
    TStringList AudioEncList;
    TStringList VideoEncList;
    // The chooser's layout cache for this profile.
    std::array<std::uint8_t, 48> Layout{};
    bool skip = false;
    bool Custom = false;
    bool VideoVBR = false;
    bool AudioVBR = false;
    bool Enabled = true;
};

// The code attached to entry `index` of an encoder option list.
std::uint32_t OptionCode(const TStringList& list, std::int32_t index);

// Walks a list from its first element: MoveNext, then Current.
template <class List, class Item>
class TProfileListEnumerator {
public:
    explicit TProfileListEnumerator(const List* list) : m_list(list) {}
    bool MoveNext() {
        if (m_position >= m_list->Count() - 1) return false;
        ++m_position;
        return true;
    }
    Item* Current() const { return m_list->Items(m_position); }

private:
    const List* m_list;
    std::int32_t m_position = -1;
};

using TProfileItemListEnumerator = TProfileListEnumerator<TProfileItemList, TProfileItem>;
using TProfileCategoryListEnumerator =
    TProfileListEnumerator<TProfileCategoryList, TProfileCategory>;

// A list of profiles. With an owner it owns (frees) its profiles; without one it only refers to
// them (a category's list).
class TProfileItemList : public TObject {
public:
    explicit TProfileItemList(IProfileOwner* owner);
    ~TProfileItemList() override;

    // Add, Delete, Extract and Clear notify; Insert and Move do not.
    std::int32_t Add(TProfileItem* item);
    void Insert(std::int32_t index, TProfileItem* item);
    void Delete(std::int32_t index);
    TProfileItem* Extract(TProfileItem* item);
    void Clear();
    void Move(std::int32_t from, std::int32_t to);

    void BeginUpdate();
    // Notifies when the last update ends.
    void EndUpdate();
    // Calls OnChange with the list unless an update is running.
    void Changed();

    // Reloads the list from a catalogue file (empty when the file is missing), leaving skipped
    // profiles out when `honourSkip` is set, then applies the language overlay; one
    // notification. XML errors raise, with the list as far as it was filled.
    void LoadFromFile(const QString& path, bool honourSkip);
    // Applies the current language's "Formats" section, when a language is loaded.
    void ApplyLanguage();

    std::int32_t Count() const { return m_items.Count(); }
    TProfileItem* Items(std::int32_t index) const;
    TProfileItemListEnumerator GetEnumerator() const { return TProfileItemListEnumerator(this); }
    std::int32_t IndexOf(TProfileItem* item) const;
    // First index whose effective id is `id`, else -1.
    std::int32_t IndexOfId(std::int32_t id) const;
    TProfileItem* FindById(std::int32_t id) const;
    // First index at or after `start` whose `id` (not `newid`) is `id`, else -1.
    std::int32_t IndexOfRawId(std::int32_t id, std::int32_t start) const;

    IProfileOwner* Owner() const { return m_owner; }
    std::int32_t UpdateCount() const { return m_updateCount; }
    bool Custom() const { return m_custom; }
    void SetCustom(bool custom) { m_custom = custom; }

    TNotifyEvent OnChange;

private:
    IProfileOwner* m_owner;
    TKQObjectList m_items;
    std::int32_t m_updateCount = 0;
    bool m_custom = false;
};

// Category types.
enum TProfileCategoryType : std::uint8_t {
    pctNormal = 0,
    pctRecent = 1,
    pctCustom = 2,
    pctAll = 3
};

// A category of the chooser; its items refer to profiles of the owner's lists.
class TProfileCategory : public TObject {
public:
    explicit TProfileCategory(IProfileOwner* owner);
    ~TProfileCategory() override;

    // Reads a `category` element's attributes. A `BackColor` that is no colour raises
    // EConvertError.
    void LoadFromNode(IXMLNode* node);
    // Fills the items from the owner's lists by type, once until Rebuild.
    void BuildItems();
    void Rebuild();
    void ResetLayout();
    // ResetLayout, then asks the owner to lay out again when it shows this category.
    void ResetLayoutAndShow();

    std::int32_t id = 0;
    QString title;
    QString icon;
    QString Class;
    std::uint8_t Type = pctNormal;
    TProfileItemList Items;
    bool Built = false;
    // The chooser's two layout values.
    bool LayoutDone = false;
    std::int32_t LayoutHeight = 0;
    IProfileOwner* Owner;
    bool skip = false;
    std::uint32_t BackColor = kNoBackColor;
};

// The categories of a chooser; owns them.
class TProfileCategoryList : public TObject {
public:
    explicit TProfileCategoryList(IProfileOwner* owner);
    ~TProfileCategoryList() override;

    std::int32_t Add(TProfileCategory* category);
    void Clear();
    std::int32_t Count() const { return m_items.Count(); }
    TProfileCategory* Items(std::int32_t index) const;
    TProfileCategoryListEnumerator GetEnumerator() const {
        return TProfileCategoryListEnumerator(this);
    }
    std::int32_t IndexOf(TProfileCategory* category) const;

    // Reloads from a catalogue file (empty when missing), leaving skipped categories out when
    // `honourSkip` is set, then applies the "Profiles" overlay. A bad `BackColor` raises with the
    // categories before it loaded.
    void LoadFromFile(const QString& path, bool honourSkip);
    void ApplyLanguage();

    std::int32_t IndexOfId(std::int32_t id) const;
    TProfileCategory* FindById(std::int32_t id) const;
    std::int32_t IndexOfType(std::uint8_t type) const;
    bool HasNormalCategory(std::int32_t id) const;

    IProfileOwner* Owner() const { return m_owner; }

private:
    IProfileOwner* m_owner;
    TKQObjectList m_items;
};
