/*
 * Finds out why a path cannot be read or written and puts the cause into words. ReadProblem and
 * WriteProblem first resolve a link through Follow, then question the file system about the file
 * it ends in, and FileProblemText turns their FileProblem into a phrase. They judge the state at
 * the moment of the call, and a cause of None means that nothing was found to blame. LiesInside
 * and IsSameFile stand apart and compare places and files.
 */
#include "win/filecause.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace win {
namespace {

namespace fs = std::filesystem;

// The path made absolute, without "." and ".." steps, as a cause names it.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Falls back to the path as given when it cannot be made absolute. The clean-up works on the
    // text alone: "/a/./b/../c" becomes "/a/c".
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
    // Going through Absolute gives a bare name such as "out.txt" the working folder as its parent,
    // not an empty string.
    return fs::path(Absolute(path)).parent_path().string();
}

// Where the link at `path` says it leads, made absolute from the link's folder.
std::string LinkTarget(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {};
    // Follows one step only: a link "/a/b/l" holding "../c" gives "/a/c".
    return (target.is_absolute() ? target : fs::path(FolderOf(path)) / target)
        .lexically_normal()
        .string();
}

// What a path leads to: the path itself, or the file a link (or chain of links) ends in.
struct Destination {
    std::string path;
    std::string link;  // the file a link leads to; empty when the path is no link
};

// False, with the problem, for a link that leads to nothing or in a circle.
bool Follow(const std::string& path, Destination& destination, FileProblem& problem) {
    destination.path = path;
    struct stat info {};
    // lstat looks at the link itself. A missing path also answers true, which leaves it to the
    // caller's own stat.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    // Given a null buffer, realpath allocates its result with malloc, hence the free.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (real) {
        destination.path = destination.link = real.get();
        return true;
    }
    if (errno == ELOOP) {
        problem = {FileCause::LinkLoop, {}, {}};
        return false;
    }
    if (errno == ENOENT) {
        problem = {FileCause::LinkToNothing, LinkTarget(path), {}};
        return false;
    }
    return true;  // a folder on the way may not be searched: the path is judged as it stands
}

// The cause a failed write's error number names by itself, about the folder written into.
FileCause CauseOfWriteError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return FileCause::DiskFull;
        case EROFS:
            return FileCause::ReadOnlyFolder;
        case EACCES:
        case EPERM:
            return FileCause::FolderNotWritable;
        // None sends WriteProblem on to inspect the file and its folder.
        default:
            return FileCause::None;
    }
}

}  // namespace

FileProblem ReadProblem(const std::string& path, bool folder) {
    FileProblem problem;
    Destination destination;
    if (!Follow(path, destination, problem)) return problem;
    const auto found = [&](FileCause cause) { return FileProblem{cause, {}, destination.link}; };
    struct stat info {};
    if (::stat(destination.path.c_str(), &info) != 0) {
        // ENOTDIR means that a step on the way is no folder, so nothing can exist below it.
        if (errno == ENOENT || errno == ENOTDIR)
            return found(folder ? FileCause::NoSuchFolder : FileCause::NoSuchFile);
        return errno == EACCES ? found(FileCause::NotReadable) : FileProblem{};
    }
    if (folder && !S_ISDIR(info.st_mode)) return found(FileCause::NotAFolder);
    if (!folder && S_ISDIR(info.st_mode)) return found(FileCause::IsFolder);
    if (!folder && !S_ISREG(info.st_mode)) return found(FileCause::NotAFile);
    // A folder must also be searchable, or its entries could be listed but not opened.
    if (::access(destination.path.c_str(), folder ? R_OK | X_OK : R_OK) != 0)
        return found(FileCause::NotReadable);
    return {};
}

FileProblem WriteProblem(const std::string& path, int error) {
    FileProblem problem;
    Destination destination;
    if (!Follow(path, destination, problem)) return problem;
    // Taken from the link's end, since that is the folder the write concerns.
    const std::string folder = FolderOf(destination.path);
    const auto found = [&](FileCause cause, const std::string& place = {}) {
        return FileProblem{cause, place, destination.link};
    };
    // The error number outranks inspection: ENOSPC for "/d/out.txt" gives DiskFull with "/d" at
    // once.
    if (const FileCause cause = CauseOfWriteError(error); cause != FileCause::None)
        return found(cause, folder);
    struct stat info {};
    // A missing target is no problem here, because a write may create it.
    if (::stat(destination.path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return found(FileCause::IsFolder);
        if (!S_ISREG(info.st_mode)) return found(FileCause::NotAFile);
    }
    if (::stat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return found(FileCause::FolderMissing, folder);
    } else if (!S_ISDIR(info.st_mode)) {
        return found(FileCause::FolderIsNoFolder, folder);
    } else if (::access(folder.c_str(), W_OK) != 0) {
        // access leaves its own errno, read through the same table: EROFS gives ReadOnlyFolder,
        // EACCES gives FolderNotWritable.
        if (const FileCause cause = CauseOfWriteError(errno); cause != FileCause::None)
            return found(cause, folder);
    }
    // LinkedTarget reports a link to nothing as ENOLINK. These two lines still name the link as
    // the cause when Follow no longer finds it broken.
    if (error == ENOLINK) return {FileCause::LinkToNothing, LinkTarget(path), {}};
    if (error == ELOOP) return {FileCause::LinkLoop, {}, {}};
    return {};
}

bool LiesInside(const std::string& path, const std::string& folder) {
    std::error_code error;
    // Resolves links in the part that exists and accepts a remainder that does not, so the file
    // need not be there yet. When either place cannot be resolved, the answer is true.
    const fs::path place = fs::weakly_canonical(fs::path(path).parent_path(), error);
    if (error) return true;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error) return true;
    // Compares whole path steps, not characters: "/a/b" holds "/a/b/c" but not "/a/bc". A file
    // directly in the folder counts as inside.
    return std::mismatch(root.begin(), root.end(), place.begin(), place.end()).first == root.end();
}

bool IsSameFile(const std::string& output, const std::string& input) {
    struct stat out {};
    struct stat in {};
    // Device and inode together identify a file, so different names, hard links and symbolic links
    // to it all match. If either path cannot be examined, the answer is false.
    return ::stat(output.c_str(), &out) == 0 && ::stat(input.c_str(), &in) == 0 &&
           out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

std::string FileProblemText(const FileProblem& problem) {
    std::string text;
    switch (problem.cause) {
        case FileCause::None:
            return {};
        case FileCause::NoSuchFile:
            text = kNoSuchFileText;
            break;
        case FileCause::NoSuchFolder:
            text = "there is no such folder";
            break;
        case FileCause::IsFolder:
            text = kIsFolderText;
            break;
        case FileCause::NotAFolder:
            text = "it is not a folder";
            break;
        case FileCause::NotAFile:
            text = kNotAFileText;
            break;
        case FileCause::LinkToNothing:
            text = "it is a link to nothing: its target " + problem.place + " does not exist";
            break;
        case FileCause::LinkLoop:
            text = kLinkLoopText;
            break;
        case FileCause::NotReadable:
            text = kNotReadableText;
            break;
        case FileCause::FolderMissing:
            text = "the folder " + problem.place + " does not exist";
            break;
        case FileCause::FolderIsNoFolder:
            text = problem.place + " is not a folder";
            break;
        case FileCause::ReadOnlyFolder:
            text = "the folder " + problem.place + " is read-only";
            break;
        case FileCause::FolderNotWritable:
            text = "you may not write into the folder " + problem.place;
            break;
        case FileCause::DiskFull:
            text = "the disk holding " + problem.place + " is full";
            break;
    }
    // Broken and circular links carry an empty link field, so their texts do not mention the link
    // twice.
    if (!problem.link.empty()) text += "; it is a link to " + problem.link;
    return text;
}

}  // namespace win
