// A test fixture with a QApplication of its own on the offscreen platform, for tests of
// controls: windows, painting and input without a display.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

namespace vcltest {

class WidgetTest : public ::testing::Test {
protected:
    static int& Argc() {
        static int argc = 1;
        return argc;
    }
    static char** Argv() {
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        return argv;
    }
    // The platform is chosen before the application exists (CTest sets it too).
    static bool UseOffscreen() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return true;
    }

    bool offscreen = UseOffscreen();
    QApplication application{Argc(), Argv()};
};

}  // namespace vcltest
