// Reads dvdauthor's status lines into build progress. dvdauthor reads the titles first
// ("STAT: VOBU 16 at 1MB, 1 PGCs": megabytes written so far, measured against the titles' size),
// then fixes the navigation packs ("STAT: fixing VOBU at 1MB (17/34, 47%)", ending with
// "STAT: fixed 34 VOBUs"). A report is given at most every 100 ms; other lines give none.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "win/comlite.h"

class DvdauthorProgress {
public:
    struct Report {
        INT done;
        INT total;
        INT pass;  // DVD_PASS_READ or DVD_PASS_FIX
        bool operator==(const Report&) const = default;
    };

    static constexpr std::int64_t kInterval = 100;  // milliseconds between reports

    // `titleBytes`: the size of all titles together.
    explicit DvdauthorProgress(std::int64_t titleBytes);

    // One line (without its end) read at `milliseconds` on a steady clock.
    std::optional<Report> Read(std::string_view line, std::int64_t milliseconds);

private:
    static std::optional<Report> Parse(std::string_view line, INT titleMegabytes);

    INT m_titleMegabytes;
    std::optional<std::int64_t> m_lastReport;
};
