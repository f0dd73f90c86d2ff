// What the burner's and the builder's tests share: a window that keeps the messages posted to
// it, running the loop until something happened, and the volume mark of a written image.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "vcl/Handles.h"

namespace burntest {

struct Receiver {
    std::vector<UINT> messages;
    HWND window = AllocateHWnd(TWndMethod(this, &Receiver::WndProc));
    ~Receiver() { DeallocateHWnd(window); }
    void WndProc(TMessage& message) { messages.push_back(message.Msg); }
};

// Runs the loop until `done`, for a minute at most (a bound against hanging, not a timing).
inline bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 12000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The five bytes of the first volume descriptor's mark ("CD001" in an ISO 9660 image).
inline QByteArray VolumeMark(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(0x8001)) return {};
    return file.read(5);
}

}  // namespace burntest
