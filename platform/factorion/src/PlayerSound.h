// PlayerSound: the player's sound thread. It pulls the player's sound stream (the volume stage's
// output) and writes it to an AudioOutput, re-anchoring the player's clock after every write to
// the position the listener hears. The engine thread starts it at a time, halts it (pause, stop,
// end) and swaps its stream; the thread is made with the first stream and joined by the
// destructor.
//
// The stream is used by one thread at a time: the sound thread pulls it, and the engine reads
// its length under the same lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "PlayerClock.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "factorion/AudioOutput.h"

class PlayerSound {
public:
    explicit PlayerSound(PlayerClock& clock) : m_clock(clock) {}
    ~PlayerSound();
    PlayerSound(const PlayerSound&) = delete;
    PlayerSound& operator=(const PlayerSound&) = delete;

    // Halts and replaces the stream (null detaches it).
    void SetStream(IMediaStream* stream);
    bool HasStream() const;
    // The stream's length in seconds; 0 without one.
    double Length();
    // Plays from `seconds`, anchoring the clock of `generation`; a device that failed is tried
    // again when `retryDevice` is set (at every Play).
    void Start(double seconds, std::uint64_t generation, bool retryDevice = false);
    // Stops writing and drops what the device still holds; returns once no write is under way.
    void Halt();
    // Whether the stream ran out since the last Start.
    bool Ended() const { return m_ended; }

private:
    void Loop();
    // Writes one buffer; false when the stream has no more.
    bool WriteNext(std::uint64_t generation);
    // Where the listener is: the run's start, plus what was written, less what is not heard yet.
    double HeardPosition();

    PlayerClock& m_clock;
    AudioOutput m_output;

    mutable std::mutex m_lock;  // everything below but the atomics
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_quit = false;
    bool m_playing = false;
    bool m_busy = false;  // a write is under way
    bool m_startPending = false;
    bool m_retryPending = false;
    double m_startAt = 0.0;
    std::uint64_t m_generation = 0;
    std::uint64_t m_request = 0;  // counts Start and Halt, so a stale write stops early
    std::atomic<bool> m_ended{false};

    std::mutex m_streamLock;  // the stream's one user at a time
    ComPtr<IMediaStream> m_stream;
    bool m_hasStream = false;

    // The thread's own: where the current run started and what it has written since.
    double m_runStart = 0.0;
    std::uint64_t m_framesWritten = 0;
    int m_rate = 0;
};
