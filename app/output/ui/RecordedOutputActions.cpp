#include "output/ui/RecordedOutputActions.h"

bool TRecordedOutputActions::PowerOff(QString& reason) {
    Record(QStringLiteral("poweroff"));
    if (!PowerOffSucceeds) reason = RefusalReason;
    return PowerOffSucceeds;
}

void TRecordedOutputActions::PlayFinishSound() {
    Record(QStringLiteral("sound"));
}

void TRecordedOutputActions::ShowFile(const QString& path) {
    Record(QStringLiteral("show ") + path);
}

void TRecordedOutputActions::OpenFolder(const QString& path) {
    Record(QStringLiteral("folder ") + path);
}

void TRecordedOutputActions::OpenUrl(const QString& url) {
    Record(QStringLiteral("open ") + url);
}

void TRecordedOutputActions::Record(const QString& line) {
    Lines.append(line);
    if (OnAction) OnAction(line);
}
