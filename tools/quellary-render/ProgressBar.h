// The renderer's progress on the terminal: one bar redrawn in place with the per cent, the frames
// per second and the time left, or, when the output is not a terminal, a plain line at every
// tenth of the way.
#pragma once

#include <chrono>
#include <cstdio>

namespace quellaryrender {

class ProgressBar {
public:
    // `stream` is where it draws; `interactive` whether that is a terminal.
    ProgressBar(std::FILE* stream, bool interactive);

    // `progress` in 0..10000 with `frames` encoded so far.
    void Show(int progress, int frames);
    // Ends the bar's line (a terminal's cursor goes to the next line).
    void Finish();

private:
    std::FILE* m_stream;
    bool m_interactive;
    std::chrono::steady_clock::time_point m_start;
    int m_lastTenth = -1;
    bool m_drawn = false;
};

// "1:05" for 65 seconds, "1:01:05" past an hour; "--:--" for an unknown time.
void FormatDuration(double seconds, char* text, std::size_t size);

}  // namespace quellaryrender
