// The output profile catalogue over catalogue files written by each test, with a fake chooser as
// the owner, and the shipped catalogues with the shipped language files.
#include "output/ProfileCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/LanguageMgr.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Application.h"
#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

// The chooser that owns the lists: its filter, its ShowCategory switch, the category it shows
// and how often it was asked to lay out again.
class TFakeOwner : public IProfileOwner {
public:
    // The custom list is flagged before any load, because profiles take their Custom mark from the
    // list that loads them; the load test checks exactly this difference between `custom` and
    // `profiles`.
    TFakeOwner() { custom.SetCustom(true); }
    TProfileCategoryList* CategoryList() override { return &categories; }
    TProfileItemList* ProfileList() override { return &profiles; }
    TProfileItemList* CustomList() override { return &custom; }
    QStringList FourCCFilter() override { return filter; }
    bool ShowCategory() override { return showCategory; }
    TProfileCategory* ShownCategory() override { return shown; }
    void LayoutAgain() override { ++layouts; }

    // Each list receives the address of a chooser still under construction, when the filter and
    // flags below are not yet initialised, so a list constructor may keep the pointer but must not
    // call back. Destruction runs in reverse: `categories` goes last, after the profiles its items
    // refer to.
    TProfileCategoryList categories{this};
    TProfileItemList profiles{this};
    TProfileItemList custom{this};
    QStringList filter;
    bool showCategory = true;
    TProfileCategory* shown = nullptr;
    int layouts = 0;
};

// Counts a list's OnChange calls.
struct TChangeCounter : TObject {
    void Changed(TObject*) { ++changes; }
    int changes = 0;
};

QString Text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Collects the raw `id`, not the effective one, so a profile with a `newid` still shows up under
// the number in its file.
std::vector<std::int32_t> Ids(const TProfileItemList& list) {
    std::vector<std::int32_t> ids;
    // The walk starts before the first element, so MoveNext has to succeed before Current is read.
    for (auto walk = list.GetEnumerator(); walk.MoveNext();) ids.push_back(walk.Current()->id);
    return ids;
}

QStringList Entries(const TStringList& list) {
    QStringList entries;
    for (std::int32_t index = 0; index < list.Count(); ++index) entries.append(list.Get(index));
    return entries;
}

class ProfileCatalogueTest : public vcltest::WidgetTest {
protected:
    // No language until a test selects one.
    ProfileCatalogueTest() { LanguageMgr()->LoadLanguages(QString()); }
    // Runs while `folder`, `owner` and `loose` still exist, since members are destroyed after the
    // destructor body.
    ~ProfileCatalogueTest() override { DoneApplication(); }

    // Writes a catalogue file (root element `Root`) and answers its path.
    QString Write(const std::string& name, const std::string& body) const {
        testsupport::WriteFileBytes(folder / name,
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<Root>" +
                                        body + "</Root>");
        return Text(folder / name);
    }
    // Makes a language holding `sections` current.
    void SelectLanguage(const std::string& sections) const {
        std::filesystem::create_directories(folder / "Languages");
        testsupport::WriteFileBytes(folder / "Languages" / "de.xml",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<LanguageResource Id=\"DEU\" name=\"German\">" +
                                        sections + "</LanguageResource>");
        // LoadLanguages is given a file pattern, whereas selection goes by the Id attribute: the
        // file is called de.xml, but "DEU" picks it.
        LanguageMgr()->LoadLanguages(Text(folder / "Languages") + "/*.xml");
        // ASSERT_TRUE leaves only this helper when it fails; the calling test records the failure
        // and carries on without the language.
        ASSERT_TRUE(LanguageMgr()->SelectLanguage(QStringLiteral("DEU")));
    }
    // Loads one FormatInfo element into a list without owner and answers its profile.
    TProfileItem* LoadOne(const std::string& element) {
        // A load replaces the list's content, which is why the count is 1 on repeated calls too.
        // The list is constructed with `owner` and so owns its profiles: treat the pointer from
        // one call as dead once the next call starts.
        loose.LoadFromFile(Write("one.dat", element), true);
        EXPECT_EQ(loose.Count(), 1);
        // EXPECT_EQ does not stop the helper, so a wrong count yields null here and callers assert
        // on the pointer before using it.
        return loose.Count() == 1 ? loose.Items(0) : nullptr;
    }

    // Declaration order matters: `loose` points at `owner` and is destroyed before it, and the
    // folder outlives both.
    testsupport::ScratchFolder folder;
    TFakeOwner owner;
    TProfileItemList loose{&owner};
};

TEST(FourCCTest, TakesTheFirstFourUtf8BytesOverBlanksLowestByteFirst) {
    struct Case {
        const char* text;
        std::uint32_t code;
    };
    // "H264" is the bytes 48 32 36 34, and with the first byte lowest that gives 0x34363248. "AAC"
    // is filled up with a blank (20) in the top byte, and "MPEG4V" is cut after "MPEG". Empty text
    // gives 0 rather than four blanks, which keeps it apart from " ". The last case is one
    // character but two UTF-8 bytes, so two blanks follow.
    const Case cases[] = {
        {"H264", 0x34363248}, {"AAC", 0x20434141},      {"MPEG4V", 0x4745504D}, {"", 0},
        {" ", 0x20202020},    {"\xC3\xA9", 0x2020A9C3},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(AnsiToFourCC(QString::fromUtf8(item.text)), item.code) << item.text;
    }
    // The way back keeps the padding, so "AAC" returns as "AAC " and a round trip is exact only
    // for texts of four bytes. Letter case survives, as the next check shows.
    EXPECT_EQ(FourCCToStr(0x20434141), QStringLiteral("AAC "));
    EXPECT_EQ(FourCCToStr(AnsiToFourCC(QStringLiteral("mpg2"))), QStringLiteral("mpg2"));
}

TEST_F(ProfileCatalogueTest, AProfileReadsEveryAttributeChildAndEncoderSetting) {
    // SampleRate, FrameRate and the two bitrates occur twice in this element. Inside EncParam they
    // are single encoder settings; as direct children they are comma-separated option lists. The
    // values differ for SampleRate and FrameRate, so mixing up the two levels would fail the
    // checks.
    const TProfileItem* item = LoadOne(R"(
      <FormatInfo id="7" newid="70" Enabled="false" skip="0" categoryid="2" FourCC="AVC"
                  icon="hd" Format=".mp4">
        <name>Film</name><description>Beschreibung</description>
        <EncParam>
          <Interpolation>1</Interpolation><ResizeStyle>2</ResizeStyle>
          <SampleRate>48000</SampleRate><Width>1280</Width><Height>720</Height>
          <AudioEncoder>AAC</AudioEncoder><VideoEncoder>H264</VideoEncoder>
          <Channels>2</Channels><FrameRate>29970</FrameRate>
          <AudioBitrate>128000</AudioBitrate><VideoBitrate>$3D0900</VideoBitrate>
          <Formate>8</Formate><Norm>2</Norm><VideoVBR>TRUE</VideoVBR><AudioVBR>1</AudioVBR>
        </EncParam>
        <Resolution> 640x480,,1280x720</Resolution>
        <FrameRate>25,29.97</FrameRate><VideoBitrate>4000000</VideoBitrate>
        <AudioBitrate>128000, 96000</AudioBitrate><SampleRate>44100</SampleRate>
        <Channel>2,1</Channel>
        <VideoEnclist>H264, MP4V</VideoEnclist><AudioEnclist>AAC</AudioEnclist>
      </FormatInfo>)");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->id, 7);
    EXPECT_EQ(item->newid, 70);
    // A given `newid` takes precedence over `id`, while both stay readable on their own.
    EXPECT_EQ(item->EffectiveId(), 70);
    EXPECT_FALSE(item->Enabled);
    EXPECT_FALSE(item->skip);
    EXPECT_EQ(item->categoryid, 2);
    // The three-letter attribute equals the padded text because both become the same code.
    EXPECT_EQ(item->FourCC, AnsiToFourCC(QStringLiteral("AVC ")));
    EXPECT_EQ(item->icon, QStringLiteral("hd"));
    EXPECT_EQ(item->Format, QStringLiteral(".mp4"));
    EXPECT_EQ(item->name, QStringLiteral("Film"));
    EXPECT_EQ(item->description, QStringLiteral("Beschreibung"));
    EXPECT_EQ(item->Interpolation, 1);
    EXPECT_EQ(item->ResizeStyle, 2);
    EXPECT_EQ(item->SampleRate, 48000);
    EXPECT_EQ(item->Width, 1280);
    EXPECT_EQ(item->Height, 720);
    EXPECT_EQ(item->AudioEncoder, AnsiToFourCC(QStringLiteral("AAC ")));
    EXPECT_EQ(item->VideoEncoder, AnsiToFourCC(QStringLiteral("H264")));
    EXPECT_EQ(item->Channels, 2);
    // EncParam holds the frame rate in thousandths: 29970 / 1000 = 29.97. The option list further
    // down keeps its text "29.97" as written.
    EXPECT_DOUBLE_EQ(item->FrameRate, 29.97);
    EXPECT_EQ(item->AudioBitrate, 128000);
    // A leading $ marks hexadecimal: $3D0900 is 4000000.
    EXPECT_EQ(item->VideoBitrate, 4000000);
    EXPECT_EQ(item->Formate, 8);
    EXPECT_EQ(item->Norm, 2);
    // Both spellings of true are covered, the word in capitals for video and the digit 1 for
    // audio.
    EXPECT_TRUE(item->VideoVBR);
    EXPECT_TRUE(item->AudioVBR);
    // The leading blank and the empty entry between the two commas disappear, leaving two options
    // from " 640x480,,1280x720".
    EXPECT_EQ(Entries(item->ResolutionList), QStringList({"640x480", "1280x720"}));
    EXPECT_EQ(Entries(item->FrameRateList), QStringList({"25", "29.97"}));
    EXPECT_EQ(Entries(item->VideoBitrateList), QStringList({"4000000"}));
    EXPECT_EQ(Entries(item->AudioBitrateList), QStringList({"128000", "96000"}));
    EXPECT_EQ(Entries(item->SampleRateList), QStringList({"44100"}));
    EXPECT_EQ(Entries(item->ChannelList), QStringList({"2", "1"}));
    EXPECT_EQ(Entries(item->VideoEncList), QStringList({"H264", "MP4V"}));
    // OptionCode turns the entry at an index into its code; index 1 is "MP4V", whose blank after
    // the comma must be gone or the code would begin with 0x20.
    EXPECT_EQ(OptionCode(item->VideoEncList, 1), AnsiToFourCC(QStringLiteral("MP4V")));
    EXPECT_EQ(OptionCode(item->AudioEncList, 0), AnsiToFourCC(QStringLiteral("AAC ")));
}

TEST_F(ProfileCatalogueTest, ValuesFollowTheIntegerBooleanAndNumberSyntaxOrTakeTheDefault) {
    struct Case {
        const char* id;
        const char* enabled;
        const char* frameRate;
        std::int32_t expectedId;
        bool expectedEnabled;
        double expectedFrameRate;
    };
    // Integers accept $ and 0x prefixes; "12.5" and 99999999999, too large for 32 bits, fall back
    // to 0, whereas $FFFFFFFF fits as a bit pattern and becomes -1. Booleans take words in mixed
    // case or numbers, so "5" is true; " false" with its blank is not recognised and gives the
    // default, true. Frame rates are divided by 1000, so "23976.5" gives 23.9765, while a comma,
    // "nan" and "inf" give 0.
    const Case cases[] = {
        {"12", "TRUE", "25000", 12, true, 25.0},       {"$1F", "False", "29970", 31, false, 29.97},
        {"-7", "5", "23976.5", -7, true, 23.9765},     {"0x10", "0", "30000", 16, false, 30.0},
        {"abc", "maybe", "fast", 0, true, 0.0},        {"", "", "", 0, true, 0.0},
        {"12.5", "yes", "25,000", 0, true, 0.0},       {"99999999999", "-1", "nan", 0, true, 0.0},
        {"$FFFFFFFF", " false", "inf", -1, true, 0.0},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.id);
        // Each round overwrites the same file and reloads the same list, so `profile` is valid for
        // this round only.
        const TProfileItem* profile = LoadOne(
            std::string("<FormatInfo id=\"") + item.id + "\" Enabled=\"" + item.enabled +
            "\"><EncParam><FrameRate>" + item.frameRate + "</FrameRate></EncParam></FormatInfo>");
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->id, item.expectedId);
        EXPECT_EQ(profile->Enabled, item.expectedEnabled);
        EXPECT_DOUBLE_EQ(profile->FrameRate, item.expectedFrameRate);
    }
}

TEST_F(ProfileCatalogueTest, AnEmptyNameTakesTheDescriptionAndAMissingEncParamZeroesTheEncoder) {
    const TProfileItem* item = LoadOne(R"(
      <FormatInfo id="1"><name></name><description>Only a description</description>
        <Resolution>1x1</Resolution></FormatInfo>)");
    ASSERT_NE(item, nullptr);
    // The description moves rather than being copied: it fills the empty name and is itself left
    // empty, as the next line checks.
    EXPECT_EQ(item->name, QStringLiteral("Only a description"));
    EXPECT_EQ(item->description, QString());
    // A missing Enabled attribute means enabled, and without `newid` the effective id is simply
    // `id`.
    EXPECT_TRUE(item->Enabled);
    EXPECT_EQ(item->EffectiveId(), 1);
    EXPECT_EQ(item->Width, 0);
    EXPECT_EQ(item->VideoEncoder, 0u);
    EXPECT_DOUBLE_EQ(item->FrameRate, 0.0);
    EXPECT_FALSE(item->VideoVBR);
    // Option lists are children of the profile itself, so they are read even when EncParam is
    // absent.
    EXPECT_EQ(Entries(item->ResolutionList), QStringList({"1x1"}));
}

TEST_F(ProfileCatalogueTest, ALoadTakesDirectFormatInfoChildrenHonoursSkipAndNotifiesOnce) {
    TChangeCounter counter;
    owner.profiles.OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
    const QString path = Write("format.dat", R"(
      <FormatInfo id="1" /><Other id="2" /><FormatInfo id="3" skip="true" />
      <Group><FormatInfo id="4" /></Group><formatinfo id="5" />)");
    owner.profiles.LoadFromFile(path, true);
    // Profile 3 is dropped for its skip flag, 2 for its element name and 4 because it sits inside
    // Group. Profile 5 stays, since element names match regardless of case.
    EXPECT_EQ(Ids(owner.profiles), std::vector<std::int32_t>({1, 5}));
    // Two profiles were added but one notification came out, because the load brackets its work in
    // an update; the count must be back at 0 afterwards.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(owner.profiles.UpdateCount(), 0);
    // With false as the second argument skipped profiles are loaded too. The ids are not doubled,
    // which shows that a load replaces the old content.
    owner.profiles.LoadFromFile(path, false);
    EXPECT_EQ(Ids(owner.profiles), std::vector<std::int32_t>({1, 3, 5}));
    owner.custom.LoadFromFile(path, true);
    EXPECT_TRUE(owner.custom.Items(0)->Custom);
    EXPECT_FALSE(owner.profiles.Items(0)->Custom);
}

TEST_F(ProfileCatalogueTest, AFourCCFilterLoadsOnlyExactlyMatchingContainerTexts) {
    owner.filter = {QStringLiteral("AVC ")};
    owner.profiles.LoadFromFile(Write("format.dat", R"(
      <FormatInfo id="1" FourCC="AVC " /><FormatInfo id="2" FourCC="avc " />
      <FormatInfo id="3" FourCC="AVC" /><FormatInfo id="4" FourCC="AVC " />)"),
                                true);
    // The filter compares texts, not codes: "AVC" and "AVC " give the same code, yet profile 3 is
    // rejected for its missing blank and profile 2 for its case.
    EXPECT_EQ(Ids(owner.profiles), std::vector<std::int32_t>({1, 4}));
    // An empty filter means no restriction, so the same file now yields its four profiles.
    owner.filter.clear();
    owner.profiles.LoadFromFile(Text(folder / "format.dat"), true);
    EXPECT_EQ(owner.profiles.Count(), 4);
}

TEST_F(ProfileCatalogueTest, MissingAndMalformedFilesLeaveAnEmptyListAndRestoreTheUpdateCount) {
    TChangeCounter counter;
    owner.profiles.OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
    owner.profiles.LoadFromFile(Write("format.dat", R"(<FormatInfo id="1" />)"), true);
    // A file that does not exist is no error: the list is emptied and still notifies, which makes
    // the second change.
    owner.profiles.LoadFromFile(Text(folder / "absent.dat"), true);
    EXPECT_EQ(owner.profiles.Count(), 0);
    EXPECT_EQ(counter.changes, 2);

    // Refills the list first, so that the failing load below has content to discard.
    owner.profiles.LoadFromFile(Text(folder / "format.dat"), true);
    // The unquoted id makes the file malformed after a valid first profile. That profile must not
    // remain in the list: the load gives the whole file or nothing.
    testsupport::WriteFileBytes(folder / "broken.dat",
                                "<Root><FormatInfo id=\"1\" /><FormatInfo id=2 /></Root>");
    EXPECT_THROW(owner.profiles.LoadFromFile(Text(folder / "broken.dat"), true), EXMLException);
    EXPECT_EQ(owner.profiles.Count(), 0);
    // The update count has to return to 0 even when the load throws; otherwise later changes to
    // this list would stay silent.
    EXPECT_EQ(owner.profiles.UpdateCount(), 0);
    // The refill and the failed load add one change each to the earlier two.
    EXPECT_EQ(counter.changes, 4);

    owner.categories.LoadFromFile(Text(folder / "absent.dat"), true);
    EXPECT_EQ(owner.categories.Count(), 0);
    EXPECT_THROW(owner.categories.LoadFromFile(Text(folder / "broken.dat"), true), EXMLException);
}

TEST_F(ProfileCatalogueTest, ListsNotifyForAddDeleteExtractAndClearOnlyOutsideUpdates) {
    // Without an owner the list does not free its items, so the profiles below can live on the
    // stack.
    TProfileItemList list(nullptr);
    TChangeCounter counter;
    list.OnChange = TNotifyEvent(&counter, &TChangeCounter::Changed);
    TProfileItem first, second, third;
    list.Add(&first);
    list.Add(&second);
    list.Insert(0, &third);
    // The order goes from first, second to third, first, second after the Insert, and to first,
    // second, third after the Move. The counter stays at 2, so neither Insert nor Move notifies.
    list.Move(0, 2);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(list.IndexOf(&third), 2);
    EXPECT_EQ(list.Extract(&first), &first);
    list.Delete(0);
    EXPECT_EQ(counter.changes, 4);
    // Updates nest: the first EndUpdate leaves one level open, so Add and Clear stay silent until
    // the second EndUpdate reports them together as change 5.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(&first);
    list.EndUpdate();
    list.Clear();
    EXPECT_EQ(counter.changes, 4);
    list.EndUpdate();
    EXPECT_EQ(counter.changes, 5);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ProfileCatalogueTest, OnlyAListWithAnOwnerFreesItsProfiles) {
    // Reports its destruction through a flag that lives outside the object, so the test can look
    // after the item is gone. The flags are declared before the items that refer to them.
    struct TWatchedItem : TProfileItem {
        explicit TWatchedItem(bool& freed) : freed(freed) {}
        ~TWatchedItem() override { freed = true; }
        bool& freed;
    };
    bool referredFreed = false;
    bool ownedFreed = false;
    // Lives on the stack, so a list that freed it would delete memory that was never allocated
    // with new.
    TWatchedItem referred(referredFreed);
    {
        TProfileItemList referring(nullptr);
        referring.Add(&referred);
    }
    EXPECT_FALSE(referredFreed);
    {
        TProfileItemList owning(&owner);
        // Ownership passes to the list here; its destructor at the end of the block has to delete
        // the item.
        owning.Add(new TWatchedItem(ownedFreed));
    }
    EXPECT_TRUE(ownedFreed);
}

TEST_F(ProfileCatalogueTest, TheEffectiveIdFindsAProfileWhileTheOverlayMatchesItsOwnId) {
    SelectLanguage(R"(<Formats>
        <FormatInfo ID="3"><name>Neu</name><description>Neue Beschreibung</description></FormatInfo>
        <FormatInfo ID="4"><name></name><description></description></FormatInfo>
        <FormatInfo ID="0"><name>Never</name></FormatInfo>
        <FormatInfo ID="5"><name></name><description>Nur Text</description></FormatInfo>
      </Formats>)");
    const QString path = Write("format.dat", R"(
      <FormatInfo id="3" newid="12"><name>Old</name><description>Old text</description></FormatInfo>
      <FormatInfo id="4"><name>Four</name><description>Kept</description></FormatInfo>
      <FormatInfo id="0"><name>Zero</name></FormatInfo>
      <FormatInfo id="5"><name></name><description></description></FormatInfo>
      <FormatInfo id="3"><name>Second three</name></FormatInfo>)");
    owner.profiles.LoadFromFile(path, true);
    const TProfileItemList& list = owner.profiles;
    // Profile 0 has id 3 but newid 12, so it is found under 12, and the search for 3 passes over
    // it to the last entry.
    EXPECT_EQ(list.FindById(12), list.Items(0));
    EXPECT_EQ(list.FindById(3), list.Items(4));
    EXPECT_EQ(list.FindById(99), nullptr);
    EXPECT_EQ(list.IndexOfRawId(3, 0), 0);
    // The second argument is the index where the search starts. From 1 the next raw id 3 is at 4,
    // and a start of 9, past the five entries, gives -1.
    EXPECT_EQ(list.IndexOfRawId(3, 1), 4);
    EXPECT_EQ(list.IndexOfRawId(3, 9), -1);
    struct Expected {
        const char* name;
        const char* description;
    };
    // The overlay matches raw ids, so both profiles with id 3 change, even the one whose effective
    // id is 12. Empty overlay texts leave "Four" and "Kept" alone, and id 0 is not overlaid. For
    // id 5 the overlay supplies a description only, which again ends up as the name.
    const Expected expected[] = {{"Neu", "Neue Beschreibung"},
                                 {"Four", "Kept"},
                                 {"Zero", ""},
                                 {"Nur Text", ""},
                                 {"Neu", "Neue Beschreibung"}};
    for (std::int32_t index = 0; index < list.Count(); ++index) {
        EXPECT_EQ(list.Items(index)->name, expected[index].name) << index;
        EXPECT_EQ(list.Items(index)->description, expected[index].description) << index;
    }

    // A custom profile keeps its own name; the overlay's description still reaches it, and the
    // chooser's layout cache of every overlaid profile is cleared.
    owner.custom.LoadFromFile(path, true);
    // Marks the caches after the load, so that what happens to them is the work of the
    // ApplyLanguage call below.
    owner.custom.Items(1)->Layout.fill(0xAB);
    owner.custom.Items(2)->Layout.fill(0xAB);
    owner.custom.ApplyLanguage();
    EXPECT_EQ(owner.custom.Items(0)->name, QStringLiteral("Old"));
    EXPECT_EQ(owner.custom.Items(0)->description, QStringLiteral("Neue Beschreibung"));
    // Profile 4 matches an overlay entry whose texts are both empty; nothing visible changes, but
    // its cache is cleared all the same. Profile 0 has no match and keeps its bytes.
    EXPECT_EQ(owner.custom.Items(1)->Layout, decltype(TProfileItem::Layout){});
    EXPECT_EQ(owner.custom.Items(2)->Layout[47], 0xAB);
}

TEST_F(ProfileCatalogueTest, CategoriesReadTheirAttributesAndABadColourStopsTheLoad) {
    const QString path = Write("profile.dat", R"(
      <category id="1" title="Video" icon="video" class="Files" type="" BackColor="clRed" />
      <category id="2" type="ALL" BackColor="$00112233" />
      <category id="3" type="Custom" BackColor="4210752" />
      <category id="4" type="recent" skip="true" />
      <category id="5" type="other" BackColor="" />
      <Other id="6" />
      <category id="7" BackColor="reddish" />
      <category id="8" />)");
    // The bad colour at id 7 aborts the load, but the categories read before it stay. Of the first
    // six elements, 4 is skipped and Other is ignored, which leaves 1, 2, 3 and 5; id 8 is not
    // reached.
    EXPECT_THROW(owner.categories.LoadFromFile(path, true), EConvertError);
    const TProfileCategoryList& list = owner.categories;
    ASSERT_EQ(list.Count(), 4);
    struct Expected {
        std::int32_t id;
        std::uint8_t type;
        std::uint32_t color;
    };
    // Colours hold red in the lowest byte, so clRed is 0x0000FF. Type names match regardless of
    // case, an empty or unknown type counts as normal, and an empty colour has its own value,
    // kNoBackColor, distinct from black.
    const Expected expected[] = {{1, pctNormal, 0x0000FF},
                                 {2, pctAll, 0x112233},
                                 {3, pctCustom, 4210752},
                                 {5, pctNormal, kNoBackColor}};
    for (std::int32_t index = 0; index < list.Count(); ++index) {
        const TProfileCategory* category = list.Items(index);
        EXPECT_EQ(category->id, expected[index].id);
        EXPECT_EQ(category->Type, expected[index].type) << index;
        EXPECT_EQ(category->BackColor, expected[index].color) << index;
        EXPECT_EQ(category->Owner, &owner);
    }
    EXPECT_EQ(list.Items(0)->title, QStringLiteral("Video"));
    EXPECT_EQ(list.Items(0)->icon, QStringLiteral("video"));
    EXPECT_EQ(list.Items(0)->Class, QStringLiteral("Files"));
    EXPECT_EQ(list.IndexOfId(3), 2);
    EXPECT_EQ(list.FindById(4), nullptr);
    EXPECT_EQ(list.IndexOfType(pctAll), 1);
    EXPECT_EQ(list.IndexOfType(pctRecent), -1);
    EXPECT_TRUE(list.HasNormalCategory(5));
    // Category 2 exists, but its type is ALL, so it does not count as a normal one.
    EXPECT_FALSE(list.HasNormalCategory(2));

    owner.categories.LoadFromFile(Write("profile.dat", R"(<category id="4" skip="1" />)"), false);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Items(0)->skip);
}

TEST_F(ProfileCatalogueTest, CategoriesGatherTheirProfilesByType) {
    owner.categories.LoadFromFile(Write("profile.dat", R"(
      <category id="1" /><category id="2" /><category id="7" type="custom" />
      <category id="8" type="recent" /><category id="9" type="all" />)"),
                                  true);
    owner.profiles.LoadFromFile(Write("format.dat", R"(
      <FormatInfo id="10" categoryid="0" /><FormatInfo id="11" categoryid="1" />
      <FormatInfo id="12" categoryid="2" /><FormatInfo id="17" categoryid="7" />
      <FormatInfo id="18" categoryid="8" /><FormatInfo id="19" categoryid="99" />
      <FormatInfo id="13" categoryid="1" />)"),
                                true);
    owner.custom.LoadFromFile(Write("custom.dat", R"(
      <FormatInfo id="20" categoryid="1" /><FormatInfo id="21" />)"),
                              true);
    struct Case {
        std::int32_t category;
        bool showCategory;
        std::vector<std::int32_t> ids;
    };
    // A normal category takes matching profiles in file order. The custom one takes the custom
    // list and ignores profile 17, although that names category 7, and the recent one stays empty
    // despite profile 18. The all category takes profiles whose category is 0 or normal, so 17, 18
    // and 19 (unknown category 99) are left out; with ShowCategory off it appends the custom
    // profiles.
    const Case cases[] = {
        {1, true, {11, 13}},         {2, true, {12}},
        {7, true, {20, 21}},         {8, true, {}},
        {9, true, {10, 11, 12, 13}}, {9, false, {10, 11, 12, 13, 20, 21}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.category);
        owner.showCategory = item.showCategory;
        TProfileCategory* category = owner.categories.FindById(item.category);
        // BuildItems would not do here: category 9 comes up twice, and its second round needs a
        // fresh list for the changed switch.
        category->Rebuild();
        EXPECT_TRUE(category->Built);
        EXPECT_EQ(Ids(category->Items), item.ids);
    }
    // Custom profiles end up with the custom category's id whatever their file said: profile 20
    // named category 1 and profile 21 named none.
    EXPECT_EQ(owner.custom.Items(0)->categoryid, 7);
    EXPECT_EQ(owner.custom.Items(1)->categoryid, 7);

    // Built once: a later profile shows only after Rebuild; the category's list never frees.
    TProfileCategory* normal = owner.categories.FindById(2);
    auto* later = new TProfileItem;
    later->id = 14;
    later->categoryid = 2;
    // The profile list has an owner, so it takes over the new profile and frees it; the category
    // merely refers to it.
    owner.profiles.Add(later);
    normal->BuildItems();
    EXPECT_EQ(Ids(normal->Items), std::vector<std::int32_t>({12}));
    normal->Rebuild();
    EXPECT_EQ(Ids(normal->Items), std::vector<std::int32_t>({12, 14}));
}

TEST_F(ProfileCatalogueTest, TheProfilesOverlayRetitlesCategoriesAndLaysTheShownOneOutAgain) {
    SelectLanguage(R"(<Profiles>
        <category ID="1" title="Filme" class="" />
        <category ID="2" title="" class="Musik" />
        <category ID="0" title="Never" />
      </Profiles>)");
    const QString path = Write("profile.dat", R"(
      <category id="1" title="Video" class="Files" /><category id="2" title="Audio" class="Sound" />
      <category id="2" title="Second" /><category id="0" title="Zero" />)");
    owner.categories.LoadFromFile(path, true);
    const TProfileCategoryList& list = owner.categories;
    // The load applies the current language by itself. Title and class are overlaid separately,
    // and an empty overlay value keeps the catalogue's text, so category 1 changes its title and
    // category 2 its class.
    EXPECT_EQ(list.Items(0)->title, QStringLiteral("Filme"));
    EXPECT_EQ(list.Items(0)->Class, QStringLiteral("Files"));
    EXPECT_EQ(list.Items(1)->title, QStringLiteral("Audio"));
    EXPECT_EQ(list.Items(1)->Class, QStringLiteral("Musik"));
    EXPECT_EQ(list.Items(2)->title, QStringLiteral("Second"));
    EXPECT_EQ(list.Items(3)->title, QStringLiteral("Zero"));
    // No category is shown yet, so there is nothing to lay out again.
    EXPECT_EQ(owner.layouts, 0);

    // Gives the shown category and one other a finished layout, to tell apart which of them the
    // language change resets.
    owner.shown = list.Items(1);
    list.Items(1)->LayoutDone = true;
    list.Items(1)->LayoutHeight = 80;
    list.Items(2)->LayoutDone = true;
    owner.categories.ApplyLanguage();
    EXPECT_EQ(owner.layouts, 1);
    EXPECT_FALSE(list.Items(1)->LayoutDone);
    EXPECT_EQ(list.Items(1)->LayoutHeight, 0);
    // A category that is not on show keeps its layout mark, and the chooser is asked for a new
    // layout just once.
    EXPECT_TRUE(list.Items(2)->LayoutDone);
}

TEST_F(ProfileCatalogueTest, EnumeratorsWalkEveryElementOnceInOrder) {
    owner.categories.LoadFromFile(Write("profile.dat", R"(<category id="4" /><category id="5" />)"),
                                  true);
    std::vector<std::int32_t> ids;
    for (auto walk = owner.categories.GetEnumerator(); walk.MoveNext();)
        ids.push_back(walk.Current()->id);
    EXPECT_EQ(ids, std::vector<std::int32_t>({4, 5}));
    auto empty = owner.profiles.GetEnumerator();
    EXPECT_FALSE(empty.MoveNext());
    // Asking again after the end must stay false; this list was never loaded, so the walk ends at
    // once.
    EXPECT_FALSE(empty.MoveNext());
}

}  // namespace
