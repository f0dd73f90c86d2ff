// The main window with the application object of a scratch home: the update action's
// visibility and its check, the web actions' pages, and the about and welcome dialogs run over the
// window (the welcome over the dimmed window).
#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <memory>

#include "ProgramDialogsFixture.h"
#include "core/AppLog.h"
#include "core/LinkMgr.h"
#include "journa/Journa.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/MainForm.h"
#include "shell/MaskForm.h"
#include "vcl/Menus.h"

namespace shelltest {
namespace {

class MainWindowAppTest : public ProgramDialogsTest {
protected:
    // As in the other fixture, the output records have to be there before a window is made.
    MainWindowAppTest() { app->Output = std::make_unique<TOutput>(*app->PathMgr); }

    std::unique_ptr<TfrmKQMain> ShownWindow() {
        std::unique_ptr<TfrmKQMain> window(CreateSkinned<TfrmKQMain>(nullptr));
        window->Show();
        return window;
    }

    // Ends the modal form that shows over the window with OK, noting its class and what the
    // overlay did meanwhile.
    void CloseNextModal(TfrmKQMain& window) {
        // Execute does not return until the dialog closes, so this has to be queued before the
        // action runs and do its work inside the dialog's own loop. The window is captured by
        // reference and must live until then.
        Later([this, &window] {
            for (int i = 0; i < Screen->FormCount(); ++i) {
                TCustomForm* form = Screen->Forms(i);
                // The main window and its overlay are forms on the same list, and hidden forms may
                // be there too, so what remains is the dialog being shown.
                if (form == &window || form == window.Mask() || !form->Showing()) continue;
                modalClass = QString::fromLatin1(form->metaObject()->className());
                // Read before the dialog is ended, because the overlay is hidden again by the time
                // Execute returns.
                maskShown = window.Mask()->Visible();
                form->SetModalResult(mrOk);
            }
        });
    }

    QString modalClass;
    bool maskShown = false;
};

TEST_F(MainWindowAppTest, UpdateActionShowsOnlyWhileLiveUpdateIsEnabled) {
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        // Set before the window is made. The message is then sent by hand, so the step after the
        // first show has run before the visibility is read.
        App->LiveUpdate->Enabled = enabled;
        auto window = ShownWindow();
        window->Perform(WM_AFTERSHOW, 0, 0);
        EXPECT_EQ(window->actUpdate->Visible(), enabled);
        EXPECT_EQ(window->miUpdate->Visible(), enabled);
    }
}

// No update address ships: the command says so, and the check after the first show stays quiet.
TEST_F(MainWindowAppTest, UpdateCommandRunsAManualCheck) {
    auto window = ShownWindow();
    window->Perform(WM_AFTERSHOW, 0, 0);
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
    // The answer has to be queued before the command runs, as the box would otherwise have nobody
    // to close it. The earlier check must leave no box at all, so the single one counted below
    // belongs to the command.
    QueueMessageBoxAnswer(IDOK);
    window->actUpdate->Execute();
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes().front().Text,
              GetLangText(QStringLiteral("INF_LiveUpdateNotConfigured")));
}

TEST_F(MainWindowAppTest, WebActionsOpenTheirPages) {
    auto window = ShownWindow();
    const struct {
        TAction* action;
        QString (*address)();
    } links[] = {
        {window->actOnlineHelp, GetHelpOnlinePageUrl}, {window->actSupport, GetSupportPageUrl},
        {window->actSocial, GetSocialPageUrl},         {window->actReview, GetReviewPageUrl},
        {window->actThemePage, GetThemePageUrl},       {window->actFacebook, GetFacebookPageUrl},
        {window->actTwitter, GetTwitterPageUrl},
    };
    // The list is emptied for each link, and the size check has to stop the test on a failure
    // because front() needs an entry. A second page opened by the same action is caught as well.
    for (const auto& link : links) {
        SCOPED_TRACE(link.action->Name().toStdString());
        opened.clear();
        link.action->Execute();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front(), link.address());
    }
}

// Without a program to open them, the help menu's pages and the follow-us buttons say which page
// could not be opened and why, and the run's log names it.
TEST_F(MainWindowAppTest, WebActionsThatCannotBeOpenedSayWhyAndAreLogged) {
    const QString logPath = scratch.path() + QStringLiteral("/run.log");
    // The path is passed as the string's own UTF-16 buffer, which logPath keeps alive during the
    // call.
    const std::int32_t handle =
        LogFileCreate(reinterpret_cast<const char16_t*>(logPath.utf16()), -1, 0, 0);
    ASSERT_GT(handle, 0);
    SetLogHandle(handle);
    openerStarts = false;
    auto window = ShownWindow();
    const struct {
        TAction* action;
        QString (*address)();
    } links[] = {{window->actOnlineHelp, GetHelpOnlinePageUrl},
                 {window->actFacebook, GetFacebookPageUrl},
                 {window->actTwitter, GetTwitterPageUrl}};
    // One text per link, with the message naming the address on the first line and the reason on
    // the second. The list is compared whole at the end, so a missing, extra or misplaced box is
    // found.
    QStringList expected;
    for (const auto& link : links) {
        QueueMessageBoxAnswer(IDOK);
        link.action->Execute();
        expected << FormatLangText(QStringLiteral("INF_CantOpenAddress"), {link.address()}) +
                        u'\n' + GetLangText(QStringLiteral("INF_OpenerMissing"));
    }
    // The log is detached before its handle is destroyed, so nothing can write to a closed handle.
    // Both steps come before the file is read back.
    SetLogHandle(0);
    LogFileDestroy(handle);
    QStringList boxes;
    for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) {
        EXPECT_EQ(box.Flags, UINT(MB_OK | MB_ICONWARNING));
        boxes << box.Text;
    }
    EXPECT_EQ(boxes, expected);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    for (const auto& link : links) {
        EXPECT_TRUE(logged.contains(
            QStringLiteral("Warning: Cannot open \"%1\" (answer 0)").arg(link.address())))
            << logged.toStdString();
    }
}

TEST_F(MainWindowAppTest, AboutRunsModallyOverTheWindow) {
    auto window = ShownWindow();
    CloseNextModal(*window);
    window->actAbout->Execute();
    EXPECT_EQ(modalClass, QStringLiteral("TfrmAbout"));
    // Looks for a modal form still open after Execute has returned, so the dialog must have ended
    // for good and not just been hidden.
    EXPECT_FALSE(AnyModalFormOpen());
}

TEST_F(MainWindowAppTest, WelcomeRunsOverTheDimmedWindowAndLightsItAgain) {
    auto window = ShownWindow();
    // The overlay appears only with a compositor, so one is claimed here to make the test
    // independent of the desktop.
    window->Mask()->Compositing = [] { return true; };
    CloseNextModal(*window);
    window->actWelcome->Execute();
    EXPECT_EQ(modalClass, QStringLiteral("TfrmStart"));
    EXPECT_TRUE(maskShown);
    EXPECT_FALSE(window->Mask()->Visible());
}

TEST_F(MainWindowAppTest, SaveActionAndCaptionFollowTheModifiedFlagAtIdle) {
    auto window = ShownWindow();
    const QString untitled = QStringLiteral(" - ") + Translate(QStringLiteral("INF_UnTitled"));
    ASSERT_TRUE(RunUntil([&] { return window->Caption().endsWith(untitled); }));
    EXPECT_FALSE(window->actSaveProj->Enabled());
    EXPECT_FALSE(window->actSaveAs->Enabled());
    // The message is posted, not sent, so it is handled once RunUntil lets the event loop run. The
    // action and the star in the caption are brought up to date at idle, which is why both are
    // waited for.
    PostMessage(window->Handle(), WM_PROJECTCHANGED, 0, 0);
    EXPECT_TRUE(RunUntil([&] { return window->actSaveProj->Enabled(); }));
    EXPECT_TRUE(window->Project()->IsModified());
    EXPECT_TRUE(window->btnSave->Enabled());
    EXPECT_TRUE(RunUntil([&] { return window->Caption().endsWith(untitled + " *"); }));
}

TEST_F(MainWindowAppTest, NewProjectMessageReplacesAnUnchangedProject) {
    auto window = ShownWindow();
    // Clearing the owner marks the present project. A project that was merely kept would still
    // have none, while a new one is given the window's handle.
    window->Project()->SetOwnerWindow(nullptr);
    EXPECT_EQ(window->Perform(WM_NEWPROJECT, 0, 0), 0);
    EXPECT_EQ(window->Project()->OwnerWindow(), window->Handle());
}

TEST_F(MainWindowAppTest, DisabledWindowDoesNotClose) {
    auto window = ShownWindow();
    // Starts as true so that the query has to clear it. It is not reset before the second call,
    // which must therefore set it back to true by itself.
    bool canClose = true;
    EnableWindow(window->Handle(), false);
    window->SkinFormCloseQuery(window.get(), canClose);
    EXPECT_FALSE(canClose);
    EnableWindow(window->Handle(), true);
    window->SkinFormCloseQuery(window.get(), canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(MainWindowAppTest, FileMenuRefillsTheRecentProjectsOnPopUp) {
    auto window = ShownWindow();
    SetMenuRunner([](QMenu&, QPoint) -> QAction* { return nullptr; });
    // The list is filled each time the menu pops up. Two rounds must still leave one item, which
    // shows that the old entries are replaced and not added to.
    for (int round = 0; round < 2; ++round) window->btnFile->Click();
    SetMenuRunner({});
    ASSERT_EQ(window->miOpenRecent->Count(), 1);
    EXPECT_EQ(window->miOpenRecent->Items(0)->Caption(),
              Translate(QStringLiteral("INF_EmptyProjList")));
    // The one entry only says that the list is empty, so it must not be possible to choose it.
    EXPECT_FALSE(window->miOpenRecent->Items(0)->Enabled());
}

}  // namespace
}  // namespace shelltest
