// The tools name the same cause for the same case, in the same words, and so do the window's texts
// (quellary-core speaks in them): a photo, music or project file, a media file a project names or
// a file played by itself, that is missing, a folder, a pipe, a device, a link to nothing or a
// link in a circle, or that may not be read; a photo that is no picture, too large, cut short,
// damaged, of a kind that is not read, no media at all, or a sound without a picture; a project
// file that is no project, cut short, damaged, holds a caption too long to show, or whose theme is
// not installed or lost its music or placeholder; a file to write (an output, a media list, the
// settings file, a player's picture or log) in a read-only folder, through a link to nothing or
// through a link into a read-only folder; a theme that is a copy of an installed one or lost its
// music or placeholder. Every tool that takes the file is run over every case, from the build, in
// a home of the test's own; each ends with a failure whose line names the file and the cause (or,
// opening a project without the file, names it so), and leaves what was there as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "pixara/Pixara.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Command;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;
const fs::path kTheme = kProgram / "Templates" / "Simple";

// What a case's path is to the tool that is given it: a Source is a photo the project the tool
// opens names (the test's project with the path in place of its photo), Media a file played by
// itself.
enum class Role { Photo, Music, Project, Source, Media, Output, Settings, Theme };

// One tool's run for a role. In its arguments "{path}" stands for the case's path, "{name}" for
// the scratch folder's entry `name` (DocExamples-style placeholders, expanded by the fixture).
struct RoleRun {
    Role role;
    std::string tool;
    std::vector<std::string> arguments;
    std::string fileName = {};  // the name the written file has (Output, Settings)
    // The tool opens what it can and names the file it could not use: its exit status is its own
    // (a project of fewer items).
    bool opens = false;
};

const std::vector<std::string> kShortRender{"--size", "320x240", "--fps", "1", "--range", "0:1"};

std::vector<std::string> Render(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), kShortRender.begin(), kShortRender.end());
    return arguments;
}

const std::vector<RoleRun>& RoleRuns() {
    static const std::vector<RoleRun> runs{
        {Role::Photo, "quellary-render",
         Render({"--theme", "{theme}", "--photos", "{path}", "-o", "{out}/o.mp4"})},
        {Role::Photo, "project-tool", {"new", "{theme}", "{path}", "-o", "{out}/n.vxp"}},
        {Role::Photo,
         "quellary-core",
         {"project", "--theme", "{theme}", "--photos", "{path}", "-o", "{out}/n.vxp"}},
        {Role::Photo, "mediary-tool", {"add", "{out}", "{path}"}},
        {Role::Photo, "mediary-tool", {"thumb", "{path}", "{out}/t.png"}},
        {Role::Photo,
         "quellary-play",
         {"--theme", "{theme}", "--photos", "{path}", "--frames", "1"}},
        {Role::Music, "quellary-render",
         Render({"--theme", "{theme}", "--photos", "{photo}", "--music", "{path}", "-o",
                 "{out}/o.mp4"})},
        {Role::Music, "project-tool", {"music", "{project}", "{path}"}},
        {Role::Project, "quellary-render", Render({"{path}", "-o", "{out}/o.mp4"})},
        {Role::Project, "project-tool", {"info", "{path}"}},
        {Role::Project, "quellary-core", {"open", "{path}"}},
        {Role::Project, "quellary-play", {"--frames", "1", "{path}"}},
        {Role::Source, "quellary-render", Render({"{sourced}", "-o", "{out}/o.mp4"})},
        {Role::Source, "project-tool", {"info", "{sourced}"}, {}, true},
        {Role::Source, "quellary-core", {"open", "{sourced}"}, {}, true},
        {Role::Source, "quellary-play", {"--frames", "1", "{sourced}"}},
        {Role::Media, "quellary-play", {"--frames", "1", "{path}"}},
        {Role::Output, "quellary-render",
         Render({"--theme", "{theme}", "--photos", "{photo}", "-o", "{path}"}), "o.mp4"},
        {Role::Output, "project-tool", {"new", "{theme}", "{photo}", "-o", "{path}"}, "p.vxp"},
        {Role::Output,
         "quellary-core",
         {"project", "--theme", "{theme}", "--photos", "{photo}", "-o", "{path}"},
         "p.vxp"},
        {Role::Output, "mediary-tool", {"add", "{path}", "{photo}"}, "AVFileResource.xml"},
        {Role::Output,
         "quellary-play",
         {"--shot", "{path}", "--frames", "1", "{photo}"},
         "shot.png"},
        {Role::Output,
         "quellary-play",
         {"--log", "{path}", "--frames", "1", "{photo}"},
         "play.log"},
        {Role::Settings,
         "quellary-core",
         {"ini", "set", "System", "DefLanguage", "DEU"},
         "Quellary.ini"},
        {Role::Theme, "quellary-render",
         Render({"--theme", "{path}", "--photos", "{photo}", "-o", "{out}/o.mp4"})},
        {Role::Theme, "project-tool", {"new", "{path}", "{photo}", "-o", "{out}/n.vxp"}},
        {Role::Theme,
         "quellary-core",
         {"project", "--theme", "{path}", "--photos", "{photo}", "-o", "{out}/n.vxp"}},
        {Role::Theme,
         "quellary-play",
         {"--theme", "{path}", "--photos", "{photo}", "--frames", "1"}},
    };
    return runs;
}

// What a case's tools run in, besides the test's home.
enum class Setting {
    Plain,
    ReadOnlyFolder,           // the folder "ro" read-only
    NoPrivilege,              // without root's privilege over files (WithoutPrivilege)
    ThemeWithoutMusic,        // the installed theme seen without its Music.mp3
    ThemeWithoutPlaceholder,  // the installed theme seen without its Placeholder.jpg
};

class FileCausesTest : public ::testing::Test {
public:
    FileCausesTest() {
        for (const char* folder : {"out", "ro/linked", "dangling", "into-ro"})
            fs::create_directories(scratch / folder);
        testsupport::UseHomeBelow(scratch.Path());
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUELLARY_AUDIO", "null", 1);
        Picture("photo.png", 64, 48);
    }

    fs::path Path(const std::string& name) const { return scratch / name; }

    // A picture of that size, in the format its name's extension names.
    fs::path Picture(const std::string& name, int width, int height) const {
        OwnedPicture picture = NewPicture(width, height);
        EXPECT_TRUE(picture && PixSave(picture.get(), testsupport::WidePath(Path(name)).c_str()))
            << name;
        return Path(name);
    }

    // The file `name` holding `bytes`.
    fs::path Written(const std::string& name, const std::string& bytes) const {
        WriteFileBytes(Path(name), bytes);
        return Path(name);
    }

    // The test's photo with a header that says 100000 x 100000 pixels.
    fs::path HugePicture() const {
        std::string png = ReadFileBytes(Path("photo.png"));
        png.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));
        return Written("huge.png", png);
    }

    // The test's photo cut off halfway, as an interrupted copy leaves it.
    fs::path CutPicture() const {
        const std::string png = ReadFileBytes(Path("photo.png"));
        return Written("cut.png", png.substr(0, png.size() / 2));
    }

    // The test's photo with the bytes of its picture data scrambled, its length kept.
    fs::path DamagedPicture() const {
        std::string png = ReadFileBytes(Path("photo.png"));
        const std::size_t data = png.find("IDAT");
        if (data == std::string::npos) ADD_FAILURE() << "the photo has no picture data";
        for (std::size_t at = data + 4; at < data + 24 && at < png.size(); ++at) png[at] ^= 0x5A;
        return Written("damaged.png", png);
    }

    // A JPEG whose header says 12 bits a sample.
    fs::path DeepJpeg() const {
        std::string jpeg = ReadFileBytes(Picture("deep.jpg", 64, 48));
        jpeg[jpeg.find("\xFF\xC0") + 4] = 12;
        return Written("deep.jpg", jpeg);
    }

    // Half a second of sound.
    fs::path Sound() const {
        testmedia::SoundSpec spec;
        spec.channels = 1;
        spec.rate = 8000;
        spec.samples = 4000;
        EXPECT_EQ(testmedia::WriteSound(Path("sound.wav").string(), spec), "");
        return Path("sound.wav");
    }

    // The test's project with clips of a group its theme does not have.
    fs::path DamagedProject() const {
        const std::string from = "Name=\"GroupIndex\" Value=\"1\"";
        std::string project = ReadFileBytes(Path("project.vxp"));
        if (project.find(from) == std::string::npos) ADD_FAILURE() << "the project has no group 1";
        for (std::size_t at; (at = project.find(from)) != std::string::npos;)
            project.replace(at, from.size(), "Name=\"GroupIndex\" Value=\"4242\"");
        return Written("damaged.vxp", project);
    }

    // The test's project naming a theme that is not installed.
    fs::path StrangerProject() const {
        std::string project = ReadFileBytes(Path("project.vxp"));
        const std::size_t guid = project.find("<GUID>", project.find("<Template>")) + 6;
        project.replace(guid, project.find("</GUID>", guid) - guid, "{0DDBA11-0000}");
        return Written("stranger.vxp", project);
    }

    // A copy of the test's project that no one may read.
    fs::path UnreadableProject() const {
        const fs::path locked = Path("locked.vxp");
        if (fs::exists(locked)) return locked;
        Written("locked.vxp", ReadFileBytes(Path("project.vxp")));
        fs::permissions(locked, fs::perms::none);
        return locked;
    }

    // The test's project with a caption text of 70000 characters in its first clip: more than
    // any caption can show.
    fs::path WordyProject() const {
        std::string project = ReadFileBytes(Path("project.vxp"));
        const std::size_t clip = project.find("<Clip ");
        const std::size_t end = project.find('>', clip);
        if (clip == std::string::npos || end == std::string::npos || project[end - 1] == '/')
            ADD_FAILURE() << "the project has no clip to hold a caption";
        else
            project.insert(end + 1, "<TitleText>" + std::string(70000, 'w') + "</TitleText>");
        WriteFileBytes(Path("wordy.vxp"), project);
        return Path("wordy.vxp");
    }

protected:
    // The argument with its placeholders replaced.
    std::string Expand(std::string text, const fs::path& path) const {
        const std::pair<std::string, std::string> values[] = {
            {"{path}", path.string()},
            {"{theme}", kTheme.string()},
            {"{out}", Path("out").string()},
            {"{photo}", Path("photo.png").string()},
            {"{project}", Path("project.vxp").string()},
            {"{sourced}", Path("sourced.vxp").string()},
            {"{ro}", Path("ro").string()}};
        for (const auto& [key, value] : values)
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, key.size(), value);
        return text;
    }

    // The tool's command: quellary-core with its settings file (the case's path, for a run that
    // writes the settings), in the case's setting.
    Command CommandOf(const RoleRun& run, const fs::path& path, Setting setting) const {
        std::vector<std::string> arguments;
        for (const std::string& argument : run.arguments)
            arguments.push_back(Expand(argument, path));
        Command command{kProgram / run.tool, arguments};
        if (run.tool == "quellary-core") {
            const fs::path settings = run.role == Role::Settings ? path : Path("Quellary.ini");
            arguments.insert(arguments.begin(),
                             {"QUELLARY_INI=" + settings.string(), command.program.string()});
            command = {"/usr/bin/env", arguments};
        }
        switch (setting) {
            case Setting::Plain:
                return command;
            case Setting::ReadOnlyFolder:
                return testsupport::OnReadOnlyFolder(Path("ro"), command);
            case Setting::NoPrivilege:
                return testsupport::WithoutPrivilege(command);
            case Setting::ThemeWithoutMusic:
                return testsupport::OnReplacedFolder(kTheme, ThemeWithout("Music.mp3"), command);
            case Setting::ThemeWithoutPlaceholder:
                return testsupport::OnReplacedFolder(kTheme, ThemeWithout("Placeholder.jpg"),
                                                     command);
        }
        return command;
    }

    // A copy of the installed theme without its file `name`.
    fs::path ThemeWithout(const std::string& name) const {
        const fs::path copy = Path("without-" + name);
        if (!fs::exists(copy)) {
            fs::copy(kTheme, copy);
            fs::remove(copy / name);
        }
        return copy;
    }

    // The test's project with `photo` in place of its photo.
    void WriteSourcedProject(const fs::path& photo) const {
        const std::string from = Path("photo.png").string();
        std::string project = ReadFileBytes(Path("project.vxp"));
        if (project.find(from) == std::string::npos) ADD_FAILURE() << "the project names no photo";
        for (std::size_t at = 0; (at = project.find(from, at)) != std::string::npos;) {
            project.replace(at, from.size(), photo.string());
            at += photo.string().size();
        }
        WriteFileBytes(Path("sourced.vxp"), project);
    }

    // Whether this system gives the tools the setting.
    static bool Available(Setting setting) {
        switch (setting) {
            case Setting::Plain:
                return true;
            case Setting::ReadOnlyFolder:
                return testsupport::CanMakeReadOnlyFolder();
            case Setting::NoPrivilege:
                return testsupport::CanDropPrivilege();
            case Setting::ThemeWithoutMusic:
            case Setting::ThemeWithoutPlaceholder:
                return testsupport::CanReplaceFolder();
        }
        return false;
    }

    // The exit code; the run's standard output and error in `said`.
    int Run(const Command& command) {
        const int code = testsupport::WaitForProgram(testsupport::StartProgram(
            command.program, command.arguments, Path("run.out"), Path("run.err")));
        said = ReadFileBytes(Path("run.err")) + ReadFileBytes(Path("run.out"));
        return code;
    }

    testsupport::ScratchFolder scratch;
    std::string said;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The line of `said` that holds `words` (ASCII case ignored); empty when none does.
std::string LineWith(const std::string& said, const std::string& words) {
    std::size_t at = Lower(said).find(Lower(words));
    if (at == std::string::npos) return {};
    const std::size_t start = said.rfind('\n', at);
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    return said.substr(begin, said.find('\n', at) - begin);
}

struct Case {
    std::string name;
    std::vector<Role> roles;
    Setting setting;
    // The case's path for a file of that name, made as the case needs it.
    std::function<fs::path(const FileCausesTest&, const std::string& name)> place;
    // What the line of every tool holds besides the path (ASCII case ignored).
    std::vector<std::string> words;
    std::string takenBy = {};  // a tool that takes the file as it is: it is left out
};

TEST_F(FileCausesTest, EveryToolNamesTheSameCauseInTheSameWords) {
    ASSERT_EQ(Run({kProgram / "project-tool",
                   {"new", kTheme.string(), Path("photo.png").string(), "-o",
                    Path("project.vxp").string()}}),
              0)
        << said;
    ASSERT_EQ(Run({kProgram / "mediary-tool",
                   {"add", Path("ro/linked").string(), Path("photo.png").string()}}),
              0)
        << said;
    const std::string pipeWords = "it is not a file but a device, pipe or socket";
    const std::vector<Role> read{Role::Photo, Role::Music, Role::Project, Role::Source,
                                 Role::Media};
    const std::vector<Role> picture{Role::Photo, Role::Source, Role::Media};
    const std::vector<Case> cases{
        {"missing",
         read,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.Path("absent.jpg"); },
         {"there is no such file"}},
        {"folder",
         read,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             fs::create_directories(t.Path("folder.jpg"));
             return t.Path("folder.jpg");
         },
         {"it is a folder, not a file"}},
        {"FIFO",
         read,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             if (!fs::exists(t.Path("pipe.jpg"))) ::mkfifo(t.Path("pipe.jpg").c_str(), 0600);
             return t.Path("pipe.jpg");
         },
         {pipeWords}},
        {"device",
         read,
         Setting::Plain,
         [](const FileCausesTest&, const std::string&) { return fs::path("/dev/null"); },
         {pipeWords}},
        {"link in a circle",
         read,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             if (!fs::is_symlink(t.Path("loop-a"))) {
                 fs::create_symlink(t.Path("loop-b"), t.Path("loop-a"));
                 fs::create_symlink(t.Path("loop-a"), t.Path("loop-b"));
             }
             return t.Path("loop-a");
         },
         {"it is a link that leads in a circle"}},
        {"may not be read",
         read,
         Setting::NoPrivilege,
         [](const FileCausesTest& t, const std::string&) { return t.UnreadableProject(); },
         {"you may not read it, or reading it failed"}},
        {"no picture",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             WriteFileBytes(t.Path("text.jpg"), "a shopping list\n");
             return t.Path("text.jpg");
         },
         {"it is not a picture: its content is in none of the picture formats read (BMP, JPEG, "
          "PNG, GIF, TIFF)"}},
        {"picture too large",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.HugePicture(); },
         {"the picture is too large (more than 268 million pixels, fewer for a progressive JPEG: "
          "178 million at full colour resolution, 134 million in print colours; or a file over 1 "
          "GiB)"}},
        {"picture cut short",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.CutPicture(); },
         {"the picture is empty or cut short"}},
        {"picture damaged",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.DamagedPicture(); },
         {"the picture is damaged"}},
        {"picture of a kind not read",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.DeepJpeg(); },
         {"the picture is of a kind that is not read (a JPEG of other than 8 bits a sample, a "
          "JPEG or PNG inside a BMP)"}},
        {"no media",
         picture,
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             return t.Written("notes.mp4", "a shopping list\n");
         },
         {"it is of a kind that is not read: no picture, video or sound, or one without a length "
          "to seek in"}},
        {"sound without a picture",
         {Role::Photo},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.Sound(); },
         {"it is a sound without a picture: choose it as the music instead"},
         "mediary-tool"},
        {"no project",
         {Role::Project},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             WriteFileBytes(t.Path("other.vxp"), "<Storyboard/>\n");
             return t.Path("other.vxp");
         },
         {"the file is XML, but not a project (no timeline naming one theme)"}},
        {"project cut short",
         {Role::Project},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.Written("empty.vxp", ""); },
         {"the file is empty or cut short, as an interrupted save or copy leaves it"}},
        {"project damaged",
         {Role::Project},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.DamagedProject(); },
         {"the file is damaged: its clips do not fit its theme"}},
        {"theme not installed",
         {Role::Project},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.StrangerProject(); },
         {"its theme is not installed: {0DDBA11-0000}"}},
        {"theme without its music",
         {Role::Project},
         Setting::ThemeWithoutMusic,
         [](const FileCausesTest& t, const std::string&) { return t.Path("project.vxp"); },
         {"its theme does not load: Simple; the music file its timeline names is missing: "
          "{theme}/Music.mp3"}},
        {"theme without its placeholder",
         {Role::Project},
         Setting::ThemeWithoutPlaceholder,
         [](const FileCausesTest& t, const std::string&) { return t.Path("project.vxp"); },
         {"its theme does not load: Simple; a file its timeline names is missing: "
          "{theme}/Placeholder.jpg"}},
        {"theme given without its music",
         {Role::Theme},
         Setting::ThemeWithoutMusic,
         [](const FileCausesTest&, const std::string&) { return kTheme; },
         {"{theme} cannot be used as a theme: the music file its timeline names is missing: "
          "{theme}/Music.mp3"}},
        {"theme given without its placeholder",
         {Role::Theme},
         Setting::ThemeWithoutPlaceholder,
         [](const FileCausesTest&, const std::string&) { return kTheme; },
         {"{theme} cannot be used as a theme: a file its timeline names is missing: "
          "{theme}/Placeholder.jpg"}},
        {"caption too long",
         {Role::Project},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) { return t.WordyProject(); },
         {"a caption's text is longer than 65536 characters, more than any caption can show: the "
          "caption at 0:0"}},
        {"read-only folder",
         {Role::Output, Role::Settings},
         Setting::ReadOnlyFolder,
         [](const FileCausesTest& t, const std::string& name) { return t.Path("ro") / name; },
         {"the folder {ro} is read-only"}},
        {"link to nothing",
         {Role::Photo, Role::Music, Role::Project, Role::Source, Role::Media, Role::Output,
          Role::Settings},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string& name) {
             const fs::path link = t.Path("dangling") / (name.empty() ? "in.png" : name);
             if (!fs::is_symlink(link)) fs::create_symlink(t.Path("gone") / link.filename(), link);
             return link;
         },
         {"it is a link to nothing: its target "}},
        {"link into a read-only folder",
         {Role::Output, Role::Settings},
         Setting::ReadOnlyFolder,
         [](const FileCausesTest& t, const std::string& name) {
             const fs::path target = t.Path("ro/linked") / name;
             if (!fs::exists(target)) WriteFileBytes(target, "kept\n");
             const fs::path link = t.Path("into-ro") / name;
             if (!fs::is_symlink(link)) fs::create_symlink(target, link);
             return link;
         },
         {"the folder {ro}/linked is read-only", "link to {ro}/linked/"}},
        {"copy of an installed theme",
         {Role::Theme},
         Setting::Plain,
         [](const FileCausesTest& t, const std::string&) {
             if (!fs::exists(t.Path("Copy"))) fs::copy(kTheme, t.Path("Copy"));
             return t.Path("Copy");
         },
         {"it duplicates an installed theme"}},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        if (!Available(c.setting)) {
            skipped = true;
            continue;
        }
        for (const RoleRun& run : RoleRuns()) {
            if (std::find(c.roles.begin(), c.roles.end(), run.role) == c.roles.end() ||
                run.tool == c.takenBy)
                continue;
            SCOPED_TRACE(c.name + ": " + run.tool + " " + run.arguments.front());
            const fs::path path = c.place(*this, run.fileName);
            // The entry itself: a link is looked at, not followed (it may lead in a circle).
            const bool existed = fs::exists(fs::symlink_status(path));
            std::error_code error;
            const bool file = fs::is_regular_file(path, error);
            const std::string before = file ? ReadFileBytes(path) : std::string();
            if (run.role == Role::Source) WriteSourcedProject(path);
            const int status = Run(CommandOf(run, path, c.setting));
            if (!run.opens) {
                EXPECT_EQ(status, 1) << said;
            }
            for (const std::string& words : c.words) {
                const std::string line = LineWith(said, Expand(words, path));
                EXPECT_NE(line.find(path.string()), std::string::npos)
                    << "no line names " << path << " and " << Expand(words, path) << ":\n"
                    << said;
                // A tool that opens the project lists the files among what it prints.
                if (!line.empty() && run.tool != "mediary-tool" && !run.opens) {
                    EXPECT_EQ(line.rfind(run.tool + ": ", 0), 0u) << line;
                }
            }
            EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed);
            if (file) {
                EXPECT_EQ(ReadFileBytes(path), before);
            }
        }
    }
    if (skipped) GTEST_SKIP() << "this system lets the tools run in no namespace of their own";
}

}  // namespace
