// CatchUpThread: a thread that brings work up to a target its owner moves on. The owner calls
// Advance with a growing target and returns at once; the thread calls the step with the latest
// target whenever it is behind; WaitFor blocks until the work has reached a point. The converter
// encodes the sound on it, up to the end of the frame being encoded, so the sound adds nothing
// to the encoding thread's time on a machine with a core to spare. A failed step stops the work:
// every later WaitFor answers its failure.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "win/comlite.h"

class CatchUpThread {
public:
    // Brings the work up to `target`; a failure answers its HRESULT and text.
    using Step = std::function<HRESULT(double target, std::u16string& error)>;

    explicit CatchUpThread(Step step);
    // Lets the step in hand finish, then ends the thread.
    ~CatchUpThread();
    CatchUpThread(const CatchUpThread&) = delete;
    CatchUpThread& operator=(const CatchUpThread&) = delete;

    // Moves the target on to `target` (a smaller one is ignored).
    void Advance(double target);
    // Waits until the work has reached `point` or failed; S_OK, or the failure and its text.
    HRESULT WaitFor(double point, std::u16string& error);
    // Waits until the work has reached the last target.
    HRESULT WaitForTarget(std::u16string& error);

private:
    void Run();

    Step m_step;
    std::mutex m_lock;
    std::condition_variable m_changed;
    double m_target = 0.0;
    double m_reached = 0.0;
    bool m_ending = false;
    HRESULT m_failure = S_OK;
    std::u16string m_error;
    std::thread m_thread;  // last: started once the rest is ready
};
