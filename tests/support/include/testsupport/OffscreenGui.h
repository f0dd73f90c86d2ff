// A QGuiApplication on the offscreen platform for the whole of a test program, for suites that
// measure or draw text (fonts need a running GUI application). Include it in one source file of
// the suite; the suite links Qt6::Gui.
#pragma once

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class OffscreenGui : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[5] = "test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_application;
};

inline ::testing::Environment* const kOffscreenGui =
    ::testing::AddGlobalTestEnvironment(new OffscreenGui);

}  // namespace testsupport
