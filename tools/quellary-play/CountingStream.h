// A video stream between the player and the real one that sees what the player does with each
// frame: a GetSample before the step on is a frame shown (its time against the play clock is the
// drift), a step on without GetSample a frame dropped. It counts only while armed, from the first
// frame shown after Arm, so the steps a seek takes to reach its frame are not drops. Everything
// else passes through unchanged.
//
// A frame's lateness is taken by the wall clock from Arm at the position given there (PlayRecord
// turns it into the drift from the player's clock).
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

#include "PlayRecord.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"

namespace quellaryplay {

class CountingStream final : public IMediaStream {
public:
    CountingStream(IMediaStream* inner, PlayRecord& record);

    // Counts from now on: play (`timed`, the clock starting at `position`) or a still seek (no
    // drift). Any thread.
    void Arm(double position, bool timed);
    void Disarm();
    // The frames per second of the inner stream (25 when it does not say).
    double FrameRate() const { return m_frameRate; }
    // Whether a frame was shown since the last Arm.
    bool FrameShown() const { return m_frameShown; }
    // Whether the inner stream said, since the last Arm, that no frame follows: play ran to the
    // end of what the stream holds (a photo's one frame, a clip's last).
    bool RanOut() const { return m_ranOut; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

private:
    using Steady = std::chrono::steady_clock;

    std::atomic<ULONG> m_references{1};
    ComPtr<IMediaStream> m_inner;
    PlayRecord& m_record;
    double m_frameRate = 25.0;

    std::mutex m_lock;  // the arming, against the engine's thread
    bool m_armed = false;
    bool m_timed = false;
    double m_clockStart = 0.0;
    Steady::time_point m_armedAt{};
    bool m_sampleTaken = false;  // GetSample since the last step
    std::atomic<bool> m_frameShown{false};
    std::atomic<bool> m_ranOut{false};
};

}  // namespace quellaryplay
