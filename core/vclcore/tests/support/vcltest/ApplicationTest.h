// A test fixture with a QCoreApplication of its own (no window), for tests that run the event
// loop: timers, the dispatcher's wake-up, queued calls.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace vcltest {

class ApplicationTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
};

}  // namespace vcltest
