#pragma once

// Measures how long the main thread's event loop goes without turning: a 2 ms timer runs while
// the probe lives, and the longest gap between two of its ticks, less the 2 ms it asked for, is
// the longest stall a user would have felt. Used by quellary-shots' log lines and the page
// benchmarks, so both report the same figure.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace toolsupport {

class LoopLatencyProbe {
public:
    static constexpr int TickMs = 2;

    LoopLatencyProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(TickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }

    // Starts (or starts again) measuring from now; the longest gap so far is forgotten.
    void Start() {
        longestGapNs_ = 0;
        clock_.start();
        lastTickNs_ = 0;
        timer_.start();
    }

    void Stop() {
        if (!timer_.isActive()) return;
        Tick();
        timer_.stop();
    }

    // The longest stall in milliseconds since Start, counting the gap that is still open.
    [[nodiscard]] double StallMs() const {
        const qint64 open = timer_.isActive() ? clock_.nsecsElapsed() - lastTickNs_ : 0;
        const double longest = static_cast<double>(std::max(longestGapNs_, open)) / 1e6;
        return std::max(0.0, longest - TickMs);
    }

private:
    void Tick() {
        const qint64 now = clock_.nsecsElapsed();
        longestGapNs_ = std::max(longestGapNs_, now - lastTickNs_);
        lastTickNs_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastTickNs_ = 0;
    qint64 longestGapNs_ = 0;
};

}  // namespace toolsupport
