/*
 * Prefixes each message with a word for its level and passes it to the log behind one shared
 * atomic handle; while that handle is 0, messages are dropped.
 */
#include "core/AppLog.h"

#include <atomic>

#include "journa/Journa.h"

namespace {

std::atomic<std::int32_t> g_logHandle{0};

// Levels outside 0 to llDebug read as "Info", which keeps the index inside the table.
const char16_t* LevelWord(std::int32_t level) {
    static const char16_t* const words[] = {u"Info", u"Warning", u"Error", u"Exception", u"Debug"};
    return level >= 0 && level <= llDebug ? words[level] : u"Info";
}

}  // namespace

void WriteLog(const QString& text, std::int32_t level) {
    std::int32_t handle = g_logHandle.load();
    if (handle == 0) return;
    QString line = QString::fromUtf16(LevelWord(level)) + QStringLiteral(": ") + text;
    LogFileLog(handle, reinterpret_cast<const char16_t*>(line.utf16()));
}

void SetLogHandle(std::int32_t handle) {
    g_logHandle.store(handle);
}

std::int32_t LogHandle() {
    return g_logHandle.load();
}
