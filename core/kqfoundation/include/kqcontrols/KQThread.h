// TKQThread: the base of the program's worker threads (the skin animation clock, the download
// workers, the theme download thread, the photo view's thumbnail thread). It keeps every
// exception of its end inside the program: one raised by OnTerminate goes to the application's
// exception handler with the thread as sender, and HandleException passes the exception being
// handled there from a descendant's Execute loop.
//
// Its destructor clears FreeOnTerminate and, when the thread has not finished, terminates it,
// resumes it and waits, before a descendant's members go: a descendant whose Execute uses
// members of its own does the same (StopThread) in its own destructor.
#pragma once

#include "vcl/Thread.h"

class TKQThread : public TThread {
public:
    explicit TKQThread(bool createSuspended) : TThread(createSuspended) {}
    ~TKQThread() override;

protected:
    void DoTerminate() override;
    // Hands the exception being handled (call it inside a catch) to the application's handler.
    void HandleException();
    // Clears FreeOnTerminate; terminates, resumes and waits for a thread that has not finished.
    void StopThread();
};
