// The run control of an uploader: the run event that pauses the worker at its check points and
// the cancel flag that ends the run there. Pause, Resume and Cancel come from any thread; only
// the worker waits.
#pragma once

#include <atomic>
#include <cstdint>

#include "UploaderUtilities.h"
#include "vcl/SyncObjs.h"

class CtrlHelper {
public:
    // The worker may run (set at creation and by each start).
    void SetRun() { m_runEvent.SetEvent(); }
    // The worker stops at its next check point.
    void ResetRun() { m_runEvent.ResetEvent(); }
    // The check point: returns once the worker may run.
    void Wait() {
        SENDORA_ASSERT_AS("CtrlHelper::Wait", m_runEvent.WaitFor() == wrSignaled,
                          u"dwRet == WAIT_OBJECT_0");
    }

    // Asks the worker to stop and wakes it from a pause.
    void Cancel() {
        m_bCancel.store(true);
        m_cancelEvent.SetEvent();
        SetRun();
    }
    void ClearCancel() {
        m_bCancel.store(false);
        m_cancelEvent.ResetEvent();
    }
    // Waits `milliseconds`, or less when the run is cancelled (a pause does not end it).
    void Sleep(std::uint32_t milliseconds) { m_cancelEvent.WaitFor(milliseconds); }
    bool IsCanceled() const { return m_bCancel.load(); }

private:
    TEvent m_runEvent{true, true};  // manual reset, created set
    std::atomic<bool> m_bCancel{false};
    TEvent m_cancelEvent{true, false};
};
