// Whole files, read and replaced safely. Every library and stand-in that reads a file it did not
// write, or writes a file that holds user work or settings, goes through these.
//
// Reading takes only regular files up to a size cap and never blocks on a FIFO. Replacing writes a
// temporary file in the same folder that takes the old file's place only after every byte has
// reached the disk: a failed write loses nothing, and no temporary file is left behind. The new
// file keeps the old one's permissions, and its owner and group where this process may set them;
// a new file gets the permissions the umask allows.
//
// A target that is a symbolic link is written through: the file the link leads to is replaced
// in its own folder (where its temporary file is made), and the link stays a link to it. A link
// that leads to nothing is refused with ENOLINK, and links that lead in a circle with ELOOP,
// both leaving everything as it was.
//
// A folder made by a child program (a DVD folder) is replaced the same way: made under a temporary
// name beside its target, it takes the target's place only when whole. A folder holds anything,
// so only an empty one is replaced, or one its maker marked as made whole by it.
//
// A temporary is named "<name>.~<pid>.XXXXXX" after its target and the process writing it. A
// process killed while it writes leaves its temporary behind; the next replacement of the same
// target removes the temporaries of that target whose process no longer runs: this user's files
// named so, and this user's folders named so with everything in them, which also takes the
// records a writer kept beside its temporary folder ("<name>.~<pid>.XXXXXX.log"). A running
// writer's temporary, another user's and anything not named so stay.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "win/comlite.h"

// What a library answers when a file cannot be written because its disk is full (or the user's
// quota is used up): Windows' result for ERROR_DISK_FULL, so that callers can name the cause.
inline constexpr HRESULT E_DISK_FULL = static_cast<HRESULT>(0x80070070u);

namespace win {

// The result of a write that ended with the error number `error`: S_OK for 0, E_DISK_FULL for a
// full disk or quota, else E_FAIL.
constexpr HRESULT WriteResult(int error) {
    if (error == 0) return S_OK;
    return error == ENOSPC || error == EDQUOT ? E_DISK_FULL : E_FAIL;
}

// The file's bytes. Returns 0, or the error number of what failed (EISDIR, EINVAL for a file that
// is not regular, EFBIG past `maxBytes`, or the system's); `bytes` is then empty.
WIN_API int ReadFileContents(const std::string& path, std::size_t maxBytes, std::string& bytes);

// A text that tells the regular file at `path` as it is now: its device, inode, size, modification
// and change times. It changes whenever the file is written, replaced or renamed over, so that a
// cache of what was read from a file can tell that its entry is stale. Empty when there is no
// regular file there, and for a file modified in the last kSettlingSeconds: file times advance in
// steps of the system's clock tick (seconds on some file systems), so a write to come could leave
// such a file with the same size and times; a caller reads it afresh every time.
inline constexpr int kSettlingSeconds = 2;
WIN_API std::string FileStateKey(const std::string& path);

// Whether a replacement waits for its bytes to reach the disk before it takes the old file's
// place. A file that can always be made again (a cache entry) need not wait: after a system crash
// it may be found cut or empty, which its reader must refuse.
enum class Durability { Flushed, Unflushed };

// Removes the temporaries of `path` whose writers no longer run, as a replacement of `path` does
// when it opens: for a caller that wants their room back before its own replacement comes.
WIN_API void RemoveDeadTemporaries(const std::string& path);
// Removes the temporaries in `folder` whose writers no longer run, whatever their targets: for a
// caller whose writers name each new target anew, so that no later replacement opens on the
// target of a killed one. The answer: the paths of the targets whose temporaries went, each once.
WIN_API std::vector<std::string> RemoveDeadTemporariesIn(const std::string& folder);

// Makes a folder for this user only, named as a temporary of `path` ("<path>.~<pid>.XXXXXX",
// `path`'s parent must exist), after removing the temporaries of `path` whose writers no longer
// run: room of this process's own that, when the process is killed, the next one made for
// `path` takes back. Returns 0 with its path in `folder`, or the error number with `folder`
// empty. The caller removes it.
WIN_API int MakeTemporaryFolder(const std::string& path, std::string& folder);

// The file that a replacement of `path` writes and whose lock a writer takes (win/writerlock.h):
// `path` itself, or, when `path` is a symbolic link, the file the link leads to (through every
// link on the way), so that the link stays and every path to the file means the same file. A
// caller that moves that file aside before it writes anew (KeepFileAside) moves and writes the
// file found here: the link would lead to nothing in between.
// Returns 0 with it in `target`; ENOLINK for a link that leads to nothing (nothing is there to
// replace, and a new file would appear where the person does not look), ELOOP for links that
// lead in a circle, or the error number of what could not be followed.
WIN_API int LinkedTarget(const std::string& path, std::string& target);

// Moves the file at `path` aside, beside itself, under a name that says why and when and that no
// other file has: "<stem>.<reason>-<YYYYMMDD>-<HHMMSS><extension>" in local time, with "-2",
// "-3" ... before the extension when that name is taken. Nothing is ever written over, and the
// bytes stay as they were. Returns 0 with the new path in `keptPath`; ENOENT when nothing is
// there, EISDIR for a folder, EINVAL for a device, FIFO or socket (all left as they are), or the
// error number of the move.
WIN_API int KeepFileAside(const std::string& path, std::string_view reason, std::string& keptPath);

// Replaces the file's contents, creating it when absent. Returns 0, or the error number of what
// failed, with the old file untouched. A target that exists but is not a regular file is refused
// (EISDIR for a folder, EINVAL for a device, FIFO or socket) and left as it is; so is a symbolic
// link that leads to nothing (ENOLINK) or in a circle (ELOOP).
WIN_API int ReplaceFileContents(const std::string& path, std::string_view bytes,
                                Durability durability = Durability::Flushed);

// A replacement written piece by piece, for files too large to build in memory first: Open,
// Write as often as needed, then Commit puts it in place. Destroying it uncommitted (or after a
// failure) removes the temporary file and leaves the old file as it was.
class WIN_API ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file beside `path`. Returns 0 or the error number.
    int Open(const std::string& path);
    // Appends bytes. Returns 0 or the error number; after a failure every call fails.
    int Write(std::string_view bytes);
    // The open temporary file, for a writer that fills it by itself (a child process writing
    // its output there); -1 when none is open. It stays owned by the replacement.
    int Descriptor() const { return m_descriptor; }
    // The temporary file's path, for a writer that opens it by name and writes into it (an
    // encoder); empty when none is open.
    const std::string& TemporaryPath() const { return m_temporaryPath; }
    // Flushes to the disk (unless asked not to) and renames over the target. Returns 0 or the
    // error number.
    int Commit(Durability durability = Durability::Flushed);

private:
    void Abandon();

    std::string m_path;
    std::string m_temporaryPath;
    int m_descriptor = -1;
    int m_error = 0;
};

// A folder filled piece by piece by the caller (or a child program it starts) under a temporary
// name beside its target, then put in the target's place by Commit. Destroying it uncommitted
// (or after a failed Commit) removes the temporary folder with everything in it; the target
// stays as it was.
class WIN_API ReplacementFolder {
public:
    ReplacementFolder() = default;
    ~ReplacementFolder();
    ReplacementFolder(const ReplacementFolder&) = delete;
    ReplacementFolder& operator=(const ReplacementFolder&) = delete;

    // Creates the temporary folder beside `path`, whose parent must exist, with the permissions
    // a new folder gets under the umask. Returns 0 or the error number; a target CheckTarget
    // refuses is refused before anything is made.
    //
    // `mark`, when given, names the file a maker leaves in each folder it made whole (written
    // into the temporary folder before Commit): a target folder that holds it as a regular file
    // is one such folder, which Commit replaces.
    int Open(const std::string& path, const std::string& mark = {});
    // Whether Open(path, mark) takes the target: 0 when it is missing, an empty folder, or a
    // folder holding `mark`; ENOTDIR for anything but a folder, ENOTEMPTY for any other folder,
    // or the error number of what could not be looked at.
    static int CheckTarget(const std::string& path, const std::string& mark = {});
    // The temporary folder's path; empty when none is open.
    const std::string& TemporaryPath() const { return m_temporaryPath; }
    // Renames the temporary folder over the target (missing, or an empty folder); a target that
    // still holds the mark changes places with it in one step, and goes with everything in it.
    // Returns 0 or the error number (ENOTEMPTY for a target that holds something else by now).
    int Commit();

private:
    // Puts the temporary folder in place of the marked target, which takes the temporary's
    // name (so that Abandon removes it, or the next one when this process dies first).
    int TakeMarkedTargetsPlace();
    void Abandon();

    std::string m_path;
    std::string m_mark;
    std::string m_temporaryPath;
};

}  // namespace win
