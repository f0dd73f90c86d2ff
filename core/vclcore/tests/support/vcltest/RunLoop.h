// Running the event loop in a test until something has happened.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

#include "vcl/Dispatcher.h"

namespace vcltest {

// Runs the loop (blocking in it, so the idle work runs) until `done` or `limit` passes.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit.count()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs only the main thread's synchronisation queue (no event loop, so no application is needed)
// until `done` or `limit` passes.
inline bool PumpSynchronizeUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        CheckSynchronize(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace vcltest
