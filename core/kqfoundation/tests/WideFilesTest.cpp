/*
 * Runs the file helpers against real files and checks that Windows-style calls work on a POSIX
 * system: share modes, attribute bits, move flags, file times and deletions put off to the next
 * start. Tests that touch the disk work in a ScratchFolder, turn its paths into QString through
 * Wide, and often look at the disk directly to confirm what a helper reports. Held closes the
 * handles that open and create return, so a hold lasts as long as its scope. Some tests change
 * environment variables such as TZ or TMPDIR, which the whole process shares.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

QString Wide(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Holds a handle for a test's length.
class Held {
public:
    explicit Held(int handle) : m_handle(handle) {}
    ~Held() {
        // A negative handle stands for a failed open and owns nothing to close.
        if (m_handle >= 0) ::close(m_handle);
    }
    int Get() const { return m_handle; }

private:
    int m_handle;
};

TEST(WideFiles, IsFileInUseSeesAFileHeldWithoutReadSharing) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "f.txt", "x");
    const QString file = Wide(scratch / "f.txt");
    // A folder, a missing file and a blank name count as not in use rather than as errors.
    EXPECT_FALSE(IsFileInUse(Wide(scratch.Path())));
    EXPECT_FALSE(IsFileInUse(Wide(scratch / "missing.txt")));
    EXPECT_FALSE(IsFileInUse(QStringLiteral("   ")));
    EXPECT_FALSE(IsFileInUse(file));
    // A hold counts as use when it keeps other readers out: fmShareExclusive, fmShareDenyRead and
    // no share flag at all give true. fmShareDenyWrite and fmShareDenyNone leave reading open and
    // give false.
    const std::pair<std::uint32_t, bool> holds[] = {
        {fmOpenRead | fmShareExclusive, true},  {fmOpenReadWrite, true},
        {fmOpenRead | fmShareDenyRead, true},   {fmOpenRead | fmShareDenyWrite, false},
        {fmOpenWrite | fmShareDenyNone, false},
    };
    for (const auto& [mode, inUse] : holds) {
        // The handle closes at the end of each round, so one hold does not affect the next.
        Held held(WideFileOpen(file, mode));
        ASSERT_GE(held.Get(), 0) << mode;
        EXPECT_EQ(IsFileInUse(file), inUse) << mode;
    }
    // Creating takes no share mode, and the new handle keeps readers out like an exclusive open.
    Held created(WideFileCreate(file));
    EXPECT_TRUE(IsFileInUse(file));
}

TEST(WideFiles, AFifoNeverHoldsTheCaller) {
    ScratchFolder scratch;
    // Opening a FIFO for reading normally blocks until a writer appears. There is no writer here,
    // so a blocking open would hang the test.
    ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0600), 0);
    const QString pipe = Wide(scratch / "pipe");
    EXPECT_FALSE(IsFileInUse(pipe));
    Held reader(WideFileOpen(pipe, fmOpenRead | fmShareDenyNone));
    EXPECT_GE(reader.Get(), 0);
}

TEST(WideFiles, CreateNeitherOpensNorEmptiesAFileOthersHold) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "f.txt", "kept");
    const QString file = Wide(scratch / "f.txt");
    {
        // This reader admits other readers but no writers, so the create must fail, and it must do
        // so before it truncates: the contents are still there afterwards.
        Held reader(WideFileOpen(file, fmOpenRead | fmShareDenyWrite));
        EXPECT_EQ(WideFileCreate(file), INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadFileBytes(scratch / "f.txt"), "kept");
    }
    // With the reader closed, the same call succeeds and empties the file.
    Held created(WideFileCreate(file));
    ASSERT_GE(created.Get(), 0);
    EXPECT_EQ(ReadFileBytes(scratch / "f.txt"), "");
    EXPECT_EQ(WideFileCreate(Wide(scratch / "no/such/folder.txt")), INVALID_HANDLE_VALUE);
    EXPECT_EQ(WideFileOpen(file, 3), INVALID_HANDLE_VALUE);
    EXPECT_EQ(WideFileOpen(Wide(scratch / "missing"), fmOpenRead), INVALID_HANDLE_VALUE);
    // Close-on-exec keeps the handle from passing to a program started by exec, where it would
    // stay open beyond the caller's control.
    EXPECT_NE(::fcntl(created.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(WideFiles, AttributesNameFoldersHiddenAndReadOnlyEntries) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "plain.txt", "");
    WriteFileBytes(scratch / ".hidden", "");
    WriteFileBytes(scratch / "locked.txt", "");
    std::filesystem::permissions(scratch / "locked.txt", std::filesystem::perms::owner_read);
    // These are Windows attribute bits: 0x20 archive, 0x02 hidden, 0x01 read-only. A leading dot
    // means hidden, so ".hidden" gives 0x20 + 0x02 = 0x22; a file its owner cannot write gives
    // 0x20 + 0x01 = 0x21. A missing file gives -1, not 0, which would read as "no attributes".
    const std::pair<std::string, std::int32_t> cases[] = {
        {"plain.txt", 0x20}, {".hidden", 0x22}, {"locked.txt", 0x21}, {"missing", -1}};
    for (const auto& [name, attributes] : cases) {
        EXPECT_EQ(WideFileGetAttr(Wide(scratch / name)), attributes) << name;
    }
    // A folder has 0x10 alone, without the archive bit.
    EXPECT_EQ(WideFileGetAttr(Wide(scratch.Path())), 0x10);
    EXPECT_TRUE(WideFileExists(Wide(scratch / "plain.txt")));
    EXPECT_FALSE(WideFileExists(Wide(scratch.Path())));
    EXPECT_FALSE(WideFileExists(Wide(scratch / "missing")));
}

TEST(WideFiles, DeleteTakesFilesOnly) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "f", "");
    std::filesystem::create_directory(scratch / "d");
    EXPECT_TRUE(WideDeleteFile(Wide(scratch / "f")));
    // The first call already removed the file, so deleting a missing one reports false.
    EXPECT_FALSE(WideDeleteFile(Wide(scratch / "f")));
    EXPECT_FALSE(WideDeleteFile(Wide(scratch / "d")));
    EXPECT_TRUE(std::filesystem::exists(scratch / "d"));
}

TEST(WideFiles, MoveReplacesOnlyWhenAsked) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "a", "A");
    WriteFileBytes(scratch / "b", "B");
    // Flags of 0 refuse an existing target and must leave both files as they were.
    EXPECT_FALSE(WideMoveFile(Wide(scratch / "a"), Wide(scratch / "b"), 0));
    EXPECT_EQ(ReadFileBytes(scratch / "a"), "A");
    EXPECT_EQ(ReadFileBytes(scratch / "b"), "B");
    EXPECT_TRUE(WideMoveFile(Wide(scratch / "a"), Wide(scratch / "b"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(std::filesystem::exists(scratch / "a"));
    EXPECT_EQ(ReadFileBytes(scratch / "b"), "A");
    EXPECT_TRUE(WideMoveFile(Wide(scratch / "b"), Wide(scratch / "c"), 0));
    // An empty target is refused without the delay flag, and the source stays in place.
    EXPECT_FALSE(WideMoveFile(Wide(scratch / "c"), QString(), 0));
    EXPECT_TRUE(std::filesystem::exists(scratch / "c"));
}

TEST(WideFiles, MoveCopiesAcrossFileSystemsOnlyWithTheCopyFlag) {
    ScratchFolder scratch;
    struct stat here {
    }, shm{};
    // A rename cannot cross file systems, so the test needs two different devices. It skips itself
    // when both paths share one or when either cannot be examined.
    if (::stat(scratch.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    // The target lies outside the scratch folder, so the process ID keeps parallel runs apart and
    // the test removes the file itself.
    const std::filesystem::path target =
        std::filesystem::path("/dev/shm") / ("kqfile-move-" + std::to_string(::getpid()));
    // 3 << 20 is 3,145,728 bytes; the comparison after the move covers the whole content, not just
    // the size.
    WriteFileBytes(scratch / "big", std::string(3 << 20, 'q'));
    EXPECT_FALSE(WideMoveFile(Wide(scratch / "big"), Wide(target), 0));
    EXPECT_TRUE(WideMoveFile(Wide(scratch / "big"), Wide(target), MOVEFILE_COPY_ALLOWED));
    EXPECT_FALSE(std::filesystem::exists(scratch / "big"));
    EXPECT_EQ(ReadFileBytes(target), std::string(3 << 20, 'q'));
    std::filesystem::remove(target);
}

TEST(WideFiles, DelayedDeletionIsListedAndDoneAtTheNextStart) {
    ScratchFolder scratch;
    ::setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    WriteFileBytes(scratch / "doomed", "");
    WriteFileBytes(scratch / "also doomed", "");
    // An empty target with the delay flag merely records the file, which stays on disk until
    // ProcessPendingDeletes runs.
    EXPECT_TRUE(WideMoveFile(Wide(scratch / "doomed"), QString(), MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(
        WideMoveFile(Wide(scratch / "also doomed"), QString(), MOVEFILE_DELAY_UNTIL_REBOOT));
    // A missing file is refused at once and not listed, which is why the count below is 2 and not
    // 3.
    EXPECT_FALSE(
        WideMoveFile(Wide(scratch / "never there"), QString(), MOVEFILE_DELAY_UNTIL_REBOOT));
    EXPECT_TRUE(std::filesystem::exists(scratch / "doomed"));
    EXPECT_EQ(PendingDeletesPath(), Wide(scratch / "state/Quellary/PendingDeletes.txt"));
    EXPECT_EQ(ProcessPendingDeletes(), 2);
    EXPECT_FALSE(std::filesystem::exists(scratch / "doomed"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "also doomed"));
    // The list goes away once it is processed, so a second run finds nothing to do and returns 0.
    EXPECT_FALSE(std::filesystem::exists(scratch / "state/Quellary/PendingDeletes.txt"));
    EXPECT_EQ(ProcessPendingDeletes(), 0);
}

TEST(WideFiles, TempPathFollowsTmpdirWithATrailingSlash) {
    ::setenv("TMPDIR", "/var/tmp/quellary-test", 1);
    // The slash is added because callers can then append a file name directly; with TMPDIR unset
    // the result falls back to /tmp/.
    EXPECT_EQ(WideGetTempPath(), QStringLiteral("/var/tmp/quellary-test/"));
    ::unsetenv("TMPDIR");
    EXPECT_EQ(WideGetTempPath(), QStringLiteral("/tmp/"));
}

TEST(WideFiles, ExeRelativePathsStartInTheProgramsFolder) {
    // The folder keeps its trailing separator, so a relative name is simply appended to it.
    const QString folder = WideExtractFilePath(WideParamStr(0));
    EXPECT_EQ(GetExeRelativePath(QStringLiteral("Skin")), folder + QStringLiteral("Skin"));
    QString first, second;
    GetExeRelativePaths(QStringLiteral("Languages"), QStringLiteral("en.xml"), first, second);
    EXPECT_EQ(first, folder + QStringLiteral("Languages"));
    EXPECT_EQ(second, folder + QStringLiteral("Languages/en.xml"));
}

// 2000-01-01 00:00:00 UTC in 100-ns units since 1601.
constexpr std::uint64_t kMillennium = 125911584000000000ULL;

TEST(WideFiles, FileTimesBecomeLocalDateTimes) {
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    // POSIX writes zone offsets with the sign reversed, so CET-1 is one hour ahead of UTC and
    // midnight UTC becomes 01:00 local time.
    EXPECT_DOUBLE_EQ(FileTimeToDateTime(kMillennium),
                     EncodeDate(2000, 1, 1) + EncodeTime(1, 0, 0, 0));
    EXPECT_EQ(DateTimeToFileTime(EncodeDate(2000, 1, 1) + EncodeTime(1, 0, 0, 0)), kMillennium);
    // 250 ms are 250 x 10,000 = 2,500,000 units of 100 ns.
    EXPECT_EQ(DateTimeToFileTime(EncodeDate(2000, 1, 1) + EncodeTime(1, 0, 0, 250)),
              kMillennium + 2500000);
    // A file time beyond the range of dates gives 0.0 instead of raising.
    EXPECT_EQ(FileTimeToDateTime(~0ULL), 0.0);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(WideFiles, GetFileTimesRefusesFoldersAndMissingFiles) {
    ScratchFolder scratch;
    // Starting at 1 lets the check below tell an untouched result from one set to 0.
    TDateTime creation = 1, access = 1, write = 1;
    EXPECT_FALSE(GetFileTimes(Wide(scratch.Path()), creation, access, write));
    EXPECT_FALSE(GetFileTimes(Wide(scratch / "missing"), creation, access, write));
    EXPECT_EQ(write, 1);
}

TEST(WideFiles, SetFileTimesWithOnlyTheWriteTimeKeepsTheOthers) {
    ScratchFolder scratch;
    WriteFileBytes(scratch / "f", "x");
    const std::string path = (scratch / "f").string();
    // utimensat takes the access time first, then the write time. The two differ, so a mix-up
    // would show.
    const struct timespec before[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
    TDateTime creationBefore = 0, access = 0, write = 0;
    ASSERT_TRUE(GetFileTimes(Wide(scratch / "f"), creationBefore, access, write));

    const TDateTime newWrite = EncodeDate(2020, 2, 29) + EncodeTime(13, 14, 15, 0);
    EXPECT_TRUE(SetFileTimes(Wide(scratch / "f"), std::nullopt, std::nullopt, newWrite));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // std::nullopt leaves a time as it is, so the access time is still the one set above.
    EXPECT_EQ(info.st_atim.tv_sec, 1000000000);
    TDateTime creation = 0;
    ASSERT_TRUE(GetFileTimes(Wide(scratch / "f"), creation, access, write));
    // Dates count in days, so 1e-8 is about 0.86 ms, which leaves room for rounding in a double.
    EXPECT_NEAR(write, newWrite, 1e-8);
    // A file system that keeps no creation time reports the write time in its place.
    struct statx born {};
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &born), 0);
    EXPECT_DOUBLE_EQ(creation, (born.stx_mask & STATX_BTIME) ? creationBefore : write);
    // A creation time is ignored rather than refused.
    EXPECT_TRUE(SetFileTimes(Wide(scratch / "f"), newWrite, std::nullopt, std::nullopt));
    EXPECT_FALSE(SetFileTimes(Wide(scratch.Path()), std::nullopt, std::nullopt, newWrite));
    EXPECT_FALSE(SetFileTimes(Wide(scratch / "missing"), std::nullopt, std::nullopt, newWrite));
}

}  // namespace
