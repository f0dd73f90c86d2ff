/*
 * Tests the wrapper around the media converter against fakes that write each call they get into
 * one shared log. The fixture plugs the fakes in through the object factory, Make builds a wrapper
 * with an EventLog listening, and a test then compares the log of calls going down and the list of
 * events coming up with exact expected sequences. Reports are made on a separate thread and turn
 * into events once the main thread delivers its posted messages, so a test has to pump before it
 * looks at events. The factory must be set before a wrapper is built, and the wrapper must go
 * before the factory and the listener do.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "AppFixture.h"
#include "FakeConverter.h"
#include "output/MediaConverter.h"

namespace {

using fakeconverter::CallLog;
using fakeconverter::FakeCheck;
using fakeconverter::FakeConverter;
using fakeconverter::FakeWorld;
using fakeconverter::RecordingStream;

// Half of the 32 x 18 frame the tests feed in, so a preview that was not scaled shows up in its
// logged size.
constexpr int kPreviewWidth = 16;
constexpr int kPreviewHeight = 9;

// The wrapper's events as text, in the order they came.
struct EventLog {
    // Has no lock: the handlers are expected on the main thread, which also reads the list.
    std::vector<std::string> events;

    void Progress(TObject*, int progress) {
        events.push_back("progress " + std::to_string(progress));
    }
    // A missing picture is logged as an event of its own, so a test can tell an event without an
    // image from no event at all.
    void Preview(TObject*, PixImage* image) {
        events.push_back(image ? "preview " + std::to_string(DIGetWidth(image)) + "x" +
                                     std::to_string(DIGetHeight(image))
                               : "preview null");
    }
    void State(TObject*) { events.push_back("state"); }
    void Finished(TObject*) { events.push_back("finished"); }
    void Failed(TObject*, HRESULT hr, const QString& text) {
        // "0x", eight digits and the closing zero take 11 of the 16 bytes.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
        events.push_back(std::string("failed ") + code + " " + text.toStdString());
    }

    // The converter's events keep a pointer to this log, so the log must outlive the converter or
    // be detached from it first.
    void Listen(TMediaConverter& converter) {
        converter.OnProgress = TConvertProgressEvent(this, &EventLog::Progress);
        converter.OnPreview = TConvertPreviewEvent(this, &EventLog::Preview);
        converter.OnState = TNotifyEvent(this, &EventLog::State);
        converter.OnFinished = TNotifyEvent(this, &EventLog::Finished);
        converter.OnFailed = TConvertFailedEvent(this, &EventLog::Failed);
    }
};

class MediaConverterTest : public vcltest::AppTest {
protected:
    void SetUp() override { TMediaConverter::SetObjectFactory(&FakeWorld::Create); }

    void TearDown() override {
        // The wrapper is freed by hand here because events is declared after it and would
        // otherwise be destroyed first, leaving the wrapper with handlers on a dead object.
        wrapper.reset();
        TMediaConverter::SetObjectFactory(nullptr);
    }

    // The wrapper over the fakes, listened to, with the preview size set (unless asked not to)
    // and the log cleared.
    TMediaConverter& Make(bool previewSize = true) {
        // On a second call in the same test the new wrapper is built before the assignment frees
        // the old one, so calls of both can be in the log until it is cleared below.
        wrapper = std::make_unique<TMediaConverter>();
        events.Listen(*wrapper);
        if (previewSize) {
            EXPECT_TRUE(wrapper->SetPreviewSize(kPreviewWidth, kPreviewHeight));
        }
        world.log.clear();
        return *wrapper;
    }

    // Runs `reports` on a thread of its own, as the converter's thread makes them.
    static void OnConverterThread(const std::function<void()>& reports) {
        std::thread thread(reports);
        // Joining makes it fine for reports to capture the test's locals by reference, and means
        // that everything reported has been queued when this returns.
        thread.join();
    }

    static void DeliverPosted() {
        // Posted events are sent first, then the loop runs once without waiting, so the absence of
        // an event can be checked without a timeout.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The stream writes into the same log as the stages, so its seeks appear in order between
    // their calls.
    ComPtr<RecordingStream> Stream(const char* name, double seconds) {
        return ComPtr<RecordingStream>(new RecordingStream(name, seconds, world.log));
    }

    // Declared before the wrapper, so the log and the fakes are still there while the wrapper is
    // destroyed.
    FakeWorld world;
    std::unique_ptr<TMediaConverter> wrapper;
    EventLog events;
};

// Builds the wrapper directly, because Make would clear the creation calls that are compared here.
// The whole order is pinned, including that the callback is set before the converter is asked for
// anything else.
TEST_F(MediaConverterTest, CreationMakesTheStagesThenTheConverterThenTheCheck) {
    wrapper = std::make_unique<TMediaConverter>();
    EXPECT_EQ(world.log, (CallLog{"make AudioProcess", "make VideoSlider", "make VideoResizer",
                                  "make MediaConverter", "converter SetCallback",
                                  "converter GetEncParam", "converter QueryInterface video",
                                  "converter QueryInterface audio", "make CheckEncParams"}));
    EXPECT_NE(wrapper->Handle(), nullptr);
    EXPECT_FALSE(wrapper->Finished());
}

// The check may change the record it is given, so the wrapper must check a copy and give the
// converter pointers into storage that it keeps.
TEST_F(MediaConverterTest, EncoderParametersGoOverAsACheckedCopyThenTheStagesAreSet) {
    Make();
    TEncParams params{};
    params.Container = MakeFourCC("AVC ");
    params.VideoCodec = MakeFourCC("H264");
    params.Width = 320;
    params.Height = 180;
    params.FrameRate = 29.97;
    params.VideoBitrate = 1500000;
    params.AudioCodec = MakeFourCC("AAC ");
    params.SampleRate = 44100;
    params.Channels = 2;
    // Kept for two uses: proving the caller's record stays as it was, and building the record
    // expected after the check.
    const TEncParams original = params;

    ASSERT_TRUE(wrapper->SetEncParams(params));
    // The codes are four characters long, so "AVC " and "AAC " bring their own blank; that is why
    // two blanks stand before 6208.
    EXPECT_EQ(world.log, (CallLog{"check Check", "converter SetContainer AVC ",
                                  "converter SetStreamParams 2 H264 6248",
                                  "converter SetStreamParams 3 AAC  6208",
                                  "audio SetSampleRate 44100", "audio SetChannels 2",
                                  "slider SetFrameRate 29.97", "resizer SetSize 320 180",
                                  "resizer SetResizeStyle 0", "resizer SetInterpolation 0"}));
    EXPECT_EQ(std::memcmp(&params, &original, sizeof params), 0) << "the caller's record changed";

    // The caller's values plus the two fields the fake check fills in; the parts the converter
    // received must match this and not the unchecked original.
    TEncParams checked = original;
    checked.GopSize = FakeCheck::kGopSize;
    checked.BitsPerSample = FakeCheck::kBitsPerSample;
    const auto* bytes = reinterpret_cast<const BYTE*>(&checked);
    // Copied out now, but the bytes they point to are compared after the second hand-over, which
    // would show whether the first record was overwritten or freed.
    ASSERT_EQ(world.converter->descriptors.size(), 2u);
    const TEncStreamDesc video = world.converter->descriptors[0];
    const TEncStreamDesc audio = world.converter->descriptors[1];

    // The converter may keep the pointers: they stay valid after the record is handed over again.
    params.Width = 640;
    ASSERT_TRUE(wrapper->SetEncParams(params));
    EXPECT_EQ(std::memcmp(video.data, bytes + ENC_VIDEO_PART_OFFSET, ENC_VIDEO_PART_SIZE), 0);
    EXPECT_EQ(std::memcmp(audio.data, bytes + ENC_AUDIO_PART_OFFSET, ENC_AUDIO_PART_SIZE), 0);
    // Two descriptors per call, so index 2 is the video part of the second call. Reading it as a
    // whole record works because Width lies in the video part and that part begins the record.
    ASSERT_EQ(world.converter->descriptors.size(), 4u);
    EXPECT_EQ(static_cast<const TEncParams*>(world.converter->descriptors[2].data)->Width, 640);
}

// A stream with a length is rewound, passed through its stages and rewound again at the last
// output before the converter gets it. No stream and a stream of zero length end alike: the
// converter's input is set to null and the stages are left alone.
TEST_F(MediaConverterTest, StreamsReachTheConverterThroughTheStagesOrNotAtAll) {
    struct Case {
        const char* name;
        bool video;
        double seconds;  // below 0: no stream
        CallLog expected;
    };
    const Case cases[] = {
        {"video",
         true,
         10.0,
         {"source Seek 0", "slider SetInput source", "resizer SetInput slider output",
          "resizer output Seek 0", "converter video SetInput resizer output"}},
        {"no video", true, -1.0, {"converter video SetInput null"}},
        {"empty video", true, 0.0, {"converter video SetInput null"}},
        {"audio",
         false,
         10.0,
         {"source Seek 0", "audio SetInput source", "audio output Seek 0",
          "converter audio SetInput audio output"}},
        {"no audio", false, -1.0, {"converter audio SetInput null"}},
        {"empty audio", false, 0.0, {"converter audio SetInput null"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Make();
        // A negative length stands for a null pointer, while 0.0 makes a real stream that has
        // nothing in it.
        const ComPtr<RecordingStream> source =
            test.seconds < 0.0 ? ComPtr<RecordingStream>() : Stream("source", test.seconds);
        if (test.video) {
            wrapper->SetVideoStream(source.Get());
        } else {
            wrapper->SetAudioStream(source.Get());
        }
        EXPECT_EQ(world.log, test.expected);
    }
}

// The end of the range is the duration less 0.1 s: 10.0 gives 9.9 and 2.5 gives 2.4.
TEST_F(MediaConverterTest, StartConvertsTheProjectLessATenthOfASecond) {
    struct Case {
        double duration;
        const char* range;
    };
    for (const Case& test :
         {Case{10.0, "converter SetRange 0 9.9"}, Case{2.5, "converter SetRange 0 2.4"}}) {
        Make().Duration = test.duration;
        ASSERT_TRUE(wrapper->Start());
        // Start returns before the converter has been called, so the log is complete and free of a
        // competing writer only after this wait.
        wrapper->WaitForStart();
        EXPECT_EQ(world.log, (CallLog{test.range, "converter Start"}));

        world.log.clear();
        EXPECT_FALSE(wrapper->Start()) << "a second start while running";
        EXPECT_TRUE(world.log.empty());
        wrapper->Stop();
    }
}

// Opening the file and the encoders takes the converter a while: the window's thread hands it to a
// thread of its own, which gives way to the window (the run's threads it makes inherit that), and
// what comes next waits for the start to have reached the converter.
TEST_F(MediaConverterTest, TheConverterStartsOnAThreadOfItsOwnBelowTheCallersPriority) {
    // On Linux the nice value belongs to the thread, so the thread id is passed to read this
    // thread's own value.
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    struct Case {
        const char* name;
        std::function<void(TMediaConverter&)> next;
        const char* call;
    };
    const Case cases[] = {
        {"pause", [](TMediaConverter& converter) { converter.Pause(); }, "converter Pause"},
        {"resume", [](TMediaConverter& converter) { converter.Resume(); }, "converter Resume"},
        {"stop", [](TMediaConverter& converter) { converter.Stop(); }, "converter Stop"},
        {"freeing", [this](TMediaConverter&) { wrapper.reset(); }, "converter Stop"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Make().Duration = 10.0;
        // A default id means no thread, so a start that never reached the fake fails the check
        // below.
        world.converter->startThread = {};
        ASSERT_TRUE(wrapper->Start());
        // Called without WaitForStart on purpose: the log must show the start ahead of this call
        // because the wrapper itself waits for it.
        test.next(*wrapper);
        EXPECT_EQ(world.log, (CallLog{"converter SetRange 0 9.9", "converter Start", test.call}));
        EXPECT_NE(world.converter->startThread, std::thread::id());
        EXPECT_NE(world.converter->startThread, std::this_thread::get_id());
        // A higher nice value is a lower priority. The starting thread takes kConvertNice, unless
        // the caller is already nicer than that.
        EXPECT_EQ(world.converter->startNice, std::max(callerNice, kConvertNice));
        // The caller must keep its own priority; an ordinary process usually cannot lower a nice
        // value again once it is raised.
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);
    }
}

TEST_F(MediaConverterTest, PauseResumeAndStopGoToTheConverterAndAnswerFalseWithoutOne) {
    Make();
    EXPECT_TRUE(wrapper->Pause());
    EXPECT_TRUE(wrapper->Resume());
    EXPECT_TRUE(wrapper->Stop());
    EXPECT_EQ(world.log, (CallLog{"converter Pause", "converter Resume", "converter Stop"}));

    // Makes the factory fail for the converter, so the next wrapper exists without one and has to
    // refuse each request instead of calling through null.
    world.converterMissing = true;
    Make();
    EXPECT_FALSE(wrapper->Pause());
    EXPECT_FALSE(wrapper->Resume());
    EXPECT_FALSE(wrapper->Stop());
    EXPECT_FALSE(wrapper->SetOutputFile("/tmp/out.mp4"));
    // The path is remembered even though the call answered false.
    EXPECT_EQ(wrapper->OutputFile(), "/tmp/out.mp4");
}

// Each progress report gives a progress event and a preview event. Reports of an unknown kind or
// event give nothing, yet are answered with 1 like the others.
TEST_F(MediaConverterTest, ReportsBecomeEventsOnTheMainThreadAndNoPreviewFollowsTheEnd) {
    Make();
    FakeConverter& converter = *world.converter.Get();
    converter.SetFrame(32, 18, 81, 90, 240);
    std::vector<INT> answers;
    OnConverterThread([&] {
        answers.push_back(converter.ReportProgress(0));
        answers.push_back(converter.Report(CONVERT_KIND_EVENT, CONVERT_EVENT_STATE, nullptr));
    });
    // The thread has already ended, so the reports are queued by now and an event here would have
    // been raised on the wrong thread.
    EXPECT_TRUE(events.events.empty()) << "events before the main thread ran";
    ASSERT_TRUE(RunUntil([&] { return events.events.size() == 3; }));
    EXPECT_EQ(events.events, (std::vector<std::string>{"progress 0", "preview 16x9", "state"}));

    events.events.clear();
    OnConverterThread([&] {
        answers.push_back(converter.ReportProgress(5000));
        answers.push_back(converter.Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr));
        answers.push_back(converter.ReportProgress(10000));
        answers.push_back(converter.Report(7, 0, nullptr));
        answers.push_back(converter.Report(CONVERT_KIND_EVENT, 9, nullptr));
    });
    // The end is noted when it is reported, not when it is delivered. So the report of 5000, made
    // before the end but delivered after it, also comes with a null preview.
    EXPECT_TRUE(wrapper->Finished());
    DeliverPosted();
    EXPECT_EQ(events.events, (std::vector<std::string>{"progress 5000", "preview null", "finished",
                                                       "progress 10000", "preview null"}));
    // Two answers from the first thread and five from the second, the two unknown reports
    // included.
    EXPECT_EQ(answers, (std::vector<INT>(7, 1)));
    EXPECT_EQ(converter.holders, 0);
}

// Each case changes one thing about a good frame, and the two that change nothing in it vary the
// record pointer or the preview size. No refusal may leave the frame held.
TEST_F(MediaConverterTest, OnlyAHeldPlanarFrameWithASizeGivesAPreview) {
    enum class Record { Converter, Other, None };
    struct Case {
        const char* name;
        std::function<void(FakeConverter&)> change;
        Record record;
        bool previewSize;
        bool preview;
    };
    const auto keep = [](FakeConverter&) {};
    const Case cases[] = {
        {"planar 4:2:0", keep, Record::Converter, true, true},
        {"odd size", [](FakeConverter& c) { c.SetFrame(33, 19, 81, 90, 240); }, Record::Converter,
         true, true},
        {"bitmap layout", [](FakeConverter& c) { c.sample.planar.layout = SAMPLE_LAYOUT_BITMAP; },
         Record::Converter, true, false},
        {"sound", [](FakeConverter& c) { c.sample.kind = SAMPLE_KIND_AUDIO; }, Record::Converter,
         true, false},
        {"no width", [](FakeConverter& c) { c.sample.planar.width = 0; }, Record::Converter, true,
         false},
        {"no height", [](FakeConverter& c) { c.sample.planar.height = 0; }, Record::Converter, true,
         false},
        {"no plane", [](FakeConverter& c) { c.sample.planar.v = nullptr; }, Record::Converter, true,
         false},
        {"no sample", [](FakeConverter& c) { c.hasSample = false; }, Record::Converter, true,
         false},
        {"another record", keep, Record::Other, true, false},
        {"no record", keep, Record::None, true, false},
        {"no preview size", keep, Record::Converter, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Make(test.previewSize);
        FakeConverter& converter = *world.converter.Get();
        converter.hasSample = true;
        converter.holds = 0;
        converter.SetFrame(32, 18, 81, 90, 240);  // red
        test.change(converter);
        // Same contents at another address: the wrapper has to recognise the converter's record by
        // its pointer, not by what is in it.
        ConverterFrameRecord other = converter.record;
        void* record = test.record == Record::Converter ? static_cast<void*>(&converter.record)
                       : test.record == Record::Other   ? static_cast<void*>(&other)
                                                        : nullptr;
        PixImage* preview = wrapper->ConvertPreviewFrame(record);
        EXPECT_EQ(converter.holders, 0);
        // The frame is held for the converter's own record even when it then proves unusable, and
        // a foreign or null record is turned away before any hold.
        EXPECT_EQ(converter.holds > 0, test.record == Record::Converter);
        ASSERT_EQ(preview != nullptr, test.preview);
        if (!preview) continue;
        EXPECT_EQ(DIGetWidth(preview), kPreviewWidth);
        EXPECT_EQ(DIGetHeight(preview), kPreviewHeight);
        // Row 9 / 2 = 4 and column 8 give pixel 4 x 16 + 8 = 72, which at four bytes a pixel is
        // byte 288.
        const BYTE* centre = PixBits(preview) + ((kPreviewHeight / 2) * kPreviewWidth + 8) * 4;
        // The limits leave room for rounding in the colour conversion and the scaling, but still
        // catch swapped red and blue.
        EXPECT_LT(centre[0], 40);   // blue
        EXPECT_LT(centre[1], 40);   // green
        EXPECT_GT(centre[2], 215);  // red
        EXPECT_EQ(centre[3], 255);
    }
}

// However a run fails, the listener gets exactly one event, the run counts as finished and later
// frames give no preview. The text comes from the converter's report if there is one, otherwise
// from the wrapper.
TEST_F(MediaConverterTest, AFailedRunFinishesAndRaisesOnFailedOnce) {
    struct Case {
        const char* name;
        std::function<void(FakeWorld&, TMediaConverter&)> run;
        bool missing = false;
        const char* expected;
    };
    const auto reportTwice = [](FakeWorld& world, TMediaConverter&) {
        OnConverterThread([&] {
            for (int time = 0; time < 2; ++time)
                world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED,
                                        &world.converter->failure);
        });
    };
    // A start refused at once, and one the converter refuses on the starting thread.
    const auto start = [](FakeWorld&, TMediaConverter& converter) {
        EXPECT_FALSE(converter.Start());
    };
    const auto failingStart = [](FakeWorld&, TMediaConverter& converter) {
        EXPECT_TRUE(converter.Start());
        // The refusal happens on the starting thread, so its event may not be queued before this
        // wait ends.
        converter.WaitForStart();
    };
    const Case cases[] = {
        {"failure report", reportTwice, false, "failed 0x80070005 Cannot open out.mp4"},
        {"failing start that reports",
         [&](FakeWorld& world, TMediaConverter& converter) {
             world.converter->startResult = static_cast<HRESULT>(0x80070005);
             world.converter->reportOnFailedStart = true;
             failingStart(world, converter);
         },
         false, "failed 0x80070005 Cannot open out.mp4"},
        {"failing start without a report",
         [&](FakeWorld& world, TMediaConverter& converter) {
             world.converter->startResult = E_FAIL;
             failingStart(world, converter);
         },
         false, "failed 0x80004005 The converter does not start"},
        {"refused range",
         [&](FakeWorld& world, TMediaConverter& converter) {
             // 0.1 s less the tenth leaves an empty range, which is refused inside Start, so Start
             // itself answers false.
             converter.Duration = 0.1;
             start(world, converter);
         },
         false, "failed 0x80070057 The converter refuses the range 0 to 0.0 s"},
        {"no converter", start, true, "failed 0x80040111 The converter cannot be made"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        world.converterMissing = test.missing;
        Make().Duration = 10.0;
        events.events.clear();
        FakeConverter& converter = *world.converter.Get();
        converter.startResult = S_OK;
        converter.reportOnFailedStart = false;
        converter.failure.hr = static_cast<HRESULT>(0x80070005);
        // The size of the literal counts bytes and includes its closing zero, so the text is
        // terminated.
        std::memcpy(converter.failure.text, u"Cannot open out.mp4", sizeof u"Cannot open out.mp4");
        converter.SetFrame(32, 18, 81, 90, 240);
        test.run(world, *wrapper);
        DeliverPosted();
        EXPECT_EQ(events.events, (std::vector<std::string>{test.expected}));
        EXPECT_TRUE(wrapper->Finished());
        // The record and its frame are good here, so the null comes from the failed run alone.
        EXPECT_EQ(wrapper->ConvertPreviewFrame(&converter.record), nullptr);
    }
}

// Reports still in the queue must not reach a wrapper that is gone, nor the listener it had.
TEST_F(MediaConverterTest, FreeingDropsTheQueuedReportsAndGivesBackEveryReference) {
    Make();
    FakeConverter& converter = *world.converter.Get();
    wrapper->SetVideoStream(Stream("video", 10.0).Get());
    wrapper->SetAudioStream(Stream("sound", 10.0).Get());
    OnConverterThread([&] {
        converter.ReportProgress(100);
        converter.Report(CONVERT_KIND_EVENT, CONVERT_EVENT_STATE, nullptr);
        converter.Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
        converter.Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED, &converter.failure);
    });
    // Taken now because the wrapper cannot be asked for it after it is freed.
    const HWND receiver = wrapper->Handle();
    TMsg queued;
    // Looks without removing, which proves that reports are waiting and leaves them there for the
    // freeing to drop.
    ASSERT_TRUE(PeekMessage(&queued, receiver, 0, 0, PM_NOREMOVE));
    world.log.clear();

    wrapper.reset();
    EXPECT_EQ(world.log, (CallLog{"converter Stop"}));
    EXPECT_FALSE(PeekMessage(&queued, receiver, 0, 0, PM_NOREMOVE));
    DeliverPosted();
    EXPECT_TRUE(events.events.empty());
    // One reference is left on each object, the one the fake world holds; a higher count would
    // mean the wrapper leaked one.
    EXPECT_EQ(world.converter->RefCount(), 1);
    EXPECT_EQ(world.check->RefCount(), 1);
    EXPECT_EQ(world.audioProcess->RefCount(), 1);
    EXPECT_EQ(world.videoSlider->RefCount(), 1);
    EXPECT_EQ(world.videoResizer->RefCount(), 1);
}

}  // namespace
