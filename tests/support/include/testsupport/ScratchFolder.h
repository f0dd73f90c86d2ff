// Test fixtures' scratch space: a fresh folder per test, removed with everything in it afterwards,
// and small file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
// The path as the libraries take it: UTF-16.
std::u16string WidePath(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Gives this process, and the programs it starts, a home of their own below `folder`: HOME and
// the XDG folders (config, data, cache, state and a private runtime folder) point into it, made
// there, and QUELLARY_RESOURCE_DIR is unset, so that no program a test runs reads or writes the
// person's own.
void UseHomeBelow(const std::filesystem::path& folder);

}  // namespace testsupport
