#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildInTheMiddle.h"
#include "testsupport/ScratchFolder.h"
#include "win/filecontents.h"
#include "win/writerlock.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ScratchFolder;

namespace {

// Takes the lock of `target` in a child; the lock is never let go: the child is killed holding it.
bool HoldLock(const std::string& target) {
    return (new win::WriterLock)->Acquire(target, 0ms) == 0;
}

}  // namespace

// A writer that finds the lock held waits, then gives up naming the holder: another writer of
// this process as well as another process. A killed holder leaves nothing locked; a writer that
// lets go leaves no lock file.
TEST(WriterLock, AHeldLockIsNamedAndAKilledHolderLeavesItFree) {
    ScratchFolder scratch;
    const std::string target = (scratch / "list.xml").string();
    const std::string self = "WinTest (process " + std::to_string(::getpid()) + ")";
    enum class Holder { ThisProcess, AnotherProcess, AKilledProcess };
    for (const Holder holder :
         {Holder::ThisProcess, Holder::AnotherProcess, Holder::AKilledProcess}) {
        SCOPED_TRACE(static_cast<int>(holder));
        win::WriterLock here;
        std::unique_ptr<ChildInTheMiddle> child;
        std::string named = self;
        if (holder == Holder::ThisProcess) {
            ASSERT_EQ(here.Acquire(target, 0ms), 0);
        } else {
            child = std::make_unique<ChildInTheMiddle>(target, &HoldLock);
            ASSERT_GT(child->Pid(), 0);
            named = "WinTest (process " + std::to_string(child->Pid()) + ")";
        }
        const bool killed = holder == Holder::AKilledProcess;
        if (killed) {
            child->Kill();
            EXPECT_TRUE(fs::exists(target + ".lock")) << "left by the killed holder";
        }

        win::WriterLock writer;
        const int result = writer.Acquire(target, 20ms);
        if (killed) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(writer.Held());
        } else {
            EXPECT_EQ(result, EWOULDBLOCK);
            EXPECT_FALSE(writer.Held());
            EXPECT_EQ(writer.Holder(), named);
        }
        writer.Release();
        here.Release();
        if (holder == Holder::AnotherProcess) {
            child.reset();  // killed while it holds the lock: its lock file stays
            fs::remove(target + ".lock");
        }
        EXPECT_FALSE(fs::exists(target + ".lock"));
    }
}

// Writers on several threads, each adding one to a count kept in a file, read and write it back
// under the lock: no addition is lost, also when half of them reach the file through a link in
// another folder.
TEST(WriterLock, WritersThatHoldItLoseNoChange) {
    for (const bool throughALink : {false, true}) {
        SCOPED_TRACE(throughALink ? "half through a link" : "all through the file");
        ScratchFolder scratch;
        const std::string target = (scratch / "count").string();
        fs::create_directory(scratch / "other");
        const std::string link = (scratch / "other" / "count").string();
        fs::create_symlink("../count", link);
        ASSERT_EQ(win::ReplaceFileContents(target, "0", win::Durability::Unflushed), 0);
        constexpr int kThreads = 8;
        constexpr int kRounds = 25;
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&, path = throughALink && t % 2 ? link : target] {
                for (int round = 0; round < kRounds; ++round) {
                    win::WriterLock lock;
                    ASSERT_EQ(lock.Acquire(path, 60s), 0);
                    std::string count;
                    ASSERT_EQ(win::ReadFileContents(path, 64, count), 0);
                    ASSERT_EQ(win::ReplaceFileContents(path, std::to_string(std::stoi(count) + 1),
                                                       win::Durability::Unflushed),
                              0);
                }
            });
        for (std::thread& writer : writers) writer.join();
        std::string count;
        ASSERT_EQ(win::ReadFileContents(target, 64, count), 0);
        EXPECT_EQ(count, std::to_string(kThreads * kRounds));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_FALSE(fs::exists(target + ".lock"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".lock")));
    }
}

// A link is locked at the file it leads to: a writer through the link waits for the holder of
// the file and names it, and its lock file lies beside the file. A link that leads to nothing or
// in a circle has no file to lock: it is refused, and no lock file is made.
TEST(WriterLock, ALinkIsLockedAtTheFileItLeadsTo) {
    ScratchFolder scratch;
    const std::string target = (scratch / "list.xml").string();
    ASSERT_EQ(win::ReplaceFileContents(target, "list", win::Durability::Unflushed), 0);
    fs::create_directory(scratch / "other");
    const std::string link = (scratch / "other" / "list.xml").string();
    fs::create_symlink(target, link);
    win::WriterLock holder;
    ASSERT_EQ(holder.Acquire(target, 0ms), 0);
    win::WriterLock writer;
    EXPECT_EQ(writer.Acquire(link, 20ms), EWOULDBLOCK);
    EXPECT_EQ(writer.Holder(), "WinTest (process " + std::to_string(::getpid()) + ")");
    holder.Release();
    ASSERT_EQ(writer.Acquire(link, 0ms), 0);
    EXPECT_TRUE(fs::exists(target + ".lock"));
    EXPECT_EQ(holder.Acquire(target, 0ms), EWOULDBLOCK);
    writer.Release();

    fs::create_symlink("loop-b", scratch / "loop-a");
    fs::create_symlink("loop-a", scratch / "loop-b");
    fs::create_symlink("gone", scratch / "dangling");
    const std::pair<const char*, int> refused[] = {{"loop-a", ELOOP}, {"dangling", ENOLINK}};
    for (const auto& [name, error] : refused) {
        EXPECT_EQ(writer.Acquire((scratch / name).string(), 0ms), error) << name;
        EXPECT_FALSE(writer.Held());
    }
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(scratch.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"dangling", "list.xml", "list.xml", "loop-a",
                                              "loop-b", "other"}));
}
