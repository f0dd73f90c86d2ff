// quellary-render as a reviewer runs it: a theme with generated photos and a project file become
// video files read back with libavformat; failures give one line naming the file and leave no
// file behind; an interrupted run exits with 130 and deletes its partial file. Each test works
// over a copy of the shipped resource folder with the shipped themes. The progress lines are
// checked on their own.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgressBar.h"
#include "ProjectSource.h"
#include "ResourceRoot.h"
#include "ShippedThemes.h"
#include "TestMedia.h"
#include "pixara/Pixara.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// A photo of `width` x `height`: a diagonal colour ramp, so motion and fades show.
void WritePhoto(const fs::path& path, int width, int height) {
    OwnedPicture picture = NewPicture(width, height);
    ASSERT_TRUE(picture);
    BYTE* bits = PixBits(picture.get());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = bits + y * PixStride(picture.get()) + x * 4;
            pixel[0] = BYTE(x * 255 / width);
            pixel[1] = BYTE(y * 255 / height);
            pixel[2] = BYTE((x + y) * 127 / (width + height) + 64);
            pixel[3] = 255;
        }
    ASSERT_TRUE(PixSave(picture.get(), testsupport::WidePath(path).c_str()));
}

// A running renderer whose standard output and error go to files.
class Renderer {
public:
    Renderer(const std::vector<std::string>& arguments, const fs::path& folder)
        : m_out(folder / "stdout.txt"),
          m_err(folder / "stderr.txt"),
          m_child(testsupport::StartProgram(QUELLARY_RENDER, arguments, m_out, m_err)) {}
    // A test that stops early leaves no renderer running.
    ~Renderer() {
        if (m_child <= 0) return;
        kill(m_child, SIGKILL);
        testsupport::WaitForProgram(m_child);
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    // The exit status; -1 when it did not exit by itself.
    int Wait() {
        const int status = testsupport::WaitForProgram(m_child);
        m_child = -1;
        return status;
    }
    void Interrupt() const {
        if (m_child > 0) kill(m_child, SIGINT);
    }
    std::string Errors() const { return ReadFileBytes(m_err); }
    std::string Output() const { return ReadFileBytes(m_out); }

private:
    fs::path m_out, m_err;
    pid_t m_child;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

class QuellaryRender : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        fs::create_directory(m_in);
        fs::create_directory(m_out);
        WritePhoto(m_in / "wide.jpg", 480, 270);
        WritePhoto(m_in / "tall.png", 240, 320);
    }

    fs::path Theme(const char* name) const { return themetest::ShippedRoot() / name; }
    std::vector<std::string> ThemeArguments(const char* theme) const {
        return {"--theme", Theme(theme).string(), "--photos", (m_in / "wide.jpg").string(),
                (m_in / "tall.png").string()};
    }
    std::vector<std::string> With(std::vector<std::string> words,
                                  const std::vector<std::string>& more) const {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }
    // What the runs left in the output folder, partial files included.
    std::vector<std::string> LeftFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_out))
            names.push_back(entry.path().filename().string());
        return names;
    }

    testsupport::ScratchFolder m_scratch;
    const fs::path m_in = m_scratch / "in";    // the fixtures
    const fs::path m_out = m_scratch / "out";  // the renderer's output files only
};

TEST_F(QuellaryRender, ThemeWithPhotosAndMusicBecomesAnMp4WithSound) {
    const fs::path output = m_out / "show.mp4";
    const std::vector<std::string> arguments = With(
        ThemeArguments("Simple"), {"--music", (m_in / "tone.wav").string(), "--size", "320x180",
                                   "--fps", "20", "--range", "4:6", "-o", output.string()});
    // The music file is missing: the run refuses it by name and writes nothing.
    Renderer renderer(arguments, m_scratch.Path());
    ASSERT_EQ(renderer.Wait(), 1);
    EXPECT_NE(renderer.Errors().find("tone.wav"), std::string::npos) << renderer.Errors();
    EXPECT_TRUE(LeftFiles().empty());

    testmedia::SoundSpec tone;
    tone.samples = 3 * tone.rate;
    ASSERT_EQ(testmedia::WriteSound((m_in / "tone.wav").string(), tone), "");
    Renderer again(arguments, m_scratch.Path());
    ASSERT_EQ(again.Wait(), 0) << again.Errors();
    EXPECT_EQ(again.Output(), output.string() + "\n");
    const themetest::VideoFacts facts = themetest::ProbeVideo(output);
    EXPECT_EQ(facts.videoCodec, "h264");
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 180);
    EXPECT_EQ(facts.frames, 40);
    EXPECT_NEAR(facts.seconds, 2.0, 0.1);
    EXPECT_EQ(LeftFiles(), std::vector<std::string>{"show.mp4"});
}

TEST_F(QuellaryRender, ProjectFileBecomesTheProfilesFile) {
    ASSERT_TRUE(toolsupport::InitializeResources());
    std::string reason;
    const ComPtr<IHubrix> hubrix = quellaryrender::BuildThemeProject(
        {Theme("Wedding"), {m_in / "wide.jpg", m_in / "tall.png"}, {}}, reason);
    ASSERT_TRUE(hubrix) << reason;
    const fs::path project = m_in / "wedding.vxp";
    ASSERT_EQ(hubrix->SaveProject(testsupport::WidePath(project).c_str()), S_OK);

    // The extension picks the profile; --profile names it for any file name.
    struct Case {
        const char* file;
        std::vector<std::string> options;
        const char* video;
        const char* audio;
        int width, height, frames;
    } const cases[] = {
        {"wedding.wmv", {"--size", "160x90"}, "wmv2", "wmav2", 160, 90, 25},
        {"wedding.out",
         {"--profile", "avi", "--size", "192x108", "--fps", "10"},
         "mpeg4",
         "mp3",
         192,
         108,
         10},
        {"wedding.mp3", {}, "", "mp3", 0, 0, 0},
    };
    for (const Case& test : cases) {
        const fs::path output = m_out / test.file;
        Renderer renderer(
            With({project.string(), "--range", "5:6", "-o", output.string()}, test.options),
            m_scratch.Path());
        ASSERT_EQ(renderer.Wait(), 0) << test.file << ": " << renderer.Errors();
        const themetest::VideoFacts facts = themetest::ProbeVideo(output);
        EXPECT_EQ(facts.videoCodec, test.video) << test.file;
        EXPECT_EQ(facts.audioCodec, test.audio) << test.file;
        EXPECT_EQ(facts.width, test.width) << test.file;
        EXPECT_EQ(facts.height, test.height) << test.file;
        EXPECT_EQ(facts.frames, test.frames) << test.file;
        EXPECT_NEAR(facts.seconds, 1.0, 0.15) << test.file;
    }
}

TEST_F(QuellaryRender, FailuresGiveOneLineNamingTheFileAndLeaveNoFile) {
    const std::string output = (m_out / "out.mp4").string();
    const std::string inFile = (m_in / "wide.jpg" / "out.mp4").string();
    const std::string noFolder = (m_out / "missing" / "out.mp4").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // what the line names
        std::string cause;  // a word of the cause
    } const cases[] = {
        {With(ThemeArguments("Simple"), {"-o", noFolder}), noFolder, "No such file or directory"},
        {With(ThemeArguments("Simple"), {"-o", inFile}), inFile, "Not a directory"},
        {{"--theme", Theme("Simple").string(), "--photos", (m_in / "none.jpg").string(), "-o",
          output},
         "none.jpg",
         "no such file"},
        {{"--theme", m_in.string(), "--photos", (m_in / "wide.jpg").string(), "-o", output},
         m_in.string(),
         "not a theme"},
        {{(m_in / "absent.vxp").string(), "-o", output}, "absent.vxp", "no such file"},
        {{(m_in / "wide.jpg").string(), "-o", output}, "wide.jpg", "not a project"},
        {With(ThemeArguments("Simple"), {"-o", (m_out / "out.xyz").string()}), "out.xyz",
         "profile"},
        {With(ThemeArguments("Simple"), {"--range", "500:600", "-o", output}), output, "range"},
    };
    for (const Case& test : cases) {
        Renderer renderer(test.arguments, m_scratch.Path());
        EXPECT_EQ(renderer.Wait(), 1) << test.named;
        const std::vector<std::string> lines = Lines(renderer.Errors());
        ASSERT_EQ(lines.size(), 1u) << renderer.Errors();
        EXPECT_EQ(lines[0].rfind("quellary-render: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(test.named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(test.cause), std::string::npos) << lines[0];
        EXPECT_TRUE(LeftFiles().empty()) << test.named;
    }
}

TEST_F(QuellaryRender, WrongArgumentsShowTheUsage) {
    const std::vector<std::string> cases[] = {
        {},
        {"project.vxp"},
        {"--theme", "Simple", "-o", "out.mp4"},
        {"project.vxp", "--photos", "a.jpg", "-o", "out.mp4"},
        {"project.vxp", "--theme", "Simple", "--photos", "a.jpg", "-o", "out.mp4"},
        {"--theme", "Simple", "--photos", "a.jpg", "--music", "-o", "out.mp4"},
        {"project.vxp", "-o", "out.mp4", "--size", "12"},
        {"project.vxp", "-o", "out.mp4", "--range", "5:2"},
        {"project.vxp", "-o", "out.mp4", "--fps", "0"},
        {"project.vxp", "-o", "out.mp4", "--speed", "2"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        Renderer renderer(arguments, m_scratch.Path());
        EXPECT_EQ(renderer.Wait(), 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(renderer.Errors().find("usage: quellary-render"), std::string::npos);
    }
}

TEST(RenderProgress, PlainLinesComeOncePerTenthWithPerCentRateAndTimeLeft) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    quellaryrender::ProgressBar bar(stream, false);
    for (int progress : {0, 300, 999, 1000, 1500, 5000, 5001, 9999, 10000}) bar.Show(progress, 1);
    bar.Finish();
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) text += char(c);
    std::fclose(stream);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 5u) << text;
    const char* const percents[] = {"  0 %", " 10 %", " 50 %", " 99 %", "100 %"};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].rfind(percents[k], 0), 0u) << lines[k];
        EXPECT_NE(lines[k].find(" fps "), std::string::npos) << lines[k];
        EXPECT_NE(lines[k].find(" left"), std::string::npos) << lines[k];
    }
    EXPECT_NE(lines.back().find("0:00 left"), std::string::npos) << lines.back();
}

TEST(RenderProgress, DurationsReadAsMinutesOrHours) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00"},       {59.4, "0:59"},      {65.0, "1:05"},
        {3599.6, "1:00:00"}, {3725.0, "1:02:05"}, {-1.0, "--:--"},
    };
    for (const auto& [seconds, expected] : cases) {
        char text[32];
        quellaryrender::FormatDuration(seconds, text, sizeof text);
        EXPECT_STREQ(text, expected) << seconds;
    }
}

TEST_F(QuellaryRender, InterruptStopsTheRunAndDeletesThePartialFile) {
    const fs::path output = m_out / "long.mp4";
    const fs::path partial = m_out / ".long.mp4.partial";
    Renderer renderer(
        With(ThemeArguments("Birthday"), {"--size", "320x180", "-o", output.string()}),
        m_scratch.Path());
    // Interrupted once the converter has written some of the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto written = [&] {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(partial, error);
        return !error && size >= 4096;
    };
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(written()) << "no partial file appeared";
    renderer.Interrupt();
    EXPECT_EQ(renderer.Wait(), 130);
    EXPECT_NE(renderer.Errors().find("interrupted"), std::string::npos) << renderer.Errors();
    EXPECT_TRUE(LeftFiles().empty());
}

}  // namespace
