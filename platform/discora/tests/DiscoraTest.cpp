/*
 * Tests the disc library through its exported calls, with a plain file standing in for the disc,
 * and the genisoimage helpers directly. The environment variable QUELLARY_PSEUDO_DRIVE names that
 * file, and drive Z: exists only while it names a usable one. Runs report through a callback that
 * appends to the global g_events, so a test that makes several runs clears it before each run it
 * checks. Source folders are made with ffmpeg and dvdauthor or as sparse files, and finished
 * images are read back with isoinfo and by their raw bytes.
 */
#include "discora/Discora.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "IsoMaker.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WidePath;

namespace {

// One callback call. The counts are stored as values, because the callback receives only pointers
// to them.
struct Event {
    std::int32_t code;
    std::uint32_t user;
    std::int64_t total;
    std::int64_t done;
};
// Filled by the callbacks, which are plain functions and have no object to write to. The fixture
// clears it in SetUp.
std::vector<Event> g_events;

std::int32_t Record(std::int32_t code, std::uint32_t user, std::int64_t* total,
                    std::int64_t* done) {
    g_events.push_back({code, user, *total, *done});
    return 1;
}

// Cancels the run at its start event: DVDBurn_Cancel(g_cancelHandle).
DiscoraHandle g_cancelHandle = 0;
std::int32_t CancelAtStart(std::int32_t code, std::uint32_t user, std::int64_t* total,
                           std::int64_t* done) {
    // Recorded first, so the start event is in g_events even though the run ends there. The return
    // value is the same 1 as in Record, which leaves the cancel call as the only difference
    // between the two callbacks.
    Record(code, user, total, done);
    if (code == DiscoraEventStart) {
        EXPECT_EQ(DVDBurn_Cancel(g_cancelHandle), 0);
    }
    return 1;
}

// The full path from the first folder that has the program; with none, the bare name is left for
// RunProgram to deal with.
fs::path Tool(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (fs::exists(fs::path(folder) / name)) return fs::path(folder) / name;
    return name;
}

// A one-second PAL DVD folder authored by dvdauthor.
fs::path MakeDvdFolder(const ScratchFolder& scratch) {
    const fs::path mpeg = scratch / "title.mpg";
    const fs::path folder = scratch / "dvd";
    EXPECT_EQ(
        testsupport::RunProgram(Tool("ffmpeg"),
                                {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25",
                                 "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1",
                                 "-target", "pal-dvd", "-y", mpeg.string()},
                                "/dev/null"),
        0);
    // dvdauthor takes its default video format from this variable, so it is set before both
    // dvdauthor runs. It stays set for the rest of the process.
    setenv("VIDEO_FORMAT", "PAL", 1);
    EXPECT_EQ(testsupport::RunProgram(Tool("dvdauthor"),
                                      {"-o", folder.string(), "-t", mpeg.string()}, "/dev/null"),
              0);
    // The first run wrote the title set; this one, with -T, adds the table of contents,
    // VIDEO_TS.IFO, which the tests later look for in the image.
    EXPECT_EQ(
        testsupport::RunProgram(Tool("dvdauthor"), {"-o", folder.string(), "-T"}, "/dev/null"), 0);
    return folder;
}

// A data folder large enough for genisoimage to print its progress (a sparse file of zeros).
fs::path MakeDataFolder(const ScratchFolder& scratch) {
    const fs::path folder = scratch / "data";
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "big.bin").close();
    // 48 << 20 is 50331648 bytes, or 24576 sectors of 2048 bytes. The resize leaves a hole, so the
    // file takes next to no disk space while genisoimage still has to write all of it out.
    fs::resize_file(folder / "sub" / "big.bin", 48 << 20);
    testsupport::WriteFileBytes(folder / "ü name.txt", "hello");
    return folder;
}

// The image's ISO 9660 and UDF descriptors, and its file list as isoinfo reads it: `listedFile`
// in it, `unlisted` (when given) not.
void ExpectUdfBridge(const fs::path& image, const std::string& listedFile, bool joliet = false,
                     const std::string& unlisted = {}) {
    const std::string bytes = ReadFileBytes(image).substr(0, 0x10000);
    // The volume descriptors start at sector 16, 16 * 2048 = 0x8000, and "CD001" follows the type
    // byte at 0x8001 to 0x8005. A shorter file ends the helper here, but not the test that called
    // it.
    ASSERT_GT(bytes.size(), 0x8006u);
    EXPECT_EQ(bytes.substr(0x8001, 5), "CD001");
    // NSR02 is UDF's mark in the same run of descriptors. It is searched for rather than read at a
    // fixed place, since the number of ISO 9660 descriptors before it varies, with Joliet for one.
    EXPECT_NE(bytes.find("NSR02", 0x8000), std::string::npos);
    const fs::path listing = image.string() + ".txt";
    std::vector<std::string> arguments{"-f", "-i", image.string()};
    // Put in front because -i must stay next to its path. With -J isoinfo lists the Joliet names,
    // as "/sub/big.bin"; without it the ISO 9660 ones, as "/SUB/BIG.BIN".
    if (joliet) arguments.insert(arguments.begin(), "-J");
    ASSERT_EQ(testsupport::RunProgram(Tool("isoinfo"), arguments, listing), 0);
    EXPECT_NE(ReadFileBytes(listing).find(listedFile), std::string::npos) << ReadFileBytes(listing);
    if (!unlisted.empty()) {
        EXPECT_EQ(ReadFileBytes(listing).find(unlisted), std::string::npos)
            << ReadFileBytes(listing);
    }
    // The listing lies beside the image, and the DVD folder test then expects the image to be the
    // only entry of its folder.
    fs::remove(listing);
}

// Counts this process's open descriptors. The one used to read the folder is part of the count,
// which does no harm as long as two counts are compared with each other.
std::size_t OpenFiles() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Names only, in whatever order the file system gives them. The callers compare with one name or
// with an empty list, so they need no sorting.
std::vector<fs::path> FolderEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

// Events 6, then 10 with growing counts, then 7 with everything done, all with `user`.
void ExpectRunEvents(std::uint32_t user, bool progressSeen) {
    // front() and back() below need at least one event, and a complete run has both a start and an
    // end.
    ASSERT_GE(g_events.size(), 2u);
    EXPECT_EQ(g_events.front().code, DiscoraEventStart);
    EXPECT_EQ(g_events.back().code, DiscoraEventEnd);
    EXPECT_EQ(g_events.back().done, g_events.back().total);
    std::int64_t last = 0;
    int progress = 0;
    for (std::size_t i = 0; i < g_events.size(); ++i) {
        EXPECT_EQ(g_events[i].user, user);
        EXPECT_EQ(g_events[i].total, g_events.front().total);
        // The first and last events were checked above; those between must be progress with a
        // count that never falls. Equal counts in a row are accepted.
        if (i == 0 || i + 1 == g_events.size()) continue;
        EXPECT_EQ(g_events[i].code, DiscoraEventProgress);
        EXPECT_GE(g_events[i].done, last);
        last = g_events[i].done;
        ++progress;
    }
    // Without `progressSeen` a run may have no progress event at all, as a small folder can be
    // done before any is printed; events that do come are still checked above.
    if (progressSeen) {
        EXPECT_GT(progress, 0);
    }
}

// Gives each test its own drive Z: over a file that does not exist yet, which the drive treats as
// a blank disc. TearDown unsets the variable, so the tests outside this fixture don't find a drive
// left over.
class DiscoraPseudoDrive : public ::testing::Test {
protected:
    void SetUp() override {
        m_disc = m_scratch / "disc.img";
        setenv("QUELLARY_PSEUDO_DRIVE", m_disc.c_str(), 1);
        g_events.clear();
    }
    void TearDown() override { unsetenv("QUELLARY_PSEUDO_DRIVE"); }

    ScratchFolder m_scratch;
    fs::path m_disc;
};

TEST(DiscoraIsoMaker, ProgressLines) {
    const struct {
        const char* line;
        std::optional<double> percent;
    } cases[] = {
        {"  9.78% done, estimate finish Tue Dec 15 12:36:12 2026", 9.78},
        {"100.00% done, estimate finish", 100.0},
        {"Total extents scheduled to be written = 562", std::nullopt},
        {"abc% done", std::nullopt},
        {"120.00% done", std::nullopt},
        {"% done", std::nullopt},
    };
    // An exact comparison is right here: from_chars yields the double nearest to the text, the
    // same value the compiler gives the literal 9.78. The last four lines must give no value: no
    // mark, no digits, above 100, and nothing before the mark.
    for (const auto& c : cases) EXPECT_EQ(discora::ProgressPercent(c.line), c.percent) << c.line;
}

// genisoimage leads a process group of its own: a terminal's Ctrl-C or hang-up reaches only the
// caller, which decides whether the image or the burn stops.
TEST(DiscoraIsoMaker, RunsInAProcessGroupOfItsOwn) {
    ScratchFolder scratch;
    const fs::path group = scratch / "group";
    const int output = ::open(group.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    // The arguments name the shell instead of genisoimage, which works because the program started
    // is the first argument. Field 5 of the stat file is the process group and $$ the shell's own
    // id.
    const pid_t child =
        discora::StartIsoMaker({"sh", "-c", "cut -d' ' -f5 /proc/$$/stat"}, output, -1);
    ::close(output);
    ASSERT_GT(child, 0);
    // Waiting comes before reading, so the shell has written its line by then. The child leads its
    // group, so the group number equals its process id.
    EXPECT_TRUE(discora::FinishIsoMaker(child, false));
    EXPECT_EQ(std::stol(testsupport::ReadFileBytes(group)), child);
}

TEST(DiscoraIsoMaker, ArgumentsFollowTheFolder) {
    ScratchFolder scratch;
    fs::create_directories(scratch / "video" / "VIDEO_TS");
    fs::create_directories(scratch / "plain");
    // 31 letters and a two-byte character: a cut at 32 bytes would fall inside that character, so
    // the expected label ends after the 31 letters.
    const std::string longLabel = std::string(31, 'L') + "\xc3\xa9" + "tail";
    // The second label looks like an option and must still come through unchanged as the value of
    // -V.
    const struct {
        fs::path folder;
        std::string label;
        std::vector<std::string> expected;
    } cases[] = {
        {scratch / "video",
         "MY DVD",
         {"genisoimage", "-dvd-video", "-udf", "-V", "MY DVD", "-input-charset", "utf-8"}},
        {scratch / "plain",
         "-o",
         {"genisoimage", "-J", "-R", "-udf", "-V", "-o", "-input-charset", "utf-8"}},
        {scratch / "plain",
         longLabel,
         {"genisoimage", "-J", "-R", "-udf", "-V", std::string(31, 'L'), "-input-charset",
          "utf-8"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected = c.expected;
        // The same tail follows in each case: the build mark inside the folder is excluded, and
        // the folder itself comes last.
        expected.insert(expected.end(), {"-x", (c.folder / DiscoraBuildMark).string()});
        expected.push_back(c.folder.string());
        EXPECT_EQ(discora::IsoArguments(c.folder.string(), c.label, false, false), expected);
    }
}

TEST(DiscoraTest, EnginesAreDiscAtOnceAndTrackAtOnce) {
    // Neither 0 nor -1, so the checks below show that each entry was written, the unused third one
    // with -1.
    std::int32_t engines[3] = {7, 7, 7};
    EXPECT_EQ(GetDVDBurnEngine(engines, 3), 2);
    EXPECT_EQ(engines[0], DiscoraEngineSao);
    EXPECT_EQ(engines[1], DiscoraEngineTao);
    EXPECT_EQ(engines[2], -1);
    EXPECT_EQ(GetDVDBurnEngine(nullptr, 3), 0);
}

TEST(DiscoraTest, PseudoDriveOnlyOverAFile) {
    ScratchFolder scratch;
    testsupport::WriteFileBytes(scratch / "written.img", "data");
    fs::create_directories(scratch / "folder");
    // A missing file is accepted as long as its folder exists. Device nodes, folders, paths under
    // a missing folder and relative paths give no drive.
    const struct {
        std::string value;
        bool mapped;
    } cases[] = {
        {(scratch / "absent.img").string(), true},
        {(scratch / "written.img").string(), true},
        {"/dev/null", false},
        {(scratch / "folder").string(), false},
        {(scratch / "missing" / "disc.img").string(), false},
        {"relative.img", false},
    };
    for (const auto& c : cases) {
        // The variable changes between calls within one process, and the results must follow it,
        // so the library cannot keep the first value it saw.
        setenv("QUELLARY_PSEUDO_DRIVE", c.value.c_str(), 1);
        EXPECT_EQ(JQBurnGetDriveType(u"Z:"), c.mapped ? 5 : 1) << c.value;
        EXPECT_EQ(JQBurnGetDriveType(u"z:\\"), c.mapped ? 5 : 1) << c.value;
        TDeviceInformation info{};
        EXPECT_EQ(JQBurnGetDeviceInformation(u"Z:", &info), c.mapped ? 0 : DiscoraDeviceInfoFailed);
        if (c.mapped) {
            EXPECT_EQ(std::u16string(info.DeviceName), u"Quellary pseudo drive");
            EXPECT_NE(info.DvdWrite[2 * DvdWriteRam], 0);
        }
        const DiscoraHandle handle = DVDBurnCreate(0, u"Z:");
        EXPECT_EQ(handle != 0, c.mapped) << c.value;
        if (handle) {
            EXPECT_GE(handle, 0x100u);
            EXPECT_EQ(DVDBurnDestroy(handle), 0);
            // The handle is gone after the first destroy, so a second one has to report an invalid
            // argument.
            EXPECT_EQ(DVDBurnDestroy(handle), DiscoraInvalidArgument);
        }
    }
    EXPECT_EQ(JQBurnGetDeviceInformation(u"Z:", nullptr), DiscoraInvalidArgument);
    unsetenv("QUELLARY_PSEUDO_DRIVE");
    EXPECT_EQ(JQBurnGetDriveType(u"Z:"), 1);
    EXPECT_EQ(JQBurnGetDriveType(u"Z:ab"), 1);
    EXPECT_EQ(JQBurnGetDriveType(nullptr), 1);
}

TEST_F(DiscoraPseudoDrive, HandlesAreDistinctAndEnginesChecked) {
    const DiscoraHandle first = DVDBurnCreate(0, u"Z:");
    const DiscoraHandle second = DVDBurnCreate(1, u"z:");
    EXPECT_GE(first, 0x100u);
    EXPECT_NE(first, second);
    // Engines 0 and 1 were accepted above and 2 is out of range; the next call has a valid engine
    // but a letter that is not the pseudo drive's.
    EXPECT_EQ(DVDBurnCreate(2, u"Z:"), 0u);
    EXPECT_EQ(DVDBurnCreate(0, u"Q:"), 0u);
    DVDBurnDestroy(first);
    DVDBurnDestroy(second);
    TDiscInformation info{};
    EXPECT_EQ(DVDBurn_GetDiscInformation(first, &info), DiscoraInvalidArgument);
}

TEST_F(DiscoraPseudoDrive, DiscFollowsTheFile) {
    const DiscoraHandle handle = DVDBurnCreate(0, u"Z:");
    ASSERT_NE(handle, 0u);
    // A missing file and an empty one both count as a blank disc. One handle serves all the cases,
    // so its answers have to come from the file at each call.
    const struct {
        const char* content;  // null: no file
        std::int32_t blank;
    } cases[] = {{nullptr, 1}, {"", 1}, {"written", 0}};
    struct statvfs fsInfo {};
    ASSERT_EQ(statvfs(m_scratch.Path().c_str(), &fsInfo), 0);
    for (const auto& c : cases) {
        fs::remove(m_disc);
        if (c.content) testsupport::WriteFileBytes(m_disc, c.content);
        TDiscInformation info{};
        ASSERT_EQ(DVDBurn_GetDiscInformation(handle, &info), 0);
        EXPECT_EQ(info.DiscType, DiscTypeDvdRam);
        EXPECT_EQ(info.IsErasable, 1);
        EXPECT_EQ(info.IsDiscBlank, c.blank);
        TDiscSpace space{};
        ASSERT_EQ(DVDBurn_GetDiscSpace(handle, &space), 0);
        // The used space is the file's length, 7 bytes for "written" and 0 for the two blank
        // cases.
        const std::int64_t used = c.content ? static_cast<std::int64_t>(std::strlen(c.content)) : 0;
        EXPECT_EQ(space.UsedSpace, used);
        EXPECT_GT(space.FreeSpace, 0);
        // The file system's free space (it moves while other programs write).
        EXPECT_LE(space.FreeSpace, static_cast<std::int64_t>(fsInfo.f_blocks * fsInfo.f_frsize));
        // A rewritable disc offers its used space again, so the 7 bytes of "written" are added to
        // the free space.
        EXPECT_EQ(space.AvailableSpace, space.FreeSpace + used);
    }
    EXPECT_EQ(DVDBurn_TrayLock(handle, -1), 0);
    // The last case left "written" in the file, so the size of 0 below is the work of the erase.
    // The handle is passed as the user value as well, and each event must carry it back.
    EXPECT_EQ(DVDBurn_Erase(handle, Record, handle), 0);
    EXPECT_EQ(fs::file_size(m_disc), 0u);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.front().code, DiscoraEventErase);
    EXPECT_EQ(g_events.back().code, DiscoraEventEnd);
    for (const Event& event : g_events) EXPECT_EQ(event.user, handle);
    EXPECT_EQ(DVDBurn_TrayLock(handle, 0), 0);
    EXPECT_EQ(DVDBurn_Eject(handle), 0);
    DVDBurnDestroy(handle);
}

// The image of a DVD folder has the UDF bridge; the mark of the DVD build is no file of it.
TEST_F(DiscoraPseudoDrive, ImageOfADvdFolderHasTheUdfBridge) {
    const fs::path folder = MakeDvdFolder(m_scratch);
    // Placed in the source after authoring, so the checks below can tell that both the mark's name
    // and its content were left out.
    testsupport::WriteFileBytes(folder / DiscoraBuildMark, "built here");
    const fs::path image = m_scratch / "out" / "my dvd.iso";
    fs::create_directories(image.parent_path());
    ASSERT_EQ(DVDBurn_FromTreeToImage(WidePath(folder).c_str(), WidePath(image).c_str(), u"My DVD",
                                      Record, 0),
              0);
    // ISO 9660 names the mark "_QUELLAR.;1"; UDF keeps its name, and any image its bytes.
    ExpectUdfBridge(image, "/VIDEO_TS/VIDEO_TS.IFO", false, "QUELLAR");
    const std::string bytes = ReadFileBytes(image);
    EXPECT_EQ(bytes.find("built here"), std::string::npos);
    EXPECT_EQ(bytes.find(DiscoraBuildMark), std::string::npos);
    // The image is the only entry left, so no working file remains beside it after a successful
    // run.
    EXPECT_EQ(FolderEntries(image.parent_path()), std::vector<fs::path>{"my dvd.iso"});
    ExpectRunEvents(0, false);
    // The total in the events is the size worked out before writing, and the finished file has to
    // match it to the byte.
    EXPECT_EQ(g_events.back().total, static_cast<std::int64_t>(fs::file_size(image)));
}

TEST_F(DiscoraPseudoDrive, ImageProgressArrivesInOrder) {
    const fs::path folder = MakeDataFolder(m_scratch);
    const fs::path image = m_scratch / "data.iso";
    // The label here, like one of the file names in the folder, has a letter outside ASCII, so the
    // run also covers the UTF-8 input charset.
    ASSERT_EQ(DVDBurn_FromTreeToImage(WidePath(folder).c_str(), WidePath(image).c_str(), u"Données",
                                      Record, 0),
              0);
    ExpectRunEvents(0, true);
    EXPECT_EQ(g_events.back().total, static_cast<std::int64_t>(fs::file_size(image)));
    // Checked through Joliet, as a data folder gets those names and a DVD folder does not.
    ExpectUdfBridge(image, "/sub/big.bin", true);
}

// An image written over an older one keeps that file's permissions; a new image gets what the
// umask leaves of 0666, as any new file does.
TEST_F(DiscoraPseudoDrive, ImagesKeepTheReplacedFilesPermissions) {
    const fs::path folder = m_scratch / "small";
    fs::create_directories(folder);
    testsupport::WriteFileBytes(folder / "a.txt", "x");
    const fs::path kept = m_scratch / "kept.iso";
    testsupport::WriteFileBytes(kept, "old");
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    const fs::path fresh = m_scratch / "fresh.iso";
    // The umask belongs to the whole process, so it is put back right after the two runs. The loop
    // uses EXPECT, which doesn't return early and skip that.
    const mode_t umaskBefore = umask(027);
    for (const fs::path& image : {kept, fresh}) {
        EXPECT_EQ(DVDBurn_FromTreeToImage(WidePath(folder).c_str(), WidePath(image).c_str(), u"x",
                                          Record, 0),
                  0)
            << image;
    }
    umask(umaskBefore);
    const auto permissions = [](const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(stat(file.c_str(), &info), 0) << file;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(permissions(kept), 0600u);
    // 0666 without the bits of 027 is 0640. The older image keeps its 0600, which this umask alone
    // would not give.
    EXPECT_EQ(permissions(fresh), 0640u);
    ExpectUdfBridge(kept, "A.TXT");
}

TEST_F(DiscoraPseudoDrive, FailedImagesLeaveNoFile) {
    const fs::path folder = MakeDataFolder(m_scratch);
    // A folder in the place of the image: the source can be sized, but the result cannot take that
    // name, and the folder must survive.
    fs::create_directories(m_scratch / "out" / "taken.iso");
    // An empty VIDEO_TS is enough to choose the DVD-Video layout, which genisoimage cannot build
    // from it, so the run fails at sizing.
    fs::create_directories(m_scratch / "bad" / "VIDEO_TS");
    // The first three are refused as arguments: a missing source, a relative image path, and an
    // image inside the folder it is made from. The others fail later, at sizing or at writing the
    // image.
    const struct {
        fs::path folder;
        std::u16string image;
        std::int32_t result;
    } cases[] = {
        {m_scratch / "missing", WidePath(m_scratch / "out" / "a.iso"), DiscoraInvalidArgument},
        {folder, u"relative.iso", DiscoraInvalidArgument},
        {folder, WidePath(folder / "sub" / "self.iso"), DiscoraInvalidArgument},
        {m_scratch / "bad", WidePath(m_scratch / "out" / "a.iso"), DiscoraSizeFailed},
        {folder, WidePath(m_scratch / "out" / "taken.iso"), DiscoraImageFailed},
        {folder, WidePath(m_scratch / "nowhere" / "a.iso"), DiscoraImageFailed},
    };
    for (const auto& c : cases) {
        g_events.clear();
        EXPECT_EQ(
            DVDBurn_FromTreeToImage(WidePath(c.folder).c_str(), c.image.c_str(), u"x", Record, 0),
            c.result)
            << c.folder;
        // "taken.iso" was there before, so anything else in the folder would be left over from the
        // failed run. An end event would tell the caller that the image is complete.
        EXPECT_EQ(FolderEntries(m_scratch / "out"), std::vector<fs::path>{"taken.iso"});
        for (const Event& event : g_events) EXPECT_NE(event.code, DiscoraEventEnd);
    }
}

TEST_F(DiscoraPseudoDrive, BurnsWithEitherEngine) {
    const fs::path dvd = MakeDvdFolder(m_scratch);
    const fs::path data = MakeDataFolder(m_scratch);
    // Taken before the first burn and compared after the last, so a descriptor left open by any of
    // the runs shows up as a higher count.
    const std::size_t openBefore = OpenFiles();
    // The listed names are the ISO 9660 ones in capitals, since these checks read the disc without
    // Joliet. Only the data folder is large enough to demand progress events.
    const struct {
        std::int32_t engine;
        fs::path folder;
        const char* listed;
        bool progressSeen;
    } cases[] = {
        {DiscoraEngineSao, dvd, "/VIDEO_TS/VIDEO_TS.IFO", false},
        {DiscoraEngineTao, dvd, "/VIDEO_TS/VIDEO_TS.IFO", false},
        {DiscoraEngineSao, data, "/SUB/BIG.BIN", true},
    };
    // The disc holds data from the run before: the pseudo drive is rewritable.
    testsupport::WriteFileBytes(m_disc, std::string(100000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        g_events.clear();
        const DiscoraHandle handle = DVDBurnCreate(c.engine, u"Z:");
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(DVDBurn_FromTreeToDisc(handle, WidePath(c.folder).c_str(), u"BURNT", Record, 1),
                  0);
        ExpectRunEvents(1, c.progressSeen);
        // At least the total, not exactly it as for an image file: the disc file may be longer
        // than what this run wrote.
        EXPECT_GE(static_cast<std::int64_t>(fs::file_size(m_disc)), g_events.back().total);
        ExpectUdfBridge(m_disc, c.listed);
        TDiscInformation info{};
        ASSERT_EQ(DVDBurn_GetDiscInformation(handle, &info), 0);
        EXPECT_EQ(info.IsDiscBlank, 0);
        DVDBurnDestroy(handle);
    }
    EXPECT_EQ(OpenFiles(), openBefore);
}

TEST_F(DiscoraPseudoDrive, CancelStopsARun) {
    const fs::path folder = MakeDataFolder(m_scratch);
    const fs::path out = m_scratch / "out";
    fs::create_directories(out);
    for (const bool image : {true, false}) {
        SCOPED_TRACE(image ? "image" : "burn");
        g_events.clear();
        std::int32_t result;
        if (image) {
            // An image run has no handle of its own, so it is cancelled through handle 0. A burn
            // is cancelled through the handle it runs on, which must be in the global before the
            // run starts.
            g_cancelHandle = 0;
            result = DVDBurn_FromTreeToImage(
                WidePath(folder).c_str(), WidePath(out / "a.iso").c_str(), u"x", CancelAtStart, 0);
        } else {
            g_cancelHandle = DVDBurnCreate(0, u"Z:");
            result = DVDBurn_FromTreeToDisc(g_cancelHandle, WidePath(folder).c_str(), u"x",
                                            CancelAtStart, 1);
            DVDBurnDestroy(g_cancelHandle);
        }
        EXPECT_EQ(result, DiscoraCancelled);
        ASSERT_FALSE(g_events.empty());
        // The start event was recorded, so the list isn't empty, but a cancelled run must not
        // report an end.
        EXPECT_NE(g_events.back().code, DiscoraEventEnd);
    }
    // The image run stopped after its start event, and whatever it had begun to write must be
    // gone.
    EXPECT_TRUE(FolderEntries(out).empty());
}

TEST_F(DiscoraPseudoDrive, RefusesADeviceNodeAndACancelledHandle) {
    const fs::path folder = MakeDataFolder(m_scratch);
    const DiscoraHandle handle = DVDBurnCreate(0, u"Z:");
    ASSERT_NE(handle, 0u);
    // The file named by the drive turns into a device node after the handle was made.
    setenv("QUELLARY_PSEUDO_DRIVE", "/dev/null", 1);
    EXPECT_EQ(DVDBurn_FromTreeToDisc(handle, WidePath(folder).c_str(), u"x", Record, 1),
              DiscoraDeviceNotReady);
    TDiscInformation info{};
    EXPECT_EQ(DVDBurn_GetDiscInformation(handle, &info), DiscoraDeviceNotReady);
    EXPECT_EQ(DVDBurn_Erase(handle, Record, handle), DiscoraDeviceNotReady);
    // The refusals come before any event, so a caller's progress display never starts for them.
    EXPECT_TRUE(g_events.empty());
    // The drive is usable again, so the refusal that follows can come only from the cancel.
    setenv("QUELLARY_PSEUDO_DRIVE", m_disc.c_str(), 1);
    // A cancel with no run in progress stays with the handle: the next burn returns at once as
    // cancelled and doesn't even create the disc file.
    EXPECT_EQ(DVDBurn_Cancel(handle), 0);
    EXPECT_EQ(DVDBurn_FromTreeToDisc(handle, WidePath(folder).c_str(), u"x", Record, 1),
              DiscoraCancelled);
    EXPECT_FALSE(fs::exists(m_disc));
    // The handle is still cancelled, yet the relative folder is what gets reported, so arguments
    // are checked before the cancel state.
    EXPECT_EQ(DVDBurn_FromTreeToDisc(handle, u"relative", u"x", Record, 1), DiscoraInvalidArgument);
    DVDBurnDestroy(handle);
    EXPECT_EQ(DVDBurn_Cancel(handle), DiscoraInvalidArgument);
}

}  // namespace
