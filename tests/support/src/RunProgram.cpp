/*
 * Runs programs as child processes for tests and builds commands that run a program on a failing
 * file system or with fewer rights. StartProgram spawns a child with its output sent to files,
 * WaitForProgram reaps it, and RunProgram does both. The On... wrappers and WithoutPrivilege start
 * nothing: they return a Command around unshare for the caller to run. The matching Can...
 * functions try such a wrapper once on a scratch folder and keep the answer for the life of the
 * process.
 */
#include "testsupport/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport/ScratchFolder.h"

extern char** environ;

namespace testsupport {

pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& output, const std::filesystem::path& errors) {
    const std::string path = program.string();
    // The pointers borrow from path and arguments, which outlive the spawn call. The list must end
    // in a null pointer.
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

int WaitForProgram(pid_t child) {
    long peakKilobytes = 0;
    return WaitForProgram(child, peakKilobytes);
}

int WaitForProgram(pid_t child, long& peakKilobytes) {
    int status = 0;
    struct rusage usage {};
    // The check keeps the -1 of a failed StartProgram away from wait4, where it would mean any
    // child and reap another one. On failure peakKilobytes is left as it was.
    if (child <= 0 || wait4(child, &status, 0, &usage) != child) return -1;
    peakKilobytes = usage.ru_maxrss;
    // A child ended by a signal has no exit code, so it gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// `command` run after `script` has prepared `folders` ("$1", "$2" ... in it) in a mount namespace
// of the child's own, the script ending with "shift N; exec \"$@\"" (N the number of folders) to
// become the command.
Command InOwnMountNamespace(const std::string& script,
                            const std::vector<std::filesystem::path>& folders,
                            const Command& command) {
    // The last "sh" becomes $0 of the script, so the folders count from $1. With one folder /a and
    // the command /bin/true x, the script sees $1=/a, $2=/bin/true and $3=x; after the shift, exec
    // runs /bin/true x. unshare and sh replace themselves by exec, so the status WaitForProgram
    // reads is the command's own.
    Command wrapped{"/usr/bin/unshare",
                    {"--user", "--map-root-user", "--mount", "/bin/sh", "-c", script, "sh"}};
    for (const std::filesystem::path& folder : folders)
        wrapped.arguments.push_back(folder.string());
    wrapped.arguments.push_back(command.program.string());
    wrapped.arguments.insert(wrapped.arguments.end(), command.arguments.begin(),
                             command.arguments.end());
    return wrapped;
}

}  // namespace

Command OnFullDisk(const std::filesystem::path& folder, const Command& command) {
    // The filler stops at the first write the full file system refuses; the command runs only
    // when the mount held, so nothing is ever filled but the small file system.
    return InOwnMountNamespace(
        "mount -t tmpfs -o size=64k,mode=0777 quellary-full \"$1\" || exit " +
            std::to_string(kNoFullDisk) +
            "; cat /dev/zero > \"$1/.filler\" 2>/dev/null; shift; exec \"$@\"",
        {folder}, command);
}

bool CanMakeFullDisk() {
    static const bool can = [] {
        const ScratchFolder scratch;
        const Command tried = OnFullDisk(scratch.Path(), {"/bin/true", {}});
        return RunProgram(tried.program, tried.arguments, "/dev/null") == 0;
    }();
    return can;
}

// Binds the folder onto itself: the command finds the same files at the same path, but mounted
// read-only.
Command OnReadOnlyFolder(const std::filesystem::path& folder, const Command& command) {
    return InOwnMountNamespace("mount --bind -o ro \"$1\" \"$1\" || exit " +
                                   std::to_string(kNoReadOnlyFolder) + "; shift; exec \"$@\"",
                               {folder}, command);
}

bool CanMakeReadOnlyFolder() {
    static const bool can = [] {
        // In the probe the scratch path is $0, the first word after the -c script. The subshell
        // matters because a failed redirection on the builtin ":" can end the shell running it,
        // and the outer shell must survive to turn that failure into exit code 0.
        const ScratchFolder scratch;
        // The write must fail: a mount that held but let writes through makes no read-only folder.
        const Command tried = OnReadOnlyFolder(
            scratch.Path(),
            {"/bin/sh", {"-c", "! (: > \"$0/probe\") 2>/dev/null", scratch.Path()}});
        return RunProgram(tried.program, tried.arguments, "/dev/null") == 0;
    }();
    return can;
}

Command OnReplacedFolder(const std::filesystem::path& folder,
                         const std::filesystem::path& replacement, const Command& command) {
    return InOwnMountNamespace("mount --bind \"$2\" \"$1\" || exit " +
                                   std::to_string(kNoReplacedFolder) + "; shift 2; exec \"$@\"",
                               {folder, replacement}, command);
}

bool CanReplaceFolder() {
    static const bool can = [] {
        const ScratchFolder scratch;
        std::filesystem::create_directories(scratch / "folder");
        // "seen" exists in the replacement alone, so the test finds it below "folder" only if the
        // bind took effect.
        std::filesystem::create_directories(scratch / "replacement" / "seen");
        const Command tried =
            OnReplacedFolder(scratch / "folder", scratch / "replacement",
                             {"/bin/test", {"-d", (scratch / "folder" / "seen").string()}});
        return RunProgram(tried.program, tried.arguments, "/dev/null") == 0;
    }();
    return can;
}

// No ids are mapped in the new user namespace, so a root caller's power to ignore file permissions
// does not carry over and the permission bits count again.
Command WithoutPrivilege(const Command& command) {
    Command wrapped{"/usr/bin/unshare", {"--user", command.program.string()}};
    wrapped.arguments.insert(wrapped.arguments.end(), command.arguments.begin(),
                             command.arguments.end());
    return wrapped;
}

bool CanDropPrivilege() {
    static const bool can = [] {
        const ScratchFolder scratch;
        const std::filesystem::path locked = scratch / "locked";
        WriteFileBytes(locked, "locked");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        // The read must fail: a namespace that let it through drops no privilege.
        const Command tried =
            WithoutPrivilege({"/bin/sh", {"-c", "! cat \"$0\" >/dev/null 2>&1", locked.string()}});
        return RunProgram(tried.program, tried.arguments, "/dev/null") == 0;
    }();
    return can;
}

int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output) {
    return WaitForProgram(StartProgram(program, arguments, output, "/dev/null"));
}

pid_t EndedProcessId() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flush of stdio buffers inherited from the parent,
    // which would write their contents a second time.
    if (child == 0) ::_exit(0);
    // Until it is reaped, the ended child would keep its id as a zombie.
    if (child > 0) ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace testsupport
