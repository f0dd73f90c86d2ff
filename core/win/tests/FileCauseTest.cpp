#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "testsupport/ScratchFolder.h"
#include "win/filecause.h"

namespace fs = std::filesystem;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;
using win::FileCause;

namespace {

class FileCauseTest : public ::testing::Test {
protected:
    FileCauseTest() {
        WriteFileBytes(Path("file"), "x");
        fs::create_directory(Path("folder"));
        EXPECT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
        fs::create_symlink(Path("gone"), Path("dangling"));
        fs::create_symlink(Path("loop-b"), Path("loop-a"));
        fs::create_symlink(Path("loop-a"), Path("loop-b"));
        fs::create_symlink("file", Path("link"));
    }

    std::string Path(const std::string& name) const { return (scratch / name).string(); }

    ScratchFolder scratch;
};

// What is at the path names the cause, for reading and for writing alike; the link a path is
// is named where the cause lies beyond it.
TEST_F(FileCauseTest, TheEntryAtThePathNamesTheCause) {
    const struct {
        std::string path;
        FileCause read;
        FileCause write;
        std::string text;  // of the write's cause
    } cases[] = {
        {Path("file"), FileCause::None, FileCause::None, ""},
        {Path("link"), FileCause::None, FileCause::None, ""},
        {Path("absent"), FileCause::NoSuchFile, FileCause::None, ""},
        {Path("folder"), FileCause::IsFolder, FileCause::IsFolder, "it is a folder, not a file"},
        {Path("pipe"), FileCause::NotAFile, FileCause::NotAFile,
         "it is not a file but a device, pipe or socket"},
        {"/dev/null", FileCause::NotAFile, FileCause::NotAFile,
         "it is not a file but a device, pipe or socket"},
        {Path("dangling"), FileCause::LinkToNothing, FileCause::LinkToNothing,
         "it is a link to nothing: its target " + Path("gone") + " does not exist"},
        {Path("loop-a"), FileCause::LinkLoop, FileCause::LinkLoop,
         "it is a link that leads in a circle"},
        {Path("absent/new"), FileCause::NoSuchFile, FileCause::FolderMissing,
         "the folder " + Path("absent") + " does not exist"},
        {Path("file/new"), FileCause::NoSuchFile, FileCause::FolderIsNoFolder,
         Path("file") + " is not a folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::ReadProblem(c.path).cause, c.read) << c.path;
        const win::FileProblem written = win::WriteProblem(c.path);
        EXPECT_EQ(written.cause, c.write) << c.path;
        EXPECT_EQ(win::FileProblemText(written), c.text) << c.path;
    }
    EXPECT_EQ(win::ReadProblem(Path("absent"), true).cause, FileCause::NoSuchFolder);
    EXPECT_EQ(win::ReadProblem(Path("file"), true).cause, FileCause::NotAFolder);
    EXPECT_EQ(win::ReadProblem(Path("folder"), true).cause, FileCause::None);
}

// A write's error number names what the path cannot show (a full disk, a folder mounted
// read-only or closed to the writer), about the folder the file goes into: through a link, the
// folder of the file it leads to.
TEST_F(FileCauseTest, TheWritesErrorNumberNamesTheFolderItFailedIn) {
    const std::string folder = scratch.Path().string();
    const struct {
        std::string path;
        int error;
        std::string text;
    } cases[] = {
        {Path("new"), ENOSPC, "the disk holding " + folder + " is full"},
        {Path("new"), EDQUOT, "the disk holding " + folder + " is full"},
        {Path("new"), EROFS, "the folder " + folder + " is read-only"},
        {Path("new"), EACCES, "you may not write into the folder " + folder},
        {Path("new"), ENAMETOOLONG, ""},
        {Path("link"), EROFS,
         "the folder " + folder + " is read-only; it is a link to " + Path("file")},
        {Path("dangling"), ENOSPC,
         "it is a link to nothing: its target " + Path("gone") + " does not exist"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::FileProblemText(win::WriteProblem(c.path, c.error)), c.text) << c.error;
}

// A file lies inside a folder when its own folder is that folder or below it, however the path
// reaches there; a folder whose name only begins like it is another folder.
TEST_F(FileCauseTest, AFileLiesInsideTheFolderItsPathLeadsInto) {
    fs::create_directories(Path("folder/sub"));
    fs::create_directory(Path("folder2"));
    fs::create_symlink(Path("folder/sub"), Path("into"));
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {Path("folder/x.iso"), true},     {Path("folder/sub/x.iso"), true},
        {Path("folder/new/x.iso"), true}, {Path("into/x.iso"), true},
        {Path("folder2/x.iso"), false},   {Path("x.iso"), false},
        {Path("folder/../x.iso"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win::LiesInside(c.path, Path("folder")), c.inside) << c.path;
}

}  // namespace

// An output is its input when it is the same file, however its path reaches it: another
// spelling, a link, a hard link; a file with the same content, a name not there yet and a link to
// nothing are other files.
TEST_F(FileCauseTest, AnOutputIsItsInputByWhatItIsNotByItsSpelling) {
    fs::create_directories(Path("folder/sub"));
    fs::create_hard_link(Path("file"), Path("hard"));
    fs::create_symlink(Path("folder"), Path("into"));
    WriteFileBytes(Path("twin"), "x");
    const struct {
        std::string output;
        bool same;
    } cases[] = {
        {Path("file"), true},
        {Path("folder/../file"), true},
        {Path("into/sub/../../file"), true},
        {Path("folder/sub/../../file"), true},
        {Path("link"), true},
        {Path("hard"), true},
        {Path("twin"), false},
        {Path("new"), false},
        {Path("dangling"), false},
        {Path("loop-a"), false},
        {Path("folder"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win::IsSameFile(c.output, Path("file")), c.same) << c.output;
        EXPECT_EQ(win::IsSameFile(Path("file"), c.output), c.same) << c.output;
    }
    EXPECT_FALSE(win::IsSameFile(Path("gone"), Path("gone")));
}
