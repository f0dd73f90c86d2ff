/*
 * Stops and waits for a thread before its object goes, and passes exceptions from the terminate
 * step to the application's handler.
 */
#include "kqcontrols/KQThread.h"

#include "vcl/Dispatcher.h"

TKQThread::~TKQThread() {
    StopThread();
}

void TKQThread::StopThread() {
    SetFreeOnTerminate(false);
    if (Finished()) return;
    Terminate();
    // A suspended thread has to run again to notice Terminate, or WaitFor would not return.
    Resume();
    WaitFor();
}

void TKQThread::DoTerminate() {
    try {
        TThread::DoTerminate();
    } catch (...) {
        HandleException();
    }
}

void TKQThread::HandleException() {
    ApplicationHandleException(this, std::current_exception());
}
