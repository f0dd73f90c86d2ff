// The disc library's exports: the drive letters, the handle registry, the disc inquiries over
// libburn and the pseudo drive's file, erasing, burning and image writing.
#include "discora/Discora.h"

#include <fcntl.h>
#include <libburn/libburn.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IsoMaker.h"
#include "win/codepage.h"
#include "win/filecause.h"
#include "win/filecontents.h"

namespace discora {
namespace {

// libburn's header puts its declarations in a namespace of their own when read as C++.
using namespace burn;

// Also the upper bound of the real drives' letters, which run from 'D' to 'Y'.
constexpr char kPseudoLetter = 'Z';
constexpr char kFirstLetter = 'D';
// Zero must never be a handle: DVDBurnCreate returns it for failure and DVDBurn_Cancel takes it to
// mean the image writes.
constexpr DiscoraHandle kFirstHandle = 0x100;
constexpr std::int32_t kDriveTypeOptical = 5;
constexpr std::int32_t kDriveTypeNone = 1;
// Also bounds how long a cancel can go unnoticed while a drive or genisoimage is being followed.
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// libburn's drive list and grabs are process-wide; one lock keeps them from overlapping.
std::mutex g_burnLock;

// A real drive found by libburn's scan.
struct OpticalDrive {
    // Kept as a copy because libburn's scan results are freed; DriveGrab later finds the drive
    // again by this address.
    std::string address;
    std::u16string name;
    bool dvdWrite[DvdWriteCount] = {};
    bool bdWrite[BdWriteCount] = {};
};

bool StartLibburn() {
    // Runs once, even with several threads calling. A failed start is remembered too and is not
    // tried again in this process.
    static const bool started = [] {
        if (!burn_initialize()) return false;
        // Keeps libburn from queueing or printing messages; callers judge by return values and
        // drive states instead.
        burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("NEVER"),
                                 const_cast<char*>("discora: "));
        return true;
    }();
    return started;
}

// Tells whether the drive lists at least one of the wanted MMC profiles, the standard's numbers
// for kinds of media.
bool HasProfile(const int* profiles, int count, std::initializer_list<int> wanted) {
    for (int i = 0; i < count; ++i)
        if (std::find(wanted.begin(), wanted.end(), profiles[i]) != wanted.end()) return true;
    return false;
}

// The optical drives, scanned once, sorted by address; "D:" is the first.
const std::vector<OpticalDrive>& OpticalDrives() {
    // The list is built on first use and then stays as it is, so pointers into it remain valid and
    // a letter keeps its drive until the process ends.
    static const std::vector<OpticalDrive> drives = [] {
        std::vector<OpticalDrive> found;
        if (!StartLibburn()) return found;
        std::lock_guard<std::mutex> guard(g_burnLock);
        burn_drive_info* infos = nullptr;
        unsigned int count = 0;
        int scanned;
        // burn_drive_scan answers 0 while the scan is still under way, so it is called until it
        // reports success or failure.
        while ((scanned = burn_drive_scan(&infos, &count)) == 0) {
        }
        if (scanned < 0 || infos == nullptr) return found;
        for (unsigned int i = 0; i < count; ++i) {
            char address[BURN_DRIVE_ADR_LEN] = {};
            // A drive without an address could not be grabbed later, so it gets no letter.
            if (burn_drive_get_adr(&infos[i], address) <= 0) continue;
            OpticalDrive drive;
            drive.address = address;
            drive.name = win::Utf8ToUtf16(std::string(infos[i].vendor) + " " + infos[i].product);
            int profiles[64] = {};
            char current[64] = {};
            int profileCount = 0;
            burn_drive_get_all_profiles(infos[i].drive, &profileCount, profiles, current);
            // Either source is enough: libburn's own capability flag or the profile for DVD-R in
            // the drive's list.
            drive.dvdWrite[DvdWriteR] =
                infos[i].write_dvdr || HasProfile(profiles, profileCount, {0x11});
            drive.dvdWrite[DvdWriteRw] = HasProfile(profiles, profileCount, {0x13, 0x14});
            drive.dvdWrite[DvdWritePlusR] = HasProfile(profiles, profileCount, {0x1b});
            drive.dvdWrite[DvdWritePlusRw] = HasProfile(profiles, profileCount, {0x1a});
            drive.dvdWrite[DvdWritePlusRDual] = HasProfile(profiles, profileCount, {0x2b});
            drive.dvdWrite[DvdWriteRDual] = HasProfile(profiles, profileCount, {0x15, 0x16});
            drive.dvdWrite[DvdWriteRam] =
                infos[i].write_dvdram || HasProfile(profiles, profileCount, {0x12});
            drive.bdWrite[BdWriteR] = HasProfile(profiles, profileCount, {0x41, 0x42});
            drive.bdWrite[BdWriteRe] = HasProfile(profiles, profileCount, {0x43});
            found.push_back(std::move(drive));
        }
        // Frees the whole array, so address, name and profiles must have been copied by now.
        burn_drive_info_free(infos);
        // Addresses compare as text, so /dev/sr10 comes before /dev/sr2. The order fixes which
        // drive gets which letter.
        std::sort(found.begin(), found.end(), [](const OpticalDrive& a, const OpticalDrive& b) {
            return a.address < b.address;
        });
        // 'Z' - 'D' is 22, so the last place is 'Y' and no real drive can reach the pseudo drive's
        // letter.
        found.resize(std::min<std::size_t>(found.size(), kPseudoLetter - kFirstLetter));
        return found;
    }();
    return drives;
}

// The pseudo drive's file: an absolute path naming a regular file, or nothing yet in an existing
// folder. Anything else (a device node above all) is refused.
std::optional<std::string> PseudoFile() {
    // Read anew on each call, because the file may appear, vanish or be replaced between two
    // calls.
    const char* value = std::getenv("QUELLARY_PSEUDO_DRIVE");
    if (value == nullptr || value[0] != '/') return std::nullopt;
    const std::string path = value;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return std::nullopt;
        return path;
    }
    // Only a missing file counts as a blank disc; another error, such as a forbidden folder, means
    // there is no drive.
    if (errno != ENOENT) return std::nullopt;
    // Cuts at the last slash: "/discs/a.img" gives "/discs". For "/a.img" the slash is at 0, and
    // the minimum of 1 keeps "/" instead of an empty path.
    const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return path;
}

// A null text becomes an empty one, so the checks that follow need no null case of their own.
std::u16string WideText(const char16_t* text) {
    return text ? std::u16string(text) : u"";
}
std::string Utf8(const char16_t* text) {
    return win::Utf16ToUtf8(WideText(text));
}

// The letter of "X:" (also "X:/" or "X:\" where `root`), upper case, or 0.
char DriveLetter(const char16_t* drive, bool root) {
    const std::u16string text = WideText(drive);
    if (text.size() < 2 || text[1] != u':') return 0;
    // With `root` set, "D:/" passes and "D:x" does not; without it only the two characters "D:"
    // do.
    if (text.size() > 3 || (text.size() == 3 && (!root || (text[2] != u'/' && text[2] != u'\\'))))
        return 0;
    char16_t letter = text[0];
    if (letter >= u'a' && letter <= u'z') letter = static_cast<char16_t>(letter - u'a' + u'A');
    if (letter < u'A' || letter > u'Z') return 0;
    return static_cast<char>(letter);
}

// Counts from 'D': "D:" is index 0 and "F:" index 2. The pseudo letter and letters past the last
// drive found give null.
const OpticalDrive* OpticalDriveAt(char letter) {
    if (letter < kFirstLetter || letter >= kPseudoLetter) return nullptr;
    const std::vector<OpticalDrive>& drives = OpticalDrives();
    const std::size_t index = static_cast<std::size_t>(letter - kFirstLetter);
    return index < drives.size() ? &drives[index] : nullptr;
}

bool IsDrive(char letter) {
    return letter == kPseudoLetter ? PseudoFile().has_value() : OpticalDriveAt(letter) != nullptr;
}

// One handle's state. Runs on a handle are serialised; Cancel is not.
struct Session {
    std::int32_t engine = 0;
    char letter = 0;
    std::string address;  // libburn's address of an optical drive; empty for the pseudo drive
    // Held for the whole of an inquiry, erase or burn, so a second call on the same handle waits
    // for the first to end.
    std::mutex runLock;
    // Set from other threads while a run holds runLock. It is not cleared again, so a later erase
    // or burn on this handle answers DiscoraCancelled as well; a new handle starts without it.
    std::atomic<bool> cancelled{false};
    burn_drive_info* lockedDrive = nullptr;  // grabbed while the tray is locked

    // Runs when the last shared pointer goes, which may be in a call that was still running when
    // the handle was destroyed. A locked tray is then let go without opening it.
    ~Session() { ReleaseLockedDrive(false); }
    // Ends the grab that TrayLock started, opening the tray when `eject`.
    void ReleaseLockedDrive(bool eject) {
        if (lockedDrive == nullptr) return;
        // Takes g_burnLock itself, so a caller must not already hold it: the mutex is not
        // recursive.
        std::lock_guard<std::mutex> guard(g_burnLock);
        burn_drive_release(lockedDrive->drive, eject ? 1 : 0);
        burn_drive_info_free(lockedDrive);
        lockedDrive = nullptr;
    }
    bool Pseudo() const { return letter == kPseudoLetter; }
};

// Guards the map and the next handle. It is held for the lookup only, never during a run, so
// handles can be made, found and cancelled while a disc is burning.
std::mutex g_registryLock;
std::map<DiscoraHandle, std::shared_ptr<Session>> g_sessions;
DiscoraHandle g_nextHandle = kFirstHandle;
// Raised by DVDBurn_Cancel(0): image writes started before it stop.
std::atomic<std::uint64_t> g_imageCancels{0};

// The returned pointer shares ownership, so the session outlives a DVDBurnDestroy that comes in
// the middle of the caller's work.
std::shared_ptr<Session> FindSession(DiscoraHandle handle) {
    std::lock_guard<std::mutex> guard(g_registryLock);
    const auto found = g_sessions.find(handle);
    return found == g_sessions.end() ? nullptr : found->second;
}

// A grabbed optical drive for one run: the session's locked one, or one grabbed until the end.
class DriveGrab {
public:
    explicit DriveGrab(Session& session) : DriveGrab(session.lockedDrive, session.address, true) {}
    // `locked`: a drive already grabbed, used as it is; else the drive at `address` is grabbed
    // (`load`: closing its tray) until the end.
    DriveGrab(burn_drive_info* locked, std::string address, bool load) {
        if (locked != nullptr) {
            // m_owned stays false, so neither the destructor nor Release ends a grab that belongs
            // to the session.
            m_infos = locked;
            return;
        }
        if (!StartLibburn()) return;
        std::lock_guard<std::mutex> guard(g_burnLock);
        // libburn takes a writable address, which is why the constructor holds its own copy of the
        // string. Any result but 1 leaves no drive, and callers see this as a null Drive().
        if (burn_drive_scan_and_grab(&m_infos, address.data(), load ? 1 : 0) != 1) {
            m_infos = nullptr;
            return;
        }
        m_owned = true;
    }
    ~DriveGrab() { Release(false); }
    DriveGrab(const DriveGrab&) = delete;
    DriveGrab& operator=(const DriveGrab&) = delete;

    burn_drive* Drive() const { return m_infos ? m_infos->drive : nullptr; }
    // Hands the grab to the session (the tray stays locked until it is released).
    burn_drive_info* Keep() {
        // Gives up ownership but leaves the pointer readable; the caller must store it, as nothing
        // else will release the drive.
        m_owned = false;
        return m_infos;
    }
    void Release(bool eject) {
        // Makes a second call harmless: after an explicit Release(true) the destructor finds
        // nothing left to do.
        if (!m_owned || m_infos == nullptr) return;
        std::lock_guard<std::mutex> guard(g_burnLock);
        burn_drive_release(m_infos->drive, eject ? 1 : 0);
        burn_drive_info_free(m_infos);
        m_infos = nullptr;
        m_owned = false;
    }

private:
    burn_drive_info* m_infos = nullptr;
    bool m_owned = false;
};

// Waits until the drive has finished its erase or write, reporting progress and passing on a
// cancel. The counts are sectors: the write's own, or the erase's steps out of 0x10000.
void FollowDrive(burn_drive* drive, Session& session, DiscoraCallback callback, std::uint32_t user,
                 std::int64_t sectorBytes, std::int64_t total) {
    // libburn works on a thread of its own and answers SPAWNING until that has got going; the
    // progress counts are read only after that.
    while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Differs from any real count, so the first pass reports even a progress of 0.
    std::int64_t reported = -1;
    bool cancelSent = false;
    burn_progress progress{};
    while (burn_drive_get_status(drive, &progress) != BURN_DRIVE_IDLE) {
        // The cancel is sent once, but the loop goes on until the drive is idle, because the drive
        // and the burn's objects are in use until then.
        if (session.cancelled && !cancelSent) {
            burn_drive_cancel(drive);
            cancelSent = true;
        }
        std::int64_t done = static_cast<std::int64_t>(progress.sector) * sectorBytes;
        // Scales libburn's own count to the caller's total, as the two can differ. With a total of
        // 2048000 bytes and 1250 sectors counted, sector 625 gives 1280000 of 2560000 bytes,
        // reported as 1024000. Without a sector count the total stands in.
        std::int64_t all = progress.sectors > 0 ? progress.sectors * sectorBytes : total;
        if (total > 0 && all > 0) done = done * total / all;
        done = std::clamp<std::int64_t>(done, 0, total);
        if (done != reported && callback) {
            std::int64_t t = total;
            callback(DiscoraEventProgress, user, &t, &done);
            reported = done;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Total and done arrive by value, so a callback that writes through its pointers changes nothing
// for the caller.
void Notify(DiscoraCallback callback, DiscoraEvent event, std::uint32_t user, std::int64_t total,
            std::int64_t done) {
    if (callback) callback(event, user, &total, &done);
}

// Maps the MMC profile of the inserted medium to the header's codes. CD-ROM and CD-R share one
// code, as do the two dual-layer DVD-R profiles, and a profile not listed becomes DiscTypeOther.
std::int32_t DiscTypeOfProfile(int profile) {
    switch (profile) {
        case 0x00:
            return DiscTypeNone;
        case 0x08:
        case 0x09:
            return DiscTypeCdRom;
        case 0x0a:
            return DiscTypeCdRewritable;
        case 0x10:
            return DiscTypeDvdRom;
        case 0x11:
            return DiscTypeDvdR;
        case 0x12:
            return DiscTypeDvdRam;
        case 0x13:
            return DiscTypeDvdRwRestricted;
        case 0x14:
            return DiscTypeDvdRwSequential;
        case 0x15:
        case 0x16:
            return DiscTypeDvdRDualLayer;
        case 0x1a:
            return DiscTypeDvdPlusRw;
        case 0x1b:
            return DiscTypeDvdPlusR;
        case 0x2b:
            return DiscTypeDvdPlusRDualLayer;
        case 0x40:
            return DiscTypeBdRom;
        case 0x41:
            return DiscTypeBdRSequential;
        case 0x42:
            return DiscTypeBdRRandom;
        case 0x43:
            return DiscTypeBdRewritable;
        default:
            return DiscTypeOther;
    }
}

std::int32_t DiscStateOf(burn_disc_status status) {
    switch (status) {
        case BURN_DISC_BLANK:
            return DiscStateBlank;
        case BURN_DISC_APPENDABLE:
            return DiscStateAppendable;
        case BURN_DISC_FULL:
            return DiscStateFull;
        // Covers an empty tray and a medium libburn could not judge.
        default:
            return DiscStateNone;
    }
}

// The pseudo drive's file size, 0 when absent; nothing when the file was replaced by something
// that is not a regular file.
std::optional<std::int64_t> PseudoFileSize(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::optional<std::int64_t>(0) : std::nullopt;
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_size;
}

// A missing drive and a file replaced by something else both leave `size` empty and answer the
// same code. Blank and full follow from the size alone, so a pseudo disc is never appendable.
std::int32_t PseudoDiscInformation(TDiscInformation& info) {
    const std::optional<std::string> path = PseudoFile();
    const std::optional<std::int64_t> size = path ? PseudoFileSize(*path) : std::nullopt;
    if (!size) return DiscoraDeviceNotReady;
    info.IsErasable = 1;
    info.IsDiscBlank = *size == 0 ? 1 : 0;
    info.DiscType = DiscTypeDvdRam;
    info.DiscState = *size == 0 ? DiscStateBlank : DiscStateFull;
    return DiscoraOk;
}

std::int32_t PseudoDiscSpace(TDiscSpace& space) {
    const std::optional<std::string> path = PseudoFile();
    const std::optional<std::int64_t> size = path ? PseudoFileSize(*path) : std::nullopt;
    if (!size) return DiscoraDeviceNotReady;
    const std::string folder = path->substr(0, std::max<std::size_t>(path->rfind('/'), 1));
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) return DiscoraSpaceFailed;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes are 4096000 bytes.
    space.FreeSpace =
        static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    space.UsedSpace = *size;
    // A new write replaces the file's content.
    space.AvailableSpace = space.FreeSpace + space.UsedSpace;
    return DiscoraOk;
}

// DVD-RAM, DVD-RW in restricted overwrite mode, DVD+RW and BD-RE take new data over old without
// being blanked first.
bool IsOverwritable(int profile) {
    return profile == 0x12 || profile == 0x13 || profile == 0x1a || profile == 0x43;
}

// The leading slash is required because a relative path would depend on the current directory.
// stat follows links, so a link to a folder passes.
bool IsAbsoluteFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

// The burn of one folder onto the grabbed drive: genisoimage's stream is libburn's track.
std::int32_t BurnFolder(Session& session, burn_drive* drive, const std::string& folder,
                        const std::string& label, std::int64_t size, DiscoraCallback callback,
                        std::uint32_t user) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return DiscoraFailed;
    const pid_t child = StartIsoMaker(IsoArguments(folder, label, false, true), pipeFds[1], -1);
    // The child has its own copy of the write end. With this one left open the reader would never
    // see the end of the stream.
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return DiscoraFailed;
    }
    // The track's length is fixed here from the size measured beforehand, so the stream must be
    // made with the same folder and label as that measurement.
    burn_source* source = burn_fd_source_new(pipeFds[0], -1, size);
    burn_disc* disc = burn_disc_create();
    burn_session* discSession = burn_session_create();
    burn_track* track = burn_track_create();
    burn_write_opts* options = burn_write_opts_new(drive);
    bool written = false;
    bool started = false;
    if (source && disc && discSession && track && options) {
        // Plain data sectors of 2048 bytes, with no offset or tail; the 1 pads a last sector that
        // is not full.
        burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
        burn_disc_add_session(disc, discSession, BURN_POS_END);
        burn_session_add_track(discSession, track, BURN_POS_END);
        if (session.engine == DiscoraEngineTao)
            burn_write_opts_set_write_type(options, BURN_WRITE_TAO, BURN_BLOCK_MODE1);
        else
            burn_write_opts_set_write_type(options, BURN_WRITE_SAO, BURN_BLOCK_SAO);
        // genisoimage may deliver more slowly than the drive writes, so the drive must be able to
        // bridge a gap.
        burn_write_opts_set_underrun_proof(options, 1);
        // No further session may follow, so the disc is closed at the end.
        burn_write_opts_set_multi(options, 0);
        char reasons[BURN_REASONS_LEN] = {};
        // The last point at which a cancel or an unsuitable disc leaves the medium untouched.
        // `started` stays false then, which later tells a refused disc from a failed write.
        if (burn_track_set_source(track, source) == BURN_SOURCE_OK &&
            burn_precheck_write(options, disc, reasons, 1) > 0 && !session.cancelled) {
            Notify(callback, DiscoraEventStart, user, size, 0);
            started = true;
            // Returns while the burn is still running; FollowDrive does the waiting.
            burn_disc_write(options, disc);
            FollowDrive(drive, session, callback, user, 2048, size);
            written = burn_drive_wrote_well(drive) == 1;
        }
    }
    // Safe only once the drive is idle, since libburn's thread reads the track until then.
    if (options) burn_write_opts_free(options);
    if (track) burn_track_free(track);
    if (discSession) burn_session_free(discSession);
    if (disc) burn_disc_free(disc);
    // Freeing the source also closes the pipe's read end, so the descriptor is closed by hand only
    // when no source was made. This must come before waiting for the child, which may be blocked
    // writing into the pipe.
    if (source)
        burn_source_free(source);
    else
        close(pipeFds[0]);
    // A child still writing into a closed pipe ends by SIGPIPE; one left over is killed.
    const bool made = FinishIsoMaker(child, !written);
    // Checked first, because a cancelled burn also looks unstarted or unwritten.
    if (session.cancelled) return DiscoraCancelled;
    if (!started) return DiscoraDiscNotSupported;
    if (!written || !made) return DiscoraWriteFailed;
    Notify(callback, DiscoraEventEnd, user, size, size);
    return DiscoraOk;
}

// The image of `folder` written into the open file `outputFd`, following genisoimage's progress
// lines.
std::int32_t WriteImage(const std::string& folder, const std::string& label, int outputFd,
                        std::int64_t size, DiscoraCallback callback, std::uint32_t user,
                        std::uint64_t cancels) {
    // Unlike in BurnFolder, the pipe carries genisoimage's messages; the image itself goes
    // straight into `outputFd`.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return DiscoraImageFailed;
    const pid_t child =
        StartIsoMaker(IsoArguments(folder, label, false, false), outputFd, pipeFds[1]);
    close(pipeFds[1]);
    if (child < 0) {
        close(pipeFds[0]);
        return DiscoraImageFailed;
    }
    Notify(callback, DiscoraEventStart, user, size, 0);
    std::string pending;
    bool cancelled = false;
    char buffer[512];
    for (;;) {
        // Any change since the caller read the counter means that a cancel for image writes has
        // come in.
        if (g_imageCancels != cancels) {
            cancelled = true;
            break;
        }
        pollfd waiting{pipeFds[0], POLLIN, 0};
        // The time limit brings the loop back to the cancel check even while genisoimage prints
        // nothing.
        const int ready = poll(&waiting, 1, static_cast<int>(kPollInterval.count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 means the child has closed its end, which is how a normal run leaves the
        // loop.
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t end;
        // A read can end in the middle of a line: "12\n34" handles "12" and keeps "34" until its
        // line end arrives. A carriage return ends a line too.
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            if (const std::optional<double> percent = ProgressPercent(pending.substr(0, end))) {
                // 25.5 percent of 2000000 bytes is reported as 510000.
                std::int64_t done = std::llround(*percent / 100.0 * static_cast<double>(size));
                std::int64_t total = size;
                if (callback) callback(DiscoraEventProgress, user, &total, &done);
            }
            pending.erase(0, end + 1);
        }
        // Bounds the memory used when text keeps coming without a line end.
        if (pending.size() > 4096) pending.clear();
    }
    close(pipeFds[0]);
    const bool made = FinishIsoMaker(child, cancelled);
    if (cancelled) return DiscoraCancelled;
    // The end event is left to the caller, since the image is not yet in its place.
    return made ? DiscoraOk : DiscoraImageFailed;
}

}  // namespace
}  // namespace discora

using namespace discora;

extern "C" {

std::int32_t GetDVDBurnEngine(std::int32_t* engines, std::int32_t count) {
    // With no room for both engines the array is left untouched. With a count of 4 it becomes 0,
    // 1, -1, -1.
    if (engines == nullptr || count < 2) return 0;
    for (std::int32_t i = 0; i < count; ++i) engines[i] = -1;
    engines[0] = DiscoraEngineSao;
    engines[1] = DiscoraEngineTao;
    return 2;
}

std::int32_t JQBurnGetDriveType(const char16_t* root) {
    const char letter = DriveLetter(root, true);
    return letter != 0 && IsDrive(letter) ? kDriveTypeOptical : kDriveTypeNone;
}

std::int32_t JQBurnGetDeviceInformation(const char16_t* drive, TDeviceInformation* info) {
    if (info == nullptr) return DiscoraInvalidArgument;
    const char letter = DriveLetter(drive, false);
    // Clears the reserved words and also supplies the terminators: the copies below stop one
    // element short of each text field.
    std::memset(info, 0, sizeof *info);
    std::string address;
    std::u16string name;
    if (letter == kPseudoLetter) {
        const std::optional<std::string> path = PseudoFile();
        if (!path) return DiscoraDeviceInfoFailed;
        address = "stdio:" + *path;
        name = u"Quellary pseudo drive";
        // The factor 2 steps over the reserved word behind each entry, so DVD-RAM, entry 6, is
        // word 12.
        info->DvdWrite[2 * DvdWriteRam] = 1;
    } else if (const OpticalDrive* optical = letter ? OpticalDriveAt(letter) : nullptr) {
        address = optical->address;
        name = optical->name;
        for (int i = 0; i < DvdWriteCount; ++i) info->DvdWrite[2 * i] = optical->dvdWrite[i];
        for (int i = 0; i < BdWriteCount; ++i) info->BdWrite[2 * i] = optical->bdWrite[i];
    } else {
        return DiscoraDeviceInfoFailed;
    }
    std::memcpy(info->Address, address.data(), win::CutLength(address, sizeof info->Address - 1));
    const std::size_t units = win::CutLength(name, std::size(info->DeviceName) - 1);
    std::copy_n(name.data(), units, info->DeviceName);
    return DiscoraOk;
}

// Checks that the drive exists but does not grab it; that happens in the later calls, one at a
// time.
DiscoraHandle DVDBurnCreate(std::int32_t engine, const char16_t* drive) {
    if (engine != DiscoraEngineSao && engine != DiscoraEngineTao) return 0;
    const char letter = DriveLetter(drive, false);
    if (letter == 0) return 0;
    auto session = std::make_shared<Session>();
    session->engine = engine;
    session->letter = letter;
    if (letter != kPseudoLetter) {
        const OpticalDrive* optical = OpticalDriveAt(letter);
        if (optical == nullptr) return 0;
        session->address = optical->address;
    } else if (!PseudoFile()) {
        return 0;
    }
    // The loop passes over handles still in use and, once the 32-bit counter has wrapped round,
    // over the values below 0x100.
    std::lock_guard<std::mutex> guard(g_registryLock);
    while (g_nextHandle < kFirstHandle || g_sessions.count(g_nextHandle)) ++g_nextHandle;
    const DiscoraHandle handle = g_nextHandle++;
    g_sessions.emplace(handle, std::move(session));
    return handle;
}

std::int32_t DVDBurnDestroy(DiscoraHandle handle) {
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> guard(g_registryLock);
        const auto found = g_sessions.find(handle);
        if (found == g_sessions.end()) return DiscoraInvalidArgument;
        // Moved out of the map so that the session, if this is its last owner, is destroyed after
        // the registry lock is gone: its destructor may have to wait for g_burnLock.
        session = std::move(found->second);
        g_sessions.erase(found);
    }
    session->cancelled = true;
    return DiscoraOk;
}

std::int32_t DVDBurn_Cancel(DiscoraHandle handle) {
    if (handle == 0) {
        ++g_imageCancels;
        return DiscoraOk;
    }
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session) return DiscoraInvalidArgument;
    // Set without taking runLock. The run to be stopped holds that lock until its end, so waiting
    // for it would make the cancel useless.
    session->cancelled = true;
    return DiscoraOk;
}

std::int32_t DVDBurn_GetDiscInformation(DiscoraHandle handle, TDiscInformation* info) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session || info == nullptr) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    *info = {};
    if (session->Pseudo()) return PseudoDiscInformation(*info);
    DriveGrab grab(*session);
    if (!grab.Drive()) return DiscoraDeviceNotReady;
    const burn_disc_status status = burn_disc_get_status(grab.Drive());
    if (status == BURN_DISC_UNREADY || status == BURN_DISC_UNSUITABLE) return DiscoraDiscInfoFailed;
    info->DiscState = DiscStateOf(status);
    // With no disc there is no profile to ask for; the state is already DiscStateNone.
    if (status == BURN_DISC_EMPTY) {
        info->DiscType = DiscTypeNone;
        return DiscoraOk;
    }
    int profile = 0;
    char profileName[80] = {};
    if (burn_disc_get_profile(grab.Drive(), &profile, profileName) != 1)
        return DiscoraDiscInfoFailed;
    info->DiscType = DiscTypeOfProfile(profile);
    info->IsDiscBlank = status == BURN_DISC_BLANK ? 1 : 0;
    info->IsErasable = burn_disc_erasable(grab.Drive()) ? 1 : 0;
    return DiscoraOk;
}

std::int32_t DVDBurn_GetDiscSpace(DiscoraHandle handle, TDiscSpace* space) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session || space == nullptr) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    *space = {};
    if (session->Pseudo()) return PseudoDiscSpace(*space);
    DriveGrab grab(*session);
    if (!grab.Drive()) return DiscoraDeviceNotReady;
    const burn_disc_status status = burn_disc_get_status(grab.Drive());
    if (status != BURN_DISC_BLANK && status != BURN_DISC_APPENDABLE && status != BURN_DISC_FULL)
        return DiscoraSpaceFailed;
    space->FreeSpace = burn_disc_available_space(grab.Drive(), nullptr);
    int capacity = 0;
    // The capacity counts blocks of 2048 bytes and is widened before multiplying, as a full DVD's
    // byte count exceeds 32 bits: 2000000 blocks are 4096000000 bytes. A blank disc or a failed
    // reading leaves UsedSpace at 0.
    if (status != BURN_DISC_BLANK && burn_get_read_capacity(grab.Drive(), &capacity, 0) == 1)
        space->UsedSpace = static_cast<std::int64_t>(capacity) * 2048;
    space->AvailableSpace = space->FreeSpace;
    return DiscoraOk;
}

std::int32_t DVDBurn_TrayLock(DiscoraHandle handle, std::int32_t lock) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    // There is no tray to lock, so the answer only tells whether the file can still serve as a
    // drive.
    if (session->Pseudo()) return PseudoFile() ? DiscoraOk : DiscoraDeviceNotReady;
    if (lock != 0) {
        // Locking twice keeps the first grab; a second one would overwrite the pointer needed to
        // release it.
        if (session->lockedDrive != nullptr) return DiscoraOk;
        DriveGrab grab(*session);
        if (!grab.Drive()) return DiscoraDeviceNotReady;
        // Passes the grab on before `grab` goes out of scope, which would otherwise release the
        // drive at once.
        session->lockedDrive = grab.Keep();
        return DiscoraOk;
    }
    session->ReleaseLockedDrive(false);
    return DiscoraOk;
}

std::int32_t DVDBurn_Eject(DiscoraHandle handle) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    if (session->Pseudo()) return PseudoFile() ? DiscoraOk : DiscoraDeviceNotReady;
    // A locked drive is already grabbed, so it is opened through that grab. This ends the tray
    // lock as well.
    if (session->lockedDrive != nullptr) {
        session->ReleaseLockedDrive(true);
        return DiscoraOk;
    }
    DriveGrab grab(*session);
    if (!grab.Drive()) return DiscoraEjectFailed;
    // Released by hand because the destructor would let the drive go with its tray closed.
    grab.Release(true);
    return DiscoraOk;
}

std::int32_t DVDBurn_Erase(DiscoraHandle handle, DiscoraCallback callback, std::uint32_t user) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    if (session->cancelled) return DiscoraCancelled;
    if (session->Pseudo()) {
        const std::optional<std::string> path = PseudoFile();
        const std::optional<std::int64_t> size = path ? PseudoFileSize(*path) : std::nullopt;
        if (!size) return DiscoraDeviceNotReady;
        Notify(callback, DiscoraEventErase, user, *size, 0);
        // A missing or empty file is already blank and is not touched, so erasing does not create
        // it.
        if (*size > 0 && truncate(path->c_str(), 0) != 0) return DiscoraEraseFailed;
        Notify(callback, DiscoraEventProgress, user, *size, *size);
        Notify(callback, DiscoraEventEnd, user, *size, *size);
        return DiscoraOk;
    }
    DriveGrab grab(*session);
    burn_drive* drive = grab.Drive();
    if (!drive) return DiscoraDeviceNotReady;
    if (burn_disc_get_status(drive) == BURN_DISC_EMPTY) return DiscoraDeviceNotReady;
    if (!burn_disc_erasable(drive)) return DiscoraNotErasable;
    constexpr std::int64_t kEraseSteps = 0x10000;
    Notify(callback, DiscoraEventErase, user, kEraseSteps, 0);
    // The 1 asks for the fast erase, and the call returns before the drive has finished.
    burn_disc_erase(drive, 1);
    FollowDrive(drive, *session, callback, user, 1, kEraseSteps);
    if (session->cancelled) return DiscoraCancelled;
    // Both must hold: the drive reports success and the disc now reads as blank.
    if (burn_drive_wrote_well(drive) != 1 || burn_disc_get_status(drive) != BURN_DISC_BLANK)
        return DiscoraEraseFailed;
    Notify(callback, DiscoraEventEnd, user, kEraseSteps, kEraseSteps);
    return DiscoraOk;
}

std::int32_t DVDBurn_FromTreeToDisc(DiscoraHandle handle, const char16_t* folder,
                                    const char16_t* label, DiscoraCallback callback,
                                    std::uint32_t user) {
    const std::shared_ptr<Session> session = FindSession(handle);
    if (!session) return DiscoraInvalidArgument;
    const std::string source = Utf8(folder);
    if (!IsAbsoluteFolder(source)) return DiscoraInvalidArgument;
    std::lock_guard<std::mutex> run(session->runLock);
    if (session->cancelled) return DiscoraCancelled;
    const std::string volume = Utf8(label);
    // Measured before the drive is grabbed, so a folder that cannot be sized leaves the drive
    // alone.
    const std::optional<std::int64_t> size = IsoSize(source, volume);
    if (!size) return DiscoraSizeFailed;
    if (session->Pseudo()) {
        // libburn writes the pseudo drive's file as a "stdio:" drive; the file is checked again
        // just before, so a device node put in its place is never written.
        const std::optional<std::string> path = PseudoFile();
        if (!path) return DiscoraDeviceNotReady;
        TDiscSpace space{};
        if (PseudoDiscSpace(space) != DiscoraOk) return DiscoraSpaceFailed;
        // The old file's bytes count as available: with 3 GB free and an old image of 2 GB, a
        // folder of 4 GB fits.
        if (space.AvailableSpace < *size) return DiscoraNoSpace;
        DriveGrab grab(nullptr, "stdio:" + *path, false);
        if (!grab.Drive()) return DiscoraDeviceNotReady;
        return BurnFolder(*session, grab.Drive(), source, volume, *size, callback, user);
    }
    DriveGrab grab(*session);
    burn_drive* drive = grab.Drive();
    if (!drive) return DiscoraDeviceNotReady;
    const burn_disc_status status = burn_disc_get_status(drive);
    if (status == BURN_DISC_EMPTY) return DiscoraDeviceNotReady;
    int profile = 0;
    char profileName[80] = {};
    if (burn_disc_get_profile(drive, &profile, profileName) != 1) return DiscoraDiscInfoFailed;
    const std::int32_t type = DiscTypeOfProfile(profile);
    // Relies on the numeric order of the type codes: 5 to 16 pass except 14, no disc. CDs and
    // DVD-ROM lie below the range, other and Blu-ray media above it.
    if (type < DiscTypeDvdR || type == DiscTypeNone || type > DiscTypeDvdRDualLayer)
        return DiscoraDiscNotSupported;
    // A disc with data on it is accepted only if it can be overwritten in place; an appendable
    // DVD-R is refused too.
    if (status != BURN_DISC_BLANK && !IsOverwritable(profile)) return DiscoraDiscNotBlank;
    if (burn_disc_available_space(drive, nullptr) < *size) return DiscoraNoSpace;
    return BurnFolder(*session, drive, source, volume, *size, callback, user);
}

std::int32_t DVDBurn_FromTreeToImage(const char16_t* folder, const char16_t* imageFile,
                                     const char16_t* label, DiscoraCallback callback,
                                     std::uint32_t user) {
    // Read before anything else, so a cancel that arrives while the folder is still being sized
    // also stops this write.
    const std::uint64_t cancels = g_imageCancels;
    const std::string source = Utf8(folder);
    const std::string target = Utf8(imageFile);
    // A target ending in a slash names no file, and an image inside its own source folder would be
    // taken up into itself.
    if (!IsAbsoluteFolder(source) || target.empty() || target[0] != '/' || target.back() == '/' ||
        win::LiesInside(target, source))
        return DiscoraInvalidArgument;
    const std::string volume = Utf8(label);
    const std::optional<std::int64_t> size = IsoSize(source, volume);
    if (!size) return DiscoraSizeFailed;
    // The image takes the target's place only when whole; an existing image keeps its
    // permissions and owner, a new one gets the usual permissions of new files.
    win::ReplacementFile image;
    if (image.Open(target) != 0) return DiscoraImageFailed;
    const std::int32_t result =
        WriteImage(source, volume, image.Descriptor(), *size, callback, user, cancels);
    // Leaving without Commit keeps whatever stood at the target before.
    if (result != DiscoraOk) return result;
    struct stat written {};
    // The size must equal the one measured earlier, so a folder that grew or shrank meanwhile
    // fails here instead of replacing the target. Commit comes last for that reason.
    if (fstat(image.Descriptor(), &written) != 0 || written.st_size != *size || image.Commit() != 0)
        return DiscoraImageFailed;
    // Sent after Commit, so a caller told of the end finds the image in its place.
    Notify(callback, DiscoraEventEnd, user, *size, *size);
    return DiscoraOk;
}

}  // extern "C"
