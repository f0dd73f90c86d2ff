// quellary-update: the program's live update from the command line.
//
//   quellary-update --check URL [--product ID] [--version V] [--key FILE] [--download DIR]
//                   [--shot FILE.png]
//
// asks the update service at URL (a pattern with three "%s" for the product identifier, the
// version and an empty text, or a plain https address) and prints "current: V", "latest: V",
// "newer: yes|no" and the what's-new text. --download then fetches the offered setup into a
// fresh folder inside DIR (a relative DIR is taken from the current folder) and checks it against
// the reply's digest and signature with the program's key (--key: a file holding another one, as
// base64 text or 32 raw bytes); it prints "verified: PATH sha256=HEX", or "refused: REASON" and
// leaves no file. The setup is never run.
// --shot draws the update window offscreen, as a manual check shows it, into a PNG file and
// prints "shot: FILE".
//
// Servers are trusted through the system's certificate store, which SSL_CERT_FILE replaces.
// The exit status is 0 on success, 1 when the check or the download failed or was refused, 2 for
// bad usage.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <string>

#include "ToolSupport.h"
#include "UpdateShot.h"
#include "core/Global.h"
#include "core/LinkMgr.h"
#include "jqcontrols/HttpTask.h"
#include "kqcontrols/WideFileUtils.h"
#include "update/LiveUpdateMgr.h"
#include "update/UpdateCheck.h"
#include "vcl/Dispatcher.h"

namespace {

struct Options {
    QString url;
    QString product = QString::number(kProductIdentifier);
    QString version;
    QString keyFile;
    QString downloadFolder;
    QString shotFile;
};

int Usage() {
    std::fputs(
        "usage: quellary-update --check URL [--product ID] [--version V] [--key FILE]\n"
        "                       [--download DIR] [--shot FILE.png]\n",
        stderr);
    return 2;
}

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc) return false;
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (argument == "--check") {
            options.url = value;
        } else if (argument == "--product") {
            options.product = value;
        } else if (argument == "--version") {
            options.version = value;
        } else if (argument == "--key") {
            options.keyFile = value;
        } else if (argument == "--download") {
            // The update library makes its folders only under absolute paths.
            options.downloadFolder = QFileInfo(value).absoluteFilePath();
        } else if (argument == "--shot") {
            options.shotFile = value;
        } else {
            return false;
        }
    }
    return !options.url.isEmpty();
}

// The address asked: the pattern filled in, or the plain address as it stands.
QString CheckAddress(const Options& options) {
    if (!options.url.contains(u'%')) return options.url;
    return FormatUpdateUrl(options.url, options.product, options.version, {});
}

void Print(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Receives the manager's reply and the download's end on the main thread.
class Session : public TObject {
public:
    void Replied(TObject*, std::uint8_t outcome, TUpdateResponse*) {
        replyOutcome = outcome;
        replied = true;
    }
    void Downloaded(TObject* task, std::uint8_t outcome, const QString& file) {
        downloadOutcome = outcome;
        check = DownloadedSetupCheck(task);
        setupFile = file;
        downloaded = true;
    }

    bool replied = false;
    bool downloaded = false;
    std::uint8_t replyOutcome = 0;
    std::uint8_t downloadOutcome = 0;
    TSetupCheck check = TSetupCheck::Unreadable;
    QString setupFile;
};

// Runs the main thread's queue until `done`; the pool's own time-outs end every task.
void WaitFor(const bool& done) {
    while (!done) CheckSynchronize(std::chrono::milliseconds(20));
}

void PrintReply(const TUpdateResponse& reply, const QString& current) {
    const QString latest = reply.LatestVersion();
    Print(QStringLiteral("current: ") + current);
    Print(QStringLiteral("latest: ") + latest);
    Print(QStringLiteral("newer: ") +
          (IsNewerVersion(latest, current) ? QStringLiteral("yes") : QStringLiteral("no")));
    for (int i = 0; i < reply.Versions.Count(); ++i) {
        const TUpdateVersionItem& item = reply.Versions.Items(i);
        Print(QStringLiteral("what's new in ") + item.Version + u':');
        for (const QString& line : item.Text.split(u'\n')) {
            const QString text = line.trimmed();
            if (!text.isEmpty()) Print(QStringLiteral("  - ") + text);
        }
    }
}

QString RefusalReason(const Session& session) {
    switch (session.downloadOutcome) {
        case kUpdateSetupRefused:
            return SetupCheckText(session.check);
        case htsTimedOut:
            return QStringLiteral("the download timed out");
        default:
            return QStringLiteral("the download failed");
    }
}

int Download(TLiveUpdateMgr& manager, Session& session, const QString& folder) {
    if (manager.Response().ExeUrl.isEmpty()) {
        Print(QStringLiteral("refused: no setup is offered"));
        return 1;
    }
    manager.SetDownloadRoot(folder);
    if (!manager.Download(THttpFileDoneEvent(&session, &Session::Downloaded), nullptr)) {
        Print(QStringLiteral("refused: the setup address is not https, or no file could be made "
                             "in ") +
              folder);
        return 1;
    }
    WaitFor(session.downloaded);
    if (session.downloadOutcome != htsSuccess) {
        Print(QStringLiteral("refused: ") + RefusalReason(session));
        return 1;
    }
    Print(QStringLiteral("verified: ") + session.setupFile + QStringLiteral(" sha256=") +
          manager.Response().ExeSha256);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) return Usage();
    if (options.version.isEmpty()) {
        options.version = GetFileVersionText(QStringLiteral("/proc/self/exe"));
        if (options.version.isEmpty()) options.version = QStringLiteral("0.0.0.0");
    }
    TUpdateKey key = BuiltInUpdateKey();
    if (!options.keyFile.isEmpty()) {
        const auto read = ReadUpdateKeyFile(options.keyFile);
        if (!read) {
            std::fprintf(stderr, "quellary-update: %s holds no Ed25519 public key\n",
                         options.keyFile.toLocal8Bit().constData());
            return 2;
        }
        key = *read;
    }

    TLiveUpdateMgr manager(key);
    Session session;
    const QString address = CheckAddress(options);
    if (!manager.Request(address, TUpdateResponseEvent(&session, &Session::Replied))) {
        Print(QStringLiteral("failed: the update address is not a valid https address"));
        return 1;
    }
    WaitFor(session.replied);
    if (session.replyOutcome != htsSuccess) {
        Print(QStringLiteral("failed: no reply from the update service (outcome %1)")
                  .arg(session.replyOutcome));
        return 1;
    }
    PrintReply(manager.Response(), options.version);
    std::fflush(stdout);
    if (!options.shotFile.isEmpty()) {
        QString error;
        if (!WriteUpdateWindowShot(address, options.version, key, options.shotFile, error)) {
            Print(QStringLiteral("failed: ") + error);
            return 1;
        }
        Print(QStringLiteral("shot: ") + options.shotFile);
        std::fflush(stdout);
    }
    if (options.downloadFolder.isEmpty()) return 0;
    return Download(manager, session, options.downloadFolder);
}
