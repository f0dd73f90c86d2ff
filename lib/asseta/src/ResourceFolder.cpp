#include "ResourceFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "base/com/Trace.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace fs = std::filesystem;

namespace {

// Plug-in modules are compared byte for byte; none is near this size.
constexpr std::size_t kLargestModule = std::size_t(256) << 20;

std::u16string Wide(const fs::path& path) {
    std::u16string text;
    win::DecodeUtf8(path.string(), text);
    return text;
}

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::optional<fs::path> UserDataFolder() {
    if (const char* data = Environment("XDG_DATA_HOME")) return fs::path(data);
    if (const char* home = Environment("HOME")) return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

// Plug-ins are loaded only from places other users cannot change: whatever the umask, the
// folders and files made here are not writable by the group or others.
void KeepPrivate(const fs::path& path) {
    std::error_code error;
    fs::permissions(path, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
}

// Makes the folder (and those above it that are missing) private to the user.
bool MakePrivateFolder(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> made;
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        made.push_back(at);
        if (at == at.parent_path()) break;
    }
    fs::create_directories(folder, error);
    for (const fs::path& each : made) KeepPrivate(each);
    return fs::is_directory(folder, error);
}

bool IsPluginModule(const fs::path& path) {
    return path.extension() == ".so";
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::string first;
    std::string second;
    return win::ReadFileContents(a.string(), kLargestModule, first) == 0 &&
           win::ReadFileContents(b.string(), kLargestModule, second) == 0 && first == second;
}

// A plug-in is replaced through a temporary file, so a process that has the old one loaded keeps
// its mapping and never sees a half-written module.
bool ReplaceModule(const fs::path& shipped, const fs::path& copy) {
    std::string bytes;
    return win::ReadFileContents(shipped.string(), kLargestModule, bytes) == 0 &&
           win::ReplaceFileContents(copy.string(), bytes) == 0;
}

void SeedFile(const fs::path& shipped, const fs::path& copy) {
    std::error_code error;
    if (!fs::exists(copy, error)) {
        MakePrivateFolder(copy.parent_path());
        if (fs::copy_file(shipped, copy, error))
            KeepPrivate(copy);
        else
            TRACE_LINE(u"cannot copy %s", Wide(shipped).c_str());
        return;
    }
    if (!IsPluginModule(shipped) || SameBytes(shipped, copy)) return;
    if (ReplaceModule(shipped, copy))
        KeepPrivate(copy);
    else
        TRACE_LINE(u"cannot update the plug-in %s", Wide(copy).c_str());
}

}  // namespace

fs::path LibraryFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    return fs::absolute(info.dli_fname, error).parent_path();
}

void SeedResourceFolder(const fs::path& shipped, const fs::path& user) {
    std::error_code error;
    fs::recursive_directory_iterator walk(shipped, error);
    if (error) {
        TRACE_LINE(u"no shipped resource folder %s", Wide(shipped).c_str());
        return;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) break;
        if (!walk->is_regular_file(error)) continue;
        SeedFile(walk->path(), user / fs::relative(walk->path(), shipped, error));
    }
}

std::optional<fs::path> FindResourceFolder(const fs::path& shipped) {
    fs::path folder;
    if (const char* given = Environment("QUELLARY_RESOURCE_DIR")) {
        // Made absolute here, while the working folder is the one the name was given in:
        // plug-in modules are only loaded from absolute paths.
        std::error_code error;
        folder = fs::absolute(given, error);
        if (error) return std::nullopt;
    } else {
        const std::optional<fs::path> data = UserDataFolder();
        if (!data) return std::nullopt;
        folder = *data / "Quellary" / "Resource";
    }
    // The folder a user names is filled as the default one is: a resource folder without the
    // shipped captions and motions would offer none.
    if (!MakePrivateFolder(folder)) return std::nullopt;
    SeedResourceFolder(shipped, folder);
    return folder;
}
