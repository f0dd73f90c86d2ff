#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "testsupport/ScratchFolder.h"
#include "win/filecontents.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// The names in the folder, so that a test sees a temporary file left behind.
std::size_t EntryCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

}  // namespace

TEST(ReadFileContents, ReadsUpToTheCapAndRefusesOneByteMore) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "ten", "0123456789");
    std::string bytes = "old";
    EXPECT_EQ(win::ReadFileContents(scratch / "ten", 10, bytes), 0);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(win::ReadFileContents(scratch / "ten", 9, bytes), EFBIG);
    EXPECT_TRUE(bytes.empty());
}

TEST(ReadFileContents, RefusesWhatIsNoRegularFileWithoutWaiting) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
    std::string bytes = "old";
    EXPECT_EQ(win::ReadFileContents(scratch / "pipe", 100, bytes), EINVAL);
    EXPECT_EQ(win::ReadFileContents(scratch.Path(), 100, bytes), EISDIR);
    EXPECT_EQ(win::ReadFileContents(scratch / "missing", 100, bytes), ENOENT);
    EXPECT_TRUE(bytes.empty());
}

TEST(ReplaceFileContents, NewFileGetsTheUmaskPermissions) {
    ScratchFolder scratch;
    const mode_t previous = ::umask(027);
    const int error = win::ReplaceFileContents(scratch / "new.txt", "fresh");
    ::umask(previous);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(ReadFileBytes(scratch / "new.txt"), "fresh");
    EXPECT_EQ(ModeOf(scratch / "new.txt"), 0640u);
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
}

TEST(ReplaceFileContents, PrivateFileStaysPrivate) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "private.txt", "secret");
    fs::permissions(scratch / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(win::ReplaceFileContents(scratch / "private.txt", "changed"), 0);
    EXPECT_EQ(ReadFileBytes(scratch / "private.txt"), "changed");
    EXPECT_EQ(ModeOf(scratch / "private.txt"), 0600u);
}

TEST(ReplaceFileContents, OwnerAndGroupAreKeptWhereThisProcessMayGiveThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    ScratchFolder scratch;
    WriteFileBytes(scratch / "theirs.txt", "old");
    ASSERT_EQ(::chown((scratch / "theirs.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(win::ReplaceFileContents(scratch / "theirs.txt", "new"), 0);
    struct stat info {};
    ASSERT_EQ(::stat((scratch / "theirs.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

TEST(ReplaceFileContents, FailedReplacementKeepsTheOldFileAndLeavesNothingBehind) {
    ScratchFolder scratch;
    EXPECT_EQ(win::ReplaceFileContents(scratch / "no-folder" / "file.txt", "x"), ENOENT);
    EXPECT_EQ(win::ReplaceFileContents("", "x"), ENOENT);
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(scratch / "taken");
    WriteFileBytes(scratch / "taken" / "inside", "kept");
    EXPECT_NE(win::ReplaceFileContents(scratch / "taken", "x"), 0);
    EXPECT_EQ(ReadFileBytes(scratch / "taken" / "inside"), "kept");
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
}

TEST(ReplacementFile, PiecesArriveTogetherOnlyOnCommit) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "list.txt", "old");
    {
        win::ReplacementFile file;
        ASSERT_EQ(file.Open(scratch / "list.txt"), 0);
        ASSERT_EQ(file.Write("one "), 0);
        ASSERT_EQ(file.Write("two"), 0);
        EXPECT_EQ(ReadFileBytes(scratch / "list.txt"), "old");
        EXPECT_EQ(file.Commit(), 0);
    }
    EXPECT_EQ(ReadFileBytes(scratch / "list.txt"), "one two");
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
}

TEST(ReplacementFile, AnAbandonedReplacementChangesNothing) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "list.txt", "old");
    {
        win::ReplacementFile file;
        ASSERT_EQ(file.Open(scratch / "list.txt"), 0);
        ASSERT_EQ(file.Write("half"), 0);
    }
    EXPECT_EQ(ReadFileBytes(scratch / "list.txt"), "old");
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
    win::ReplacementFile unopened;
    EXPECT_EQ(unopened.Write("x"), EBADF);
    EXPECT_EQ(unopened.Commit(), EBADF);
}
