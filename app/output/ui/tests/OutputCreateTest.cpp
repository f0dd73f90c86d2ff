// The output page's create button over a project of the shipped Simple theme with two photos:
// the checks pass, the mode's record is saved, and the converter handed to the progress window
// (recorded, not run) carries the output file, the project's streams and its length.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include "FakeDiscora.h"
#include "OutputProgram.h"
#include "ProjectFixture.h"
#include "ScratchApp.h"
#include "core/KQProj.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/Burner.h"
#include "output/ExportJob.h"
#include "output/ui/fraOutput.h"
#include "vcl/Forms.h"

namespace {

class OutputCreateTest : public coretest::ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        const QString program = Scratch(QStringLiteral("program/"));
        app = shelltest::MakeScratchApp(Scratch(QStringLiteral("home/")), program,
                                        QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        ASSERT_TRUE(outputtest::PrepareOutputProgram(program));
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        app->Output->YouTube->CategoryUrl = QStringLiteral("http://127.0.0.1:9/categories");
        folder = Scratch(QStringLiteral("videos/"));
        QDir().mkpath(folder);
        app->Output->Format->VideoFolder = folder;
        app->Output->Format->VideoName = QStringLiteral("Holiday");
        host = std::make_unique<TForm>(nullptr);
        host->SetBounds(0, 0, 900, 600);
        frame = CreateSkinned<TfraOutput>(host.get());
        frame->SetParent(host.get());
        frame->Services.RunConvert = [this](TExportJob* job, TOutput* output) {
            outputFile = job->Settings().OutputFile;
            duration = job->Settings().Duration;
            hasVideo = output->HasVideo;
            return true;
        };
        host->Show();
    }
    void TearDown() override {
        delete frame.data();
        host.reset();
        project.reset();
        FreeJQBurner();
        SetJQBurnerDiscora(nullptr);
        ClearMessageBoxAnswers();
        FinalizeProjectBridge();
        app.reset();
        App = nullptr;
        ProjectFixture::TearDown();
    }

    std::unique_ptr<TApp> app;
    std::unique_ptr<TForm> host;
    QPointer<TfraOutput> frame;
    std::unique_ptr<TKQProj> project;
    QString folder;
    QString outputFile;
    double duration = -1.0;
    bool hasVideo = false;
};

TEST_F(OutputCreateTest, CreateHandsTheProjectToTheProgressWindowAndSavesTheMode) {
    project = ThemeProject();
    ASSERT_NE(project, nullptr);
    frame->SetProject(project.get());
    ASSERT_GT(frame->Duration(), 0.0);
    frame->btnFormatClick(frame->btnFormat);
    ASSERT_TRUE(frame->btnCreate->Enabled());
    frame->btnCreateClick(frame->btnCreate);
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    EXPECT_EQ(outputFile, frame->GetOutputFileName());
    EXPECT_TRUE(outputFile.startsWith(folder + QStringLiteral("Holiday.")));
    EXPECT_DOUBLE_EQ(duration, frame->Duration());
    EXPECT_TRUE(hasVideo);
    EXPECT_EQ(frame->btnCreate->Tag(), 0);
    EXPECT_EQ(App->Output->OutputType, 0);
    // The mode's record was written to the settings.
    TOutput reread(*App->PathMgr);
    EXPECT_EQ(reread.Format->VideoName, "Holiday");
    EXPECT_EQ(reread.Format->VideoFolder, folder);
}

// The DVD folder and its image are named by the label: the label itself when no file of the
// DVD folder holds that name, else the label with the first free number; a blank label gives the
// time stamp.
TEST_F(OutputCreateTest, ADVDOutputPreparesTheBurnerWithTheLabelsFolderAndImage) {
    const QString dvd = Scratch(QStringLiteral("dvd/"));
    QDir().mkpath(dvd);
    project = ThemeProject();
    frame->SetProject(project.get());
    frame->btnFormatClick(frame->btnDVD);
    frame->beDVDFolder->SetText(dvd);
    const TJQBurner& burner = *JQBurner();
    struct Case {
        const char* label;
        const char* existing;  // made in the DVD folder before Create: "NAME/" a folder
        const char* name;      // null: a time stamp
    } const cases[] = {
        {"Summer", nullptr, "Summer"},
        {"Summer", "Summer/", "Summer (2)"},
        {"Summer", "Summer (2).iso", "Summer (3)"},
        {" ", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString existing = c.existing ? dvd + QLatin1String(c.existing) : QString();
        if (existing.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(existing));
        }
        if (!existing.isEmpty() && !existing.endsWith(u'/')) {
            QFile file(existing);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        frame->edtDVDLabel->SetText(QLatin1String(c.label));
        frame->btnCreateClick(frame->btnCreate);
        EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
        EXPECT_EQ(outputFile, dvd + QStringLiteral("Slide.mpg"));
        ASSERT_TRUE(burner.Folder.startsWith(dvd));
        const QString name = burner.Folder.mid(dvd.size());
        if (c.name)
            EXPECT_EQ(name, QLatin1String(c.name));
        else
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{6}$"))
                            .match(name)
                            .hasMatch())
                << name.toStdString();
        EXPECT_EQ(burner.ImageFile, dvd + name + QStringLiteral(".iso"));
        EXPECT_EQ(burner.VolumeLabel, QLatin1String(c.label));
        EXPECT_FALSE(burner.EraseApproved);
        EXPECT_EQ(burner.RequiredSize, frame->Params().EstimateDVDSize(frame->Duration()));
    }
}

// A DVD run killed part way leaves only temporaries named after it, which the page's next DVD
// output removes from the DVD folder whatever outputs they were for; a running writer's stay. A
// DVD folder the killed run built and marked while it wrote its image is named in a message once,
// and the new output takes the next free name beside it.
TEST_F(OutputCreateTest, ADVDOutputRemovesWhatKilledRunsLeftAndNamesAFolderWithoutImage) {
    const QString dvd = Scratch(QStringLiteral("dvd/"));
    const auto write = [&](const QString& name) {
        QDir().mkpath(QFileInfo(dvd + name).path());
        QFile file(dvd + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("written");
    };
    for (const QString& built : {QStringLiteral("MyDisc"), QStringLiteral("MyDisc (2)")}) {
        write(built + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
        write(built + u'/' + QLatin1String(DiscoraBuildMark));
    }
    write(QStringLiteral("MyDisc.iso"));
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const QString killed = QStringLiteral(".~%1.").arg(gone);
    for (const QString& left :
         {QStringLiteral("MyDisc (2).iso") + killed + QStringLiteral("Ab3dEf"),
          QStringLiteral("Slide.mpg") + killed + QStringLiteral("Zx9cVb"),
          QStringLiteral("Old") + killed + QStringLiteral("Qw3rTy/VIDEO_TS/x"),
          QStringLiteral("Old") + killed + QStringLiteral("Qw3rTy.dvdauthor.log")})
        write(left);
    const QString running = QStringLiteral("Other.iso.~%1.Lm4nOp").arg(getpid());
    write(running);

    project = ThemeProject();
    frame->SetProject(project.get());
    frame->btnFormatClick(frame->btnDVD);
    frame->beDVDFolder->SetText(dvd);
    frame->edtDVDLabel->SetText(QStringLiteral("MyDisc"));
    const QStringList kept = {QStringLiteral("MyDisc"), QStringLiteral("MyDisc (2)"),
                              QStringLiteral("MyDisc.iso"), running};
    const QString message = Translate(QStringLiteral("INF_DVDWithoutImage"));
    ASSERT_FALSE(message.isEmpty());
    for (const QString& expected :
         {message + u'\n' + dvd + QStringLiteral("MyDisc (2)"), QString()}) {
        SCOPED_TRACE(expected.toStdString());
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        frame->btnCreateClick(frame->btnCreate);
        EXPECT_EQ(
            QDir(dvd).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            kept);
        QStringList boxes;
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) boxes << box.Text;
        EXPECT_EQ(boxes, expected.isEmpty() ? QStringList() : QStringList{expected});
        EXPECT_EQ(JQBurner()->Folder, dvd + QStringLiteral("MyDisc (3)"));
    }
}

}  // namespace
