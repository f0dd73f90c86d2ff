/*
 * Turns the words of a command line into one PlayOptions or a single line of refusal. Reader walks
 * the words once and stores each option's value, then settles the mode from the options given, and
 * last checks the files that mode reads and writes. The order matters: the file checks switch on
 * the mode and use the input path that the mode check sets. A check that refuses returns false,
 * which is passed up at once, so the caller gets no options, only the error.
 */
#include "PlayOptions.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ToolSupport.h"
#include "win/filecause.h"

namespace quellaryplay {
namespace {

namespace fs = std::filesystem;

// The largest view the tool makes, each direction.
constexpr int kLargestSide = 8192;
constexpr int kHighestFps = 1000;

// The options each mode takes besides the common ones.
const std::set<std::string> kCommon = {"--size", "--seek", "--shot", "--log"};
// An option found in none of the three sets is unknown, so a new one needs an entry here as well
// as a branch in Reader::Option.
const std::set<std::string> kPlayOnly = {"--audio", "--frames", "--seconds", "--theme", "--photos"};
const std::set<std::string> kTransitionOnly = {"--transition", "--duration", "--fps"};

// Serves one command line: the position, the options given and the inputs build up over a single
// Read. It keeps references to the words and the error, so both must outlive it.
class Reader {
public:
    Reader(const std::vector<std::string>& words, std::string& error)
        : m_words(words), m_error(error) {}

    std::optional<PlayOptions> Read();

private:
    bool Fail(const std::string& line) {
        // The first cause stays; a later refusal does not replace it.
        if (m_error.empty()) m_error = line;
        return false;
    }
    // The value after the option at m_at; false (and the error) when there is none.
    bool Value(std::string& value);
    bool Number(const std::string& option, double& value, double lowest, bool lowestIncluded);
    bool Whole(const std::string& option, int& value, int lowest, int highest);
    bool Option(const std::string& option);
    bool CheckMode();
    bool CheckFiles();
    bool Readable(const fs::path& file, bool folder = false);
    bool Writable(const fs::path& file, const char* extension);
    bool ApartFromInputs(const fs::path& output);

    const std::vector<std::string>& m_words;
    std::string& m_error;
    // The word being read. Whatever takes a value leaves this on the last word it took, and the
    // loop in Read then steps past it.
    std::size_t m_at = 0;
    PlayOptions m_options;
    // Finds an option given twice, and lets CheckMode tell an option that was given from one left
    // at its default.
    std::set<std::string> m_given;
    std::vector<fs::path> m_inputs;  // words that are no option's value
};

bool Reader::Value(std::string& value) {
    // With --size as the last of three words, m_at is 2 and 2 + 1 reaches the count, so no value
    // is left. A value is taken as it stands, even when it starts with two dashes.
    if (m_at + 1 >= m_words.size()) return Fail(m_words[m_at] + ": needs a value");
    value = m_words[++m_at];
    return true;
}

bool Reader::Number(const std::string& option, double& value, double lowest, bool lowestIncluded) {
    std::string text;
    if (!Value(text)) return false;
    // isfinite keeps out infinity and NaN, whatever the parser accepts. With a lowest of 0, the
    // text 0 passes for --seek but not for --seconds, where a stored 0 means no limit.
    if (!toolsupport::ParseNumber(text, value) || !std::isfinite(value) ||
        !(lowestIncluded ? value >= lowest : value > lowest))
        return Fail(option + ": " + text + " is not a number of seconds " +
                    (lowestIncluded ? "from " : "above ") + std::to_string(int(lowest)));
    return true;
}

bool Reader::Whole(const std::string& option, int& value, int lowest, int highest) {
    std::string text;
    if (!Value(text)) return false;
    if (!toolsupport::ParseNumber(text, value) || value < lowest || value > highest)
        return Fail(option + ": " + text + " is not a whole number from " + std::to_string(lowest) +
                    " to " + std::to_string(highest));
    return true;
}

// Takes one option with its values. A name that passes the first test and matches no branch is
// read as --transition at the end, so a new option must return before that.
bool Reader::Option(const std::string& option) {
    if (!kCommon.count(option) && !kPlayOnly.count(option) && !kTransitionOnly.count(option))
        return Fail(option + ": not an option of quellary-play");
    if (!m_given.insert(option).second) return Fail(option + ": given twice");
    std::string text;
    if (option == "--audio") {
        if (!Value(text)) return false;
        if (text != "null" && text != "auto")
            return Fail("--audio: " + text + " is neither null nor auto");
        m_options.audio = text == "null" ? AudioChoice::Null : AudioChoice::Auto;
        return true;
    }
    if (option == "--size") {
        if (!Value(text)) return false;
        int width = 0;
        int height = 0;
        // 1x8192 passes, 0x300 and 8193x300 do not. A width of 0 must not get through, because
        // CheckMode takes it to mean that no size was given.
        if (!toolsupport::ParsePair(text, 'x', width, height) || width < 1 || height < 1 ||
            width > kLargestSide || height > kLargestSide)
            return Fail("--size: " + text + " is not WxH with sides from 1 to " +
                        std::to_string(kLargestSide));
        m_options.width = width;
        m_options.height = height;
        return true;
    }
    // emplace gives the optional a value first and hands Number a reference to fill. A bad number
    // leaves it set, but Read then returns no options at all.
    if (option == "--seek") return Number(option, m_options.seek.emplace(), 0.0, true);
    if (option == "--seconds") return Number(option, m_options.seconds, 0.0, false);
    if (option == "--duration") return Number(option, m_options.duration, 0.0, false);
    // The lowest is 1 because 0 frames stands for no limit.
    if (option == "--frames") return Whole(option, m_options.frames, 1, 1 << 30);
    if (option == "--fps") return Whole(option, m_options.fps, 1, kHighestFps);
    if (option == "--shot" || option == "--log" || option == "--theme") {
        if (!Value(text)) return false;
        // An empty path means "not given" to the file checks, so an empty name would pass there as
        // if the option were absent.
        if (text.empty()) return Fail(option + ": needs a file name");
        (option == "--shot"  ? m_options.shot
         : option == "--log" ? m_options.log
                             : m_options.theme.theme) = text;
        return true;
    }
    if (option == "--photos") {
        // Takes every word up to the next that starts with two dashes: "--photos a.jpg b.jpg --log
        // x" gives two photos. A media file named straight after the photos would count as one of
        // them.
        while (m_at + 1 < m_words.size() && m_words[m_at + 1].rfind("--", 0) != 0)
            m_options.theme.photos.emplace_back(m_words[++m_at]);
        if (m_options.theme.photos.empty()) return Fail("--photos: needs at least one picture");
        return true;
    }
    // --transition ID A B
    if (!Whole(option, m_options.transitionId, -1, 1 << 30)) return false;
    // Whole has left m_at on the ID, so A and B must be the next two words. For "--transition 3 A"
    // m_at is 1, and 1 + 2 reaches the count of 3: refused.
    if (m_at + 2 >= m_words.size()) return Fail("--transition: needs ID A B");
    m_options.pictureA = m_words[++m_at];
    m_options.pictureB = m_words[++m_at];
    return true;
}

bool Reader::CheckMode() {
    const bool transition = m_given.count("--transition") > 0;
    // The set is ordered by name, so of several misplaced options the one reported comes first by
    // name, not by its place on the command line.
    for (const std::string& option : m_given) {
        if (transition && kPlayOnly.count(option))
            return Fail(option + ": not an option of --transition");
        if (!transition && kTransitionOnly.count(option))
            return Fail(option + ": only for --transition");
    }
    // RunPlay looks at the frame count first, so with both given the seconds would have no effect.
    if (m_given.count("--frames") && m_given.count("--seconds"))
        return Fail("--frames and --seconds: give one of them");
    const bool theme = m_given.count("--theme") || m_given.count("--photos");
    if (theme && !(m_given.count("--theme") && m_given.count("--photos")))
        return Fail(m_given.count("--theme") ? "--theme: needs --photos"
                                             : "--photos: needs --theme");
    if (m_inputs.size() > 1) return Fail(m_inputs[1].string() + ": one file to play is enough");
    // The two cannot both be true here: the loop above has already refused --theme and --photos
    // beside --transition.
    if (transition || theme) {
        if (!m_inputs.empty())
            return Fail(m_inputs.front().string() + ": " +
                        (transition ? "--transition" : "--theme") + " plays no file");
        m_options.mode = transition ? PlayMode::Transition : PlayMode::Theme;
    } else {
        if (m_inputs.empty()) return Fail("no file to play (FILE, PROJECT.vxp or --theme)");
        m_options.input = m_inputs.front();
        std::string extension = m_options.input.extension().string();
        // Only this copy is put in lower case, so Film.VXP counts as a project while its path
        // stays as typed.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        m_options.mode = extension == ".vxp" ? PlayMode::Project : PlayMode::File;
    }
    // Option sets both sides together and neither to 0, so the width alone tells whether --size
    // was given.
    if (m_options.width == 0) {
        m_options.width = transition ? kTransitionWidth : kPlayWidth;
        m_options.height = transition ? kTransitionHeight : kPlayHeight;
    }
    return true;
}

bool Reader::Readable(const fs::path& file, bool folder) {
    const std::string refused = toolsupport::ReadRefusal(file, folder);
    return refused.empty() || Fail(refused);
}

bool Reader::Writable(const fs::path& file, const char* extension) {
    // No path means the option was not given, and there is nothing to check. A null extension
    // allows any ending.
    if (file.empty()) return true;
    std::string given = file.extension().string();
    std::transform(given.begin(), given.end(), given.begin(), ::tolower);
    if (extension && given != extension)
        return Fail(file.string() + ": the name must end in " + extension);
    const std::string refused = toolsupport::WriteRefusal(file);
    return refused.empty() || Fail(refused);
}

// False (and the refusal) when `output` is one of the files the run plays, however its path is
// spelt; a project's and a theme's own files are known once they are open (PlaySession).
bool Reader::ApartFromInputs(const fs::path& output) {
    if (output.empty()) return true;
    // A copy, so that adding the other inputs leaves the theme's photos alone. Paths the mode does
    // not use are empty and are left out.
    std::vector<fs::path> inputs = m_options.theme.photos;
    for (const fs::path& input : {m_options.input, m_options.pictureA, m_options.pictureB})
        if (!input.empty()) inputs.push_back(input);
    for (const fs::path& input : inputs)
        if (win::IsSameFile(output.string(), input.string()))
            return Fail(toolsupport::OutputOverInputRefusal(output, input, "a file it plays"));
    return true;
}

bool Reader::CheckFiles() {
    switch (m_options.mode) {
        case PlayMode::File:
        case PlayMode::Project:
            if (!Readable(m_options.input)) return false;
            break;
        case PlayMode::Theme:
            if (!Readable(m_options.theme.theme, true)) return false;
            // With an error code the test gives false instead of throwing when the file system
            // fails, so that too ends in a refusal line.
            if (std::error_code error;
                !fs::is_regular_file(m_options.theme.theme / "Template.ini", error))
                return Fail(m_options.theme.theme.string() +
                            ": not a theme folder (no Template.ini)");
            for (const fs::path& photo : m_options.theme.photos)
                if (!Readable(photo)) return false;
            break;
        case PlayMode::Transition:
            if (!Readable(m_options.pictureA) || !Readable(m_options.pictureB)) return false;
            break;
    }
    // An output may not exist yet, and weakly_canonical accepts such a path where canonical would
    // fail.
    if (!m_options.shot.empty() && !m_options.log.empty() &&
        fs::weakly_canonical(m_options.shot) == fs::weakly_canonical(m_options.log))
        return Fail(m_options.log.string() + ": the log and the picture need names of their own");
    return Writable(m_options.shot, ".png") && Writable(m_options.log, nullptr) &&
           ApartFromInputs(m_options.shot) && ApartFromInputs(m_options.log);
}

std::optional<PlayOptions> Reader::Read() {
    for (m_at = 0; m_at < m_words.size(); ++m_at) {
        const std::string& word = m_words[m_at];
        // Only two dashes mark an option; a word such as -x is taken as a file to play.
        if (word.rfind("--", 0) == 0) {
            if (!Option(word)) return std::nullopt;
        } else {
            m_inputs.emplace_back(word);
        }
    }
    if (!CheckMode() || !CheckFiles()) return std::nullopt;
    return m_options;
}

}  // namespace

std::optional<PlayOptions> ParsePlayOptions(const std::vector<std::string>& words,
                                            std::string& error) {
    // Fail keeps a line that is already there, so one left from an earlier call would hide the new
    // cause.
    error.clear();
    return Reader(words, error).Read();
}

}  // namespace quellaryplay
