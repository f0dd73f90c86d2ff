/*
 * Wraps file system calls for UTF-16 paths, converting to UTF-8 just before each call. The path
 * helpers work on text alone and do not look at the disk, while the others answer failure with
 * false or an empty string rather than an error code. Links matter here: IsRegularFile and
 * IsFolder follow them, whereas Exists and DeleteFolderFiles look at the link itself.
 */
#include "OverletFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "journa/Journa.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace overlet {

namespace {

constexpr std::size_t kFolderCapacity = 4096;
// Upper limit handed to ReadFileContents by ReadWholeFile: 1,073,741,824 bytes.
constexpr std::size_t kMaxCopyBytes = std::size_t{1} << 30;

std::string Utf8(std::u16string_view path) {
    std::string bytes;
    win::EncodeUtf8(path, bytes);
    return bytes;
}

std::u16string Utf16(const std::string& bytes) {
    std::u16string text;
    win::DecodeUtf8(bytes, text);
    return text;
}

bool StatIs(std::u16string_view path, mode_t kind) {
    struct stat status {};
    return !path.empty() && stat(Utf8(path).c_str(), &status) == 0 &&
           (status.st_mode & S_IFMT) == kind;
}

}  // namespace

std::u16string ProgramFolder() {
    std::u16string folder(kFolderCapacity, u'\0');
    const auto length = GetAppFolder(folder.data(), static_cast<std::int32_t>(folder.size()));
    // A negative length counts as 0, which gives the empty folder text; otherwise the unused end
    // of the buffer is cut off.
    folder.resize(static_cast<std::size_t>(std::max<std::int32_t>(length, 0)));
    return folder;
}

std::u16string ProgramFile(std::u16string_view folder, std::u16string_view name) {
    return JoinPath(JoinPath(ProgramFolder(), folder), name);
}

std::u16string FolderPart(std::u16string_view path) {
    const auto slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(path.substr(0, slash));
}

std::u16string NamePart(std::u16string_view path) {
    const auto slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Meant for a name without folders: "Star.v2.png" gives "Star.v2", but "/a.b/Star" would be cut to
// "/a".
std::u16string WithoutExtension(std::u16string_view name) {
    const auto dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos ? name : name.substr(0, dot));
}

// The slash is added unconditionally, so an empty folder gives "/name", a path at the root.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    path += u'/';
    path += name;
    return path;
}

bool IsRegularFile(std::u16string_view path) {
    return StatIs(path, S_IFREG) && access(Utf8(path).c_str(), R_OK) == 0;
}

bool IsFolder(std::u16string_view path) {
    return StatIs(path, S_IFDIR);
}

bool ListFolder(std::u16string_view folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::error_code error;
    std::filesystem::directory_iterator listing(Utf8(folder), error);
    if (error) return false;
    for (const auto& entry : listing) {
        std::error_code kindError;
        // If the kind cannot be found out, is_directory gives false and the entry is listed as a
        // file.
        entries.push_back({Utf16(entry.path().filename().string()), entry.is_directory(kindError)});
    }
    // The system lists in no fixed order. Sorting by UTF-16 code units makes the order repeatable,
    // with "Zoo" before "apple".
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return true;
}

bool MakeFolder(std::u16string_view path) {
    // The process's umask narrows the mode. A folder that is already there, or a missing parent,
    // gives false.
    return mkdir(Utf8(path).c_str(), 0777) == 0;
}

bool Exists(std::u16string_view path) {
    struct stat status {};
    return lstat(Utf8(path).c_str(), &status) == 0;
}

bool ReadWholeFile(std::u16string_view path, std::string& bytes) {
    return win::ReadFileContents(Utf8(path), kMaxCopyBytes, bytes) == 0;
}

bool WriteNewFile(std::u16string_view path, std::string_view bytes) {
    // Exists does not follow links, so even a link that leads nowhere stops the write.
    return !Exists(path) && win::ReplaceFileContents(Utf8(path), bytes) == 0;
}

bool DeleteFolderFiles(std::u16string_view folder) {
    std::vector<FolderEntry> entries;
    if (!ListFolder(folder, entries)) return false;
    for (const FolderEntry& entry : entries) {
        const std::u16string path = JoinPath(folder, entry.name);
        struct stat status {};
        // Links and subfolders are left alone. One that remains makes rmdir fail, so the answer is
        // false although the regular files may already be gone.
        if (lstat(Utf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode))
            unlink(Utf8(path).c_str());
    }
    return rmdir(Utf8(folder).c_str()) == 0;
}

std::u16string FindFile(std::u16string_view path, const std::vector<std::u16string>& folders) {
    // A bare name is never taken relative to whatever the current folder is.
    if (!path.empty() && path.front() == u'/' && IsRegularFile(path)) return std::u16string(path);
    // From here only the last part counts: "old/Star.png" is looked for as "Star.png", and the
    // first folder that has it wins. A path ending in '/' has no name and finds nothing.
    const std::u16string name = NamePart(path);
    if (name.empty()) return {};
    for (const std::u16string& folder : folders) {
        // Joined with an empty folder, the name would be looked for at the root.
        if (folder.empty()) continue;
        std::u16string candidate = JoinPath(folder, name);
        if (IsRegularFile(candidate)) return candidate;
    }
    return {};
}

}  // namespace overlet
