// The player's sound output: 16-bit interleaved sound written to the PulseAudio server through its
// simple API, about 80 ms ahead of what is heard. When there is no server, the connection is
// refused or a write fails, the output traces one line and goes on as a null output that paces
// the writes to the wall clock the way a device would, so the video keeps its clock; the device is
// tried again at the next Open after RetryDevice. QUELLARY_AUDIO=null forces the null output.
// Without a runtime folder of the session (XDG_RUNTIME_DIR), the runtime folder the server's
// client library makes in the temporary folder for a connection goes once the connection is
// tried.
//
// The player's audio thread owns an output: Open, Write, Close and RetryDevice come from that one
// thread (or while it does not use the output). LatencySeconds, Flush and Kind may also be called
// from another thread; a Flush ends a write that waits on the null output.
//
// The library exports the class: the program's finish chime and quellary-play use the player's
// output through the library, so a process holds one copy of it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "factorion/Factorion.h"

struct pa_simple;

class FACTORION_API AudioOutput {
public:
    AudioOutput();  // reads QUELLARY_AUDIO ("null" forces the null output)
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens for 16-bit interleaved sound at this rate and channel count (reopens when they
    // differ from the open ones, after what was written has been heard). The device when there
    // is one; else, after one trace line, the null output, which paces writes to the wall clock.
    // True unless the arguments are invalid (then nothing changes).
    bool Open(int sampleRate, int channels);
    // Writes whole frames, blocking as a device does (about 80 ms ahead). A device failure
    // traces one line and switches to the null output, which takes the write.
    void Write(const int16_t* samples, size_t frames);
    double LatencySeconds();  // written but not yet heard
    void Flush();             // drops what is queued
    void Close();
    // Tries the device again at the next Open (called at every Play).
    void RetryDevice();
    const char* Kind() const;  // "pulse" or "null"

    // How far ahead of the listener writes run before they block.
    static constexpr double kBufferSeconds = 0.08;

private:
    using Clock = std::chrono::steady_clock;

    bool OpenDevice();
    void CloseDevice();
    void SwitchToNull();
    void WriteNull(size_t frames);
    void DrainNull();
    void WaitForNull(std::unique_lock<std::mutex>& lock, Clock::time_point until);
    void ResetNull();

    bool m_forceNull = false;
    bool m_deviceFailed = false;  // until RetryDevice
    bool m_open = false;
    int m_sampleRate = 0;
    int m_channels = 0;

    // The device; its lifetime is guarded so that LatencySeconds and Flush from another thread
    // never meet a connection being freed.
    pa_simple* m_device = nullptr;
    std::mutex m_deviceLock;
    std::atomic<bool> m_onDevice{false};

    // The null output: the moment everything written so far will have been heard; a flush
    // moves it to now and wakes a waiting write.
    std::mutex m_nullLock;
    std::condition_variable m_nullWake;
    Clock::time_point m_nullHeardAt;
    uint64_t m_nullFlushes = 0;
};
