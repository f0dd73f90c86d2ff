/*
 * Gathers small helpers that the rest of the program calls on their own: file dialogs,
 * translation, control geometry, media and picture facts, file names, folder clean-up, disk space
 * and time texts. They keep no state between calls. Most report failure through a plain return
 * value such as false, 0, -1 or an empty string.
 */
#include "core/Global.h"

#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QDir>
#include <QImageReader>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/media/StreamInterfaces.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {

QByteArray Native(const QString& path) {
    return path.toUtf8();
}

// Removes everything inside the open folder `folder` (taken over and closed): files and links
// are unlinked, sub-folders emptied the same way and removed. Entries are reached relative to
// their folder and opened without following links, so nothing outside is ever touched.
bool EmptyOpenFolder(int folder) {
    // On success the listing owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat info {};
        if (fstatat(dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            // The earlier result comes last in the expression, so the deletion is tried even after
            // another entry has failed.
            ok = unlinkat(dirfd(listing), name, 0) == 0 && ok;
            continue;
        }
        const int child =
            openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ok = child >= 0 && EmptyOpenFolder(child) &&
             unlinkat(dirfd(listing), name, AT_REMOVEDIR) == 0 && ok;
    }
    closedir(listing);
    return ok;
}

QStringList RunOpenDialog(const QString& title, const QString& filter, const QString& folder,
                          TOpenOptions options) {
    TOpenDialog dialog(nullptr);
    dialog.SetTitle(title);
    dialog.SetOptions(options);
    dialog.SetFilter(filter.trimmed());
    if (!folder.isEmpty() && QDir(folder).exists()) dialog.SetInitialDir(folder);
    if (!dialog.Execute()) return {};
    return dialog.Files();
}

}  // namespace

QString SelectOpenFile(const QString& title, const QString& filter, const QString& folder) {
    const QStringList files = RunOpenDialog(title, filter, folder, ofFileMustExist);
    return files.isEmpty() ? QString() : files.front();
}

QStringList SelectOpenFiles(const QString& title, const QString& filter, const QString& folder) {
    return RunOpenDialog(title, filter, folder,
                         ofHideReadOnly | ofAllowMultiSelect | ofFileMustExist | ofEnableSizing);
}

void PopupMenuUnder(TControl* button, TPopupMenu* menu) {
    const QPoint at = button->ClientToScreen(QPoint(0, button->Height()));
    menu->Popup(at.x(), at.y());
}

QString Translate(const QString& key) {
    return GetLangText(key);
}

void LocalizeForm(TComponent* control) {
    if (dynamic_cast<TCustomForm*>(control))
        TranslateForm(control);
    else
        TranslateFrame(control);
}

HRGN CreateRoundRegion(TControl* control, int corner, int inset) {
    return CreateRoundRegion(control->ClientWidth(), control->ClientHeight(), corner, inset);
}

// The far edges are passed one past the inset: width 100 with inset 2 gives a right edge of 99.
// The caller receives the region handle and has to see to its release.
HRGN CreateRoundRegion(int width, int height, int corner, int inset) {
    return CreateRoundRectRgn(inset, inset, width - inset + 1, height - inset + 1, corner, corner);
}

// Moves a control to the right but not to the left. With shrink the right edge stays put: left 10,
// width 100 and a wanted left of 30 give width 80.
bool EnsureControlLeft(TControl* control, int left, bool shrink) {
    if (!control || control->Left() >= left) return false;
    const int moved = left - control->Left();
    control->SetBounds(left, control->Top(), shrink ? control->Width() - moved : control->Width(),
                       control->Height());
    return true;
}

double GetStreamDuration(IMediaStream* stream) {
    if (!stream) return 0.0;
    IStreamInfo* info = nullptr;
    if (stream->GetStreamInfo(&info) < 0 || !info) return 0.0;
    const double length = info->GetLength();
    info->Release();
    return length;
}

double GetMaxStreamDuration(IMediaStream* first, IMediaStream* second) {
    return std::max(GetStreamDuration(first), GetStreamDuration(second));
}

// On an unreadable picture width and height keep their old values, so the caller must set them
// beforehand.
void GetPictureSize(const QString& file, int& width, int& height) {
    // The header is enough: the usage report of each added photo must not decode it whole.
    const QSize size = QImageReader(file).size();
    if (!size.isValid()) return;
    width = size.width();
    height = size.height();
}

bool IsProjectFile(const QString& path) {
    return WideExtractFileExt(path).toLower() == QLatin1String(kProjectExt);
}

// A missing file is not locked. Failure to open for exclusive writing counts as locked whatever
// the cause, so a file without write permission does too.
bool IsFileLocked(const QString& path) {
    if (!WideFileExists(path)) return false;
    const int handle = WideFileOpen(path, fmOpenReadWrite | fmShareExclusive);
    if (handle == INVALID_HANDLE_VALUE) return true;
    close(handle);
    return false;
}

// Accepts both kinds of slash and drops the last extension: "a\b.tar.gz" gives "b.tar", and ".ini"
// gives an empty name.
QString PathToName(const QString& path) {
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool IsValidFileName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || PathToName(trimmed).isEmpty()) return false;
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    // Needed for "..": PathToName turns it into ".", which is not empty, so the first check lets
    // it through.
    bool onlyDots = true;
    for (const QChar c : name) {
        if (forbidden.contains(c)) return false;
        if (c != QLatin1Char('.')) onlyDots = false;
    }
    return !onlyDots;
}

// Takes just the one message number from the queue, so other messages stay waiting. The loop also
// picks up matching messages posted while one is being dispatched.
bool ProcessPendingMessages(HWND window, UINT message, bool discard) {
    bool found = false;
    TMsg pending;
    while (PeekMessage(&pending, window, message, message, PM_REMOVE)) {
        found = true;
        if (!discard) DispatchQueuedMessage(pending);
    }
    return found;
}

bool EmptyFolder(const QString& folder, bool removeFolder) {
    if (folder.isEmpty()) return false;
    // Trailing slashes have to go before the open, because a link written as "link/" would be
    // followed despite O_NOFOLLOW. A lone "/" is kept.
    QByteArray path = Native(folder);
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const int handle = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return false;
    bool ok = EmptyOpenFolder(handle);
    if (ok && removeFolder) ok = rmdir(path.constData()) == 0;
    return ok;
}

QString GetSystemDrive() {
    return QStringLiteral("/");
}

std::int64_t GetFileSizeByName(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || stat(Native(path).constData(), &info) != 0) return 0;
    return std::int64_t(info.st_size);
}

// Sends nothing: an interface that is up, is not loopback and has an IPv4 or IPv6 address is
// enough to answer true.
bool IsInternetConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP))
            continue;
        const int family = entry->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

// The first character goes into the lowest byte: "vids" gives 0x73646976. Shorter text leaves the
// upper bytes zero.
std::uint32_t StrToFourCC(const QString& text) {
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && i < text.size(); ++i)
        code |= std::uint32_t(text[i].unicode() & 0xFF) << (8 * i);
    return code;
}

std::int64_t GetDriveFreeSpace(const QString& path) {
    if (!path.startsWith(QLatin1Char('/'))) return -1;
    QString folder = path;
    struct stat info {};
    // Climbs to the nearest existing folder, so a path still to be created works: with just
    // "/data" present, "/data/new/file" is tried as "/data/new" and then "/data". The minimum
    // length of 1 keeps the root slash, which ends the climb.
    while (stat(Native(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        if (folder == QLatin1String("/")) return -1;
        while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
        folder = folder.left(std::max<qsizetype>(folder.lastIndexOf(QLatin1Char('/')), 1));
    }
    struct statvfs space {};
    if (statvfs(Native(folder).constData(), &space) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
    return std::int64_t(space.f_bavail) * std::int64_t(space.f_frsize);
}

QString FormatSeconds(double seconds) {
    // The added 0.1 moves the rounding point down to about .4: 59.45 becomes 59.55 and shows as
    // 00:01:00, while 59.3 shows as 00:00:59. Negative values show as zero.
    const double rounded = std::nearbyint(seconds + 0.1);
    const std::uint64_t total = rounded > 0 ? std::uint64_t(rounded) : 0;
    return QString::asprintf("%.2u:%.2u:%.2u", unsigned(total / 3600), unsigned(total / 60 % 60),
                             unsigned(total % 60));
}

QString FormatPlayTimes(double position, double duration) {
    return FormatSeconds(position) + QStringLiteral(" / ") + FormatSeconds(duration);
}
