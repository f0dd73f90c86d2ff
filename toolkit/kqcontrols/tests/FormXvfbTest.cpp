// The self-drawn form frame on a bare X server (no window manager, no compositor), driven by the
// server's own pointer: the form moves and sizes itself with the mouse (caption, borders, the
// Move and Size commands), maximizes over the work area and restores, stays as it was when asked
// to minimize, gives the server its SHAPE region; the wait window is shaped to its opaque pixels,
// and the hint window shows at the cursor and slides in by a growing shape. A maximise that a
// window manager never answers is given up, and asked for again at the next wish.
#include <QCursor>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FormXvfbFixture.h"
#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQHintWindow.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQWaitForm.h"
#include "kqcontrols/KQWindowSystem.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Handles.h"

namespace formxvfb {
namespace {

class BareXvfbTest : public FormXvfbTest {
protected:
    void SetUp() override {
        FormXvfbTest::SetUp();
        ASSERT_FALSE(WindowManagerRunning());
        ASSERT_FALSE(CompositorRunning());
    }
};

// A base form that draws its frame (an active skin that paints nothing), its caption buttons
// in the caption band at the right, as a skin places them.
class TFrameForm : public TBaseForm {
public:
    using TBaseForm::TBaseForm;
    void ActivateSkin() {
        SetSkinActive(true);
        const int right = Width() - 8;
        int left = right - 20;
        for (TCaptionButton* button :
             {CloseButton(), MaxButton(), RestoreButton(), MinButton(), CustomButton()}) {
            button->SetBounds(TRect{left, 6, left + 20, 24});
            if (button != MaxButton()) left -= 22;
        }
    }
};

// A shown frame form: client 300 x 200, window 308 x 232 at (100, 100) (borders 4, caption 24).
std::unique_ptr<TFrameForm> ShownFrameForm() {
    auto form = std::make_unique<TFrameForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
    form->Show();
    form->ActivateSkin();
    return form;
}

// A skinned form on the default skin, shown at (100, 100).
std::unique_ptr<TSkinForm> ShownSkinForm(int width, int height) {
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    form->AfterConstruction();
    form->SetBounds(100, 100, width, height);
    form->Show();
    return form;
}

QRect WindowRect(TWinControl& control) {
    RECT r{};
    GetWindowRect(control.Handle(), &r);
    return AsQRect(r);
}

TEST_F(BareXvfbTest, ACaptionDragMovesTheWindowOnTheServer) {
    auto form = ShownFrameForm();
    ASSERT_TRUE(WaitPlaced(*form));
    ASSERT_EQ(ServerGeometry(*form), QRect(100, 100, 308, 232));
    // No window manager takes the move: the form runs it.
    EXPECT_FALSE(form->windowHandle()->startSystemMove());
    const QPoint caption = form->mapToGlobal(QPoint(150, 12));
    Drag(caption, caption + QPoint(60, 40));
    const QRect moved(160, 140, 308, 232);
    Until([&] { return ServerGeometry(*form) == moved && !QWidget::mouseGrabber(); });
    EXPECT_EQ(ServerGeometry(*form), moved);
    EXPECT_EQ(WindowRect(*form), moved);
    EXPECT_EQ(AsQRect(form->BoundsRect()), moved);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(BareXvfbTest, DraggingEachEdgeAndCornerSizesTheWindowOnTheServer) {
    struct Case {
        const char* what;
        QPoint press;  // in the window 308 x 232 at (100, 100)
        QPoint delta;
        QRect expected;
        QSize minimum;  // the form's constraints
    };
    const Case cases[] = {
        {"left", QPoint(1, 116), QPoint(-20, 5), QRect(80, 100, 328, 232), {}},
        {"right", QPoint(306, 116), QPoint(25, -5), QRect(100, 100, 333, 232), {}},
        {"top", QPoint(150, 1), QPoint(5, -15), QRect(100, 85, 308, 247), {}},
        {"bottom", QPoint(150, 230), QPoint(-5, 20), QRect(100, 100, 308, 252), {}},
        {"top-left", QPoint(1, 1), QPoint(-10, -10), QRect(90, 90, 318, 242), {}},
        {"top-right", QPoint(306, 1), QPoint(10, -10), QRect(100, 90, 318, 242), {}},
        {"bottom-left", QPoint(1, 230), QPoint(-10, 15), QRect(90, 100, 318, 247), {}},
        {"bottom-right", QPoint(306, 230), QPoint(30, 20), QRect(100, 100, 338, 252), {}},
        // Past the minimum the dragged edges stop and the opposite ones stay.
        {"top-left past the constraints", QPoint(1, 1), QPoint(300, 250), QRect(208, 182, 200, 150),
         QSize(200, 150)},
        {"bottom-right past the constraints", QPoint(306, 230), QPoint(-300, -250),
         QRect(100, 100, 200, 150), QSize(200, 150)},
        {"top-left past the frame", QPoint(1, 1), QPoint(400, 300), QRect(399, 299, 9, 33),
         QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ShownFrameForm();
        form->Constraints()->SetMinWidth(c.minimum.width());
        form->Constraints()->SetMinHeight(c.minimum.height());
        ASSERT_TRUE(WaitPlaced(*form));
        ASSERT_EQ(ServerGeometry(*form), QRect(100, 100, 308, 232));
        const QPoint press = form->mapToGlobal(c.press);
        Drag(press, press + c.delta);
        Until([&] { return ServerGeometry(*form) == c.expected && !QWidget::mouseGrabber(); });
        EXPECT_EQ(ServerGeometry(*form), c.expected);
        EXPECT_EQ(WindowRect(*form), c.expected);
    }
}

// Where the mouse last moved over a control, in its client coordinates.
struct TMouseTracker {
    QPoint last{-1, -1};
    void Moved(TObject*, TShiftState, int x, int y) { last = QPoint(x, y); }
};

// The Move and Size commands (the system menu's, the keyboard's) move the window, or size it from
// the bottom-right corner, by the mouse alone; a click ends them.
TEST_F(BareXvfbTest, TheMoveAndSizeCommandsFollowThePointerUntilAClick) {
    const struct {
        const char* what;
        WPARAM command;
        QRect expected;
        QSize client;
    } cases[] = {
        {"move", SC_MOVE, QRect(130, 120, 308, 232), QSize(300, 200)},
        {"size", SC_SIZE, QRect(100, 100, 338, 252), QSize(330, 220)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = ShownFrameForm();
        ASSERT_TRUE(WaitPlaced(*form));
        // The command starts where the program last saw the pointer.
        TMouseTracker tracker;
        form->OnMouseMove = TMouseMoveEvent(&tracker, &TMouseTracker::Moved);
        const QPoint inside = form->mapToGlobal(QPoint(150, 100));
        MovePointer(inside);
        ASSERT_TRUE(Until([&] { return form->ClientToScreen(tracker.last) == inside; }));
        form->Perform(WM_SYSCOMMAND, c.command, 0);
        MovePointer(inside + QPoint(15, 10));
        MovePointer(inside + QPoint(30, 20));
        EXPECT_TRUE(Until([&] { return ServerGeometry(*form) == c.expected; }));
        PressLeft();
        ReleaseLeft();
        EXPECT_TRUE(Until([] { return !QWidget::mouseGrabber(); }));
        EXPECT_EQ(ServerGeometry(*form), c.expected);
        EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), c.client);
    }
}

// Without a window manager the maximized form covers the work area with the borders of the
// system frame off its edges; restoring brings the bounds back. Both through the skin's buttons.
TEST_F(BareXvfbTest, TheMaximizeButtonCoversTheWorkAreaAndRestoreBringsTheBoundsBack) {
    auto form = ShownSkinForm(400, 300);
    ASSERT_TRUE(form->DrawsFrame());
    ASSERT_TRUE(WaitPlaced(*form));
    const QRect normal = AsQRect(form->BoundsRect());
    ASSERT_TRUE(form->MaxButton()->Visible());
    Click(form->mapToGlobal(AsQRect(form->MaxButton()->Bounds()).center()));
    ASSERT_TRUE(Until([&] { return form->WindowState() == wsMaximized; }));
    const QRect work = form->screen()->availableGeometry();
    const TNCMetrics& sys = form->SystemMetrics();
    const QRect maximized = work.adjusted(-sys.Left(), -sys.Top(), sys.Right(), sys.Bottom());
    EXPECT_TRUE(Until([&] { return ServerGeometry(*form) == maximized; }));
    EXPECT_EQ(ServerGeometry(*form), maximized);
    EXPECT_EQ(WindowRect(*form), maximized);
    EXPECT_FALSE(form->MaxButton()->Visible());
    ASSERT_TRUE(form->RestoreButton()->Visible());
    // The restore button sits where the skin places it in the maximized window, on screen.
    const QRect restore = AsQRect(form->RestoreButton()->Bounds());
    EXPECT_TRUE(QRect(QPoint(0, 0), maximized.size()).contains(restore));
    EXPECT_TRUE(work.contains(form->mapToGlobal(restore.center())));
    Click(form->mapToGlobal(restore.center()));
    ASSERT_TRUE(Until([&] { return form->WindowState() == wsNormal; }));
    EXPECT_TRUE(Until([&] { return ServerGeometry(*form) == normal; }));
    EXPECT_EQ(ServerGeometry(*form), normal);
    EXPECT_TRUE(form->MaxButton()->Visible());
}

// A window manager that never answers: the root names a supporting window that names itself (so
// the forms take a manager to run), and nobody acts on what is asked of the root.
class SilentManagerTest : public FormXvfbTest {
protected:
    void SetUp() override {
        FormXvfbTest::SetUp();
        xcb_connection_t* connection = Connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        m_check = xcb_generate_id(connection);
        xcb_create_window(connection, 0, m_check, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        for (const xcb_window_t window : {screen->root, m_check}) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, CheckAtom(),
                                XCB_ATOM_WINDOW, 32, 1, &m_check);
        }
        xcb_flush(connection);
        ASSERT_TRUE(WindowManagerRunning());
    }
    void TearDown() override {
        xcb_connection_t* connection = Connection();
        xcb_delete_property(connection,
                            xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                            CheckAtom());
        xcb_destroy_window(connection, m_check);
        xcb_flush(connection);
        FormXvfbTest::TearDown();
    }

private:
    static xcb_atom_t CheckAtom() {
        constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            Connection(), xcb_intern_atom(Connection(), 0, sizeof kName - 1, kName), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    xcb_window_t m_check = XCB_WINDOW_NONE;
};

// Asked to maximise by a manager that never answers, the form waits as long as its patience, then
// takes the state the manager keeps (normal) and asks again at the next wish, each time.
TEST_F(SilentManagerTest, AMaximizeNeverAnsweredIsGivenUpAndAskedForAgain) {
    auto form = ShownFrameForm();
    ASSERT_TRUE(WaitPlaced(*form));
    const QRect normal = ServerGeometry(*form);
    form->SetManagerPatience(300);
    for (int wish = 1; wish <= 2; ++wish) {
        SCOPED_TRACE(testing::Message() << "wish " << wish);
        form->Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        ASSERT_TRUE(form->AwaitsWindowManager());
        EXPECT_EQ(form->WindowState(), wsMaximized);
        ASSERT_TRUE(Until([&] { return !form->AwaitsWindowManager(); }));
        EXPECT_EQ(form->WindowState(), wsNormal);
        EXPECT_FALSE(form->isMaximized());
        EXPECT_TRUE(form->MaxButton()->Visible());
    }
    EXPECT_EQ(ServerGeometry(*form), normal);
}

// Nobody iconifies windows without a window manager: the minimize button and the application's
// Minimize leave the form on screen as it was, its frame drawn and its buttons working.
TEST_F(BareXvfbTest, MinimizingLeavesTheFormAsItWasWithoutAWindowManager) {
    auto form = ShownSkinForm(400, 300);
    ASSERT_TRUE(form->DrawsFrame());
    ASSERT_TRUE(WaitPlaced(*form));
    const QRect normal = AsQRect(form->BoundsRect());
    ASSERT_TRUE(form->MinButton()->Visible());
    Click(form->mapToGlobal(AsQRect(form->MinButton()->Bounds()).center()));
    Application->Minimize();
    // The maximize button answers once the clicks were handled.
    Click(form->mapToGlobal(AsQRect(form->MaxButton()->Bounds()).center()));
    ASSERT_TRUE(Until([&] { return form->WindowState() == wsMaximized; }));
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->DrawsFrame());
    EXPECT_TRUE(form->RestoreButton()->Visible());
    EXPECT_FALSE(form->MaxButton()->Visible());
    Click(form->mapToGlobal(AsQRect(form->RestoreButton()->Bounds()).center()));
    ASSERT_TRUE(Until([&] { return form->WindowState() == wsNormal; }));
    Application->Minimize();
    EXPECT_FALSE(form->isMinimized());
    EXPECT_TRUE(form->DrawsFrame());
    EXPECT_TRUE(form->MaxButton()->Visible());
    EXPECT_FALSE(form->RestoreButton()->Visible());
    EXPECT_TRUE(Until([&] { return ServerGeometry(*form) == normal; }));
}

// The server's bounding shape of the window: everything of the window rectangle in `shape`.
QRegion Within(QWidget& window, const QRegion& shape) {
    return shape & QRect(QPoint(0, 0), window.size());
}

TEST_F(BareXvfbTest, TheFormsShapeReachesTheServerAndFollowsTheSize) {
    auto form = ShownSkinForm(300, 200);
    ASSERT_TRUE(WaitPlaced(*form));
    TSkinFormShape& shape = *form->FormShape();
    shape.SetValue1(24);
    shape.SetValue2(24);
    shape.SetShapeType(fstRoundRect);
    ASSERT_TRUE(form->RegionSet());
    const auto cornersOut = [&form] {
        const QRegion server = ServerShape(*form);
        const int right = form->width() - 1;
        const int bottom = form->height() - 1;
        for (QPoint corner :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
            if (server.contains(corner)) return false;
        }
        return server.contains(QPoint(form->width() / 2, 0)) &&
               server.contains(QPoint(0, form->height() / 2)) &&
               server.contains(QRect(12, 12, form->width() - 24, form->height() - 24));
    };
    EXPECT_TRUE(Until(cornersOut));
    EXPECT_TRUE((Within(*form, ServerShape(*form)) ^ Within(*form, form->mask())).isEmpty());

    form->SetBounds(form->Left(), form->Top(), 360, 260);
    EXPECT_TRUE(Until([&] { return ServerGeometry(*form).size() == QSize(360, 260); }));
    EXPECT_TRUE(Until(cornersOut));

    // The frame image's own shape, as the form computes it.
    shape.SetShapeType(fstAuto);
    ASSERT_TRUE(form->RegionSet());
    EXPECT_TRUE(Until([&] {
        return (Within(*form, ServerShape(*form)) ^ Within(*form, form->mask())).isEmpty();
    }));

    // No shape: the whole window.
    shape.SetShapeType(fstNormal);
    EXPECT_TRUE(
        Until([&] { return ServerShape(*form) == QRegion(QRect(QPoint(0, 0), form->size())); }));
}

// Without a compositor the wait window shows only its pixels of alpha 128 and above.
TEST_F(BareXvfbTest, TheWaitWindowIsShapedToItsOpaquePixels) {
    TWaitForm form(nullptr);
    ASSERT_GT(form.Width(), 0);
    form.SetBounds(200, 200, form.Width(), form.Height());
    form.Show();
    ASSERT_TRUE(WaitPlaced(form));
    EXPECT_FALSE(form.testAttribute(Qt::WA_TranslucentBackground));
    const QRegion server = Within(form, ServerShape(form));
    EXPECT_FALSE(server.isEmpty());
    EXPECT_NE(server, QRegion(QRect(QPoint(0, 0), form.size())));
    EXPECT_TRUE((server ^ Within(form, form.mask())).isEmpty());
}

// The program's hint comes in a TKQHintWindow below the cursor, sliding down.
TEST_F(BareXvfbTest, TheHintShowsBelowTheCursorInTheFormsHintWindow) {
    const THintWindowClass previous = HintWindowClass;
    InstallFormBase();
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(20, 20, 200, 120);
    panel->SetHint(QStringLiteral("Panel hint"));
    panel->SetShowHint(true);
    form.Show();
    ASSERT_TRUE(WaitPlaced(form));
    const QPoint cursor = panel->ClientToScreen(QPoint(50, 40));
    MovePointer(cursor - QPoint(5, 5));
    MovePointer(cursor);
    ASSERT_TRUE(
        Until([] { return Application->HintWindow() && Application->HintWindow()->isVisible(); }));
    auto* hint = dynamic_cast<TKQHintWindow*>(Application->HintWindow());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Caption(), QStringLiteral("Panel hint"));
    EXPECT_EQ(hint->LastAnimation(), TKQHintWindow::saSlideDown);
    ASSERT_TRUE(WaitPlaced(*hint));
    EXPECT_EQ(ServerGeometry(*hint).topLeft(), cursor + QPoint(0, 16));
    Application->CancelHint();
    HintWindowClass = previous;
}

// The slide: the shape grows from one edge (the top when the cursor is above the hint, else the
// bottom) until the whole window shows and the shape is gone.
TEST_F(BareXvfbTest, TheHintSlidesInByAGrowingShape) {
    struct Case {
        const char* what;
        QPoint cursor;
        TKQHintWindow::TShowAnimation animation;
    };
    const Case cases[] = {
        {"down", QPoint(250, 250), TKQHintWindow::saSlideDown},
        {"up", QPoint(250, 330), TKQHintWindow::saSlideUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MovePointer(c.cursor);
        ASSERT_TRUE(Until([&] { return QCursor::pos() == c.cursor; }));
        TKQHintWindow hint(nullptr);
        hint.ActivateHint(TRect{200, 300, 300, 320}, QStringLiteral("Sliding"));
        ASSERT_EQ(hint.LastAnimation(), c.animation);
        const QRect whole(0, 0, hint.width(), hint.height());
        std::vector<QRect> seen;
        const auto record = [&] {
            const QRect shown = ServerShape(hint).boundingRect() & whole;
            if (seen.empty() || seen.back() != shown) seen.push_back(shown);
            return hint.mask().isEmpty() && shown == whole;
        };
        EXPECT_TRUE(Until(record));
        ASSERT_FALSE(seen.empty());
        EXPECT_LT(seen.front().height(), whole.height());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].width(), whole.width());
            const int edge = c.animation == TKQHintWindow::saSlideDown
                                 ? seen[i].top()
                                 : whole.bottom() - seen[i].bottom();
            EXPECT_EQ(edge, 0);
            EXPECT_GE(seen[i].height(), i > 0 ? seen[i - 1].height() : 1);
        }
        EXPECT_EQ(seen.back(), whole);
    }
}

}  // namespace
}  // namespace formxvfb
