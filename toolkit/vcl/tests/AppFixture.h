// A widget test whose application objects (Application, Screen) are freed before the
// QApplication ends, with helpers that run the loop until something happened.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "vcl/Application.h"
#include "vcltest/RunLoop.h"
#include "vcltest/WidgetTest.h"

namespace vcltest {

class AppTest : public WidgetTest {
protected:
    ~AppTest() override { DoneApplication(); }

    // Runs the loop (blocking in it, so the idle work runs) until `done` or `limit` passes.
    static bool RunUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        return RunLoopUntil(done, limit);
    }

    // Runs `action` from the loop once the next loop (a modal one) is running.
    static void Later(std::function<void()> action, int ms = 0) {
        QTimer::singleShot(ms, std::move(action));
    }
};

}  // namespace vcltest
