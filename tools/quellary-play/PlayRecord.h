// What a quellary-play run saw, kept for its log and its summary line. Frames come from the
// engine's thread, reports, the end and the preview's ticks from the main thread; every call
// takes one lock.
//
// Log lines (numbers in the C locale):
//   frame INDEX TIME DRIFT_MS   a frame shown: its index in the stream, its time in seconds and
//                               its time minus the play clock when it was shown, in ms
//   report POS                  a position report the player delivered (seconds)
//   end POS STATE               the end of play: the position and the player's state
//   tick N                      the transition preview's N-th timer tick (from 1)
// Summary (the last line of standard output):
//   frames=N dropped=D drift_max_ms=X drift_mean_ms=Y first_frame_ms=Z end=0|1 audio=null|pulse
// drift_max_ms is the drift farthest from 0 (its size), drift_mean_ms the mean drift (signed), both
// over the frames after the first; first_frame_ms the time from the command to the first frame
// shown; end 1 when play ran to the end of what was given.
//
// The play clock: a frame is given with how late it came after its time by the wall clock from
// the start of play. The player's clock starts when the sound does (or at once without sound),
// and no frame but the first shows before that clock reaches it, so the clock is taken to run
// as late as the least late of the later frames; a frame's drift is how much earlier (positive)
// or later (negative) than that it showed. The first frame shows however late, to say where play
// is: its drift is logged, its delay is first_frame_ms.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace quellaryplay {

struct PlaySummary {
    int frames = 0;
    int dropped = 0;
    double driftMaxMs = 0.0;
    double driftMeanMs = 0.0;
    double firstFrameMs = 0.0;
    bool end = false;
    std::string audio = "null";
};

// The summary line, without a line break.
std::string FormatSummary(const PlaySummary& summary);

class PlayRecord {
public:
    // A frame shown `lateMs` after its time by the wall clock from the start of play.
    void Frame(long long index, double seconds, double lateMs);
    void Dropped();
    void Report(double seconds);
    void End(double seconds, int state);
    void Tick(int number);
    // The first frame showed `milliseconds` after the command that asked for it.
    void FirstFrame(double milliseconds);
    void SetAudio(const std::string& kind);
    void SetEnd(bool end);

    PlaySummary Summary() const;
    std::vector<std::string> Lines() const;
    // Writes the log in one replacement of the file; false when it cannot.
    bool WriteLog(const std::filesystem::path& file) const;

private:
    struct Entry {
        std::string line;     // the whole line, or for a frame its start
        double lateMs = 0.0;  // a frame's
        bool frame = false;
    };
    void Add(std::string line);
    // How late the play clock runs by the wall clock; under the lock.
    double ClockLateMs() const;

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    PlaySummary m_summary;
};

}  // namespace quellaryplay
