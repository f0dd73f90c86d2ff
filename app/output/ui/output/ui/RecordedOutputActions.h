// TRecordedOutputActions: output actions that only record what was asked, for the tests and the
// screenshot tool, where nothing may power off, play or open. Each action adds one line:
// "poweroff", "sound", "open URL", "show PATH" or "folder PATH", and tells OnAction about it.
// Power off and the opening actions answer as told (success unless a test says otherwise).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "output/ui/OutputActions.h"

class TRecordedOutputActions : public TOutputActions {
public:
    bool PowerOff(QString& reason) override;
    void PlayFinishSound() override;
    bool ShowFile(const QString& path, QString& reason) override;
    bool OpenFolder(const QString& path, QString& reason) override;
    bool OpenUrl(const QString& url, QString& reason) override;

    // The actions asked for, in order.
    QStringList Lines;
    // Called with each line as it is recorded.
    std::function<void(const QString& line)> OnAction;
    // PowerOff's answer; a refusal gives RefusalReason.
    bool PowerOffSucceeds = true;
    QString RefusalReason = QStringLiteral("refused");
    // The answer of showing and opening; a failure gives OpenFailure.
    bool OpensSucceed = true;
    QString OpenFailure = QStringLiteral("nothing opens it");

private:
    void Record(const QString& line);
    bool RecordOpen(const QString& line, QString& reason);
};
