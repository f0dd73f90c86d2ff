// quellary-render as a reviewer runs it: a theme with generated photos and a project file become
// video files read back with libavformat, and a DVD folder, its ISO image and a burn onto the
// disc library's pseudo drive; the profile list and the size estimates; failures give one line
// naming the file and leave no file behind; an interrupted run exits with 130 and deletes its
// partial file, and one a killed run left goes with the next run. Each test works over a copy of
// the shipped resource folder with the shipped themes. The progress lines are checked on their own.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "testsupport/FakeProgram.h"
#include "testsupport/Patience.h"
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
        long peakKilobytes = 0;
        return Wait(peakKilobytes);
    }
    // The same, also giving the largest resident set the run held, in KiB.
    int Wait(long& peakKilobytes) {
        const int status = testsupport::WaitForProgram(m_child, peakKilobytes);
        m_child = -1;
        return status;
    }
    void Signal(int signal) const {
        if (m_child > 0) kill(m_child, signal);
    }
    pid_t Pid() const { return m_child; }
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
    // What the runs left in the output folder, partial files included, sorted.
    std::vector<std::string> LeftFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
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

    // The extension picks the Local Files profile; --profile names it by Format or id for any
    // file name, --device a device profile. The profiles' own rate is 29.97 frames per second.
    struct Case {
        const char* file;
        std::vector<std::string> options;
        const char* video;
        const char* audio;
        int width, height, frames;
    } const cases[] = {
        {"wedding.wmv", {"--size", "160x90"}, "wmv2", "wmav2", 160, 90, 30},
        {"wedding.out",
         {"--profile", "3", "--size", "192x108", "--fps", "10"},
         "mpeg4",
         "mp3",
         192,
         108,
         10},
        {"wedding.3gp", {"--device", "102", "--size", "176x144"}, "mpeg4", "aac", 176, 144, 30},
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

// Caption texts up to the longest a project may hold, on one line or in many, render a 1080p
// frame in a process whose peak memory the system counts, and show in it: only what the frame can
// show of a caption is drawn, not the gigabytes of the whole text.
TEST_F(QuellaryRender, TheLongestCaptionsAProjectHoldsRenderInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#endif
    ASSERT_TRUE(toolsupport::InitializeResources());
    std::string reason;
    const ComPtr<IHubrix> hubrix = quellaryrender::BuildThemeProject(
        {Theme("Simple"), {m_in / "wide.jpg", m_in / "tall.png"}, {}}, reason);
    ASSERT_TRUE(hubrix) << reason;
    const fs::path saved = m_in / "simple.vxp";
    ASSERT_EQ(hubrix->SaveProject(testsupport::WidePath(saved).c_str()), S_OK);
    const std::string project = ReadFileBytes(saved);
    const std::size_t title = project.find("<Title>") + 7;
    const std::size_t end = project.find("</Title>", title);
    ASSERT_LT(end, project.size()) << "the opening caption holds a title";
    // Two seconds into the opening caption, where its title stands at rest, at 1080p.
    const auto render = [&](const std::string& text, long& peakKilobytes) {
        std::string edited = project;
        edited.replace(title, end - title, text);
        testsupport::WriteFileBytes(m_in / "captioned.vxp", edited);
        const fs::path output = m_out / "frame.mp4";
        Renderer renderer({(m_in / "captioned.vxp").string(), "--range", "2:3", "--fps", "1",
                           "--size", "1920x1080", "-o", output.string()},
                          m_scratch.Path());
        EXPECT_EQ(renderer.Wait(peakKilobytes), 0) << renderer.Errors();
        return themetest::DecodeLumaFrame(output, 0);
    };
    long peakKilobytes = 0;
    const themetest::LumaFrame plain = render("", peakKilobytes);
    ASSERT_FALSE(plain.luma.empty());

    std::string longest;
    while (longest.size() < HUBRIX_MAX_CAPTION_TEXT)
        longest += "The quick brown fox jumps over the lazy dog. ";
    longest.resize(HUBRIX_MAX_CAPTION_TEXT);
    std::string lines = longest;
    for (std::size_t at = 49; at < lines.size(); at += 50) lines[at] = '\n';
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"4096 characters", longest.substr(0, 4096)},
        {"16384 characters", longest.substr(0, 16384)},
        {"the longest text on one line", longest},
        {"the longest text in lines of 50", lines},
    };
    for (const auto& c : cases) {
        const themetest::LumaFrame shown = render(c.text, peakKilobytes);
        EXPECT_LT(peakKilobytes, 300 * 1024) << c.what << ": KiB at the peak";
        ASSERT_EQ(shown.luma.size(), plain.luma.size()) << c.what;
        std::size_t changed = 0;
        for (std::size_t k = 0; k < shown.luma.size(); ++k)
            changed += std::abs(shown.luma[k] - plain.luma[k]) > 16;
        EXPECT_GT(changed, 20000u) << c.what << ": the caption shows";
    }
}

TEST_F(QuellaryRender, ListsEveryProfileWithItsCodesInTheChosenLanguage) {
    Renderer english({"--list-profiles"}, m_scratch.Path());
    ASSERT_EQ(english.Wait(), 0) << english.Errors();
    const std::vector<std::string> lines = Lines(english.Output());
    ASSERT_EQ(lines.size(), 13u) << english.Output();
    EXPECT_EQ(lines[0], "file 1 mp4 AVC/H264/AAC \"MP4\"");
    EXPECT_EQ(lines[5], "file 6 mp3 MP3/-/MP3 \"MP3\"");
    EXPECT_EQ(lines[6], "device 101 mp4 AVC/H264/AAC \"Phone MP4 (H.264/AAC)\"");

    // The language's overlay renames the profiles, by the program folder's Id or by a file.
    const fs::path file = fs::path(QUELLARY_PROGRAM_FOLDER) / "Languages" / "DEU.xml";
    for (const std::string& language : {std::string("deu"), file.string()}) {
        Renderer german({"--list-profiles", "--language", language}, m_scratch.Path());
        ASSERT_EQ(german.Wait(), 0) << german.Errors();
        EXPECT_EQ(Lines(german.Output()).at(6),
                  "device 101 mp4 AVC/H264/AAC \"Telefon MP4 (H.264/AAC)\"")
            << language;
    }
}

TEST_F(QuellaryRender, EstimatesAreTheOutputPagesNumbers) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> lines;
    } const cases[] = {
        // (4000000 + 128000) x 60 / 8 bytes; 29.5 MB.
        {{"--profile", "mp4", "--estimate", "60"},
         {"estimate 30960000", "need 30960000", "label 29.5 MB"}},
        // WMV Standard: 2500000 + 96000; the label scaled by 0.98.
        {{"--profile", "wmv", "--quality", "std", "--estimate", "60"},
         {"estimate 19470000", "need 19470000", "label 18.2 MB"}},
        // AVI HD: audio 192000; MPEG video doubles the space needed.
        {{"--profile", "avi", "--estimate", "60"},
         {"estimate 31440000", "need 31440000", "label 29.8 MB"}},
        {{"--profile", "mpg", "--estimate", "60"},
         {"estimate 30960000", "need 61920000", "label 29.5 MB"}},
        {{"--device", "101", "--estimate", "60"},
         {"estimate 19710000", "need 19710000", "label 18.8 MB"}},
        // DVD high quality, 600 s: 9112000 x 600 / 8 x 1.024 x 1.024, 717 MB on the gauge.
        {{"--profile", "dvd-ntsc", "--estimate", "600"},
         {"estimate 716596838", "need 1433193676", "label 683.4 MB", "gauge 717",
          "capacity 717 MB/4.70 GB"}},
        {{"--profile", "dvd-pal", "--dvd-quality", "2", "--disc", "d9", "--estimate", "600"},
         {"estimate 402653184", "need 805306368", "label 384 MB", "gauge 403",
          "capacity 403 MB/8.50 GB"}},
    };
    for (const Case& test : cases) {
        Renderer renderer(test.options, m_scratch.Path());
        ASSERT_EQ(renderer.Wait(), 0) << renderer.Errors();
        EXPECT_EQ(Lines(renderer.Output()), test.lines) << ::testing::PrintToString(test.options);
    }
}

TEST_F(QuellaryRender, DVDBecomesAFolderAnImageAndABurnedDisc) {
    const fs::path disc = m_scratch / "disc.img";
    setenv("QUELLARY_PSEUDO_DRIVE", disc.c_str(), 1);
    Renderer drives({"--list-drives"}, m_scratch.Path());
    ASSERT_EQ(drives.Wait(), 0);
    EXPECT_EQ(drives.Output(), "Z:Quellary pseudo drive\n");

    const fs::path folder = m_out / "dvd";
    const fs::path image = m_out / "dvd.iso";
    Renderer renderer(
        With(ThemeArguments("Simple"),
             {"--profile", "dvd-pal", "--range", "0:1", "--dvd-folder", folder.string(), "--iso",
              image.string(), "--burn", "Z:", "--label", "Holiday 2026"}),
        m_scratch.Path());
    ASSERT_EQ(renderer.Wait(), 0) << renderer.Errors() << renderer.Output();
    EXPECT_TRUE(fs::is_regular_file(folder / "VIDEO_TS" / "VIDEO_TS.IFO"));
    EXPECT_FALSE(fs::exists(m_out / "dvd.mpg"));  // the converted MPEG file is deleted
    const themetest::VideoFacts title = themetest::ProbeVideo(folder / "VIDEO_TS" / "VTS_01_1.VOB");
    EXPECT_EQ(title.videoCodec, "mpeg2video");
    EXPECT_EQ(title.audioCodec, "ac3");
    EXPECT_EQ(title.width, 720);
    EXPECT_EQ(title.height, 576);
    const std::string output = renderer.Output();
    const std::string made[] = {"event BuildFinished 0", folder.string(), image.string(),
                                "event BurnStart", "event BurnFinished"};
    for (const std::string& line : made)
        EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << " in\n" << output;
    EXPECT_EQ(output.find("ask "), std::string::npos) << output;  // a blank disc asks nothing
    // A DVD-Video image with the UDF bridge, and the same written onto the disc.
    for (const fs::path& written : {image, disc}) {
        const std::string bytes = ReadFileBytes(written).substr(0, 64 * 1024);
        EXPECT_EQ(bytes.substr(32769, 5), "CD001") << written;
        EXPECT_NE(bytes.find("NSR0"), std::string::npos) << written;
    }

    // The disc now holds data: without --erase the erase question is answered No and the disc is
    // refused before anything runs; with it, the disc is erased and burned from the folder.
    struct Case {
        std::vector<std::string> extra;
        int status;
        std::vector<std::string> lines;
    } const cases[] = {
        {{}, 1, {"ask INF_DiscHasDataBefore -> No"}},
        {{"--erase"}, 0, {"ask INF_DiscHasDataBefore -> Yes", "event Erasing", "event BurnStart"}},
    };
    for (const Case& test : cases) {
        Renderer burn(With({"--dvd-folder", folder.string(), "--burn", "Z:"}, test.extra),
                      m_scratch.Path());
        EXPECT_EQ(burn.Wait(), test.status) << burn.Errors();
        const std::vector<std::string> lines = Lines(burn.Output());
        ASSERT_GE(lines.size(), test.lines.size()) << burn.Output();
        EXPECT_TRUE(std::equal(test.lines.begin(), test.lines.end(), lines.begin()))
            << burn.Output();
        if (test.status == 0) {
            EXPECT_EQ(lines.back(), "event BurnFinished");
        }
    }
    unsetenv("QUELLARY_PSEUDO_DRIVE");
}

TEST_F(QuellaryRender, FailuresGiveOneLineNamingTheFileAndLeaveNoFile) {
    const std::string output = (m_out / "out.mp4").string();
    const std::string inFile = (m_in / "wide.jpg" / "out.mp4").string();
    const std::string noFolder = (m_out / "missing" / "out.mp4").string();
    fs::create_directories(m_in / "full" / "VIDEO_TS");
    // Project files the reader refuses, each for its own cause, and a photo the media library
    // refuses.
    fs::create_directory(m_in / "folder.vxp");
    ASSERT_EQ(mkfifo((m_in / "pipe.vxp").c_str(), 0600), 0);
    testsupport::WriteFileBytes(m_in / "empty.vxp", "");
    testsupport::WriteFileBytes(m_in / "cut.vxp", "<TimeLineProgram><Track Index=\"0\"><Cl");
    testsupport::WriteFileBytes(m_in / "other.vxp", "<Storyboard/>");
    testsupport::WriteFileBytes(m_in / "text.jpg", "a shopping list\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // what the line names
        std::string cause;  // a word of the cause
    } const cases[] = {
        {With(ThemeArguments("Simple"), {"-o", noFolder}), noFolder,
         "the folder " + (m_out / "missing").string() + " does not exist"},
        {With(ThemeArguments("Simple"), {"-o", inFile}), inFile,
         (m_in / "wide.jpg").string() + " is not a folder"},
        {{"--theme", Theme("Simple").string(), "--photos", (m_in / "none.jpg").string(), "-o",
          output},
         "none.jpg",
         "no such file"},
        {{"--theme", m_in.string(), "--photos", (m_in / "wide.jpg").string(), "-o", output},
         m_in.string(),
         m_in.string() + " cannot be used as a theme: its Template.ini cannot be read or names no "
                         "GUID"},
        {{(m_in / "absent.vxp").string(), "-o", output}, "absent.vxp", "no such file"},
        {{(m_in / "wide.jpg").string(), "-o", output}, "wide.jpg", "not a project"},
        {{(m_in / "folder.vxp").string(), "-o", output}, "folder.vxp", "it is a folder"},
        {{(m_in / "pipe.vxp").string(), "-o", output}, "pipe.vxp", "not a file but a device"},
        {{"/dev/zero", "-o", output}, "/dev/zero", "not a file but a device"},
        {{(m_in / "empty.vxp").string(), "-o", output}, "empty.vxp", "empty or cut short"},
        {{(m_in / "cut.vxp").string(), "-o", output}, "cut.vxp", "empty or cut short"},
        {{(m_in / "other.vxp").string(), "-o", output}, "other.vxp", "XML, but not a project"},
        {{"--theme", Theme("Simple").string(), "--photos", (m_in / "text.jpg").string(), "-o",
          output},
         "text.jpg",
         "it is not a picture"},
        {With(ThemeArguments("Simple"), {"--range", "500:600", "-o", output}), output, "range"},
        // A DVD folder is never built over an earlier one.
        {With(ThemeArguments("Simple"),
              {"--profile", "dvd-ntsc", "--dvd-folder", (m_in / "full").string()}),
         (m_in / "full").string(), "not empty"},
        {{"--dvd-folder", (m_in / "absent").string(), "--iso", (m_out / "x.iso").string()},
         (m_in / "absent").string(),
         "there is no such folder"},
        {{"--dvd-folder", (m_in / "pipe.vxp").string(), "--iso", (m_out / "x.iso").string()},
         (m_in / "pipe.vxp").string(),
         "it is not a folder"},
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

// The DVD steps on a full disk: each failure names the full disk and its folder, and nothing of
// the run stays to take room: not the DVD's MPEG file (which a build that failed for another
// cause keeps), not dvdauthor's records, not the image's temporary.
TEST_F(QuellaryRender, DiscStepsOnAFullDiskNameTheDiskAndLeaveNothing) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    const fs::path full = m_scratch / "full";
    fs::create_directory(full);
    // What the image is made of: a folder of data on a disk with room.
    fs::create_directory(m_in / "data");
    testsupport::WriteFileBytes(m_in / "data" / "movie.bin", std::string(256 * 1024, 'd'));
    const fs::path folder = full / "D";
    const fs::path image = full / "x.iso";
    const fs::path mpeg = m_out / "dvd.mpg";
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    } const cases[] = {
        {With(ThemeArguments("Simple"), {"--profile", "dvd-ntsc", "--range", "0:1", "-o",
                                         mpeg.string(), "--dvd-folder", folder.string()}),
         folder.string() + ": the DVD folder cannot be built (the disk holding " + folder.string() +
             " is full)\n"},
        {{"--dvd-folder", (m_in / "data").string(), "--iso", image.string()},
         image.string() + ": the image cannot be written (the disk holding " + full.string() +
             " is full)\n"},
    };
    // What the full disk holds once the tool ended, seen inside its mount.
    const std::string script =
        "left=$1; shift; \"$@\"; status=$?; ls -A \"$0\" > \"$left\"; exit $status";
    const fs::path left = m_scratch / "left.txt";
    for (const Case& test : cases) {
        const testsupport::Command run = testsupport::OnFullDisk(
            full, {"/bin/sh", With({"-c", script, full.string(), left.string(), QUELLARY_RENDER},
                                   test.arguments)});
        const pid_t child = testsupport::StartProgram(
            run.program, run.arguments, m_scratch / "stdout.txt", m_scratch / "stderr.txt");
        EXPECT_EQ(testsupport::WaitForProgram(child), 1) << test.line;
        const std::string errors = ReadFileBytes(m_scratch / "stderr.txt");
        EXPECT_NE(errors.find("quellary-render: " + test.line), std::string::npos) << errors;
        EXPECT_EQ(ReadFileBytes(left), ".filler\n") << test.line;
        EXPECT_FALSE(fs::exists(mpeg)) << test.line;
    }
}

// A disk that fills while the converter writes the file: the line names the output and the full
// disk, the file that was there stays and the partial file goes. The old file's room counts as
// free, so the space check before the render passes; its replacement, written beside it, finds
// none.
TEST_F(QuellaryRender, AFileThatFillsTheDiskNamesTheOutputAndTheDisk) {
    if (!testsupport::CanMakeFullDisk()) GTEST_SKIP() << "this system makes no full disk";
    const fs::path full = m_scratch / "full";
    fs::create_directory(full);
    const fs::path output = full / "o.mp3";
    const std::string script =
        "rm \"$0/.filler\" && head -c 49152 /dev/zero > \"$0/o.mp3\" || exit 125; "
        "cat /dev/zero > \"$0/.filler\" 2>/dev/null; "
        "left=$1; shift; \"$@\"; status=$?; "
        "{ ls -A \"$0\"; wc -c < \"$0/o.mp3\"; } > \"$left\"; exit $status";
    const fs::path left = m_scratch / "left.txt";
    const testsupport::Command run = testsupport::OnFullDisk(
        full, {"/bin/sh",
               With({"-c", script, full.string(), left.string(), QUELLARY_RENDER},
                    With(ThemeArguments("Simple"), {"--range", "0:1", "-o", output.string()}))});
    const pid_t child = testsupport::StartProgram(
        run.program, run.arguments, m_scratch / "stdout.txt", m_scratch / "stderr.txt");
    EXPECT_EQ(testsupport::WaitForProgram(child), 1);
    const std::string errors = ReadFileBytes(m_scratch / "stderr.txt");
    EXPECT_NE(errors.find("quellary-render: " + output.string() +
                          ": cannot be written (the disk holding " + full.string() + " is full)\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadFileBytes(left), ".filler\no.mp3\n49152\n")
        << "the old file stays, the partial file goes";
}

TEST_F(QuellaryRender, WrongChoicesNameTheChoice) {
    const std::string output = (m_out / "out.mp4").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--profile", "mkv", "--estimate", "10"}, "no profile mkv (see --list-profiles)"},
        {{"--profile", "77", "--estimate", "10"}, "no profile 77 (see --list-profiles)"},
        {{"--device", "mp4", "--estimate", "10"}, "no device profile mp4 (see --list-profiles)"},
        {{"--estimate", "10"},
         "no output to tell the profile by: give --profile NAME|ID|dvd-ntsc|dvd-pal or --device "
         "ID"},
        {With(ThemeArguments("Simple"), {"-o", (m_out / "out.xyz").string()}),
         "no profile for " + (m_out / "out.xyz").string() + " (use --profile)"},
        {With(ThemeArguments("Simple"),
              {"--profile", "dvd-pal", "--size", "320x180", "-o", (m_out / "dvd.mpg").string()}),
         "a DVD has the size and rate of its TV standard"},
        // Sizes, rates and lengths beyond what the converter takes are refused, not changed.
        {With(ThemeArguments("Simple"), {"--size", "99999x99999", "-o", output}),
         "--size 99999x99999: each side must be 16 to 4096 pixels"},
        {With(ThemeArguments("Simple"), {"--size", "8x8", "-o", output}),
         "--size 8x8: each side must be 16 to 4096 pixels"},
        {With(ThemeArguments("Simple"), {"--fps", "1e9", "-o", output}),
         "--fps 1e9: the rate must be above 0 and at most 120 frames a second"},
        {{"--estimate", "1e300", "--profile", "mp4"},
         "--estimate 1e300: the length must be 0 to 922337203685 seconds"},
        {{"--estimate", "nan", "--profile", "mp4"},
         "--estimate nan: the length must be 0 to 922337203685 seconds"},
        {{"--estimate", "-1", "--profile", "mp4"},
         "--estimate -1: the length must be 0 to 922337203685 seconds"},
        {{"--list-profiles", "--language", "Klingon"}, "no language Klingon"},
        {{"--dvd-folder", m_in.string(), "--burn", "Q:"},
         "no writable drive Q: (see --list-drives)"},
        {{"--dvd-folder", m_in.string(), "--iso", (m_in / "sub" / "x.iso").string()},
         (m_in / "sub" / "x.iso").string() +
             ": the image cannot be written inside the DVD folder it is made of, " + m_in.string()},
    };
    for (const auto& [arguments, line] : cases) {
        Renderer renderer(arguments, m_scratch.Path());
        EXPECT_EQ(renderer.Wait(), 2) << line;
        EXPECT_EQ(renderer.Errors(), "quellary-render: " + line + "\n");
        EXPECT_TRUE(LeftFiles().empty()) << line;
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
        {"project.vxp", "-o", "out.mp4", "--quality", "best"},
        {"project.vxp", "-o", "out.mp4", "--profile", "mp4", "--device", "101"},
        {"project.vxp", "-o", "out.mp4", "--iso", "out.iso"},
        {"--dvd-folder", "dvd"},
        {"--dvd-folder", "dvd", "--iso", "out.iso", "--label", "no/slash"},
        {"--dvd-folder", "dvd", "--iso", "out.iso", "--label", "sixteen letters!"},
        {"--dvd-folder", "dvd", "--iso", "out.iso", "--erase"},
        {"--estimate", "60", "--profile", "mp4", "project.vxp"},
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

// Ctrl-C, SIGTERM and a closed terminal (SIGHUP) stop a run, which exits with 130 and deletes
// its partial file; kill -9 leaves the partial file, named after the killed process, and the next
// run to the same output removes it.
TEST_F(QuellaryRender, StoppedRunsLeaveNoPartialFileBehind) {
    const fs::path output = m_out / "long.mp4";
    const auto partial = [&]() -> fs::path {
        for (const auto& entry : fs::directory_iterator(m_out))
            if (entry.path().filename().string().starts_with("long.mp4.~")) return entry.path();
        return {};
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        Renderer renderer(
            With(ThemeArguments("Birthday"), {"--size", "320x180", "-o", output.string()}),
            m_scratch.Path());
        // Stopped once the converter has written some of the file.
        const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
        const auto written = [&] {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(partial(), error);
            return !error && size >= 4096;
        };
        while (!written() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(written()) << "no partial file appeared";
        renderer.Signal(signal);
        if (signal == SIGKILL) {
            EXPECT_EQ(renderer.Wait(), -1);
            EXPECT_EQ(LeftFiles().size(), 1u);
            EXPECT_NE(partial(), fs::path());
        } else {
            EXPECT_EQ(renderer.Wait(), 130);
            EXPECT_NE(renderer.Errors().find("interrupted"), std::string::npos)
                << renderer.Errors();
            EXPECT_TRUE(LeftFiles().empty());
        }
    }
    Renderer next(With(ThemeArguments("Simple"),
                       {"--size", "160x90", "--range", "0:1", "-o", output.string()}),
                  m_scratch.Path());
    EXPECT_EQ(next.Wait(), 0) << next.Errors();
    EXPECT_EQ(LeftFiles(), std::vector<std::string>{"long.mp4"});
}

// A DVD run stopped in its build or in its image: SIGTERM and SIGHUP end it with a line saying
// which build was stopped, exit 130 and leave nothing of that step; kill -9 leaves temporaries
// named after the killed run only, which the next run to the same outputs removes, and that run
// succeeds. A render stopped in its image keeps the DVD folder it built, which the same command
// builds again. Stand-ins for dvdauthor and genisoimage hold each step at its progress until it
// is stopped, and end when their reader goes.
TEST_F(QuellaryRender, ADVDStoppedInItsBuildOrImageLeavesNothingOnceRunAgain) {
    const fs::path folder = m_out / "dvd";
    const fs::path image = m_out / "dvd.iso";
    const std::vector<std::string> render =
        With(ThemeArguments("Simple"), {"--profile", "dvd-ntsc", "--range", "0:1", "--dvd-folder",
                                        folder.string(), "--iso", image.string()});
    const std::vector<std::string> imageOnly = {"--dvd-folder", folder.string(), "--iso",
                                                image.string()};
    const std::string stalledImage =
        "case \" $* \" in *' -print-size '*) echo 16; exit 0;; esac\n"
        "while :; do printf sector; printf ' 1.00%% done, estimate finish soon\\n' >&2; "
        "sleep 0.1; done\n";
    const std::string imageStopped =
        image.string() + ": interrupted; the image build is stopped and its partial file deleted";
    struct Stage {
        std::vector<std::string> arguments;
        const char* program;
        std::string stalled;    // the stand-in's script
        std::string event;      // printed once the step reports progress
        std::string stopped;    // the line of a run stopped there
        std::size_t leftovers;  // what kill -9 leaves
    } const stages[] = {
        {render, "dvdauthor",
         "while :; do printf 'STAT: VOBU 1 at 0MB, 1 PGCs\\r'; sleep 0.1; done\n",
         "event BuildProgress",
         folder.string() + ": interrupted; the DVD build is stopped and its partial folder deleted",
         // the MPEG file, the folder and dvdauthor's two records beside it
         4},
        {imageOnly, "genisoimage", stalledImage, "event ImageProgress", imageStopped, 1},
        {render, "genisoimage", stalledImage, "event ImageProgress", imageStopped, 1},
    };
    // The DVD made whole, which the image stage writes again.
    const std::vector<std::string> made = {"dvd", "dvd.iso"};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.program);
        const std::vector<std::string> before = LeftFiles();
        const std::string imageBefore = fs::exists(image) ? ReadFileBytes(image) : "";
        pid_t killed = -1;
        for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(signal);
            const testsupport::FakeProgram stalled(m_scratch / "stalled", stage.program,
                                                   stage.stalled);
            Renderer renderer(stage.arguments, m_scratch.Path());
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (renderer.Output().find(stage.event) == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_NE(renderer.Output().find(stage.event), std::string::npos)
                << renderer.Output() << renderer.Errors();
            killed = renderer.Pid();
            renderer.Signal(signal);
            if (signal == SIGKILL) {
                EXPECT_EQ(renderer.Wait(), -1);
                break;
            }
            EXPECT_EQ(renderer.Wait(), 130);
            // The last line, after the conversion's progress lines.
            const std::vector<std::string> lines = Lines(renderer.Errors());
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "quellary-render: " + stage.stopped);
            EXPECT_EQ(LeftFiles(), before);
            EXPECT_EQ(fs::exists(image) ? ReadFileBytes(image) : "", imageBefore);
        }
        // kill -9 left temporaries only, named after the killed run.
        const std::vector<std::string> left = LeftFiles();
        EXPECT_EQ(left.size(), before.size() + stage.leftovers) << ::testing::PrintToString(left);
        for (const std::string& name : left)
            EXPECT_TRUE(std::find(before.begin(), before.end(), name) != before.end() ||
                        name.find(".~" + std::to_string(killed) + ".") != std::string::npos)
                << name;
        Renderer again(stage.arguments, m_scratch.Path());
        ASSERT_EQ(again.Wait(), 0) << again.Errors();
        EXPECT_EQ(LeftFiles(), made);
        EXPECT_TRUE(fs::is_regular_file(folder / "VIDEO_TS" / "VIDEO_TS.IFO"));
        EXPECT_EQ(ReadFileBytes(image).substr(32769, 5), "CD001");
    }
}

}  // namespace
