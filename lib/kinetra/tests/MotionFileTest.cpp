// A motion's two XML forms: the motion file (SaveToFile, LoadMotionFile) and the text handed
// across ISerialize (Save, Load); numbers in the C locale whatever the user's locale; SetName,
// which rewrites the motion file and its index entry.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

#include "MotionFixtures.h"
#include "MotionIndex.h"

using namespace motiontest;

namespace {

// The fixture most tests here start from. Its floats either have exact binary values or carry at
// most six decimals, such as 0.123457, so text written with six decimals reads back to the same
// float.
MotionRecipe DetailedRecipe() {
    MotionRecipe recipe = TwoKeyFrames({0.123457f, 0.25f}, {0.875f, -0.0625f},
                                       KeyFrame(0, 1.125f, -7, 35), KeyFrame(1, 2.5f, 12, 100));
    // Makes scaleX and scaleY differ on this key frame (2.5 against 0.333333). KeyFrame() sets
    // both from one argument, so swapped attributes would otherwise go unnoticed.
    recipe.keyFrames[1].scaleY = 0.333333f;
    ThreeDimenItem item{};
    item.StartRatio = 0.25;
    item.EndRatio = 0.75;
    item.StartPos = {0, 0, 1, 0, 1, 1, 0, 1};
    // The eight values differ from one another, so a corner stored in the wrong place shows up.
    // The last one, 1.5, is LeftTopY and lies outside 0 to 1: reading must not clamp it.
    item.EndPos = {0.1, 0.05, 0.9, 0.125, 0.875, 0.9, 0.0625, 1.5};
    recipe.items = {item};
    return recipe;
}

// Returns the object even when loading fails, so that a test can look at what a failed load left
// behind. EXPECT is used because gtest's ASSERT macros need a function returning void.
ComPtr<CMotionResourceObj> LoadFile(const std::filesystem::path& path, bool expectLoaded = true) {
    ComPtr<CMotionResourceObj> motion(new CMotionResourceObj);
    EXPECT_EQ(motion->LoadMotionFile(Wide(path.string())), expectLoaded) << path;
    return motion;
}

std::string SavedText(CMotionResourceObj& motion) {
    Bstr text;
    EXPECT_EQ(motion.Save(text.Put(), 0), S_OK);
    return Narrow(text);
}

// Runs the test body under a German locale (decimal comma) for the C and C++ libraries alike.
class GermanLocale {
public:
    // setlocale returns null and changes nothing when the locale is not installed. The std::locale
    // constructor would throw in that case, hence the check before it.
    GermanLocale() {
        m_available = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (m_available) std::locale::global(std::locale("de_DE.UTF-8"));
    }
    // Runs on every way out of the test body, including a skip or a failed ASSERT. Without it the
    // decimal comma would stay on for the tests that follow in the same process.
    ~GermanLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
    bool Available() const { return m_available; }

private:
    bool m_available = false;
};

}  // namespace

// Saved, loaded and saved again under de_DE.UTF-8: the same bytes, numbers with a decimal point,
// and the values read back exactly.
TEST(MotionFile, SaveThenLoadGivesTheSameFileUnderAGermanLocale) {
    // Declared before everything else, so it is destroyed last and all saving and loading below
    // happens under the German locale.
    GermanLocale german;
    if (!german.Available())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    // Shows that printf formatting really uses the comma now. Without this check the test could
    // pass while still running under the C locale.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale did not take effect";

    MotionRoot root;
    ComPtr<CMotionResourceObj> motion = NewMotion(DetailedRecipe());
    // The first file is written from the recipe, the second from what was loaded out of the first.
    // A value lost or altered in reading makes the two differ.
    const auto first = root.TemplateFile(kGuidA), second = root.Scratch() / "second.xml";
    ASSERT_EQ(motion->SaveToFile(Wide(first.string()).c_str()), S_OK);
    ComPtr<CMotionResourceObj> loaded = LoadFile(first);
    ASSERT_EQ(loaded->SaveToFile(Wide(second.string()).c_str()), S_OK);
    const std::string text = testsupport::ReadFileBytes(first);
    EXPECT_EQ(text, testsupport::ReadFileBytes(second));
    // The byte comparison alone would also hold if both files had a decimal comma, so the text is
    // checked for the point as well. Ratios are stored as whole numbers in ten-thousandths: 0.25
    // becomes 2500.
    EXPECT_NE(text.find("XPos=\"0.123457\""), std::string::npos) << text;
    EXPECT_NE(text.find("scaleY=\"0.333333\""), std::string::npos);
    EXPECT_NE(text.find("<StartRatio>2500</StartRatio>"), std::string::npos);

    MotionSegment segment{};
    // Segment 0 runs from the first key frame to the second: P[0] is the start point of the path,
    // P[3] its end point, and A holds the first key frame's values.
    ASSERT_EQ(loaded->GetSegment(0, &segment), S_OK);
    EXPECT_FLOAT_EQ(segment.P[0].x, 0.123457f);
    EXPECT_FLOAT_EQ(segment.P[3].y, -0.0625f);
    EXPECT_FLOAT_EQ(segment.A.scaleX, 1.125f);
    EXPECT_EQ(segment.A.rotate, -7);
    ThreeDimenItem item{};
    ASSERT_EQ(loaded->GetItem(0, &item), S_OK);
    EXPECT_DOUBLE_EQ(item.EndPos.LeftTopY, 1.5);
    EXPECT_DOUBLE_EQ(item.EndRatio, 0.75);
}

// The file form: root MoxMotion, one Motion, children in order; a list of 3-D items only when
// there are items.
TEST(MotionFile, FileFormWritesTheChildrenInOrder) {
    MotionRoot root;
    MotionRecipe recipe = DetailedRecipe();
    // With the item list empty, the last check can require that no ThreeDimenList element is
    // written at all.
    recipe.items.clear();
    ComPtr<CMotionResourceObj> motion = NewMotion(recipe);
    const auto path = root.Scratch() / "m.xml";
    ASSERT_EQ(motion->SaveToFile(Wide(path.string()).c_str()), S_OK);
    const std::string text = testsupport::ReadFileBytes(path);
    // Each search starts where the previous part was found, which is what checks the order. Once a
    // part is missing, the position is npos and every later part fails too, so the first failure
    // is the one to read.
    std::size_t at = 0;
    for (const char* part : {"<MoxMotion>", "<Motion>", "<MotionAlians>Fixture</MotionAlians>",
                             "<MotionGUID>{11111111-2222-3333-4444-555555555555}</MotionGUID>",
                             "<MotionResType>0</MotionResType>", "<MotionPositionList>",
                             "<Point XPos=\"0.123457\" YPos=\"0.250000\"/>", "<MotionEffectList>",
                             "<MotionEffec KeyFrame=\"0.000000\" scaleX=\"1.125000\" "
                             "scaleY=\"1.125000\" rotate=\"-7\" alpha=\"35\"/>"}) {
        at = text.find(part, at);
        EXPECT_NE(at, std::string::npos) << part << "\n" << text;
    }
    EXPECT_EQ(text.find("ThreeDimenList"), std::string::npos);
}

// A new object has no path points, so saving is refused even when a path is given.
TEST(MotionFile, SavingWithoutPathPointsFails) {
    MotionRoot root;
    ComPtr<CMotionResourceObj> motion(new CMotionResourceObj);
    EXPECT_EQ(motion->SaveToFile(Wide((root.Scratch() / "empty.xml").string()).c_str()), E_FAIL);
    EXPECT_EQ(motion->SaveToFile(nullptr), E_FAIL);  // no file of its own either
}

// Aliases longer than an index entry holds are cut when saved.
TEST(MotionFile, AnAliasLongerThanAnIndexEntryIsCutWhenSaved) {
    MotionRoot root;
    MotionRecipe recipe = DetailedRecipe();
    // The 45 characters go into the file through the fixture. Loading keeps them all; the cut to
    // 39 happens on saving and does not touch the alias checked before it.
    recipe.alias = std::string(45, 'a');
    root.WriteMotion(recipe);
    ComPtr<CMotionResourceObj> motion = LoadFile(root.TemplateFile(kGuidA));
    Bstr alias;
    motion->GetName(alias.Put());
    EXPECT_EQ(alias.View().size(), 45u);
    // A null path saves to the file the motion was loaded from.
    ASSERT_EQ(motion->SaveToFile(nullptr), S_OK);
    EXPECT_NE(testsupport::ReadFileBytes(root.TemplateFile(kGuidA))
                  .find("<MotionAlians>" + std::string(39, 'a') + "</MotionAlians>"),
              std::string::npos);
}

// What a motion file must hold, and what it may leave out.
TEST(MotionFile, ReadingNeedsAliasGuidAndPointsButNotKeyFrames) {
    // One edit of a complete motion file: every `from` becomes `to`, then loading must give
    // `loads` and leave the given numbers of key frames and items, also after a failure.
    struct Case {
        const char* name;
        std::string from, to;
        bool loads;
        int keyFrames, items;
    };
    // List names are replaced without their angle brackets, so opening and closing tags change
    // together and the XML stays well formed. The last case shows the reading order: the load
    // fails at the item, yet the two key frames read before it remain and the incomplete item is
    // not counted.
    const Case cases[] = {
        {"complete", "", "", true, 2, 1},
        {"no alias", "<MotionAlians>Fixture</MotionAlians>", "", false, 0, 0},
        {"no GUID", "<MotionGUID>" + std::string(kGuidA) + "</MotionGUID>", "", false, 0, 0},
        {"no point list", "MotionPositionList", "OtherList", false, 0, 0},
        {"no point in the list", "<Point ", "<Other ", false, 0, 0},
        // Without key frames the 3-D items are not read either.
        {"no key frame list", "MotionEffectList", "OtherList", true, 0, 0},
        {"no 3-D list", "ThreeDimenList", "OtherList", true, 2, 0},
        {"3-D item without its end", "<EndPos", "<Other", false, 2, 0},
    };
    for (const Case& c : cases) {
        MotionRoot root;
        std::string text = MotionFileText(DetailedRecipe());
        // An empty search text is found at position 0 each time, so the loop would never end for
        // the "complete" case. For the others it ends because no `to` contains its `from`.
        if (!c.from.empty()) {
            for (std::size_t at; (at = text.find(c.from)) != std::string::npos;)
                text.replace(at, c.from.size(), c.to);
        }
        testsupport::WriteFileBytes(root.TemplateFile(kGuidA), text);
        ComPtr<CMotionResourceObj> motion = LoadFile(root.TemplateFile(kGuidA), c.loads);
        // Starts at -1, a count no case expects, so a call that leaves its output unset is
        // noticed.
        INT keyFrames = -1, itemCount = -1;
        motion->GetKeyFrameCount(&keyFrames);
        motion->GetItemCount(&itemCount);
        EXPECT_EQ(keyFrames, c.keyFrames) << c.name;
        EXPECT_EQ(itemCount, c.items) << c.name;
    }
}

// A ratio that is not a number takes the last ratio read before it; numbers that are not numbers
// read 0.
TEST(MotionFile, UnreadableValuesTakeTheirFallbacks) {
    MotionRoot root;
    std::string text = MotionFileText(DetailedRecipe());
    // The lengths 25, 11 and 15 are those of the texts searched for. If the fixture's wording
    // changes, find gives npos and replace throws, so the test fails instead of running on an
    // unedited file.
    text.replace(text.find("<EndRatio>7500</EndRatio>"), 25, "<EndRatio>soon</EndRatio>");
    text.replace(text.find("rotate=\"-7\""), 11, "rotate=\"x\"");
    // A leading space, a plus sign and an exponent are all accepted: this reads as 0.5.
    text.replace(text.find("XPos=\"0.123457\""), 15, "XPos=\" +0.5e0\"");
    testsupport::WriteFileBytes(root.TemplateFile(kGuidA), text);
    ComPtr<CMotionResourceObj> motion = LoadFile(root.TemplateFile(kGuidA));
    ThreeDimenItem item{};
    ASSERT_EQ(motion->GetItem(0, &item), S_OK);
    // The last ratio read before "soon" is this item's StartRatio, 2500, hence 0.25.
    EXPECT_DOUBLE_EQ(item.EndRatio, 0.25);
    MotionSegment segment{};
    ASSERT_EQ(motion->GetSegment(0, &segment), S_OK);
    EXPECT_EQ(segment.A.rotate, 0);
    EXPECT_FLOAT_EQ(segment.P[0].x, 0.5f);
}

// The resType decides: 0 gives a picture in Template named after the motion's GUID, with the
// extension in capitals, and 1 gives the one custom.jpg in Custom. The paths are compared as exact
// strings.
TEST(MotionFile, ThumbnailLiesBesideAShippedMotionAndIsSharedByUserMotions) {
    MotionRoot root;
    MotionRecipe shipped = DetailedRecipe(), user = DetailedRecipe();
    user.guid = kGuidB;
    user.resType = 1;
    root.WriteMotion(shipped);
    root.WriteMotion(user);
    for (const auto& [path, expected] :
         {std::pair{root.TemplateFile(kGuidA),
                    root.Root() / "Template" / (std::string(kGuidA) + ".JPG")},
          std::pair{root.CustomFile(kGuidB), root.Root() / "Custom" / "custom.jpg"}}) {
        ComPtr<CMotionResourceObj> motion = LoadFile(path);
        ComPtr<IThumbnail> thumbnail;
        ASSERT_EQ(motion->GetThumbnail(thumbnail.Put()), S_OK);
        Bstr thumbPath;
        thumbnail->GetPath(thumbPath.Put());
        EXPECT_EQ(Narrow(thumbPath), expected.string());
        INT width = 0, height = 0;
        thumbnail->GetSize(&width, &height);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 60);
    }
}

// The text form: root Motion with the thumbnail path first; it reads back into the same motion.
TEST(MotionFile, TextFormRoundTripsThroughLoad) {
    ComPtr<CMotionResourceObj> motion = NewMotion(DetailedRecipe());
    const std::string text = SavedText(*motion.Get());
    EXPECT_NE(text.find("<Motion>"), std::string::npos);
    // If the thumbnail element were missing, find would return npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(text.find("<MotionThumbFullPath>none.jpg</MotionThumbFullPath>"),
              text.find("<MotionAlians>"));
    EXPECT_EQ(text.find("MoxMotion"), std::string::npos);

    ComPtr<CMotionResourceObj> copy(new CMotionResourceObj);
    // Load takes a non-const pointer, hence the cast below. The named string keeps the buffer
    // alive during the call.
    const std::u16string wide = Wide(text);
    ASSERT_EQ(copy->Load(const_cast<char16_t*>(wide.c_str()), 0), S_OK);
    // Comparing the saved texts covers every value the text form holds, without listing the
    // fields.
    EXPECT_EQ(SavedText(*copy.Get()), text);
    EXPECT_EQ(copy->Save(nullptr, 0), E_POINTER);
    EXPECT_EQ(copy->Load(nullptr, 0), E_FAIL);
    EXPECT_EQ(copy->LoadFromFile(u"x.xml"), E_NOTIMPL);
}

// Loads into a motion that already holds two key frames and one item. Both counts must drop to 0,
// so a failed Load does not keep the former contents.
TEST(MotionFile, LoadWithoutAThumbnailPathFailsWithTheListsEmptied) {
    ComPtr<CMotionResourceObj> motion = NewMotion(DetailedRecipe());
    std::string text = SavedText(*motion.Get());
    // Leaves the thumbnail element in place but empty; that alone makes Load fail.
    text.replace(text.find("none.jpg"), 8, "");
    const std::u16string wide = Wide(text);
    EXPECT_EQ(motion->Load(const_cast<char16_t*>(wide.c_str()), 0), E_FAIL);
    INT keyFrames = -1, items = -1;
    motion->GetKeyFrameCount(&keyFrames);
    motion->GetItemCount(&items);
    EXPECT_EQ(keyFrames, 0);
    EXPECT_EQ(items, 0);
    // The root element is never closed, so this is not well-formed XML although a thumbnail path
    // is present.
    const std::u16string broken = u"<Motion><MotionThumbFullPath>a</MotionThumbFullPath>";
    EXPECT_EQ(motion->Load(const_cast<char16_t*>(broken.c_str()), 0), E_FAIL);
}

// SetName keeps 35 characters and writes them into the motion file and the index entry.
TEST(MotionFile, SetNameCutsTo35AndRewritesTheFileAndTheIndex) {
    MotionRoot root;
    MotionRecipe recipe = DetailedRecipe();
    recipe.guid = kGuidB;
    recipe.resType = 1;
    root.WriteMotion(recipe);
    // The shipped list is empty and the user list holds this motion under its old alias; SetName
    // has to find that entry to rename it.
    const MotionRoot::Listing none, user{{"Fixture", std::string(kGuidB) + ".xml"}};
    root.WriteIndex(&none, &user);
    ComPtr<CMotionResourceObj> motion = LoadFile(root.CustomFile(kGuidB));

    const std::string name(40, 'n');
    ASSERT_EQ(motion->SetName(Wide(name).c_str()), S_OK);
    const std::string cut = "<MotionAlians>" + std::string(35, 'n') + "</MotionAlians>";
    EXPECT_NE(testsupport::ReadFileBytes(root.CustomFile(kGuidB)).find(cut), std::string::npos);
    const std::string index = testsupport::ReadFileBytes(root.IndexFile());
    EXPECT_NE(index.find(cut), std::string::npos) << index;
    // The old alias must be gone: the entry is rewritten, not joined by a second one.
    EXPECT_EQ(index.find("Fixture"), std::string::npos);
    EXPECT_EQ(motion->SetName(nullptr), E_FAIL);
}

// The alias in memory changes first; E_FAIL tells that the file or the index was not updated.
TEST(MotionFile, SetNameWithoutAnIndexFails) {
    // No index is written here, so the motion has a file but no entry to rename.
    MotionRoot root;
    root.WriteMotion(DetailedRecipe());
    ComPtr<CMotionResourceObj> motion = LoadFile(root.TemplateFile(kGuidA));
    EXPECT_EQ(motion->SetName(u"Renamed"), E_FAIL);
    Bstr alias;
    motion->GetName(alias.Put());
    EXPECT_EQ(Narrow(alias), "Renamed");
    ComPtr<CMotionResourceObj> unsaved = NewMotion(DetailedRecipe());  // no file of its own
    EXPECT_EQ(unsaved->SetName(u"Other"), E_FAIL);
}

// A GUID text is 38 characters: braces around hex digits of either case, grouped 8-4-4-4-12 by
// hyphens. A file name is exactly that plus ".xml" in small letters, so neither check accepts the
// other's form, and a folder part in front is refused.
TEST(MotionFile, IndexNamesMustBeGuidTexts) {
    struct Case {
        const char16_t* text;
        bool guid, fileName;
    };
    for (const Case& c : {Case{u"{74278951-9755-4b83-BA52-6513900D98BF}", true, false},
                          Case{u"{74278951-9755-4b83-BA52-6513900D98BF}.xml", false, true},
                          Case{u"{74278951-9755-4b83-BA52-6513900D98BF}.XML", false, false},
                          Case{u"../{74278951-9755-4b83-BA52-6513900D98BF}.xml", false, false},
                          Case{u"{74278951-9755-4b83-BA52-6513900D98B/}.xml", false, false},
                          Case{u"{74278951-9755-4b83-BA52-6513900D98BFF}", false, false},
                          Case{u"{74278951_9755-4b83-BA52-6513900D98BF}", false, false},
                          Case{u"{7427895G-9755-4b83-BA52-6513900D98BF}", false, false},
                          Case{u".xml", false, false}, Case{u"", false, false}}) {
        EXPECT_EQ(IsMotionGuidText(c.text), c.guid) << Narrow(c.text);
        EXPECT_EQ(IsMotionFileName(c.text), c.fileName) << Narrow(c.text);
    }
}
