// CCriticalSection and CSingleLock: the lock that serialises the operations of objects which render
// for a player (motions, sub-pictures, captions, fonts), and its scoped guard.
//
// The section is re-entrant, like the platform section it stands for: an operation that holds it
// may call another operation of the same object.
#pragma once

#include <mutex>

class CCriticalSection {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Enters the section on construction and leaves it on destruction; made on the stack around the
// body of an operation.
class CSingleLock final {
public:
    explicit CSingleLock(CCriticalSection* section) : m_section(section) {
        m_section->Lock();
        m_held = true;
    }
    ~CSingleLock() {
        if (m_held) m_section->Unlock();
        m_held = false;
    }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

private:
    CCriticalSection* m_section;
    bool m_held = false;
};
