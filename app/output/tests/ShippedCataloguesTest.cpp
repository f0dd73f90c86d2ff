// The shipped catalogues in data/output: the profiles the page and the notes rely on, codes the
// converter knows, icons the skin draws, and the language files' overlays over them.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <set>
#include <vector>

#include "kqcontrols/LanguageMgr.h"
#include "output/ProfileCatalogue.h"
#include "vcl/Application.h"
#include "vcltest/QtPrinters.h"
#include "vcltest/WidgetTest.h"

namespace {

// Paths are resolved against the source tree named at build time, so the tests read the files
// there and do not depend on the working directory.
QString Source(const char* path) {
    return QStringLiteral(SOURCE_FOLDER "/") + QLatin1String(path);
}

// A file that cannot be opened is recorded as a failure and gives an empty text; the calling test
// goes on with that.
QString ReadNotes(const char* path) {
    QFile file(Source(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return QString::fromUtf8(file.readAll());
}

// One chooser's catalogue: its categories and profiles, loaded as the page loads them.
class TChooser : public IProfileOwner {
public:
    TChooser(const char* categoryFile, const char* profileFile) {
        categories.LoadFromFile(Source(categoryFile), true);
        profiles.LoadFromFile(Source(profileFile), true);
    }
    TProfileCategoryList* CategoryList() override { return &categories; }
    TProfileItemList* ProfileList() override { return &profiles; }
    TProfileItemList* CustomList() override { return &custom; }
    // From here on the owner's answers are neutral: no code filter, no shown category and no
    // layout work, so the lists can be loaded without a page.
    QStringList FourCCFilter() override { return {}; }
    bool ShowCategory() override { return true; }
    TProfileCategory* ShownCategory() override { return nullptr; }
    void LayoutAgain() override {}

    // The three lists are built with a pointer to this chooser, so a chooser stays where it was
    // made: the tests hold it by pointer and do not copy or move it. `custom` is not loaded from a
    // file.
    TProfileCategoryList categories{this};
    TProfileItemList profiles{this};
    TProfileItemList custom{this};
};

class ShippedCataloguesTest : public vcltest::WidgetTest {
protected:
    // The catalogues' own texts until a test selects a language.
    ShippedCataloguesTest() { LanguageMgr()->LoadLanguages(QString()); }
    ~ShippedCataloguesTest() override { DoneApplication(); }

    // The caller owns the chooser that is returned; the tests put it straight into a unique_ptr.
    // The same goes for Devices().
    static TChooser* LocalFiles() {
        return new TChooser("data/output/profile.dat", "data/output/format.dat");
    }
    static TChooser* Devices() {
        return new TChooser("data/output/Deviceprofile.dat", "data/output/Deviceformat.dat");
    }
    // Call this before loading the lists that are to carry the language's texts. A failed ASSERT
    // here returns from this helper only, and the test that called it continues.
    static void Select(const char* language) {
        LanguageMgr()->LoadLanguages(Source("data/Languages/*.xml"));
        ASSERT_TRUE(LanguageMgr()->SelectLanguage(QLatin1String(language)));
    }
};

// What a profile must keep under any language.
struct TFixedPart {
    std::int32_t id, categoryid;
    std::uint32_t container, video, audio;
    std::int32_t videoBitrate, audioBitrate;
    QString format, icon;
    // The defaulted comparison covers every member, so a field added to the struct is compared too
    // once FixedParts fills it.
    bool operator==(const TFixedPart&) const = default;
};

// The parts keep the list's order, so comparing two results also catches profiles that changed
// places.
std::vector<TFixedPart> FixedParts(const TProfileItemList& list) {
    std::vector<TFixedPart> parts;
    for (auto walk = list.GetEnumerator(); walk.MoveNext();) {
        const TProfileItem* item = walk.Current();
        // The values fill the struct by position. The three codes share one type, as do the two
        // bit rates and the two strings, so a swapped pair would still compile.
        parts.push_back({item->EffectiveId(), item->categoryid, item->FourCC, item->VideoEncoder,
                         item->AudioEncoder, item->VideoBitrate, item->AudioBitrate, item->Format,
                         item->icon});
    }
    return parts;
}

// The slice names the skin notes give an image list ("Slices (...): a, b, c.").
QStringList SkinSlices(const QString& notes, const QString& item) {
    // Matches the heading line that consists of exactly this item, skips as few lines as it can to
    // one starting with "Slices (", and captures the names after the colon up to the first full
    // stop. "Slices (x): a, b." gives "a" and "b". The names have to stand on that one line.
    const QRegularExpression pattern(
        QStringLiteral("#### ") + item +
        QStringLiteral("\\n(?:.*\\n)*?Slices \\(.*\\): ([^.\\n]*)\\."));
    const QRegularExpressionMatch match = pattern.match(notes);
    EXPECT_TRUE(match.hasMatch()) << item.toStdString();
    // Without a match the capture is empty and the split yields a single empty name, so a named
    // icon then fails the caller's check as well.
    return match.captured(1).split(QStringLiteral(", "));
}

// Writes a code the way the notes' table does: in backquotes, or a bare 0 where the profile has no
// such code.
QString CodeCell(std::uint32_t code) {
    return code == 0 ? QStringLiteral("0") : u'`' + FourCCToStr(code) + u'`';
}

TEST_F(ShippedCataloguesTest, LocalFilesOfferTheSixFileTypesInVideoAudioAndAllCategories) {
    std::unique_ptr<TChooser> chooser(LocalFiles());
    struct Expected {
        const char* name;
        const char* container;
        const char* video;
        const char* audio;
        const char* format;
    };
    // Listed in catalogue order, because the loop below compares by index; moving a profile in the
    // catalogue means moving its row here.
    const Expected expected[] = {
        {"MP4", "AVC ", "H264", "AAC ", ".mp4"},  {"MOV", "MOV ", "H264", "AAC ", ".mov"},
        {"AVI", "AVI ", "MP4V", "MP3 ", ".avi"},  {"WMV", "WMV ", "WMV2", "WMA2", ".wmv"},
        {"MPEG", "MPG ", "MP2V", "AC3 ", ".mpg"}, {"MP3", "MP3 ", "", "MP3 ", ".mp3"},
    };
    const TProfileItemList& profiles = chooser->profiles;
    // An ASSERT and not an EXPECT: the loop runs over the catalogue's count, and a longer
    // catalogue would read past the end of `expected`.
    ASSERT_EQ(profiles.Count(), std::int32_t(std::size(expected)));
    for (std::int32_t index = 0; index < profiles.Count(); ++index) {
        const TProfileItem* item = profiles.Items(index);
        SCOPED_TRACE(item->name.toStdString());
        EXPECT_EQ(item->name, expected[index].name);
        EXPECT_EQ(item->FourCC, AnsiToFourCC(expected[index].container));
        EXPECT_EQ(item->VideoEncoder, AnsiToFourCC(expected[index].video));
        EXPECT_EQ(item->AudioEncoder, AnsiToFourCC(expected[index].audio));
        EXPECT_EQ(item->Format, expected[index].format);
        EXPECT_TRUE(item->Enabled);
    }
    // The output sizes single these two out by id (kProfileIdAVI, kProfileIdWMV).
    EXPECT_EQ(profiles.FindById(3)->name, QStringLiteral("AVI"));
    EXPECT_EQ(profiles.FindById(4)->name, QStringLiteral("WMV"));

    TProfileCategoryList& categories = chooser->categories;
    // Has to stop the test on failure, since the result is used as an index right after.
    ASSERT_GE(categories.IndexOfType(pctAll), 0);
    TProfileCategory* all = categories.Items(categories.IndexOfType(pctAll));
    // The category's items are counted only after BuildItems() has run; the same order is kept for
    // the two titles below.
    all->BuildItems();
    EXPECT_EQ(all->Items.Count(), profiles.Count());
    for (const char* title : {"Video", "Audio"}) {
        SCOPED_TRACE(title);
        TProfileCategory* category = nullptr;
        // Titles can be compared with the English words because the fixture starts without a
        // language, which leaves the catalogues' own texts in place.
        for (auto walk = categories.GetEnumerator(); walk.MoveNext();)
            if (walk.Current()->title == QLatin1String(title)) category = walk.Current();
        ASSERT_NE(category, nullptr);
        category->BuildItems();
        EXPECT_GE(category->Items.Count(), 1);
    }
}

TEST_F(ShippedCataloguesTest, DevicesOfferPhonesTabletsAndTVsWithTwoProfilesOrMoreEach) {
    std::unique_ptr<TChooser> chooser(Devices());
    QStringList titles;
    for (auto walk = chooser->categories.GetEnumerator(); walk.MoveNext();) {
        TProfileCategory* category = walk.Current();
        // Collected in catalogue order and compared as a whole list, so an added, missing or moved
        // category fails the test.
        titles.append(category->title);
        EXPECT_EQ(category->Type, pctNormal);
        category->BuildItems();
        EXPECT_GE(category->Items.Count(), 2) << category->title.toStdString();
    }
    EXPECT_EQ(titles, QStringList({"Phones", "Tablets", "TVs"}));
}

TEST_F(ShippedCataloguesTest, IdsAreUniqueAcrossBothChoosersSinceOneLanguageSectionNamesBoth) {
    std::unique_ptr<TChooser> local(LocalFiles());
    std::unique_ptr<TChooser> devices(Devices());
    // The sets live outside the loop over the choosers, so an id used in both of them is caught as
    // a repeat. Profiles and categories have separate sets: a profile may have the same number as
    // a category.
    std::set<std::int32_t> profileIds;
    std::set<std::int32_t> categoryIds;
    for (TChooser* chooser : {local.get(), devices.get()}) {
        for (auto walk = chooser->profiles.GetEnumerator(); walk.MoveNext();) {
            // insert() reports false in `second` when the id was already there.
            EXPECT_TRUE(profileIds.insert(walk.Current()->id).second) << walk.Current()->id;
            // The category is looked up in the profile's own chooser; one that exists only in the
            // other chooser does not count.
            EXPECT_TRUE(chooser->categories.HasNormalCategory(walk.Current()->categoryid));
        }
        for (auto walk = chooser->categories.GetEnumerator(); walk.MoveNext();)
            EXPECT_TRUE(categoryIds.insert(walk.Current()->id).second) << walk.Current()->id;
    }
}

TEST_F(ShippedCataloguesTest, EveryCodeIsOneTheEncoderNotesList) {
    std::set<std::uint32_t> listed;
    // Takes the text between backquotes when it is one to four characters long: `H264` is
    // collected, while a longer name in backquotes is not.
    const QRegularExpression code(QStringLiteral("`([^`]{1,4})`"));
    for (const QRegularExpressionMatch& match :
         code.globalMatch(ReadNotes("docs/encoder-codes.md")))
        listed.insert(AnsiToFourCC(match.captured(1)));
    std::unique_ptr<TChooser> local(LocalFiles());
    std::unique_ptr<TChooser> devices(Devices());
    for (TChooser* chooser : {local.get(), devices.get()}) {
        for (auto walk = chooser->profiles.GetEnumerator(); walk.MoveNext();) {
            const TProfileItem* item = walk.Current();
            SCOPED_TRACE(item->name.toStdString());
            std::vector<std::uint32_t> codes = {item->FourCC, item->AudioEncoder};
            // Zero means a profile without video, so it is left out. The container and audio codes
            // are looked up for every profile.
            if (item->VideoEncoder != 0) codes.push_back(item->VideoEncoder);
            // The encoders a profile offers as options have to be in the notes too, not just the
            // ones it starts with.
            for (const TStringList* list : {&item->VideoEncList, &item->AudioEncList})
                for (std::int32_t index = 0; index < list->Count(); ++index)
                    codes.push_back(OptionCode(*list, index));
            for (std::uint32_t value : codes)
                EXPECT_TRUE(listed.count(value)) << FourCCToStr(value).toStdString();
        }
    }
}

TEST_F(ShippedCataloguesTest, IconsAreSlicesTheSkinDrawsAndTheNotesListEveryProfile) {
    const QString skin = ReadNotes("docs/skin.md");
    const QString notes = ReadNotes("docs/output-profiles.md");
    struct Catalogue {
        std::unique_ptr<TChooser> chooser;
        const char* profileIcons;
        const char* categoryIcons;
    };
    // Each entry pairs a chooser with the skin's image lists for its profiles and its categories.
    // The entries own their choosers and cannot be copied, hence the loop by reference.
    const Catalogue catalogues[] = {
        {std::unique_ptr<TChooser>(LocalFiles()), "FormatImage", "FormatCategory"},
        {std::unique_ptr<TChooser>(Devices()), "ProfileIcons", "ProfileCategory"}};
    for (const Catalogue& catalogue : catalogues) {
        const QStringList profileIcons = SkinSlices(skin, catalogue.profileIcons);
        const QStringList categoryIcons = SkinSlices(skin, catalogue.categoryIcons);
        for (auto walk = catalogue.chooser->profiles.GetEnumerator(); walk.MoveNext();) {
            const TProfileItem* item = walk.Current();
            EXPECT_TRUE(profileIcons.contains(item->icon)) << item->icon.toStdString();
            // Rebuilds the profile's table row: the first arg() fills %1, the call with six
            // strings fills %2 to %7 in one pass, and the last fills %8. The notes must contain it
            // character for character, spaces included; the row for id 4 starts "| 4 | WMV |".
            const QString row =
                QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 |")
                    .arg(item->id)
                    .arg(item->name, CodeCell(item->FourCC), CodeCell(item->VideoEncoder),
                         CodeCell(item->AudioEncoder), item->Format, item->icon)
                    .arg(item->categoryid);
            EXPECT_TRUE(notes.contains(row)) << row.toStdString();
        }
        for (auto walk = catalogue.chooser->categories.GetEnumerator(); walk.MoveNext();)
            EXPECT_TRUE(categoryIcons.contains(walk.Current()->icon))
                << walk.Current()->icon.toStdString();
    }
}

TEST_F(ShippedCataloguesTest, LanguagesRenameProfilesAndCategoriesButKeepIdsCodesAndBitRates) {
    // Loaded before any language is selected, so these two hold the catalogues' own texts and
    // serve as the baseline for both languages.
    std::unique_ptr<TChooser> plainLocal(LocalFiles());
    std::unique_ptr<TChooser> plainDevices(Devices());

    // The English texts are the catalogues' own.
    Select("ENG");
    for (TChooser* plain : {plainLocal.get(), plainDevices.get()}) {
        // A second list loaded from the same file now that English is selected; the plain chooser
        // serves as its owner, while its own list stays as it was for the comparison.
        TProfileItemList english(plain);
        english.LoadFromFile(Source(plain == plainLocal.get() ? "data/output/format.dat"
                                                              : "data/output/Deviceformat.dat"),
                             true);
        // Stops the test before the loop uses one index for both lists.
        ASSERT_EQ(english.Count(), plain->profiles.Count());
        for (std::int32_t index = 0; index < english.Count(); ++index) {
            EXPECT_EQ(english.Items(index)->name, plain->profiles.Items(index)->name);
            EXPECT_EQ(english.Items(index)->description, plain->profiles.Items(index)->description);
        }
    }

    Select("DEU");
    // Loaded afresh after the switch to German, so that its texts can take effect.
    std::unique_ptr<TChooser> local(LocalFiles());
    std::unique_ptr<TChooser> devices(Devices());
    EXPECT_EQ(FixedParts(local->profiles), FixedParts(plainLocal->profiles));
    EXPECT_EQ(FixedParts(devices->profiles), FixedParts(plainDevices->profiles));
    // These samples show that the German texts really arrived: the comparisons above would also
    // hold if no language had been applied. One profile name stays the same, while another name, a
    // category title and a class are translated.
    EXPECT_EQ(local->profiles.FindById(4)->name, QStringLiteral("WMV"));
    EXPECT_EQ(devices->profiles.FindById(101)->name, QStringLiteral("Telefon MP4 (H.264/AAC)"));
    EXPECT_EQ(devices->categories.FindById(13)->title, QStringLiteral("Fernseher"));
    EXPECT_EQ(local->categories.FindById(2)->Class, QStringLiteral("Audiodateien"));
}

}  // namespace
