/*
 * Collects what a run reports under one mutex and turns it into log lines and summary figures.
 * Entries stay in order of arrival. The play clock depends on later frames too, so a frame is
 * stored with its lateness only, and Summary and Lines work out the drift when asked.
 */
#include "PlayRecord.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "win/filecontents.h"

namespace quellaryplay {
namespace {

// Text beyond 159 characters is cut off. The values go to a C variadic function, so a std::string
// must be passed as c_str().
std::string Printed(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::string FormatSummary(const PlaySummary& summary) {
    return Printed(
        "frames=%d dropped=%d drift_max_ms=%.1f drift_mean_ms=%.1f first_frame_ms=%.1f end=%d "
        "audio=%s",
        summary.frames, summary.dropped, summary.driftMaxMs, summary.driftMeanMs,
        summary.firstFrameMs, summary.end ? 1 : 0, summary.audio.c_str());
}

// Takes no lock itself: the callers already hold m_lock, which one thread cannot lock twice.
void PlayRecord::Add(std::string line) {
    m_entries.push_back({std::move(line)});
}

void PlayRecord::Frame(long long index, double seconds, double lateMs) {
    std::lock_guard guard(m_lock);
    m_entries.push_back({Printed("frame %lld %.3f ", index, seconds), lateMs, true});
    ++m_summary.frames;
}

// Lateness of 80, 30 and 45 ms gives 30, the least after the first frame. A single frame gives its
// own lateness, so its drift is 0; no frames give 0.
double PlayRecord::ClockLateMs() const {
    double first = 0.0;
    double least = INFINITY;
    bool firstSeen = false;
    for (const Entry& entry : m_entries) {
        if (!entry.frame) continue;
        if (firstSeen) least = std::min(least, entry.lateMs);
        if (!firstSeen) first = entry.lateMs;
        firstSeen = true;
    }
    return std::isfinite(least) ? least : first;
}

void PlayRecord::Dropped() {
    std::lock_guard guard(m_lock);
    ++m_summary.dropped;
}

void PlayRecord::Report(double seconds) {
    std::lock_guard guard(m_lock);
    Add(Printed("report %.3f", seconds));
}

void PlayRecord::End(double seconds, int state) {
    std::lock_guard guard(m_lock);
    Add(Printed("end %.3f %d", seconds, state));
}

void PlayRecord::Tick(int number) {
    std::lock_guard guard(m_lock);
    Add(Printed("tick %d", number));
}

void PlayRecord::FirstFrame(double milliseconds) {
    std::lock_guard guard(m_lock);
    m_summary.firstFrameMs = milliseconds;
}

void PlayRecord::SetAudio(const std::string& kind) {
    std::lock_guard guard(m_lock);
    m_summary.audio = kind;
}

void PlayRecord::SetEnd(bool end) {
    std::lock_guard guard(m_lock);
    m_summary.end = end;
}

PlaySummary PlayRecord::Summary() const {
    std::lock_guard guard(m_lock);
    PlaySummary summary = m_summary;
    const double clock = ClockLateMs();
    double sum = 0.0;
    bool first = true;
    for (const Entry& entry : m_entries) {
        // The exchange runs only for frames, so it skips the first frame even when a report came
        // before it.
        if (!entry.frame || std::exchange(first, false)) continue;
        // With the clock at 30, frames 30 and 45 late drift by 0 and -15: the mean is -7.5 and the
        // maximum 15.
        const double drift = clock - entry.lateMs;
        sum += drift;
        summary.driftMaxMs = std::max(summary.driftMaxMs, std::fabs(drift));
    }
    if (summary.frames > 1) summary.driftMeanMs = sum / (summary.frames - 1);
    return summary;
}

std::vector<std::string> PlayRecord::Lines() const {
    std::lock_guard guard(m_lock);
    const double clock = ClockLateMs();
    std::vector<std::string> lines;
    for (const Entry& entry : m_entries)
        lines.push_back(entry.frame ? entry.line + Printed("%.1f", clock - entry.lateMs)
                                    : entry.line);
    return lines;
}

bool PlayRecord::WriteLog(const std::filesystem::path& file) const {
    std::string text;
    // Lines takes the lock, so it must not be held here.
    for (const std::string& line : Lines()) text += line + '\n';
    return win::ReplaceFileContents(file.string(), text) == 0;
}

}  // namespace quellaryplay
