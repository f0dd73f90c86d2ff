// The main window: its form file (every control at its place, sizes, actions and menus), the
// background bands against hand-drawn loops, the page host with a test page (the steps it calls,
// the guide picture, the "Follow us" strip, the page bounds), the system commands it ignores,
// the caption as the window title, and the overlay's look and compositor rule.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QMargins>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ProgramDialogsFixture.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/OperBase.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ui/fraOutput.h"
#include "shell/MainForm.h"
#include "shell/MaskForm.h"
#include "shell/OutputPage.h"
#include "vcl/StockClasses.h"
#include "vcl/SysUtils.h"

namespace {

// A plain array lets EXPECT_EQ compare all four edges at once and print both sets of numbers when
// they differ.
std::array<int, 4> Edges(const TRect& rect) {
    return {int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

// A page that records the steps the window calls on it.
class TTestPage : public TFrame, public TMainPage {
public:
    // The frame has no owner, so the unique_ptr that the registered factory returns is what frees
    // it. Its parent is the window, which makes its bounds window coordinates. The starting size
    // of 400 x 300 is not the page area's, so the bounds that the resize test finds must have come
    // from the window.
    TTestPage(TfrmKQMain& window, int number, std::vector<std::string>& log)
        : TFrame(nullptr), m_number(number), m_log(log) {
        SetParent(&window);
        SetBounds(kPageLeft, kPageTop, 400, 300);
    }
    TWinControl* Frame() override { return this; }
    // A null project gets its own log text, so a window that hands one over fails each comparison
    // that expects a plain "SetProject".
    void SetProject(TKQProj* project) override {
        Note(project ? "SetProject" : "SetProject(null)");
    }
    void LeavePage() override { Note("LeavePage"); }
    void SaveSettings() override { Note("SaveSettings"); }
    void HideMusicPanel() override { Note("HideMusicPanel"); }
    // Gives back what SetPage last stored. The new project test presets m_tab to 1 and reads 0
    // here once the window has set the tab.
    int Page() const override { return m_tab; }
    void SetPage(int tab) override {
        m_tab = tab;
        Note("SetPage");
    }

    int m_tab = 0;

private:
    // Builds entries such as "1:LeavePage". The pages share one log, so the number tells whose
    // step it was and the position tells the order across pages.
    void Note(const char* step) { m_log.push_back(std::to_string(m_number) + ':' + step); }

    int m_number;
    // Refers to the fixture's log. The fixture outlives the windows, which are locals of the test
    // bodies, so the pages can still write to it while a window is being destroyed.
    std::vector<std::string>& m_log;
};

// The window over the application object of a scratch home with its output records.
class MainFormTest : public shelltest::ProgramDialogsTest {
protected:
    // The output records must exist before a window is made, as the output page works on them and
    // the tests read them back from the application object.
    MainFormTest() { app->Output = std::make_unique<TOutput>(*app->PathMgr); }
    // The registered factories outlast a test, and those of UseTestPages capture this fixture.
    // Emptying each entry keeps a later test from calling into a destroyed fixture, and gives the
    // test without pages the empty entries it relies on.
    ~MainFormTest() override {
        for (int page = 0; page < kPageCount; ++page) RegisterMainPage(page, {});
    }

    // Registers test pages for the numbers given.
    void UseTestPages(std::initializer_list<int> numbers) {
        for (int number : numbers) {
            // The number is captured by value because the factory runs after this loop has ended.
            // The log is reached through the fixture and passed on by reference.
            RegisterMainPage(number, [this, number](TfrmKQMain& window) {
                return std::make_unique<TTestPage>(window, number, log);
            });
        }
    }

    // Created without an owner, so the returned pointer alone decides when the window goes. Pages
    // have to be registered before this call, as the tests with pages do.
    std::unique_ptr<TfrmKQMain> MakeWindow() {
        return std::unique_ptr<TfrmKQMain>(CreateSkinned<TfrmKQMain>(nullptr));
    }

    // The shown window with test pages and the program's output page, which it shows.
    std::unique_ptr<TfrmKQMain> WindowOnTheOutputPage() {
        // The order matters: the factories and the category address are in place before the window
        // is made, and the project exists before ShowPage hands it to the page.
        UseTestPages({kThemePage, kMakePage});
        RegisterMainPage(kOutputPage, MakeOutputPage);
        // A loopback address keeps a request for the categories on this machine, so the tests need
        // no network.
        app->Output->YouTube->CategoryUrl = QStringLiteral("http://127.0.0.1:9/categories");
        auto window = MakeWindow();
        window->Commands()->NewProjectObject();
        window->Show();
        window->ShowPage(kOutputPage);
        return window;
    }

    std::vector<std::string> log;
};

TEST_F(MainFormTest, FormFilePlacesEveryControl) {
    auto window = MakeWindow();
    window->Show();
    EXPECT_EQ(window->ClientWidth(), 1023);
    EXPECT_EQ(window->ClientHeight(), 685);
    // The smallest window holds the smallest page area (900 x 617) with the page margins and the
    // frame: smaller than the window the form file gives.
    const QSize frame(window->Width() - 1023, window->Height() - 685);
    // The constraints count the outer size, so the frame is taken as the outer size less the
    // client size and added back. The smallest client area is 925 x 679, against the 1023 x 685
    // the form file gives.
    const QSize smallest = QSize(900 + 25, 617 + 62) + frame;
    EXPECT_EQ(window->Constraints()->MinWidth(), smallest.width());
    EXPECT_EQ(window->Constraints()->MinHeight(), smallest.height());
    // The constraint has to reach the Qt widget as well, since Qt enforces its own minimum size
    // when something resizes the window.
    EXPECT_EQ(window->minimumSize(), smallest);
    EXPECT_LT(smallest.width(), window->Width());
    EXPECT_LT(smallest.height(), window->Height());
    EXPECT_TRUE(window->KeyPreview());
    EXPECT_TRUE(window->TaskIcon());
    EXPECT_FALSE(window->ShowAnimate());
    EXPECT_EQ(window->SkinName(), QStringLiteral("MainForm"));
    EXPECT_EQ(window->MaxButton()->SkinName(), QStringLiteral("MainForm(7)"));

    // Controls held to the right edge are given relative to it. With a width of 1023 the three
    // caption buttons are each 32 wide and adjoin: btnMin 919 to 951, btnMax 951 to 983, btnClose
    // 983 to 1015.
    const int right = window->ClientWidth();
    const struct {
        TControl* control;
        TRect bounds;
        const char* skin;
    } places[] = {
        {window->pbBkgnd, {11, 28, right - 12, 68}, ""},
        {window->pbBkgnd2, {11, 68, right - 12, 685 - 51}, ""},
        {window->imgGuide, {33, 51, 33 + 382, 51 + 60}, "ImgGuide"},
        {window->imgTitle, {62, 3, 62 + 90, 3 + 23}, "imgTitle"},
        {window->btnFile, {4, 0, 4 + 52, 54}, "btnFile"},
        {window->btnSave, {160, 4, 160 + 76, 4 + 20}, "btnSave"},
        {window->btnClose, {right - 40, 4, right - 8, 21}, "btnClose"},
        {window->btnMax, {right - 72, 4, right - 40, 21}, "btnMax"},
        {window->btnMin, {right - 104, 4, right - 72, 21}, "btnMin"},
        {window->pnlWebBack2, {12, 654, 178, 678}, "ImgWebBack"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.control->Name().toStdString());
        EXPECT_EQ(Edges(place.control->BoundsRect()), Edges(place.bounds));
        // An empty skin name marks the paint boxes, for which no skin is compared. The others are
        // of different classes, so the name is read as a Qt property through the common base type.
        if (*place.skin) {
            EXPECT_EQ(place.control->property("SkinName").toString(),
                      QString::fromLatin1(place.skin));
        }
    }
    EXPECT_EQ(window->lblVisit->Parent(), window->pnlWebBack2);
    EXPECT_EQ(window->lblVisit->Font()->Color(), TColor(14079702));
    EXPECT_EQ(window->btnFacebook->GlyphSkinName(), QStringLiteral("BtnFaceBookSign"));
    EXPECT_EQ(window->btnTwitter->Action(), window->actTwitter);
    EXPECT_EQ(window->btnSave->Action(), window->actSaveProj);
}

TEST_F(MainFormTest, ActionsHaveTheirCategoriesAndShortcuts) {
    auto window = MakeWindow();
    // The table follows the order of the action list, because the loop below compares by index.
    // The function keys have consecutive codes, so VK_F1 + 3 is F4 and the exit action answers to
    // Alt+F4.
    const struct {
        TAction* action;
        const char* category;
        TShortCut shortCut;
    } actions[] = {
        {window->actNewProj, "Files", TShortCut(scCtrl | 'N')},
        {window->actOpen, "Files", TShortCut(scCtrl | 'O')},
        {window->actSaveProj, "Files", TShortCut(scCtrl | 'S')},
        {window->actSaveAs, "Files", scNone},
        {window->actOpenRecent, "Files", scNone},
        {window->actSettings, "Files", scNone},
        {window->actExit, "Files", TShortCut(scAlt | (VK_F1 + 3))},
        {window->actOnlineHelp, "Help", TShortCut(VK_F1)},
        {window->actSupport, "Help", scNone},
        {window->actSocial, "Help", scNone},
        {window->actReview, "Help", scNone},
        {window->actWelcome, "Help", scNone},
        {window->actThemePage, "Help", scNone},
        {window->actUpdate, "Help", scNone},
        {window->actAbout, "Help", scNone},
        {window->actFacebook, "Studio", scNone},
        {window->actTwitter, "Studio", scNone},
    };
    // This has to stop the test when it fails: the loop uses the table's length to index the
    // action list and would otherwise ask for actions that do not exist.
    ASSERT_EQ(window->alMain->ActionCount(), int(std::size(actions)));
    for (int i = 0; i < int(std::size(actions)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window->alMain->Actions(i), actions[i].action);
        EXPECT_EQ(actions[i].action->Category(), QString::fromLatin1(actions[i].category));
        EXPECT_EQ(actions[i].action->ShortCut(), actions[i].shortCut);
    }
    // A single ampersand in a caption marks the access key, so the doubled one stands for one
    // visible "&".
    EXPECT_EQ(window->actSupport->Caption(), QStringLiteral("Tutorial&&FAQ"));
}

TEST_F(MainFormTest, MenusHoldTheirItemsInOrderWithTags) {
    auto window = MakeWindow();
    // Writes a menu as one string, with Name=Tag for an item and "-" for a separator line. One
    // comparison then covers the order, the number of items, the separators and the tags.
    const auto names = [](TPopupMenu* menu) {
        QStringList list;
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            list << (item->IsLine() ? QStringLiteral("-")
                                    : item->Name() + u'=' + QString::number(item->Tag()));
        }
        return list.join(u' ');
    };
    EXPECT_EQ(names(window->pmFiles), QStringLiteral("miNewProj=0 miOpen=0 miSaveProj=0 "
                                                     "miSaveAs=0 - miOpenRecent=0 miSettings=0 - "
                                                     "miExit=0"));
    EXPECT_EQ(names(window->pmHelp), QStringLiteral("miOnlineHelp=0 miSupport=1 miSocial=0 "
                                                    "miReview=6 miWelcome=0 - miThemePage=0 - "
                                                    "miUpdate=4 miAbout=7"));
    EXPECT_EQ(window->miAbout->Action(), window->actAbout);
    EXPECT_EQ(window->miOpen->Caption(), QStringLiteral("Open"));
}

// Draws the strip's part image with a plain loop.
class THandLoop : public TObject {
public:
    // Derives from TObject so that PaintStrip can be bound as a TNotifyEvent and take the place of
    // the window's own paint handler.
    explicit THandLoop(TfrmKQMain* window) : m_window(window) {}

    void PaintStrip(TObject*) {
        // The images are laid side by side from the left edge, 29 rows below the top of the band.
        // The last one may reach past the right edge, where the canvas cuts it: images 300 wide in
        // a band of 1000 would start at 0, 300, 600 and 900. The width must be above zero, or the
        // loop would not end.
        TSkinItemState* state =
            SkinEngine()->FindItem(QStringLiteral("pbBkgnd"))->GetPart(2)->GetState(0);
        const int w = state->GetWidth();
        for (int x = 0; x < m_window->pbBkgnd2->Width(); x += w)
            state->Draw(m_window->pbBkgnd2->Canvas(), TRect{x, 29, x + w, 29 + state->GetHeight()});
    }

private:
    TfrmKQMain* m_window;
};

// What the window shows where the control lies (a windowless control is drawn by its parent).
QImage Picture(TfrmKQMain& window, TControl* control) {
    // The position is taken relative to the window, so the control must be one of its descendants.
    // Grabbing from the window also includes what lies behind the control.
    return window.grab(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())).toImage();
}

// The header band draws nothing (marks repeated with gaps would read as a row of dashes); the
// strip under the guide is its part repeated, as a plain loop draws it.
TEST_F(MainFormTest, TheHeaderBandStaysPlainAndTheStripMatchesAHandDrawnLoop) {
    auto window = MakeWindow();
    window->Show();
    THandLoop loop(window.get());
    const struct {
        TPaintBox* box;
        TNotifyEvent expected;  // none: the box shows its ground
    } bands[] = {{window->pbBkgnd, {}},
                 {window->pbBkgnd2, TNotifyEvent(&loop, &THandLoop::PaintStrip)}};
    for (const auto& band : bands) {
        SCOPED_TRACE(band.box->Name().toStdString());
        // The window's own handler is set aside and put back for the last of three pictures: one
        // with no handler, one with the expected drawing and one with the window's own. All three
        // come from the same window in the same state, so only the handler can make them differ.
        const TNotifyEvent own = band.box->OnPaint;
        ASSERT_TRUE(bool(own));
        band.box->OnPaint = {};
        const QImage blank = Picture(*window, band.box);
        band.box->OnPaint = band.expected;
        const QImage expected = Picture(*window, band.box);
        band.box->OnPaint = own;
        const QImage actual = Picture(*window, band.box);
        // Guards the comparison itself. For the strip the hand-drawn picture must differ from the
        // blank one, or two empty pictures would count as a match; for the header band the two
        // must be equal.
        EXPECT_EQ(expected == blank, !band.expected);
        EXPECT_TRUE(actual == expected);
    }
}

TEST_F(MainFormTest, ShowPageEntersLeavesAndPlacesTheStrip) {
    UseTestPages({kThemePage, kMakePage, kOutputPage});
    auto window = MakeWindow();
    window->Commands()->NewProjectObject();
    log.clear();
    // The cases form one path, each starting on the page where the previous one ended. A page is
    // left before the next one is entered. The make page is told LeavePage and the output page
    // SaveSettings, while the themes page gets no logged step on entering or leaving.
    const struct {
        int page;
        const char* guide;
        std::vector<std::string> steps;
    } cases[] = {
        {kMakePage, "ImgGuide2", {"1:SetProject"}},
        {kOutputPage, "ImgGuide3", {"1:LeavePage", "2:SetProject"}},
        {kThemePage, "ImgGuide", {"2:SaveSettings"}},
        {kOutputPage, "ImgGuide3", {"2:SetProject"}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.page);
        log.clear();
        window->ShowPage(step.page);
        EXPECT_EQ(log, step.steps);
        EXPECT_EQ(window->CurrentPage(), step.page);
        EXPECT_EQ(window->imgGuide->SkinName(), QString::fromLatin1(step.guide));
        // Checks the pages not shown too, so a page that stays visible behind the new one is
        // found.
        for (int page = 0; page < kPageCount; ++page)
            EXPECT_EQ(window->Page(page)->Frame()->Visible(), page == step.page);
        // The strip moves into the shown page, so its bounds are in page coordinates: 166 x 24,
        // ending 18 above the page's bottom. In a window with 685 client rows the page starts at
        // 73 and is 623 high, which puts the strip at 73 + 623 - 42 = 654, the row the form file
        // gives it in the window.
        TWinControl* frame = window->Page(step.page)->Frame();
        EXPECT_EQ(window->pnlWebBack2->Parent(), frame);
        EXPECT_EQ(Edges(window->pnlWebBack2->BoundsRect()),
                  Edges(TRect{0, frame->Height() - 24 - 18, 166, frame->Height() - 18}));
    }
}

// The program's output page: shown in the page area, its settings stored when it is left. The
// window's picture is written when OUTPUT_PAGE_SHOT names a file.
TEST_F(MainFormTest, TheOutputPageShowsInThePageAreaAndStoresItsSettingsWhenLeft) {
    auto window = WindowOnTheOutputPage();
    // The window knows its pages only by the general frame type, so the cast also proves that the
    // registered factory made the real output page.
    auto* page = dynamic_cast<TfraOutput*>(window->Page(kOutputPage)->Frame());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->Visible());
    EXPECT_EQ(page->Parent(), window.get());
    EXPECT_EQ(page->pnlShare->Left(),
              int(Round((page->ClientWidth() - page->pnlShare->Width()) / 2.0)));
    page->edtFormatName->SetText(QStringLiteral("Summer"));
    if (const char* shot = std::getenv("OUTPUT_PAGE_SHOT"))
        window->grab().save(QString::fromLocal8Bit(shot));
    // Going to another page is what makes the window tell the output page to store its settings,
    // so the name typed above must be in the format record afterwards.
    window->ShowPage(kThemePage);
    EXPECT_EQ(app->Output->Format->VideoName, "Summer");
}

// At its smallest the window still shows the output page whole: its area lies inside the page,
// below the guide's marks and rule and above the Back and Create buttons.
TEST_F(MainFormTest, TheSmallestWindowShowsTheOutputPageWhole) {
    auto window = WindowOnTheOutputPage();
    // Asks for far less than the constraints allow. SetBounds has to raise both sizes to the
    // minimum, which the next two checks confirm before the layout is judged.
    window->SetBounds(window->Left(), window->Top(), 100, 100);
    EXPECT_EQ(window->Width(), window->Constraints()->MinWidth());
    EXPECT_EQ(window->Height(), window->Constraints()->MinHeight());
    auto* page = dynamic_cast<TfraOutput*>(window->Page(kOutputPage)->Frame());
    ASSERT_NE(page, nullptr);
    const TRect area = page->pnlShare->BoundsRect();
    EXPECT_GE(area.left, 0);
    // The panel's top is in page coordinates and the guide's in window coordinates, so the panel's
    // is taken through the screen to the window before they are compared.
    EXPECT_GE(window->ScreenToClient(page->ClientToScreen(QPoint(0, area.top))).y(),
              window->imgGuide->Top() + kGuideMarkRows);
    EXPECT_LE(area.right, page->ClientWidth());
    for (TControl* button : std::vector<TControl*>{page->btnBack, page->btnCreate}) {
        // The buttons need not share the panel's parent, so their corners are brought into page
        // coordinates through the screen.
        const QPoint top = page->ScreenToClient(button->ClientToScreen(QPoint(0, 0)));
        EXPECT_LE(area.bottom, top.y()) << button->Name().toStdString();
        EXPECT_LE(top.x() + button->Width(), page->ClientWidth()) << button->Name().toStdString();
    }
}

// Without a window manager the window follows the mouse itself: its borders and corners size
// it (not below its smallest size), and its title row moves it.
TEST_F(MainFormTest, BordersSizeTheWindowDownToItsSmallestAndTheTitleRowMovesIt) {
    UseTestPages({kThemePage, kMakePage, kOutputPage});
    struct Case {
        const char* what;
        QPoint press;  // from the window's right and bottom edges where negative
        // The area that the window must report for the press point before the button goes down.
        LRESULT hit;
        QPoint delta;
        // Used as four signed shifts of the edges, not as margins. A move shifts opposite edges
        // alike, while sizing shifts only the edges that are held.
        QMargins change;  // of the window's left, top, right and bottom
    };
    // The distances fit the room above the smallest size, 1023 - 925 = 98 columns and 685 - 679 =
    // 6 rows. That is why the vertical drags inward are only 5, while the drag of 400 in each
    // direction must stop at the minimum. The left and top borders also get some movement across
    // their own direction, which must change nothing.
    const Case cases[] = {
        {"right border", {-2, 300}, HTRIGHT, {-60, 0}, {0, 0, -60, 0}},
        {"bottom border", {500, -2}, HTBOTTOM, {0, -5}, {0, 0, 0, -5}},
        {"left border", {1, 300}, HTLEFT, {40, 5}, {40, 0, 0, 0}},
        {"top border", {500, 1}, HTTOP, {3, 5}, {0, 5, 0, 0}},
        {"top-left corner", {1, 1}, HTTOPLEFT, {-20, -20}, {-20, -20, 0, 0}},
        {"bottom-right corner, far in", {-2, -2}, HTBOTTOMRIGHT, {-400, -400}, {}},
        {"title row", {600, 10}, HTCLIENT, {30, 20}, {30, 20, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a fresh window, so a size or place left by one drag cannot shift the next
        // one's numbers.
        auto window = MakeWindow();
        window->Show();
        const TRect before = window->BoundsRect();
        // A negative coordinate counts back from the far edge, so -2 in a window 1023 wide gives
        // column 1021.
        const QPoint press(c.press.x() < 0 ? window->Width() + c.press.x() : c.press.x(),
                           c.press.y() < 0 ? window->Height() + c.press.y() : c.press.y());
        const QPoint start = window->mapToGlobal(press);
        // The hit test takes screen coordinates, packed into the two halves of one value. It is
        // asked first, so a wrong area shows up apart from a wrong drag.
        EXPECT_EQ(window->Perform(WM_NCHITTEST, 0, MAKELPARAM(start.x(), start.y())), c.hit);
        // The title row starts its move where the cursor is; the platform hears of each place at
        // once (a later test's application must not meet it).
        const auto cursorTo = [](QPoint global) {
            QCursor::setPos(global);
            QCoreApplication::processEvents();
        };
        cursorTo(start);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, press);
        for (int step = 1; step <= 2; ++step) {
            // Both steps are measured from the start point, so they do not add up. The first goes
            // about half way, and the second lands on the full distance even where the half had to
            // be rounded.
            const QPoint global = start + c.delta * step / 2;
            cursorTo(global);
            // The event is built by hand so that it carries the left button as held along with
            // both positions. The local one is worked out anew at each step, because the window
            // may have moved or changed size under the cursor.
            QMouseEvent move(QEvent::MouseMove, QPointF(window->mapFromGlobal(global)),
                             QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.get(), &move);
        }
        const QPoint end = start + c.delta;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(window->mapFromGlobal(end)),
                            QPointF(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &release);
        TRect expected{before.left + c.change.left(), before.top + c.change.top(),
                       before.right + c.change.right(), before.bottom + c.change.bottom()};
        // The top-left corner stays where it was and the size stops at the minimum, so the
        // expected edges come from the constraints and not from the distance dragged.
        if (c.hit == HTBOTTOMRIGHT) {
            expected.right = before.left + window->Constraints()->MinWidth();
            expected.bottom = before.top + window->Constraints()->MinHeight();
        }
        EXPECT_EQ(Edges(window->BoundsRect()), Edges(expected));
    }
}

// The title row acts as a title bar: a double click on the caption (on its last rows too), on the
// title picture or on the empty header under the caption maximises the window and a second one
// restores it; in the background band below the title row a double click changes nothing.
TEST_F(MainFormTest, ADoubleClickOnTheTitleRowMaximisesAndRestoresTheWindow) {
    UseTestPages({kThemePage, kMakePage, kOutputPage});
    const struct {
        const char* what;
        QPoint client;
        bool toggles;
    } cases[] = {
        {"caption, its first row", {300, 7}, true}, {"caption, its last row", {300, 20}, true},
        {"title picture", {100, 14}, true},         {"empty header", {500, 25}, true},
        {"background band", {500, 40}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto window = MakeWindow();
        window->Show();
        // The same point is double-clicked twice in one window: the first time must maximise it
        // and the second restore it. Below the title row the window must stay normal both times.
        for (const TWindowState expected : {wsMaximized, wsNormal}) {
            // Worked out again in each round, as the maximised window lies elsewhere on the screen
            // than the normal one.
            const QPoint global = window->ClientToScreen(c.client);
            QCursor::setPos(global);
            QCoreApplication::processEvents();
            // A real double click goes to the topmost child under the cursor, so that child gets
            // it here too. childAt gives null over bare window area, and then the window itself is
            // the target.
            QWidget* under = window->childAt(window->mapFromGlobal(global));
            QWidget* target = under ? under : window.get();
            QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
            QCoreApplication::processEvents();
            EXPECT_EQ(window->WindowState(), c.toggles ? expected : wsNormal);
        }
    }
}

// No button of the frame lies over the title row: the file button takes its presses at its
// top-left corner too.
TEST_F(MainFormTest, TheTitleRowsButtonsAreClientAreaToTheirCorners) {
    auto window = MakeWindow();
    window->Show();
    for (TControl* button : std::vector<TControl*>{window->btnFile, window->btnClose}) {
        // One pixel inside the corner. The file button begins at the client area's top row, close
        // to the edge where the bare window answers with a sizing border, so the button has to
        // take precedence there.
        const QPoint corner = button->ClientToScreen(QPoint(1, 1));
        EXPECT_EQ(window->Perform(WM_NCHITTEST, 0, MAKELPARAM(corner.x(), corner.y())), HTCLIENT)
            << button->Name().toStdString();
    }
}

TEST_F(MainFormTest, NewProjectGoesToTheThemesTabWithTheNewProject) {
    UseTestPages({kThemePage, kMakePage});
    auto window = MakeWindow();
    // The tab starts on 1 so that the 0 found at the end proves a change. The cast holds because
    // UseTestPages registered the factory for this page.
    static_cast<TTestPage*>(window->Page(kThemePage))->m_tab = 1;
    window->ShowPage(kMakePage);
    log.clear();
    window->Commands()->NewProject();
    // Both pages receive the new project before the make page is left, and the themes page is set
    // to its first tab last.
    EXPECT_EQ(log, (std::vector<std::string>{"0:SetProject", "1:SetProject", "1:LeavePage",
                                             "0:SetPage"}));
    EXPECT_EQ(window->CurrentPage(), kThemePage);
    EXPECT_EQ(window->Page(kThemePage)->Page(), 0);
    ASSERT_NE(window->Project(), nullptr);
    EXPECT_EQ(window->Project()->OwnerWindow(), window->Handle());
}

TEST_F(MainFormTest, WithoutPagesTheWindowShowsItsOwnBackground) {
    auto window = MakeWindow();
    // With nothing registered there is no page to enter, yet the guide still has to change. The
    // strip has no page to move into and stays a child of the window.
    window->ShowPage(kMakePage);
    EXPECT_EQ(window->Page(kMakePage), nullptr);
    EXPECT_EQ(window->imgGuide->SkinName(), QStringLiteral("ImgGuide2"));
    EXPECT_EQ(window->pnlWebBack2->Parent(), window.get());
}

TEST_F(MainFormTest, ResizeGivesPagesTheirBoundsAndSwapsTheMaximiseButton) {
    UseTestPages({kThemePage, kMakePage, kOutputPage});
    auto window = MakeWindow();
    window->Show();
    log.clear();
    window->SetClientWidth(1200);
    window->SetClientHeight(800);
    // None of the pages was asked for with ShowPage, yet each must follow the window. At 1200 x
    // 800 they span from (12, 73) to (1187, 811).
    for (int page = 0; page < kPageCount; ++page)
        EXPECT_EQ(Edges(window->Page(page)->Frame()->BoundsRect()),
                  Edges(TRect{12, 73, 12 + 1200 - 25, 73 + 800 - 62}));
    // Looks for the step and does not compare the whole log, since the number of resizes the two
    // size changes cause is not fixed.
    EXPECT_NE(std::find(log.begin(), log.end(), "1:HideMusicPanel"), log.end());
    EXPECT_EQ(Edges(window->Mask()->BoundsRect()), Edges(window->BoundsRect()));
    EXPECT_EQ(window->btnMax->SkinName(), QStringLiteral("btnMax"));
    window->SetWindowStateLocked(wsMaximized);
    EXPECT_EQ(window->WindowState(), wsMaximized);
    // Calling the handler directly brings the button up to date at once, whenever the platform
    // delivers its own resize event.
    window->SkinFormResize(window.get());
    EXPECT_EQ(window->btnMax->SkinName(), QStringLiteral("btnRestore"));
    // Fails if the resize or the locked change of state leaves the widget's painting switched off.
    EXPECT_TRUE(window->updatesEnabled());
}

// A window that starts maximised (the state stored at the last exit) restores to the window that
// starts normal, its frame included.
TEST_F(MainFormTest, AWindowStartedMaximisedRestoresToTheNormalWindowWithItsFrame) {
    // Kept outside the block below, which destroys the first window before the second one is made.
    QSize normal;
    {
        auto window = MakeWindow();
        window->Show();
        normal = window->size();
    }
    // The stored state has to be set before the window is made, as this test is about a window
    // that starts with it.
    app->SetWindowState(swsMaximized);
    auto window = MakeWindow();
    window->Show();
    ASSERT_EQ(window->WindowState(), wsMaximized);
    window->SetWindowStateLocked(wsNormal);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->WindowState(), wsNormal);
    EXPECT_EQ(window->width(), normal.width());
    EXPECT_EQ(window->height(), normal.height());
}

TEST_F(MainFormTest, RestoreIsIgnoredWhileDisabledOrAnotherFormIsActive) {
    auto window = MakeWindow();
    window->Show();
    int restores = 0;
    // Takes the place of the restore button's own click handler, so a restore that gets through is
    // only counted and the window keeps its state.
    struct TCounter : TObject {
        int* count;
        void Click(TObject*) { ++*count; }
    } counter;
    counter.count = &restores;
    window->RestoreButton()->OnClick = TNotifyEvent(&counter, &TCounter::Click);
    EnableWindow(window->Handle(), false);
    window->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(restores, 0);
    EnableWindow(window->Handle(), true);
    TForm other(nullptr);
    other.Show();
    QApplication::setActiveWindow(&other);
    // Activation arrives through the event loop, so the test waits for it. If the other form never
    // became active, the next count would say nothing about this rule.
    ASSERT_TRUE(RunUntil([&] { return Screen->ActiveForm() == &other; }));
    window->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(restores, 0);
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(RunUntil([&] { return Screen->ActiveForm() == window.get(); }));
    window->Perform(WM_SYSCOMMAND, SC_RESTORE, 0);
    // The one restore that gets through also shows that the counter is connected, so the zeros
    // above mean ignored commands.
    EXPECT_EQ(restores, 1);
}

// The caption is the window's title and, as the self-drawn frame draws none, the header's text,
// between the save button and the help button at every width.
TEST_F(MainFormTest, CaptionIsTheWindowTitleAndTheHeadersText) {
    auto window = MakeWindow();
    window->Show();
    const QString untitled = QStringLiteral(" - ") + Translate(QStringLiteral("INF_UnTitled"));
    // The text with the project's name is not expected right after Show, so the event loop runs
    // until it appears.
    EXPECT_TRUE(RunUntil([&] { return window->Caption().endsWith(untitled); }))
        << window->Caption().toStdString();
    EXPECT_EQ(window->windowTitle(), window->Caption());
    EXPECT_EQ(window->lblCaption->Caption(), window->Caption());
    window->SetCaption(QStringLiteral("Another title"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Another title"));
    EXPECT_EQ(window->lblCaption->Caption(), QStringLiteral("Another title"));
    // The refresh builds the caption from the project again, which must replace the text set by
    // hand above.
    window->Perform(WM_REFRESHCAPTION, 0, 0);
    EXPECT_TRUE(window->lblCaption->Caption().endsWith(untitled));
    for (const TWindowState state : {wsNormal, wsMaximized}) {
        window->SetWindowState(state);
        QCoreApplication::processEvents();
        const TKQLabel& header = *window->lblCaption;
        EXPECT_TRUE(header.Visible());
        // A gap of 12 is kept on both sides. With the form file's save button, 76 wide at 160, the
        // text starts at 160 + 76 + 12 = 248. Its right end follows the help button, so it has to
        // hold in the wide maximised window as well.
        EXPECT_EQ(header.Left(), window->btnSave->Left() + window->btnSave->Width() + 12);
        EXPECT_EQ(header.Left() + header.Width(), window->btnHelp->Left() - 12);
        EXPECT_LE(header.Top() + header.Height(), window->pbBkgnd->Top());
    }
    // A wider save button (a longer translation) pushes the caption along.
    window->btnSave->SetWidth(90);
    // Translating the form again makes the header lay itself out anew. With the save button at 160
    // and now 90 wide, the text starts at 262.
    TranslateForm(window.get());
    EXPECT_EQ(window->lblCaption->Left(), window->btnSave->Left() + 90 + 12);
}

TEST_F(MainFormTest, MaskIsDarkHalfOpaqueAndShownOnlyWithACompositor) {
    auto window = MakeWindow();
    window->Show();
    TfrmMask* mask = window->Mask();
    EXPECT_EQ(mask->Color(), TColor(3158064));
    EXPECT_EQ(mask->BorderStyle(), bsNone);
    EXPECT_TRUE(mask->AlphaBlend());
    EXPECT_EQ(mask->AlphaBlendValue(), 127);
    // 127 of 255 is about 0.498. The tolerance allows for rounding where the opacity is stored.
    EXPECT_NEAR(mask->windowOpacity(), 127 / 255.0, 0.01);
    for (const bool compositing : {false, true}) {
        SCOPED_TRACE(compositing);
        // The question whether a compositor runs is a replaceable function, so both answers can be
        // tried whatever desktop the tests run on.
        mask->Compositing = [compositing] { return compositing; };
        window->Perform(WM_SHOWMASK, 0, 0);
        EXPECT_EQ(mask->Visible(), compositing);
        if (compositing) {
            EXPECT_EQ(mask->Left(), window->Left());
        }
        // Also sent where the overlay was never shown, so hiding it must work in that state too.
        window->Perform(WM_HIDEMASK, 0, 0);
        EXPECT_FALSE(mask->Visible());
    }
}

}  // namespace

TEST_F(MainFormTest, FileAndHelpButtonsPopTheirMenusUnderThemselves) {
    auto window = MakeWindow();
    window->Show();
    QStringList shown;
    QPoint where;
    // The runner takes the place of the menu's display. It notes the entries and the position and
    // returns null, which means nothing was chosen, so no command runs and nothing blocks the
    // test.
    SetMenuRunner([&](QMenu& menu, QPoint at) -> QAction* {
        for (QAction* action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        where = at;
        return nullptr;
    });
    window->btnHelp->Click();
    EXPECT_EQ(shown.first(), QStringLiteral("Online Help"));
    // The help menu still holds miUpdate, as the menu test above shows, so its absence here means
    // that a hidden item is left out of the popped menu.
    EXPECT_FALSE(shown.contains(QStringLiteral("Check for Update...")));
    // Only the row is compared: the menu must open at the button's lower edge.
    EXPECT_EQ(where.y(), window->btnHelp->ClientToScreen(QPoint(0, window->btnHelp->Height())).y());
    shown.clear();
    window->btnFile->Click();
    EXPECT_EQ(shown.mid(0, 5), (QStringList{QStringLiteral("New Project"), QStringLiteral("Open"),
                                            QStringLiteral("Save"), QStringLiteral("Save As..."),
                                            QStringLiteral("-")}));
    // The runner refers to locals of this test, so it has to be removed before they go out of
    // scope.
    SetMenuRunner({});
}
