#include "ShotsRunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include "kqcontrols/WideFileUtils.h"

namespace {

std::FILE* g_personErrors = nullptr;
QtMessageHandler g_qtHandler = nullptr;

// Qt's critical and fatal messages are said to the person too; every message goes on to Qt's
// own handler, which writes it on standard error, the run's log.
void SayCriticalMessages(QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(PersonErrors(), "quellary-shots: %s\n", message.toUtf8().constData());
        std::fflush(PersonErrors());
    }
    if (g_qtHandler) g_qtHandler(type, context, message);
}

}  // namespace

void MoveNotesToRunLog() {
    const QString folder = ProgramStateFolder();
    if (!QDir().mkpath(folder)) return;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/quellary-shots.log"));
    const int log =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return;
    // The person's standard error is not handed to the programs the run starts.
    const int person = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    std::FILE* personErrors = person >= 0 ? ::fdopen(person, "w") : nullptr;
    if (!personErrors && person >= 0) ::close(person);
    const bool moved = personErrors && ::dup2(log, STDERR_FILENO) >= 0;
    ::close(log);
    if (!moved) {
        if (personErrors) std::fclose(personErrors);
        return;
    }
    g_personErrors = personErrors;
    g_qtHandler = qInstallMessageHandler(&SayCriticalMessages);
}

std::FILE* PersonErrors() {
    return g_personErrors ? g_personErrors : stderr;
}
