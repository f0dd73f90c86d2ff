// The converter end to end: each profile's file read back with libavformat, DVD files authored
// with dvdauthor, the failure reports, Stop, pause and resume, and the frame record.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "ConverterHarness.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

using namespace convertertest;

namespace {

// The range each profile converts: 50 frames at 25 frames per second.
constexpr double kSeconds = 2.0;

// One conversion and what its file must show: params goes in, and the fields from videoCodec to
// frameRate are compared with the probed file. Without an audio input, the file must still have a
// sound track of full length.
struct Profile {
    const char* name;
    const char* file;
    TEncParams params;
    const char* videoCodec;  // as libavformat names it; "" for none
    const char* audioCodec;
    int width;
    int height;
    double frameRate;
    bool withAudioInput;
};

// The codes asked for and the names read back can differ: XVID and DIVX both come back as mpeg4,
// and a rate of 29.97 as 30000/1001. File names have to be distinct because the rows share one
// folder.
const Profile kProfiles[] = {
    {"mp4", "out.mp4", Record("AVC ", "H264", "AAC ", 160, 90, 25.0, 44100, 2), "h264", "aac", 160,
     90, 25.0, true},
    {"mp4 without sound input gets silence", "silent.mp4",
     Record("MP4 ", "avc1", "mp4a", 160, 90, 25.0, 44100, 2), "h264", "aac", 160, 90, 25.0, false},
    {"mov", "out.mov", Record("MOV ", "H264", "AAC ", 160, 90, 29.97, 48000, 2), "h264", "aac", 160,
     90, 30000.0 / 1001.0, true},
    {"3gp", "out.3gp", Record("3GP ", "X264", "AAC ", 176, 144, 25.0, 22050, 1), "h264", "aac", 176,
     144, 25.0, true},
    {"avi", "out.avi", Record("AVI ", "XVID", "MP3 ", 160, 90, 25.0, 44100, 2), "mpeg4", "mp3", 160,
     90, 25.0, true},
    {"avi with pcm", "pcm.avi", Record("AVI ", "DIVX", "PCM ", 160, 90, 25.0, 44100, 2), "mpeg4",
     "pcm_s16le", 160, 90, 25.0, true},
    {"wmv", "out.wmv", Record("WMV ", "WMV2", "WMA2", 160, 96, 25.0, 44100, 2), "wmv2", "wmav2",
     160, 96, 25.0, true},
    {"mpeg-1", "out.mpg", Record("MPG ", "MP1V", "MP2 ", 160, 96, 25.0, 44100, 2), "mpeg1video",
     "mp2", 160, 96, 25.0, true},
    {"mpeg-2", "two.mpg", Record("MPG ", "HMP2", "AC3 ", 160, 96, 25.0, 48000, 2), "mpeg2video",
     "ac3", 160, 96, 25.0, true},
    {"mp3", "out.mp3", Record("MP3 ", "", "MP3 ", 0, 0, 0.0, 44100, 2), "", "mp3", 0, 0, 0.0, true},
};

// Kept apart from the table above because these files must also pass the aspect check and go
// through dvdauthor.
const Profile kDvdProfiles[] = {
    {"dvd-ntsc", "ntsc.mpg", DvdRecord(ENC_NORM_NTSC), "mpeg2video", "ac3", 720, 480,
     30000.0 / 1001.0, true},
    {"dvd-pal", "pal.mpg", DvdRecord(ENC_NORM_PAL), "mpeg2video", "ac3", 720, 576, 25.0, true},
};

// Converts the profile's 2-second input and checks the file; answers its path.
std::filesystem::path ConvertAndCheck(const Profile& profile,
                                      const testsupport::ScratchFolder& scratch) {
    SCOPED_TRACE(profile.name);
    const std::filesystem::path output = scratch / profile.file;
    // The input is the same for each row, so size and rate have to be converted where the profile
    // differs: for NTSC, 50 frames of 160 by 90 become 60 of 720 by 480.
    auto video = MovingPattern(160, 90, 25.0, kSeconds);
    // Half a second longer than the range, so sound that ran on past the range's end would show in
    // the length.
    auto audio = Tone(44100, 2, kSeconds + 0.5);
    {
        // The block ends the converter before the file is probed.
        Conversion conversion;
        conversion.Configure(profile.params, output, video.Get(),
                             profile.withAudioInput ? audio.Get() : nullptr);
        EXPECT_EQ(conversion.Converter()->SetRange(0.0, kSeconds), S_OK);
        EXPECT_EQ(conversion.Converter()->Start(), S_OK);
        EXPECT_TRUE(conversion.WaitForEnd());
        EXPECT_EQ(conversion.Finishes(), 1);
        EXPECT_EQ(conversion.Failures(), 0) << FailureText(conversion.LastFailure());
        INT state = 0;
        conversion.Converter()->GetState(&state);
        EXPECT_EQ(state, CONVERT_STATE_FINISHED);
    }
    const ProbedFile probed = Probe(output);
    // Plain expectations, since the fatal ones return without a value and this function has a path
    // to answer.
    EXPECT_TRUE(probed.opened);
    EXPECT_EQ(probed.videoCodec, profile.videoCodec);
    EXPECT_EQ(probed.audioCodec, profile.audioCodec);
    EXPECT_EQ(probed.width, profile.width);
    EXPECT_EQ(probed.height, profile.height);
    // The sound lasts as long as the video, to within one frame of either coding (sound codings
    // encode whole frames).
    const double videoFrame = *profile.videoCodec ? 1.0 / profile.frameRate : 0.0;
    // For MP4 at 25 frames per second the allowance is 0.04, the longer of the two frames, plus
    // 0.002. The MP3 profile has no video frame, so one sound frame decides.
    EXPECT_NEAR(probed.audioSeconds, kSeconds,
                std::max(videoFrame, probed.audioFrameSeconds) + 0.002);
    EXPECT_GT(probed.sampleRate, 0);
    if (*profile.videoCodec) {
        EXPECT_NEAR(probed.frameRate, profile.frameRate, 0.001);
        // Rounded because 2 seconds at 30000/1001 are 59.94 frames and the file holds 60.
        EXPECT_EQ(probed.videoPackets, std::lround(kSeconds * profile.frameRate));
    } else {
        // The stream was handed over all the same, so a position still at zero shows that it was
        // left alone.
        EXPECT_EQ(video->Position(), 0.0) << "a sound-only container reads no video";
    }
    return output;
}

// The program's path found on PATH; empty when it is not there.
std::filesystem::path FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset, the two usual folders are searched.
    std::string_view folders = path ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        // With no colon left, find answers a huge number; the minimum turns it into the end of the
        // text, so the last folder is searched too.
        const std::size_t colon = std::min(folders.find(':'), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(0, colon)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        // Drops the folder and its colon. After the last folder there is no colon, and the minimum
        // keeps the cut within the text, which is then empty and ends the loop.
        folders.remove_prefix(std::min(colon + 1, folders.size()));
    }
    return {};
}

// Runs dvdauthor on `mpeg` into a fresh DVD folder; its exit status.
int AuthorDvd(const std::filesystem::path& mpeg, const testsupport::ScratchFolder& scratch,
              const char* format) {
    // A folder for each format keeps the NTSC and PAL discs of one test apart.
    const std::filesystem::path dvd = scratch / (std::string("dvd-") + format);
    // dvdauthor takes its video format from this variable, so it is set before either run. It
    // stays set in the test process until the next call replaces it.
    setenv("VIDEO_FORMAT", format, 1);
    const std::filesystem::path log = scratch / "dvdauthor.txt";
    const std::filesystem::path dvdauthor = FindOnPath("dvdauthor");
    EXPECT_FALSE(dvdauthor.empty()) << "scripts/setup installs dvdauthor";
    // Authoring takes two runs: this one adds the title made from the file, and the one with -T
    // then writes the disc's table of contents. The second is left out when the first fails, so
    // the first error is the one answered.
    int status = testsupport::RunProgram(dvdauthor, {"-o", dvd, "-t", mpeg}, log);
    if (status == 0) status = testsupport::RunProgram(dvdauthor, {"-o", dvd, "-T"}, log);
    // A run that exits with 0 but leaves no title file is turned into a failure the caller's
    // comparison with 0 will catch.
    if (status == 0 && !std::filesystem::exists(dvd / "VIDEO_TS" / "VTS_01_1.VOB")) status = -2;
    return status;
}

}  // namespace

TEST(Converter, EachProfileMakesAFileWithItsCodecsSizeRateAndLength) {
    testsupport::ScratchFolder scratch;
    for (const Profile& profile : kProfiles) ConvertAndCheck(profile, scratch);
}

TEST(Converter, DvdProfilesAreWidescreenAndAuthorWithDvdauthor) {
    testsupport::ScratchFolder scratch;
    for (const Profile& profile : kDvdProfiles) {
        const std::filesystem::path mpeg = ConvertAndCheck(profile, scratch);
        // The picture is stored as 720 by 480 or 720 by 576, neither of which is 16:9, so the
        // ratio has to come from the pixel shape written in the file.
        EXPECT_NEAR(Probe(mpeg).displayAspect, 16.0 / 9.0, 0.01) << profile.name;
        const bool ntsc = profile.height == 480;
        EXPECT_EQ(AuthorDvd(mpeg, scratch, ntsc ? "NTSC" : "PAL"), 0) << profile.name;
    }
}

TEST(Converter, ARangeGivesItsFramesAndItsSound) {
    testsupport::ScratchFolder scratch;
    auto video = MovingPattern(160, 90, 25.0, kSeconds);
    auto audio = Tone(44100, 2, kSeconds);
    Conversion conversion;
    conversion.Configure(Record("MOV ", "H264", "AAC ", 160, 90, 25.0, 44100, 2),
                         scratch / "range.mov", video.Get(), audio.Get());
    // An end before the start and a negative start are both refused, and neither may keep the
    // valid range below from being accepted.
    EXPECT_EQ(conversion.Converter()->SetRange(1.0, 0.5), E_INVALIDARG);
    EXPECT_EQ(conversion.Converter()->SetRange(-1.0, 0.5), E_INVALIDARG);
    ASSERT_EQ(conversion.Converter()->SetRange(0.5, 1.5), S_OK);
    ASSERT_EQ(conversion.Converter()->Start(), S_OK);
    ASSERT_TRUE(conversion.WaitForEnd());
    EXPECT_EQ(conversion.Finishes(), 1);
    const ProbedFile probed = Probe(scratch / "range.mov");
    // One second, from 0.5 to 1.5, at 25 frames per second. The sound may differ by one video
    // frame, 0.04 seconds, plus 0.002, as in ConvertAndCheck.
    EXPECT_EQ(probed.videoPackets, 25);
    EXPECT_NEAR(probed.audioSeconds, 1.0, 0.042);
}

TEST(Converter, FailuresAreReportedOnceAndNeverFinish) {
    testsupport::ScratchFolder scratch;
    // Used as if it were a folder by the second case.
    testsupport::WriteFileBytes(scratch / "plain-file", "not a folder");
    struct FailureCase {
        const char* name;
        TEncParams params;
        std::filesystem::path output;
    };
    // The good record. Each bad one below differs from it in a single field, so that field is what
    // the converter must object to.
    const TEncParams mp4 = Record("AVC ", "H264", "AAC ", 160, 90, 25.0, 44100, 2);
    TEncParams unknownVideo = mp4;
    unknownVideo.VideoCodec = MakeFourCC("ZZZZ");
    TEncParams unknownContainer = mp4;
    unknownContainer.Container = MakeFourCC("QQQ ");
    TEncParams refusedPair = mp4;
    refusedPair.VideoCodec = MakeFourCC("WMV2");
    const FailureCase cases[] = {
        {"folder that does not exist", mp4, scratch / "missing" / "out.mp4"},
        {"folder that is a file", mp4, scratch / "plain-file" / "out.mp4"},
        {"unknown video code", unknownVideo, scratch / "unknown.mp4"},
        {"unknown container code", unknownContainer, scratch / "unknown.bin"},
        {"codec the container refuses", refusedPair, scratch / "refused.mp4"},
    };
    auto video = MovingPattern(160, 90, 25.0, kSeconds);
    for (const FailureCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        Conversion conversion;
        conversion.Configure(entry.params, entry.output, video.Get(), nullptr);
        // These runs fail inside Start: it answers an error and the report has already arrived, so
        // no wait is needed before counting.
        EXPECT_LT(conversion.Converter()->Start(), 0);
        EXPECT_EQ(conversion.Failures(), 1);
        EXPECT_LT(conversion.LastFailure().hr, 0);
        EXPECT_EQ(conversion.LastFailure().size, INT(sizeof(ConverterFailure)));
        EXPECT_NE(conversion.LastFailure().text[0], u'\0');
        // There is no run left to stop. The counts are read again afterwards because Stop must add
        // neither a second failure nor a finish, and the state must stay failed.
        EXPECT_EQ(conversion.Converter()->Stop(), S_FALSE);
        EXPECT_EQ(conversion.Finishes(), 0);
        EXPECT_EQ(conversion.Failures(), 1);
        INT state = 0;
        conversion.Converter()->GetState(&state);
        EXPECT_EQ(state, CONVERT_STATE_FAILED);
    }
}

// A full disk, played by a file-size limit in a child process: the write fails (SIGXFSZ is
// ignored, so the write answers EFBIG) and the run reports one failure and no end.
TEST(Converter, AFullDiskIsReportedOnceAndNeverFinishes) {
    testsupport::ScratchFolder scratch;
    // The limit set below binds the child alone, so the tests that follow in this process can
    // still write large files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Left at its default, the signal would kill the child before the converter saw a failed
        // write.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB is far below what the run writes: four seconds of 16-bit stereo at 44100 Hz alone
        // are 705600 bytes.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto video = MovingPattern(320, 180, 25.0, 4.0);
        auto audio = Tone(44100, 2, 4.0);
        // The exit status is all the parent learns of the child, so it starts as a failure and
        // becomes 0 when each condition holds.
        int outcome = 1;
        {
            // In a block of its own because _exit runs no destructors, and the converter should be
            // released first.
            Conversion conversion;
            TEncParams params = Record("AVI ", "MP4V", "PCM ", 320, 180, 25.0, 44100, 2);
            params.VideoBitrate = 4000000;
            conversion.Configure(params, scratch / "full.avi", video.Get(), audio.Get());
            const bool started = conversion.Converter()->Start() == S_OK;
            const bool ended = conversion.WaitForEnd();
            // Called before the counts are read, so a second report caused by stopping would show
            // up in them.
            conversion.Converter()->Stop();
            if (started && ended && conversion.Failures() == 1 && conversion.Finishes() == 0)
                outcome = 0;
        }
        // Leaves without the parent's inherited exit handlers and without destroying scratch,
        // whose destructor is left to the parent.
        _exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expected exactly one failure report and no finish";
}

namespace {

// A 4-second MP4 conversion whose video input holds the reader back at frame `gate`, started.
struct GatedRun {
    // Sets no range, so the whole input is converted: 4 seconds at 25 frames per second are 100
    // frames. The run is already under way when the constructor returns, and it cannot finish
    // until the gate is opened.
    GatedRun(const std::filesystem::path& output, std::int64_t gate)
        : video(new GatedStream(MovingPattern(160, 90, 25.0, 4.0), gate)),
          audio(Tone(44100, 2, 4.0)) {
        conversion.Configure(Record("AVC ", "H264", "AAC ", 160, 90, 25.0, 44100, 2), output,
                             video.Get(), audio.Get());
        EXPECT_EQ(conversion.Converter()->Start(), S_OK);
    }
    // A reader still held back would keep the converter's release from ending the run.
    ~GatedRun() { video->Open(); }

    // The order matters: the constructor needs both streams before it configures the conversion,
    // and members are destroyed in reverse, so the converter goes while the streams are still held
    // here.
    ComPtr<GatedStream> video;
    ComPtr<CTestStream> audio;
    Conversion conversion;
};

}  // namespace

TEST(Converter, NoCallbackAfterStopAndTheStoppedFileIsComplete) {
    testsupport::ScratchFolder scratch;
    GatedRun run(scratch / "stopped.mp4", 50);
    Conversion& conversion = run.conversion;
    // Makes sure the run is really working before it is disturbed. The gate keeps it from
    // finishing in the meantime.
    ASSERT_TRUE(conversion.WaitForProgress(1));
    // The second Start is refused by its answer alone; it must not count as a failure of the run
    // in progress.
    EXPECT_EQ(conversion.Converter()->Start(), E_FAIL) << "one run at a time";
    EXPECT_EQ(conversion.Failures(), 0);
    // The reader waits at frame 50 until the gate opens, while Stop is under way.
    std::thread opener([&] {
        // Lets Stop begin first, so that it has to wait for a reader that is still blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        run.video->Open();
    });
    EXPECT_EQ(conversion.Converter()->Stop(), S_OK);
    opener.join();
    // Taken once Stop has returned; a late report from a thread still working would raise the
    // count during the pause below.
    const int callbacks = conversion.Callbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(conversion.Callbacks(), callbacks);
    EXPECT_EQ(conversion.Finishes(), 0);
    EXPECT_EQ(conversion.Failures(), 0);
    EXPECT_EQ(conversion.Converter()->Stop(), S_FALSE);
    INT state = -1;
    conversion.Converter()->GetState(&state);
    // A stopped run goes back to idle, neither finished nor failed.
    EXPECT_EQ(state, CONVERT_STATE_IDLE);
    const ProbedFile probed = Probe(scratch / "stopped.mp4");
    ASSERT_TRUE(probed.opened) << "Stop writes the trailer";
    EXPECT_GT(probed.videoFrames.size(), 0u);
    // Frames 0 to 49 pass the gate, and frame 50, which the reader was waiting for when it opened,
    // may still be written.
    EXPECT_LE(probed.videoFrames.size(), 51u);
    EXPECT_EQ(probed.audioCodec, "aac");
    // The sound, encoded on a thread of its own, has caught up with the frames written; it may
    // run on to the end of the tone's buffer (a tenth of a second) that holds their end.
    const double videoSeconds = probed.videoFrames.size() / 25.0;
    // For 51 frames, or 2.04 seconds, and AAC frames of 0.023 seconds, the sound must last between
    // about 2.017 and 2.163 seconds.
    EXPECT_GE(probed.audioSeconds, videoSeconds - probed.audioFrameSeconds);
    EXPECT_LE(probed.audioSeconds, videoSeconds + 0.1 + probed.audioFrameSeconds);
}

TEST(Converter, ASoundThatBreaksMidRunFailsTheRunOnce) {
    testsupport::ScratchFolder scratch;
    auto video = MovingPattern(160, 90, 25.0, kSeconds);
    auto audio = Tone(44100, 2, kSeconds);
    // Buffers 0 to 4 keep their 16 bits, so Start succeeds and the failure has to arrive through
    // the callback while the run is going.
    audio->Sample(5).sound.bits = 8;  // half a second in
    Conversion conversion;
    conversion.Configure(Record("AVC ", "H264", "AAC ", 160, 90, 25.0, 44100, 2),
                         scratch / "broken-sound.mp4", video.Get(), audio.Get());
    ASSERT_EQ(conversion.Converter()->Start(), S_OK);
    ASSERT_TRUE(conversion.WaitForEnd());
    EXPECT_EQ(conversion.Failures(), 1);
    EXPECT_EQ(conversion.Finishes(), 0);
    // The converter's wording is compared in full, so a change to that text has to be made here
    // too.
    EXPECT_EQ(std::u16string(conversion.LastFailure().text),
              u"The audio input gave a sample that is not 16-bit sound");
}

// Every frame reaches the file as it was when the converter read it, though the input hands
// each frame out of one buffer that the next read fills again (as the engine's streams do): 50
// flat grey levels, one per frame, decoded back in order, through H.264 (whose encoder is lent
// the frames' pixels) and MPEG-4 Part 2 (given copies).
TEST(Converter, FramesReadFromOneReusedBufferKeepTheirOwnPictures) {
    constexpr int kFrames = 50;
    // Levels run from 30 to 226, within a byte. Neighbouring frames differ by 4 and the check
    // below allows 2, so a frame that shows its neighbour's picture fails.
    const auto level = [](INT frame) { return BYTE(30 + 4 * frame); };
    const struct {
        const char* container;
        const char* codec;
        const char* file;
    } outputs[] = {{"AVC ", "H264", "grey.mp4"}, {"AVI ", "XVID", "grey.avi"}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.codec);
        testsupport::ScratchFolder scratch;
        auto video = CTestStream::Planar(160, 90, kFrames, 25.0, [&](INT frame, INT, INT) {
            return Yuv{level(frame), 128, 128};
        });
        video->ServeFromOneBuffer();
        Conversion conversion;
        conversion.Configure(Record(output.container, output.codec, "", 160, 90, 25.0, 44100, 2),
                             scratch / output.file, video.Get(), nullptr);
        ASSERT_EQ(conversion.Converter()->Start(), S_OK);
        ASSERT_TRUE(conversion.WaitForEnd());
        ASSERT_EQ(conversion.Finishes(), 1);
        const ProbedFile probed = Probe(scratch / output.file);
        // Fatal, because the loop below indexes the list up to kFrames.
        ASSERT_EQ(probed.videoLuma.size(), std::size_t(kFrames));
        for (int frame = 0; frame < kFrames; ++frame)
            EXPECT_NEAR(probed.videoLuma[frame], level(frame), 2.0) << "frame " << frame;
    }
}

TEST(Converter, PauseAndResumeKeepEveryFrame) {
    testsupport::ScratchFolder scratch;
    GatedRun run(scratch / "paused.mp4", 10);
    Conversion& conversion = run.conversion;
    ASSERT_TRUE(conversion.WaitForProgress(1));
    // The reader is held at frame 10, so the run cannot end before it is paused. The gate opens
    // after the request, and the run then has to park instead of going on.
    EXPECT_EQ(conversion.Converter()->Pause(), S_OK);
    EXPECT_EQ(conversion.Converter()->Pause(), S_FALSE);
    run.video->Open();
    INT state = 0;
    conversion.Converter()->GetState(&state);
    // The state changes as soon as Pause is accepted, but the run may still be finishing a frame.
    // The loop below therefore waits for the reported state before the progress count is taken,
    // and gives up after ten seconds.
    EXPECT_EQ(state, CONVERT_STATE_PAUSED);
    const auto paused = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (conversion.States().back() != CONVERT_STATE_PAUSED &&
           std::chrono::steady_clock::now() < paused)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int progresses = conversion.Progresses();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(conversion.Progresses(), progresses) << "a parked run reports no progress";
    EXPECT_EQ(conversion.Finishes(), 0);
    EXPECT_EQ(conversion.Converter()->Resume(), S_OK);
    EXPECT_EQ(conversion.Converter()->Resume(), S_FALSE);
    ASSERT_TRUE(conversion.WaitForEnd());
    EXPECT_EQ(conversion.Finishes(), 1);
    const std::vector<INT> states = conversion.States();
    // The exact list shows that the second Pause and the second Resume reported nothing, and that
    // the end of the run does not arrive as a state report.
    const std::vector<INT> expected{CONVERT_STATE_RUNNING, CONVERT_STATE_PAUSED,
                                    CONVERT_STATE_RUNNING};
    EXPECT_EQ(states, expected);

    ProbedFile probed = Probe(scratch / "paused.mp4");
    // Packets lie in the file in decoding order, which differs from presentation order when the
    // encoder reorders frames.
    std::sort(probed.videoFrames.begin(), probed.videoFrames.end());
    ASSERT_EQ(probed.videoFrames.size(), 100u);
    // With 100 entries, each equal to its index, no frame was lost, doubled or shifted by the
    // pause.
    for (std::size_t index = 0; index < probed.videoFrames.size(); ++index)
        EXPECT_EQ(probed.videoFrames[index], std::int64_t(index));
}

namespace {

// Copies what a progress report shows, holding the record while reading it as the program's
// wrapper would.
struct RecordReader {
    IMediaConverter* converter = nullptr;
    ConverterFrameRecord* record = nullptr;
    int width = 0;
    int height = 0;
    int lastFrame = -1;
    int reports = 0;
    // Takes the lock at the first report and keeps it; RunWithReader gives it back after the run.
    bool holdForever = false;
    // The record lives as long as its converter: what the tests check is copied before release.
    int recordSize = 0;
    int recordSequence = 0;

    // Written to by the converter's calls without a lock of its own; the tests turn to these
    // fields after RunWithReader has seen the run leave its running state.
    static INT Callback(void* user, INT kind, INT code, void* data) {
        auto& self = *static_cast<RecordReader*>(user);
        // The closing progress report is left out, so its data is not taken for a frame record.
        if (kind != CONVERT_KIND_PROGRESS || code == CONVERT_PROGRESS_END) return 1;
        self.record = static_cast<ConverterFrameRecord*>(data);
        ++self.reports;
        if (self.holdForever) {
            // Locked once however many reports follow, so that a single unlock balances it.
            if (self.reports == 1) self.converter->LockFrameRecord(self.record, 1);
            return 1;
        }
        self.converter->LockFrameRecord(self.record, 1);
        // The record may come without a sample; the size then stays as last seen.
        if (const MediaSample* sample = self.record->sample) {
            self.width = sample->planar.width;
            self.height = sample->planar.height;
        }
        self.lastFrame = self.record->frame;
        self.converter->LockFrameRecord(self.record, 0);
        return 1;
    }
};

void RunWithReader(RecordReader& reader, const testsupport::ScratchFolder& scratch,
                   IMediaStream* video) {
    Conversion conversion;
    conversion.Configure(Record("AVC ", "H264", "", 320, 240, 25.0, 0, 0), scratch / "record.mp4",
                         video, nullptr);
    reader.converter = conversion.Converter();
    // Replaces the callback that Conversion registered, so its counters stay at zero and
    // WaitForEnd would time out. That is why the loop below polls the state instead.
    conversion.Converter()->SetCallback(&RecordReader::Callback, &reader);
    ASSERT_EQ(conversion.Converter()->Start(), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    INT state = CONVERT_STATE_RUNNING;
    while (state == CONVERT_STATE_RUNNING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        conversion.Converter()->GetState(&state);
    }
    EXPECT_EQ(state, CONVERT_STATE_FINISHED);
    if (reader.holdForever) {
        // Gives back the lock taken at the first report. The next unlock is then one too many in
        // either mode and must be refused.
        EXPECT_EQ(reader.converter->LockFrameRecord(reader.record, 0), S_OK);
    }
    EXPECT_EQ(reader.converter->LockFrameRecord(reader.record, 0), E_FAIL);
    // An address that is not the converter's own record must be turned down.
    int foreign = 0;
    EXPECT_EQ(reader.converter->LockFrameRecord(&foreign, 1), E_INVALIDARG);
    // Copied while the converter still exists. After this function the pointer no longer refers to
    // a live record, and the tests compare it with null and nothing more.
    if (reader.record) {
        reader.recordSize = reader.record->size;
        reader.recordSequence = reader.record->sequence;
    }
}

}  // namespace

TEST(Converter, FrameRecordShowsAScaledCopyOfTheFrame) {
    testsupport::ScratchFolder scratch;
    // The gate is never reached; only the delay matters. 75 frames at 5 milliseconds each keep the
    // run going for at least 0.375 seconds, to leave time for more than one report.
    ComPtr<GatedStream> video(new GatedStream(MovingPattern(320, 240, 25.0, 3.0), INT64_MAX, 5));
    RecordReader reader;
    RunWithReader(reader, scratch, video.Get());
    ASSERT_NE(reader.record, nullptr);
    EXPECT_EQ(reader.recordSize, INT(sizeof(ConverterFrameRecord)));
    EXPECT_GE(reader.reports, 2);
    EXPECT_EQ(reader.height, CONVERT_PREVIEW_HEIGHT) << "4:3 fits 198 high";
    // The width follows from the height: 198 * 320 / 240 = 264.
    EXPECT_EQ(reader.width, 264);
    // The last report must show a frame after the first, so the record was refreshed during the
    // run.
    EXPECT_GT(reader.lastFrame, 0);
}

TEST(Converter, AHeldFrameRecordIsNotRewrittenAndEncodingGoesOn) {
    testsupport::ScratchFolder scratch;
    ComPtr<GatedStream> video(new GatedStream(MovingPattern(320, 240, 25.0, 3.0), INT64_MAX, 5));
    RecordReader reader;
    reader.holdForever = true;
    RunWithReader(reader, scratch, video.Get());
    ASSERT_NE(reader.record, nullptr);
    // Reports have to keep coming although the record stays locked from the first one on.
    EXPECT_GE(reader.reports, 2);
    EXPECT_EQ(reader.recordSequence, 1) << "rewritten once, before the reader took it";
    // All 75 frames of the 3 seconds reach the file, so the held record costs the output nothing.
    EXPECT_EQ(Probe(scratch / "record.mp4").videoPackets, 75);
}
