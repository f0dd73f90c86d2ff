// Every command line docs/tools.md shows runs here, so that a changed option or output breaks the
// build's tests rather than a newcomer's first try. The document's lines (its code blocks and the
// commands its text gives as examples) must each be the example of exactly one entry of the
// table (DocExamples.cpp), whose runs give only options the tool's section names; each run starts
// the tool from the build in a folder of its own, on small files made here, and ends as the table
// says.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DocExamples.h"
#include "TestMedia.h"
#include "pixara/Pixara.h"
#include "testsupport/FakeVideoSiteProgram.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using docexamples::Ending;
using docexamples::Example;
using docexamples::Examples;
using docexamples::ToolRun;
using testsupport::ReadFileBytes;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;
const fs::path kBuild = QUELLARY_BUILD_FOLDER;
const fs::path kSource = QUELLARY_SOURCE_FOLDER;
// The fake video site's account.
const std::string kAccount = "me@example.com";
const std::string kPassword = "holiday";
// How long a window that stays open is watched, and how long a background run may take to be
// ready, before the test goes on.
constexpr auto kStaysOpen = std::chrono::seconds(3);
constexpr auto kReadyCap = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(50);

// White space runs as one blank, none at either end.
std::string Normalized(const std::string& text) {
    std::istringstream words(text);
    std::string word, joined;
    while (words >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// A line of the document that shows a command, and the tool section it stands in.
struct ShownLine {
    std::string tool;
    std::string text;
};

// The examples a paragraph's text gives: `TOOL ...` spans of its section's tool.
void AddTextExamples(const std::string& tool, const std::string& paragraph,
                     std::vector<ShownLine>& lines) {
    for (std::size_t open = paragraph.find('`'); open != std::string::npos;) {
        const std::size_t close = paragraph.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string span = Normalized(paragraph.substr(open + 1, close - open - 1));
        if (!tool.empty() && span.starts_with(tool + " ")) lines.push_back({tool, span});
        open = paragraph.find('`', close + 1);
    }
}

// The document's command lines and the text of each tool's section.
struct Document {
    std::vector<ShownLine> lines;
    std::map<std::string, std::string> sections;
};

Document ReadDocument() {
    Document document;
    std::ifstream file(TOOLS_DOCUMENT);
    std::string line, tool, paragraph;
    const auto endParagraph = [&] {
        AddTextExamples(tool, paragraph, document.lines);
        paragraph.clear();
    };
    while (std::getline(file, line)) {
        if (line.starts_with("#")) {
            endParagraph();
            tool = line.starts_with("### ") ? Normalized(line.substr(4)) : std::string();
        } else if (line.starts_with("    ") && !Normalized(line).empty()) {
            endParagraph();
            if (!tool.empty()) document.lines.push_back({tool, Normalized(line)});
        } else if (Normalized(line).empty()) {
            endParagraph();
        } else {
            paragraph += " " + line;
        }
        if (!tool.empty()) document.sections[tool] += " " + line;
    }
    endParagraph();
    return document;
}

// The command split at blanks; single quotes keep a text whole.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (const char c : command) {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// An option given on a command line: "-o", "--size", not "-1".
bool IsOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

// Whether the text names the option as a word of its own (in brackets, after a bar ...).
bool Names(const std::string& text, const std::string& option) {
    const std::string before = " [(|`", after = " ])|=,`";
    for (std::size_t at = text.find(option); at != std::string::npos;
         at = text.find(option, at + 1)) {
        const std::size_t end = at + option.size();
        if ((at == 0 || before.find(text[at - 1]) != std::string::npos) &&
            (end == text.size() || after.find(text[end]) != std::string::npos))
            return true;
    }
    return false;
}

std::string Tool(const std::string& command) {
    const std::vector<std::string> words = Words(command);
    return words.empty() ? std::string() : words.front();
}

TEST(DocExamples, EveryCommandLineOfTheDocumentIsTheExampleOfOneEntry) {
    const Document document = ReadDocument();
    ASSERT_GT(document.lines.size(), 100u) << "the document's command lines were not found";
    std::map<std::string, int> claimed;
    std::set<std::string> names;
    for (const Example& example : Examples()) {
        EXPECT_TRUE(names.insert(example.name).second) << "two entries named " << example.name;
        EXPECT_FALSE(example.runs.empty()) << example.name << " runs nothing";
        for (const std::string& line : example.shown) ++claimed[line];
    }
    for (const ShownLine& line : document.lines) {
        EXPECT_EQ(claimed[line.text], 1)
            << "the document's line of " << line.tool << "\n  " << line.text << "\nis the example "
            << "of " << claimed[line.text] << " entries of the table, not of one";
        claimed.erase(line.text);
    }
    for (const auto& [line, count] : claimed)
        ADD_FAILURE() << "the table shows a line the document does not:\n  " << line;
}

TEST(DocExamples, EveryRunGivesOnlyOptionsItsToolsSectionNames) {
    const Document document = ReadDocument();
    std::map<std::string, std::string> sectionOf;
    for (const ShownLine& line : document.lines) sectionOf[line.text] = line.tool;
    for (const Example& example : Examples()) {
        ASSERT_FALSE(example.shown.empty()) << example.name;
        const std::string tool = sectionOf[example.shown.front()];
        const auto section = document.sections.find(tool);
        ASSERT_NE(section, document.sections.end()) << example.name << " shows no line of the "
                                                    << "document";
        for (const ToolRun& run : example.runs) {
            EXPECT_EQ(Tool(run.command), tool) << example.name << ": " << run.command;
            for (const std::string& word : Words(run.command))
                if (IsOption(word)) {
                    EXPECT_TRUE(Names(section->second, word))
                        << example.name << ": the section of " << tool << " names no " << word;
                }
        }
    }
}

// The folder a run works in, the files it is given, the fake video site when it needs one.
class ExampleFolder {
public:
    ExampleFolder() {
        testsupport::UseHomeBelow(m_scratch.Path());
        setenv("QUELLARY_PSEUDO_DRIVE", (m_scratch / "disc.img").c_str(), 1);
        for (const char* name : {"QUELLARY_INI", "SSL_CERT_DIR"}) unsetenv(name);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUELLARY_AUDIO", "null", 1);
        m_before = fs::current_path();
        fs::current_path(m_scratch.Path());
    }
    ~ExampleFolder() { fs::current_path(m_before); }
    ExampleFolder(const ExampleFolder&) = delete;
    ExampleFolder& operator=(const ExampleFolder&) = delete;

    const fs::path& Path() const { return m_scratch.Path(); }

    // The text with each "{name}" replaced by what it stands for (made on first use), as it
    // stands or, in a pattern, matched literally.
    std::string Expand(const std::string& text, bool pattern = false) {
        std::string expanded;
        std::size_t at = 0;
        for (std::size_t open; (open = text.find('{', at)) != std::string::npos;) {
            const std::size_t close = text.find('}', open);
            const std::string name = text.substr(open + 1, close - open - 1);
            const auto maker = Makers().find(name);
            expanded += text.substr(at, open - at);
            if (close == std::string::npos || (maker == Makers().end() && !m_made.contains(name))) {
                expanded += text.substr(open, 1);
                at = open + 1;
                continue;
            }
            if (!m_made.contains(name)) m_made[name] = maker->second(*this);
            expanded += pattern ? Escaped(m_made[name]) : m_made[name];
            at = close + 1;
        }
        return expanded + text.substr(at);
    }

    // A setup line: a command, or "{script:TEXT}" (script.txt holding TEXT), "{copy:FROM:TO}"
    // (a file or folder copied), "{png:NAME}" (a small picture with straight alpha).
    void Prepare(const std::string& line) {
        if (line.starts_with("{script:")) {
            testsupport::WriteFileBytes(Path() / "script.txt", line.substr(8, line.size() - 9));
        } else if (line.starts_with("{copy:")) {
            const std::string both = Expand(line.substr(6, line.size() - 7));
            const std::size_t colon = both.find(':');
            const fs::path to = Path() / both.substr(colon + 1);
            fs::create_directories(to.parent_path());
            fs::copy(both.substr(0, colon), to, fs::copy_options::recursive);
        } else if (line.starts_with("{png:")) {
            WritePicture(Path() / line.substr(5, line.size() - 6), 16, 16, 0x80);
        } else {
            const Outcome outcome = Start({line, 0, "", Ending::Exits}).Finish();
            ASSERT_EQ(outcome.code, 0) << line << "\n" << outcome.output << outcome.errors;
        }
    }

    struct Outcome {
        int code;
        std::string output;
        std::string errors;
    };

    // A run under way: the tool started, its output going to files of the folder.
    class Started {
    public:
        Started(pid_t child, fs::path output, fs::path errors)
            : m_child(child), m_output(std::move(output)), m_errors(std::move(errors)) {}
        Started(Started&& other) noexcept
            : m_child(std::exchange(other.m_child, -1)),
              m_output(std::move(other.m_output)),
              m_errors(std::move(other.m_errors)),
              m_code(other.m_code) {}
        Started& operator=(Started&&) = delete;
        // A test that stops early leaves nothing running.
        ~Started() {
            if (m_child <= 0) return;
            ::kill(m_child, SIGKILL);
            testsupport::WaitForProgram(m_child);
        }
        pid_t Child() const { return m_child; }
        bool Ended(int& code) {
            int status = 0;
            if (::waitpid(m_child, &status, WNOHANG) != m_child) return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_child = -1;
            return true;
        }
        Outcome Finish() {
            const int code = m_child > 0 ? testsupport::WaitForProgram(m_child) : m_code;
            m_child = -1;
            return {code, ReadFileBytes(m_output), ReadFileBytes(m_errors)};
        }
        // Ends a run that does not end by itself.
        Outcome Stop() {
            if (m_child > 0) ::kill(m_child, SIGTERM);
            return Finish();
        }
        std::string Output() const { return ReadFileBytes(m_output); }
        void Exited(int code) { m_code = code; }

    private:
        pid_t m_child;
        fs::path m_output, m_errors;
        int m_code = -1;
    };

    Started Start(const ToolRun& run) {
        std::vector<std::string> words = Words(Expand(run.command));
        const std::string tool = words.front();
        words.erase(words.begin());
        const std::string number = std::to_string(++m_runs);
        const fs::path output = Path() / ("run" + number + ".out");
        const fs::path errors = Path() / ("run" + number + ".err");
        return {testsupport::StartProgram(ToolPath(tool), words, output, errors), output, errors};
    }

    // Remembers a run's standard output for "{previous}".
    void Remember(const std::string& output) {
        m_made["previous"] = output.substr(0, output.find_last_not_of('\n') + 1);
    }

private:
    using Maker = std::function<std::string(ExampleFolder&)>;

    static std::string Escaped(const std::string& text) {
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        return std::regex_replace(text, special, R"(\$&)");
    }

    static fs::path ToolPath(const std::string& tool) {
        for (const fs::path& folder : {kProgram, kBuild / "generators", kBuild / "tests"})
            if (fs::exists(folder / tool)) return folder / tool;
        return kProgram / tool;
    }

    // A picture of the size whose colours ramp across it, with the alpha given.
    static void WritePicture(const fs::path& path, int width, int height, BYTE alpha) {
        OwnedPicture picture = NewPicture(width, height);
        ASSERT_TRUE(picture);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                BYTE* pixel = PixBits(picture.get()) + y * PixStride(picture.get()) + x * 4;
                pixel[0] = BYTE(x * 255 / width);
                pixel[1] = BYTE(y * 255 / height);
                pixel[2] = 160;
                pixel[3] = alpha;
            }
        ASSERT_TRUE(PixSave(picture.get(), testsupport::WidePath(path).c_str()));
    }

    std::string Photo(const char* name, int width, int height) {
        WritePicture(Path() / name, width, height, 255);
        return (Path() / name).string();
    }

    std::string Clip() {
        testmedia::VideoSpec spec;
        spec.frames = 25;
        spec.withSound = true;
        EXPECT_EQ(testmedia::WriteVideo((Path() / "clip.mp4").string(), spec), "");
        return (Path() / "clip.mp4").string();
    }

    std::string Sound() {
        EXPECT_EQ(testmedia::WriteSound((Path() / "sound.wav").string(), {}), "");
        return (Path() / "sound.wav").string();
    }

    // The fake video site, with the account's password and the site's developer key in files;
    // the tools started afterwards trust its authority.
    std::string Site() {
        m_site = std::make_unique<testsupport::FakeVideoSiteProgram>(
            kBuild / "tests" / "fake-video-site", Path() / "site",
            std::vector<std::string>{"--account", kAccount + ":" + kPassword});
        EXPECT_TRUE(m_site->Ready()) << m_site->Errors();
        setenv("SSL_CERT_FILE", m_site->File("ca.pem").c_str(), 1);
        testsupport::WriteFileBytes(Path() / "password", kPassword + "\n");
        testsupport::WriteFileBytes(Path() / "key", "fake-developer-key\n");
        return m_site->Url();
    }

    static const std::map<std::string, Maker>& Makers() {
        static const std::map<std::string, Maker> makers = {
            {"scratch", [](ExampleFolder& f) { return f.Path().string(); }},
            {"program", [](ExampleFolder&) { return kProgram.string(); }},
            {"build", [](ExampleFolder&) { return kBuild.string(); }},
            {"source", [](ExampleFolder&) { return kSource.string(); }},
            {"theme", [](ExampleFolder&) { return (kProgram / "Templates" / "Simple").string(); }},
            {"theme2",
             [](ExampleFolder&) { return (kProgram / "Templates" / "Wedding").string(); }},
            {"photo", [](ExampleFolder& f) { return f.Photo("wide.jpg", 320, 180); }},
            {"photo2", [](ExampleFolder& f) { return f.Photo("tall.png", 180, 240); }},
            {"clip", [](ExampleFolder& f) { return f.Clip(); }},
            {"sound", [](ExampleFolder& f) { return f.Sound(); }},
            {"site", [](ExampleFolder& f) { return f.Site(); }},
            {"site-folder",
             [](ExampleFolder& f) {
                 f.Expand("{site}");
                 return (f.Path() / "site").string();
             }},
            {"password", [](ExampleFolder& f) { return (f.Path() / "password").string(); }},
            {"key", [](ExampleFolder& f) { return (f.Path() / "key").string(); }},
        };
        return makers;
    }

    testsupport::ScratchFolder m_scratch;
    fs::path m_before;
    std::map<std::string, std::string> m_made;
    std::unique_ptr<testsupport::FakeVideoSiteProgram> m_site;
    int m_runs = 0;
};

void Check(ExampleFolder& folder, const ToolRun& run, const ExampleFolder::Outcome& outcome) {
    EXPECT_EQ(outcome.code, run.code) << run.command << "\n" << outcome.output << outcome.errors;
    const std::regex expected(folder.Expand(run.output, true));
    EXPECT_TRUE(std::regex_search(outcome.output, expected))
        << run.command << "\nprinted\n"
        << outcome.output << "\nnot \"" << run.output << "\"\n"
        << outcome.errors;
    for (const std::string& name : run.files) {
        const fs::path file = folder.Path() / folder.Expand(name);
        EXPECT_TRUE(fs::is_regular_file(file)) << run.command << " wrote no " << file;
        if (file.extension() == ".png") {
            EXPECT_EQ(ReadFileBytes(file).substr(0, 8), "\x89PNG\r\n\x1a\n") << file;
        }
    }
}

// A window that stays until the user closes it: still there after a while, then ended.
void CheckStaysOpen(ExampleFolder& folder, const ToolRun& run) {
    ExampleFolder::Started started = folder.Start(run);
    ASSERT_GT(started.Child(), 0) << run.command;
    const auto until = std::chrono::steady_clock::now() + kStaysOpen;
    int code = -1;
    while (std::chrono::steady_clock::now() < until) {
        if (started.Ended(code)) {
            started.Exited(code);
            const ExampleFolder::Outcome outcome = started.Finish();
            FAIL() << run.command << " ended by itself with " << code << "\n" << outcome.errors;
        }
        std::this_thread::sleep_for(kPoll);
    }
    started.Stop();
}

class DocExample : public ::testing::TestWithParam<Example> {};

TEST_P(DocExample, Runs) {
    const Example& example = GetParam();
    ExampleFolder folder;
    for (const std::string& line : example.setup) {
        ASSERT_NO_FATAL_FAILURE(folder.Prepare(folder.Expand(line)));
    }
    std::vector<std::pair<ExampleFolder::Started, const ToolRun*>> background;
    for (const ToolRun& run : example.runs) {
        if (run.ending == Ending::StaysOpen) {
            CheckStaysOpen(folder, run);
            continue;
        }
        ExampleFolder::Started started = folder.Start(run);
        if (run.ending == Ending::Background) {
            const std::regex ready(folder.Expand(run.output, true));
            const auto until = std::chrono::steady_clock::now() + kReadyCap;
            while (!std::regex_search(started.Output(), ready) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(kPoll);
            background.emplace_back(std::move(started), &run);
            continue;
        }
        const ExampleFolder::Outcome outcome = started.Finish();
        Check(folder, run, outcome);
        folder.Remember(outcome.output);
    }
    for (auto& [started, run] : background) {
        const ExampleFolder::Outcome outcome = started.Stop();
        EXPECT_TRUE(std::regex_search(outcome.output, std::regex(folder.Expand(run->output, true))))
            << run->command << "\n"
            << outcome.output << outcome.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(ToolsDocument, DocExample, ::testing::ValuesIn(Examples()),
                         [](const ::testing::TestParamInfo<Example>& info) {
                             return info.param.name;
                         });

}  // namespace
