#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ChildInTheMiddle.h"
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

std::vector<std::string> SortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// How a writer in a child process starts on `target`: true once its temporary holds part of the
// work. The replacement is never freed: the child is killed with it open.
using HalfWrite = bool (*)(const std::string& target);

bool HalfWriteFile(const std::string& target) {
    auto* file = new win::ReplacementFile;
    return file->Open(target) == 0 && file->Write("half of it") == 0;
}

// A folder half filled, with a record kept beside it, as the DVD helper keeps dvdauthor's output.
bool HalfFillFolder(const std::string& target) {
    auto* folder = new win::ReplacementFolder;
    if (folder->Open(target) != 0) return false;
    WriteFileBytes(fs::path(folder->TemporaryPath()) / "part", "half of it");
    WriteFileBytes(folder->TemporaryPath() + ".log", "what it said");
    return true;
}

// A child process in the middle of a save: it has opened a replacement of `target` and written
// part of it, and waits there until it is killed.
class WriterInTheMiddle : public ChildInTheMiddle {
public:
    explicit WriterInTheMiddle(const std::string& target, HalfWrite start = &HalfWriteFile)
        : ChildInTheMiddle(target, start) {}
};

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

// The key changes with every change to the file that a cache of its content must see, stays as
// it is while nothing changes, and is empty where there is nothing to keep: no regular file, or a
// file modified too recently to be told apart from a change to come.
TEST(FileStateKey, ChangesWithTheFileAndIsEmptyWhileItMaySoonChange) {
    ScratchFolder scratch;
    const fs::path file = scratch.Path() / "music.wav";
    int hoursBack = 0;
    const auto settle = [&] {
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() - std::chrono::hours(++hoursBack));
    };
    WriteFileBytes(file, "sound");
    EXPECT_EQ(win::FileStateKey(file.string()), "") << "written just now";
    settle();
    std::string before = win::FileStateKey(file.string());
    ASSERT_NE(before, "");
    EXPECT_EQ(win::FileStateKey(file.string()), before) << "unchanged";

    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"written again at the same size", [&] { WriteFileBytes(file, "noise"), settle(); }},
        {"written again longer", [&] { WriteFileBytes(file, "longer sound"), settle(); }},
        {"its time set", [&] { settle(); }},
        {"replaced by another file of the same size and time",
         [&] {
             const fs::path other = scratch.Path() / "other.wav";
             WriteFileBytes(other, "longer sound");
             fs::last_write_time(other, fs::last_write_time(file));
             fs::rename(other, file);
         }},
    };
    for (const auto& c : cases) {
        c.make();
        const std::string after = win::FileStateKey(file.string());
        EXPECT_NE(after, "") << c.change;
        EXPECT_NE(after, before) << c.change;
        before = after;
    }
    EXPECT_EQ(win::FileStateKey((scratch.Path() / "missing.wav").string()), "");
    EXPECT_EQ(win::FileStateKey(scratch.Path().string()), "") << "a folder";
    EXPECT_EQ(win::FileStateKey(""), "");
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

TEST(ReplaceFileContents, WhatIsNoRegularFileIsRefusedAndKeepsItsKind) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
    fs::create_directory(scratch / "folder");
    EXPECT_EQ(win::ReplaceFileContents(scratch / "pipe", "x"), EINVAL);
    EXPECT_EQ(win::ReplaceFileContents(scratch / "folder", "x"), EISDIR);
    EXPECT_TRUE(fs::is_fifo(scratch / "pipe"));
    EXPECT_TRUE(fs::is_directory(scratch / "folder"));
    EXPECT_EQ(EntryCount(scratch.Path()), 2u);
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

// kill -9 in the middle of a save leaves the temporary file, named after its process; the next
// save of the same target removes it, and leaves alone a temporary whose writer still runs and
// the files that only look like temporaries.
TEST(ReplacementFile, TemporariesOfAKilledWriterGoWithTheNextSave) {
    ScratchFolder scratch;
    const std::string target = scratch / "p.vxp";
    WriteFileBytes(target, "old");
    WriterInTheMiddle killed(target);
    WriterInTheMiddle running(target);
    ASSERT_GT(killed.Pid(), 0);
    ASSERT_GT(running.Pid(), 0);
    const pid_t killedPid = killed.Pid();
    killed.Kill();
    const std::vector<std::string> lookAlikes = {"p.vxp.~12x.abcdef", "p.vxp.~notes",
                                                 "p.vxp.~1.abc",
                                                 "q.vxp.~" + std::to_string(killedPid) + ".abcdef"};
    for (const std::string& name : lookAlikes) WriteFileBytes(scratch / name, "mine");
    const auto temporaryOf = [&](pid_t pid) {
        const std::string prefix = "p.vxp.~" + std::to_string(pid) + ".";
        std::size_t count = 0;
        for (const std::string& name : SortedNames(scratch.Path()))
            count += name.starts_with(prefix) && name.size() == prefix.size() + 6;
        return count;
    };
    ASSERT_EQ(temporaryOf(killedPid), 1u) << "the killed save left its temporary";
    ASSERT_EQ(temporaryOf(running.Pid()), 1u);

    ASSERT_EQ(win::ReplaceFileContents(target, "new"), 0);
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(temporaryOf(killedPid), 0u);
    EXPECT_EQ(temporaryOf(running.Pid()), 1u);
    for (const std::string& name : lookAlikes) EXPECT_EQ(ReadFileBytes(scratch / name), "mine");
    EXPECT_EQ(EntryCount(scratch.Path()), 2u + lookAlikes.size());
}

// A target reached through symbolic links (a relative link to a link in another folder) is
// written where the links lead: the file there gets the new bytes and keeps its permissions, the
// links stay links, and the temporary file is made (and gone) beside the file, not the link.
TEST(ReplacementFile, WritesThroughSymbolicLinksAndKeepsThem) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "projects");
    fs::create_directory(scratch / "desktop");
    const fs::path file = scratch / "projects" / "p.vxp";
    WriteFileBytes(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("../projects/p.vxp", scratch / "desktop" / "link.vxp");
    fs::create_symlink("link.vxp", scratch / "desktop" / "chain.vxp");
    for (const char* name : {"link.vxp", "chain.vxp"}) {
        SCOPED_TRACE(name);
        const fs::path link = scratch / "desktop" / name;
        win::ReplacementFile replacement;
        ASSERT_EQ(replacement.Open(link), 0);
        EXPECT_EQ(fs::path(replacement.TemporaryPath()).parent_path(),
                  fs::canonical(scratch / "projects"));
        ASSERT_EQ(replacement.Write(name), 0);
        ASSERT_EQ(replacement.Commit(), 0);
        EXPECT_EQ(ReadFileBytes(file), name);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ModeOf(file), 0600u);
        EXPECT_EQ(SortedNames(scratch / "projects"), std::vector<std::string>{"p.vxp"});
        EXPECT_EQ(SortedNames(scratch / "desktop"),
                  (std::vector<std::string>{"chain.vxp", "link.vxp"}));
    }
    EXPECT_EQ(fs::read_symlink(scratch / "desktop" / "link.vxp"), "../projects/p.vxp");
}

// A link that leads to nothing, or in a circle, is refused with its own error: the links stay as
// they were and nothing is made anywhere.
TEST(ReplaceFileContents, LinksToNothingOrInACircleAreRefusedAndKept) {
    ScratchFolder scratch;
    fs::create_symlink("gone/p.vxp", scratch / "dangling.vxp");
    fs::create_symlink("missing.vxp", scratch / "to-missing.vxp");
    fs::create_symlink("b.vxp", scratch / "a.vxp");
    fs::create_symlink("a.vxp", scratch / "b.vxp");
    const struct {
        const char* link;
        int error;
    } cases[] = {
        {"dangling.vxp", ENOLINK}, {"to-missing.vxp", ENOLINK}, {"a.vxp", ELOOP}, {"b.vxp", ELOOP}};
    const std::vector<std::string> names = SortedNames(scratch.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(win::ReplaceFileContents(scratch / c.link, "new"), c.error);
        EXPECT_TRUE(fs::is_symlink(scratch / c.link));
    }
    EXPECT_EQ(SortedNames(scratch.Path()), names);
    EXPECT_EQ(fs::read_symlink(scratch / "dangling.vxp"), "gone/p.vxp");
}

// A folder made under a temporary name takes the target's place only on Commit, when the target
// is missing or an empty folder, with a new folder's permissions; a target that holds something
// or is a file is refused before anything is made, and an abandoned folder leaves nothing.
TEST(ReplacementFolder, TakesTheTargetsPlaceOnlyWhenCommittedAndOnlyOverNothing) {
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& target);
        int opened;
        bool commit;
        std::vector<std::string> left;
    } const cases[] = {
        {"missing", [](const fs::path&) {}, 0, true, {"DVD"}},
        {"empty folder",
         [](const fs::path& target) { fs::create_directory(target); },
         0,
         true,
         {"DVD"}},
        {"abandoned", [](const fs::path&) {}, 0, false, {}},
        {"folder with a file",
         [](const fs::path& target) {
             fs::create_directory(target);
             WriteFileBytes(target / "old", "old");
         },
         ENOTEMPTY,
         false,
         {"DVD"}},
        {"file",
         [](const fs::path& target) { WriteFileBytes(target, "old"); },
         ENOTDIR,
         false,
         {"DVD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const fs::path target = scratch / "DVD";
        c.prepare(target);
        {
            win::ReplacementFolder folder;
            ASSERT_EQ(folder.Open(target), c.opened);
            if (c.opened != 0) {
                EXPECT_TRUE(folder.TemporaryPath().empty());
                EXPECT_EQ(folder.Commit(), EBADF);
            } else {
                WriteFileBytes(fs::path(folder.TemporaryPath()) / "VIDEO_TS.IFO", "new");
                EXPECT_FALSE(fs::exists(target / "VIDEO_TS.IFO"));
                if (c.commit) {
                    EXPECT_EQ(folder.Commit(), 0);
                }
            }
        }
        EXPECT_EQ(SortedNames(scratch.Path()), c.left);
        if (c.commit) {
            EXPECT_EQ(ReadFileBytes(target / "VIDEO_TS.IFO"), "new");
            EXPECT_EQ(ModeOf(target), 0755u);
        }
    }
    ::umask(mask);
}

// kill -9 in the middle of a folder's making leaves the temporary folder and the record kept
// beside it; the next replacement of the same folder removes both, and leaves alone a running
// writer's, another target's and the names that only look like temporaries.
TEST(ReplacementFolder, TemporariesOfAKilledWriterGoWithTheNextOne) {
    ScratchFolder scratch;
    const std::string target = scratch / "DVD";
    WriterInTheMiddle killed(target, &HalfFillFolder);
    WriterInTheMiddle running(target, &HalfFillFolder);
    ASSERT_GT(killed.Pid(), 0);
    ASSERT_GT(running.Pid(), 0);
    const pid_t killedPid = killed.Pid();
    killed.Kill();
    const std::vector<std::string> lookAlikes = {"DVD.~notes", "DVD.~1.abc",
                                                 "DVD2.~" + std::to_string(killedPid) + ".abcdef"};
    for (const std::string& name : lookAlikes) {
        fs::create_directory(scratch / name);
        WriteFileBytes(scratch / name / "mine", "mine");
    }
    const auto leftBy = [&](pid_t pid) {
        const std::string prefix = "DVD.~" + std::to_string(pid) + ".";
        std::vector<std::string> names;
        for (const std::string& name : SortedNames(scratch.Path()))
            if (name.starts_with(prefix)) names.push_back(name.substr(prefix.size() + 6));
        return names;
    };
    ASSERT_EQ(leftBy(killedPid), (std::vector<std::string>{"", ".log"}));
    ASSERT_EQ(leftBy(running.Pid()), (std::vector<std::string>{"", ".log"}));

    win::ReplacementFolder folder;
    ASSERT_EQ(folder.Open(target), 0);
    EXPECT_EQ(leftBy(killedPid), std::vector<std::string>{});
    EXPECT_EQ(leftBy(running.Pid()), (std::vector<std::string>{"", ".log"}));
    ASSERT_EQ(folder.Commit(), 0);
    for (const std::string& name : lookAlikes)
        EXPECT_EQ(ReadFileBytes(scratch / name / "mine"), "mine");
    EXPECT_EQ(EntryCount(scratch.Path()), 1u + 2u + lookAlikes.size());
}

// A folder made whole with its mark in it is one a later replacement may take the place of: the
// new folder takes the target's place and the old one goes with everything in it. A folder
// without the mark (or with a folder of the mark's name) is still refused, and so is a marked
// one when the caller names no mark; a mark gone before the commit leaves the target as it is.
TEST(ReplacementFolder, AFolderMarkedAsMadeWholeIsReplacedWhole) {
    ScratchFolder scratch;
    const std::string target = scratch / "DVD";
    const std::string mark = ".made";
    const auto make = [&](const std::string& content) {
        win::ReplacementFolder folder;
        if (const int opened = folder.Open(target, mark)) return opened;
        WriteFileBytes(fs::path(folder.TemporaryPath()) / "VIDEO_TS.IFO", content);
        WriteFileBytes(fs::path(folder.TemporaryPath()) / mark, "");
        return folder.Commit();
    };
    ASSERT_EQ(make("first"), 0);
    EXPECT_EQ(win::ReplacementFolder::CheckTarget(target, mark), 0);
    EXPECT_EQ(win::ReplacementFolder::CheckTarget(target), ENOTEMPTY);
    ASSERT_EQ(make("second"), 0);
    EXPECT_EQ(ReadFileBytes(fs::path(target) / "VIDEO_TS.IFO"), "second");
    EXPECT_EQ(SortedNames(scratch.Path()), std::vector<std::string>{"DVD"});

    {
        win::ReplacementFolder folder;
        ASSERT_EQ(folder.Open(target, mark), 0);
        WriteFileBytes(fs::path(folder.TemporaryPath()) / "VIDEO_TS.IFO", "third");
        fs::remove(fs::path(target) / mark);
        EXPECT_EQ(folder.Commit(), ENOTEMPTY);
    }
    EXPECT_EQ(ReadFileBytes(fs::path(target) / "VIDEO_TS.IFO"), "second");
    EXPECT_EQ(SortedNames(scratch.Path()), std::vector<std::string>{"DVD"});
    fs::create_directory(fs::path(target) / mark);
    EXPECT_EQ(win::ReplacementFolder::CheckTarget(target, mark), ENOTEMPTY);
    EXPECT_EQ(make("fourth"), ENOTEMPTY);
    EXPECT_EQ(ReadFileBytes(fs::path(target) / "VIDEO_TS.IFO"), "second");
}

// The temporaries of a target whose writers were killed go when asked, before any replacement
// of the target opens; a running writer's stay.
TEST(RemoveDeadTemporaries, TakesOnlyWhatKilledWritersLeft) {
    ScratchFolder scratch;
    const std::string target = scratch / "x.iso";
    WriterInTheMiddle killed(target);
    WriterInTheMiddle running(target);
    ASSERT_GT(killed.Pid(), 0);
    ASSERT_GT(running.Pid(), 0);
    killed.Kill();
    ASSERT_EQ(EntryCount(scratch.Path()), 2u);
    win::RemoveDeadTemporaries(target);
    const std::vector<std::string> left = SortedNames(scratch.Path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with("x.iso.~" + std::to_string(running.Pid()) + ".")) << left[0];
}

// A folder's temporaries whose writers were killed go whatever their targets, with the records
// kept beside a temporary folder; a running writer's temporaries and everything not named as a
// temporary stay. The answer names each target whose temporaries went once.
TEST(RemoveDeadTemporariesIn, TakesWhatKilledWritersLeftOfEveryTarget) {
    ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    WriterInTheMiddle killedImage(scratch / "MyDisc (2).iso");
    WriterInTheMiddle killedAgain(scratch / "MyDisc (2).iso");
    WriterInTheMiddle killedFolder(scratch / "MyDisc (3)", &HalfFillFolder);
    WriterInTheMiddle running(scratch / "Other.iso");
    for (const WriterInTheMiddle* writer : {&killedImage, &killedAgain, &killedFolder, &running})
        ASSERT_GT(writer->Pid(), 0);
    const std::string dead = std::to_string(killedImage.Pid());
    const std::vector<std::string> kept = {"Holiday.mp4", "Holiday.mp4.~" + dead + ".ab",
                                           "notes.~" + dead + "x.Ab3dEf", ".~" + dead + ".Ab3dEf"};
    for (const std::string& name : kept) WriteFileBytes(scratch / name, "theirs");
    killedImage.Kill();
    killedAgain.Kill();
    killedFolder.Kill();
    ASSERT_EQ(EntryCount(scratch.Path()), kept.size() + 5);

    std::vector<std::string> targets = win::RemoveDeadTemporariesIn(folder);
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets,
              (std::vector<std::string>{folder + "/MyDisc (2).iso", folder + "/MyDisc (3)"}));
    std::vector<std::string> left = SortedNames(scratch.Path());
    const std::string live = "Other.iso.~" + std::to_string(running.Pid()) + ".";
    ASSERT_EQ(std::erase_if(left, [&](const std::string& name) { return name.starts_with(live); }),
              1u);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(win::RemoveDeadTemporariesIn(folder + "/").empty());
}

// A file set aside keeps its bytes under a name beside it that says why and when; one set aside
// in the same second gets a name of its own, and nothing is ever written over. What is not there,
// or is a folder, is refused and left as it is.
TEST(KeepFileAside, MovesTheFileBesideItselfUnderANameOfItsOwn) {
    ScratchFolder scratch;
    const std::string path = scratch / "AVFileResource.xml";
    std::vector<std::string> kept;
    for (const char* bytes : {"first", "second", "third"}) {
        WriteFileBytes(path, bytes);
        std::string keptPath;
        ASSERT_EQ(win::KeepFileAside(path, "damaged", keptPath), 0);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(fs::path(keptPath).parent_path(), scratch.Path());
        EXPECT_EQ(ReadFileBytes(keptPath), bytes);
        kept.push_back(fs::path(keptPath).filename().string());
    }
    std::vector<std::string> distinct = kept;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 3u);
    const std::regex name(R"(AVFileResource\.damaged-\d{8}-\d{6}(-\d+)?\.xml)");
    for (const std::string& keptName : kept)
        EXPECT_TRUE(std::regex_match(keptName, name)) << keptName;

    std::string keptPath = "unchanged";
    EXPECT_EQ(win::KeepFileAside(path, "damaged", keptPath), ENOENT);
    fs::create_directory(path);
    EXPECT_EQ(win::KeepFileAside(path, "damaged", keptPath), EISDIR);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(EntryCount(scratch.Path()), 4u);
}
