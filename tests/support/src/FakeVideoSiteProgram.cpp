/*
 * Starts a program as a child process and ties its life to this object. The constructor launches
 * it and waits until a file named port appears in the folder, and the destructor stops it. m_child
 * carries the state: a process id, or -1 once the child has been collected.
 */
#include "testsupport/FakeVideoSiteProgram.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace testsupport {

namespace fs = std::filesystem;

FakeVideoSiteProgram::FakeVideoSiteProgram(const fs::path& program, const fs::path& folder,
                                           const std::vector<std::string>& arguments)
    : m_folder(folder) {
    fs::create_directories(folder);
    std::vector<std::string> words{"--dir", folder.string(), "--seconds", "60"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    m_child = StartProgram(program, words, folder / "site.out", folder / "site.err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 20 ms for at most 20 seconds. The constructor does not throw when time runs out,
    // so a caller asks Ready() before using Port().
    while (m_child > 0 && !fs::exists(folder / "port") &&
           std::chrono::steady_clock::now() < deadline) {
        // A program that ended (bad arguments, no free port) is collected at once.
        if (::waitpid(m_child, nullptr, WNOHANG) == m_child) m_child = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FakeVideoSiteProgram::~FakeVideoSiteProgram() {
    Stop();
}

bool FakeVideoSiteProgram::Ready() const {
    return m_child > 0 && fs::exists(m_folder / "port");
}

std::string FakeVideoSiteProgram::Port() const {
    if (!Ready()) return {};
    std::string port = ReadFileBytes(m_folder / "port");
    while (!port.empty() && port.back() == '\n') port.pop_back();
    return port;
}

std::string FakeVideoSiteProgram::Errors() const {
    return ReadFileBytes(m_folder / "site.err");
}

// Resetting m_child makes a second call, such as the destructor's, return -1 without signalling a
// process id that has already been collected.
int FakeVideoSiteProgram::Stop() {
    if (m_child <= 0) return -1;
    ::kill(m_child, SIGTERM);
    const int status = WaitForProgram(m_child);
    m_child = -1;
    return status;
}

}  // namespace testsupport
