// The theme page in the program's main window over a scratch home: the shipped themes and the
// themes of the data folder, the online panel on the first and later starts, using a theme,
// a theme that fails, saved projects deleted, and the online side driven through the managers'
// events (downloads started and cancelled, progress, a package that is refused).
#include <gtest/gtest.h>
#include <zip.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "ForgedPackage.h"
#include "ProjectFixture.h"
#include "ScratchApp.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/MoxResourceLib.h"
#include "core/OnlineService.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/ProjectMgr.h"
#include "core/SysConfigs.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/MainForm.h"
#include "shell/ShellDialogs.h"
#include "shell/ThemeMainPage.h"
#include "testsupport/FakeThemeSite.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "theme/ThemeMgr.h"
#include "theme/ThemePage.h"
#include "theme/package/ThemeAlias.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/StockClasses.h"
#include "vcl/SysUtils.h"

namespace {

// A theme description as the online service's themes get it before their package arrives;
// its names by language ("ENG=alias" when none are given).
QByteArray Description(const QString& alias, const QString& guid,
                       const QString& names = QString()) {
    // The three-argument arg() fills all places in one pass, so a percent sign and digit inside an
    // alias or a name is not taken for another place. Several names are joined by commas, as in
    // "ENG=Lakeside,DEU=Seeufer".
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Template>"
               "<Alians>%1</Alians><GUID>%2</GUID><Description>%3</Description>"
               "<Version>1</Version><Type>0</Type><TypeCaption>Online</TypeCaption>"
               "</Template>\r\n")
        .arg(alias, guid, names.isEmpty() ? QStringLiteral("ENG=") + alias : names)
        .toUtf8();
}

// Ties the Lakes folder to its theme: SetUp writes it into Template.ini, LakesTheme() finds the
// theme by it, and the refused-package test reads it back to see that the description survived.
constexpr char kLakesGuid[] = "{5A1E0C3B-7D2F-4E61-9B8A-0123456789AB}";

// Builds a whole program over a scratch home but opens no window: each test first lays out its
// theme folders and saved projects, then calls OpenWindow, which reads them. Closing and opening
// again within one test plays the part of a program restart, as the data folder stays.
class ThemePageTest : public coretest::ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        home = Scratch(QStringLiteral("home/"));
        shelltest::UseScratchHome(home);
        setenv("XDG_CACHE_HOME", (home + QStringLiteral(".cache")).toUtf8().constData(), 1);
        RegisterStockClasses();
        app = std::make_unique<TApp>(QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Quellary"));
        // The global App only borrows the object that `app` owns. TearDown therefore clears it
        // after the reset, which leaves it set while TApp is being destroyed.
        App = app.get();
        app->DataFolder = NormalizeFolderPath(home + QStringLiteral("Documents/Quellary"));
        // The order matters here: the path manager is built from DataFolder, and the output object
        // from the path manager.
        app->PathMgr = std::make_unique<TPathMgr>(app->DataFolder);
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        app->LiveUpdate = std::make_unique<TLiveUpdate>(false);
        shelltest::UseSkin(QStringLiteral(SKIN_FOLDER));
        LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml"));
        SelectLanguage(QStringLiteral("ENG"));
        // Cleared before and after each test, so that neither a queued answer nor a recorded box
        // passes from one test into the next.
        ClearMessageBoxAnswers();
        RegisterProgramPages();
    }
    void TearDown() override {
        // The window goes first, while the project manager and the TApp it was opened over still
        // exist. Each delete also copes with a test that never opened a window, as deleting null
        // does nothing.
        CloseWindow();
        delete SavedProjectsMgr;
        SavedProjectsMgr = nullptr;
        ClearMessageBoxAnswers();
        app.reset();
        App = nullptr;
        ProjectFixture::TearDown();
    }

    // The program's main window, shown, with its theme page.
    TfraTheme& OpenWindow() {
        // A new manager for each window makes a second opening read the project folder afresh.
        // CloseWindow has to come before a second call, because `window` is the fixture's only
        // pointer to the form.
        delete SavedProjectsMgr;
        SavedProjectsMgr = new TKQProjectMgr(app->PathMgr->GetProjectPath());
        Application->CreateForm(window);
        window->Show();
        Application->ProcessMessages();
        return Page();
    }
    void CloseWindow() {
        delete window;
        window = nullptr;
    }
    TfraTheme& Page() const {
        // Neither the window nor the cast is checked, so this may be called only between
        // OpenWindow and CloseWindow. The reference dies with the window; a test that reopens must
        // fetch it again.
        return *dynamic_cast<TThemeMainPage*>(window->Page(kThemePage))->ThemeFrame();
    }
    static void Deliver() {
        // Three rounds, so that a message posted by a handler in one round can still be handled in
        // the next.
        for (int i = 0; i < 3; ++i) Application->ProcessMessages();
    }
    // Handles messages until `done`, at most 60 s.
    static bool WaitUntil(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        // The condition is tested before the first message is handled, so one that already holds
        // returns at once. On a timeout the result is false, which the callers turn into a test
        // failure. The short sleep leaves processor time to worker threads.
        while (!done()) {
            if (clock.elapsed() > 60000) return false;
            Application->ProcessMessages();
            QThread::msleep(5);
        }
        return true;
    }
    static QStringList Texts() {
        QStringList texts;
        // Lists the boxes in the order they were answered, counted from the last
        // ClearMessageBoxAnswers, so tests can compare the whole list and notice an extra box.
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) texts << box.Text;
        return texts;
    }
    // Translates into the language selected at the time of the call, so an expected text must be
    // fetched while the same language is active as when the box was shown.
    static QString Key(const char* key) { return Translate(QLatin1String(key)); }
    // The tests know cards on the theme board by caption and those on the online board by hint,
    // hence the switch.
    static QStringList Items(TQuelView* board, bool hints = false) {
        QStringList texts;
        for (int i = 0; i < board->Count(); ++i)
            texts << (hints ? board->Items(i)->Hint() : board->Items(i)->Caption());
        return texts;
    }
    static TQuelItem* Select(TQuelView* board, const QString& text, bool hint = false) {
        TQuelItem* found = nullptr;
        for (int i = 0; i < board->Count(); ++i) {
            TQuelItem* item = board->Items(i);
            const bool match = (hint ? item->Hint() : item->Caption()) == text;
            // Every card is set, not just the match, so an earlier selection is dropped. Without a
            // match nothing stays selected and the result is null; with duplicates all are
            // selected and the last is returned.
            item->SetSelected(match);
            if (match) found = item;
        }
        return found;
    }
    static QString ButtonText(TQuelView* board, TQuelItem* item, int tag) {
        QString text;
        // Asks the page through the board's own event, as painting a card would, so the answer
        // reflects the item's state at this moment without a repaint.
        board->OnItemBtnDrawText(board, item, text, tag);
        return text;
    }
    static bool ButtonVisible(TQuelView* board, TQuelItem* item, int tag) {
        // Starts as true, so a handler that leaves the value alone counts as showing the button.
        bool visible = true;
        board->OnItemBtnVisible(board, item, visible, tag);
        return visible;
    }
    QString TemplatesFolder() const {
        return NormalizeFolderPath(app->PathMgr->GetTemplatesPath());
    }
    // A theme folder in the data folder holding only its description: an online theme.
    void OnlineThemeFolder(const QString& alias, const QString& guid) {
        // Having no Template.xml is what sets this folder apart from one made by CopiedTheme,
        // which brings all the theme's files and is listed as ready to use.
        QDir().mkpath(TemplatesFolder() + alias);
        WriteText(TemplatesFolder() + alias + QStringLiteral("/Template.ini"),
                  Description(alias, guid));
    }
    // A copy of a shipped theme in the data folder under another name and GUID.
    QString CopiedTheme(const QString& shipped, const QString& alias, const QString& guid,
                        const QString& names = QString()) {
        const QString from = QStringLiteral(QUELLARY_PROGRAM_FOLDER "/Templates/") + shipped;
        const QString to = TemplatesFolder() + alias;
        QDir().mkpath(to);
        for (const QString& name : QDir(from).entryList(QDir::Files))
            QFile::copy(from + u'/' + name, to + u'/' + name);
        // The copied description would carry the shipped theme's own GUID and names. It is removed
        // rather than written over, because a copy can take on a read-only source's permissions.
        QFile::remove(to + QStringLiteral("/Template.ini"));
        WriteText(to + QStringLiteral("/Template.ini"), Description(alias, guid, names));
        return to;
    }

    QString home;
    std::unique_ptr<TApp> app;
    TfrmKQMain* window = nullptr;
};

TEST(ThemeUsageKey, FollowsTheNameRule) {
    // The expected keys are lower case without spaces, apostrophe or ampersand, and spell birthday
    // as "dirthday" whichever case it came in. An empty name gives an empty key.
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"Kid's Birthday & Party", "kidsdirthdayparty"},
        {"Summer Holiday", "summerholiday"},
        {"BIRTHDAY birthday", "dirthdaydirthday"},
        {"", ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(MakeUsageKey(QString::fromUtf8(each.name)), QString::fromUtf8(each.key))
            << each.name;
}

TEST_F(ThemePageTest, FirstStartListsShippedThemesAndLaterStartsCollapseTheOnlinePanel) {
    {
        TfraTheme& page = OpenWindow();
        // Equal counts mean that every template known to the library is on the theme board; the
        // lower bound keeps two empty lists from passing.
        EXPECT_EQ(page.qvTheme->Count(), ResourceLib->TemplateMgr()->GetCount());
        EXPECT_GE(page.qvTheme->Count(), 4);
        EXPECT_EQ(page.qvOnline->Count(), 0);
        for (TResourceItem* item : *page.ThemeList()) {
            EXPECT_EQ(item->OrderId, 0);
            EXPECT_EQ(item->ZebID, 0);
            EXPECT_TRUE(item->Preview.isEmpty());
            // A progress of -1 stands for no download running, as opposed to 0, which is a
            // download that has just begun.
            EXPECT_EQ(item->Progress, -1);
        }
        EXPECT_TRUE(page.OnlineExpanded());
        EXPECT_EQ(page.pnlOnline->Top(), 0);
        EXPECT_EQ(page.Page(), 0);
        EXPECT_TRUE(page.pnlTheme->Visible());
        EXPECT_FALSE(page.pnlProject->Visible());
        CloseWindow();
    }
    // Checked after the first window has closed, since this file in the data folder has to be
    // there for the next opening to count as a later start.
    EXPECT_TRUE(QFileInfo::exists(app->DataFolder + QStringLiteral("ResourceConfig.xml")));
    TfraTheme& page = OpenWindow();
    EXPECT_FALSE(page.OnlineExpanded());
    // Calls the timer's handler directly instead of waiting for real time. The limit of 100 steps
    // keeps a slide that never ends from hanging the test.
    for (int tick = 0; tick < 100 && page.OnlineSliding(); ++tick) page.tmrDownTimer(nullptr);
    // The collapsed panel is pushed up past the top edge until only its lowest strip shows. With a
    // height of 300 and a strip of 30, for instance, its top would be at -270 and its bottom at
    // 30.
    EXPECT_EQ(page.pnlOnline->Top(), kOnlineCollapsedShown - page.pnlOnline->Height());
    int order = 0;
    // On the first start every OrderId was 0; from the second on they number the list 0, 1, 2 and
    // so forth in its own order.
    for (TResourceItem* item : *page.ThemeList()) EXPECT_EQ(item->OrderId, order++);
    page.SetPage(1);
    EXPECT_TRUE(page.btnProject->Down());
    EXPECT_FALSE(page.pnlTheme->Visible());
    EXPECT_FALSE(page.pnlDownBack->Visible());
    EXPECT_TRUE(page.pnlProject->Visible());
}

TEST_F(ThemePageTest, UsingTheProjectsOwnThemeOnlyShowsTheMakePage) {
    TfraTheme& page = OpenWindow();
    const QString simple = page.qvTheme->Items(0)->Caption();
    Select(page.qvTheme, simple);
    page.actNextBtn->Execute();
    TKQProj* project = window->Project();
    ASSERT_TRUE(project->HasTemplate());
    EXPECT_EQ(window->CurrentPage(), kMakePage);
    // The added photo gives the project content that a rebuild or a new project would change, so
    // the storyboard comparison below has something to detect.
    ComPtr<TAddClipsParams> files(new TAddClipsParams({Photo(QStringLiteral("one.png"))}));
    ASSERT_TRUE(project->AddMediaFiles(files.Get(), project->GetClosingIndex()));
    const QStringList before = Storyboard(*project);
    window->ShowPage(kThemePage);
    Select(page.qvTheme, simple);
    page.actNextBtn->Execute();
    // The same object, the same storyboard and no message box together show that choosing the
    // theme already in use neither applies it again nor asks about saving.
    EXPECT_EQ(window->Project(), project);
    EXPECT_EQ(Storyboard(*project), before);
    EXPECT_EQ(window->CurrentPage(), kMakePage);
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

// A theme of the data folder is listed after a restart; when switching to it fails, the page
// says so, moves it to the online board and starts a new project.
TEST_F(ThemePageTest, AThemeThatFailsMovesToTheOnlineBoard) {
    const QString folder = CopiedTheme(QStringLiteral("Simple"), QStringLiteral("Copy"),
                                       QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
    TfraTheme& page = OpenWindow();
    ASSERT_TRUE(Items(page.qvTheme).contains(QStringLiteral("Copy")));
    // The timeline is spoiled only after the page has listed the theme, so the copy still looks
    // usable and fails at the moment of switching.
    WriteText(folder + QStringLiteral("/Template.xml"), "<not a timeline");
    // The project first gets a working theme, so that choosing the copy is a switch from one theme
    // to another and the lost template can be seen at the end.
    Select(page.qvTheme, page.qvTheme->Items(0)->Caption());
    page.actNextBtn->Execute();
    ASSERT_TRUE(window->Project()->HasTemplate());
    window->ShowPage(kThemePage);
    Select(page.qvTheme, QStringLiteral("Copy"));
    // The switch fails; the new project's save question is answered No.
    QueueMessageBoxAnswer(IDOK);
    // Answers are used up in the order they were queued: OK goes to the message about the theme,
    // No to the question about saving.
    QueueMessageBoxAnswer(IDNO);
    page.actNextBtn->Execute();
    Deliver();
    ASSERT_FALSE(Texts().isEmpty());
    EXPECT_EQ(Texts().front(), Key("INF_ThemeInvalid"));
    EXPECT_FALSE(Items(page.qvTheme).contains(QStringLiteral("Copy")));
    EXPECT_EQ(Items(page.qvOnline, true), QStringList{QStringLiteral("Copy")});
    EXPECT_FALSE(window->Project()->HasTemplate());
    EXPECT_EQ(window->CurrentPage(), kThemePage);
}

TEST_F(ThemePageTest, ALanguageChangeRenamesTheThemes) {
    CopiedTheme(QStringLiteral("Simple"), QStringLiteral("Copy"),
                QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"),
                QStringLiteral("ENG=Lakeside,DEU=Seeufer"));
    TfraTheme& page = OpenWindow();
    ASSERT_TRUE(Items(page.qvTheme).contains(QStringLiteral("Lakeside")));
    app->SetDefLanguage(QStringLiteral("DEU"));
    // SendMessage returns after the page has handled the message, so the captions can be checked
    // without Deliver. The new one comes from the DEU entry of the copy's description.
    SendMessage(page.Handle(), WM_LANGUAGECHANGED, 0, 0);
    EXPECT_TRUE(Items(page.qvTheme).contains(QStringLiteral("Seeufer")));
    EXPECT_FALSE(Items(page.qvTheme).contains(QStringLiteral("Lakeside")));
}

TEST_F(ThemePageTest, DeletingAllKeepsTheOpenProjectAndSaysSoOnce) {
    const QString kept = Scratch(QStringLiteral("kept.vxp"));
    QStringList saved;
    {
        // The inner block lets go of this project before the window opens. The three files must
        // also be on disk by then, because OpenWindow creates the manager that lists them.
        const auto project = ThemeProject();
        ComPtr<TAddClipsParams> files(new TAddClipsParams({Photo(QStringLiteral("a.png"))}));
        ASSERT_TRUE(project->AddMediaFiles(files.Get(), project->GetClosingIndex()));
        for (const char* name : {"one.vxp", "two.vxp", "three.vxp"}) {
            saved << app->PathMgr->GetProjectPath() + QLatin1String(name);
            ASSERT_TRUE(project->SaveToFile(saved.back()));
        }
    }
    TfraTheme& page = OpenWindow();
    ASSERT_EQ(page.qvProject->Count(), 3);
    // Makes two.vxp the project being edited, which is the one that deleting all must spare.
    ASSERT_TRUE(window->Project()->LoadFromFile(saved[1]));
    // Yes confirms the deletion and OK closes the notice about the open project. Comparing the
    // complete list of texts afterwards shows that the notice came once and not for each file.
    QueueMessageBoxAnswer(IDYES);
    QueueMessageBoxAnswer(IDOK);
    page.actDeleteAll->Execute();
    Deliver();
    EXPECT_EQ(Texts(), (QStringList{Key("INF_ConfirmDelProj"), Key("INF_ProjectEditing")}));
    EXPECT_FALSE(QFileInfo::exists(saved[0]));
    EXPECT_TRUE(QFileInfo::exists(saved[1]));
    EXPECT_FALSE(QFileInfo::exists(saved[2]));
    ASSERT_EQ(page.qvProject->Count(), 1);
    ASSERT_EQ(page.ProjectList()->Count(), 1);
    EXPECT_EQ(page.ProjectList()->Items(0)->Id, saved[1]);
}

// The theme cards in view that the online panel covers (both in the board's coordinates), as
// "caption at left,top" texts.
QStringList CoveredCards(const TfraTheme& page) {
    const TRect client = page.qvTheme->ClientRect();
    const TRect panel = page.pnlOnline->BoundsRect();
    // Cuts the panel to the visible height of the board. A collapsed panel has a negative top, and
    // cards scrolled out of view must not count as covered.
    const TRect shown{panel.left, std::max(panel.top, client.top), panel.right,
                      std::min(panel.bottom, client.bottom)};
    QStringList covered;
    for (int i = 0; i < page.qvTheme->Count(); ++i) {
        const TQuelItem* card = page.qvTheme->Items(i);
        // A card with another parent has its bounds in that parent's coordinates, which cannot be
        // compared with the panel's.
        if (!card->Visible() || card->Parent() != page.qvTheme) continue;
        const TRect rect = card->BoundsRect();
        // Strict comparisons let edges touch: a card whose top is 120 is not covered by a panel
        // whose bottom is 120.
        if (rect.left < shown.right && shown.left < rect.right && rect.top < shown.bottom &&
            shown.top < rect.bottom)
            covered
                << QStringLiteral("%1 at %2,%3").arg(card->Caption()).arg(rect.left).arg(rect.top);
    }
    return covered;
}

// With more themes than a row holds, no card lies under the online panel at the default and at
// a large window size, expanded, collapsed, and at every step of the slides between them.
TEST_F(ThemePageTest, NoThemeCardLiesUnderTheOnlinePanel) {
    for (int i = 0; i < 6; ++i)
        CopiedTheme(QStringLiteral("Simple"), QStringLiteral("Copy%1").arg(i),
                    QStringLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F%1}").arg(i));
    TfraTheme& page = OpenWindow();
    // At least four shipped themes and the six copies, whose GUIDs differ only in the last digit,
    // make ten cards.
    ASSERT_GE(page.qvTheme->Count(), 10);
    QStringList covered;
    for (const QSize size : {QSize(1024, 694), QSize(1600, 1000)}) {
        window->SetBounds(0, 0, size.width(), size.height());
        Deliver();
        EXPECT_GT(page.qvTheme->Width(), size.width() - 100);
        // The first start opens expanded, so at the first size all three states need a slide. At
        // the second size the panel is already collapsed, and the first round only checks the
        // cards where they stand.
        for (const bool expanded : {false, true, false}) {
            if (page.OnlineExpanded() != expanded) page.actOnline->Execute();
            // The cards are checked before the test for the end of the slide, so the starting
            // position, each step between and the resting position are all covered.
            for (int tick = 0; tick < 100; ++tick) {
                for (const QString& card : CoveredCards(page))
                    covered << QStringLiteral("%1 x %2, panel top %3: %4")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .arg(page.pnlOnline->Top())
                                   .arg(card);
                if (!page.OnlineSliding()) break;
                page.tmrDownTimer(nullptr);
            }
            // Fails if 100 steps were not enough to finish, as the state checked next would then
            // be one in mid-slide.
            ASSERT_FALSE(page.OnlineSliding());
            EXPECT_EQ(page.OnlineExpanded(), expanded);
        }
    }
    // Collecting the findings and comparing the joined text with an empty one makes a failure
    // print every covered card with its window size and panel position.
    EXPECT_EQ(covered.join(u'\n').toStdString(), "");
}

// My Creation without saved projects: its board, scroll bar and re-edit button lie inside the
// tab at both window sizes, however often the tab was hidden while the window changed size,
// and the empty board says, in the current language, that saved projects appear here.
TEST_F(ThemePageTest, TheEmptyMyCreationTabFitsTheWindowAndSaysWhatItHolds) {
    TfraTheme& page = OpenWindow();
    ASSERT_EQ(page.qvProject->Count(), 0);
    QStringList outside;
    // Going large, small and large again makes the hidden tab both shrink and grow. Page 0 is in
    // front during each change of size, so the layout has to be right when the tab is shown
    // afterwards.
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 694), QSize(1600, 1000)}) {
        page.SetPage(0);
        window->SetBounds(0, 0, size.width(), size.height());
        Deliver();
        page.SetPage(1);
        Deliver();
        const TRect tab = page.pnlProject->ClientRect();
        for (const TControl* control : std::initializer_list<const TControl*>{
                 page.qvProject, page.sbProject, page.btnReEdit}) {
            // Reaching exactly to the tab's right or bottom edge is allowed; one pixel beyond, or
            // a negative position, is reported.
            if (control->Left() < 0 || control->Top() < 0 ||
                control->Left() + control->Width() > tab.right ||
                control->Top() + control->Height() > tab.bottom)
                outside << QStringLiteral("%1 x %2: %3 at %4,%5 %6 x %7 in %8 x %9")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(control->Name())
                               .arg(control->Left())
                               .arg(control->Top())
                               .arg(control->Width())
                               .arg(control->Height())
                               .arg(tab.right)
                               .arg(tab.bottom);
        }
    }
    EXPECT_EQ(outside.join(u'\n').toStdString(), "");
    for (const char* language : {"ENG", "DEU"}) {
        app->SetDefLanguage(QLatin1String(language));
        ASSERT_TRUE(SelectLanguage(QLatin1String(language)));
        // The page stays open through both rounds, so the empty board's caption has to follow the
        // message and not only be set on creation.
        SendMessage(page.Handle(), WM_LANGUAGECHANGED, 0, 0);
        EXPECT_EQ(page.qvProject->Caption(),
                  QLatin1String(language) == u"ENG"
                      ? QStringLiteral("Your saved projects appear here.")
                      : QStringLiteral("Hier erscheinen Ihre gespeicherten Projekte."));
    }
}

class OnlineThemePageTest : public ThemePageTest {
protected:
    void SetUp() override {
        ThemePageTest::SetUp();
        // A service on this machine counts as a connection.
        AppConfig.WriteString(QStringLiteral("Online"), QStringLiteral("ServiceUrl"),
                              QStringLiteral("https://127.0.0.1:9"));
        // Written before any test opens the window, so that the page finds the theme when it
        // loads.
        OnlineThemeFolder(QStringLiteral("Lakes"), QLatin1String(kLakesGuid));
    }
    // Looks the card up again on each call, so no pointer is kept across a change of the board. It
    // also selects the card. The result is null once the theme has left the online board, and
    // LakesItem() needs it not to be.
    TQuelItem* Lakes() { return Select(Page().qvOnline, QStringLiteral("Lakes"), true); }
    TThemeItem* LakesTheme() { return Page().ThemeMgr()->FindItem(QLatin1String(kLakesGuid)); }
    TResourceItem* LakesItem() { return static_cast<TResourceItem*>(Lakes()->Data); }
};

TEST_F(OnlineThemePageTest, CancellingADownloadGivesTheButtonBack) {
    TfraTheme& page = OpenWindow();
    ASSERT_NE(Lakes(), nullptr);
    EXPECT_EQ(ButtonText(page.qvOnline, Lakes(), kOnlineDownloadBtn), Key("INF_ItemDownBtn"));
    EXPECT_TRUE(ButtonVisible(page.qvOnline, Lakes(), kThemePlayBtn));
    // One button both starts and stops. The first click takes the progress from -1 to 0, changes
    // the caption to stop and hides the play button; the second click undoes all three without a
    // message.
    page.ClickItemButton(page.qvOnline, Lakes(), kOnlineDownloadBtn);
    EXPECT_EQ(LakesItem()->Progress, 0);
    EXPECT_EQ(ButtonText(page.qvOnline, Lakes(), kOnlineDownloadBtn), Key("INF_ItemStopBtn"));
    EXPECT_FALSE(ButtonVisible(page.qvOnline, Lakes(), kThemePlayBtn));
    page.ClickItemButton(page.qvOnline, Lakes(), kOnlineDownloadBtn);
    EXPECT_EQ(LakesItem()->Progress, -1);
    EXPECT_EQ(ButtonText(page.qvOnline, Lakes(), kOnlineDownloadBtn), Key("INF_ItemDownBtn"));
    EXPECT_TRUE(ButtonVisible(page.qvOnline, Lakes(), kThemePlayBtn));
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

TEST_F(OnlineThemePageTest, ProgressIsReportedOnlyWithATotalAndStaysWithinAHundred) {
    TfraTheme& page = OpenWindow();
    TThemeMgr* manager = page.ThemeMgr();
    LakesItem()->Progress = 0;
    // The rows build on each other, as the progress is not reset between them. A total of 0 leaves
    // 0; 1 of 3 gives 33; stage 0 is ignored, so 2 of 4 leaves 33 instead of 50; 900 of 300 is
    // held at 100; and -5 of 10 is held at 0.
    const struct {
        std::uint8_t stage;
        std::int32_t position, total;
        int progress;
    } reports[] = {{1, 50, 0, 0}, {1, 1, 3, 33}, {0, 2, 4, 33}, {1, 900, 300, 100}, {1, -5, 10, 0}};
    for (const auto& report : reports) {
        manager->OnProgress(manager, LakesTheme(), report.stage, report.position, report.total);
        EXPECT_EQ(LakesItem()->Progress, report.progress) << report.position << "/" << report.total;
    }
}

// A refused package leaves the theme online; the message names a size limit the package broke.
TEST_F(OnlineThemePageTest, ARefusedPackageLeavesTheThemeOnline) {
    TfraTheme& page = OpenWindow();
    TThemeItem* theme = LakesTheme();
    ASSERT_NE(theme, nullptr);
    // The three packages fail for different reasons: the first is no archive at all, the second is
    // small but grows enormously, and the third grows far less yet claims too large a total. Each
    // has to lead to its own message.
    const struct {
        const char* key;
        std::function<void(const QString& zip)> write;
    } cases[] = {
        {"INF_ThemeUnpackFailed",
         [this](const QString& zip) { WriteText(zip, "PK\3\4 not really a package"); }},
        {"INF_ThemePackageExpands",
         [](const QString& zip) {
             // Zeros: a few kilobytes that would unpack to five megabytes.
             int error = 0;
             // ZIP_TRUNCATE starts an empty archive even if a file from an earlier case is still
             // at this path.
             zip_t* package = zip_open(zip.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
             ASSERT_NE(package, nullptr);
             // Static because libzip does not copy the buffer: it reads the bytes only in
             // zip_close, and they must live until then. 5 << 20 is 5,242,880 bytes.
             static const std::string zeros(5 << 20, '\0');
             zip_file_add(package, "Video.wmv",
                          zip_source_buffer(package, zeros.data(), zeros.size(), 0), 0);
             ASSERT_EQ(zip_close(package), 0);
         }},
        {"INF_ThemePackageTooLarge",
         [this](const QString& zip) {
             // Six megabytes that claim 1.1 GiB, 180 times their packed size.
             int error = 0;
             zip_t* package = zip_open(zip.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
             ASSERT_NE(package, nullptr);
             // Noise hardly compresses, so the packed file stays near six megabytes. That keeps
             // the growth moderate, and the claimed total is what breaks a limit.
             static const std::string noise = packagetest::Noise(6 << 20);
             zip_file_add(package, "Video.wmv",
                          zip_source_buffer(package, noise.data(), noise.size(), 0), 0);
             ASSERT_EQ(zip_close(package), 0);
             std::string bytes = testsupport::ReadFileBytes(zip.toStdString());
             // The size is patched into the finished file, because zip_close writes the true one.
             // 1181116006 is 1.1 times 2 to the power of 30.
             packagetest::DeclareUnpackedSize(bytes, 1181116006u);
             testsupport::WriteFileBytes(zip.toStdString(), bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(theme->EnsureFolder());
        c.write(theme->GetZipPath());
        // A download in progress, so that the -1 expected below proves that the refusal reset it.
        LakesItem()->Progress = 40;
        ClearMessageBoxAnswers();
        // The answer must be queued before the event is raised, since the message box can come up
        // as soon as WaitUntil handles messages.
        QueueMessageBoxAnswer(IDOK);
        // Raises the manager's event by hand, as if the download had just put the package at
        // GetZipPath(), so no server is needed.
        page.ThemeMgr()->OnItemState(page.ThemeMgr(), theme, kThemeStagePackage, 0);
        // The package is staged off the main thread; the answer comes back to it.
        ASSERT_TRUE(WaitUntil([] { return !AnsweredMessageBoxes().empty(); }));
        EXPECT_EQ(Texts(), QStringList{Format(Key(c.key), {QStringLiteral("Lakes")})});
        EXPECT_FALSE(QFileInfo::exists(theme->GetZipPath()));
        EXPECT_EQ(Items(page.qvOnline, true), QStringList{QStringLiteral("Lakes")});
        EXPECT_EQ(LakesItem()->Progress, -1);
        // The zip file is gone but the description is still the one from SetUp, so the theme can
        // be downloaded again.
        EXPECT_EQ(QString::fromStdString(ReadTemplateGuid(
                      (TemplatesFolder() + QStringLiteral("Lakes")).toStdString())),
                  QLatin1String(kLakesGuid));
    }
}

// The theme page against the fake theme site: what it lists, installs and refuses.
class SiteThemePageTest : public ThemePageTest {
protected:
    // The certificates come first because the site is built on them, and their authority must be
    // trusted before the page connects. The service address can be written only once the site
    // exists to give it.
    void SetUp() override {
        ThemePageTest::SetUp();
        SetSSLLibraryPath(SEALINK_LIBRARY);
        QDir().mkpath(Scratch(QStringLiteral("ca")));
        certificates = std::make_unique<testsupport::TestCertificates>(
            Scratch(QStringLiteral("ca")).toStdString());
        certificates->TrustTestAuthority();
        testsupport::FakeThemeSiteOptions options;
        options.themeFolder = QUELLARY_PROGRAM_FOLDER "/Templates/Simple";
        options.lifetime = std::chrono::seconds(120);
        site = std::make_unique<testsupport::FakeThemeSite>(*certificates, options);
        AppConfig.WriteString(QStringLiteral("Online"), QStringLiteral("ServiceUrl"),
                              QString::fromStdString(site->ServiceUrl()));
    }
    void TearDown() override {
        // The window and the program go before the site, so the page never runs against a server
        // that has already been destroyed.
        ThemePageTest::TearDown();
        site.reset();
    }
    // Returns null until the theme is listed, which lets WaitUntil poll it. Unlike Select, it
    // leaves the selection alone.
    TResourceItem* Online(const QString& hint) {
        TQuelView* board = Page().qvOnline;
        for (int i = 0; i < board->Count(); ++i)
            if (board->Items(i)->Hint() == hint)
                return static_cast<TResourceItem*>(board->Items(i)->Data);
        return nullptr;
    }

    std::unique_ptr<testsupport::TestCertificates> certificates;
    std::unique_ptr<testsupport::FakeThemeSite> site;
};

TEST_F(SiteThemePageTest, ListedThemesGetAFolderAndThumbnailAndAnInstalledOneSurvivesARestart) {
    const QString alpine = QStringLiteral("Alpine & Lakes");
    TfraTheme& page = OpenWindow();
    // The card can appear before its picture, so both are awaited; the first half of the condition
    // also guards the second against null.
    ASSERT_TRUE(
        WaitUntil([&] { return Online(alpine) && Online(alpine)->GetThumbnail()->Handle(); }));
    const QString folder = TemplatesFolder() + alpine;
    // entryList sorts by name, so the order is fixed. Template.xml is missing at this point and
    // appears only with the installation.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({QStringLiteral("Template.ini"), QStringLiteral("Thumbnail.jpg")}));
    EXPECT_EQ(Online(alpine)->ZebID, 501);
    // The theme whose name cannot be a folder name is never listed.
    ASSERT_TRUE(WaitUntil([&] { return page.qvOnline->Count() >= 5; }));
    // The wait ends at five or more, so a sixth card already on the board is reported here as a
    // wrong count and not as a timeout.
    EXPECT_EQ(page.qvOnline->Count(), 5);
    page.ClickItemButton(page.qvOnline, Select(page.qvOnline, alpine, true), kOnlineDownloadBtn);
    ASSERT_TRUE(WaitUntil([&] { return Items(page.qvTheme).contains(alpine); }));
    EXPECT_FALSE(Items(page.qvOnline, true).contains(alpine));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Template.xml")));
    CloseWindow();
    // The site is still running during this second start, so the theme has to be kept off the
    // online board because it is installed, not because nobody offers it.
    TfraTheme& again = OpenWindow();
    EXPECT_TRUE(Items(again.qvTheme).contains(alpine));
    EXPECT_FALSE(Items(again.qvOnline, true).contains(alpine));
}

TEST_F(SiteThemePageTest, FaultyPackagesAreRefusedAndStayOnline) {
    TfraTheme& page = OpenWindow();
    const QStringList faulty{QStringLiteral("Slip"), QStringLiteral("Link"),
                             QStringLiteral("Bomb")};
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(faulty.begin(), faulty.end(),
                           [&](const QString& name) { return Online(name); });
    }));
    // One answer for each refusal, queued before the clicks: the three downloads run side by side,
    // and their boxes may come in any order.
    for (int i = 0; i < faulty.size(); ++i) QueueMessageBoxAnswer(IDOK);
    for (const QString& name : faulty)
        page.ClickItemButton(page.qvOnline, Select(page.qvOnline, name, true), kOnlineDownloadBtn);
    ASSERT_TRUE(WaitUntil([&] { return AnsweredMessageBoxes().size() == faulty.size(); }));
    for (const QString& name : faulty) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(Online(name)->Progress, -1);
        EXPECT_FALSE(Items(page.qvTheme).contains(name));
        // Template.xml marks an installed theme, so none of its kind may be left behind by a
        // refused package.
        EXPECT_FALSE(QFileInfo::exists(TemplatesFolder() + name + QStringLiteral("/Template.xml")));
    }
    // The path resolves to a file beside the Templates folder, where an archive entry that climbs
    // out of its theme's folder would land.
    EXPECT_FALSE(QFileInfo::exists(TemplatesFolder() + QStringLiteral("../escaped.txt")));
    // Only the part before the first quotation mark is compared, so neither the theme's name nor
    // the order of the boxes matters.
    for (const QString& text : Texts())
        EXPECT_TRUE(text.startsWith(Key("INF_ThemeUnpackFailed").section(u'"', 0, 0)))
            << text.toStdString();
}

}  // namespace
