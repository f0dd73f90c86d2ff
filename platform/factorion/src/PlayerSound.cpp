/*
 * Runs one thread that plays a stream from a requested time. Start and Halt post their wishes
 * under m_lock and bump m_request; Loop copies them, works unlocked and compares the counter after
 * each write to see whether it has been overtaken. WriteNext moves one buffer from the stream to
 * the device and anchors the clock. The stream has its own lock, so a slow pull does not hold up
 * callers that need the state alone.
 */
#include "PlayerSound.h"

#include <chrono>
#include <utility>

#include "InputDescription.h"
#include "base/com/Trace.h"

PlayerSound::~PlayerSound() {
    {
        std::lock_guard guard(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void PlayerSound::SetStream(IMediaStream* stream) {
    // The thread must be idle before the swap: WriteNext still reads the old stream's buffer after
    // it has let go of m_streamLock.
    Halt();
    {
        std::lock_guard guard(m_streamLock);
        m_stream = ComPtr<IMediaStream>(stream);
    }
    std::lock_guard guard(m_lock);
    m_hasStream = stream != nullptr;
    m_ended = false;
    if (stream && !m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
}

bool PlayerSound::HasStream() const {
    std::lock_guard guard(m_lock);
    return m_hasStream;
}

double PlayerSound::Length() {
    std::lock_guard guard(m_streamLock);
    return InputLength(m_stream.Get());
}

void PlayerSound::Start(double seconds, std::uint64_t generation, bool retryDevice) {
    {
        std::lock_guard guard(m_lock);
        if (!m_hasStream) return;
        // A retry still waiting from an earlier Start is kept when a second Start without one
        // arrives before the thread wakes.
        m_retryPending = m_retryPending || retryDevice;
        m_playing = true;
        m_startPending = true;
        m_startAt = seconds;
        m_generation = generation;
        ++m_request;
        m_ended = false;
    }
    m_changed.notify_all();
}

void PlayerSound::Halt() {
    std::unique_lock lock(m_lock);
    m_playing = false;
    m_startPending = false;
    ++m_request;
    m_changed.notify_all();
    // m_busy covers the writes, the wait for the last sound and the flush, so on return the thread
    // touches neither stream nor device until the next Start. Calling this from the sound thread
    // would wait forever.
    m_changed.wait(lock, [this] { return !m_busy; });
}

void PlayerSound::Loop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || (m_playing && !m_ended); });
        if (m_quit) break;
        // The request is copied in one go under the lock. A Start that arrives later sets
        // m_startPending again and changes m_request, so the next round picks it up.
        const bool restart = m_startPending;
        const double startAt = m_startAt;
        const std::uint64_t generation = m_generation;
        const std::uint64_t request = m_request;
        const bool retry = std::exchange(m_retryPending, false);
        m_startPending = false;
        m_busy = true;
        lock.unlock();
        bool more = true;
        if (restart) {
            // Sound of the previous position goes first, or it would be heard before the new one
            // and count in the latency.
            m_output.Flush();
            if (retry) m_output.RetryDevice();
            std::lock_guard streamGuard(m_streamLock);
            // A time the sound does not reach (past its end) has nothing to play.
            more = m_stream && m_stream->Seek(startAt, 0) >= 0.0;
            m_runStart = startAt;
            m_framesWritten = 0;
        }
        // Writes until asked to do something else; each write blocks as the device does.
        while (more) {
            more = WriteNext(generation);
            std::lock_guard guard(m_lock);
            if (m_quit || m_request != request) break;
        }
        lock.lock();
        if (!more) {
            // The stream ran out: it has ended once what the device holds has been heard.
            const auto heard = std::chrono::duration<double>(m_output.LatencySeconds());
            // The wait gives up m_lock, so Start, Halt and the destructor can cut it short.
            m_changed.wait_for(lock, heard, [&] { return m_quit || m_request != request; });
            // A newer Start has already cleared m_ended for its own run, which this older run must
            // not mark as ended.
            if (m_request == request) m_ended = true;
        }
        if (!m_playing) m_output.Flush();
        m_busy = false;
        m_changed.notify_all();
    }
    lock.unlock();
    m_output.Close();
}

bool PlayerSound::WriteNext(std::uint64_t generation) {
    const int16_t* samples = nullptr;
    size_t frames = 0;
    int rate = 0;
    int channels = 0;
    {
        std::lock_guard streamGuard(m_streamLock);
        if (!m_stream) return false;
        MediaSample* sample = m_stream->GetSample();
        if (!sample) return false;
        const SoundBuffer& sound = sample->sound;
        if (sample->kind != SAMPLE_KIND_AUDIO || sound.bits != 16 || sound.channels <= 0 ||
            sound.sampleRate <= 0 || !sound.data || sound.length < 0) {
            TRACE_LINE(u"Cannot play a sample of kind %d, %d bits", sample->kind, sound.bits);
            return false;
        }
        rate = sound.sampleRate;
        channels = sound.channels;
        // Length is in bytes and a 16-bit sample takes two: 4096 bytes of stereo are 1024 frames.
        frames = static_cast<size_t>(sound.length) / (2 * static_cast<size_t>(channels));
        samples = reinterpret_cast<const int16_t*>(sound.data);
        // The buffer stays the stream's until its next call, which only this thread makes.
    }
    if (rate != m_rate) {
        // A new format restarts the count of what was written at the time reached so far.
        if (m_rate > 0) m_runStart += static_cast<double>(m_framesWritten) / m_rate;
        m_framesWritten = 0;
        m_rate = rate;
    }
    m_output.Open(rate, channels);
    m_output.Write(samples, frames);
    m_framesWritten += frames;
    // A run from 10 s with 96000 frames written at 48000 Hz and 0.1 s of latency anchors at 11.9
    // s.
    m_clock.Anchor(
        m_runStart + static_cast<double>(m_framesWritten) / rate - m_output.LatencySeconds(),
        generation);
    std::lock_guard streamGuard(m_streamLock);
    // Stepping on comes after the write because it may invalidate the buffer just written.
    m_stream->Next();
    return true;
}
