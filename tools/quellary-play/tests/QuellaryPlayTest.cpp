// quellary-play as a reviewer runs it, headless over a resource folder of its own: clips whose
// frames carry their number, played and sought, the picture it ends on read back; two pictures
// through the transition preview; and bad input refused in one line.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PlayOptions.h"
#include "PlayRecord.h"
#include "TestMedia.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// Splits text at its newlines. A closing newline adds no empty line, and a text with nothing in it
// gives an empty list, which is how the tests see that the tool kept a stream silent.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The frame number drawn into the saved picture, read from its luma.
int FrameNumberOf(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> luma(static_cast<std::size_t>(rgb.width()) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            // BT.601 weights in the limited range: black gives 16 and white 16 + 219 = 235. The
            // 0.5 makes the cast round instead of cutting off; pure red comes to 81.981 and is
            // stored as 81.
            luma[y * rgb.width() + x] = static_cast<uint8_t>(
                16.0 +
                (65.481 * qRed(pixel) + 128.553 * qGreen(pixel) + 24.966 * qBlue(pixel)) / 255.0 +
                0.5);
        }
    // The luma rows are packed without padding, at y * width + x, so the width serves as the
    // stride too.
    return testmedia::ReadFrameNumber(luma.data(), rgb.width(), rgb.width(), rgb.height());
}

// What one run of the tool left behind, each text split into lines. The status is -1 until Play()
// has waited for the tool, and log stays empty when the run wrote no log file.
struct ToolRun {
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> errors;
    std::vector<std::string> log;
};

// Gives each test a scratch folder, makers for the clips and pictures it plays, Play() to run the
// tool on them, and readers for the summary, the log and the shot. SetUp points the environment
// into the scratch folder before the tool is first started; the variables are set in the test's
// own process and overwritten by the next SetUp.
class QuellaryPlay : public ::testing::Test {
protected:
    void SetUp() override {
        // The tool works on a copy of the resources beside its binary, so what a run changes there
        // does not reach the next test or the build's own folder.
        fs::copy(fs::path(QUELLARY_PLAY).parent_path() / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        // The user's own settings must neither steer a run nor be changed by one.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            setenv(name, m_scratch.Path().c_str(), 1);
    }

    // A 320 x 180 clip at 25 frames per second with its frame numbers drawn in.
    fs::path Clip(const char* name, int frames) const {
        // The frame rate is not set here, so the 25 frames per second come from the spec's
        // default. The frame numbers and times the tests expect rest on it: frame n is due at n /
        // 25 s.
        testmedia::VideoSpec spec;
        spec.width = 320;
        spec.height = 180;
        spec.frames = frames;
        const fs::path clip = m_scratch / name;
        // WriteVideo answers with an empty string when it succeeds; other text is shown by the
        // failing check. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value, so the test goes on after a failure here.
        EXPECT_EQ(testmedia::WriteVideo(clip.string(), spec), "");
        return clip;
    }
    // Writes a 160 x 120 picture of a single colour, so one pixel read back can stand for the
    // whole. The suffix of the name picks the file format, as save() is given none.
    fs::path Picture(const char* name, Qt::GlobalColor colour) const {
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(colour);
        const fs::path file = m_scratch / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
        return file;
    }

    // Runs the tool with its log in the scratch folder.
    ToolRun Play(std::vector<std::string> words) const {
        const fs::path log = m_scratch / "play.log";
        // Some tests run the tool more than once. Without this, a run that wrote no log would be
        // judged by the log of the run before.
        fs::remove(log);
        words.insert(words.begin(), {"--log", log.string()});
        ToolRun run;
        const pid_t child = testsupport::StartProgram(QUELLARY_PLAY, words, m_scratch / "out.txt",
                                                      m_scratch / "err.txt");
        // The tool must have ended before its output files are read, or they could be cut short.
        run.status = testsupport::WaitForProgram(child);
        run.out = Lines(ReadFileBytes(m_scratch / "out.txt"));
        run.errors = Lines(ReadFileBytes(m_scratch / "err.txt"));
        if (fs::exists(log)) run.log = Lines(ReadFileBytes(log));
        return run;
    }
    // The summary is the last line on standard output. A silent run gives an empty string, which
    // kSummary does not match; it is static because a reference is returned and must outlive the
    // call.
    static const std::string& Summary(const ToolRun& run) {
        static const std::string none;
        return run.out.empty() ? none : run.out.back();
    }
    // Loads the file at each call, so it shows what the latest writing run saved. The image is
    // null when there is no readable file, and the size checks then fail.
    QImage Shot() const {
        return QImage(QString::fromStdString((m_scratch / "shot.png").string()));
    }
    std::string ShotPath() const { return (m_scratch / "shot.png").string(); }
    // Gives the log lines whose first word is the one asked for, in log order. The blank is part
    // of the prefix, so a longer word that begins the same way does not count, and rfind from
    // position 0 looks at the line's start only.
    static std::vector<std::string> Starting(const ToolRun& run, const std::string& word) {
        std::vector<std::string> lines;
        for (const std::string& line : run.log)
            if (line.rfind(word + ' ', 0) == 0) lines.push_back(line);
        return lines;
    }

    // GoogleTest builds a new fixture for each test, so this folder is not shared between tests.
    testsupport::ScratchFolder m_scratch;
};

// The groups are the frames shown, the frames dropped and whether play reached the end. The
// greatest drift has no sign while the mean may be negative. The audio is fixed to null, so a run
// that reports any other sound fails the match.
const std::regex kSummary(
    "frames=(\\d+) dropped=(\\d+) drift_max_ms=\\d+\\.\\d drift_mean_ms=-?\\d+\\.\\d "
    "first_frame_ms=\\d+\\.\\d end=([01]) audio=null");

// Seeks to the middle of a two second clip (50 frames at 25 per second) and plays ten frames, 25
// to 34. Since a slow machine may drop some, the checks allow for drops and compare the summary,
// the log and the picture with each other.
TEST_F(QuellaryPlay, PlaysFramesFromASeekAndKeepsTheLastOneShown) {
    const fs::path clip = Clip("numbered.mp4", 50);
    const ToolRun run = Play({"--audio", "null", "--size", "320x180", "--seek", "1", "--frames",
                              "10", "--shot", ShotPath(), clip.string()});
    ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(Summary(run), summary, kSummary)) << Summary(run);
    // Ten frames from 1 s on, each shown or dropped, and play stopped before the clip's end.
    EXPECT_EQ(std::stoi(summary[1]) + std::stoi(summary[2]), 10);
    EXPECT_EQ(summary[3], "0");
    const std::vector<std::string> frames = Starting(run, "frame");
    // A dropped frame gets no frame line, so the lines must be as many as the frames the summary
    // calls shown.
    ASSERT_EQ(frames.size(), std::size_t(std::stoi(summary[1])));
    // 1 s at 25 frames per second is frame 25. Only the start of the line is compared, as the
    // drift that follows differs from run to run.
    EXPECT_EQ(frames.front().rfind("frame 25 1.000 ", 0), 0u) << frames.front();
    int last = 0;
    ASSERT_EQ(std::sscanf(frames.back().c_str(), "frame %d", &last), 1);
    // 25 + 10 - 1 = 34, or less when the last frames were dropped.
    EXPECT_LE(last, 34);
    EXPECT_FALSE(Starting(run, "report").empty());
    ASSERT_EQ(Starting(run, "end").size(), 1u);
    // The accepted times are 1.200 to 1.399 s. Frame 34 is due at 34 / 25 = 1.360 s and would last
    // until 1.400 s, so the pattern leaves room for a run whose last frames were dropped.
    EXPECT_TRUE(std::regex_match(Starting(run, "end").front(), std::regex("end 1\\.[23]\\d\\d 0")));
    // The picture is the last frame shown, at the clip's size.
    const QImage shot = Shot();
    ASSERT_EQ(shot.size(), QSize(320, 180));
    // The number is read from the pixels themselves, so a picture taken one frame early or late
    // fails even though its size is right.
    EXPECT_EQ(FrameNumberOf(shot), last);
}

// 0.48 s at 25 frames per second is frame 12. No length is given, so the run must show that frame
// and stop there: one frame shown, none dropped, and no end line, since play never began.
TEST_F(QuellaryPlay, SeekAloneShowsThatFrameWithoutPlaying) {
    const fs::path clip = Clip("numbered.mp4", 25);
    const ToolRun run = Play({"--seek", "0.48", "--shot", ShotPath(), clip.string()});
    ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(Summary(run), summary, kSummary)) << Summary(run);
    EXPECT_EQ(summary[1], "1");
    EXPECT_EQ(summary[2], "0");
    // The whole line can be compared, drift included, because a single still frame has nothing to
    // be late against.
    EXPECT_EQ(Starting(run, "frame"), std::vector<std::string>{"frame 12 0.480 0.0"});
    EXPECT_TRUE(Starting(run, "end").empty());
    EXPECT_EQ(FrameNumberOf(Shot()), 12);
}

TEST_F(QuellaryPlay, PlaysAShortClipToItsEnd) {
    const fs::path clip = Clip("short.mp4", 10);
    const ToolRun run = Play({"--audio", "null", clip.string()});
    ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(Summary(run), summary, kSummary)) << Summary(run);
    EXPECT_EQ(std::stoi(summary[1]) + std::stoi(summary[2]), 10);
    EXPECT_EQ(summary[3], "1");
    ASSERT_FALSE(run.log.empty());
    // The end must be the last thing logged. Ten frames last 0.4 s and the last of them is due at
    // 9 / 25 = 0.360 s, so an end from 0.300 to 0.399 s is accepted.
    EXPECT_TRUE(std::regex_match(run.log.back(), std::regex("end 0\\.3\\d\\d 0")))
        << run.log.back();
}

// A photo is one frame: however many frames or seconds are asked for, play shows it once and
// ends there, at the end of what was given.
TEST_F(QuellaryPlay, PlaysAPhotosOneFrameWhateverLengthIsAskedFor) {
    const fs::path photo = Picture("red.png", Qt::red);
    // Lengths of exactly one frame, of more than the photo has, one in seconds, and none at all.
    // The expected result is the same for each.
    const std::vector<std::string> lengths[] = {
        {"--frames", "1"}, {"--frames", "2"}, {"--frames", "10"}, {"--seconds", "2"}, {}};
    for (const std::vector<std::string>& length : lengths) {
        std::vector<std::string> words{"--audio", "null", "--shot", ShotPath()};
        words.insert(words.end(), length.begin(), length.end());
        words.push_back(photo.string());
        // Names the length in the message of a failed check, as all the runs share the checks
        // below. The empty list has no words to join and gets a name of its own.
        SCOPED_TRACE(length.empty() ? "whole" : length[0] + " " + length[1]);
        const ToolRun run = Play(words);
        ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
        std::smatch summary;
        ASSERT_TRUE(std::regex_match(Summary(run), summary, kSummary)) << Summary(run);
        EXPECT_EQ(summary[1], "1");
        EXPECT_EQ(summary[2], "0");
        EXPECT_EQ(summary[3], "1");
        EXPECT_EQ(Starting(run, "frame").size(), 1u);
        EXPECT_EQ(Starting(run, "end").size(), 1u);
        // Red, as the player's YUV frame gives it back.
        const QColor shown(Shot().pixel(Shot().width() / 2, Shot().height() / 2));
        // Bounds are used instead of equal values, as the way to YUV and back rounds each channel.
        // Green and blue share one small allowance.
        EXPECT_GT(shown.red(), 240);
        EXPECT_LT(shown.green() + shown.blue(), 16);
    }
}

TEST_F(QuellaryPlay, PlaysATransitionTickByTickAndSeeksIntoIt) {
    const fs::path red = Picture("red.png", Qt::red);
    const fs::path blue = Picture("blue.png", Qt::blue);
    // The plain cut over one second at 10 frames per second: frames 0 to 10, one a tick, ending
    // on picture B.
    ToolRun run = Play({"--transition", "-1", red.string(), blue.string(), "--size", "160x120",
                        "--duration", "1", "--fps", "10", "--shot", ShotPath()});
    ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
    std::smatch summary;
    ASSERT_TRUE(std::regex_match(Summary(run), summary, kSummary)) << Summary(run);
    // Both ends count: one second at 10 frames per second is ten steps, and frame 0 before them
    // makes eleven.
    EXPECT_EQ(summary[1], "11");
    EXPECT_EQ(summary[3], "1");
    // Ticks are numbered from 1 and frames from 0, so the tick that shows frame 10 is tick 11.
    // WatchingHost logs both from the same count.
    const std::vector<std::string> ticks = Starting(run, "tick");
    ASSERT_EQ(ticks.size(), 11u);
    EXPECT_EQ(ticks.back(), "tick 11");
    EXPECT_EQ(Shot().size(), QSize(160, 120));
    // The colour is compared exactly here, unlike the photo's in the player, which comes back
    // through YUV.
    EXPECT_EQ(QColor(Shot().pixel(80, 60)), QColor(Qt::blue));
    // Frame 2 of 10 still shows picture A.
    run = Play({"--transition", "-1", red.string(), blue.string(), "--size", "160x120",
                "--duration", "1", "--fps", "10", "--seek", "0.2", "--shot", ShotPath()});
    ASSERT_EQ(run.status, 0) << (run.errors.empty() ? "" : run.errors.front());
    // A transition that is only sought into is held on its frame, so no tick may reach the log.
    EXPECT_TRUE(Starting(run, "tick").empty());
    EXPECT_EQ(QColor(Shot().pixel(80, 60)), QColor(Qt::red));
}

// Failures found only once the run starts: one line naming the file and the cause, exit 1.
TEST_F(QuellaryPlay, SaysInOneLineWhatCannotPlay) {
    // The file exists and has a video's suffix, so it passes the command line check. Its content
    // gives it away only once the tool tries to open it, which is the kind of failure this test is
    // after.
    const fs::path text = m_scratch / "notes.mp4";
    testsupport::WriteFileBytes(text, "not a video");
    const fs::path red = Picture("red.png", Qt::red);
    const struct {
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{text.string()},
         "quellary-play: " + text.string() +
             ": it is of a kind that is not read: no picture, video or sound, or one without a "
             "length to seek in"},
        {{"--transition", "99999", red.string(), red.string()},
         "quellary-play: --transition 99999: no transition has this ID (see morphis-tool list)"},
        {{"--transition", "-1", red.string(), text.string()},
         "quellary-play: " + red.string() + " or " + text.string() +
             ": not pictures the preview can read"},
    };
    for (const auto& item : cases) {
        const ToolRun run = Play(item.words);
        EXPECT_EQ(run.status, 1) << item.line;
        // The whole list is compared, so a second line on standard error, such as a note from Qt
        // or FFmpeg, fails the test as well as a wrong text does.
        EXPECT_EQ(run.errors, std::vector<std::string>{item.line});
        // The summary is printed only after a run that succeeded, so a failed one must leave
        // standard output empty.
        EXPECT_TRUE(run.out.empty()) << item.line;
    }
}

// The command line is checked whole before anything runs.
TEST_F(QuellaryPlay, RefusesABadCommandLineNamingTheFileOrOptionAndTheCause) {
    // This clip holds plain text and only has to exist, because parsing looks at the words and the
    // file system and does not open the media.
    const std::string clip = (m_scratch / "clip.mp4").string();
    testsupport::WriteFileBytes(clip, "checked later");
    const std::string picture = Picture("p.png", Qt::red).string();
    const std::string missing = (m_scratch / "missing.mp4").string();
    const std::string folder = m_scratch.Path().string();
    // Two folders for --theme: this one has no Template.ini and must be refused, while the next
    // has an empty one, and the rows using it expect a complaint about something else.
    fs::create_directory(m_scratch / "plain");
    const std::string plain = (m_scratch / "plain").string();
    fs::create_directory(m_scratch / "theme");
    testsupport::WriteFileBytes(m_scratch / "theme" / "Template.ini", "");
    const std::string theme = (m_scratch / "theme").string();
    // Each row is a command line and the exact text it must be refused with. In the row with
    // --theme and --seek, the option ends the list of photos, so the clip after it counts as a
    // file to play. Note the limits: --seek takes 0, while --seconds and --duration must be above
    // it.
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{}, "no file to play (FILE, PROJECT.vxp or --theme)"},
        {{missing}, missing + ": there is no such file"},
        {{folder}, folder + ": it is a folder, not a file"},
        {{clip, clip}, clip + ": one file to play is enough"},
        {{"--loop", clip}, "--loop: not an option of quellary-play"},
        {{"--seek", "1", "--seek", "2", clip}, "--seek: given twice"},
        {{clip, "--size"}, "--size: needs a value"},
        {{"--size", "12x", clip}, "--size: 12x is not WxH with sides from 1 to 8192"},
        {{"--size", "0x10", clip}, "--size: 0x10 is not WxH with sides from 1 to 8192"},
        {{"--seek", "soon", clip}, "--seek: soon is not a number of seconds from 0"},
        {{"--seek", "-1", clip}, "--seek: -1 is not a number of seconds from 0"},
        {{"--seconds", "0", clip}, "--seconds: 0 is not a number of seconds above 0"},
        {{"--frames", "-3", clip}, "--frames: -3 is not a whole number from 1 to 1073741824"},
        {{"--frames", "2", "--seconds", "1", clip}, "--frames and --seconds: give one of them"},
        {{"--audio", "loud", clip}, "--audio: loud is neither null nor auto"},
        {{"--shot", folder + "/out.jpg", clip}, folder + "/out.jpg: the name must end in .png"},
        {{"--shot", folder + "/no/out.png", clip},
         folder + "/no/out.png: the folder " + folder + "/no does not exist"},
        {{"--log", plain, clip}, plain + ": it is a folder, not a file"},
        {{"--shot", folder + "/a.png", "--log", folder + "/a.png", clip},
         folder + "/a.png: the log and the picture need names of their own"},
        {{"--fps", "20", clip}, "--fps: only for --transition"},
        {{"--photos", picture}, "--photos: needs --theme"},
        {{"--theme", plain, "--photos", picture}, plain + ": not a theme folder (no Template.ini)"},
        {{"--theme", theme, "--photos", picture, missing}, missing + ": there is no such file"},
        {{"--theme", theme, "--photos", picture, "--seek", "1", clip},
         clip + ": --theme plays no file"},
        {{"--transition", "x", picture, picture},
         "--transition: x is not a whole number from -1 to 1073741824"},
        {{"--transition", "0", picture}, "--transition: needs ID A B"},
        {{"--transition", "0", picture, missing}, missing + ": there is no such file"},
        {{"--transition", "0", picture, picture, "--frames", "3"},
         "--frames: not an option of --transition"},
        {{"--transition", "0", picture, picture, "--duration", "0"},
         "--duration: 0 is not a number of seconds above 0"},
        {{"--transition", "0", picture, picture, "--fps", "0"},
         "--fps: 0 is not a whole number from 1 to 1000"},
    };
    for (const auto& item : cases) {
        std::string error;
        // The parser is called in this process, which spares starting the tool for every row. Its
        // errors come without the program's name; Fail() puts that in front, as the run of the
        // tool at the end shows.
        EXPECT_FALSE(quellaryplay::ParsePlayOptions(item.words, error)) << item.error;
        EXPECT_EQ(error, item.error);
    }
    // The tool says it in one line and plays nothing.
    const ToolRun run = Play({"--size", "12x", clip});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors,
              std::vector<std::string>{"quellary-play: --size: 12x is not WxH with sides from 1 "
                                       "to 8192"});
    EXPECT_TRUE(run.out.empty());
}

// The player's clock runs as late as the least late frame after the first; drifts are taken from
// it, and the summary's from the frames after the first, whose delay it says apart.
TEST(PlayRecord, TakesDriftsFromTheClockTheLaterFramesShow) {
    quellaryplay::PlayRecord record;
    // This is reported as it stands in first_frame_ms and takes no part in the drifts.
    record.FirstFrame(31.0);
    record.Frame(12, 0.48, 30.0);
    record.Report(0.48);
    record.Frame(13, 0.52, 21.5);
    // Stands for frame 14, which is missing from the log. A drop adds to the summary's count but
    // writes no line.
    record.Dropped();
    record.Frame(15, 0.60, 20.0);
    record.Frame(16, 0.64, 24.0);
    record.End(0.64, 0);
    // Sets the summary's end=1 only; the log's end line comes from End() above.
    record.SetEnd(true);
    // The least late frame after the first is 20.0 ms late, and a drift is 20.0 less the frame's
    // own lateness: 20.0 - 30.0 = -10.0 for the first, then -1.5, 0.0 and -4.0. Negative means
    // shown late. The lines can be worked out only once the later frames are known.
    EXPECT_EQ(record.Lines(), (std::vector<std::string>{"frame 12 0.480 -10.0", "report 0.480",
                                                        "frame 13 0.520 -1.5", "frame 15 0.600 0.0",
                                                        "frame 16 0.640 -4.0", "end 0.640 0"}));
    // The first frame's -10.0 is left out. The greatest drift is 4.0, taken without its sign, and
    // the mean is (-1.5 + 0.0 - 4.0) / 3 = -1.83, printed as -1.8.
    EXPECT_EQ(quellaryplay::FormatSummary(record.Summary()),
              "frames=4 dropped=1 drift_max_ms=4.0 drift_mean_ms=-1.8 first_frame_ms=31.0 end=1 "
              "audio=null");
    // A lone frame is on time.
    quellaryplay::PlayRecord still;
    still.Frame(3, 0.12, 0.0);
    EXPECT_EQ(still.Lines(), std::vector<std::string>{"frame 3 0.120 0.0"});
}

// Checks how the words choose the mode and what holds when an option is left out. The clip and the
// project hold no real media, as parsing does not open them.
TEST_F(QuellaryPlay, ReadsEachModeWithItsDefaults) {
    const std::string clip = (m_scratch / "clip.mp4").string();
    testsupport::WriteFileBytes(clip, "checked later");
    // The suffix is in capitals on purpose: a project must be known by it whatever the case.
    const std::string project = (m_scratch / "show.VXP").string();
    testsupport::WriteFileBytes(project, "checked later");
    const std::string picture = Picture("p.png", Qt::red).string();
    std::string error;
    auto options = quellaryplay::ParsePlayOptions({clip}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->mode, quellaryplay::PlayMode::File);
    EXPECT_EQ(options->width, quellaryplay::kPlayWidth);
    EXPECT_EQ(options->audio, quellaryplay::AudioChoice::Environment);
    EXPECT_FALSE(options->seek);
    options = quellaryplay::ParsePlayOptions({"--audio", "auto", "--frames", "5", project}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->mode, quellaryplay::PlayMode::Project);
    EXPECT_EQ(options->audio, quellaryplay::AudioChoice::Auto);
    EXPECT_EQ(options->frames, 5);
    options = quellaryplay::ParsePlayOptions(
        {"--transition", "-1", picture, picture, "--seek", "0", "--fps", "30"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->mode, quellaryplay::PlayMode::Transition);
    EXPECT_EQ(options->transitionId, -1);
    // No --size was given, and a transition has a default width separate from the one files use.
    EXPECT_EQ(options->width, quellaryplay::kTransitionWidth);
    EXPECT_EQ(options->fps, 30);
    EXPECT_EQ(options->duration, 2.0);
    // A given 0 must stay apart from no --seek at all. The first holds the opening frame without
    // playing, the second plays, so testing the value alone would not tell them apart.
    ASSERT_TRUE(options->seek);
    EXPECT_EQ(*options->seek, 0.0);
}

}  // namespace
