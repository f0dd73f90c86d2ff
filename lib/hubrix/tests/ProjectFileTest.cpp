// Saving and loading projects: the round trip, the template reference, failed saves that leave
// the old file alone and hostile files that leave the open project alone.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <sstream>

#include "CaptionWalk.h"
#include "MediaryFixtures.h"
#include "StoryboardFixture.h"
#include "base/com/Bstr.h"
#include "patternum/Patternum.h"
#include "testsupport/QueryAs.h"
#include "win/codepage.h"

namespace hubrixtest {
namespace {

using testsupport::WidePath;
using testsupport::WriteFileBytes;
using Words = std::vector<std::string>;

// Saves a small standard project, then loads it back whole, edited, cut or missing, and checks
// both the answer of the call and what is open afterwards. Damaged files are made from a good one:
// its text is changed with ReplaceAll or by position and written to another path. A refused load
// must leave the storyboard as it was, a partly readable one opens what it can, and a failed save
// must leave the old file and its folder alone. GetLastRefusal, GetLastDamage and
// GetLastThemeFault speak of the last load, so they are asked before the next one.
std::size_t Occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. A replacement may therefore contain what it
    // replaces, as the second GUID put in before the closing Template tag does; starting again at
    // the same place would go on for ever. `from` must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The names in the folder, but the trace file that a failure may start.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "trace.txt")
            names.push_back(entry.path().filename().string());
    // The directory is listed in no set order; sorted, two listings can be compared as they are.
    // Folders inside it count by name, their contents do not.
    std::sort(names.begin(), names.end());
    return names;
}

// Records the paths the engine reports missing.
class MissingFiles final : public IEventListener {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts, as the listener lives on the test's stack and must not be destroyed by a
    // Release.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle*, EventRecord* record) override {
        if (record->code == EVENT_MEDIA_FILE_MISSING) paths.emplace_back(record->text);
        return S_OK;
    }
    std::vector<std::u16string> paths;
};

class ProjectFileTest : public StoryboardTest {
protected:
    // Opening, a, caption, b, caption, c, caption, closing; saved to "project.vxp".
    fs::path SaveStandardProject() {
        OpenStandard();
        AddPictures({"a.png", "b.png", "c.png"}, 1);
        const fs::path file = m_scratch / "project.vxp";
        EXPECT_EQ(m_hubrix->SaveProject(WidePath(file).c_str()), S_OK);
        return file;
    }

    // What the engine reads from a project file, track by track: kind, position, trims, the
    // group and the item each clip belongs to.
    std::vector<std::string> EngineView(const fs::path& file) {
        ComPtr<ITimeline> timeline;
        EXPECT_EQ(m_hubrix->Service()->GetTimeline(timeline.Put()), S_OK);
        // Loads through the engine's ISerialize, past LoadProject, so the lines show what the file
        // holds and not what the hubrix makes of it.
        ComPtr<ISerialize> serialize =
            testsupport::QueryAs<ISerialize>(timeline.Get(), IID_ISerialize);
        EXPECT_EQ(serialize->LoadFromFile(WidePath(file).c_str()), S_OK);
        std::vector<std::string> lines;
        for (const ComPtr<ITrack>& track : BuildTrackList(timeline.Get())) {
            for (const ComPtr<IClip>& clip : ClipsOf(track.Get())) {
                LONGLONG at = 0;
                track->GetClipTime(clip.Get(), &at);
                std::ostringstream line;
                // -1 stands for an attribute the clip lacks, so a lost group or id changes the
                // line and with it the comparison.
                line << "track " << track->GetType() << " kind " << clip->GetMediaType() << " at "
                     << at << " " << TrimIn(clip.Get()) << ".." << TrimOut(clip.Get()) << " group "
                     << ClipAttribute(clip.Get(), kAttrGroupIndex, -1) << " id "
                     << ClipAttribute(clip.Get(), kAttrId, -1);
                lines.push_back(line.str());
            }
        }
        return lines;
    }
};

TEST_F(ProjectFileTest, SavedProjectLoadsAndSavesTheSameClips) {
    const fs::path first = SaveStandardProject();
    const Words order = Describe();
    ASSERT_EQ(m_hubrix->LoadProject(WidePath(first).c_str()), S_OK);
    EXPECT_EQ(Describe(), order);
    EXPECT_TRUE(MarkedIndexes().empty()) << "marks are not saved";
    ExpectLaidOut();
    const fs::path second = m_scratch / "again.vxp";
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(second).c_str()), S_OK);
    EXPECT_EQ(EngineView(second), EngineView(first));
    const std::vector<std::string> view = EngineView(first);
    // Pins the view to real values, as two files that lost the same data would still compare
    // equal. The id 3 matches the place of b.png in the storyboard counted from 0: opening 0,
    // a.png 1, caption 2.
    EXPECT_NE(std::find(view.begin(), view.end(), "track 1 kind 7 at 12500 0..4700 group 1 id 3"),
              view.end())
        << "b.png, the third item, starts after the opening, a and a caption";
}

TEST_F(ProjectFileTest, SavingTwiceKeepsOneTemplateReference) {
    const fs::path file = SaveStandardProject();
    // Taken after the first save, so a scratch file that the second save left behind would show as
    // an extra name.
    const std::vector<std::string> names = FolderNames(m_scratch.Path());
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(file).c_str()), S_OK);
    EXPECT_EQ(FolderNames(m_scratch.Path()), names) << "no temporary file stays";
    const std::string text = testsupport::ReadFileBytes(file);
    ASSERT_EQ(Occurrences(text, "<Template>"), 1u);
    const std::size_t from = text.find("<Template>");
    const std::string reference = text.substr(from, text.find("</Template>") - from);
    EXPECT_EQ(Occurrences(reference, "<GUID>"), 1u) << reference;
    EXPECT_NE(reference.find("<GUID>" + StandardTheme().guid + "</GUID>"), std::string::npos);
}

// What a save killed in the middle left beside the project (the engine's scratch file, its own
// temporary inside it, the replacement's temporary) goes with the next save of the project.
TEST_F(ProjectFileTest, ASaveRemovesWhatAKilledSaveOfTheProjectLeft) {
    const fs::path file = SaveStandardProject();
    const std::vector<std::string> names = FolderNames(m_scratch.Path());
    // A child that ends at once supplies the process number of a save that is no longer running; a
    // number made up could belong to a live process.
    const pid_t gone = fork();
    // _exit ends the child without running exit handlers or flushing the output buffers it
    // inherited from the test.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // Until it is waited for, the ended child still holds its number as a zombie and could count
    // as running.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    // The leftovers carry the number inside this mark. The second name below has the mark twice,
    // for a temporary of the scratch file itself.
    const std::string mark = ".~" + std::to_string(gone) + ".";
    for (const std::string& left :
         {"project.vxp" + mark + "Ab3dEf", "project.vxp" + mark + "Ab3dEf" + mark + "Zz9yX8",
          "project.vxp" + mark + "Q1w2E3"})
        WriteFileBytes(m_scratch / left, "<TimeLineProgram>");
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(file).c_str()), S_OK);
    EXPECT_EQ(FolderNames(m_scratch.Path()), names);
}

TEST_F(ProjectFileTest, FailedSavesLeaveTheOldFileAndFolderAlone) {
    const fs::path file = SaveStandardProject();
    AddPictures({"d.png"}, 1);  // the open project now differs from the file
    const std::string saved = testsupport::ReadFileBytes(file);
    const std::vector<std::string> names = FolderNames(m_scratch.Path());

    const fs::path missing = m_scratch / "no such folder" / "project.vxp";
    EXPECT_EQ(m_hubrix->SaveProject(WidePath(missing).c_str()), E_FAIL);
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // Writing past the file size limit raises SIGXFSZ, whose default action ends the process.
    // Ignored, it lets the write fail with an error that SaveProject can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Just the soft limit is lowered; the hard one stays, so the process may raise the soft one
    // again.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The answer is kept and checked after the limit is back, since the test's own output may go
    // to a file too.
    const HRESULT limited = m_hubrix->SaveProject(WidePath(file).c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(limited, E_FAIL) << "the file cannot grow past 512 bytes";

    ComPtr<CHubrixObj> empty = CHubrixObj::Create();
    EXPECT_EQ(empty->SaveProject(WidePath(file).c_str()), E_FAIL) << "no template open";

    EXPECT_EQ(testsupport::ReadFileBytes(file), saved) << "the old file stays byte for byte";
    EXPECT_EQ(FolderNames(m_scratch.Path()), names) << "nothing is left beside it";
}

// A project opened through a symbolic link is saved where the link leads: the link stays, the
// file it names holds the project as it now is, and nothing is left beside either. A link that
// leads nowhere or in a circle refuses the save and stays as it was.
TEST_F(ProjectFileTest, SaveThroughASymbolicLinkWritesTheFileItNames) {
    const fs::path file = SaveStandardProject();
    fs::create_directory(m_scratch / "desktop");
    const fs::path link = m_scratch / "desktop" / "holiday.vxp";
    // A relative target is resolved from the folder of the link, so this leads to project.vxp in
    // the scratch folder.
    fs::create_symlink("../project.vxp", link);
    ASSERT_EQ(m_hubrix->LoadProject(WidePath(link).c_str()), S_OK);
    AddPictures({"d.png"}, 1);
    const Words edited = Describe();
    const std::vector<std::string> names = FolderNames(m_scratch.Path());
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(link).c_str()), S_OK);
    // A save that renamed its temporary onto the path given would put a plain file in place of the
    // link and leave the old project untouched.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../project.vxp");
    EXPECT_EQ(FolderNames(m_scratch / "desktop"), Words{"holiday.vxp"});
    EXPECT_EQ(FolderNames(m_scratch.Path()), names);
    ASSERT_EQ(m_hubrix->LoadProject(WidePath(file).c_str()), S_OK);
    EXPECT_EQ(Describe(), edited) << "the file the link names holds the edit";

    // One target does not exist, the other link names itself. The listing compared afterwards
    // shows that neither save created gone.vxp or left a temporary.
    fs::create_symlink("gone.vxp", m_scratch / "desktop" / "dangling.vxp");
    fs::create_symlink("loop.vxp", m_scratch / "desktop" / "loop.vxp");
    const Words before = FolderNames(m_scratch / "desktop");
    for (const char* name : {"dangling.vxp", "loop.vxp"}) {
        EXPECT_EQ(m_hubrix->SaveProject(WidePath(m_scratch / "desktop" / name).c_str()), E_FAIL)
            << name;
        EXPECT_TRUE(fs::is_symlink(m_scratch / "desktop" / name)) << name;
    }
    EXPECT_EQ(FolderNames(m_scratch / "desktop"), before);
    EXPECT_EQ(FolderNames(m_scratch.Path()), names);
}

// A caption text longer than any caption can show is refused when the project is read, before
// the engine builds its title, naming the time of its clip; one at the limit opens as saved.
TEST_F(ProjectFileTest, CaptionTextsAreRefusedOnlyBeyondTheLimit) {
    // The rows close in on the limit: a text of exactly HUBRIX_MAX_CAPTION_TEXT still opens and
    // one character more does not. The other two lie to either side, 61440 below and 1048576
    // above.
    const struct {
        std::size_t length;
        HRESULT refusal;
    } cases[] = {
        {60 * 1024, S_OK},
        {HUBRIX_MAX_CAPTION_TEXT, S_OK},
        {HUBRIX_MAX_CAPTION_TEXT + 1, HUBRIX_E_CAPTION_TOO_LONG},
        {1024 * 1024, HUBRIX_E_CAPTION_TOO_LONG},
    };
    const fs::path file = m_scratch / "captioned.vxp";
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
        AddPictures({"a.png", "b.png"}, 1);
        ASSERT_EQ(Describe(),
                  (Words{"opening", "a.png", "caption", "b.png", "caption", "closing"}));
        CaptionWalk walk(CaptionOfClip(Items()[4]->EngineClip()).Get());
        ASSERT_TRUE(walk.Next());
        const std::u16string text(c.length, u'w');
        ASSERT_TRUE(SetTitleText(walk.Current(), text));
        ASSERT_EQ(m_hubrix->SaveProject(WidePath(file).c_str()), S_OK);
        const Words saved = Describe();

        // Opening the theme anew leaves just an opening and a closing, which differs from the
        // saved project, so the storyboard shows whether the load took place.
        ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
        EXPECT_EQ(m_hubrix->LoadProject(WidePath(file).c_str()), c.refusal);
        Bstr detail;
        EXPECT_EQ(m_hubrix->GetLastRefusal(detail.Put()), c.refusal);
        if (c.refusal != S_OK) {
            EXPECT_EQ(Describe(), (Words{"opening", "closing"})) << "the open project stays";
            // b.png starts at 12500 ms and plays 4700, so its caption comes at about 17200, given
            // in whole seconds as 0:17.
            EXPECT_EQ(win::Utf16ToUtf8(detail.View()), "0:17") << "the caption after b.png";
            continue;
        }
        EXPECT_EQ(Describe(), saved);
        CaptionWalk loaded(CaptionOfClip(Items()[4]->EngineClip()).Get());
        ASSERT_TRUE(loaded.Next());
        EXPECT_EQ(TitleText(loaded.Current()), text);
    }
    const std::string trace = testsupport::ReadFileBytes(m_scratch / "trace.txt");
    EXPECT_NE(trace.find("refused: a caption's text is longer than 65536 characters, more than "
                         "any caption can show: the caption at 0:17 (1048576 characters)"),
              std::string::npos)
        << trace;
}

// The caption texts are looked for below any depth of elements a file nests in a clip: half a
// million levels neither exhaust the stack nor hide a text beyond the limit at the bottom.
TEST_F(ProjectFileTest, CaptionTextsAreFoundBelowAnyDepthOfNesting) {
    const fs::path file = m_scratch / "nested.vxp";
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
    AddPictures({"a.png"}, 1);
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(file).c_str()), S_OK);
    std::string text = testsupport::ReadFileBytes(file);
    const std::size_t clip = text.find("<Clip ");
    ASSERT_NE(clip, std::string::npos) << text;
    constexpr std::size_t kLevels = 500000;
    // The nested elements are closed as often as they are opened, so the file stays well-formed
    // and the refusal has to come from the long text at the bottom.
    std::string nested;
    for (std::size_t level = 0; level < kLevels; ++level) nested += "<x>";
    nested += "<Title>" + std::string(HUBRIX_MAX_CAPTION_TEXT + 1, 'w') + "</Title>";
    for (std::size_t level = 0; level < kLevels; ++level) nested += "</x>";
    // Goes in right behind the start tag of the first clip, which makes the levels children of
    // that clip.
    text.insert(text.find('>', clip) + 1, nested);
    testsupport::WriteFileBytes(file, text);
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(file).c_str()), HUBRIX_E_CAPTION_TOO_LONG);
}

// The line of `text` that holds `offset` (1 for the first).
int LineAt(const std::string& text, std::size_t offset) {
    // Counts the line breaks before the offset: none gives 1, two give 3. The offset must lie
    // inside the text, so the result of a search that found nothing must not be passed on.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// One row of the table. `make` is a plain function pointer, so the lambdas that fill it can
// capture nothing and work from the good text alone.
struct HostileCase {
    const char* name;
    // Makes the hostile text from a good project file's text.
    std::string (*make)(const std::string& good);
    HRESULT refusal;      // what LoadProject answers and GetLastRefusal gives back
    const char* detail;   // and its detail, "{line}" standing for the line of `at`
    const char* at = "";  // where the damage is, in the hostile text
};

class HostileProjectTest : public ProjectFileTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileProjectTest, IsRefusedWithTheOpenProjectUnchanged) {
    const fs::path good = SaveStandardProject();
    const fs::path hostile = m_scratch / "hostile.vxp";
    WriteFileBytes(hostile, GetParam().make(testsupport::ReadFileBytes(good)));
    // Sets the open project apart from the file the damaged text was made from; a load that went
    // through, even in part, would show in the order.
    AddPictures({"d.png"}, 1);
    const Words before = Describe();
    // Pointers, not names: equal pointers later show that the items were kept and not built again.
    const std::vector<CKQClipObj*> items = Items();
    // Held until the end, so a new timeline cannot take the same address.
    ComPtr<ITimeline> timeline;
    ASSERT_EQ(m_hubrix->GetTimeline(timeline.Put()), S_OK);
    const std::size_t pictures = ClipsOf(Track(1).Get()).size();

    EXPECT_EQ(m_hubrix->LoadProject(WidePath(hostile).c_str()), GetParam().refusal);
    Bstr detail;
    EXPECT_EQ(m_hubrix->GetLastRefusal(detail.Put()), GetParam().refusal);
    const std::string text = testsupport::ReadFileBytes(hostile);
    // Rows without an `at` have no {line} in their detail, so the number worked out for them is
    // not used.
    const std::string line = std::to_string(LineAt(text, text.find(GetParam().at)));
    EXPECT_EQ(win::Utf16ToUtf8(detail.View()), ReplaceAll(GetParam().detail, "{line}", line));
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(Items(), items);
    ComPtr<ITimeline> after;
    ASSERT_EQ(m_hubrix->GetTimeline(after.Put()), S_OK);
    EXPECT_EQ(after.Get(), timeline.Get());
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), pictures);
    ComPtr<IKQTemplate> theme;
    EXPECT_EQ(m_hubrix->GetTemplate(theme.Put()), S_OK);
    EXPECT_TRUE(theme);
    ExpectLaidOut();
    EXPECT_NE(testsupport::ReadFileBytes(m_scratch / "trace.txt").find("refused"),
              std::string::npos)
        << "the reason is traced";
}

// The Garbage row passes its length, 15, because the zero byte at its end belongs to the text and
// would otherwise be taken for the end of the string.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProjectTest,
    ::testing::Values(
        HostileCase{"Empty", [](const std::string&) { return std::string(); },
                    HUBRIX_E_PROJECT_CUT_SHORT, ""},
        HostileCase{"Garbage",
                    [](const std::string&) { return std::string("\x01\x02 not xml <<<\0", 15); },
                    HUBRIX_E_PROJECT_NOT_XML, ""},
        HostileCase{"Truncated",
                    [](const std::string& good) { return good.substr(0, good.size() / 2); },
                    HUBRIX_E_PROJECT_CUT_SHORT, ""},
        HostileCase{"UnknownGuid",
                    [](const std::string& good) {
                        return ReplaceAll(good, StandardTheme().guid,
                                          "{00000000-0000-0000-0000-000000000000}");
                    },
                    HUBRIX_E_THEME_MISSING, "{00000000-0000-0000-0000-000000000000}"},
        HostileCase{"LowerCaseGuid",
                    [](const std::string& good) {
                        std::string guid = StandardTheme().guid;
                        // Theme GUIDs are matched by exact spelling: the same digits in lower case
                        // count as a missing theme, and the detail gives the spelling found in the
                        // file.
                        for (char& c : guid) c = static_cast<char>(std::tolower(c));
                        return ReplaceAll(good, StandardTheme().guid, guid);
                    },
                    HUBRIX_E_THEME_MISSING, "{6a0f3a51-0c44-4e55-9d1b-2b9a3c4d5e01}"},
        HostileCase{"NoTemplate",
                    [](const std::string& good) {
                        const std::size_t from = good.find("<Template>");
                        const std::size_t to = good.find("</Template>");
                        // 11 is the length of the closing Template tag, so the whole element goes
                        // and what remains is still well-formed.
                        return good.substr(0, from) + good.substr(to + 11);
                    },
                    HUBRIX_E_NOT_A_PROJECT, ""},
        HostileCase{"TwoGuids",
                    [](const std::string& good) {
                        return ReplaceAll(good, "</Template>", "<GUID>x</GUID></Template>");
                    },
                    HUBRIX_E_NOT_A_PROJECT, ""},
        HostileCase{"TrackIndex42",
                    [](const std::string& good) {
                        return ReplaceAll(good, "<Track Index=\"8\"", "<Track Index=\"42\"");
                    },
                    HUBRIX_E_PROJECT_DAMAGED,
                    "line {line}: a track whose Index is not one of 0 to 8 (Index=\"42\")",
                    "<Track Index=\"42\""},
        HostileCase{"UnknownGroupIndex",
                    [](const std::string& good) {
                        // The file itself reads without fault here. The mismatch shows when the
                        // clips are set against the theme, so the detail names no line.
                        return ReplaceAll(good, "Name=\"GroupIndex\" Value=\"2\"",
                                          "Name=\"GroupIndex\" Value=\"42\"");
                    },
                    HUBRIX_E_PROJECT_DAMAGED, "its clips do not fit its theme"},
        HostileCase{"MediaWithoutMediaGroup",
                    [](const std::string& good) {
                        // Gives the clips of group 1, b.png among them, the number 2. What is
                        // wrong is not the number, which other clips of the project bear, but that
                        // pictures carry it.
                        return ReplaceAll(good, "Name=\"GroupIndex\" Value=\"1\"",
                                          "Name=\"GroupIndex\" Value=\"2\"");
                    },
                    HUBRIX_E_PROJECT_DAMAGED, "its clips do not fit its theme"},
        HostileCase{"AStartTagMisspelt",
                    [](const std::string& good) {
                        // Its end tag stays as it was and no longer matches; the line expected is
                        // that of the misspelt start tag.
                        return ReplaceAll(good, "<Track Index=\"1\" Type=\"1\">",
                                          "<Trxck Index=\"1\" Type=\"1\">");
                    },
                    HUBRIX_E_PROJECT_DAMAGED, "line {line}: it is no longer well-formed XML",
                    "<Trxck"},
        HostileCase{"AnEndTagMisspelt",
                    [](const std::string& good) {
                        // Finds the end tag of the clip that plays b.png; 7 is the length of that
                        // tag. The line expected is that of the clip's start tag, where the
                        // element left open begins, not that of the misspelt end tag.
                        const std::size_t clip = good.find("</Clip>", good.find("b.png"));
                        return good.substr(0, clip) + "</Clxp>" + good.substr(clip + 7);
                    },
                    HUBRIX_E_PROJECT_DAMAGED, "line {line}: it is no longer well-formed XML",
                    "<Clip Kind=\"7\" Position=\"12500\""},
        HostileCase{"ATemplateClipOfAnUnknownKind",
                    [](const std::string& good) {
                        // 12 is the length of the text searched for, so `kind` is the first
                        // character of the value. The first clip in the file has its value
                        // replaced up to the closing quote.
                        const std::size_t kind = good.find("<Clip Kind=\"") + 12;
                        return good.substr(0, kind) + "0x10" + good.substr(good.find('"', kind));
                    },
                    HUBRIX_E_PROJECT_DAMAGED,
                    "line {line}: a clip of an unknown kind (Kind=\"0x10\")",
                    "<Clip Kind=\"0x10\""},
        HostileCase{"AnotherRoot",
                    [](const std::string& good) {
                        // Renames the start and the end tag of the root together, so the text
                        // stays well-formed and is just not a project.
                        return ReplaceAll(good, "TimeLineProgram", "Storyboard");
                    },
                    HUBRIX_E_NOT_A_PROJECT, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Files the hostile table cannot write: one too large to read, none, a folder, a pipe, a device,
// a project whose theme was damaged after it was saved. A load that holds clears the refusal.
TEST_F(ProjectFileTest, RefusalsNameWhatIsWrongWithTheFile) {
    const fs::path good = SaveStandardProject();
    const fs::path large = m_scratch / "large.vxp";
    fs::copy_file(good, large);
    // 268435457 bytes, one more than the limit of 256 MiB. The shift is done in uintmax_t because
    // an int would overflow from a limit of 2048 MiB on.
    fs::resize_file(large, (std::uintmax_t{HUBRIX_MAX_PROJECT_MIB} << 20) + 1);
    const fs::path folder = m_scratch / "folder.vxp";
    fs::create_directory(folder);
    const fs::path pipe = m_scratch / "pipe.vxp";
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a load
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        fs::path file;
        HRESULT refusal;
        std::string detail;
        std::string traced;  // the log's words for it
    } cases[] = {
        {large, HUBRIX_E_PROJECT_TOO_LARGE, "",
         "refused: the file is larger than 256 MiB, more than any project can be"},
        {m_scratch / "absent.vxp", HUBRIX_E_PROJECT_MISSING, "", "refused: there is no such file"},
        {folder, HUBRIX_E_PROJECT_FOLDER, "", "refused: it is a folder, not a file"},
        {pipe, HUBRIX_E_PROJECT_NOT_A_FILE, "",
         "refused: it is not a file but a device, pipe or socket"},
        {"/dev/zero", HUBRIX_E_PROJECT_NOT_A_FILE, "",
         "refused: it is not a file but a device, pipe or socket"},
        {good, S_OK, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_hubrix->LoadProject(WidePath(c.file).c_str()), c.refusal) << c.file;
        Bstr detail;
        EXPECT_EQ(m_hubrix->GetLastRefusal(detail.Put()), c.refusal) << c.file;
        EXPECT_EQ(win::Utf16ToUtf8(detail.View()), c.detail) << c.file;
        if (c.traced.empty()) continue;
        const std::string trace = testsupport::ReadFileBytes(m_scratch / "trace.txt");
        // The trace keeps growing over the rows; searching for the path together with the reason
        // ties the entry to its own row.
        EXPECT_NE(trace.find("project " + c.file.string() + " " + c.traced), std::string::npos)
            << trace;
    }
    // A theme that does not load is named, and why, with the file at fault where there is one.
    const fs::path music = ThemeFolder("Standard") / "Music.wav";
    fs::rename(music, m_scratch / "kept.wav");
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(good).c_str()), HUBRIX_E_THEME_UNUSABLE);
    Bstr detail;
    EXPECT_EQ(m_hubrix->GetLastRefusal(detail.Put()), HUBRIX_E_THEME_UNUSABLE);
    // GetLastRefusal names the theme, while GetLastThemeFault gives the template library's own
    // code and the file at fault.
    EXPECT_EQ(detail.Text(), u"Standard");
    Bstr file;
    EXPECT_EQ(m_hubrix->GetLastThemeFault(file.Put()), PATTERNUM_E_NO_MUSIC);
    EXPECT_EQ(file.Text(), WidePath(music));
    fs::rename(m_scratch / "kept.wav", music);
    WriteFileBytes(ThemeFolder("Standard") / "Template.xml", "");
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(good).c_str()), HUBRIX_E_THEME_UNUSABLE);
    EXPECT_EQ(m_hubrix->GetLastThemeFault(file.Put()), PATTERNUM_E_EMPTY_TIMELINE);
    EXPECT_EQ(file.Text(), u"");
    EXPECT_NE(testsupport::ReadFileBytes(m_scratch / "trace.txt").find("its Template.xml is empty"),
              std::string::npos)
        << "the template library's reason is traced";
    // A missing file is refused without a theme being read, so the theme fault of the load before
    // must not linger.
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(m_scratch / "absent.vxp").c_str()),
              HUBRIX_E_PROJECT_MISSING);
    EXPECT_EQ(m_hubrix->GetLastThemeFault(file.Put()), S_OK) << "no theme refused";
}

// A project damaged in parts opens with what can be read and tells what was left out: the items
// that went with it, the line of the first part that cannot be read and why; the file stays as it
// was. One damaged past reading is refused, and says where. A load that holds clears it.
TEST_F(ProjectFileTest, ADamagedProjectOpensWhatCanBeReadAndTellsWhatWasLeftOut) {
    const fs::path good = SaveStandardProject();
    const std::string text = testsupport::ReadFileBytes(good);
    // The text with `from` replaced by `to` in the clip that plays `source`.
    const auto inClipOf = [&text](const std::string& source, const std::string& from,
                                  const std::string& to) {
        // Searches back from the source to the start of its clip, then forward for `from`. A match
        // beyond the clip's end tag, or none, fails the check, so a row cannot damage the wrong
        // clip unseen.
        const std::size_t clip = text.rfind("<Clip ", text.find(source + "</Source>"));
        const std::size_t at = text.find(from, clip);
        EXPECT_LT(at, text.find("</Clip>", clip)) << from << " in the clip of " << source;
        return text.substr(0, at) + to + text.substr(at + from.size());
    };
    const Words all = Describe();
    // The photo goes but its caption stays, hence two captions in a row.
    const Words withoutB{"opening", "a.png", "caption", "caption", "c.png", "caption", "closing"};
    // `items` counts storyboard items left out: 1 for the photo, 0 for the music, which is no item
    // and leaves the order whole. S_FALSE marks a project opened in part; the misspelt start tag
    // gets a refusal instead, with its line but no items.
    const struct {
        const char* what;
        std::string damaged;
        std::string at;  // the first part that cannot be read, in the damaged text
        HRESULT result;
        int items;
        std::u16string why;
        Words opened;
    } cases[] = {
        {"a byte of an attribute's name flipped",
         inClipOf("b.png", "Name=\"Content\" Value=", "Name=\"Content\" Valu\"="),
         "<Attr Name=\"Content\" Valu\"", S_FALSE, 1,
         u"a clip attribute without a name or a number Value", withoutB},
        {"an item's ID unreadable",
         inClipOf("b.png", "Name=\"ID\" Value=\"", "Name=\"ID\" Value=\"x"),
         "<Attr Name=\"ID\" Value=\"x", S_FALSE, 1,
         u"a clip attribute without a name or a number Value", withoutB},
        {"a photo of an unknown kind", inClipOf("b.png", "<Clip Kind=\"7\"", "<Clip Kind=\"0x10\""),
         "<Clip Kind=\"0x10\"", S_FALSE, 1, u"a clip of an unknown kind (Kind=\"0x10\")", withoutB},
        {"a photo without its source",
         ReplaceAll(text, "<Source>" + (m_scratch / "b.png").string() + "</Source>", ""),
         "<Clip Kind=\"7\" Position=\"12500\"", S_FALSE, 1,
         u"a picture, video or sound clip without its Source", withoutB},
        {"the music of an unknown kind",
         inClipOf("Music.wav", "<Clip Kind=\"1\"", "<Clip Kind=\"9\""), "<Clip Kind=\"9\"", S_FALSE,
         0, u"a clip of an unknown kind (Kind=\"9\")", all},
        {"a start tag misspelt",
         ReplaceAll(text, "<Track Index=\"1\" Type=\"1\">", "<Trxck Index=\"1\" Type=\"1\">"),
         "<Trxck", HUBRIX_E_PROJECT_DAMAGED, 0, u"it is no longer well-formed XML", all},
    };
    for (const auto& c : cases) {
        const fs::path file = m_scratch / "damaged.vxp";
        WriteFileBytes(file, c.damaged);
        // Each round starts from the good project, so the order expected after a refusal is the
        // whole one and not what the row before left.
        ASSERT_EQ(m_hubrix->LoadProject(WidePath(good).c_str()), S_OK) << c.what;
        EXPECT_EQ(m_hubrix->LoadProject(WidePath(file).c_str()), c.result) << c.what;
        INT line = 0;
        INT items = -1;
        Bstr why;
        EXPECT_EQ(m_hubrix->GetLastDamage(&line, &items, why.Put()), S_OK) << c.what;
        EXPECT_EQ(line, LineAt(c.damaged, c.damaged.find(c.at))) << c.what;
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(why.Text(), c.why) << c.what;
        EXPECT_EQ(Describe(), c.opened) << c.what;
        EXPECT_EQ(testsupport::ReadFileBytes(file), c.damaged) << c.what << ": the file is kept";
        if (SUCCEEDED(c.result)) ExpectLaidOut();
    }
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(good).c_str()), S_OK);
    // Preset away from 0, so the zeros below show that the call writes them even when it answers
    // S_FALSE.
    INT line = -1;
    INT items = -1;
    Bstr why;
    EXPECT_EQ(m_hubrix->GetLastDamage(&line, &items, why.Put()), S_FALSE);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(items, 0);
    EXPECT_EQ(why.Text(), u"");
    EXPECT_EQ(Describe(), all);
}

// An output is one of the project's files when it is the project's own file or a file a clip
// reads (a photo, the music, the theme's), by what the file is: another spelling of its path, a
// link to it and a hard link to it count; another file, or a name not there yet, does not.
TEST_F(ProjectFileTest, AnOutputIsFoundAmongTheFilesTheProjectReads) {
    const fs::path project = SaveStandardProject();
    const fs::path music = ThemeFolder("Standard") / "Music.wav";
    fs::create_directory(m_scratch / "sub");
    fs::create_symlink(m_scratch / "b.png", m_scratch / "link.png");
    fs::create_hard_link(project, m_scratch / "hard.vxp");
    // A copy has the same bytes but is a file of its own, so it must not be found. The hard link
    // is the opposite case: another name for the same file.
    fs::copy_file(m_scratch / "c.png", m_scratch / "copy.png");
    const struct {
        fs::path output;
        fs::path found;  // empty: none
    } cases[] = {
        {project, project},
        {m_scratch / "sub" / ".." / "project.vxp", project},
        {m_scratch / "hard.vxp", project},
        {m_scratch / "a.png", m_scratch / "a.png"},
        {m_scratch / "link.png", m_scratch / "b.png"},
        {m_scratch / "sub" / ".." / "c.png", m_scratch / "c.png"},
        {music, music},
        {m_scratch / "copy.png", {}},
        {m_scratch / "new.mp4", {}},
        {m_scratch / "sub", {}},
    };
    for (const auto& c : cases) {
        Bstr found;
        EXPECT_EQ(m_hubrix->FindInputFile(WidePath(project).c_str(), WidePath(c.output).c_str(),
                                          found.Put()),
                  c.found.empty() ? S_FALSE : S_OK)
            << c.output;
        // The answer is the path as the project knows it, not as the output was spelt: link.png
        // gives b.png.
        EXPECT_EQ(found.Text(), c.found.empty() ? u"" : WidePath(c.found)) << c.output;
    }
    Bstr found;
    EXPECT_EQ(m_hubrix->FindInputFile(nullptr, WidePath(project).c_str(), found.Put()), S_FALSE)
        << "the project's own file only when the caller names it";
    EXPECT_EQ(m_hubrix->FindInputFile(nullptr, nullptr, found.Put()), E_FAIL);
    EXPECT_EQ(m_hubrix->FindInputFile(nullptr, WidePath(project).c_str(), nullptr), E_FAIL);
}

TEST_F(ProjectFileTest, MovedPhotoIsReportedWhileTheRestLoads) {
    const fs::path file = SaveStandardProject();
    fs::remove(m_scratch / "b.png");
    MissingFiles missing;
    ASSERT_EQ(m_hubrix->AddListener(&missing), S_OK);
    EXPECT_EQ(m_hubrix->LoadProject(WidePath(file).c_str()), S_OK);
    // The listener is a local that keeps no count of its references, so it is taken off before it
    // goes out of scope.
    m_hubrix->RemoveListener(&missing);
    EXPECT_EQ(missing.paths, (std::vector<std::u16string>{WidePath(m_scratch / "b.png")}));
    EXPECT_EQ(Describe(),
              (Words{"opening", "a.png", "caption", "caption", "c.png", "caption", "closing"}));
    ExpectLaidOut();
    // The photo track has a.png and c.png left. The background track has seven clips, as many as
    // the items listed above, so nothing of b.png's group remains there.
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), 2u);
    EXPECT_EQ(ClipsOf(Track(kBackgroundTrack).Get()).size(), 7u)
        << "the orphaned group left the tracks";
}

// The scaled copies of large photos are kept in a cache folder of the test's own.
class ProjectCacheTest : public ProjectFileTest {
protected:
    void SetUp() override {
        // Set before the base class prepares its objects, so that nothing they do turns to the
        // user's own cache folder.
        setenv("XDG_CACHE_HOME", (m_scratch / "cache").c_str(), 1);
        ProjectFileTest::SetUp();
    }
};

// The first opening (with an empty cache) decodes the photos; the second takes their sizes and
// thumbnails from the copies the first left in the cache: photos spoilt meanwhile, their size
// and time kept, still open as they were.
TEST_F(ProjectCacheTest, SecondOpeningDecodesNoPhoto) {
    OpenStandard();
    std::vector<std::optional<std::u16string>> photos;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        const fs::path file = m_scratch / name;
        // The first colour value comes from the name, 97 for a, 98 for b and 99 for c, so the
        // photos do not share their contents.
        mediarytest::WriteSolidPicture(file, 1600, 1000, {BYTE(name[0]), 90, 40, 255});
        photos.emplace_back(WidePath(file));
    }
    FileList list(photos);
    ASSERT_EQ(m_hubrix->AddMediaFiles(&list, 1), S_OK);
    const fs::path project = m_scratch / "project.vxp";
    ASSERT_EQ(m_hubrix->SaveProject(WidePath(project).c_str()), S_OK);
    const Words order = Describe();
    // Adding the photos may have filled the cache already; removing it makes the next load start
    // with no copies to use.
    fs::remove_all(m_scratch / "cache");
    ASSERT_EQ(m_hubrix->LoadProject(WidePath(project).c_str()), S_OK);
    EXPECT_EQ(Describe(), order);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        mediarytest::SpoilKeepingSizeAndTime(m_scratch / name);
    // A load that turned to the photos themselves would meet spoilt data, so the same order here
    // rests on the cached copies.
    ASSERT_EQ(m_hubrix->LoadProject(WidePath(project).c_str()), S_OK);
    EXPECT_EQ(Describe(), order);
    ExpectLaidOut();
}

}  // namespace
}  // namespace hubrixtest
