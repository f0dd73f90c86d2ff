/*
 * Turns output lines into progress reports in two steps: the line's text is parsed without regard
 * to time, and a recognised line is then held against the time of the last report given. Only the
 * megabyte total and that last time are kept between calls.
 */
#include "DvdauthorProgress.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "factorion/DVDInterfaces.h"

DvdauthorProgress::DvdauthorProgress(std::int64_t titleBytes) {
    constexpr std::int64_t kMegabyte = 1 << 20;
    // Rounds up, so 1048577 bytes count as 2 MB. A zero or negative size ends as 1, which keeps a
    // report's total above zero.
    const std::int64_t megabytes =
        (std::max<std::int64_t>(titleBytes, 0) + kMegabyte - 1) / kMegabyte;
    m_titleMegabytes =
        static_cast<INT>(std::clamp<std::int64_t>(megabytes, 1, std::numeric_limits<INT>::max()));
}

std::optional<DvdauthorProgress::Report> DvdauthorProgress::Read(std::string_view line,
                                                                 std::int64_t milliseconds) {
    const std::optional<Report> report = Parse(line, m_titleMegabytes);
    if (!report) return std::nullopt;
    // A line dropped here leaves m_lastReport alone, so the interval runs from the last report
    // given, and the first recognised line always passes.
    if (m_lastReport && milliseconds - *m_lastReport < kInterval) return std::nullopt;
    m_lastReport = milliseconds;
    return report;
}

std::optional<DvdauthorProgress::Report> DvdauthorProgress::Parse(std::string_view line,
                                                                  INT titleMegabytes) {
    if (!line.starts_with("STAT: ")) return std::nullopt;
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string text(line);
    int units = 0, megabytes = 0, done = 0, total = 0, matched = 0;
    // %n stores only when everything before it matched.
    if (std::sscanf(text.c_str(), "STAT: VOBU %d at %dMB,%n", &units, &megabytes, &matched) == 2 &&
        matched > 0 && units >= 0 && megabytes >= 0)
        return Report{std::min(megabytes, titleMegabytes), titleMegabytes, DVD_PASS_READ};
    if (std::sscanf(text.c_str(), "STAT: fixing VOBU at %dMB (%d/%d,%n", &megabytes, &done, &total,
                    &matched) == 3 &&
        matched > 0 && done >= 0 && total > 0 && done <= total)
        return Report{done, total, DVD_PASS_FIX};
    if (std::sscanf(text.c_str(), "STAT: fixed %d VOBU%n", &total, &matched) == 1 && matched > 0 &&
        total > 0)
        return Report{total, total, DVD_PASS_FIX};
    return std::nullopt;
}
