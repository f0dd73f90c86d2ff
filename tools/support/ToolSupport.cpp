#include "ToolSupport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "win/filecause.h"
#include "win/filecontents.h"

namespace toolsupport {

namespace {

constexpr std::size_t kMaxWidthDigits = 2;  // "%99d" at most: a frame name stays a file name

// Starts a process that removes `folder` with everything in it once this process has ended,
// however it ended: it waits on a pipe whose only writing end this process holds (kept from the
// programs it starts), and outlives the signals that end this process with its terminal or its
// group. Called while this process runs one thread. False when it cannot be started.
bool RemoveWhenThisProcessEnds(const std::filesystem::path& folder) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t remover = fork();
    if (remover != 0) {
        close(ends[0]);
        if (remover < 0) close(ends[1]);
        return remover > 0;
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_IGN);
    // The pipe is its standard input; it keeps none of the tool's output streams open.
    const int nothing = open("/dev/null", O_WRONLY);
    if (dup2(ends[0], STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0 ||
        dup2(nothing, STDERR_FILENO) < 0)
        _exit(1);
    close_range(STDERR_FILENO + 1, ~0u, 0);
    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    _exit(0);
}

}  // namespace

bool FrameFileName(const std::string& pattern, int frame, std::string& name) {
    const std::size_t percent = pattern.find('%');
    if (percent == std::string::npos) return false;
    std::size_t end = percent + 1;
    while (end < pattern.size() && (pattern[end] >= '0' && pattern[end] <= '9')) ++end;
    if (end >= pattern.size() || pattern[end] != 'd' || end - percent - 1 > kMaxWidthDigits ||
        pattern.find('%', end) != std::string::npos)
        return false;
    const std::string width = pattern.substr(percent + 1, end - percent - 1);
    std::string digits = std::to_string(frame);
    const std::size_t padded = width.empty() ? 0 : std::stoul(width);
    if (digits.size() < padded) digits.insert(0, padded - digits.size(), '0');
    name = pattern.substr(0, percent) + digits + pattern.substr(end + 1);
    return true;
}

std::string WriteFailureCause(std::int32_t result, const std::filesystem::path& file) {
    const std::string cause =
        win::FileProblemText(win::WriteProblem(file.string(), result == E_DISK_FULL ? ENOSPC : 0));
    return cause.empty() ? cause : ": " + cause;
}

std::string WriteRefusal(const std::filesystem::path& file) {
    const std::string cause = win::FileProblemText(win::WriteProblem(file.string()));
    return cause.empty() ? cause : file.string() + ": " + cause;
}

std::string ReadRefusal(const std::filesystem::path& file, bool folder) {
    const std::string cause = win::FileProblemText(win::ReadProblem(file.string(), folder));
    return cause.empty() ? cause : file.string() + ": " + cause;
}

std::string ReadCause(const std::filesystem::path& file, const std::string& otherwise) {
    const std::string seen = win::FileProblemText(win::ReadProblem(file.string()));
    return seen.empty() ? otherwise : seen;
}

std::string OutputOverInputRefusal(const std::filesystem::path& output,
                                   const std::filesystem::path& input, const std::string& role) {
    return output.string() + ": it would be written over " + input.string() + ", " + role;
}

std::string ThemeRefusal(const std::filesystem::path& folder, const std::string& why) {
    return folder.string() + " cannot be used as a theme: " + why;
}

ScratchFolder::ScratchFolder(const std::string& prefix, ScratchNaming naming) {
    const std::filesystem::path named = std::filesystem::temp_directory_path() / prefix;
    if (naming == ScratchNaming::ByProcess) {
        std::string folder;
        if (win::MakeTemporaryFolder(named.string(), folder) == 0) m_path = folder;
        return;
    }
    std::string pattern = named.string() + "-XXXXXX";
    if (::mkdtemp(pattern.data())) m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

ToolHome::ToolHome(const std::string& tool) {
    const char* settings = std::getenv("QUELLARY_INI");
    if (settings && *settings) return;
    const std::filesystem::path& home =
        m_scratch.emplace(tool + "-home", ScratchNaming::ByProcess).Path();
    m_ready = !home.empty();
    if (!m_ready) return;
    // Without the remover a killed run's home waits for the next run to take it back.
    RemoveWhenThisProcessEnds(home);
    setenv("HOME", home.c_str(), 1);
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                           {"XDG_DATA_HOME", ".local/share"},
                                                           {"XDG_STATE_HOME", ".local/state"},
                                                           {"XDG_CACHE_HOME", ".cache"}};
    for (const auto& [variable, folder] : folders) {
        std::error_code error;
        std::filesystem::create_directories(home / folder, error);
        m_ready = m_ready && !error;
        setenv(variable, (home / folder).c_str(), 1);
    }
    unsetenv("QUELLARY_RESOURCE_DIR");
}

}  // namespace toolsupport
