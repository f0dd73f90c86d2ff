#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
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
// under the lock: no addition is lost.
TEST(WriterLock, WritersThatHoldItLoseNoChange) {
    ScratchFolder scratch;
    const std::string target = (scratch / "count").string();
    ASSERT_EQ(win::ReplaceFileContents(target, "0", win::Durability::Unflushed), 0);
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                win::WriterLock lock;
                ASSERT_EQ(lock.Acquire(target, 60s), 0);
                std::string count;
                ASSERT_EQ(win::ReadFileContents(target, 64, count), 0);
                ASSERT_EQ(win::ReplaceFileContents(target, std::to_string(std::stoi(count) + 1),
                                                   win::Durability::Unflushed),
                          0);
            }
        });
    for (std::thread& writer : writers) writer.join();
    std::string count;
    ASSERT_EQ(win::ReadFileContents(target, 64, count), 0);
    EXPECT_EQ(count, std::to_string(kThreads * kRounds));
    EXPECT_FALSE(fs::exists(target + ".lock"));
}
