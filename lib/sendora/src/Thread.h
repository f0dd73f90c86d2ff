// The worker thread of one run: runs a member function of its object on a thread of its own,
// which starts at once. The owner waits for it with a limit (WaitFor) or without (the destructor).
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "UploaderUtilities.h"
#include "vcl/SyncObjs.h"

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
        return m_ended.WaitFor(static_cast<std::uint32_t>(timeout.count())) == wrSignaled;
    }

private:
    static void ThreadProc(Thread* pThis) {
        SENDORA_ASSERT("Thread::ThreadProc", pThis != NULL);
        try {
            (pThis->m_pUsrObj->*pThis->m_pUsrFunc)();
        } catch (...) {
            // A run that could not go on (out of memory) simply ends.
        }
        pThis->m_ended.SetEvent();
    }

    T* m_pUsrObj;
    Function m_pUsrFunc;
    std::thread m_hThread;
    TEvent m_ended{true, false};
};
