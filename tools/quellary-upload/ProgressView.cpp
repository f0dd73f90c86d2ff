/*
 * Turns the upload's reports and events into text, either plain lines for a pipe or a single
 * terminal line that is redrawn. On a terminal, reports and events end in Status, directly or
 * through Bar, which leaves the cursor on the drawn line; Line must therefore be used for other
 * output, as it ends that line first. Report and Bar share the speed measurement: Report clears it
 * when an attempt starts sending, and Bar starts it again at the next piece.
 */
#include "ProgressView.h"

#include <algorithm>

namespace quellaryupload {
namespace {

constexpr int kBarWidth = 30;

// Divides as a double, so 1572864 bytes give "1.5 MiB".
std::string Mebibytes(std::uint32_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

}  // namespace

std::string StageName(std::int32_t stage) {
    switch (stage) {
        case STAGE_CHECKFILE:
            return "checking the file";
        case STAGE_OPENINTERNET:
            return "opening the connection";
        case STAGE_LOGIN:
            return "signing in";
        case STAGE_STARTREQUEST:
            return "starting the upload";
        case STAGE_SENDDATA:
            return "sending";
        case STAGE_ENDREQUEST:
            return "finishing the upload";
        case STAGE_RETRYWAIT:
            return "waiting to try again";
        default:
            return "stage " + std::to_string(stage);
    }
}

ProgressView::ProgressView(std::FILE* stream, bool terminal)
    : m_stream(stream), m_terminal(terminal) {}

void ProgressView::Report(const UploadReport& report) {
    if (!m_terminal) {
        // Flushed per line, since a pipe is otherwise buffered and a reader would see the reports
        // late.
        std::fprintf(m_stream, "report %d %d %u %u\n", report.nStage, report.nState, report.uSent,
                     report.uTotal);
        std::fflush(m_stream);
        return;
    }
    if (report.nStage == STAGE_SENDDATA && report.nState == STATE_RUNNING && report.uTotal > 0) {
        Bar(report.uSent, report.uTotal, -1);
    } else if (report.nStage == STAGE_SENDDATA && report.nState == STATE_RUNNING) {
        // A new attempt starts sending: the speed counts from its first piece.
        m_measuring = false;
        Status(StageName(report.nStage) + " ...");
    } else if (report.nState == STATE_RUNNING || report.nState == STATE_WAITING) {
        Status(StageName(report.nStage) + " ...");
    }
}

void ProgressView::Event(const std::string& name, std::int32_t percent) {
    if (!m_terminal) {
        // For other names the format takes no number, and the extra argument is ignored.
        std::fprintf(m_stream, name == "progress" ? "event %s %d\n" : "event %s\n", name.c_str(),
                     percent);
        std::fflush(m_stream);
    } else if (name == "progress") {
        Bar(0, 0, percent);
    } else if (name == "login") {
        Status("signed in");
    }
}

void ProgressView::Line(std::FILE* stream, const std::string& text) {
    // The line break goes to the view's own stream, even when the text goes to another, and is
    // flushed first so that the two keep their order on a shared terminal.
    if (m_drawn) {
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
        m_drawn = false;
    }
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

void ProgressView::Status(const std::string& text) {
    // Back to the first column and erase to the end, so a shorter text leaves nothing of a longer
    // one.
    std::fprintf(m_stream, "\r\033[K%s", text.c_str());
    std::fflush(m_stream);
    m_drawn = true;
}

// With a total, the bytes and the speed since sending began; without one, the percent alone.
void ProgressView::Bar(std::uint32_t sent, std::uint32_t total, std::int32_t percent) {
    // Kept within 0 and 1, so the count of dots below cannot turn negative.
    const double part =
        total > 0 ? std::min(1.0, double(sent) / total) : std::clamp(percent, 0, 100) / 100.0;
    // Rounded down: 0.99 fills 29 of 30, and only a complete upload fills the bar.
    const int filled = static_cast<int>(part * kBarWidth);
    std::string text = "[";
    text.append(filled, '#').append(kBarWidth - filled, '.').append("] ");
    char number[96];
    std::snprintf(number, sizeof number, "%3d %%", static_cast<int>(part * 100.0));
    text += number;
    if (total > 0) {
        const auto now = std::chrono::steady_clock::now();
        // The first piece only sets the starting point: from 1 MiB at 0 s to 5 MiB at 2 s is 2.0
        // MiB/s.
        if (!m_measuring) m_measuring = true, m_sendStart = now, m_sendFrom = sent;
        const double seconds = std::chrono::duration<double>(now - m_sendStart).count();
        text += "  " + Mebibytes(sent) + " of " + Mebibytes(total);
        // Half a second avoids dividing by almost nothing; the second test keeps the unsigned
        // difference from wrapping.
        if (seconds > 0.5 && sent > m_sendFrom) {
            std::snprintf(number, sizeof number, "  %.1f MiB/s",
                          (sent - m_sendFrom) / seconds / (1024.0 * 1024.0));
            text += number;
        }
    }
    Status(text);
}

}  // namespace quellaryupload
