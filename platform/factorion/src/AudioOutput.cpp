#include "factorion/AudioOutput.h"

#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/sample.h>
#include <pulse/simple.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "base/com/ModuleLoader.h"
#include "base/com/Trace.h"
#include "win/codepage.h"

namespace {

// The limits the sound server accepts for a stream's format (the null output keeps to them too,
// so a format behaves the same with and without a server).
constexpr int kMaxSampleRate = static_cast<int>(PA_RATE_MAX);
constexpr int kMaxChannels = static_cast<int>(PA_CHANNELS_MAX);

constexpr const char* kPulseSimpleLibrary = "libpulse-simple.so.0";
constexpr const char16_t* kPulseSimpleLibrary16 = u"libpulse-simple.so.0";

// The sound server's client functions, from its library loaded at the first device opened: a
// process that never plays (the program until its first chime or preview) does not map it and
// the dozen libraries it pulls in. All null when it cannot be loaded (one trace line says why).
struct TPulseSimple {
    decltype(&pa_simple_new) New = nullptr;
    decltype(&pa_simple_free) Free = nullptr;
    decltype(&pa_simple_write) Write = nullptr;
    decltype(&pa_simple_drain) Drain = nullptr;
    decltype(&pa_simple_flush) Flush = nullptr;
    decltype(&pa_simple_get_latency) GetLatency = nullptr;
    decltype(&pa_strerror) ErrorText = nullptr;
};

const TPulseSimple& PulseSimple() {
    static const TPulseSimple pulse = [] {
        TPulseSimple bound;
        std::string error;
        void* library = LoadSystemLibrary(kPulseSimpleLibrary, error);
        if (!library) {
            TRACE_LINE(u"No sound server client: %s", win::Utf8ToUtf16(error).c_str());
            return bound;
        }
        if (BindExport(library, "pa_simple_new", bound.New) &&
            BindExport(library, "pa_simple_free", bound.Free) &&
            BindExport(library, "pa_simple_write", bound.Write) &&
            BindExport(library, "pa_simple_drain", bound.Drain) &&
            BindExport(library, "pa_simple_flush", bound.Flush) &&
            BindExport(library, "pa_simple_get_latency", bound.GetLatency) &&
            BindExport(library, "pa_strerror", bound.ErrorText))
            return bound;
        TRACE_LINE(u"No sound server client: %s lacks a function", kPulseSimpleLibrary16);
        return TPulseSimple{};
    }();
    return pulse;
}

// The folder the client library makes its runtime folders in when the session has none: the
// first of TMPDIR, TMP, TEMP and TEMPDIR that is set, else /tmp, as the library looks it up.
std::string LibraryTemporaryFolder() {
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* folder = std::getenv(name); folder && *folder) return folder;
    return "/tmp";
}

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without the session's runtime folder (XDG_RUNTIME_DIR) or one given to it (PULSE_RUNTIME_PATH),
// the client library makes a runtime folder of its own in the temporary folder at a connection
// that finds none it linked before from its settings ("pulse-" and twelve letters), and never
// removes it: with fresh settings, one more at every start. These are this user's such folders
// there before a connection; none when the library has a runtime folder.
std::optional<std::set<std::string>> LibraryRuntimeFolders() {
    if (IsSet("XDG_RUNTIME_DIR") || IsSet("PULSE_RUNTIME_PATH")) return std::nullopt;
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(LibraryTemporaryFolder(), error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name.starts_with("pulse-") && ::lstat(entry.path().c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            names.insert(name);
    }
    return names;
}

// Removes the runtime folders a connection made, once it is made: the connection no longer needs
// them. One that holds something (the socket of a server started for the connection) stays.
void RemoveMadeRuntimeFolders(const std::set<std::string>& before) {
    const std::optional<std::set<std::string>> after = LibraryRuntimeFolders();
    if (!after) return;
    for (const std::string& name : *after)
        if (!before.contains(name))
            ::rmdir((std::filesystem::path(LibraryTemporaryFolder()) / name).c_str());
}

std::u16string PulseErrorText(int error) {
    const char* text = PulseSimple().ErrorText(error);
    return win::Utf8ToUtf16(text ? text : "unknown error");
}

}  // namespace

AudioOutput::AudioOutput() {
    const char* choice = std::getenv("QUELLARY_AUDIO");
    m_forceNull = choice && std::strcmp(choice, "null") == 0;
}

AudioOutput::~AudioOutput() {
    Close();
}

bool AudioOutput::Open(int sampleRate, int channels) {
    if (sampleRate <= 0 || sampleRate > kMaxSampleRate || channels <= 0 ||
        channels > kMaxChannels) {
        return false;
    }
    if (m_open && sampleRate == m_sampleRate && channels == m_channels &&
        (m_onDevice || m_forceNull || m_deviceFailed)) {
        return true;
    }
    if (m_open) {
        // A new format follows what was written in the old one: let that be heard first.
        if (m_onDevice) {
            int error = 0;
            PulseSimple().Drain(m_device, &error);
        } else {
            DrainNull();
        }
        Close();
    }
    m_sampleRate = sampleRate;
    m_channels = channels;
    m_open = true;
    ResetNull();
    if (!m_forceNull && !m_deviceFailed) OpenDevice();
    return true;
}

bool AudioOutput::OpenDevice() {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = static_cast<uint32_t>(m_sampleRate);
    spec.channels = static_cast<uint8_t>(m_channels);
    const uint32_t frameBytes = static_cast<uint32_t>(m_channels) * sizeof(int16_t);
    const auto bufferFrames = static_cast<uint32_t>(m_sampleRate * kBufferSeconds);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = std::max<uint32_t>(bufferFrames, 1) * frameBytes;
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(-1);
    buffer.fragsize = static_cast<uint32_t>(-1);
    const TPulseSimple& pulse = PulseSimple();
    if (!pulse.New) {
        m_deviceFailed = true;
        return false;
    }
    int error = 0;
    const std::optional<std::set<std::string>> runtimeFolders = LibraryRuntimeFolders();
    pa_simple* device = pulse.New(nullptr, "Quellary", PA_STREAM_PLAYBACK, nullptr, "Player", &spec,
                                  nullptr, &buffer, &error);
    if (runtimeFolders) RemoveMadeRuntimeFolders(*runtimeFolders);
    if (!device) {
        TRACE_LINE(u"No sound device (%s), playing %d Hz x %d without sound",
                   PulseErrorText(error).c_str(), m_sampleRate, m_channels);
        m_deviceFailed = true;
        return false;
    }
    std::lock_guard lock(m_deviceLock);
    m_device = device;
    m_onDevice = true;
    return true;
}

void AudioOutput::CloseDevice() {
    std::lock_guard lock(m_deviceLock);
    if (m_device) PulseSimple().Free(m_device);
    m_device = nullptr;
    m_onDevice = false;
}

void AudioOutput::SwitchToNull() {
    CloseDevice();
    m_deviceFailed = true;
    ResetNull();
}

void AudioOutput::Write(const int16_t* samples, size_t frames) {
    if (!m_open || !samples || frames == 0) return;
    if (m_onDevice) {
        int error = 0;
        const size_t bytes = frames * static_cast<size_t>(m_channels) * sizeof(int16_t);
        if (PulseSimple().Write(m_device, samples, bytes, &error) == 0) return;
        TRACE_LINE(u"Writing to the sound device failed (%s), going on without sound",
                   PulseErrorText(error).c_str());
        SwitchToNull();
    }
    WriteNull(frames);
}

void AudioOutput::WriteNull(size_t frames) {
    const auto length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / m_sampleRate));
    const auto ahead =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kBufferSeconds));
    std::unique_lock lock(m_nullLock);
    // A listener that has heard everything waits for new sound from now on (an underrun).
    m_nullHeardAt = std::max(m_nullHeardAt, Clock::now()) + length;
    WaitForNull(lock, m_nullHeardAt - ahead);
}

void AudioOutput::DrainNull() {
    std::unique_lock lock(m_nullLock);
    WaitForNull(lock, m_nullHeardAt);
}

void AudioOutput::WaitForNull(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    const uint64_t flushes = m_nullFlushes;
    m_nullWake.wait_until(lock, until, [&] { return m_nullFlushes != flushes; });
}

void AudioOutput::ResetNull() {
    std::lock_guard lock(m_nullLock);
    m_nullHeardAt = Clock::now();
    ++m_nullFlushes;
    m_nullWake.notify_all();
}

double AudioOutput::LatencySeconds() {
    if (m_onDevice) {
        std::lock_guard lock(m_deviceLock);
        if (m_device) {
            int error = 0;
            const pa_usec_t latency = PulseSimple().GetLatency(m_device, &error);
            return latency == static_cast<pa_usec_t>(-1) ? 0.0 : latency / 1e6;
        }
    }
    std::lock_guard lock(m_nullLock);
    const Clock::time_point now = Clock::now();
    return m_nullHeardAt > now ? std::chrono::duration<double>(m_nullHeardAt - now).count() : 0.0;
}

void AudioOutput::Flush() {
    {
        std::lock_guard lock(m_deviceLock);
        int error = 0;
        if (m_device) PulseSimple().Flush(m_device, &error);
    }
    ResetNull();
}

void AudioOutput::Close() {
    CloseDevice();
    m_open = false;
    m_sampleRate = 0;
    m_channels = 0;
    ResetNull();
}

void AudioOutput::RetryDevice() {
    m_deviceFailed = false;
}

const char* AudioOutput::Kind() const {
    return m_onDevice ? "pulse" : "null";
}
