/*
 * Runs genisoimage as a child process to size a folder or write its image to a descriptor, and
 * reads what it prints. IsoArguments builds the command line, StartIsoMaker spawns it and
 * FinishIsoMaker waits for it; IsoSize chains the three over a pipe. A child that was started has
 * to go through FinishIsoMaker once, or it stays a zombie. ProgressPercent stands apart and parses
 * a single line of progress text.
 */
#include "IsoMaker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "discora/Discora.h"
#include "win/codepage.h"

extern char** environ;

namespace discora {

namespace {

// What an ISO 9660 volume name holds; genisoimage refuses a longer one.
constexpr std::size_t kLabelBytes = 32;

bool HoldsVideoFolder(const std::string& folder) {
    // stat follows symbolic links, so a link to a folder counts; a plain file of that name or a
    // failed stat does not.
    struct stat info {};
    return stat((folder + "/VIDEO_TS").c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::vector<std::string> IsoArguments(const std::string& folder, std::string_view label,
                                      bool printSize, bool quiet) {
    std::vector<std::string> arguments{"genisoimage"};
    if (HoldsVideoFolder(folder))
        arguments.insert(arguments.end(), {"-dvd-video", "-udf"});
    else
        arguments.insert(arguments.end(), {"-J", "-R", "-udf"});
    // The label is an argument of its own right after -V, so a label such as "-o" is taken as the
    // name and not as an option.
    arguments.insert(arguments.end(),
                     {"-V", std::string(label.substr(0, win::CutLength(label, kLabelBytes))),
                      "-input-charset", "utf-8", "-x", folder + "/" + DiscoraBuildMark});
    if (printSize) arguments.push_back("-print-size");
    if (quiet) arguments.push_back("-quiet");
    arguments.push_back(folder);
    return arguments;
}

pid_t StartIsoMaker(const std::vector<std::string>& arguments, int outputFd, int errorFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves close-on-exec off on the copy, so the caller can open `outputFd` with O_CLOEXEC
    // and the child still gets it as descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    if (errorFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with default signal handling whatever the caller ignores (SIGPIPE ends it
    // when its reader goes away).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own: Ctrl-C or a closed terminal reaches the caller, which decides
    // whether the image or burn stops, and not genisoimage, which would fail it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

bool FinishIsoMaker(pid_t child, bool kill) {
    // Takes the -1 of a failed start, and keeps ids of 0 or below from kill and waitpid, where
    // they address groups of processes.
    if (child <= 0) return false;
    if (kill) ::kill(child, SIGKILL);
    int status = 0;
    pid_t reaped;
    do {
        // A killed child has to be waited for too; one ended by a signal fails WIFEXITED, so the
        // result is false.
        reaped = waitpid(child, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::int64_t> IsoSize(const std::string& folder, std::string_view label) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = StartIsoMaker(IsoArguments(folder, label, true, true), pipeFds[1], -1);
    // The parent's write end must be closed before reading, or read would never report the end of
    // the output.
    close(pipeFds[1]);
    std::string output;
    char buffer[256];
    ssize_t count;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 || output.size() > 4096) break;
        output.append(buffer, static_cast<std::size_t>(count));
    }
    // Closed before the wait: if the loop stopped early, a child still writing gets SIGPIPE
    // instead of blocking on a full pipe while the parent waits for it.
    close(pipeFds[0]);
    if (!FinishIsoMaker(child, false)) return std::nullopt;
    // The last number printed is the size in 2048-byte sectors.
    const std::size_t end = output.find_last_of("0123456789");
    if (end == std::string::npos) return std::nullopt;
    const std::size_t start = output.find_last_not_of("0123456789", end);
    const std::size_t first = start == std::string::npos ? 0 : start + 1;
    std::int64_t sectors = 0;
    const auto parsed = std::from_chars(output.data() + first, output.data() + end + 1, sectors);
    // The limit is 1 TiB, 536870912 sectors, so the product below cannot overflow. An output of
    // 562 gives 1150976 bytes.
    if (parsed.ec != std::errc() || sectors <= 0 || sectors > (std::int64_t{1} << 40) / 2048)
        return std::nullopt;
    return sectors * 2048;
}

std::optional<double> ProgressPercent(std::string_view line) {
    const std::size_t mark = line.find("% done");
    if (mark == std::string_view::npos) return std::nullopt;
    std::size_t start = mark;
    while (start > 0 &&
           ((line[start - 1] >= '0' && line[start - 1] <= '9') || line[start - 1] == '.'))
        --start;
    double percent = 0;
    const auto parsed =
        std::from_chars(line.data() + start, line.data() + mark, percent, std::chars_format::fixed);
    // The number must reach right up to the mark: "1.2.3% done" stops at the second point and is
    // refused, and "abc% done" has no digits to parse.
    if (parsed.ec != std::errc() || parsed.ptr != line.data() + mark || percent < 0 ||
        percent > 100)
        return std::nullopt;
    return percent;
}

}  // namespace discora
