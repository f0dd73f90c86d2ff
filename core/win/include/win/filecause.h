// Why a file a person named cannot be read or written, in words that person can act on. The cause
// is told from what is at the path now (a link and where it leads, the kind of entry, the folder
// it goes into and whether that folder may be written) and, where the caller has it, from the
// error number of the call that failed. Every tool and log names a cause in these words, so the
// same case reads the same wherever it is met; the program's windows say the same through their
// language texts, chosen by the cause.
#pragma once

#include <string>

#include "win/comlite.h"

namespace win {

enum class FileCause {
    None,               // nothing at the path explains the failure
    NoSuchFile,         // nothing is there
    NoSuchFolder,       // nothing is there, where a folder is wanted
    IsFolder,           // a folder, where a file is wanted
    NotAFolder,         // something else, where a folder is wanted
    NotAFile,           // a device, pipe or socket
    LinkToNothing,      // a symbolic link whose target does not exist (`place`: the target)
    LinkLoop,           // symbolic links that lead in a circle
    NotReadable,        // the person may not read it
    FolderMissing,      // the folder it goes into does not exist (`place`: that folder)
    FolderIsNoFolder,   // what it goes into is a file, not a folder
    ReadOnlyFolder,     // the folder it goes into is on a read-only file system
    FolderNotWritable,  // the person may not write into the folder it goes into
    DiskFull,           // the disk holding the folder is full, or the quota is used up
};

struct FileProblem {
    FileCause cause = FileCause::None;
    std::string place;  // the folder or link target the cause is about, where it names one
    std::string link;   // where the path leads, when it is a link and the cause lies beyond it
};

// The words of the causes that name no place, for the libraries' tables of refusal texts.
inline constexpr char kNoSuchFileText[] = "there is no such file";
inline constexpr char kIsFolderText[] = "it is a folder, not a file";
inline constexpr char kNotAFileText[] = "it is not a file but a device, pipe or socket";
inline constexpr char kLinkLoopText[] = "it is a link that leads in a circle";
// A file that is there but cannot be read. The libraries' readers cannot tell a refused read from
// one that failed (one result code for both), so the cause names both, here too: the same case
// reads the same whether a reader or a look at the path tells it.
inline constexpr char kNotReadableText[] = "you may not read it, or reading it failed";

// Why the file at `path` (a folder, when `folder`) cannot be read; None when it is there, of the
// kind wanted, and may be read.
WIN_API FileProblem ReadProblem(const std::string& path, bool folder = false);

// Why a file cannot be written at `path`, a file the writer replaces or makes (through a link, as
// the file-replacing helper writes). `error` is the error number of the failed write, 0 when the
// writer did not give it: a full disk and a refused write are told from it; the rest from what
// is at the path.
WIN_API FileProblem WriteProblem(const std::string& path, int error = 0);

// Whether a file at `path` lies inside `folder`: its own folder is `folder` or lies below it,
// links followed as far as they lead; true when that cannot be told. A file made of what a folder
// holds (a disc image) cannot be written there: it would be read back into itself.
WIN_API bool LiesInside(const std::string& path, const std::string& folder);

// Whether writing `output` would write over the file `input`: the same file by what it is, not
// by how its path is spelt. Both are looked at through their links and compared by device and
// inode, so a link to the input, a hard link to it and another spelling of its path all count.
// An output that does not exist yet is no file that is there (its path would lead to it), so it
// is never the input; neither is anything when `input` is not there.
WIN_API bool IsSameFile(const std::string& output, const std::string& input);

// The cause in words, such as "the folder /media/card is read-only; it is a link to
// /media/card/a.vxp"; empty for None.
WIN_API std::string FileProblemText(const FileProblem& problem);

}  // namespace win
