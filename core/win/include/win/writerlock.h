// The lock a writer of a shared file holds for its whole read-change-write, so that two writers
// never both read the old file and each write it back without the other's change. It excludes
// writers in other processes and in other threads of this process alike.
//
// It is an advisory lock (flock) on a lock file beside the file, "<name>.lock", which the holder
// makes and removes again when it lets go; the holder writes its name and process id into it, so
// that a writer that waited in vain can name it. For a file reached through a symbolic link the
// lock file lies beside the file the link leads to, the one a replacement writes
// (win/filecontents.h), so that writers through the link and through the file exclude each other.
// The system drops the lock of a process that ends, however it ends, so a killed writer never
// leaves the file locked: at most its lock file stays, and the next writer takes it over. Readers
// take no lock: the file is replaced whole (win/filecontents.h), so a reader sees the old file or
// the new one.
#pragma once

#include <chrono>
#include <string>

#include "win/comlite.h"

namespace win {

class WIN_API WriterLock {
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&& other) noexcept;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Takes the lock of the file at `path`, waiting up to `wait` while another writer holds it.
    // Returns 0; EWOULDBLOCK when it is still held after the wait (Holder() then names that
    // writer); ENOLINK or ELOOP for a link that leads to nothing or in a circle (there is no file
    // to write); or the error number of the lock file that cannot be made (a read-only folder ...).
    // A lock held before is let go first.
    int Acquire(const std::string& path, std::chrono::milliseconds wait);
    // Lets the lock go and removes the lock file; nothing when none is held.
    void Release();
    bool Held() const { return m_descriptor >= 0; }
    // After EWOULDBLOCK, the writer holding the lock: "<program> (process <id>)", or "another
    // program" when it has not named itself yet.
    const std::string& Holder() const { return m_holder; }

private:
    int m_descriptor = -1;
    std::string m_lockPath;
    std::string m_holder;
};

}  // namespace win
