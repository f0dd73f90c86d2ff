// The program on a real X server, started as a user starts it: the project named on the command
// line opens in the window, and a second start hands its project to that window and ends without
// a window of its own.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "ScratchHome.h"

namespace {

// A window's text property (UTF-8 or Latin-1 text), empty when it has none.
QString TextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    // XCB_GET_PROPERTY_TYPE_ANY accepts the title whatever text type it is stored as. The limit of
    // 1024 counts 32-bit units, so at most 4096 bytes are read and a longer title would be cut
    // off.
    const auto cookie =
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    // The caller owns an xcb reply, which is allocated with malloc, hence free as the deleter.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

// The titles of the X server's viewable top-level windows.
QStringList WindowTitles() {
    // A fresh connection goes to the display named by DISPLAY, which the started programs inherit
    // as well.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QStringList titles;
    // xcb_connect reports failure through the connection and never returns null, so even a failed
    // connection has to be disconnected to release it.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return titles;
    }
    // Only direct children of the first screen's root are examined; under a window manager that
    // wraps windows in frames, the program's own window would sit one level deeper.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &free);
    const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
    for (int index = 0; index < count; ++index) {
        const xcb_window_t window = xcb_query_tree_children(tree.get())[index];
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection,
                                            xcb_get_window_attributes(connection, window), nullptr),
            &free);
        // A window can vanish between the tree query and this one, which leaves attributes null;
        // such a window is skipped like an unmapped one.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            titles.append(TextProperty(connection, window, XCB_ATOM_WM_NAME));
    }
    xcb_disconnect(connection);
    return titles;
}

QStringList ProgramWindows() {
    return WindowTitles().filter(QRegularExpression(QStringLiteral("^Quellary")));
}

// Waits (generously: the first start seeds the resource folder) until `done` holds.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it is tried at least once and a timeout is
    // reported only after a fresh failed check.
    while (!done()) {
        if (clock.elapsed() > 60000) return false;
        QThread::msleep(100);
    }
    return true;
}

class ProgramXvfbTest : public ::testing::Test {
protected:
    // The settings file lies in the scratch root while HOME is its home subfolder, so QUELLARY_INI
    // has to name the file. Inserting xcb replaces a platform inherited from the test run, such as
    // offscreen.
    void SetUp() override {
        const QString home = scratch.path();
        environment = shelltest::ScratchHomeEnvironment(home);
        const QString settings = home + QStringLiteral("/Quellary.ini");
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Notifications]\nShowStart=0\n");
        file.close();
        environment.insert(QStringLiteral("QUELLARY_INI"), settings);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    void TearDown() override {
        // The test ends with the first program still running. Waiting after the kill ensures it is
        // gone before the scratch folder, a member destroyed later, is removed.
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished();
        }
    }

    // A project of a shipped theme with two generated photos, made by quellary-core.
    QString MakeProject(const QString& name) {
        QStringList photos;
        for (QRgb colour : {qRgb(200, 80, 40), qRgb(40, 120, 200)}) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(colour);
            // The list's size before the append numbers the files: Summer gives Summer0.png, then
            // Summer1.png.
            photos.append(scratch.filePath(name + QString::number(photos.size()) + ".png"));
            EXPECT_TRUE(image.save(photos.last()));
        }
        const QString project = scratch.filePath(name + QStringLiteral(".vxp"));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(QUELLARY_CORE),
                   QStringList{"project", "--theme", "Simple", "--photos"} + photos +
                       QStringList{"-o", project});
        // ASSERT needs a function returning void, so these checks only record a failure and the
        // path is returned regardless.
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
        return project;
    }

    void Start(QProcess& process, const QString& project) {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUELLARY_PROGRAM), {project});
        ASSERT_TRUE(process.waitForStarted());
    }

    QTemporaryDir scratch;
    QProcessEnvironment environment;
    QProcess first;
};

TEST_F(ProgramXvfbTest, ASecondStartHandsItsProjectToTheFirstWindow) {
    const QString summer = MakeProject(QStringLiteral("Summer"));
    const QString winter = MakeProject(QStringLiteral("Winter"));
    Start(first, summer);
    // The whole list is compared, so an additional window titled Quellary fails this just as a
    // wrong path does.
    ASSERT_TRUE(WaitFor([&] {
        return ProgramWindows() == QStringList{QStringLiteral("Quellary - ") + summer};
    })) << ProgramWindows().join(" | ").toStdString();

    QProcess second;
    Start(second, winter);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The second process has ended by now, so the one window left has to be the first program's;
    // polling gives its title time to change.
    EXPECT_TRUE(WaitFor([&] {
        return ProgramWindows() == QStringList{QStringLiteral("Quellary - ") + winter};
    })) << ProgramWindows().join(" | ").toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

}  // namespace
