// What the command-line tools share: numbered frame file names and scratch folders.
#pragma once

#include <filesystem>
#include <string>

namespace toolsupport {

// The output name for a frame: the pattern's one "%d" conversion (with an optional zero-padded
// width of at most two digits, as in "%03d") replaced by the number. False when the pattern has
// no such conversion or more than one '%'.
bool FrameFileName(const std::string& pattern, int frame, std::string& name);

// A fresh folder of the system's temporary folder named after `prefix`, removed with its content
// when it goes. Path() is empty when it could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace toolsupport
