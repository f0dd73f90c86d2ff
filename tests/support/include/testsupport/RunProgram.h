// Runs a command-line tool of the build the way a reviewer would, for the tools' tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Runs `program` with `arguments` (no shell), its standard output into the file `output` and its
// standard error discarded; answers the exit status, or -1 when it could not run or did not exit.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output);

// Starts `program` the same way with its standard error into the file `errors`; the child's
// process id, or -1 when it could not start. WaitForProgram collects it.
pid_t StartProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& output, const std::filesystem::path& errors);
// The exit status of a child StartProgram started, or -1 when it did not exit by itself.
int WaitForProgram(pid_t child);
// The same, also giving the most memory the child held at once: its largest resident set, in
// KiB, as the system counted it (no sampling, so a short peak is not missed).
int WaitForProgram(pid_t child, long& peakKilobytes);

// A program with its arguments, to hand to RunProgram or StartProgram.
struct Command {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// The exit status a command of OnFullDisk gives when this system lets it make no full disk.
inline constexpr int kNoFullDisk = 125;

// Whether this system lets OnFullDisk make full disks (tried once, over a scratch folder).
bool CanMakeFullDisk();

// `command` run with the existing folder `folder` on a full disk of its own: in a mount namespace
// of the child's own (an unprivileged user namespace, so no root is needed) a small file system
// is mounted over the folder and filled up before the command starts, so that files can be made
// there but every write into them fails with ENOSPC, as on a full disk. The folder is as it was
// once the command ended. The command exits with kNoFullDisk, running nothing, when the system
// allows no such namespace or mount (a test then skips).
Command OnFullDisk(const std::filesystem::path& folder, const Command& command);

// The exit status a command of OnReadOnlyFolder gives when this system lets it make no read-only
// folder.
inline constexpr int kNoReadOnlyFolder = 125;

// Whether this system lets OnReadOnlyFolder make read-only folders (tried once, over a scratch
// folder).
bool CanMakeReadOnlyFolder();

// `command` run with the existing folder `folder` read-only: in a mount namespace of the child's
// own (an unprivileged user namespace, so no root is needed) the folder is bound read-only over
// itself before the command starts, so that everything in it can be read but every write into it
// fails with EROFS, as on a read-only file system; for root too, whom no permission bits stop.
// The command exits with kNoReadOnlyFolder, running nothing, when the system allows no such
// namespace or mount (a test then skips).
Command OnReadOnlyFolder(const std::filesystem::path& folder, const Command& command);

// The exit status a command of OnReplacedFolder gives when this system lets it make no mount of
// its own.
inline constexpr int kNoReplacedFolder = 125;

// Whether this system lets OnReplacedFolder put one folder in place of another (tried once, over
// scratch folders).
bool CanReplaceFolder();

// `command` run seeing the existing folder `replacement` in place of the existing folder
// `folder`: in a mount namespace of the child's own (an unprivileged user namespace) the one is
// bound over the other before the command starts, so that a program can be shown a changed copy
// of a folder that must not be changed (the program folder's). The command exits with
// kNoReplacedFolder, running nothing, when the system allows no such namespace or mount.
Command OnReplacedFolder(const std::filesystem::path& folder,
                         const std::filesystem::path& replacement, const Command& command);

// Whether this system lets WithoutPrivilege run commands (tried once, over a scratch file).
bool CanDropPrivilege();

// `command` run in a user namespace of its own that maps no user: it holds no privilege over the
// system's files, so that permission bits stop it as they stop any user, root too (a file of
// mode 000 cannot be read). What it makes is made as the caller. Where the system allows no such
// namespace the command does not run (see CanDropPrivilege).
Command WithoutPrivilege(const Command& command);

// The id of a process that no longer runs (a child that ended and was reaped), for the names of
// what a killed process left; -1 when no child could be started.
pid_t EndedProcessId();

}  // namespace testsupport
