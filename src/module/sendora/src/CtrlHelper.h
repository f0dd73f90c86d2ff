// The run control of an uploader: the run flag that pauses the worker at its check points and
// the cancel flag that ends the run there. Pause, Resume and Cancel come from any thread; only
// the worker waits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class CtrlHelper {
public:
    // The worker may run (set at creation and by each start).
    void SetRun();
    // The worker stops at its next check point.
    void ResetRun();
    // The check point: returns once the worker may run.
    void Wait();

    // Asks the worker to stop and wakes it from a pause.
    void Cancel();
    void ClearCancel() { m_bCancel.store(false); }
    bool IsCanceled() const { return m_bCancel.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bRun = true;
    std::atomic<bool> m_bCancel{false};
};
