/*
 * Carries out actions on the user's desktop: powering off through logind, playing a chime, and
 * showing files, folders and web addresses. D-Bus calls go over the bus given to the constructor
 * or, without one, over the system or session bus. The chime file is read on the calling thread
 * and played on `m_sound`, which has to be joined before it is replaced or destroyed. Showing a
 * file tries the file manager's D-Bus service first and falls back to ShellOpen on the containing
 * folder.
 */
#include "output/ui/DesktopOutputActions.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstring>
#include <vector>

#include "core/AppLog.h"
#include "core/LinkMgr.h"
#include "factorion/AudioOutput.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "output/ui/PcmWave.h"
#include "vcl/Handles.h"

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
// Polkit may ask the user for a password before logind answers.
constexpr int kPowerOffTimeoutMs = 120000;
constexpr int kShowItemsTimeoutMs = 5000;

void LogRefusal(const QString& text) {
    WriteLog(QStringLiteral("Output actions: ") + text, llWarning);
}

// The window system's beep, on the main thread; nothing without a widget application.
void Beep() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) return;
    // Queued to the application object's thread, because PlayWave calls this from the sound
    // thread.
    QMetaObject::invokeMethod(
        application, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

// Plays the chime on the sound server, followed by silence for as long as the output runs ahead,
// so freeing the connection does not cut its end; without a server, the beep.
void PlayWave(const TPcmWave& wave) {
    AudioOutput output;
    // An output that opens but is of another kind than "pulse" is not used either; it counts as
    // having no sound server.
    if (!output.Open(wave.SampleRate, wave.Channels) || std::strcmp(output.Kind(), "pulse") != 0) {
        Beep();
        return;
    }
    output.Write(wave.Samples.data(), wave.Frames());
    // Twice the buffer length, in frames. If the buffer were 0.1 s, a 44100 Hz chime would get
    // 8820 frames of silence.
    const auto tailFrames =
        static_cast<std::size_t>(wave.SampleRate * 2 * AudioOutput::kBufferSeconds);
    // Samples are interleaved, so the vector needs one value per channel for each frame, whereas
    // Write() is given the number of frames.
    const std::vector<std::int16_t> silence(tailFrames * wave.Channels, 0);
    output.Write(silence.data(), tailFrames);
    output.Close();
}

}  // namespace

TDesktopOutputActions::TDesktopOutputActions() : m_soundFile(GetExeRelativePath(kFinishSound)) {}

TDesktopOutputActions::TDesktopOutputActions(const QDBusConnection& bus, const QString& soundFile)
    : m_bus(bus), m_soundFile(soundFile) {}

TDesktopOutputActions::~TDesktopOutputActions() {
    // Destroying a thread that is still joinable would terminate the program, so destruction can
    // block until the chime has ended.
    WaitForSound();
}

QDBusConnection TDesktopOutputActions::SystemBus() const {
    return m_bus ? *m_bus : QDBusConnection::systemBus();
}

QDBusConnection TDesktopOutputActions::SessionBus() const {
    return m_bus ? *m_bus : QDBusConnection::sessionBus();
}

// Returns true once logind has accepted the call. `reason` is written only on failure.
bool TDesktopOutputActions::PowerOff(QString& reason) {
    const QDBusConnection bus = SystemBus();
    if (!bus.isConnected()) {
        reason = QStringLiteral("the system bus cannot be reached");
        if (!bus.lastError().message().isEmpty())
            reason += QStringLiteral(": ") + bus.lastError().message();
    } else {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kLogin, QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        // The argument of logind's PowerOff that permits interactive authorisation; with false,
        // polkit could not ask for a password.
        call << true;
        // BlockWithGui keeps the event loop running while this waits, so other handlers can run
        // before the call returns.
        const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, kPowerOffTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
        // An error reply may come without a message; its name is then the reason.
        reason = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    }
    return false;
}

void TDesktopOutputActions::PlayFinishSound() {
    // Assigning to a thread that is still joinable would terminate the program. A second call
    // therefore waits for the chime before it.
    WaitForSound();
    QFile file(m_soundFile);
    TPcmWave wave;
    // The read is capped, so an oversized file is not loaded whole. A file that cannot be opened
    // and one that ReadPcmWave rejects both end in the beep.
    if (!file.open(QIODevice::ReadOnly) || !ReadPcmWave(file.read(kMaxPcmWaveBytes + 4096), wave)) {
        LogRefusal(QStringLiteral("no chime in \"%1\"").arg(m_soundFile));
        Beep();
        return;
    }
    // The thread owns the samples and uses no member of this object; the caller does not wait for
    // the sound.
    m_sound = std::thread([wave = std::move(wave)] { PlayWave(wave); });
}

void TDesktopOutputActions::WaitForSound() {
    if (m_sound.joinable()) m_sound.join();
}

bool TDesktopOutputActions::ShowInFileManager(const QString& path) {
    const QDBusConnection bus = SessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    // Without a registered file manager this returns quietly, with no log entry, and ShowFile
    // opens the folder.
    if (!names || !names->isServiceRegistered(kFileManager).value()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), kFileManager,
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. The path is fully encoded,
    // so a space is sent as %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, kShowItemsTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    LogRefusal(
        QStringLiteral("the file manager did not show \"%1\": %2").arg(path, reply.errorMessage()));
    return false;
}

bool TDesktopOutputActions::ShowFile(const QString& path, QString& reason) {
    if (ShowInFileManager(path)) return true;
    // `reason` is left to ShellOpen: when only the file manager refused, the caller gets no
    // reason, just the log entry.
    return ShellOpen(QFileInfo(path).absolutePath(), reason);
}

bool TDesktopOutputActions::OpenFolder(const QString& path, QString& reason) {
    return ShellOpen(path, reason);
}

bool TDesktopOutputActions::OpenUrl(const QString& url, QString& reason) {
    // Checked before ShellOpen, which would otherwise be handed any text as an address. The user
    // gets the translated reason, while the log names the rejected address.
    if (!IsBrowserAddress(url)) {
        reason = GetLangText(QStringLiteral("INF_NotWebAddress"));
        LogRefusal(QStringLiteral("not a web address: \"%1\"").arg(url));
        return false;
    }
    return ShellOpen(url, reason);
}
