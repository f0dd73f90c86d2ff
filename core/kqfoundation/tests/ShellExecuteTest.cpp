/*
 * Runs WideShellExecute against a fake xdg-open and checks both its answer and what was started:
 * 33 for an opened web address or existing path, 5 for a refused request, 2 for a missing file, 0
 * when the opener is absent or fails. Each test gets its own scratch folder with the fake in it,
 * and the fake leaves a log that Received waits for. PATH, FAKE_LOG and the replaced opener hold
 * for the whole process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

// A fake xdg-open first on PATH that writes its argument count and arguments, one a line.
class ShellExecute : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(scratch / "bin");
        // The log is written under another name and then moved, so that Received never finds it
        // half written.
        WriteFileBytes(scratch / "bin/xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$FAKE_LOG.part\"\n"
                       "mv \"$FAKE_LOG.part\" \"$FAKE_LOG\"\n");
        std::filesystem::permissions(scratch / "bin/xdg-open", std::filesystem::perms::owner_all);
        ::setenv("PATH", ((scratch / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
        ::setenv("FAKE_LOG", log.c_str(), 1);
    }

    // What the fake received, or "" when it did not run within a few seconds.
    std::string Received() {
        for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!std::filesystem::exists(log)) return "";
        std::string received = ReadFileBytes(log);
        // Removed so that the next call waits for a new run and does not read this one again.
        std::filesystem::remove(log);
        return received;
    }

    // Must stand before log, whose initial value is built from it: members are set up in the order
    // they are declared.
    ScratchFolder scratch;
    std::filesystem::path log = scratch / "received.txt";
};

TEST_F(ShellExecute, OpensWebAddressesAndExistingPathsAsOneArgument) {
    WriteFileBytes(scratch / "my video.mp4", "");
    // The space in the name would show as a count of 2 if the path were split on its way.
    const std::string video = (scratch / "my video.mp4").string();
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("https://example.com/a?b=c&d=e")},
        {QStringLiteral("open"), QStringLiteral("http://example.com/")},
        {QStringLiteral("OPEN"), QStringLiteral("HTTPS://EXAMPLE.COM")},
        {QString(), QString::fromStdString(video)},
    };
    for (const auto& [verb, file] : cases) {
        EXPECT_EQ(WideShellExecute(0, verb, file, QString(), QString(), 1), 33)
            << file.toStdString();
        EXPECT_EQ(Received(), "1\n" + file.toStdString() + "\n");
    }
}

TEST_F(ShellExecute, RefusesEverythingElseWithoutStartingAnything) {
    // Other schemes, relative paths, an address with no host or with white space in it, and verbs
    // other than open get 5, even where the target itself would do, as with "print".
    const std::pair<QString, QString> refused[] = {
        {QString(), QStringLiteral("file:///etc/passwd")},
        {QString(), QStringLiteral("javascript:alert(1)")},
        {QString(), QStringLiteral("relative/path.txt")},
        {QString(), QStringLiteral("-x")},
        {QString(), QStringLiteral("http://")},
        {QString(), QStringLiteral("https://a b")},
        {QString(), QStringLiteral("https://a\nb")},
        {QStringLiteral("print"), QStringLiteral("https://example.com")},
        {QStringLiteral("runas"), QStringLiteral("/bin/sh")},
    };
    for (const auto& [verb, file] : refused) {
        EXPECT_EQ(WideShellExecute(0, verb, file, QString(), QString(), 1), 5)
            << file.toStdString();
    }
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("https://example.com"),
                               QStringLiteral("--arg"), QString(), 1),
              5);
    EXPECT_EQ(
        WideShellExecute(0, QString(), QString::fromStdString((scratch / "missing.txt").string()),
                         QString(), QString(), 1),
        2);
    // The opener runs on its own, so one started by mistake gets time to leave its log before the
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(ShellExecute, AnswersZeroWhenThereIsNoOpener) {
    ::setenv("PATH", (scratch / "nowhere").c_str(), 1);
    // The system folders are off PATH as well, so a real xdg-open there is not found.
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("https://example.com"), QString(),
                               QString(), 1),
              0);
}

// A replaced opener takes the argument instead of xdg-open and answers for it; taking it out puts
// xdg-open back.
TEST_F(ShellExecute, AReplacedOpenerTakesTheArgumentAndStartsNothing) {
    std::vector<std::string> taken;
    bool answer = true;
    // The opener uses taken and answer by reference, so it has to be taken out before this test
    // returns. The empty result shows that none was set before.
    const TShellOpener previous = SetShellOpener([&](const std::string& argument) {
        taken.push_back(argument);
        return answer;
    });
    EXPECT_FALSE(previous);
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("https://example.com/\u00e9"),
                               QString(), QString(), 1),
              33);
    answer = false;
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("http://example.org"), QString(),
                               QString(), 1),
              0);
    // Refused before the opener is asked: the answer is 5, not the 0 its false would give, and
    // taken gets no third entry.
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("file:///etc/passwd"), QString(),
                               QString(), 1),
              5);
    EXPECT_EQ(taken,
              (std::vector<std::string>{"https://example.com/\xc3\xa9", "http://example.org"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(log));

    EXPECT_TRUE(SetShellOpener(nullptr));
    EXPECT_EQ(WideShellExecute(0, QString(), QStringLiteral("https://example.net"), QString(),
                               QString(), 1),
              33);
    EXPECT_EQ(Received(), "1\nhttps://example.net\n");
}

}  // namespace
