/*
 * Calls the exported logging functions against real files in a scratch folder and compares the
 * bytes that end up on disk. The cases cover where trace lines go, the size cap and rotation,
 * refused arguments, concurrent writers and the program's folder. Time stamps vary from run to
 * run, so the helpers cut them off by their fixed length before texts are compared. Environment
 * variables are set before the first call that reads them, and a run log is opened before a
 * relative default log that should lie beside it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "journa/Journa.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

// The journal is process-wide, as in the program; CTest runs each case in a process of its own.
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

constexpr std::size_t kStampLength = 24;  // "YYYY-MM-DD HH:MM:SS.mmm "

// Splits at LF, so the CR of each line break stays at the end of the string. That is why the
// expected texts below end in "\r".
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// A line shorter than a stamp comes back whole, so a failed comparison shows what was really
// there.
std::string WithoutStamp(const std::string& line) {
    return line.size() >= kStampLength ? line.substr(kStampLength) : line;
}

std::u16string Wide(const std::filesystem::path& path) {
    return win::Utf8ToUtf16(path.string());
}

}  // namespace

TEST(Journa, TracesGoToEnvironmentFileUntilDefaultLogIsNamed) {
    ScratchFolder scratch;
    setenv("QUELLARY_TRACE", (scratch / "early.txt").c_str(), 1);
    EXPECT_EQ(TraceLogOpen(), 1);
    // This text brings its own line break and the later one has none; both must end in exactly one
    // CR LF.
    WriteTrace(u"%s(%u)_%s()_%s\r\n", u"X", 30u, u"C::Op", u"done");

    const std::int32_t run = LogFileCreate(Wide(scratch / "log" / "log0.txt").c_str(), -1, 0, 0);
    ASSERT_GT(run, 0);
    // The relative name must land in the "log" folder of the run log opened just before. From here
    // on traces leave early.txt alone, which the exact comparison of its content confirms.
    ASSERT_EQ(JQLogInit(u"log.txt", -1, -1, 0), 1);
    WriteTrace(u"second %d", 2);

    const auto early = ReadFileBytes(scratch / "early.txt");
    ASSERT_GE(early.size(), kStampLength);
    EXPECT_EQ(early.substr(kStampLength), "X(30)_C::Op()_done\r\n");
    EXPECT_EQ(ReadFileBytes(scratch / "log" / "log.txt").substr(kStampLength), "second 2\r\n");
    LogFileDestroy(run);
}

TEST(Journa, TracesGoNowhereWithoutAnyLog) {
    // Every place a trace could land by default: the state folder, the home folder and the
    // working folder, all inside the scratch folder.
    ScratchFolder scratch;
    for (const char* folder : {"state", "home", "work"})
        std::filesystem::create_directory(scratch / folder);
    unsetenv("QUELLARY_TRACE");
    setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
    const auto working = std::filesystem::current_path();
    // A log opened by a relative path would land in the working folder, so that is moved into the
    // scratch folder for the length of the calls.
    std::filesystem::current_path(scratch / "work");
    EXPECT_EQ(TraceLogOpen(), 0);
    WriteTrace(u"nobody hears this %s", u"line");
    std::filesystem::current_path(working);

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.Path()))
        if (!entry.is_directory()) written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{});
}

TEST(Journa, RelativeDefaultLogWithoutRunLogLiesInStateFolder) {
    ScratchFolder scratch;
    setenv("XDG_STATE_HOME", scratch.Path().c_str(), 1);
    // No LogFileCreate comes before this, so there is no remembered folder and the state folder is
    // used. The "Quellary" folder does not exist yet and has to be created on the way.
    ASSERT_EQ(JQLogInit(u"trace.txt", -1, -1, 0), 1);
    WriteTrace(u"state");
    EXPECT_EQ(WithoutStamp(Lines(scratch / "Quellary" / "trace.txt").at(0)), "state\r");
}

TEST(Journa, RunLogWritesStampedUtf8LinesAndIsEmptiedOnCreate) {
    ScratchFolder scratch;
    const auto path = scratch / "log0.txt";
    // Leftover content that must be gone afterwards: the file is opened with append 0, and exactly
    // two lines are expected.
    testsupport::WriteFileBytes(path, "old run\r\n");
    const std::int32_t handle = LogFileCreate(Wide(path).c_str(), -1, 0, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(LogFileLog(handle, u"Info: Quellary Start... Version: 1.0"), 1);
    EXPECT_EQ(LogFileLog(handle, u"Warning: caf\u00E9"), 1);
    LogFileDestroy(handle);
    EXPECT_EQ(LogFileLog(handle, u"after close"), 0);

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(WithoutStamp(lines[0]), "Info: Quellary Start... Version: 1.0\r");
    // U+00E9 is a single UTF-16 unit and becomes the two UTF-8 bytes C3 A9.
    EXPECT_EQ(WithoutStamp(lines[1]), "Warning: caf\xC3\xA9\r");
    // Spot checks on the stamp's layout: index 4 follows the year and index 13 follows the hour.
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][13], ':');
}

TEST(Journa, SizeCapDropsLinesPastIt) {
    ScratchFolder scratch;
    const std::int32_t handle = LogFileCreate(Wide(scratch / "capped.txt").c_str(), 40, 0, 0);
    EXPECT_EQ(LogFileLog(handle, u"short"), 1);   // 24 + 5 + 2 bytes
    // The first line leaves the file at 31 bytes, and this one needs 24 + 6 + 2 = 32 more, making
    // 63. With keep 0 it is dropped and not rotated.
    EXPECT_EQ(LogFileLog(handle, u"second"), 0);  // would pass 40 bytes
    LogFileDestroy(handle);
    EXPECT_EQ(Lines(scratch / "capped.txt").size(), 1u);
}

// A rotating log never passes its cap: a full file moves to the next older name, the oldest
// kept one is dropped, and a file already past the cap moves at the first line.
TEST(Journa, RotatingLogMovesAFullFileToTheNextName) {
    ScratchFolder scratch;
    const auto path = scratch / "log.txt";
    testsupport::WriteFileBytes(path, std::string(500, 'x'));
    const std::int32_t handle = LogFileCreate(Wide(path).c_str(), 100, 1, 3);
    ASSERT_GT(handle, 0);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(LogFileLog(handle, Wide("line " + std::to_string(n)).c_str()), 1);
    // Each line takes 24 + 6 + 2 bytes: three fit in 100.
    EXPECT_EQ(LogFileLog(handle, std::u16string(90, u'y').c_str()), 0) << "longer than a file";
    // The refused line would take 24 + 90 + 2 = 116 bytes, more than an empty file may hold. Had
    // it caused a rotation, the names checked below would all have moved up by one.
    LogFileDestroy(handle);
    const auto contents = [&](const char* name) {
        std::string text;
        for (const std::string& line : Lines(scratch / name)) text += WithoutStamp(line) + "|";
        return text;
    };
    EXPECT_EQ(contents("log.txt"), "line 6\r|line 7\r|");
    EXPECT_EQ(contents("log.1.txt"), "line 3\r|line 4\r|line 5\r|");
    EXPECT_EQ(contents("log.2.txt"), "line 0\r|line 1\r|line 2\r|");
    // Three rotations have carried the old content from log.txt to the last kept name; a fourth
    // would have dropped it.
    EXPECT_EQ(ReadFileBytes(scratch / "log.3.txt"), std::string(500, 'x'));
    EXPECT_FALSE(std::filesystem::exists(scratch / "log.4.txt"));
    for (const char* name : {"log.txt", "log.1.txt", "log.2.txt"})
        EXPECT_LE(std::filesystem::file_size(scratch / name), 100u) << name;
}

TEST(Journa, UnopenableLogIsRefusedWithoutHarm) {
    // Folders cannot be created under /proc, so the open fails whatever rights the test runs with.
    EXPECT_EQ(LogFileCreate(u"/proc/no/such/folder/log.txt", -1, 0, 0), 0);
    EXPECT_EQ(LogFileCreate(nullptr, -1, 0, 0), 0);
    EXPECT_EQ(JQLogInit(nullptr, -1, -1, 0), 0);
    EXPECT_EQ(LogFileLog(12345, u"unknown handle"), 0);
    LogFileDestroy(12345);
}

TEST(Journa, ConcurrentWritersNeverInterleaveWithinALine) {
    ScratchFolder scratch;
    const std::int32_t handle = LogFileCreate(Wide(scratch / "threads.txt").c_str(), -1, 0, 0);
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([handle, t] {
            // Each thread repeats a letter of its own, 'a' to 'h', so a line mixed from two
            // writers would contain a second letter.
            const std::u16string line(200, static_cast<char16_t>(u'a' + t));
            for (int i = 0; i < 100; ++i) LogFileLog(handle, line.c_str());
        });
    }
    for (auto& writer : writers) writer.join();
    LogFileDestroy(handle);

    const auto lines = Lines(scratch / "threads.txt");
    // 8 threads with 100 lines each; a lost or split line would change the count.
    ASSERT_EQ(lines.size(), 800u);
    for (const auto& line : lines) {
        const std::string text = WithoutStamp(line);
        ASSERT_EQ(text.size(), 201u);
        // The text is 200 equal letters and the CR, so the first character that differs must be at
        // index 200.
        EXPECT_EQ(text.find_first_not_of(text[0]), 200u);  // only the CR differs
    }
}

TEST(Journa, AppFolderIsTheProgramsFolderCutSafely) {
    char16_t buffer[512];
    const std::int32_t length = GetAppFolder(buffer, 512);
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(win::Utf16ToUtf8(buffer), expected);
    // Compares UTF-16 units with UTF-8 bytes, which agree as long as the program's path is plain
    // ASCII.
    EXPECT_EQ(std::size_t(length), expected.size());
    EXPECT_NE(buffer[length - 1], u'/');

    char16_t small[5];
    // Five units hold four characters and the terminator; the path has to be at least four
    // characters long for this to come out.
    EXPECT_EQ(GetAppFolder(small, 5), 4);
    EXPECT_EQ(std::u16string(small), win::Utf8ToUtf16(expected.substr(0, 4)));
    EXPECT_EQ(GetAppFolder(small, 0), 0);
    EXPECT_EQ(GetAppFolder(nullptr, 10), 0);
}
