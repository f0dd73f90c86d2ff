/*
 * Gives tests a temporary folder that lives as long as its ScratchFolder object, and helpers to
 * read and write whole files. UseHomeBelow points the process's home and XDG variables below a
 * given folder, so that programs started later with this environment keep their files there.
 */
#include "testsupport/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "win/codepage.h"

namespace testsupport {

ScratchFolder::ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so afterwards pattern
    // holds the real path.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quellary-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::u16string WidePath(const std::filesystem::path& path) {
    return win::Utf8ToUtf16(path.string());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void UseHomeBelow(const std::filesystem::path& folder) {
    const std::pair<const char*, const char*> variables[] = {{"HOME", "home"},
                                                             {"XDG_CONFIG_HOME", "config"},
                                                             {"XDG_DATA_HOME", "data"},
                                                             {"XDG_CACHE_HOME", "cache"},
                                                             {"XDG_STATE_HOME", "state"},
                                                             {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [name, below] : variables) {
        std::filesystem::create_directories(folder / below);
        setenv(name, (folder / below).c_str(), 1);
    }
    // The runtime folder is for its owner alone, as the XDG rules ask.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    unsetenv("QUELLARY_RESOURCE_DIR");
}

}  // namespace testsupport
