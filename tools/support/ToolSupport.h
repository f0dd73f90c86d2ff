// What the command-line tools share: numbers from arguments, numbered frame file names, scratch
// folders and the scratch home of the tools that show the program's windows.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace toolsupport {

// The whole text as one number (decimal; a real number for floating types); false when it holds
// anything else or the number does not fit.
template <class Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "A<separator>B", such as "1280x720" or "50,80", as two numbers.
template <class Number>
bool ParsePair(std::string_view text, char separator, Number& first, Number& second) {
    const std::size_t at = text.find(separator);
    return at != std::string_view::npos && ParseNumber(text.substr(0, at), first) &&
           ParseNumber(text.substr(at + 1), second);
}

// The output name for a frame: the pattern's one "%d" conversion (with an optional zero-padded
// width of at most two digits, as in "%03d") replaced by the number. False when the pattern has
// no such conversion or more than one '%'.
bool FrameFileName(const std::string& pattern, int frame, std::string& name);

// What follows "<file> cannot be written" when a library answered `result` for the write: ": "
// and the cause in the shared words of win/filecause.h (the full disk for E_DISK_FULL, else what
// is at the path: a read-only folder, a link to nothing ...), or nothing when none is seen.
std::string WriteFailureCause(std::int32_t result, const std::filesystem::path& file);

// "<file>: <cause>" for a file given to be written (made, or replaced) where it cannot be, in the
// shared words (a folder, a read-only folder, a folder that is not there, a link to nothing ...);
// empty when nothing at the path stands in the way.
std::string WriteRefusal(const std::filesystem::path& file);

// "<file>: <cause>" for a file given to be read (a photo, a music file; a folder, when `folder`)
// that is not there as one that may be read, in the shared words; empty when it is.
std::string ReadRefusal(const std::filesystem::path& file, bool folder = false);

// Why a library could not read `file`, as a person can act on it: the cause in the shared words
// when what is at the path tells it (a link to nothing or in a circle, a folder, a pipe ...),
// else `otherwise`, the library's own reason.
std::string ReadCause(const std::filesystem::path& file, const std::string& otherwise);

// "<output>: it would be written over <input>, a file the project uses", the line every tool
// gives for an output that is the project's own file or one it reads; `role` says what the input
// is to a run that reads no project ("a file it plays").
std::string OutputOverInputRefusal(const std::filesystem::path& output,
                                   const std::filesystem::path& input,
                                   const std::string& role = "a file the project uses");

// "<folder> cannot be used as a theme: <why>", the line every tool gives for a refused theme.
std::string ThemeRefusal(const std::filesystem::path& folder, const std::string& why);

// How a scratch folder is named after its prefix.
enum class ScratchNaming {
    Plain,      // "<prefix>-XXXXXX"
    ByProcess,  // "<prefix>.~<pid>.XXXXXX" (win/filecontents.h): a new one takes back those
                // that killed processes left
};

// A fresh folder of the system's temporary folder named after `prefix`, removed with its content
// when it goes. Path() is empty when it could not be made.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix, ScratchNaming naming = ScratchNaming::Plain);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The home a tool that shows the program's windows runs the program in. Unless QUELLARY_INI names
// the settings file to use, it is a scratch folder of the tool's own, removed with the object:
// HOME and the XDG config, data, state and cache folders point into it and QUELLARY_RESOURCE_DIR
// is dropped, so the settings file, the live update's and the machine-wide settings beside it, the
// resource copy, the data folder, the caches and the logs are the run's own, and a person's are
// neither read nor changed. With QUELLARY_INI the environment's home is used as it stands (who
// names the settings file names the home too, as the tests and scripts/readme-pictures do). Made
// before anything reads those variables (before the QApplication), while the tool runs one
// thread.
//
// A run ended by a signal (a kill, Ctrl-C, a closed terminal) or a crash leaves no home behind:
// a small process started with the home removes it once the tool has ended, however it ended.
// A home is named after its run's process, so that a run killed together with that process
// leaves its home to the next run, which removes the homes of ended runs and never one of a run
// still going.
class ToolHome {
public:
    explicit ToolHome(const std::string& tool);
    // False when the scratch home could not be made: the tool then runs nothing.
    bool Ready() const { return m_ready; }

private:
    std::optional<ScratchFolder> m_scratch;
    bool m_ready = true;
};

}  // namespace toolsupport
