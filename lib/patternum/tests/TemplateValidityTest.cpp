// The one rule for a usable theme folder, over a table of folders: what CheckTemplateFolder
// answers is what the template object's valid flag and the manager's replacement of a listed
// GUID go by.
#include <gtest/gtest.h>

#include <sstream>

#include "KQTemplateResObj.h"
#include "TemplateFolders.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "framelog/Framelog.h"
#include "testsupport/RunProgram.h"

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

// The value "1" is what makes the timeline depend on a VideoData.flg; it names no other file.
const std::string kMetaDataTimeline =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TimeLineProgram Version=\"1\">\r\n"
    "<Attr Name=\"MetaData\" Value=\"1\"/>\r\n</TimeLineProgram>\r\n";

// A timeline whose music track names `source`.
std::string MusicTimeline(const std::string& source) {
    // A missing source on this type 2 track is reported as missing music, while the picture tracks
    // below give the code for a missing source file.
    return "<TimeLineProgram Version=\"1\"><Track Index=\"7\" Type=\"2\">"
           "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"15000\">"
           "<Source>" +
           source + "</Source></Clip></Track></TimeLineProgram>";
}

// A timeline whose background track names the picture `background` and whose first picture
// track names `placeholder`, as a theme's groups do.
std::string PictureTimeline(const std::string& background, const std::string& placeholder) {
    const auto clip = [](const char* track, const char* type, const std::string& source) {
        return std::string("<Track Index=\"") + track + "\" Type=\"" + type +
               "\"><Clip Kind=\"7\" Position=\"0\" TrimIn=\"0\" TrimOut=\"4000\"><Source>" +
               source + "</Source></Clip></Track>";
    };
    return "<TimeLineProgram Version=\"1\">" + clip("0", "0", background) +
           clip("1", "1", placeholder) + "</TimeLineProgram>";
}

// A frame metadata file with `frames` frames of one shown slot, written by the library itself.
void WriteMetaData(const std::filesystem::path& path, int frames) {
    // With `frames` at 0 the document is saved without a frame, which gives a readable file that
    // still has to be judged damaged.
    FlgDoc* doc = FLGCreate();
    for (int i = 0; i < frames; ++i) FLGAddFrame(doc);
    ASSERT_TRUE(FLGSave(doc, WidePath(path).c_str()));
    FLGFree(doc);
}

// The text pointers are borrowed, so the strings behind them must outlive the table, which is why
// the test keeps each built timeline in a named variable.
struct FolderCase {
    const char* label;
    const char* timeline;  // null: no Template.xml
    int metaDataFrames;    // -1: no VideoData.flg, -2: an empty one
    HRESULT expected;
    // Names are separated by spaces, so a name cannot contain one. "Music.mp3/" makes a folder of
    // that name.
    const char* files = nullptr;  // the files the case writes into the folder (a folder: "/")
};

}  // namespace

TEST(TemplateValidity, OneRuleJudgesEveryFolder) {
    // Sixty characters end just inside the first clip: 39 for the declaration line, 18 for the
    // root line, and then "<Cl".
    const std::string cutShort = std::string(kTimeline).substr(0, 60);
    // Neither "0" nor "x" switches the frame metadata on, so no VideoData.flg is asked for.
    const std::string metaDataOff =
        "<TimeLineProgram><Attr Name=\"MetaData\" Value=\"0\"/>"
        "<Attr Name=\"MetaData\" Value=\"x\"/></TimeLineProgram>";
    ScratchFolder scratch;
    const std::string music = MusicTimeline("Music.mp3");
    const std::string markedMusic = MusicTimeline("|?Music.mp3");
    // An absolute path to a place outside the template folder, to show that such a source is
    // checked where it points.
    const std::string absentMusic = MusicTimeline((scratch / "absent" / "Music.mp3").string());
    // One picture is named plainly and the other by the folder marker; both are looked for in the
    // template folder.
    const std::string pictures = PictureTimeline("Background.jpg", "|?Placeholder.jpg");
    // Each failing row breaks a single rule, so the expected code does not depend on the order in
    // which the rules are tried.
    const FolderCase cases[] = {
        {"a timeline", kTimeline, -1, S_OK},
        {"a timeline with its frame metadata", kMetaDataTimeline.c_str(), 3, S_OK},
        {"metadata switched off needs no file", metaDataOff.c_str(), -1, S_OK},
        {"no timeline", nullptr, -1, PATTERNUM_E_NO_TIMELINE},
        {"an empty timeline", "", -1, PATTERNUM_E_EMPTY_TIMELINE},
        {"a cut-short timeline", cutShort.c_str(), -1, PATTERNUM_E_DAMAGED_TIMELINE},
        {"another root", "<Storyboard/>", -1, PATTERNUM_E_DAMAGED_TIMELINE},
        {"frame metadata missing", kMetaDataTimeline.c_str(), -1, PATTERNUM_E_NO_METADATA},
        {"frame metadata empty", kMetaDataTimeline.c_str(), -2, PATTERNUM_E_DAMAGED_METADATA},
        {"frame metadata without frames", kMetaDataTimeline.c_str(), 0,
         PATTERNUM_E_DAMAGED_METADATA},
        {"its music", music.c_str(), -1, S_OK, "Music.mp3"},
        {"its music by the folder marker", markedMusic.c_str(), -1, S_OK, "Music.mp3"},
        {"its music missing", music.c_str(), -1, PATTERNUM_E_NO_MUSIC},
        {"its music by the folder marker missing", markedMusic.c_str(), -1, PATTERNUM_E_NO_MUSIC},
        {"its music a folder", music.c_str(), -1, PATTERNUM_E_NO_MUSIC, "Music.mp3/"},
        {"music elsewhere missing", absentMusic.c_str(), -1, PATTERNUM_E_NO_MUSIC},
        {"its background and placeholder", pictures.c_str(), -1, S_OK,
         "Background.jpg Placeholder.jpg"},
        {"its background missing", pictures.c_str(), -1, PATTERNUM_E_NO_SOURCE_FILE,
         "Placeholder.jpg"},
        {"its placeholder missing", pictures.c_str(), -1, PATTERNUM_E_NO_SOURCE_FILE,
         "Background.jpg"},
        {"its placeholder a folder", pictures.c_str(), -1, PATTERNUM_E_NO_SOURCE_FILE,
         "Background.jpg Placeholder.jpg/"},
    };
    int serial = 0;
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row gets a numbered folder of its own, so files of one row cannot satisfy the
        // next. The default timeline is held back because the row brings its own or none.
        const auto folder = MakeTemplateFolder(scratch / std::to_string(++serial), {}, false);
        // Null and empty text differ: null writes no file and expects the missing-timeline code,
        // "" writes a file of no bytes and expects the empty-timeline code.
        if (c.timeline) WriteFileBytes(folder / "Template.xml", c.timeline);
        // A string cannot be built from a null pointer, so a row without files reads from an empty
        // list.
        std::istringstream files(c.files ? c.files : "");
        for (std::string file; files >> file;) {
            // A folder in place of the file shows that it is not enough for the name to exist.
            if (file.ends_with("/"))
                std::filesystem::create_directories(folder / file);
            else
                WriteFileBytes(folder / file, "bytes");
        }
        if (c.metaDataFrames == -2) WriteFileBytes(folder / "VideoData.flg", "");
        if (c.metaDataFrames >= 0) WriteMetaData(folder / "VideoData.flg", c.metaDataFrames);

        // Judged before a template object has touched the folder and again after one has, since
        // opening a theme may rewrite its Template.xml and the answer must stay the same.
        EXPECT_EQ(CheckTemplateFolder(WidePath(folder).c_str()), c.expected);
        const ComPtr<KQTemplateResObj> theme(new KQTemplateResObj(WidePath(folder)));
        // 2 is neither of the two answers, so the flag must have been written for the check below
        // to pass.
        BYTE valid = 2;
        ASSERT_EQ(theme->IsValid(&valid), S_OK);
        EXPECT_EQ(valid, c.expected == S_OK ? 1 : 0);
        EXPECT_EQ(CheckTemplateFolder(WidePath(folder).c_str()), c.expected)
            << "the judgement holds after the timeline was prepared";
        if (c.expected != S_OK) {
            EXPECT_NE(PatternumErrorText(c.expected), nullptr);
        }
        Bstr reason;
        EXPECT_EQ(ExplainTemplateFolder(WidePath(folder).c_str(), reason.Put()), c.expected);
        // The reason is empty exactly when the folder is usable; every failing code has to bring a
        // text.
        EXPECT_EQ(reason.View().empty(), c.expected == S_OK);
        Bstr file;
        EXPECT_EQ(FindTemplateFault(WidePath(folder).c_str(), file.Put()), c.expected);
        // Only the two codes about files named by clips come with a file name; for the others, and
        // for a usable folder, the text stays empty.
        EXPECT_EQ(file.View().empty(),
                  c.expected != PATTERNUM_E_NO_MUSIC && c.expected != PATTERNUM_E_NO_SOURCE_FILE);
    }
    // A null folder is a caller's mistake and gets E_POINTER, apart from the codes that describe a
    // folder's contents.
    EXPECT_EQ(CheckTemplateFolder(nullptr), E_POINTER);
    Bstr reason;
    EXPECT_EQ(ExplainTemplateFolder(nullptr, reason.Put()), E_POINTER);
    EXPECT_EQ(FindTemplateFault(nullptr, reason.Put()), E_POINTER);
}

// patternum-tool lists what the program would offer: a folder it cannot use says why, by the
// rule the project service follows, so a second folder with a listed theme's GUID is not valid.
TEST(TemplateValidity, TheToolListsEveryUnusableThemeWithItsReason) {
    ScratchFolder scratch;
    const auto root = scratch / "Templates";
    const std::string music = MusicTimeline("|?Music.mp3");
    // Neither picture is written for the folder that uses this, and the line expected from the
    // tool names Background.jpg, the first of the two.
    const std::string background = PictureTimeline("|?Background.jpg", "|?Placeholder.jpg");
    // The whole line is expected, with its line break: without it the line for Good would also be
    // found at the start of a line for a valid GoodCopy.
    const struct {
        const char* name;
        const char* timeline;
        int metaDataFrames;
        std::string shown;
        // GoodCopy alone sets this, to the GUID of Good. Its files are fine, so the shared GUID is
        // the one reason for it to be listed as invalid.
        const char* guid = nullptr;  // null: the name in braces
    } cases[] = {
        {"Good", kTimeline, -1, "valid    " + (root / "Good").string() + "\n"},
        {"Empty", "", -1,
         "INVALID  " + (root / "Empty").string() + ": its Template.xml is empty\n"},
        {"NoFlg", kMetaDataTimeline.c_str(), -1,
         "INVALID  " + (root / "NoFlg").string() +
             ": its timeline uses frame metadata, but its VideoData.flg is missing\n"},
        {"EmptyFlg", kMetaDataTimeline.c_str(), -2,
         "INVALID  " + (root / "EmptyFlg").string() + ": its VideoData.flg is empty or damaged\n"},
        {"WithFlg", kMetaDataTimeline.c_str(), 2, "valid    " + (root / "WithFlg").string() + "\n"},
        {"GoodCopy", kTimeline, -1,
         "INVALID  " + (root / "GoodCopy").string() + ": " +
             PatternumErrorText(PATTERNUM_E_DUPLICATE_GUID) + "\n",
         "{Good}"},
        {"NoMusic", music.c_str(), -1,
         "INVALID  " + (root / "NoMusic").string() +
             ": the music file its timeline names is missing: " +
             (root / "NoMusic" / "Music.mp3").string() + "\n"},
        {"NoBackground", background.c_str(), -1,
         "INVALID  " + (root / "NoBackground").string() +
             ": a file its timeline names is missing: " +
             (root / "NoBackground" / "Background.jpg").string() + "\n"},
    };
    // All folders are written before the tool runs, because a duplicate GUID shows only when both
    // themes are in the same root.
    for (const auto& c : cases) {
        TemplateDescription description;
        // Folder names differ, so the GUIDs made from them differ too: Empty gets "{Empty}".
        description.guid = c.guid ? c.guid : std::string("{") + c.name + "}";
        const auto folder = MakeTemplateFolder(root / c.name, description, false);
        WriteFileBytes(folder / "Template.xml", c.timeline);
        if (c.metaDataFrames == -2) WriteFileBytes(folder / "VideoData.flg", "");
        if (c.metaDataFrames >= 0) WriteMetaData(folder / "VideoData.flg", c.metaDataFrames);
    }
    const auto output = scratch / "out.txt";
    // The exit code is 0 although most of these themes are unusable; finding them is the tool's
    // job and not a failure of it.
    ASSERT_EQ(testsupport::RunProgram(PATTERNUM_TOOL, {"list", root.string()}, output), 0);
    const std::string shown = testsupport::ReadFileBytes(output);
    // Each line is searched for on its own, so the order of the listing is not checked here, and a
    // failure prints the line together with the full output.
    for (const auto& c : cases)
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.shown << "\n" << shown;
}

// A root the tool cannot list is named with its cause, and the tool fails: an empty list would
// read as a folder without themes.
TEST(TemplateValidity, TheToolNamesARootItCannotList) {
    ScratchFolder scratch;
    // A plain file serves as the root that exists but cannot be listed.
    WriteFileBytes(scratch / "file", "x");
    const std::pair<std::string, std::string> cases[] = {
        {(scratch / "absent").string(), ": there is no such folder\n"},
        {(scratch / "file").string(), ": it is not a folder\n"},
    };
    for (const auto& [root, cause] : cases) {
        // Started with separate files for the two outputs, so that the message can be shown to go
        // to the error output while the normal output stays empty.
        const pid_t tool = testsupport::StartProgram(PATTERNUM_TOOL, {"list", root},
                                                     scratch / "out.txt", scratch / "err.txt");
        // Exit code 1 tells a script that the listing failed, which sets it apart from a root that
        // was listed. The check does not stop the loop, so the second root is tried even if the
        // first one fails.
        EXPECT_EQ(testsupport::WaitForProgram(tool), 1) << root;
        EXPECT_EQ(testsupport::ReadFileBytes(scratch / "out.txt"), "");
        EXPECT_EQ(testsupport::ReadFileBytes(scratch / "err.txt"),
                  "patternum-tool: " + root + cause);
    }
}
