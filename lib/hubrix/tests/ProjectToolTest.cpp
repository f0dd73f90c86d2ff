// project-tool's project commands, run as a reviewer would: a project made, shown and edited
// command by command, and failures that write nothing.
#include <sys/stat.h>

#include "HubrixFixture.h"
#include "TestMedia.h"
#include "testsupport/RunProgram.h"

namespace hubrixtest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::WriteFileBytes;

// Each command is a separate process started on PROJECT_TOOL, so the only state that passes from
// one command to the next is the project file on disk. Tool serves commands judged by exit status
// and standard output, Complaint those judged by their message on standard error.
class ProjectToolTest : public HubrixTest {
protected:
    // Runs the tool with --templates over the scratch themes; the exit status, its output in
    // `shown`.
    int Tool(std::vector<std::string> arguments) {
        // The option goes in front of the command name. The list is taken by value, so this
        // insertion leaves the caller's list as it was, and a loop can still print arguments[0] as
        // the command.
        arguments.insert(arguments.begin(), {"--templates", (m_scratch / "Themes").string()});
        const fs::path output = m_scratch / "out.txt";
        const int status = RunProgram(PROJECT_TOOL, arguments, output);
        shown = ReadFileBytes(output);
        return status;
    }

    // Each part is looked for on its own, anywhere in the output, so the order of the parts is not
    // checked. A part such as "  5  picture  " followed by a path ties a position to its picture.
    void ExpectShown(const std::vector<std::string>& parts) {
        for (const std::string& part : parts)
            EXPECT_NE(shown.find(part), std::string::npos) << part << "\n" << shown;
    }

    std::string Picture(const std::string& name) { return PictureFile(name).string(); }

    // Runs the tool as Tool does; what it wrote to standard error.
    std::string Complaint(std::vector<std::string> arguments) {
        // Standard error gets a file of its own here, apart from out.txt. The exit status must be
        // 1, and a different one fails the test without stopping it, so the message is still
        // returned for comparison. The member shown is not updated.
        arguments.insert(arguments.begin(), {"--templates", (m_scratch / "Themes").string()});
        const pid_t tool = testsupport::StartProgram(PROJECT_TOOL, arguments, m_scratch / "out.txt",
                                                     m_scratch / "err.txt");
        EXPECT_EQ(testsupport::WaitForProgram(tool), 1);
        return ReadFileBytes(m_scratch / "err.txt");
    }

    // Replaced by every Tool call, so a check on it belongs directly after the command it is
    // about.
    std::string shown;
};

// The commands build on one another through trip.vxp, hence ASSERT on each exit status: after a
// failed edit, the later positions and counts would mean nothing.
TEST_F(ProjectToolTest, ProjectIsMadeShownAndEdited) {
    WriteTheme(StandardTheme(), "Standard");
    Theme other = StandardTheme();
    // Themes are told apart by GUID, and one that repeats an installed GUID is refused as a
    // duplicate, so the second theme needs its own.
    other.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E09}";
    WriteTheme(other, "Other");
    const std::string project = (m_scratch / "trip.vxp").string();

    ASSERT_EQ(Tool({"new", ThemeFolder("Standard").string(), Picture("a.png"), Picture("b.png"),
                    "-o", project}),
              0)
        << shown;
    ExpectShown({"storyboard: 6 items", "a.png", "b.png"});

    ASSERT_EQ(Tool({"info", project}), 0);
    // No music has been chosen yet, so the theme's own Music.wav is expected.
    ExpectShown({"template: " + StandardTheme().guid + " Standard", "storyboard: 6 items",
                 "music: " + (ThemeFolder("Standard") / "Music.wav").string() + ", 4 pieces",
                 "length: 24000 ms"});

    // Adding one picture raises the count by two, from 6 to 8. Removing item 1 then lowers it by
    // one to 7, and the caption further down brings it back to 8, so the move between them must
    // leave the count alone.
    ASSERT_EQ(Tool({"add", project, "5", Picture("c.png")}), 0) << shown;
    ExpectShown({"storyboard: 8 items", "  5  picture  " + Picture("c.png")});
    ASSERT_EQ(Tool({"remove", project, "1"}), 0) << shown;
    ExpectShown({"storyboard: 7 items", "  2  picture  " + Picture("b.png")});
    ASSERT_EQ(Tool({"move", project, "1", "4"}), 0) << shown;
    ExpectShown({"  1  picture  " + Picture("c.png")});
    ASSERT_EQ(Tool({"caption", project, "1"}), 0) << shown;
    ExpectShown({"storyboard: 8 items", "  1  caption"});

    const fs::path song = m_scratch / "song.wav";
    testmedia::SoundSpec spec;
    spec.samples = 44100 * 3;
    ASSERT_EQ(testmedia::WriteSound(song.string(), spec), "");
    ASSERT_EQ(Tool({"music", project, song.string()}), 0) << shown;
    ASSERT_EQ(Tool({"volume", project, "35"}), 0) << shown;
    // A fresh info reads the project back from disk, which shows that the chosen song was saved
    // and outlived the volume command.
    ASSERT_EQ(Tool({"info", project}), 0);
    ExpectShown({"music: " + song.string()});
    // With the theme's music back in force, the change of theme must bring Other's Music.wav
    // along, which the last info checks together with the new GUID.
    ASSERT_EQ(Tool({"music", project, "default"}), 0) << shown;
    ASSERT_EQ(Tool({"fit", project}), 0) << shown;
    ASSERT_EQ(Tool({"change", project, ThemeFolder("Other").string()}), 0) << shown;
    ASSERT_EQ(Tool({"info", project}), 0);
    ExpectShown({"template: " + other.guid + " Other",
                 "music: " + (ThemeFolder("Other") / "Music.wav").string()});
}

TEST_F(ProjectToolTest, FailuresWriteNothing) {
    WriteTheme(StandardTheme(), "Standard");
    const fs::path project = m_scratch / "trip.vxp";
    ASSERT_EQ(
        Tool({"new", ThemeFolder("Standard").string(), Picture("a.png"), "-o", project.string()}),
        0);
    // Comparing whole files also catches a change that info would not print.
    const std::string saved = ReadFileBytes(project);
    // Named like a picture but holding plain text, so it is the content that gets it refused. It
    // serves in turn as picture, music and project.
    const fs::path broken = m_scratch / "broken.png";
    WriteFileBytes(broken, "no picture");
    // Item 0 can be neither removed, moved nor captioned, and 9 lies past the end of a project
    // made from one picture.
    const std::vector<std::vector<std::string>> failing{
        {"remove", project.string(), "0"},
        {"remove", project.string(), "9"},
        {"move", project.string(), "0", "1"},
        {"add", project.string(), "1", broken.string()},
        {"music", project.string(), broken.string()},
        {"caption", project.string(), "0"},
        {"change", project.string(), (m_scratch / "nowhere").string()},
    };
    for (const auto& arguments : failing) {
        EXPECT_EQ(Tool(arguments), 1) << arguments[0] << " " << arguments.back();
        // An empty standard output shows that a refused command prints no storyboard, and that
        // out.txt does not keep the listing of the run before.
        EXPECT_EQ(shown, "");
        EXPECT_EQ(ReadFileBytes(project), saved) << arguments[0];
    }
    // Here no project exists beforehand, so the failure must not leave a new file behind.
    EXPECT_EQ(Tool({"new", ThemeFolder("Standard").string(), broken.string(), "-o",
                    (m_scratch / "new.vxp").string()}),
              1);
    EXPECT_FALSE(fs::exists(m_scratch / "new.vxp"));
    EXPECT_EQ(Tool({"info", broken.string()}), 1);
    // Status 2 marks a command line that is itself wrong, such as a volume of 101 or an unknown
    // command, while status 1 marks a command that was understood but failed.
    EXPECT_EQ(Tool({"volume", project.string(), "101"}), 2);
    EXPECT_EQ(Tool({"shuffle", project.string()}), 2);
    EXPECT_EQ(RunProgram(PROJECT_TOOL, {"info", project.string()}, m_scratch / "out.txt"), 1)
        << "without --templates the scratch theme is not installed";
}

// A project written to a full disk: the message names the disk, and no file is left there.
TEST_F(ProjectToolTest, AProjectOnAFullDiskNamesTheDisk) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    WriteTheme(StandardTheme(), "Standard");
    const fs::path full = m_scratch / "full";
    fs::create_directory(full);
    const fs::path project = full / "huge.vxp";
    // The command to start comes from OnFullDisk, so the arguments are spelled out here instead of
    // going through Tool or Complaint. Themes, out.txt and err.txt lie outside the full folder, so
    // that only the project meets the full disk.
    const testsupport::Command run = testsupport::OnFullDisk(
        full, {PROJECT_TOOL,
               {"--templates", (m_scratch / "Themes").string(), "new",
                ThemeFolder("Standard").string(), Picture("a.png"), "-o", project.string()}});
    EXPECT_EQ(testsupport::WaitForProgram(testsupport::StartProgram(
                  run.program, run.arguments, m_scratch / "out.txt", m_scratch / "err.txt")),
              1);
    const std::string said = ReadFileBytes(m_scratch / "err.txt");
    EXPECT_NE(said.find(project.string() + " cannot be written: the disk holding " + full.string() +
                        " is full"),
              std::string::npos)
        << said;
}

}  // namespace
}  // namespace hubrixtest

namespace hubrixtest {
namespace {

// What the tool says when a project or a theme does not open: the cause, as the project service
// and the template library name it.
TEST_F(ProjectToolTest, FailuresNameTheirCause) {
    WriteTheme(StandardTheme(), "Standard");
    const fs::path project = m_scratch / "trip.vxp";
    ASSERT_EQ(
        Tool({"new", ThemeFolder("Standard").string(), Picture("a.png"), "-o", project.string()}),
        0);
    const std::string good = ReadFileBytes(project);
    // Writes a scratch file and returns its path, so a case in the table can create its input in
    // place. All these files exist before the first case runs.
    const auto file = [&](const std::string& name, const std::string& bytes) {
        WriteFileBytes(m_scratch / name, bytes);
        return (m_scratch / name).string();
    };
    const fs::path large = m_scratch / "large.vxp";
    fs::copy_file(project, large);
    // One byte above the limit: 256 << 20 is 268435456, so the file becomes 268435457 bytes long.
    // It starts as a copy of a good project.
    fs::resize_file(large, (std::uintmax_t{HUBRIX_MAX_PROJECT_MIB} << 20) + 1);
    std::string unknown = good;
    // Only the GUID is exchanged, so the project stays readable XML and fails for its theme alone.
    unknown.replace(unknown.find(StandardTheme().guid), StandardTheme().guid.size(), "{FEED}");

    // Copy and NoGuid lie outside Themes, so they are not installed and are given to the tool by
    // path. Copy keeps Standard's GUID, which makes it a duplicate.
    const fs::path copy = m_scratch / "Copy";
    fs::copy(ThemeFolder("Standard"), copy);
    const fs::path noGuid = m_scratch / "NoGuid";
    fs::copy(ThemeFolder("Standard"), noGuid);
    WriteFileBytes(noGuid / "Template.ini", "<Template><Alians>x</Alians></Template>");
    const fs::path emptyTimeline = m_scratch / "Themes" / "EmptyTimeline";
    Theme metaData = StandardTheme();
    metaData.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E0A}";
    // This attribute makes the timeline use frame metadata, which calls for a VideoData.flg. NoFlg
    // goes without one and EmptyFlg gets one of zero bytes, so the two must be reported
    // differently.
    metaData.timelineAttributes = {{"MetaData", 1}};
    WriteTheme(metaData, "NoFlg");
    metaData.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E0B}";
    WriteTheme(metaData, "EmptyFlg");
    WriteFileBytes(ThemeFolder("EmptyFlg") / "VideoData.flg", "");
    Theme empty = StandardTheme();
    empty.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E0C}";
    WriteTheme(empty, "EmptyTimeline");
    WriteFileBytes(emptyTimeline / "Template.xml", "");

    const fs::path folder = m_scratch / "folder.vxp";
    fs::create_directory(folder);
    const fs::path pipe = m_scratch / "pipe.vxp";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the tool has to look at the kind of file first. Reading /dev/zero, in the table below, would
    // likewise never reach an end.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = file("text.jpg", "a shopping list\n");
    const std::string whole = ReadFileBytes(Picture("a.png"));
    // The front half keeps the leading bytes that identify the format, so this counts as a picture
    // cut short, whereas text.jpg matches no picture format at all.
    const std::string cutPhoto = file("cut.png", whole.substr(0, whole.size() / 2));

    const std::string dot = "does not open: ";
    // Each text need only occur somewhere in the message. Three damaged projects share one cause:
    // no bytes, the first half, and the XML declaration with two bytes after its "?>".
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } cases[] = {
        {{"info", file("empty.vxp", "")}, dot + "the file is empty or cut short"},
        {{"info", file("cut.vxp", good.substr(0, good.size() / 2))},
         dot + "the file is empty or cut short"},
        {{"info", file("declared.vxp", good.substr(0, good.find("?>") + 4))},
         dot + "the file is empty or cut short"},
        {{"info", file("text.vxp", "a shopping list\n")},
         dot + "the file is not a project file (its content is not XML)"},
        {{"info", file("other.vxp", "<Storyboard/>")},
         dot + "the file is XML, but not a project (no timeline naming one theme)"},
        {{"info", file("unknown.vxp", unknown)},
         dot + "its theme is not installed: {FEED} (see --templates)"},
        {{"info", large.string()},
         dot + "the file is larger than 256 MiB, more than any project can be"},
        {{"info", (m_scratch / "absent.vxp").string()}, dot + "there is no such file"},
        {{"info", folder.string()}, dot + "it is a folder, not a file"},
        {{"info", pipe.string()}, dot + "it is not a file but a device, pipe or socket"},
        {{"info", "/dev/zero"}, dot + "it is not a file but a device, pipe or socket"},
        {{"new", ThemeFolder("Standard").string(), text, "-o", (m_scratch / "n.vxp").string()},
         "cannot add " + text +
             ": it is not a picture: its content is in none of the picture "
             "formats read"},
        {{"add", project.string(), "1", cutPhoto},
         "cannot add " + cutPhoto + ": the picture is empty or cut short"},
        {{"new", copy.string(), Picture("a.png"), "-o", (m_scratch / "n.vxp").string()},
         copy.string() + " cannot be used as a theme: it duplicates an installed theme: its GUID "
                         "is that theme's (a copy of a theme needs a GUID of its own in its "
                         "Template.ini)"},
        {{"open", noGuid.string()},
         noGuid.string() +
             " cannot be used as a theme: its Template.ini cannot be read or names no GUID"},
        {{"open", emptyTimeline.string()},
         emptyTimeline.string() + " cannot be used as a theme: its Template.xml is empty"},
        {{"open", ThemeFolder("NoFlg").string()},
         "cannot be used as a theme: its timeline uses frame metadata, but its VideoData.flg is "
         "missing"},
        {{"change", project.string(), ThemeFolder("EmptyFlg").string()},
         "cannot be used as a theme: its VideoData.flg is empty or damaged"},
    };
    for (const auto& c : cases) {
        const std::string said = Complaint(c.arguments);
        EXPECT_NE(said.find(c.said), std::string::npos) << c.said << "\n" << said;
    }
    // Two of the cases work on trip.vxp itself: the add of the cut photo and the change to
    // EmptyFlg.
    EXPECT_EQ(ReadFileBytes(project), good) << "a refused change writes nothing";
}

}  // namespace
}  // namespace hubrixtest
