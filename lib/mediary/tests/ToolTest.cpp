// mediary-tool, run as a reviewer would: adding files to a list, listing it with a missing file,
// and writing a sound file's thumbnail from the stock picture in the program folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include "MediaryTestBase.h"
#include "TestMedia.h"
#include "pixara/Pixara.h"
#include "testsupport/RunProgram.h"

extern char** environ;

namespace mediarytest {
namespace {

using ToolTest = MediaryTest;

// Runs the tool with the arguments; its standard output goes to `output`, its standard error to
// `errors` when one is given. The exit code, or -1.
int RunTool(const std::vector<std::string>& arguments, const fs::path& output,
            const fs::path& errors = {}) {
    std::vector<std::string> words{MEDIARY_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (!errors.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(ToolTest, AddsFilesAndListsThemWithTheMissingOnes) {
    WriteSolidPicture(m_scratch / "beach.jpg", 2000, 1500, {200, 160, 40, 255});
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    ASSERT_EQ(testmedia::WriteSound((m_scratch / "song.wav").string(), {}), "");
    const fs::path out = m_scratch / "out.txt";
    const std::string list = (m_resource / "AVFileResource.xml").string();
    ASSERT_EQ(RunTool({"add", list, (m_scratch / "beach.jpg").string(),
                       (m_scratch / "dog.png").string(), (m_scratch / "song.wav").string()},
                      out),
              0);
    fs::remove(m_scratch / "dog.png");
    ASSERT_EQ(RunTool({"list", m_resource.string()}, out), 0);
    const std::string text = testsupport::ReadFileBytes(out);
    for (const std::string& expected : std::vector<std::string>{
             "picture  beach", "2000x1500", "160x120", "audio    song", "1.000 s",
             "unusable: " + (m_scratch / "dog.png").string() + ": there is no such file\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("picture  dog"), std::string::npos) << text;
}

// The files are made side by side on the add workers; what is printed and listed keeps the order
// they were given in, and a broken file in the middle is left out and fails the command.
TEST_F(ToolTest, AddsManyFilesInTheirOrderAndLeavesOutABrokenOne) {
    std::vector<std::string> arguments{"add", (m_resource / "AVFileResource.xml").string()};
    std::vector<std::string> names;
    for (int index = 0; index < 7; ++index) {
        const std::string name = "photo" + std::to_string(index);
        const fs::path file = m_scratch / (name + ".jpg");
        if (index == 3)
            testsupport::WriteFileBytes(file, "not a picture");
        else
            WriteSolidPicture(file, 1200 + 100 * index, 900, {BYTE(30 * index), 90, 40, 255});
        arguments.push_back(file.string());
        if (index != 3) names.push_back(name);
    }
    const fs::path out = m_scratch / "out.txt";
    EXPECT_EQ(RunTool(arguments, out), 1);
    std::string added;
    for (const std::string& name : names)
        added += "added " + (m_scratch / (name + ".jpg")).string() + "\n";
    EXPECT_EQ(testsupport::ReadFileBytes(out), added);
    ASSERT_EQ(RunTool({"list", m_resource.string()}, out), 0);
    const std::string text = testsupport::ReadFileBytes(out);
    std::size_t at = 0;
    for (const std::string& name : names) {
        at = text.find("picture  " + name, at);
        EXPECT_NE(at, std::string::npos) << name << " in order\n" << text;
    }
    EXPECT_EQ(text.find("photo3"), std::string::npos) << text;
}

// A file that cannot be added is named with the reason the library gives.
TEST_F(ToolTest, FilesThatCannotBeAddedAreNamedWithTheirReason) {
    WriteSolidPicture(m_scratch / "whole.png", 300, 200, {20, 60, 200, 255});
    const std::string png = testsupport::ReadFileBytes(m_scratch / "whole.png");
    WriteSolidPicture(m_scratch / "whole.jpg", 64, 48, {20, 60, 200, 255});
    std::string deep = testsupport::ReadFileBytes(m_scratch / "whole.jpg");
    deep[deep.find("\xFF\xC0") + 4] = 12;
    std::string huge = png;
    huge.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));  // 100000 x 100000
    const struct {
        const char* name;
        std::string bytes;  // none: the file is not written
        const char* reason;
    } cases[] = {
        {"notes.jpg", "a shopping list",
         "it is not a picture: its content is in none of the "
         "picture formats read (BMP, JPEG, PNG, GIF, TIFF)"},
        {"cut.png", png.substr(0, png.size() / 2), "the picture is empty or cut short"},
        {"huge.png", huge,
         "the picture is too large (more than 268 million pixels, fewer for a progressive JPEG: "
         "178 million at full colour resolution, 134 million in print colours; or a file over 1 "
         "GiB)"},
        {"deep.jpg", deep,
         "the picture is of a kind that is not read (a JPEG of other than 8 bits a sample, a JPEG "
         "or PNG inside a BMP)"},
        {"notes.mp4", "a shopping list",
         "it is of a kind that is not read: no picture, video or sound, or one without a length "
         "to seek in"},
        {"gone.mp4", {}, "there is no such file"},
    };
    std::vector<std::string> arguments{"add", (m_resource / "AVFileResource.xml").string()};
    for (const auto& c : cases) {
        if (!c.bytes.empty()) testsupport::WriteFileBytes(m_scratch / c.name, c.bytes);
        arguments.push_back((m_scratch / c.name).string());
    }
    EXPECT_EQ(RunTool(arguments, m_scratch / "out.txt", m_scratch / "err.txt"), 1);
    const std::string said = testsupport::ReadFileBytes(m_scratch / "err.txt");
    for (const auto& c : cases) {
        const std::string line =
            "cannot add " + (m_scratch / c.name).string() + ": " + c.reason + "\n";
        EXPECT_NE(said.find(line), std::string::npos) << line << said;
    }
    // With every file refused nothing is added, and no list is made.
    EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "out.txt"), "");
    EXPECT_FALSE(fs::exists(m_resource / "AVFileResource.xml"));
}

// Writers started at once into one list, each adding its own photo: each says it added its photo,
// and the list holds every one of them, also when some reach it through a link to it from another
// folder (added after a first photo, so that the link leads to a list). The link stays a link,
// and no lock file is left on either side.
TEST_F(ToolTest, WritersAtOnceKeepEveryEntry) {
    const struct {
        int writers;
        int throughALink;  // of them
    } cases[] = {{2, 0}, {5, 0}, {8, 0}, {10, 5}};
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.writers) + "-" + std::to_string(c.throughALink);
        SCOPED_TRACE(std::to_string(c.writers) + " writers, " + std::to_string(c.throughALink) +
                     " through a link");
        const fs::path folder = m_scratch / ("list" + name);
        const fs::path linkFolder = m_scratch / ("link" + name);
        fs::create_directories(folder);
        fs::create_directories(linkFolder);
        std::vector<fs::path> photos;
        std::vector<pid_t> children;
        for (int index = 0; index < c.writers; ++index)
            photos.push_back(folder / ("q" + std::to_string(index) + ".jpg"));
        for (std::size_t index = 0; index < photos.size(); ++index)
            WriteSolidPicture(photos[index], 800, 600, {BYTE(20 * index), 90, 40, 255});
        if (c.throughALink) {
            const fs::path first = folder / "first.jpg";
            WriteSolidPicture(first, 800, 600, {200, 90, 40, 255});
            photos.push_back(first);
            ASSERT_EQ(RunTool({"add", folder.string(), first.string()}, m_scratch / "first.txt"),
                      0);
            fs::create_symlink(folder / "AVFileResource.xml", linkFolder / "AVFileResource.xml");
        }
        for (int index = 0; index < c.writers; ++index)
            children.push_back(testsupport::StartProgram(
                MEDIARY_TOOL,
                {"add", (index < c.throughALink ? linkFolder : folder).string(),
                 photos[static_cast<std::size_t>(index)].string()},
                folder / ("out" + std::to_string(index)),
                folder / ("err" + std::to_string(index))));
        for (std::size_t index = 0; index < children.size(); ++index) {
            EXPECT_EQ(testsupport::WaitForProgram(children[index]), 0)
                << testsupport::ReadFileBytes(folder / ("err" + std::to_string(index)));
            EXPECT_EQ(testsupport::ReadFileBytes(folder / ("out" + std::to_string(index))),
                      "added " + photos[index].string() + "\n");
        }
        ASSERT_EQ(RunTool({"list", folder.string()}, m_scratch / "listed.txt"), 0);
        const std::string listed = testsupport::ReadFileBytes(m_scratch / "listed.txt");
        for (const fs::path& photo : photos)
            EXPECT_NE(listed.find(" " + photo.string() + "\n"), std::string::npos) << photo << "\n"
                                                                                   << listed;
        EXPECT_FALSE(fs::exists(folder / "AVFileResource.xml.lock"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(linkFolder / "AVFileResource.xml.lock")));
        EXPECT_EQ(fs::is_symlink(linkFolder / "AVFileResource.xml"), c.throughALink > 0);
    }
}

// A list on a full disk: no file is reported added, each is named with what failed.
TEST_F(ToolTest, AListOnAFullDiskNamesTheDiskForEachFile) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    WriteSolidPicture(m_scratch / "cat.png", 48, 64, {200, 60, 20, 255});
    const fs::path full = m_scratch / "full";
    fs::create_directory(full);
    const testsupport::Command run =
        testsupport::OnFullDisk(full, {MEDIARY_TOOL,
                                       {"add", full.string(), (m_scratch / "dog.png").string(),
                                        (m_scratch / "cat.png").string()}});
    EXPECT_EQ(testsupport::WaitForProgram(testsupport::StartProgram(
                  run.program, run.arguments, m_scratch / "out.txt", m_scratch / "err.txt")),
              1);
    EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "out.txt"), "") << "nothing was added";
    const std::string cause = (full / "AVFileResource.xml").string() +
                              " cannot be written: the disk holding " + full.string() +
                              " is full\n";
    EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "err.txt"),
              "cannot add " + (m_scratch / "dog.png").string() + ": " + cause + "cannot add " +
                  (m_scratch / "cat.png").string() + ": " + cause);
}

// A thumbnail written onto a full disk names the disk; nothing is left there.
TEST_F(ToolTest, AThumbnailOnAFullDiskNamesTheDisk) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    const fs::path full = m_scratch / "full";
    fs::create_directory(full);
    const std::string dog = (m_scratch / "dog.png").string();
    const std::string thumb = (full / "t.png").string();
    const testsupport::Command run =
        testsupport::OnFullDisk(full, {"/bin/sh",
                                       {"-c", "\"$@\"; status=$?; ls -A \"$0\"; exit $status",
                                        full.string(), MEDIARY_TOOL, "thumb", dog, thumb}});
    EXPECT_EQ(testsupport::WaitForProgram(testsupport::StartProgram(
                  run.program, run.arguments, m_scratch / "out.txt", m_scratch / "err.txt")),
              1);
    EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "err.txt"),
              "cannot make the thumbnail of " + dog + ": " + thumb +
                  " cannot be written: the disk holding " + full.string() + " is full\n");
    EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "out.txt"), ".filler\n")
        << "what the full disk held then";
}

// A list of three entries cut to 60 % is named as damaged and never written over: list shows no
// entry and fails; add moves the damaged list aside to a name that says so, starts a new list
// with the file it adds and fails, saying both. The media files stay as they were.
TEST_F(ToolTest, ADamagedListIsNamedAndKeptBesideWhenAddStartsANewOne) {
    std::vector<std::string> media;
    for (const char* name : {"p1.png", "p2.png", "p3.png", "p4.png"}) {
        WriteSolidPicture(m_scratch / name, 64, 48, {20, 60, 200, 255});
        media.push_back(testsupport::ReadFileBytes(m_scratch / name));
    }
    const fs::path list = m_resource / "AVFileResource.xml";
    const fs::path out = m_scratch / "out.txt";
    const fs::path err = m_scratch / "err.txt";
    ASSERT_EQ(RunTool({"add", list.string(), (m_scratch / "p1.png").string(),
                       (m_scratch / "p2.png").string(), (m_scratch / "p3.png").string()},
                      out),
              0);
    const std::string whole = testsupport::ReadFileBytes(list);
    const std::string cut = whole.substr(0, whole.size() * 6 / 10);
    testsupport::WriteFileBytes(list, cut);
    const std::string damaged =
        "mediary-tool: the media list " + list.string() +
        " is damaged: the file is cut short, as an interrupted save or copy leaves it; ";

    EXPECT_EQ(RunTool({"list", m_resource.string()}, out, err), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(err), damaged + "it is left as it is\n");
    EXPECT_EQ(testsupport::ReadFileBytes(out), "");
    EXPECT_EQ(testsupport::ReadFileBytes(list), cut);

    EXPECT_EQ(RunTool({"add", m_resource.string(), (m_scratch / "p4.png").string()}, out, err), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(out), "added " + (m_scratch / "p4.png").string() + "\n");
    const std::string said = testsupport::ReadFileBytes(err);
    const std::string keptAs = damaged + "it is kept as ";
    ASSERT_EQ(said.rfind(keptAs, 0), 0u) << said;
    const std::string startsNew = " and a new list is started\n";
    ASSERT_TRUE(said.ends_with(startsNew)) << said;
    const fs::path kept =
        said.substr(keptAs.size(), said.size() - keptAs.size() - startsNew.size());
    EXPECT_EQ(kept.parent_path(), m_resource);
    EXPECT_TRUE(kept.filename().string().starts_with("AVFileResource.damaged-")) << kept;
    EXPECT_EQ(testsupport::ReadFileBytes(kept), cut);

    EXPECT_EQ(RunTool({"list", m_resource.string()}, out), 0);
    const std::string listed = testsupport::ReadFileBytes(out);
    EXPECT_NE(listed.find((m_scratch / "p4.png").string()), std::string::npos) << listed;
    EXPECT_EQ(listed.find((m_scratch / "p1.png").string()), std::string::npos) << listed;
    const char* const names[] = {"p1.png", "p2.png", "p3.png", "p4.png"};
    for (std::size_t i = 0; i < media.size(); ++i)
        EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / names[i]), media[i]) << names[i];
}

// A list file that is a link in a circle is named so, not as damaged: add cannot write it and
// adds nothing, list shows nothing, and nothing is moved aside or made in the folder.
TEST_F(ToolTest, AListThatIsALinkInACircleIsNamedSoAndNothingIsMoved) {
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    const fs::path list = m_resource / "AVFileResource.xml";
    fs::create_symlink("loop.xml", list);
    fs::create_symlink("AVFileResource.xml", m_resource / "loop.xml");
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_resource))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();
    const std::string named = "mediary-tool: the media list " + list.string() +
                              " cannot be read: it is a link that leads in a circle; it is left "
                              "as it is\n";
    const fs::path out = m_scratch / "out.txt";
    const fs::path err = m_scratch / "err.txt";
    const std::string dog = (m_scratch / "dog.png").string();
    EXPECT_EQ(RunTool({"add", m_resource.string(), dog}, out, err), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(out), "");
    EXPECT_EQ(testsupport::ReadFileBytes(err),
              "cannot add " + dog + ": " + list.string() +
                  " cannot be written: it is a link that leads in a circle\n");
    EXPECT_EQ(RunTool({"list", m_resource.string()}, out, err), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(out), "");
    EXPECT_EQ(testsupport::ReadFileBytes(err), named);
    EXPECT_EQ(entries(), before);
    ASSERT_TRUE(fs::is_symlink(list));
    EXPECT_EQ(fs::read_symlink(list), "loop.xml");
}

TEST_F(ToolTest, RefusesAListFileOfAnotherNameAndUnknownCommands) {
    const fs::path out = m_scratch / "out.txt";
    EXPECT_EQ(RunTool({"list", (m_scratch / "other.xml").string()}, out), 1);
    EXPECT_EQ(RunTool({"frobnicate"}, out), 2);
}

// A list argument that is neither a folder nor the list file is named with what is there: a
// folder that does not exist is named, not taken for a list file of another name.
TEST_F(ToolTest, AListArgumentThatIsNoListIsNamedWithWhatIsThere) {
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    testsupport::WriteFileBytes(m_scratch / "list.xml", "<AVFileResource/>");
    fs::create_symlink(m_scratch / "gone", m_scratch / "dangling");
    const std::string missing = (m_scratch / "no" / "such").string();
    const std::string dangling = (m_scratch / "dangling").string();
    const struct {
        std::string list;
        std::string said;
    } cases[] = {
        {missing, "mediary-tool: " + missing + ": there is no such folder\n"},
        {dangling, "mediary-tool: " + dangling + ": it is a link to nothing: its target " +
                       (m_scratch / "gone").string() + " does not exist\n"},
        {(m_scratch / "list.xml").string(),
         "mediary-tool: the list file is named AVFileResource.xml (or give its folder)\n"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"add", c.list, (m_scratch / "dog.png").string()},
              std::vector<std::string>{"list", c.list}}) {
            EXPECT_EQ(RunTool(arguments, m_scratch / "out.txt", m_scratch / "err.txt"), 1);
            EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "err.txt"), c.said);
            EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "out.txt"), "");
        }
    }
    EXPECT_FALSE(fs::exists(m_scratch / "no"));
}

// The program folder holds the stock picture the build drew; the thumbnail is that picture at
// the built-in 80 x 60.
TEST_F(ToolTest, SoundFileThumbnailIsTheStockPicture) {
    ASSERT_EQ(testmedia::WriteSound((m_scratch / "song.wav").string(), {}), "");
    const fs::path png = m_scratch / "song.png";
    ASSERT_EQ(RunTool({"thumb", (m_scratch / "song.wav").string(), png.string()}, m_scratch / "o"),
              0);
    PixImage* written = PixCreate();
    PixImage* stock = PixCreate();
    PixImage* expected = PixCreate();
    ASSERT_TRUE(PixLoad(written, WidePath(png).c_str()));
    ASSERT_TRUE(PixLoad(
        stock,
        WidePath(fs::path(PROGRAM_FOLDER) / "AudioThumb" / "AudioThumbnailImage.bmp").c_str()));
    ASSERT_TRUE(PixSetSize(expected, 80, 60, 32) && PixScale(stock, expected, 1));
    ASSERT_EQ(PixWidth(written), 80);
    ASSERT_EQ(PixHeight(written), 60);
    EXPECT_EQ(std::memcmp(PixBits(written), PixBits(expected), 80 * 60 * 4), 0);
    for (PixImage* picture : {written, stock, expected}) PixFree(picture);
}

// A thumbnail that cannot be made is named with the file at fault and its cause.
TEST_F(ToolTest, AThumbnailThatCannotBeMadeNamesTheCause) {
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    const std::string dog = (m_scratch / "dog.png").string();
    const std::string absent = (m_scratch / "absent.png").string();
    const fs::path nowhere = m_scratch / "nowhere";
    const struct {
        std::string file;
        std::string output;
        std::string said;
    } cases[] = {
        {dog, (nowhere / "t.png").string(),
         "cannot make the thumbnail of " + dog + ": " + (nowhere / "t.png").string() +
             " cannot be written: the folder " + nowhere.string() + " does not exist\n"},
        {absent, (m_scratch / "t.png").string(),
         "cannot make the thumbnail of " + absent + ": there is no such file\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            RunTool({"thumb", c.file, c.output}, m_scratch / "out.txt", m_scratch / "err.txt"), 1);
        EXPECT_EQ(testsupport::ReadFileBytes(m_scratch / "err.txt"), c.said);
    }
}

// A list folder without settings names no image-save folder: the scaled copy still goes to the
// user's cache folder, never to the temporary folder.
TEST_F(ToolTest, AddLeavesNoScaledCopyInTheTemporaryFolder) {
    const fs::path temporary = m_scratch / "tmp";
    const fs::path list = m_scratch / "List";
    fs::create_directories(temporary);
    fs::create_directories(list);
    setenv("TMPDIR", temporary.c_str(), 1);
    WriteSolidPicture(m_scratch / "beach.jpg", 2000, 1500, {200, 160, 40, 255});
    const int exit =
        RunTool({"add", (list / "AVFileResource.xml").string(), (m_scratch / "beach.jpg").string()},
                m_scratch / "out.txt");
    unsetenv("TMPDIR");
    ASSERT_EQ(exit, 0);
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(SavedFiles().size(), 1u);
}

// A second run takes the photo's thumbnail from the copy the first run left in the cache: the
// photo, spoilt meanwhile without changing its size or time, is not decoded again.
TEST_F(ToolTest, SecondRunDecodesNoPhotoItHasACopyOf) {
    const fs::path photo = m_scratch / "beach.jpg";
    WritePicture(photo, 2000, 1500, [](int x, int y) { return Pixel{BYTE(x), BYTE(y), 90, 255}; });
    const fs::path first = m_scratch / "first.png";
    const fs::path second = m_scratch / "second.png";
    ASSERT_EQ(RunTool({"thumb", photo.string(), first.string()}, m_scratch / "o"), 0);
    SpoilKeepingSizeAndTime(photo);
    ASSERT_EQ(RunTool({"thumb", photo.string(), second.string()}, m_scratch / "o"), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(second), testsupport::ReadFileBytes(first));
    EXPECT_EQ(SavedFiles().size(), 1u);
}

// Adding photos maps none of the libraries of the picture formats that they are not: libtiff and
// the seven libraries it needs are loaded at the first TIFF picture. The dynamic loader's own
// record of the files it opened tells.
TEST_F(ToolTest, AddingPhotosMapsNoTiffLibrary) {
    WriteSolidPicture(m_scratch / "beach.jpg", 2000, 1500, {200, 160, 40, 255});
    WriteSolidPicture(m_scratch / "dog.png", 64, 48, {20, 60, 200, 255});
    const fs::path record = m_scratch / "loader";
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", record.c_str(), 1);
    const int exit = RunTool({"add", m_resource.string(), (m_scratch / "beach.jpg").string(),
                              (m_scratch / "dog.png").string()},
                             m_scratch / "out.txt");
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    ASSERT_EQ(exit, 0);
    std::string opened;
    for (const auto& entry : fs::directory_iterator(m_scratch.Path()))
        if (entry.path().filename().string().rfind("loader.", 0) == 0)
            opened += testsupport::ReadFileBytes(entry.path());
    ASSERT_NE(opened.find("libturbojpeg"), std::string::npos) << "no loader record";
    for (const char* library : {"libtiff", "libPixaraTiff", "libwebp", "libjbig", "libLerc"})
        EXPECT_EQ(opened.find(library), std::string::npos) << library << " was mapped";
}

}  // namespace
}  // namespace mediarytest
