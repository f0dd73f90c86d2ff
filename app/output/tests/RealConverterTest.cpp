/*
 * Runs TMediaConverter end to end on generated pictures and tones, then checks both the events it
 * raises and the file it leaves. Each run's events go into a RunEvents, and the test pumps a Qt
 * event loop through RunLongUntil until a finish or a failure has been recorded. Output goes to a
 * temporary folder that lives as long as the fixture. The runs cover an MP4 with previews, an
 * output path that cannot be opened, and a still picture on DVD measured against its estimated
 * size.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "ConverterHarness.h"
#include "output/MediaConverter.h"
#include "output/OutputParams.h"

namespace {

using namespace convertertest;

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr double kRate = 25.0;
constexpr double kSeconds = 2.0;
constexpr int kPreviewWidth = 88;
constexpr int kPreviewHeight = 50;

struct RunEvents {
    std::vector<int> progress;
    int previews = 0;
    int finishes = 0;
    std::vector<HRESULT> failures;
    QString failureText;

    void Progress(TObject*, int value) { progress.push_back(value); }
    // A null image is passed over, so `previews` counts pictures only. A picture of the wrong size
    // fails the test but is still counted, because EXPECT does not return.
    void Preview(TObject*, PixImage* image) {
        if (!image) return;
        EXPECT_EQ(DIGetWidth(image), kPreviewWidth);
        EXPECT_EQ(DIGetHeight(image), kPreviewHeight);
        ++previews;
    }
    void Finished(TObject*) { ++finishes; }
    void Failed(TObject*, HRESULT hr, const QString& text) {
        failures.push_back(hr);
        failureText = text;
    }
    // Either outcome ends a wait, so a failed run is noticed at once and does not use up the whole
    // minute.
    bool Ended() const { return finishes > 0 || !failures.empty(); }
};

// The wrapper over the object factory's own converter and stages.
class RealConverterTest : public vcltest::AppTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        converter = std::make_unique<TMediaConverter>();
        converter->OnProgress = TConvertProgressEvent(&events, &RunEvents::Progress);
        converter->OnPreview = TConvertPreviewEvent(&events, &RunEvents::Preview);
        converter->OnFinished = TNotifyEvent(&events, &RunEvents::Finished);
        converter->OnFailed = TConvertFailedEvent(&events, &RunEvents::Failed);
        converter->SetPreviewSize(kPreviewWidth, kPreviewHeight);
        converter->SetEncParams(Record("AVC ", "H264", "AAC ", kWidth, kHeight, kRate, 44100, 2));
    }

    // Runs the loop until `done`, for at most a minute.
    static bool RunLongUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Each pass runs the event loop for about 10 ms, which delivers queued events on this
            // thread, and then asks `done` again.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Asked once more, so a condition met during the last pass still counts although the
        // deadline has gone by.
        return done();
    }

    QTemporaryDir folder;
    // Members are destroyed in reverse order: the converter goes first, while the recorder its
    // events point to and the folder still exist.
    RunEvents events;
    std::unique_ptr<TMediaConverter> converter;
};

TEST_F(RealConverterTest, GeneratedFramesAndSoundBecomeAFileWithProgressAndPreviews) {
    const QString output = folder.filePath("out.mp4");
    // The frames past the first second wait until a preview has been shown, so the run cannot
    // end before the main thread has seen a frame.
    const ComPtr<CTestStream> frames = MovingPattern(kWidth, kHeight, kRate, kSeconds);
    // The raw pointer is kept for the call to Open(); `video` holds the stream for the length of
    // the test. The limit is 25 frames, one second at 25 frames a second.
    auto* gate = new GatedStream(frames, std::int64_t(kRate));
    const ComPtr<IMediaStream> video(gate);
    converter->SetOutputFile(output);
    converter->SetVideoStream(video.Get());
    converter->SetAudioStream(Tone(44100, 2, kSeconds).Get());
    converter->Duration = kSeconds;

    ASSERT_TRUE(converter->Start());
    // True also when the run ended without a preview; the check on `previews` further down tells
    // the two apart.
    const bool previewed = RunLongUntil([&] { return events.previews > 0 || events.Ended(); });
    // Opened before the assertion, which returns from the test when it fails: the run would
    // otherwise still be held at the gate while the fixture is torn down.
    gate->Open();
    ASSERT_TRUE(previewed);
    ASSERT_TRUE(RunLongUntil([&] { return events.Ended(); }));

    EXPECT_TRUE(events.failures.empty()) << events.failureText.toStdString();
    EXPECT_EQ(events.finishes, 1);
    EXPECT_GT(events.previews, 0);
    ASSERT_FALSE(events.progress.empty());
    // Repeated values are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(events.progress.begin(), events.progress.end()));
    EXPECT_EQ(events.progress.back(), CONVERT_PROGRESS_END);
    EXPECT_TRUE(converter->Finished());

    converter.reset();
    const ProbedFile file = Probe(output.toStdString());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.videoCodec, "h264");
    EXPECT_EQ(file.audioCodec, "aac");
    EXPECT_EQ(file.width, kWidth);
    EXPECT_EQ(file.height, kHeight);
    // 0 .. Duration - 0.1 s.
    EXPECT_EQ(file.videoPackets, int((kSeconds - 0.1) * kRate + 0.5));
}

TEST_F(RealConverterTest, AnOutputThatCannotBeOpenedRaisesOnFailedOnce) {
    // Nothing creates the folder "missing", so the file in it cannot be opened.
    converter->SetOutputFile(folder.filePath("missing/out.mp4"));
    converter->SetVideoStream(MovingPattern(kWidth, kHeight, kRate, 1.0).Get());
    converter->SetAudioStream(nullptr);
    converter->Duration = 1.0;

    // The output is opened on the starting thread, which reports the failure.
    EXPECT_TRUE(converter->Start());
    ASSERT_TRUE(RunLongUntil([&] { return events.Ended(); }));
    QCoreApplication::processEvents();  // a second report would be delivered by now
    ASSERT_EQ(events.failures.size(), 1u);
    // A failing HRESULT has its top bit set and so is negative as a signed number.
    EXPECT_LT(events.failures[0], 0);
    EXPECT_FALSE(events.failureText.isEmpty());
    EXPECT_EQ(events.finishes, 0);
    EXPECT_TRUE(converter->Finished());
}

// A DVD of a still picture, as a slideshow mostly is, comes out at the size the output page
// estimated for it, in every DVD quality: the encoder writes the rate it is given.
TEST_F(RealConverterTest, ADVDOfAStillPictureComesOutAtItsEstimatedSize) {
    constexpr double kDvdSeconds = 4.1;  // converted over 0 .. 4.0 s
    constexpr double kDvdRate = 25.0;
    for (const std::int32_t quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        TOutputParams params;
        params.OutputType = otDVD;
        params.TVStandard = 1;
        params.DVDQuality = quality;
        ASSERT_TRUE(params.FillEncParams());
        const ComPtr<CTestStream> still =
            CTestStream::Planar(kWidth, kHeight, 1, kDvdRate, [](INT, INT x, INT y) {
                // With x up to 159 and y up to 89 the values reach 199 and 144, so neither wraps
                // round in a BYTE.
                return Yuv{BYTE(40 + x), BYTE(100 + y / 2), BYTE(150)};
            });
        // The single frame is repeated to 102 frames: 4.1 * 25 is 102.5, and the cast drops the
        // half.
        still->RepeatTo(std::size_t(kDvdSeconds * kDvdRate));
        const QString output = folder.filePath(QStringLiteral("dvd%1.mpg").arg(quality));
        // Each quality gets its own recorder and converter, so counts do not carry over. The
        // recorder is declared first and therefore outlives the converter that reports to it.
        RunEvents run;
        TMediaConverter dvd;
        dvd.OnFinished = TNotifyEvent(&run, &RunEvents::Finished);
        dvd.OnFailed = TConvertFailedEvent(&run, &RunEvents::Failed);
        dvd.SetEncParams(params.EncParams);
        dvd.SetOutputFile(output);
        dvd.SetVideoStream(still.Get());
        dvd.SetAudioStream(Tone(48000, 2, kDvdSeconds).Get());
        dvd.Duration = kDvdSeconds;
        ASSERT_TRUE(dvd.Start());
        ASSERT_TRUE(RunLongUntil([&] { return run.Ended(); }));
        ASSERT_EQ(run.finishes, 1) << run.failureText.toStdString();
        // The estimate is asked for 4.0 s, the span that is converted, and not for the 4.1 s set
        // as Duration.
        const auto estimate = double(params.EstimateDVDSize(kDvdSeconds - 0.1));
        // Comparing the ratio with 1 makes the tolerance 3 percent of the estimate, whatever size
        // the quality leads to.
        EXPECT_NEAR(double(QFileInfo(output).size()) / estimate, 1.0, 0.03)
            << QFileInfo(output).size() << " bytes, " << estimate << " estimated";
    }
}

}  // namespace
