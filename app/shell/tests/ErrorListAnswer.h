// Answers the error list (TfrmErrorInfo) for tests: once it shows, what it lists is kept and it
// is closed.
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include "kqcontrols/KQErrorInfo.h"
#include "vcl/Forms.h"

namespace shelltest {

// From the loop: closes the next error list that shows and keeps its texts in `listed`, which
// must outlive that.
inline void AnswerErrorList(QStringList& listed) {
    // Owned by the application too: a deletion deferred inside the list's modal loop may never
    // come round when the test only processes events afterwards.
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &listed] {
        for (int i = 0; i < Screen->FormCount(); ++i) {
            auto* form = dynamic_cast<TfrmErrorInfo*>(Screen->Forms(i));
            if (!form || !form->Showing()) continue;
            listed = form->Texts;
            form->Close();
            poll->deleteLater();
            poll->stop();
            return;
        }
    });
    poll->start();
}

}  // namespace shelltest
