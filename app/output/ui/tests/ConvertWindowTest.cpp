// The conversion progress window over the back end's fakes (converter, DVD helper, disc library)
// and an uploader of its own: the step layout and the total formula, the preview copy, each
// mode's continuation and end, pause and cancel, closing during the DVD steps, and every failure
// ending with Cancel, its message and no half-made file.
//
// QUELLARY_SHOTS=<folder> also saves the window converting, finished and failed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "AppFixture.h"
#include "FakeConverter.h"
#include "FakeDVDHelper.h"
#include "FakeDiscora.h"
#include "FakeUploader.h"
#include "ScratchApp.h"
#include "core/OperBase.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ExportJob.h"
#include "output/MediaConverter.h"
#include "output/OutputParams.h"
#include "output/ui/RecordedOutputActions.h"
#include "output/ui/frmConvert.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/Patience.h"
#include "testsupport/RunProgram.h"
#include "testsupport/TestCertificates.h"
#include "upload/SendoraerEx.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace {

using fakeconverter::FakeWorld;
using fakeuploader::FakeUploader;
using testsupport::kPatience;

class ConvertWindowTest : public vcltest::AppTest {
protected:
    void SetUp() override {
        const QString home = scratch.filePath(QStringLiteral("home/"));
        const QString program = scratch.filePath(QStringLiteral("program/"));
        app = shelltest::MakeScratchApp(home, program, QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        shelltest::UseSkin(QStringLiteral(SKIN_FOLDER));
        ASSERT_GE(LoadLanguages(program + QStringLiteral("Languages/*.xml")), 2);
        ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
        ClearMessageBoxAnswers();

        TMediaConverter::SetObjectFactory(&FakeWorld::Create);
        fakediscora::Reset();
        SetJQBurnerDiscora(&fakediscora::Functions());
        fakedvd::Current() = &helper;
        fakeuploader::Current() = &uploader;
        TConvertServices services;
        services.Connected = [this] { return online; };
        services.MakeUploader = [](const TYouTube& site) {
            return std::make_unique<TSendoraerEx>(
                TUploadService{site.DeveloperKey, site.LoginUrl, site.UploadUrl},
                fakeuploader::FakeUploaderExports());
        };
        services.DVDHelperFactory = &fakedvd::Create;
        services.ShutDown = [this] { actions << QStringLiteral("shutdown"); };
        services.Share = [this](const QString& first, const QString& second) {
            actions << QStringLiteral("share ") + first + u' ' + second;
        };
        SetConvertServices(services);
        auto recorded = std::make_unique<TRecordedOutputActions>();
        recorded->OnAction = [this](const QString& line) { actions << line; };
        desktop = recorded.get();
        SetOutputActions(std::move(recorded));

        output = std::make_unique<TOutput>(*App->PathMgr);
        output->HasVideo = true;
        NewSettings();
    }
    void TearDown() override {
        Finish();
        job.reset();
        output.reset();
        SetConvertServices(DefaultConvertServices());
        SetOutputActions(nullptr);
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
        fakedvd::Current() = nullptr;
        fakeuploader::Current() = nullptr;
        TMediaConverter::SetObjectFactory(nullptr);
        ClearMessageBoxAnswers();
        app.reset();
        App = nullptr;
    }

    QString Path(const QString& name) const { return scratch.filePath(name); }
    static void WriteBytes(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
    }

    // Settings of a ten-second project for the next job.
    void NewSettings() {
        settings = TExportSettings{};
        settings.Duration = 10.0;
    }
    // The job of the settings, as the output page makes it.
    void NewJob() {
        job = std::make_unique<TExportJob>(settings, ConvertServices().DVDHelperFactory);
    }
    // The file the converter writes into (beside the output, under a temporary name).
    QString ConverterFile() const { return job->Converter()->OutputFile(); }

    // A Local Files output converting into out/movie.mp4.
    void UseFile() {
        output->OutputType = otFile;
        SetOutputFile(Path(QStringLiteral("out/movie.mp4")));
    }
    void UseDevice() {
        output->OutputType = otDevice;
        SetOutputFile(Path(QStringLiteral("out/phone.mp4")));
    }
    // A video-site output converting into the temp folder's YouTube.mp4.
    void UseSite() {
        output->OutputType = otYouTube;
        output->YouTube->Account = QStringLiteral("someone");
        output->YouTube->Title.clear();
        output->YouTube->Tags = QStringLiteral("trip, lake");
        output->YouTube->CategoryTerm = QStringLiteral("Travel");
        output->YouTube->PersonalMovie = true;
        settings.Site = output->YouTube.get();
        SetOutputFile(output->YouTube->GetTempOutputFile());
    }
    // A DVD output converting into dvd/Slide.mpg, with an image file and a burn when asked.
    void UseDVD(bool image, bool burn) {
        output->OutputType = otDVD;
        output->DVD->DVDFolder = Path(QStringLiteral("dvd/"));
        output->DVD->CreateISO = image;
        output->DVD->BurnToDVD = burn;
        QDir().mkpath(output->DVD->DVDFolder);
        // The page names a folder that holds nothing yet: an earlier case's DVD goes.
        QDir(Path(QStringLiteral("dvd/DVD"))).removeRecursively();
        SetOutputFile(output->DVD->GetOutputFile());
        JQBurner()->SetDevice(QStringLiteral("E:"));
        settings.DiscFolder = Path(QStringLiteral("dvd/DVD"));
        settings.VolumeLabel = QStringLiteral("Label");
        settings.ImageFile = Path(QStringLiteral("dvd/disc.iso"));
        settings.CreateImage = image;
        settings.Burn = burn;
    }
    // The output's folder exists, as the page makes sure.
    void SetOutputFile(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        outputFile = path;
        settings.OutputType = output->OutputType;
        settings.OutputFile = path;
    }

    // The converter's reports as its thread posts them.
    void ConvertTo(int progress) { world.converter->ReportProgress(progress); }
    void ConvertFinished() {
        WriteBytes(ConverterFile());
        world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
    }
    void ConvertFailed(const char16_t* text) {
        ConverterFailure failure{sizeof(ConverterFailure), E_FAIL, {}};
        std::u16string_view(text).copy(failure.text, std::size(failure.text) - 1);
        world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FAILED, &failure);
    }

    // Runs the window: `script` runs inside its modal loop once the conversion started; the
    // answer is the window's result. A script that leaves the window open fails the test.
    int Run(const std::function<void(TfrmConvert&)>& script) {
        QPointer<TfrmConvert> shown = CreateSkinned<TfrmConvert>(Application);
        window = shown;
        NewJob();
        shown->Setup(job.get(), output.get());
        shown->pbStep->OnChange = TNotifyEvent(this, &ConvertWindowTest::StepChanged);
        shown->pbTotal->OnChange = TNotifyEvent(this, &ConvertWindowTest::TotalChanged);
        Later([&] {
            if (!RunUntil([&] {
                    return shown &&
                           (shown->State() != csFinished || shown->ModalResult() != mrNone);
                }))
                return;
            script(*shown);
            if (shown && shown->ModalResult() == mrNone && shown->Visible()) {
                ADD_FAILURE() << "the window is still open in state " << int(shown->State());
                delete shown.data();
            }
        });
        const int result = shown->ShowModal();
        return result;
    }
    // Frees the window of the last run, as RunConvertDialog does, then its job, as the page does.
    void Finish() {
        delete window.data();
        job.reset();
    }
    // Each total position: "state step total"; and each new heading: "state heading".
    void TotalChanged(TObject*) {
        steps << QStringLiteral("%1 %2 %3")
                     .arg(int(window->State()))
                     .arg(window->pbStep->Position())
                     .arg(window->pbTotal->Position());
        const QString heading = QStringLiteral("%1 %2")
                                    .arg(int(window->State()))
                                    .arg(window->lblDescription->Caption());
        if (headings.isEmpty() || headings.last() != heading) headings << heading;
    }
    // Tries to close the window whenever a DVD step moves.
    void StepChanged(TObject*) {
        if (closeDuringSteps && window->State() == csBurning && !closeTries.contains("5"))
            Shot(*window, "burning.png");
        if (closeDuringSteps && window->State() >= csDVDFiles) {
            window->Close();
            closeTries << QString::number(int(window->State()));
        }
    }
    // The texts of the boxes shown, with their flags.
    static QStringList Boxes() {
        QStringList boxes;
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes())
            boxes << QStringLiteral("%1 %2").arg(box.Flags).arg(box.Text);
        return boxes;
    }
    static QString LangText(const char* key, const QString& argument = QString()) {
        return FormatLangText(QString::fromLatin1(key), {argument});
    }
    void Shot(TfrmConvert& form, const char* name) {
        if (const char* shots = std::getenv("QUELLARY_SHOTS"))
            form.grab().save(QString::fromLocal8Bit(shots) + u'/' + QLatin1String(name));
    }

    QTemporaryDir scratch;
    std::unique_ptr<TApp> app;
    FakeWorld world;
    fakedvd::FakeHelper helper;
    FakeUploader uploader;
    bool online = true;
    std::unique_ptr<TOutput> output;
    TExportSettings settings;
    std::unique_ptr<TExportJob> job;
    QString outputFile;
    QPointer<TfrmConvert> window;
    TRecordedOutputActions* desktop = nullptr;
    QStringList actions;
    QStringList steps;
    QStringList headings;
    bool closeDuringSteps = false;
    QStringList closeTries;
};

TEST_F(ConvertWindowTest, TheTotalIsTheStepsShareAndAFullSharePerCompletedStep) {
    struct Case {
        int step, count, completed, total;
    } const cases[] = {
        {37, 1, 0, 37}, {50, 2, 0, 25}, {50, 2, 1, 75},   {30, 4, 1, 33},
        {50, 4, 2, 62}, {50, 4, 3, 87}, {100, 4, 3, 100}, {100, 3, 2, 99},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TotalProgress(c.step, c.count, c.completed, 100), c.total)
            << c.step << " of " << c.count << " after " << c.completed;
}

TEST_F(ConvertWindowTest, OneStepHasNoTotalBarAndFinishesWithTheChosenAction) {
    UseFile();
    const int result = Run([&](TfrmConvert& form) {
        EXPECT_EQ(form.StepCount(), 1);
        EXPECT_FALSE(form.lblTotal->Visible());
        EXPECT_FALSE(form.pbTotal->Visible());
        EXPECT_EQ(form.lblStep->Top(), 52);
        EXPECT_EQ(form.pbStep->Top(), form.lblStep->Top() + form.lblStep->Height() + 6);
        EXPECT_EQ(form.ClientHeight(), 149);
        EXPECT_FALSE(form.lblUrl->Visible());
        EXPECT_GE(form.cbFinished->Left(), form.lblFinishdo->Left() + form.lblFinishdo->Width());
        EXPECT_EQ(form.cbFinished->ItemIndex(), faSound);
        EXPECT_EQ(form.lblStep->Caption(), QStringLiteral("Step: Converting the video"));
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Creating movie..."));
        EXPECT_EQ(form.btnOk->Caption(), QStringLiteral("Pause"));
        EXPECT_EQ(form.ResultFolder(), Path(QStringLiteral("out/")));

        world.converter->SetFrame(64, 36, 81, 90, 240);  // red
        ConvertTo(4949);
        ASSERT_TRUE(RunUntil([&] { return form.Preview() != nullptr; }));
        EXPECT_EQ(form.pbStep->Position(), 49);
        EXPECT_TRUE(form.pbPreview->Visible());
        EXPECT_FALSE(form.imgPreview->Visible());
        ASSERT_EQ(form.Preview()->Width(), 176);
        ASSERT_EQ(form.Preview()->Height(), 99);
        const QImage painted = form.pnlPreview->grab().toImage();
        const QColor centre = painted.pixelColor(88, 50);
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.blue(), 60);
        Shot(form, "convert.png");

        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
        EXPECT_EQ(form.pbStep->Position(), 100);
        EXPECT_EQ(form.lblStep->Caption(), QStringLiteral("Step: Completed"));
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Your movie is ready"));
        EXPECT_EQ(form.imgPreview->SkinName(), QStringLiteral("ImgTaskFinish"));
        EXPECT_TRUE(form.imgPreview->Visible());
        EXPECT_EQ(form.btnOk->Caption(), QStringLiteral("Open Folder"));
        EXPECT_EQ(form.btnCancel->Caption(), QStringLiteral("Close"));
        EXPECT_EQ(actions, QStringList{QStringLiteral("sound")});
        Shot(form, "finished.png");
        form.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(actions.last(), "show " + outputFile);
    Finish();
}

// A sound file (an output without a picture) is spoken of as one from start to end.
TEST_F(ConvertWindowTest, AnOutputWithoutVideoShowsTheMusicPictureAndTheOtherActions) {
    UseDevice();
    output->HasVideo = false;
    const int result = Run([&](TfrmConvert& form) {
        EXPECT_EQ(form.imgPreview->SkinName(), QStringLiteral("ImgConvertMusic"));
        EXPECT_TRUE(form.imgPreview->Visible());
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Creating sound file..."));
        EXPECT_EQ(form.lblStep->Caption(), QStringLiteral("Step: Converting the sound"));
        form.cbFinished->SetItemIndex(faShutDown);
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Your sound file is ready"));
        QFile::remove(outputFile);
        form.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(actions, (QStringList{"shutdown", "folder " + Path(QStringLiteral("out/"))}));
    Finish();
}

TEST_F(ConvertWindowTest, ADVDWithImageAndBurnTakesFourStepsAndKeepsTheFolderOnly) {
    UseDVD(true, true);
    // What a DVD output killed half way left: its MPEG file and its folder under their
    // temporary names, and the helper's records beside the folder.
    const QString killed = QStringLiteral(".~%1.AbC123").arg(testsupport::EndedProcessId());
    for (const QString& name :
         {"Slide.mpg" + killed, "DVD" + killed + "/VIDEO_TS/VTS_01_1.VOB",
          "DVD" + killed + ".dvdauthor.log", "DVD" + killed + ".dvdauthor.xml"})
        WriteBytes(Path("dvd/" + name));
    closeDuringSteps = true;
    const int result = Run([&](TfrmConvert& form) {
        EXPECT_EQ(form.StepCount(), 4);
        EXPECT_TRUE(form.pbTotal->Visible());
        ConvertTo(5000);
        ASSERT_TRUE(RunUntil([&] { return form.pbStep->Position() == 50; }));
        EXPECT_EQ(form.pbTotal->Position(), 12);  // 12.5 rounded half to even, no step completed
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
        EXPECT_EQ(form.pbTotal->Position(), 100);
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Your movie is ready"));
        form.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    // Build 3 of 10, the image half written, the burn half done: 25 + 8, 50 + 12, 75 + 12.
    EXPECT_TRUE(steps.contains(QStringLiteral("3 30 33"))) << steps.join(u',').toStdString();
    EXPECT_TRUE(steps.contains(QStringLiteral("4 50 62"))) << steps.join(u',').toStdString();
    EXPECT_TRUE(steps.contains(QStringLiteral("5 50 87"))) << steps.join(u',').toStdString();
    // The heading follows the state, as the step does.
    EXPECT_EQ(headings, (QStringList{"1 Creating movie...", "3 Creating DVD...",
                                     "4 Creating DVD...", "5 Creating DVD..."}))
        << headings.join(u',').toStdString();
    // Closing was tried during the three DVD steps, and refused (the result is still OK).
    for (const char* state : {"3", "4", "5"})
        EXPECT_TRUE(closeTries.contains(QLatin1String(state)))
            << closeTries.join(u',').toStdString();
    // The MPEG file went once the folder was built, and the next output removed what the killed
    // one left.
    EXPECT_EQ(QDir(Path(QStringLiteral("dvd")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"DVD"});
    const std::vector<std::string> log = fakediscora::Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("image ", 0) == 0; }),
              1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("burn ", 0) == 0; }),
              1);
    EXPECT_EQ(actions.first(), QStringLiteral("sound"));
    EXPECT_EQ(actions.last(), "show " + Path(QStringLiteral("dvd/DVD")));
    Finish();
}

// When the desktop cannot show the result (no file manager, no opener), Open Folder says so with
// the place of the result and the reason, and the window still ends with OK.
TEST_F(ConvertWindowTest, AResultThatCannotBeShownIsNamedInAMessageWithTheReason) {
    const QString reason = QStringLiteral("No program could be started to open it (xdg-open).");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(TfrmConvert&)> finish;
        std::function<QString()> box;
    };
    const Case cases[] = {
        {"a file", [&] { UseFile(); }, [&](TfrmConvert&) { ConvertFinished(); },
         [&] { return LangText("INF_CantOpenFolder", Path(QStringLiteral("out"))); }},
        {"an uploaded video", [&] { UseSite(); },
         [&](TfrmConvert& form) {
             ConvertFinished();
             ASSERT_TRUE(RunUntil([&] { return form.State() == csUploading; }));
             uploader.Report(STAGE_ENDREQUEST, STATE_DONE);
         },
         [&] {
             return LangText("INF_CantOpenAddress", QString::fromStdString(uploader.videoUrl));
         }},
    };
    uploader.videoUrl = "https://video.example/watch?v=a1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessageBoxAnswers();
        NewSettings();
        desktop->OpensSucceed = false;
        desktop->OpenFailure = reason;
        c.prepare();
        QueueMessageBoxAnswer(IDOK);
        const int result = Run([&](TfrmConvert& form) {
            c.finish(form);
            ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
            form.btnOk->Click();
        });
        EXPECT_EQ(result, mrOk);
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("%1 ").arg(MB_OK | MB_ICONWARNING) + c.box() +
                                       u'\n' + reason});
        Finish();
    }
}

// Cancelling while converting or uploading: the run pauses during the question unless the user
// had paused it, No resumes only then, Yes stops and leaves no partial file.
TEST_F(ConvertWindowTest, CancelQuestionsPauseAndResumeAsTheUserLeftIt) {
    struct Case {
        const char* name;
        bool site, userPaused;
        int answer;
        QStringList calls;  // pause, resume, stop and cancel, in order
    } const cases[] = {
        {"No while running",
         false,
         false,
         IDNO,
         {"converter Pause", "converter Resume", "converter Pause", "converter Stop"}},
        {"No while paused", false, true, IDNO, {"converter Pause", "converter Stop"}},
        {"Yes while running", false, false, IDYES, {"converter Pause", "converter Stop"}},
        {"upload, No", true, false, IDNO, {"Pause", "Resume", "Pause", "Cancel"}},
        {"upload, Yes while paused", true, true, IDYES, {"Pause", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        uploader.calls.clear();
        ClearMessageBoxAnswers();
        NewSettings();
        c.site ? UseSite() : UseFile();
        const int result = Run([&](TfrmConvert& form) {
            if (c.site) {
                ConvertFinished();
                ASSERT_TRUE(RunUntil([&] { return form.State() == csUploading; }));
            } else {
                WriteBytes(ConverterFile());
            }
            world.log.clear();
            if (c.userPaused) form.btnOk->Click();
            EXPECT_EQ(form.btnOk->Caption(), c.userPaused ? "Resume" : "Pause");
            QueueMessageBoxAnswer(c.answer);
            if (c.answer == IDNO) {
                EXPECT_FALSE(form.CloseQuery());
                EXPECT_EQ(form.btnOk->Caption(), c.userPaused ? "Resume" : "Pause");
                QueueMessageBoxAnswer(IDYES);
            }
            // The modal loop asks the close query once this script is over.
            form.btnCancel->Click();
        });
        QStringList calls;
        if (c.site) {
            for (const QString& call : uploader.calls)
                if (call == "Pause" || call == "Resume" || call == "Cancel") calls << call;
        } else {
            for (const std::string& line : world.log) {
                const QString call = QString::fromStdString(line);
                if (call == "converter Pause" || call == "converter Resume" ||
                    call == "converter Stop")
                    calls << call;
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(result, mrCancel);
        ASSERT_FALSE(Boxes().isEmpty());
        EXPECT_EQ(Boxes().first(),
                  QStringLiteral("%1 ").arg(MB_YESNO | MB_ICONINFORMATION) +
                      LangText(c.site ? "INF_CancelUpLoad" : "INF_CancelConversion"));
        // Neither the partial video nor the temporary upload file is left.
        EXPECT_FALSE(QFileInfo::exists(outputFile));
        EXPECT_TRUE(actions.isEmpty());
        Finish();
    }
}

TEST_F(ConvertWindowTest, AnUploadShowsTheAddressSharesItAndOpensIt) {
    UseSite();
    uploader.videoUrl = "https://video.example/watch?v=a1&list=b%202";
    const int result = Run([&](TfrmConvert& form) {
        EXPECT_EQ(form.StepCount(), 2);
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csUploading; }));
        EXPECT_EQ(form.imgPreview->SkinName(), QStringLiteral("ImgYouTube"));
        EXPECT_EQ(form.lblDescription->Caption(), QStringLiteral("Uploading movie..."));
        uploader.Report(STAGE_SENDDATA, STATE_RUNNING, 40, 100);
        ASSERT_TRUE(RunUntil([&] { return form.pbStep->Position() == 40; }));
        EXPECT_EQ(form.pbTotal->Position(), 70);  // 20 + 50
        uploader.Report(STAGE_ENDREQUEST, STATE_DONE);
        ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
        EXPECT_TRUE(form.lblUrl->Visible());
        EXPECT_EQ(form.lblUrl->Caption(), QString::fromStdString(uploader.videoUrl));
        EXPECT_EQ(form.ClientHeight(), 167);
        EXPECT_TRUE(form.ResultFolder().isEmpty());
        form.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(QFileInfo::exists(outputFile));  // the temporary file went with the upload
    EXPECT_EQ(
        uploader.calls.mid(0, 8),
        (QStringList{"account someone", "file YouTube.mp4", "category Travel", "title My Video",
                     "description ", "keywords trip, lake", "private -1", "StartUpload"}));
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], QStringLiteral("sound"));
    const QStringList shares = actions[1].split(u' ');
    ASSERT_EQ(shares.size(), 3);
    const QUrl facebook(shares[1]);
    EXPECT_EQ(facebook.scheme() + "://" + facebook.host() + facebook.path(),
              QStringLiteral("https://www.facebook.com/sharer.php"));
    EXPECT_EQ(QUrlQuery(facebook).queryItemValue("u", QUrl::FullyDecoded),
              QString::fromStdString(uploader.videoUrl));
    EXPECT_EQ(QUrlQuery(facebook).queryItemValue("t", QUrl::FullyDecoded),
              LangText("INF_YouTubeShareText"));
    EXPECT_TRUE(shares[2].startsWith(QStringLiteral("https://twitter.com/intent/tweet?url=")));
    EXPECT_EQ(QUrlQuery(QUrl(shares[2])).queryItemValue("url", QUrl::FullyDecoded),
              QString::fromStdString(uploader.videoUrl));
    EXPECT_EQ(actions[2], "open " + QString::fromStdString(uploader.videoUrl));
    Finish();
}

TEST_F(ConvertWindowTest, AnAddressThatIsNoWebAddressIsNeitherShownSharedNorOpened) {
    UseSite();
    uploader.videoUrl = "javascript:alert(1)";
    const int result = Run([&](TfrmConvert& form) {
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csUploading; }));
        uploader.Report(STAGE_ENDREQUEST, STATE_DONE);
        ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }));
        EXPECT_FALSE(form.lblUrl->Visible());
        form.btnOk->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(actions, QStringList{QStringLiteral("sound")});
}

// The real upload client against the fake video site: the temporary file the conversion made for
// the upload is gone once the upload ends, whether the site took the video, the sign-in failed
// or the user cancelled while the bytes were going.
TEST_F(ConvertWindowTest, TheTemporaryUploadFileGoesWithEveryEndOfTheUpload) {
    QTemporaryDir authority;
    testsupport::TestCertificates certificates(
        std::filesystem::path(authority.path().toStdString()));
    certificates.TrustTestAuthority();
    SetSSLLibraryPath(SEALINK_LIBRARY);
    struct Case {
        const char* name;
        const char* password;
        int slowMilliseconds;
        bool cancel;
        int result;
        bool siteHasVideo;
    } const cases[] = {
        {"uploaded", "p&ss=w+rd", 0, false, mrOk, true},
        {"sign-in failed", "wrong", 0, false, mrCancel, false},
        {"cancelled", "p&ss=w+rd", 100, true, mrCancel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeVideoSiteOptions options;
        options.slowMilliseconds = c.slowMilliseconds;
        testsupport::FakeVideoSite site(certificates, options);
        TConvertServices services = ConvertServices();
        services.MakeUploader = [&site](const TYouTube&) {
            return std::make_unique<TSendoraerEx>(
                TUploadService{QStringLiteral("fake-developer-key"),
                               QString::fromStdString(site.LoginUrl()),
                               QString::fromStdString(site.UploadUrl())},
                SendoraLibrary());
        };
        SetConvertServices(services);
        ClearMessageBoxAnswers();
        NewSettings();
        UseSite();
        output->YouTube->Account = QStringLiteral("tester@example.com");
        output->YouTube->Password = QLatin1String(c.password);
        output->YouTube->CategoryTerm = QStringLiteral("Film");
        QueueMessageBoxAnswer(c.cancel ? IDYES : IDOK);
        const int result = Run([&](TfrmConvert& form) {
            QFile video(ConverterFile());
            ASSERT_TRUE(video.open(QIODevice::WriteOnly));
            video.write(QByteArray(1024 * 1024, 'v'));
            video.close();
            world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
            // A busy machine slows the upload down, and a failed sign-in may end the window
            // before this script sees it uploading: the waits go by the end, not by a time.
            if (c.cancel) {
                ASSERT_TRUE(RunUntil([&] { return form.State() == csUploading; }, kPatience));
                // The question comes once this script is over, the bytes still going.
                ASSERT_TRUE(RunUntil([&] { return form.pbStep->Position() > 0; }, kPatience));
                form.btnCancel->Click();
                return;
            }
            ASSERT_TRUE(RunUntil([&] { return form.State() == csFinished; }, kPatience));
            if (form.ModalResult() == mrNone) form.btnOk->Click();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(QFileInfo::exists(outputFile));
        const std::vector<testsupport::SiteVideo> videos = site.Videos();
        EXPECT_EQ(!videos.empty() && videos.front().complete, c.siteHasVideo);
        Finish();
    }
    UnloadSSLFunctions();
}

// Every failure ends the window with Cancel and its message; none runs the finish action.
TEST_F(ConvertWindowTest, EachFailureEndsWithCancelItsMessageAndNoFinishAction) {
    const UINT warning = MB_OK | MB_ICONWARNING;
    const UINT error = MB_OK | MB_ICONERROR;
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(TfrmConvert&)> act;
        std::function<QString()> box;
        UINT flags;
        bool outputKept;
    };
    const Case cases[] = {
        {"conversion failed", [&] { UseFile(); },
         [&](TfrmConvert& form) {
             WriteBytes(ConverterFile());
             ConvertTo(3000);
             RunUntil([&] { return form.pbStep->Position() == 30; });
             ConvertFailed(u"disk full");
             Shot(form, "failed.png");
         },
         [&] { return LangText("INF_ConvertFailed", QStringLiteral("\ndisk full")); }, error,
         false},
        // The file the output replaces stays as it was.
        {"start failed",
         [&] {
             UseFile();
             WriteBytes(outputFile);
             world.converter->startResult = E_FAIL;
         },
         [&](TfrmConvert&) {},
         [&] { return LangText("INF_ConvertFailed") + QStringLiteral("\nThe converter"); }, error,
         true},
        {"offline when the upload starts",
         [&] {
             UseSite();
             online = false;
         },
         [&](TfrmConvert&) { ConvertFinished(); }, [&] { return LangText("INF_UploadFailed"); },
         warning, false},
        {"upload failed", [&] { UseSite(); },
         [&](TfrmConvert& form) {
             ConvertFinished();
             RunUntil([&] { return form.State() == csUploading; });
             uploader.Report(STAGE_LOGIN, STATE_FAILED);
         },
         [&] { return LangText("INF_UploadFailed"); }, warning, false},
        {"MPEG file missing", [&] { UseDVD(false, true); },
         [&](TfrmConvert&) {
             world.converter->Report(CONVERT_KIND_EVENT, CONVERT_EVENT_FINISHED, nullptr);
         },
         [&] { return LangText("INF_MpgNotExists"); }, warning, false},
        {"DVD folder not built",
         [&] {
             UseDVD(false, true);
             // The helper keeps its records beside the folder after a failure.
             helper.buildResult = E_FAIL;
         },
         [&](TfrmConvert&) { ConvertFinished(); },
         [&] {
             return LangText("INF_BuildDVDFailed") + u'\n' + LangText("INF_BuildDVDRecords") +
                    u'\n' + Path(QStringLiteral("dvd/DVD.dvdauthor.log")) + u'\n' +
                    Path(QStringLiteral("dvd/DVD.dvdauthor.xml"));
         },
         error, true},
        {"image not written",
         [&] {
             UseDVD(true, true);
             std::lock_guard lock(fakediscora::Fake().lock);
             fakediscora::Fake().script.imageResult = 1;
         },
         [&](TfrmConvert&) { ConvertFinished(); }, [&] { return LangText("INF_CreateISOFailed"); },
         error, false},
        // The DVD folder and the image on a file system without room, as /proc is: the message
        // names the full disk and the folder, and the converted video goes.
        {"DVD folder on a full disk",
         [&] {
             UseDVD(false, true);
             helper.buildResult = E_FAIL;
             settings.DiscFolder = QStringLiteral("/proc/DVD");
         },
         [&](TfrmConvert&) { ConvertFinished(); },
         [&] {
             return LangText("INF_BuildDVDFailedNoRoom") + u'\n' +
                    LangText("INF_DiskFull", QStringLiteral("/proc/DVD"));
         },
         error, false},
        {"image on a full disk",
         [&] {
             UseDVD(true, true);
             settings.ImageFile = QStringLiteral("/proc/disc.iso");
             std::lock_guard lock(fakediscora::Fake().lock);
             fakediscora::Fake().script.imageResult = 1;
         },
         [&](TfrmConvert&) { ConvertFinished(); },
         [&] {
             return LangText("INF_CreateISOFailed") + u'\n' +
                    LangText("INF_DiskFull", QStringLiteral("/proc"));
         },
         error, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeJQBurner();
        fakediscora::Reset();
        helper.buildResult = S_OK;
        world.converter->startResult = S_OK;
        online = true;
        actions.clear();
        ClearMessageBoxAnswers();
        NewSettings();
        c.prepare();
        QueueMessageBoxAnswer(IDOK);
        const int result = Run([&](TfrmConvert& form) {
            c.act(form);
            RunUntil([&] { return form.ModalResult() != mrNone; });
        });
        EXPECT_EQ(result, mrCancel);
        ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
        EXPECT_TRUE(AnsweredMessageBoxes()[0].Text.startsWith(c.box()))
            << AnsweredMessageBoxes()[0].Text.toStdString();
        EXPECT_EQ(AnsweredMessageBoxes()[0].Flags, c.flags);
        EXPECT_EQ(QFileInfo::exists(outputFile), c.outputKept);
        EXPECT_TRUE(actions.isEmpty());
        const std::vector<std::string> log = fakediscora::Log();
        EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& line) {
            return line.rfind("burn ", 0) == 0;
        }));
        Finish();
    }
}

// A burn that fails: an error reported while the burn thread runs is kept (the window stays),
// and the thread's failure asks once per burn with it; Yes burns again, No ends with Cancel.
TEST_F(ConvertWindowTest, AFailedBurnAsksOncePerBurnAndNoEndsWithCancel) {
    UseDVD(false, true);
    {
        std::lock_guard lock(fakediscora::Fake().lock);
        fakediscora::Fake().script.burnResults = {{0, 1}, {1, 1}};
        fakediscora::Fake().script.blockBurn = true;
    }
    QueueMessageBoxAnswer(IDYES);
    QueueMessageBoxAnswer(IDNO);
    const int result = Run([&](TfrmConvert& form) {
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csBurning; }));
        ASSERT_TRUE(fakediscora::WaitForBlockedBurn());
        TJQBurner* burner = JQBurner();
        burner->LastResult = 4;
        std::int64_t total = 100, done = 10;
        form.Builder()->OnBurnerEvent(DiscoraEventProgress, kBurnUserBurn, &total, &done);
        burner->LastResult = 0;
        EXPECT_EQ(form.State(), csBurning);
        EXPECT_EQ(form.ModalResult(), mrNone);
        EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
        fakediscora::ReleaseBurn();
        RunUntil([&] { return form.ModalResult() != mrNone; });
    });
    EXPECT_EQ(result, mrCancel);
    const QString question = QStringLiteral("%1 ").arg(MB_YESNO | MB_ICONWARNING);
    EXPECT_EQ(
        Boxes(),
        (QStringList{question + LangText("INF_BurnFail", u'\n' + TDVDBuilder::BurnErrorText(4)),
                     question + LangText("INF_BurnFail")}));
    const std::vector<std::string> log = fakediscora::Log();
    // Each burn tries the first engine and falls back once.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("burn ", 0) == 0; }),
              4);
    EXPECT_TRUE(actions.isEmpty());
}

// A burn whose drive reported an error is a failed burn even when the disc library reports its
// end afterwards: the window asks with the burner's message, and No ends with Cancel.
TEST_F(ConvertWindowTest, ABurnThatReportedAnErrorBeforeItsEndAsksAndNoEndsWithCancel) {
    UseDVD(false, true);
    {
        std::lock_guard lock(fakediscora::Fake().lock);
        fakediscora::Fake().script.blockBurn = true;
    }
    QueueMessageBoxAnswer(IDNO);
    const int result = Run([&](TfrmConvert& form) {
        ConvertFinished();
        ASSERT_TRUE(RunUntil([&] { return form.State() == csBurning; }));
        ASSERT_TRUE(fakediscora::WaitForBlockedBurn());
        JQBurner()->LastResult = DiscoraWriteFailed;
        fakediscora::ReleaseBurn();
        RunUntil([&] { return form.ModalResult() != mrNone; });
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("%1 ").arg(MB_YESNO | MB_ICONWARNING) +
                                   LangText("INF_BurnFail", u'\n' + TDVDBuilder::BurnErrorText(
                                                                        DiscoraWriteFailed))});
    EXPECT_TRUE(actions.isEmpty());
}

// The output page's call: the window runs modally over a disabled main form, is freed
// afterwards, and answers whether it closed with OK.
TEST_F(ConvertWindowTest, RunConvertDialogAnswersOkOnlyForAFinishedOutput) {
    TForm* mainForm = nullptr;
    Application->CreateForm(mainForm);
    ASSERT_EQ(Application->MainForm(), mainForm);
    TForm& main = *mainForm;
    main.Show();
    UseFile();
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "cancelled");
        QPointer<TfrmConvert> seen;
        Later([&] {
            RunUntil([&] {
                seen = qobject_cast<TfrmConvert*>(QApplication::activeModalWidget());
                return seen && seen->State() == csConverting;
            });
            ASSERT_TRUE(seen);
            EXPECT_FALSE(main.Enabled());
            if (finish) {
                ConvertFinished();
                RunUntil([&] { return seen->State() == csFinished; });
                seen->btnOk->Click();
            } else {
                QueueMessageBoxAnswer(IDYES);
                seen->btnCancel->Click();
            }
        });
        NewJob();
        EXPECT_EQ(RunConvertDialog(job.get(), output.get()), finish);
        EXPECT_TRUE(main.Enabled());
        EXPECT_TRUE(seen.isNull());
    }
    main.Hide();  // the application frees it
}

}  // namespace
