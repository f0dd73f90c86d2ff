// The main program's file, path, version and command-line operations on UTF-16 text (QString).
// Every operation may run on any thread and reports failure by its result, never by an exception.
//
// On this platform:
// - Text is UTF-16 in the program and UTF-8 at every system call.
// - A file handle is a file descriptor, opened with O_CLOEXEC; -1 is the invalid handle.
// - Sharing modes become advisory flock locks among this program's own opens: sharing nothing
//   (and sharing only writing) takes an exclusive lock, letting others read a shared one,
//   sharing both none. So a file held without read sharing is "in use" for IsFileInUse.
// - Paths use '/' only: there are no drive letters, and '\' and ':' are ordinary characters.
// - The three platform flags are true: every wide operation is the native one here.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vcl/DateTime.h"
#include "vcl/SysUtils.h"

inline constexpr bool IsWinNT = true;
inline constexpr bool IsWinXPOrLater = true;
inline constexpr bool IsWinNT6 = true;

inline constexpr int INVALID_HANDLE_VALUE = -1;

// Open modes: the low two bits choose the access, bits 4-7 the sharing.
inline constexpr std::uint32_t fmOpenRead = 0x0000;
inline constexpr std::uint32_t fmOpenWrite = 0x0001;
inline constexpr std::uint32_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint32_t fmShareExclusive = 0x0010;
inline constexpr std::uint32_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint32_t fmShareDenyRead = 0x0030;
inline constexpr std::uint32_t fmShareDenyNone = 0x0040;
inline constexpr std::uint32_t fmCreate = 0xFFFF;

// File attributes as the search and WideFileGetAttr report them.
inline constexpr std::uint32_t faReadOnly = 0x01;  // no write permission bit at all
inline constexpr std::uint32_t faHidden = 0x02;    // the name begins with "."
inline constexpr std::uint32_t faSysFile = 0x04;   // never set here
inline constexpr std::uint32_t faDirectory = 0x10;
inline constexpr std::uint32_t faArchive = 0x20;  // every entry that is not a folder
inline constexpr std::uint32_t faAnyFile = 0x3F;

// WideMoveFile flags.
inline constexpr std::uint32_t MOVEFILE_REPLACE_EXISTING = 1;
inline constexpr std::uint32_t MOVEFILE_COPY_ALLOWED = 2;
inline constexpr std::uint32_t MOVEFILE_DELAY_UNTIL_REBOOT = 4;

// Error codes of the search, in the system's numbering.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_NO_MORE_FILES = 18;
inline constexpr int ERROR_INVALID_PARAMETER = 87;

struct FindSnapshot;

// One folder search. The entries are a snapshot taken by WideFindFirst, sorted by the bytes of
// their names, "." and ".." first when folders are asked for.
struct TSearchRecW {
    std::uint32_t Time = 0;  // DOS date (high half) and time (low half) of the local write time
    std::int64_t Size = 0;
    std::uint32_t Attr = 0;
    QString Name;
    std::uint32_t ExcludeAttr = 0;
    // -1 when no search is open.
    int FindHandle = INVALID_HANDLE_VALUE;
    std::shared_ptr<FindSnapshot> Snapshot;
};

// Files. Handles are file descriptors to close with close().
int WideFileCreate(const QString& path);
int WideFileOpen(const QString& path, std::uint32_t mode);
bool WideDeleteFile(const QString& path);
bool WideMoveFile(const QString& existing, const QString& target, std::uint32_t flags);
std::int32_t WideFileGetAttr(const QString& path);
bool WideFileExists(const QString& path);
bool IsFileInUse(const QString& path);
// Deletes the files that moves with MOVEFILE_DELAY_UNTIL_REBOOT and no target listed; the
// program calls it at start-up. Answers how many were deleted; files that cannot be deleted yet
// stay listed.
int ProcessPendingDeletes();
// The list those moves write to: PendingDeletes.txt in ProgramStateFolder().
QString PendingDeletesPath();
// The program's folder for its state and logs: $XDG_STATE_HOME/Quellary, else (XDG_STATE_HOME
// not an absolute path) $HOME/.local/state/Quellary.
QString ProgramStateFolder();

// Folders and the program's own file.
QString WideExpandFileName(const QString& path);
QString WideGetTempPath();
QString GetExeRelativePath(const QString& name);
void GetExeRelativePaths(const QString& name1, const QString& name2, QString& path1,
                         QString& path2);

// Times. File times are 100-ns units since 1601 UTC; date-times are local.
TDateTime FileTimeToDateTime(std::uint64_t fileTime);
std::uint64_t DateTimeToFileTime(TDateTime value);
bool GetFileTimes(const QString& path, TDateTime& creation, TDateTime& lastAccess,
                  TDateTime& lastWrite);
bool SetFileTimes(const QString& path, std::optional<TDateTime> creation,
                  std::optional<TDateTime> lastAccess, std::optional<TDateTime> lastWrite);

// Searches.
int WideFindFirst(const QString& pattern, std::uint32_t attributes, TSearchRecW& search);
int WideFindNext(TSearchRecW& search);
void WideFindClose(TSearchRecW& search);

// The version an ELF file's ".note.quellary.version" note holds (four 16-bit parts, the most
// significant first), 0 without one or for a file that is not a sound ELF file.
std::uint64_t GetFileVersion64(const QString& path);
// The same note as "a.b.c.d"; empty without one.
QString GetFileVersionText(const QString& path);

// Opens http and https addresses and existing absolute paths with xdg-open, for the default
// verb or "open". Answers 33 when started, 2 for a missing file, 5 for anything refused.
std::intptr_t WideShellExecute(std::intptr_t window, const QString& operation, const QString& file,
                               const QString& parameters, const QString& folder, int showCommand);
// What WideShellExecute starts for the one argument it accepted (UTF-8); true when started.
// By default xdg-open; tools that report what would be opened and must start nothing put their own
// in. A null opener puts xdg-open back; the call answers the opener it replaces (null for
// xdg-open). Set it before any thread may open something.
using TShellOpener = std::function<bool(const std::string& argument)>;
TShellOpener SetShellOpener(TShellOpener opener);

// The command line: the program's arguments without empty ones; index 0 is the program's path.
int WideParamCount();
QString WideParamStr(int index);
bool WideFindCmdLineSwitch(const QString& name, const QString& switchChars, bool ignoreCase,
                           QString& value);

// Path and text helpers ('/' is the only path delimiter).
int WideLastDelimiter(const QString& delimiters, const QString& text);
QString WideIncludeTrailingBackslash(const QString& path);
QString WideExtractFileDir(const QString& path);
QString WideExtractFilePath(const QString& path);
QString WideExtractFileName(const QString& path);
QString WideExtractFileExt(const QString& path);
int WideStrLen(const char16_t* text);
inline QString WideFormat(const QString& format, std::initializer_list<TVarRec> arguments) {
    return Format(format, arguments);
}
// `position` is 1-based and moves past the token's delimiter.
QString ExtractToken(const QString& text, int& position, const QString& delimiters);
