// What the tests of the upload library share: a recorder of progress reports and log lines that
// the library's callbacks fill from the worker thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sendora/Sendoraer.h"

namespace sendora_test {

struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<int, int>> reports;                       // changes of stage or state
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;  // bytes sent, file size
    std::vector<std::u16string> logLines;

    void Clear() {
        std::lock_guard lock(mutex);
        reports.clear();
        progress.clear();
        logLines.clear();
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Progress() {
        std::lock_guard lock(mutex);
        return progress;
    }
    std::vector<std::pair<int, int>> Reports() {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::vector<std::u16string> LogLines() {
        std::lock_guard lock(mutex);
        return logLines;
    }
    // True when a log line ends with "function() - message\r\n".
    bool Logged(const std::u16string& function, const std::u16string& message) {
        const std::u16string tail = function + u"() - " + message + u"\r\n";
        for (const std::u16string& line : LogLines()) {
            if (line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        }
        return false;
    }
};

// The process-wide log function writes here.
inline Recorder& Log() {
    static Recorder recorder;
    return recorder;
}

inline void RecordLogLine(const WCHAR* line) {
    std::lock_guard lock(Log().mutex);
    Log().logLines.emplace_back(line);
}

inline BOOL RecordReport(void* pUser, UploadReport* report) {
    auto* recorder = static_cast<Recorder*>(pUser);
    std::lock_guard lock(recorder->mutex);
    if (report->uTotal != 0) {
        recorder->progress.emplace_back(report->uSent, report->uTotal);
    } else {
        recorder->reports.emplace_back(report->nStage, report->nState);
    }
    return TRUE;
}

}  // namespace sendora_test
