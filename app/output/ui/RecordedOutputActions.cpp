/*
 * Records each action before answering from preset members, so a refused one is listed too. A
 * success leaves the caller's reason as it was.
 */
#include "output/ui/RecordedOutputActions.h"

bool TRecordedOutputActions::PowerOff(QString& reason) {
    Record(QStringLiteral("poweroff"));
    if (!PowerOffSucceeds) reason = RefusalReason;
    return PowerOffSucceeds;
}

void TRecordedOutputActions::PlayFinishSound() {
    Record(QStringLiteral("sound"));
}

bool TRecordedOutputActions::ShowFile(const QString& path, QString& reason) {
    return RecordOpen(QStringLiteral("show ") + path, reason);
}

bool TRecordedOutputActions::OpenFolder(const QString& path, QString& reason) {
    return RecordOpen(QStringLiteral("folder ") + path, reason);
}

bool TRecordedOutputActions::OpenUrl(const QString& url, QString& reason) {
    return RecordOpen(QStringLiteral("open ") + url, reason);
}

bool TRecordedOutputActions::RecordOpen(const QString& line, QString& reason) {
    Record(line);
    if (!OpensSucceed) reason = OpenFailure;
    return OpensSucceed;
}

void TRecordedOutputActions::Record(const QString& line) {
    Lines.append(line);
    // The line is already in Lines, so a callback reading the list finds it. Calling an empty
    // std::function would throw, hence the test.
    if (OnAction) OnAction(line);
}
