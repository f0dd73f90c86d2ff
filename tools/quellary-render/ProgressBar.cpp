/*
 * Turns a progress value and a frame count into a speed and a time left, both averaged over the
 * time since the object was constructed. Show either redraws one line or prints a new one when the
 * tenth changes, and Finish ends a line that was drawn.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quellaryrender {
namespace {

constexpr int kWhole = 10000;
constexpr int kBarWidth = 30;

}  // namespace

void FormatDuration(double seconds, char* text, std::size_t size) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        std::snprintf(text, size, "--:--");
        return;
    }
    // Rounded before it is split, so 59.6 seconds gives "1:00" and not "0:60".
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole >= 3600)
        std::snprintf(text, size, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, size, "%lld:%02lld", whole / 60, whole % 60);
}

ProgressBar::ProgressBar(std::FILE* stream, bool interactive)
    : m_stream(stream), m_interactive(interactive), m_start(std::chrono::steady_clock::now()) {}

void ProgressBar::Show(int progress, int frames) {
    // The clamp also keeps both string lengths below from going negative.
    progress = std::clamp(progress, 0, kWhole);
    const int tenth = progress * 10 / kWhole;
    // m_lastTenth starts at -1, so the first call prints even at progress 0.
    if (!m_interactive && tenth == m_lastTenth) return;
    m_lastTenth = tenth;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const double perSecond = elapsed > 0.0 ? frames / elapsed : 0.0;
    // Assumes a steady pace: 2500 reached after 10 s leaves 10 * 7500 / 2500 = 30 s. At progress 0
    // the -1 makes FormatDuration write "--:--" and avoids a division by zero.
    const double left = progress > 0 ? elapsed * (kWhole - progress) / progress : -1.0;
    char remaining[32];
    FormatDuration(left, remaining, sizeof remaining);
    const int percent = progress / 100;
    if (!m_interactive) {
        std::fprintf(m_stream, "%3d %%  %6.1f fps  %s left\n", percent, perSecond, remaining);
        std::fflush(m_stream);
        return;
    }
    // Half way, 5000 * 30 / 10000 fills 15 of the 30 places.
    const int filled = progress * kBarWidth / kWhole;
    const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
    std::fprintf(m_stream, "\r[%s] %3d %%  %6.1f fps  %s left ", bar.c_str(), percent, perSecond,
                 remaining);
    std::fflush(m_stream);
    m_drawn = true;
}

void ProgressBar::Finish() {
    // Clearing m_drawn makes a second Finish add no further line break.
    if (m_interactive && m_drawn) std::fputc('\n', m_stream);
    m_drawn = false;
    std::fflush(m_stream);
}

}  // namespace quellaryrender
