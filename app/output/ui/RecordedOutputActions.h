// TRecordedOutputActions: output actions that only record what was asked, for the tests and the
// screenshot tool, where nothing may power off, play or open. Each action adds one line:
// "poweroff", "sound", "open URL", "show PATH" or "folder PATH", and tells OnAction about it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "output/ui/OutputActions.h"

class TRecordedOutputActions : public TOutputActions {
public:
    bool PowerOff(QString& reason) override;
    void PlayFinishSound() override;
    void ShowFile(const QString& path) override;
    void OpenFolder(const QString& path) override;
    void OpenUrl(const QString& url) override;

    // The actions asked for, in order.
    QStringList Lines;
    // Called with each line as it is recorded.
    std::function<void(const QString& line)> OnAction;
    // PowerOff's answer; a refusal gives RefusalReason.
    bool PowerOffSucceeds = true;
    QString RefusalReason = QStringLiteral("refused");

private:
    void Record(const QString& line);
};
