// The player's sound output: the wall-clock null output, the fall-back when no sound server takes
// the sound, and a real PulseAudio server of the test's own, killed while it plays.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "StageFixture.h"
#include "factorion/AudioOutput.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A 440 Hz tone, interleaved.
std::vector<int16_t> Tone(int sampleRate, int channels, size_t frames) {
    std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(
            8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / sampleRate));
        for (int c = 0; c < channels; ++c) samples[i * static_cast<size_t>(channels) + c] = value;
    }
    return samples;
}

// Chooses the output through the environment the way the program's user does.
void UseAudio(const char* choice, const std::string& server) {
    if (choice) {
        setenv("QUELLARY_AUDIO", choice, 1);
    } else {
        unsetenv("QUELLARY_AUDIO");
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
}

std::filesystem::path FindPulseAudio() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / "pulseaudio";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// A PulseAudio server of the test's own: a null sink behind a native socket in a private runtime
// folder, with a scratch home, so nothing of the machine's sound set-up is used or touched.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const std::filesystem::path& program) : m_program(program) {
        std::filesystem::create_directories(m_scratch / "run");
        std::filesystem::create_directories(m_scratch / "home");
        setenv("XDG_RUNTIME_DIR", (m_scratch / "run").c_str(), 1);
        setenv("HOME", (m_scratch / "home").c_str(), 1);
    }
    ~PrivateSoundServer() { Stop(); }

    std::string Address() const { return "unix:" + Socket().string(); }
    std::string Log() const { return testsupport::ReadFileBytes(m_scratch / "server.log"); }

    // Starts the server and waits (bounded) until its socket takes connections.
    bool Start() {
        std::filesystem::remove(Socket());
        m_child = testsupport::StartProgram(
            m_program,
            {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=stderr",
             "-L", "module-null-sink", "-L",
             "module-native-protocol-unix auth-anonymous=1 socket=" + Socket().string()},
            "/dev/null", m_scratch / "server.log");
        if (m_child <= 0) return false;
        for (int attempt = 0; attempt < 500; ++attempt) {
            if (std::filesystem::exists(Socket())) return true;
            usleep(20000);
        }
        return false;
    }

    // Kills the server at once, as a crash would.
    void Stop() {
        if (m_child <= 0) return;
        kill(m_child, SIGKILL);
        testsupport::WaitForProgram(m_child);
        m_child = -1;
    }

private:
    std::filesystem::path Socket() const { return m_scratch / "run" / "native"; }

    testsupport::ScratchFolder m_scratch;
    std::filesystem::path m_program;
    pid_t m_child = -1;
};

}  // namespace

TEST(AudioOutput, NullOutputRunsAboutEightyMillisecondsAheadOfTheWallClock) {
    UseAudio("null", "unix:/nonexistent");
    AudioOutput output;
    ASSERT_TRUE(output.Open(8000, 1));
    EXPECT_STREQ(output.Kind(), "null");
    const std::vector<int16_t> chunk = Tone(8000, 1, 160);  // 20 ms
    const SteadyClock::time_point start = SteadyClock::now();
    double written = 0;
    double heardBefore = 0;
    for (int i = 0; i < 20; ++i) {
        output.Write(chunk.data(), 160);
        written += 0.02;
        const double latency = output.LatencySeconds();
        EXPECT_GE(latency, 0.0);
        EXPECT_LE(latency, AudioOutput::kBufferSeconds + 1e-6);
        // What has been heard only grows and never outruns the wall clock.
        const double heard = written - latency;
        EXPECT_GE(heard, heardBefore - 1e-6);
        EXPECT_LE(heard, SecondsSince(start) + 1e-6);
        heardBefore = heard;
    }
    // Writing 400 ms of sound blocked until all but the last 80 ms were heard.
    EXPECT_GE(SecondsSince(start), 0.4 - AudioOutput::kBufferSeconds - 1e-3);
    output.Flush();
    EXPECT_EQ(output.LatencySeconds(), 0.0);
}

TEST(AudioOutput, FlushFromAnotherThreadEndsAWriteWaitingOnTheNullOutput) {
    UseAudio("null", "unix:/nonexistent");
    AudioOutput output;
    ASSERT_TRUE(output.Open(8000, 1));
    const std::vector<int16_t> tenSeconds = Tone(8000, 1, 80000);
    std::thread pause([&] {
        // Once the write is under way, its sound is seconds ahead of the listener.
        while (output.LatencySeconds() < 1.0) std::this_thread::yield();
        output.Flush();
    });
    const SteadyClock::time_point start = SteadyClock::now();
    output.Write(tenSeconds.data(), 80000);
    pause.join();
    EXPECT_LT(SecondsSince(start), 9.0);
    EXPECT_EQ(output.LatencySeconds(), 0.0);
}

TEST(AudioOutput, InvalidFormatsAreRefusedAndChangeNothing) {
    UseAudio("null", "unix:/nonexistent");
    AudioOutput output;
    for (const auto& [rate, channels] : std::vector<std::pair<int, int>>{{0, 2},
                                                                         {-44100, 2},
                                                                         {44100, 0},
                                                                         {44100, -1},
                                                                         {44100, 33},
                                                                         {384001, 2},
                                                                         {2147483647, 2}}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz x " << channels);
        EXPECT_FALSE(output.Open(rate, channels));
    }
    // Closed, the output takes nothing.
    const std::vector<int16_t> tone = Tone(8000, 1, 1600);
    output.Write(tone.data(), 1600);
    EXPECT_EQ(output.LatencySeconds(), 0.0);

    EXPECT_TRUE(output.Open(384000, 32));
    ASSERT_TRUE(output.Open(8000, 1));
    EXPECT_FALSE(output.Open(8000, 40));
    // Still open at 8000 Hz x 1: 200 ms of sound block for all but the last 80 ms.
    const SteadyClock::time_point start = SteadyClock::now();
    output.Write(tone.data(), 1600);
    EXPECT_GE(SecondsSince(start), 0.2 - AudioOutput::kBufferSeconds - 1e-3);
    EXPECT_LE(output.LatencySeconds(), AudioOutput::kBufferSeconds + 1e-6);
}

TEST(AudioOutput, ForcedNullOutputNeverTriesTheDevice) {
    TraceLines trace;
    UseAudio("null", "unix:/nonexistent");
    AudioOutput output;
    ASSERT_TRUE(output.Open(44100, 2));
    output.RetryDevice();
    ASSERT_TRUE(output.Open(48000, 2));
    EXPECT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 0);
}

TEST(AudioOutput, RefusedConnectionTracesOnceAndRetriesOnlyAfterRetryDevice) {
    TraceLines trace;
    testsupport::ScratchFolder scratch;
    UseAudio(nullptr, "unix:" + (scratch / "no-server").string());
    AudioOutput output;
    ASSERT_TRUE(output.Open(8000, 1));
    EXPECT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 1);
    // The null output takes the sound at the wall clock's pace.
    const std::vector<int16_t> tone = Tone(8000, 1, 1600);
    const SteadyClock::time_point start = SteadyClock::now();
    output.Write(tone.data(), 1600);
    EXPECT_GE(SecondsSince(start), 0.2 - AudioOutput::kBufferSeconds - 1e-3);
    // A new format does not knock at the refused server again.
    ASSERT_TRUE(output.Open(16000, 2));
    EXPECT_EQ(trace.Count(), 1);
    output.RetryDevice();
    ASSERT_TRUE(output.Open(16000, 2));
    EXPECT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 2);
}

// Without a runtime folder of the session, the server's client library makes one of its own in the
// temporary folder at a connection that finds none linked from its settings (with fresh settings,
// at every start of the program): it goes once the connection is tried, and the folders of that
// kind already there stay.
TEST(AudioOutput, TheClientLibrarysRuntimeFolderGoesOnceTheConnectionIsTried) {
    testsupport::ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "tmp" / "pulse-SomeoneElse");
    // No sound server is started for the connection.
    testsupport::WriteFileBytes(scratch / "client.conf", "autospawn = no\n");
    for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_SERVER", "DISPLAY",
                             "TMP", "TEMP", "TEMPDIR", "QUELLARY_AUDIO"})
        unsetenv(name);
    setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", (scratch / "client.conf").c_str(), 1);
    const auto left = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch / "tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    };
    for (const char* settings : {"first", "second"}) {
        SCOPED_TRACE(settings);
        setenv("XDG_CONFIG_HOME", (scratch / settings).c_str(), 1);
        AudioOutput output;
        ASSERT_TRUE(output.Open(8000, 1));
        EXPECT_STREQ(output.Kind(), "null");
        EXPECT_EQ(left(), std::vector<std::string>{"pulse-SomeoneElse"});
    }
}

TEST(AudioOutput, PlaysOnARealServerAndFallsBackWhenItDiesMidPlay) {
    const std::filesystem::path program = FindPulseAudio();
    if (program.empty()) GTEST_SKIP() << "pulseaudio is not installed";
    TraceLines trace;
    PrivateSoundServer server(program);
    ASSERT_TRUE(server.Start()) << server.Log();
    UseAudio(nullptr, server.Address());

    AudioOutput output;
    ASSERT_TRUE(output.Open(48000, 2));
    ASSERT_STREQ(output.Kind(), "pulse") << server.Log();
    const std::vector<int16_t> chunk = Tone(48000, 2, 960);  // 20 ms
    for (int i = 0; i < 15; ++i) output.Write(chunk.data(), 960);
    const double latency = output.LatencySeconds();
    EXPECT_GT(latency, 0.0);
    EXPECT_LT(latency, 0.3);  // the writes blocked instead of queueing all 300 ms
    EXPECT_EQ(trace.Count(), 0);
    {
        setenv("QUELLARY_AUDIO", "null", 1);
        AudioOutput forced;
        ASSERT_TRUE(forced.Open(48000, 2));
        EXPECT_STREQ(forced.Kind(), "null");
        unsetenv("QUELLARY_AUDIO");
    }

    server.Stop();
    int writes = 0;
    for (; writes < 200 && std::string(output.Kind()) == "pulse"; ++writes) {
        output.Write(chunk.data(), 960);
    }
    ASSERT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 1);
    // The null output goes on with the sound at the wall clock's pace.
    const SteadyClock::time_point start = SteadyClock::now();
    for (int i = 0; i < 10; ++i) output.Write(chunk.data(), 960);
    EXPECT_GE(SecondsSince(start), 0.2 - AudioOutput::kBufferSeconds - 1e-3);
    EXPECT_EQ(trace.Count(), 1);

    // The next play tries the device again: gone, then back.
    output.RetryDevice();
    ASSERT_TRUE(output.Open(48000, 2));
    EXPECT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 2);
    ASSERT_TRUE(server.Start()) << server.Log();
    output.RetryDevice();
    ASSERT_TRUE(output.Open(48000, 2));
    EXPECT_STREQ(output.Kind(), "pulse");
    output.Write(chunk.data(), 960);
    output.Flush();
    output.Close();
    EXPECT_STREQ(output.Kind(), "null");
    EXPECT_EQ(trace.Count(), 2);
}
