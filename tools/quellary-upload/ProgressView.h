// What quellary-upload shows while a run goes on. On a terminal: one status line redrawn in
// place, a bar with the bytes sent while the file goes out. Elsewhere (a pipe, a file): one line
// per report, "report STAGE STATE SENT TOTAL", and one per event of the wrapper, "event NAME",
// so that scripts and tests can follow the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sendora/Sendoraer.h"

namespace quellaryupload {

class ProgressView {
public:
    ProgressView(std::FILE* stream, bool terminal);

    // A report of the upload library.
    void Report(const UploadReport& report);
    // An event of the upload client; `percent` only for "progress".
    void Event(const std::string& name, std::int32_t percent = 0);
    // A line of its own (a log line, the outcome) on `stream`: a status line being drawn on the
    // terminal is ended first.
    void Line(std::FILE* stream, const std::string& text);

private:
    void Status(const std::string& text);
    void Bar(std::uint32_t sent, std::uint32_t total, std::int32_t percent);

    std::FILE* m_stream;
    bool m_terminal;
    bool m_drawn = false;
    // The speed: the time and bytes of the first piece the current attempt sent.
    bool m_measuring = false;
    std::chrono::steady_clock::time_point m_sendStart{};
    std::uint32_t m_sendFrom = 0;
};

// "signing in", "sending", ... for a stage code; "stage N" for one the library does not use.
std::string StageName(std::int32_t stage);

}  // namespace quellaryupload
