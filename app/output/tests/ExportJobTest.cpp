// The export job over the converter, DVD helper and disc library fakes, heard through a listener
// that writes down what it hears: the order of the steps and the end, a listener stopping the job
// between steps, a failure ending it as a failure with the output file left as it was, and the
// burner's questions going to the listener or, unanswered, to the prompt the burner had before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "FakeConverter.h"
#include "FakeDVDHelper.h"
#include "FakeDiscora.h"
#include "output/ExportJob.h"

namespace {

using fakeconverter::FakeWorld;
using Lines = std::vector<std::string>;

const char* FailureName(TExportFailure failure) {
    switch (failure) {
        case TExportFailure::Convert:
            return "convert";
        case TExportFailure::Cancelled:
            return "cancelled";
        case TExportFailure::Burn:
            return "burn";
        default:
            return "other";
    }
}

// What the job told, as text; StepDone answers false at `stopAfter`.
struct Recorder : IExportListener {
    void StepStarted(TExportStep step) override { heard.push_back("start " + Number(step)); }
    bool StepDone(TExportStep step) override {
        heard.push_back("done " + Number(step));
        return step != stopAfter;
    }
    void BuildFinished(std::int32_t value) override {
        heard.push_back("built " + std::to_string(value));
    }
    std::optional<TBurnPromptAnswer> DiscQuestion(const QString& key, TBurnPromptButtons,
                                                  TBurnPromptIcon) override {
        heard.push_back("asked " + key.toStdString());
        return answers ? std::optional(TBurnPromptAnswer::Retry) : std::nullopt;
    }
    bool BurnAgain(const QString& error) override {
        heard.push_back("again " + error.toStdString());
        const bool again = !burnAgain.empty() && burnAgain.front();
        if (!burnAgain.empty()) burnAgain.erase(burnAgain.begin());
        return again;
    }
    bool GoOn() override {
        if (goOns < 0) return true;
        heard.push_back("go on?");
        return goOns-- != 0;
    }
    void Finished() override { heard.push_back("finished"); }
    void Failed(const TExportEnd& end) override {
        heard.push_back(std::string("failed ") + FailureName(end.Failure) + " " +
                        end.Text.toStdString());
    }
    static std::string Number(TExportStep step) { return std::to_string(int(step)); }

    Lines heard;
    std::optional<TExportStep> stopAfter;
    bool answers = false;
    std::vector<bool> burnAgain;  // the answers to "burn again?", No once they run out
    int goOns = -1;  // the Yes answers to "go on?" before a No; -1: Yes always, unheard
};

class ExportJobTest : public vcltest::AppTest {
protected:
    void SetUp() override {
        TMediaConverter::SetObjectFactory(&FakeWorld::Create);
        fakediscora::Reset();
        SetJQBurnerDiscora(&fakediscora::Functions());
        fakedvd::Current() = &helper;
        ASSERT_TRUE(QDir().mkpath(scratch.filePath(QStringLiteral("dvd"))));
    }
    void TearDown() override {
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
        fakedvd::Current() = nullptr;
        TMediaConverter::SetObjectFactory(nullptr);
    }

    QString Path(const char* name) const { return scratch.filePath(QLatin1String(name)); }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
    // A DVD job of the fakes, with an image and without a burn, unless `image` says otherwise.
    TExportSettings DVD(bool image = true) const {
        TExportSettings settings;
        settings.OutputType = otDVD;
        settings.OutputFile = Path("dvd/Slide.mpg");
        settings.Duration = 10.0;
        settings.DiscFolder = Path("dvd/DVD");
        settings.ImageFile = Path("dvd/DVD.iso");
        settings.VolumeLabel = QStringLiteral("Label");
        settings.CreateImage = image;
        return settings;
    }
    // Starts the job, lets the converter write `bytes` and finish, and waits for the end.
    void Convert(TExportJob& job, const QByteArray& bytes) {
        job.SetListener(&recorder);
        job.Start();
        job.Converter()->WaitForStart();
        Write(job.Converter()->OutputFile(), bytes);
        world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
        RunUntil([&] { return !job.Running(); });
    }

    // Everything in the DVD output's folder, folders included.
    QStringList DVDFolderEntries() const {
        return QDir(Path("dvd"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir scratch;
    FakeWorld world;
    fakedvd::FakeHelper helper;
    Recorder recorder;
};

TEST_F(ExportJobTest, StepsComeInOrderAndAListenerMayStopTheJobBetweenThem) {
    struct Case {
        const char* name;
        std::optional<TExportStep> stopAfter;
        Lines heard;
        bool imageWritten;
    } const cases[] = {
        {"to the end",
         std::nullopt,
         {"start 1", "done 1", "start 3", "built 0", "done 3", "start 4", "done 4", "finished"},
         true},
        {"stopped after the folder",
         TExportStep::DVDFiles,
         {"start 1", "done 1", "start 3", "built 0", "done 3", "failed cancelled "},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakediscora::Reset();
        QDir(Path("dvd")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("dvd")));
        recorder = Recorder{};
        recorder.stopAfter = c.stopAfter;
        TExportJob job(DVD(), &fakedvd::Create);
        Convert(job, "mpeg");
        EXPECT_EQ(recorder.heard, c.heard);
        const Lines log = fakediscora::Log();
        EXPECT_EQ(std::any_of(log.begin(), log.end(),
                              [](const std::string& line) { return line.rfind("image ", 0) == 0; }),
                  c.imageWritten);
        // The MPEG file goes once the folder is built, and no temporary file stays beside it.
        EXPECT_EQ(QDir(Path("dvd")).entryList(QDir::Files), QStringList{})
            << QDir(Path("dvd")).entryList(QDir::Files).join(u',').toStdString();
    }
}

// A DVD's MPEG file is what the folder is built from, under its temporary name: it goes with the
// built folder, and only a failed build puts it in the output's place (with the helper's records
// beside the folder), so the DVD can be authored again without converting.
TEST_F(ExportJobTest, TheMpegFileKeepsItsTemporaryNameUnlessTheBuildFails) {
    struct Case {
        const char* name;
        HRESULT buildResult;
        QStringList left;
    } const cases[] = {
        {"built", S_OK, {"DVD"}},
        {"failed", E_FAIL, {"DVD.dvdauthor.log", "DVD.dvdauthor.xml", "Slide.mpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Path("dvd")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("dvd")));
        helper.log.clear();
        helper.buildResult = c.buildResult;
        TExportJob job(DVD(false), &fakedvd::Create);
        Convert(job, "mpeg");
        const std::string title =
            "AddTitle " + DVD().OutputFile.toStdString() + ".~" + std::to_string(::getpid()) + ".";
        EXPECT_EQ(std::count_if(helper.log.begin(), helper.log.end(),
                                [&](const std::string& line) { return line.rfind(title, 0) == 0; }),
                  1)
            << ::testing::PrintToString(helper.log);
        EXPECT_EQ(DVDFolderEntries(), c.left);
    }
    EXPECT_EQ(Read(Path("dvd/Slide.mpg")), "mpeg");
}

// A listener that says No to going on stops a DVD step as it starts or from its progress: the job
// ends cancelled there, and what the step made so far goes (the MPEG file with a stopped build,
// the partial image), while what the steps before it made stays.
TEST_F(ExportJobTest, AListenerStopsADVDStepAsItStartsOrFromItsProgress) {
    const std::string aborted = "built " + std::to_string(E_ABORT);
    struct Case {
        const char* name;
        int goOns;
        Lines tail;  // what was heard from the step stopped on
        QStringList left;
        std::int32_t imageResult;  // the disc library's last result: the image write's
    } const cases[] = {
        {"the build as it starts", 0, {"start 3", "go on?", "failed cancelled "}, {}, 0},
        {"the build from its progress",
         1,
         {"start 3", "go on?", "go on?", "failed cancelled ", aborted},
         {},
         0},
        {"the image as it starts", 2, {"start 4", "go on?", "failed cancelled "}, {"DVD"}, 0},
        {"the image from its progress",
         3,
         {"start 4", "go on?", "go on?", "failed cancelled "},
         {"DVD"},
         DiscoraCancelled},
        {"the burn as it starts", 4, {"start 5", "go on?", "failed cancelled "}, {"DVD"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakediscora::Reset();
        JQBurner()->SetDevice(QStringLiteral("E:"));
        QDir(Path("dvd")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("dvd")));
        recorder = Recorder{};
        recorder.goOns = c.goOns;
        TExportSettings settings = DVD(true);
        settings.Burn = true;
        TExportJob job(settings, &fakedvd::Create);
        Convert(job, "mpeg");
        const std::string started = c.tail.front();
        const auto from = std::find(recorder.heard.begin(), recorder.heard.end(), started);
        EXPECT_EQ(Lines(from, recorder.heard.end()), c.tail)
            << ::testing::PrintToString(recorder.heard);
        EXPECT_EQ(DVDFolderEntries(), c.left);
        EXPECT_EQ(JQBurner()->LastResult.load(), c.imageResult);
        const Lines log = fakediscora::Log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("burn ", 0) == 0;
        }));
    }
}

// A burn whose drive reported an error is no success, even when the disc library reports the
// burn's end afterwards: the listener is asked whether to burn again with the burner's message,
// and No ends the job as a failed burn with that message; Yes burns again once the failed burn's
// thread has ended.
TEST_F(ExportJobTest, ABurnThatReportedAnErrorFailsWithTheBurnersMessage) {
    const std::string error = TDVDBuilder::BurnErrorText(DiscoraWriteFailed).toStdString();
    ASSERT_FALSE(error.empty());
    struct Case {
        const char* name;
        std::vector<bool> burnAgain;
        Lines heard;
    } const cases[] = {
        {"not again", {false}, {"start 5", "again " + error, "failed burn " + error}},
        {"again", {true}, {"start 5", "again " + error, "start 5", "done 5", "finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakediscora::Reset();
        QDir(Path("dvd")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Path("dvd")));
        {
            std::lock_guard lock(fakediscora::Fake().lock);
            fakediscora::Fake().script.blockBurn = true;
        }
        JQBurner()->SetDevice(QStringLiteral("E:"));
        recorder = Recorder{};
        recorder.burnAgain = c.burnAgain;
        TExportSettings settings = DVD(false);
        settings.Burn = true;
        TExportJob job(settings, &fakedvd::Create);
        job.SetListener(&recorder);
        job.Start();
        job.Converter()->WaitForStart();
        Write(job.Converter()->OutputFile(), "mpeg");
        world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
        ASSERT_TRUE(RunUntil([&] { return job.Step() == TExportStep::Burning; }));
        ASSERT_TRUE(fakediscora::WaitForBlockedBurn());
        // The drive's error comes while the burn runs; the library still ends the burn well.
        JQBurner()->LastResult.store(DiscoraWriteFailed);
        fakediscora::ReleaseBurn();
        ASSERT_TRUE(RunUntil([&] { return !job.Running(); }));
        const auto burning = std::find(recorder.heard.begin(), recorder.heard.end(), "start 5");
        EXPECT_EQ(Lines(burning, recorder.heard.end()), c.heard)
            << ::testing::PrintToString(recorder.heard);
    }
}

// A failed conversion is the job's failure: the file it was to replace stays as it was, and the
// partial file goes.
TEST_F(ExportJobTest, AFailedConversionEndsAsAFailureLeavingTheOldFile) {
    TExportSettings settings;
    settings.OutputFile = Path("movie.mp4");
    settings.Duration = 10.0;
    Write(settings.OutputFile, "old movie");
    TExportJob job(settings);
    job.SetListener(&recorder);
    job.Start();
    job.Converter()->WaitForStart();
    const QString partial = job.Converter()->OutputFile();
    EXPECT_NE(partial, settings.OutputFile);
    Write(partial, "half");
    ConverterFailure failure{sizeof(ConverterFailure), E_FAIL, {}};
    std::u16string_view(u"disk full").copy(failure.text, std::size(failure.text) - 1);
    world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED, &failure);
    RunUntil([&] { return !job.Running(); });
    EXPECT_EQ(recorder.heard, (Lines{"start 1", "failed convert disk full"}));
    EXPECT_EQ(Read(settings.OutputFile), "old movie");
    EXPECT_FALSE(QFileInfo::exists(partial));
}

// The converter's end hands the converted file to a flush that waits for the disk: the output
// keeps its old file until the flush has ended and the main thread has put the new one in its
// place, then the job finishes. A cancel or the job's end meanwhile waits for the flush and leaves
// the old file as it was, with no temporary file beside it.
TEST_F(ExportJobTest, TheConvertedFileTakesTheOutputsPlaceOnlyOnceFlushed) {
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<TExportJob>&)> meanwhile;
        Lines heard;
        const char* file;
    };
    const Case cases[] = {
        {"left to end",
         [this](std::unique_ptr<TExportJob>& job) {
             ASSERT_TRUE(RunUntil([&] { return !job->Running(); }));
         },
         {"start 1", "done 1", "finished"},
         "new movie"},
        {"cancelled",
         [](std::unique_ptr<TExportJob>& job) { job->Cancel(); },
         {"start 1", "failed cancelled "},
         "old movie"},
        {"freed", [](std::unique_ptr<TExportJob>& job) { job.reset(); }, {"start 1"}, "old movie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder{};
        TExportSettings settings;
        settings.OutputFile = Path("movie.mp4");
        settings.Duration = 10.0;
        Write(settings.OutputFile, "old movie");
        auto job = std::make_unique<TExportJob>(settings);
        job->SetListener(&recorder);
        job->Start();
        job->Converter()->WaitForStart();
        Write(job->Converter()->OutputFile(), "new movie");
        // The converter's end as its event delivers it.
        job->Converter()->OnFinished(job->Converter());
        EXPECT_TRUE(job->Running());
        EXPECT_EQ(recorder.heard, (Lines{"start 1"}));
        EXPECT_EQ(Read(settings.OutputFile), "old movie");
        c.meanwhile(job);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(recorder.heard, c.heard);
        EXPECT_EQ(Read(settings.OutputFile), c.file);
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{"movie.mp4"});
        job.reset();
    }
}

// While a DVD job lives the burner's questions reach its listener; those it leaves go to the
// prompt the burner had, which the job puts back when it goes.
TEST_F(ExportJobTest, DiscQuestionsGoToTheListenerElseToThePromptBefore) {
    Lines before;
    const TBurnPrompt previous = [&](const QString& key, TBurnPromptButtons, TBurnPromptIcon) {
        before.push_back(key.toStdString());
        return TBurnPromptAnswer::Cancel;
    };
    JQBurner()->Prompt = previous;
    {
        TExportJob job(DVD(false));
        job.SetListener(&recorder);
        for (const bool answers : {true, false}) {
            recorder.answers = answers;
            EXPECT_EQ(
                JQBurner()->Prompt(QStringLiteral("INF_InsertDisc"),
                                   TBurnPromptButtons::RetryCancel, TBurnPromptIcon::Exclamation),
                answers ? TBurnPromptAnswer::Retry : TBurnPromptAnswer::Cancel);
        }
        EXPECT_EQ(JQBurner()->OwnerWindow != nullptr, true);
    }
    EXPECT_EQ(recorder.heard, (Lines{"asked INF_InsertDisc", "asked INF_InsertDisc"}));
    EXPECT_EQ(before, Lines{"INF_InsertDisc"});
    EXPECT_EQ(JQBurner()->OwnerWindow, nullptr);
    JQBurner()->Prompt(QStringLiteral("INF_After"), TBurnPromptButtons::RetryCancel,
                       TBurnPromptIcon::Exclamation);
    EXPECT_EQ(before, (Lines{"INF_InsertDisc", "INF_After"}));
}

}  // namespace
