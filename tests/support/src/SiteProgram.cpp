/*
 * Holds what a standalone test server program needs around its serving: checked number arguments,
 * files published whole, and a wait that ends on a signal or after a time limit. CatchStopSignals
 * must run before ServeUntilStopped for SIGINT and SIGTERM to end that wait through g_stop.
 */
#include "testsupport/SiteProgram.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testsupport {
namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) {
    g_stop = 1;
}

}  // namespace

// Refuses empty text and trailing characters; value is written even when the result is false.
bool ParseProgramNumber(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

void WriteFileWhole(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    // The unnamed stream is flushed and closed at the end of this statement, before the rename. A
    // reader waiting for path thus never finds it half written.
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::filesystem::rename(temporary, path);
}

void CatchStopSignals() {
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
}

void ServeUntilStopped(long long seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!g_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace testsupport
