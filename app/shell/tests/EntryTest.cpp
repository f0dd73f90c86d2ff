// The program's entry with windows of the test: the order of its steps, the welcome dialog by
// the settings, the command line's project reaching the shown main window, and a failed start.
#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QStringList>

#include "EntryFixture.h"
#include "core/MoxResourceLib.h"
#include "core/SingleInstance.h"
#include "core/Startup.h"
#include "kqcontrols/KQMessageBox.h"
#include "output/Burner.h"
#include "shell/ProgramEntry.h"
#include "shell/SplashForm.h"
#include "vcl/Application.h"
#include "vcl/Atoms.h"

namespace {

// What the main window of the test saw of the projects posted to it.
struct TOpened {
    QStringList paths;
    bool shown = false;
};

TOpened g_opened;

// The main window of the test: notes the projects posted to it and closes on the first.
class TTestMainForm : public TForm {
public:
    explicit TTestMainForm(TComponent* owner) : TForm(owner) {}

protected:
    void WndProc(TMessage& message) override {
        if (message.Msg != WM_OPENPROJECTFILE) return TForm::WndProc(message);
        g_opened.paths.append(GlobalGetAtomName(ATOM(message.LParam)));
        GlobalDeleteAtom(ATOM(message.LParam));
        g_opened.shown = Showing();
        Close();
    }
};

// Notes whether a splash window received a paint.
class TSplashPaints : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<TfrmSplash*>(watched)) painted = true;
        return false;
    }
};

class ProgramEntryTest : public entrytest::EntryTest {
protected:
    // Runs the entry with the test's windows, noting each step.
    int Run(const QStringList& arguments) {
        TSplashPaints paints;
        qApp->installEventFilter(&paints);
        TProgramWindows windows;
        windows.ExePath = ProgramFile();
        windows.Arguments = arguments;
        windows.CreateMainForm = [this, &paints]() -> TCustomForm* {
            const bool shown = SplashWindow() && SplashWindow()->Showing();
            steps.append(!shown           ? "main"
                         : paints.painted ? "main behind painted splash"
                                          : "main behind unpainted splash");
            burnerAsks = bool(JQBurner()->Prompt);
            TTestMainForm* form = nullptr;
            Application->CreateForm(form);
            mainForm = form;
            if (CommandLineProjectPath.isEmpty()) Later([form] { form->Close(); }, 50);
            return form;
        };
        windows.ShowWelcome = [this] {
            steps.append(SplashWindow() || mainForm->Showing() ? "welcome too late" : "welcome");
        };
        windows.ReportFailure = [this](const QString& message) {
            steps.append("failure: " + message);
        };
        return ProgramMain(windows);
    }

    QStringList steps;
    // The disc burner made by the start-up asks its questions.
    bool burnerAsks = false;
    QPointer<TTestMainForm> mainForm;
    TOpened& opened = g_opened = TOpened();
};

TEST_F(ProgramEntryTest, TheWelcomeFollowsTheMainWindowAndTheProjectOpensOnceItShows) {
    const QString project = WriteFile(QStringLiteral("Summer.VXP"), "<project/>");
    EXPECT_EQ(Run({project}), 0);
    EXPECT_EQ(steps, (QStringList{"main behind painted splash", "welcome"}));
    EXPECT_TRUE(burnerAsks);
    EXPECT_EQ(opened.paths, QStringList{project});
    EXPECT_TRUE(opened.shown);
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(ProgramEntryTest, WithoutTheWelcomeSettingOrAProjectArgumentOnlyTheMainWindowShows) {
    WriteSettings("[Notifications]\nShowStart=0\n");
    EXPECT_EQ(Run({QStringLiteral("notes.txt")}), 0);
    EXPECT_EQ(steps, (QStringList{"main behind painted splash"}));
    EXPECT_TRUE(opened.paths.isEmpty());
}

TEST_F(ProgramEntryTest, AResourceLibraryThatCannotBeHadEndsTheStartWithItsMessage) {
    ResourceRootFactory = [](void** root) -> HRESULT {
        *root = nullptr;
        return E_OUTOFMEMORY;
    };
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(steps, QStringList{"failure: " + ResourceLibFailureMessage});
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

// Runs the program without the welcome, answering the message boxes it shows: their texts, and
// the run's log.
struct TToldAtStart {
    QStringList boxes;
    QString logged;
};

class MediaListEntryTest : public ProgramEntryTest {
protected:
    QString List() const { return scratch.filePath(QStringLiteral("Resource/AVFileResource.xml")); }

    TToldAtStart RunAndAnswer() {
        WriteSettings("[Notifications]\nShowStart=0\n");
        QueueMessageBoxAnswer(IDOK);
        TToldAtStart told;
        EXPECT_EQ(Run({}), 0);
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) {
            EXPECT_EQ(box.Flags, UINT(MB_OK | MB_ICONWARNING));
            told.boxes << box.Text;
        }
        ClearMessageBoxAnswers();
        QStringList logs;
        for (QDirIterator found(scratch.path(), {QStringLiteral("log0.txt")}, QDir::Files,
                                QDirIterator::Subdirectories);
             found.hasNext();)
            logs << found.next();
        EXPECT_EQ(logs.size(), 1);
        QFile log(logs.value(0));
        if (log.open(QIODevice::ReadOnly)) told.logged = QString::fromUtf8(log.readAll());
        return told;
    }
};

// A media list that cannot be read (here one cut short) is named with why in the run's log and in
// a message to the person, and left as it is.
TEST_F(MediaListEntryTest, ADamagedMediaListIsNamedInTheLogAndAMessageAndLeftAsItIs) {
    const QByteArray cut = "<AVFileResource><AVFileResArray><ResourceItem><FilePath>/p.png</Fi";
    WriteFile(QStringLiteral("Resource/AVFileResource.xml"), cut);
    const TToldAtStart told = RunAndAnswer();
    EXPECT_EQ(told.boxes,
              QStringList{QStringLiteral("Your media list \"%1\" is damaged and cannot be read: "
                                         "the file is cut short, as an interrupted save or copy "
                                         "leaves it. It is left as it is; your photos, videos "
                                         "and music themselves are not touched.")
                              .arg(List())});
    EXPECT_TRUE(
        told.logged.contains(QStringLiteral("The media list %1 is damaged: the file is cut short, "
                                            "as an interrupted save or copy leaves it; "
                                            "it is left as it is")
                                 .arg(List())))
        << told.logged.toStdString();
    QFile kept(List());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), cut);
}

// A media list that is a link in a circle is not called damaged: it is named as such a link.
TEST_F(MediaListEntryTest, AMediaListThatIsALinkInACircleIsNamedSoAndLeftAsItIs) {
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("Resource")));
    const QString loop = scratch.filePath(QStringLiteral("Resource/loop.xml"));
    ASSERT_TRUE(QFile::link(loop, List()));
    ASSERT_TRUE(QFile::link(List(), loop));
    const TToldAtStart told = RunAndAnswer();
    EXPECT_EQ(told.boxes, QStringList{QStringLiteral("Your media list \"%1\" cannot be read: it "
                                                     "is a link that leads in a circle. It is "
                                                     "left as it is; your photos, videos and "
                                                     "music themselves are not touched.")
                                          .arg(List())});
    EXPECT_TRUE(told.logged.contains(QStringLiteral("The media list %1 cannot be read: it is a "
                                                    "link that leads in a circle; it is left as "
                                                    "it is")
                                         .arg(List())))
        << told.logged.toStdString();
    EXPECT_EQ(QFileInfo(List()).symLinkTarget(), loop);
    EXPECT_EQ(QFileInfo(loop).symLinkTarget(), List());
    EXPECT_EQ(QDir(scratch.filePath(QStringLiteral("Resource")))
                  .entryList({QStringLiteral("AVFileResource*")}, QDir::AllEntries | QDir::System),
              QStringList{QStringLiteral("AVFileResource.xml")})
        << "nothing moved aside";
}

}  // namespace
