// The worker thread of one run: runs a member function of its object on a thread of its own,
// which starts at once. The owner waits for it with a limit (WaitFor) or without (the destructor).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "UploaderUtilities.h"

template <class T>
class Thread {
public:
    using Function = void (T::*)();

    Thread(T* pUsrObj, Function pUsrFunc) : m_pUsrObj(pUsrObj), m_pUsrFunc(pUsrFunc) {
        SENDORA_ASSERT("Thread::Thread", m_pUsrObj != NULL);
        SENDORA_ASSERT("Thread::Thread", m_pUsrFunc != NULL);
        try {
            m_hThread = std::thread(&Thread::ThreadProc, this);
        } catch (...) {
        }
        SENDORA_ASSERT_AS("Thread::Thread", m_hThread.joinable(), u"m_hThread != NULL");
    }

    ~Thread() {
        if (m_hThread.joinable()) m_hThread.join();
    }

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // True when the function has returned within the time-out.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, timeout, [this] { return m_bEnded; });
    }

private:
    static void ThreadProc(Thread* pThis) {
        SENDORA_ASSERT("Thread::ThreadProc", pThis != NULL);
        try {
            (pThis->m_pUsrObj->*pThis->m_pUsrFunc)();
        } catch (...) {
            // A run that could not go on (out of memory) simply ends.
        }
        std::lock_guard lock(pThis->m_mutex);
        pThis->m_bEnded = true;
        pThis->m_ended.notify_all();
    }

    T* m_pUsrObj;
    Function m_pUsrFunc;
    std::thread m_hThread;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bEnded = false;
};
