// The output actions: the desktop's against a logind and a file manager of the test's own on a
// private message bus (or no bus at all), with the shell opener recording what xdg-open would be
// given; the build's chime and malformed wave files; installing recording actions in place of
// the desktop's.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "output/ui/DesktopOutputActions.h"
#include "output/ui/PcmWave.h"
#include "output/ui/RecordedOutputActions.h"
#include "testsupport/PrivateMessageBus.h"

namespace {

// logind's manager: records each PowerOff's interactive flag; refuses with `refusal` when set.
class FakeLogin : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Holds one entry per call, so comparing it with a one-element list checks the number of calls
    // as well as the flag.
    QList<bool> calls;
    QString refusal;

public slots:
    void PowerOff(bool interactive) {
        calls.append(interactive);
        // Once an error reply is sent, Qt D-Bus drops the slot's normal reply, so the caller sees
        // a failed call whose message is the refusal text. The call has been recorded by then,
        // refused or not.
        if (!refusal.isEmpty())
            sendErrorReply(QStringLiteral("org.freedesktop.login1.BlockedByInhibitor"), refusal);
    }
};

// The file manager's interface: records the items it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    // Appends rather than replaces, so a second request would show up in the size of the list.
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// The test's own message bus, with a client connection for the actions and one for the test's
// services.
class PrivateBus {
public:
    // Qt keeps named connections in a process-wide table, and connecting again under a name still
    // in use returns the old connection. Dropping both names here lets the next test's bus use
    // them afresh. The body runs before m_bus is destroyed.
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("actions"));
        QDBusConnection::disconnectFromBus(QStringLiteral("services"));
    }

    bool Running() const { return m_bus.Running(); }
    // Repeated calls return the same connection, because the name is already known after the
    // first. The separate name for the services keeps the caller and the fakes on two connections,
    // so their messages cross the bus.
    QDBusConnection Client() const {
        return QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("actions"));
    }
    QDBusConnection Services() const {
        return QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("services"));
    }

private:
    testsupport::PrivateMessageBus m_bus;
};

class OutputActionsTest : public vcltest::AppTest {
protected:
    // The program's texts, in which refusals give their reasons.
    OutputActionsTest() {
        // At least two language files must load, since a test below switches between ENG and DEU.
        EXPECT_GE(LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml")), 2);
        EXPECT_TRUE(SelectLanguage(QStringLiteral("ENG")));
        // The opener is global and the lambda captures this fixture, so the destructor has to put
        // the previous one back before the members it writes to are gone. The lambda reads
        // openerStarts at each call, so a test can change the answer midway.
        previousOpener = SetShellOpener([this](const std::string& argument) {
            opened.append(QString::fromStdString(argument));
            return openerStarts;
        });
    }
    ~OutputActionsTest() override { SetShellOpener(previousOpener); }

    // The bus with logind and the file manager registered as asked.
    void OfferServices(bool login, bool fileManager) {
        // A failed ASSERT in this helper leaves the helper alone, and the calling test goes on.
        // With both flags false it still checks that the bus accepts a connection.
        QDBusConnection services = bus.Services();
        ASSERT_TRUE(services.isConnected());
        if (login) {
            // The object is registered before the name is claimed, so a client that finds the name
            // on the bus also finds the object behind it. The interface name that callers address
            // comes from the class's Q_CLASSINFO.
            ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                                QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.login1")));
        }
        if (fileManager) {
            ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                                &files, QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        }
    }

    TDesktopOutputActions Actions() { return {bus.Client(), QString()}; }

    // Declared before the fakes and so destroyed after them: the registered objects go first, then
    // the connections, then the bus.
    PrivateBus bus;
    FakeLogin logind;
    FakeFileManager files;
    QTemporaryDir scratch;
    QStringList opened;
    // What the recording opener answers: whether xdg-open could be started.
    bool openerStarts = true;
    TShellOpener previousOpener;
};

// The tests that need the private bus (skipped where dbus-daemon is not installed).
class DesktopBusTest : public OutputActionsTest {
protected:
    // A skip in SetUp keeps the test body from running, so the bodies below can rely on a running
    // bus.
    void SetUp() override {
        if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon";
    }
};

TEST_F(DesktopBusTest, PowerOffAsksLogindInteractively) {
    OfferServices(true, false);
    QString reason;
    EXPECT_TRUE(Actions().PowerOff(reason));
    EXPECT_EQ(logind.calls, QList<bool>{true});
    EXPECT_TRUE(reason.isEmpty());
}

TEST_F(DesktopBusTest, ARefusedPowerOffAnswersLogindsReason) {
    OfferServices(true, false);
    logind.refusal = QStringLiteral("Operation inhibited by \"backup\"");
    QString reason;
    EXPECT_FALSE(Actions().PowerOff(reason));
    // logind's own message comes through unchanged, quotes included, and not as one of the
    // program's language texts.
    EXPECT_EQ(reason, logind.refusal);
}

TEST_F(DesktopBusTest, PowerOffWithoutLogindOrWithoutABusFails) {
    OfferServices(false, false);
    QString reason;
    EXPECT_FALSE(Actions().PowerOff(reason));
    EXPECT_FALSE(reason.isEmpty());
    // Cleared so that the text left by the first failure cannot pass for the second one's.
    reason.clear();
    // Wrapping a name that was never connected yields a disconnected QDBusConnection, which stands
    // for a machine without a system bus.
    TDesktopOutputActions unreachable(QDBusConnection(QStringLiteral("no-such-bus")), QString());
    EXPECT_FALSE(unreachable.PowerOff(reason));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("the system bus cannot be reached")))
        << reason.toStdString();
}

TEST_F(DesktopBusTest, AFileIsShownByTheFileManagerWithItsEncodedUri) {
    OfferServices(false, true);
    // The space and the # force encoding, as a bare # would start a URI fragment and cut the name
    // short. They must arrive as %20 and %23.
    const QString file = scratch.filePath(QStringLiteral("My Film #1.mp4"));
    QString reason;
    EXPECT_TRUE(Actions().ShowFile(file, reason));
    ASSERT_EQ(files.shown.size(), 1);
    EXPECT_EQ(files.shown[0],
              QStringLiteral("file://") + scratch.path() + QStringLiteral("/My%20Film%20%231.mp4"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DesktopBusTest, WithoutAFileManagerTheFilesFolderIsOpened) {
    OfferServices(false, false);
    const QString file = scratch.filePath(QStringLiteral("Film.mp4"));
    QString reason;
    EXPECT_TRUE(Actions().ShowFile(file, reason));
    // The first call has a bus on which nobody owns the file manager's name, the second has no bus
    // at all. Both fall back to the opener, which is why the folder is expected twice.
    EXPECT_TRUE(TDesktopOutputActions(QDBusConnection(QStringLiteral("no-such-bus")), QString())
                    .ShowFile(file, reason));
    EXPECT_EQ(opened, QStringList({scratch.path(), scratch.path()}));
    EXPECT_TRUE(reason.isEmpty());
}

TEST_F(OutputActionsTest, FoldersOpenAndOnlyWebAddressesWithAHostGoToTheBrowser) {
    TDesktopOutputActions actions(QDBusConnection(QStringLiteral("no-such-bus")), QString());
    QString reason;
    EXPECT_TRUE(actions.OpenFolder(scratch.path(), reason));
    // The rows cover a scheme in capitals, other schemes, a missing host, a plain path and a space
    // inside the host.
    const struct {
        const char* url;
        bool opened;
    } urls[] = {{"https://www.example.com/watch?v=a%20b", true},
                {"HTTP://example.com/", true},
                {"ftp://example.com/", false},
                {"https://", false},
                {"javascript:alert(1)", false},
                {"/etc/passwd", false},
                {"file:///etc/passwd", false},
                {"https://exa mple.com/", false}};
    for (const auto& c : urls) {
        reason.clear();
        EXPECT_EQ(actions.OpenUrl(QString::fromLatin1(c.url), reason), c.opened) << c.url;
        EXPECT_EQ(reason.isEmpty(), c.opened) << c.url;
    }
    // Accepted addresses reach the opener as given: %20 is not decoded and HTTP keeps its
    // capitals. Rejected ones leave no entry.
    EXPECT_EQ(opened,
              QStringList({scratch.path(), QStringLiteral("https://www.example.com/watch?v=a%20b"),
                           QStringLiteral("HTTP://example.com/")}));
}

// Without a program that opens folders and addresses (no xdg-open), for a folder that is gone
// or for what is no web address, every opening action answers false with a reason the window can
// show, in the window's language.
TEST_F(OutputActionsTest, WhatCannotBeOpenedAnswersFalseWithTheReasonInTheLanguage) {
    TDesktopOutputActions actions(QDBusConnection(QStringLiteral("no-such-bus")), QString());
    const QString file = scratch.filePath(QStringLiteral("Film.mp4"));
    const QString gone = scratch.filePath(QStringLiteral("gone"));
    // The opener would fail for every case, yet the last two expect their own reasons, so a
    // missing folder or a wrong address has to be reported ahead of a missing opener.
    openerStarts = false;
    struct Case {
        const char* name;
        std::function<bool(QString&)> open;
        const char* reason;
    } const cases[] = {
        {"show a file", [&](QString& reason) { return actions.ShowFile(file, reason); },
         "INF_OpenerMissing"},
        {"open a folder",
         [&](QString& reason) { return actions.OpenFolder(scratch.path(), reason); },
         "INF_OpenerMissing"},
        {"open an address",
         [&](QString& reason) {
             return actions.OpenUrl(QStringLiteral("https://video.example/watch"), reason);
         },
         "INF_OpenerMissing"},
        {"open a missing folder", [&](QString& reason) { return actions.OpenFolder(gone, reason); },
         "INF_OpenTargetMissing"},
        {"open what is no web address",
         [&](QString& reason) {
             return actions.OpenUrl(QStringLiteral("ftp://x.example/"), reason);
         },
         "INF_NotWebAddress"},
    };
    // The same actions object serves both languages, so the reason has to be looked up when an
    // action fails and not when the object is made.
    for (const char* language : {"ENG", "DEU"}) {
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.name);
            QString reason;
            EXPECT_FALSE(c.open(reason));
            // The comparison below would also hold if both texts were empty, so this is checked
            // separately.
            EXPECT_FALSE(reason.isEmpty());
            EXPECT_EQ(reason, GetLangText(QLatin1String(c.reason)));
        }
    }
}

TEST_F(OutputActionsTest, TheBuildsChimeIsAShortMonoWave) {
    QFile file(QStringLiteral(PROGRAM_FOLDER "/") + TDesktopOutputActions::kFinishSound);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TPcmWave wave;
    ASSERT_TRUE(ReadPcmWave(file.readAll(), wave));
    EXPECT_EQ(wave.Channels, 1);
    EXPECT_EQ(wave.SampleRate, 44100);
    // Between 22050 and 88200 frames, which at 44100 a second is half a second to two seconds.
    EXPECT_GT(wave.Frames(), 44100u / 2);
    EXPECT_LT(wave.Frames(), 44100u * 2);
    int peak = 0;
    for (const std::int16_t sample : wave.Samples) peak = std::max(peak, std::abs(int(sample)));
    // The peak shows that the sound is not silence, and the last sample near zero that it does not
    // break off at a loud point.
    EXPECT_GT(peak, 3000);
    EXPECT_LT(std::abs(int(wave.Samples.back())), 100);
}

// A wave file's bytes: 16-bit PCM with `channels` and `rate`, four frames, with `edit` applied.
QByteArray Wave(int channels, int rate, int bits = 16) {
    // The four dots fill the RIFF size field with a meaningless number. Waves built here are
    // expected to be read, so the reader must not depend on that field.
    QByteArray bytes("RIFF....WAVEfmt ");
    const auto number = [&](std::uint32_t value, int size) {
        // Writes the lowest byte first, as RIFF requires: 22050 is 0x5622 and becomes 22 56.
        for (int i = 0; i < size; ++i) bytes.append(char(value >> (8 * i)));
    };
    number(16, 4);
    number(1, 2);
    number(channels, 2);
    number(rate, 4);
    number(rate * channels * bits / 8, 4);
    number(channels * bits / 8, 2);
    number(bits, 2);
    bytes.append("LIST");
    // An unknown chunk of odd length: 3 is declared, but a padding byte follows. A reader that
    // does not skip the chunk, or forgets the padding, misses the data chunk.
    number(3, 4);
    bytes.append("abc\0", 4);
    bytes.append("data");
    number(4 * channels * bits / 8, 4);
    // Samples count up from -2, so two channels give eight values from -2 to 5. The cast turns -2
    // into 0xFFFE, its 16-bit pattern.
    for (int i = 0; i < 4 * channels; ++i) number(static_cast<std::uint16_t>(i - 2), 2);
    return bytes;
}

TEST_F(OutputActionsTest, OnlyWholeSixteenBitPcmWavesAreRead) {
    TPcmWave wave;
    ASSERT_TRUE(ReadPcmWave(Wave(2, 22050), wave));
    EXPECT_EQ(wave.Frames(), 4u);
    EXPECT_EQ(wave.Samples.front(), -2);
    EXPECT_EQ(wave.Samples.back(), 5);
    const QByteArray good = Wave(1, 8000);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each entry spoils one thing. The cut file declares 8 data bytes and holds 7; the huge one
    // declares 0x7FFFFFFF with nothing behind it, a size that could overflow 32-bit position
    // arithmetic.
    const std::vector<Case> cases = {
        {"eight bits", Wave(1, 8000, 8)},
        {"three channels", Wave(3, 8000)},
        {"rate too low", Wave(1, 4000)},
        {"not RIFF", QByteArray("RIFX") + good.mid(4)},
        {"data cut short", good.left(good.size() - 1)},
        {"no data chunk", good.left(good.indexOf("data"))},
        {"empty", QByteArray()},
        {"huge data chunk", good.left(good.indexOf("data") + 4) + QByteArray("\xFF\xFF\xFF\x7F")},
    };
    for (const Case& c : cases) {
        TPcmWave untouched;
        // A channel count no readable wave has, so it survives only if a failed read leaves the
        // caller's wave alone.
        untouched.Channels = 7;
        EXPECT_FALSE(ReadPcmWave(c.bytes, untouched)) << c.name;
        EXPECT_EQ(untouched.Channels, 7) << c.name;
    }
}

TEST_F(OutputActionsTest, InstalledActionsReplaceTheDesktopsUntilTakenOut) {
    auto recorder = std::make_unique<TRecordedOutputActions>();
    // Taken before the move below, because ownership then passes to the installed slot. The
    // pointer stays good until the recorder is handed back at the end of the test.
    TRecordedOutputActions* recorded = recorder.get();
    QStringList told;
    recorded->OnAction = [&](const QString& line) { told.append(line); };
    std::unique_ptr<TOutputActions> previous = SetOutputActions(std::move(recorder));
    EXPECT_EQ(&OutputActions(), recorded);
    QString reason;
    EXPECT_TRUE(OutputActions().PowerOff(reason));
    // The refused request is recorded too, which is why poweroff stands twice in the expected
    // lines.
    recorded->PowerOffSucceeds = false;
    EXPECT_FALSE(OutputActions().PowerOff(reason));
    EXPECT_EQ(reason, QStringLiteral("refused"));
    OutputActions().PlayFinishSound();
    EXPECT_TRUE(OutputActions().OpenUrl(QStringLiteral("https://example.com/v"), reason));
    EXPECT_TRUE(OutputActions().ShowFile(QStringLiteral("/videos/a.mp4"), reason));
    recorded->OpensSucceed = false;
    reason.clear();
    EXPECT_FALSE(OutputActions().OpenFolder(QStringLiteral("/videos"), reason));
    EXPECT_EQ(reason, recorded->OpenFailure);
    const QStringList lines = {
        "poweroff",           "poweroff",      "sound", "open https://example.com/v",
        "show /videos/a.mp4", "folder /videos"};
    EXPECT_EQ(recorded->Lines, lines);
    EXPECT_EQ(told, lines);
    // Restoring the desktop's actions returns the recorder in a temporary that is destroyed with
    // this statement, so its lines are compared beforehand and recorded must not be followed
    // afterwards.
    EXPECT_EQ(SetOutputActions(std::move(previous)).get(), recorded);
    EXPECT_NE(dynamic_cast<TDesktopOutputActions*>(&OutputActions()), nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace

#include "OutputActionsTest.moc"
