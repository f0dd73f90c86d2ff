/*
 * Checks which popup menu answers a right click, a menu key or a WM_CONTEXTMENU message, for which
 * component and at which point. The tests share one form whose menus and menu runner write to a
 * single list: OnPopup adds the menu and its component, then the runner adds the position, so a
 * menu that shows normally leaves two entries. Tests that go through several cases build a new
 * form for each, which keeps one case's record and focus out of the next. The runner is installed
 * in the form's constructor and removed in its destructor.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

using ContextMenuTest = vcltest::AppTest;

// A form with a menu, a panel with a menu holding a label without one, a label with one and an
// edit, and a second panel without a menu. Every menu that would show is recorded (its name,
// where it would show, the component it shows for, whether the capture was still held) and
// dismissed without ever showing.
struct TMenuForm {
    // Has to stay the first member: members are initialised in order of declaration, and the menus
    // and controls below take the form as their owner.
    TForm form{nullptr};
    TPopupMenu* formMenu = MakeMenu("formMenu");
    TPopupMenu* panelMenu = MakeMenu("panelMenu");
    TPopupMenu* labelMenu = MakeMenu("labelMenu");
    TPanel* panel = new TPanel(&form);
    TLabel* bare = new TLabel(&form);
    TLabel* owning = new TLabel(&form);
    TEdit* edit = new TEdit(&form);
    TPanel* plain = new TPanel(&form);
    std::vector<std::string> shown;

    TMenuForm() {
        form.SetName("form");
        panel->SetName("panel");
        bare->SetName("bare");
        owning->SetName("owning");
        edit->SetName("edit");
        plain->SetName("plain");
        form.SetBounds(0, 0, 400, 300);
        form.SetPopupMenu(formMenu);
        panel->SetBounds(10, 10, 200, 100);
        panel->SetParent(&form);
        panel->SetPopupMenu(panelMenu);
        bare->SetParent(panel);
        bare->SetCaption("bare");
        bare->SetBounds(10, 10, 50, 20);
        owning->SetParent(panel);
        owning->SetCaption("owning");
        owning->SetBounds(100, 10, 50, 20);
        owning->SetPopupMenu(labelMenu);
        edit->SetParent(panel);
        edit->SetBounds(10, 50, 100, 21);
        plain->SetBounds(220, 10, 100, 100);
        plain->SetParent(&form);
        // The suffixes are added only when a capture is still held or the QMenu is visible, so an
        // exact match on "at x,y" also proves that neither was the case.
        SetMenuRunner([this](QMenu& menu, QPoint at) -> QAction* {
            shown.push_back("at " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                            (GetCapture() ? " captured" : "") + (menu.isVisible() ? " shown" : ""));
            return nullptr;
        });
        form.Show();
        form.activateWindow();
        // Focus and key tests need an active window. A constructor cannot use a fatal gtest
        // assertion, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // The runner captures this object. The destructor body runs before the members are destroyed,
    // so the runner is gone before the form is.
    ~TMenuForm() { SetMenuRunner(nullptr); }

    // A menu owned by the form whose OnPopup records the name and the component it shows for.
    TPopupMenu* MakeMenu(const QString& name) {
        auto* menu = new TPopupMenu(&form);
        menu->SetName(name);
        // Binds the address of this object, so a TMenuForm must not be copied or moved once built.
        menu->OnPopup = TNotifyEvent(this, &TMenuForm::Popping);
        return menu;
    }
    void Popping(TObject* sender) {
        auto* menu = static_cast<TPopupMenu*>(sender);
        // PopupComponent is read while the menu is opening, which tells whose menu request it
        // answers.
        shown.push_back(menu->Name().toStdString() + " for " +
                        menu->PopupComponent()->Name().toStdString());
    }

    // The screen point of a control's client point, as "x,y".
    static std::string Screen(const TControl* control, QPoint point) {
        // Expected points are worked out from the live control, because the position of the window
        // on the screen is not fixed.
        const QPoint at = control->ClientToScreen(point);
        return std::to_string(at.x()) + "," + std::to_string(at.y());
    }
};

// A control without a window gets its mouse input through its parent, so the click goes there with
// the point shifted. For "owning" at (100,10), the point (5,6) becomes (105,16) in the panel.
void RightClick(TControl* control, QPoint at) {
    QWidget* window = control->IsWindowed() ? control : control->Parent();
    if (!control->IsWindowed()) at += QPoint(control->Left(), control->Top());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
}

TEST_F(ContextMenuTest, RightClicksShowTheMenuOfTheControlOrItsParent) {
    struct Case {
        std::string name;
        std::function<TControl*(TMenuForm&)> clicked;
        // A function and not a plain value, since the screen points exist only once the form of
        // that case has been built.
        std::function<std::vector<std::string>(TMenuForm&)> expected;
    };
    const std::vector<Case> cases = {
        {"a windowed control's own menu", [](TMenuForm& f) { return f.panel; },
         [](TMenuForm& f) -> std::vector<std::string> {
             return {"panelMenu for panel", "at " + TMenuForm::Screen(f.panel, {5, 6})};
         }},
        {"a windowless control's own menu", [](TMenuForm& f) { return f.owning; },
         [](TMenuForm& f) -> std::vector<std::string> {
             return {"labelMenu for owning", "at " + TMenuForm::Screen(f.owning, {5, 6})};
         }},
        {"a windowless control without one: its parent's", [](TMenuForm& f) { return f.bare; },
         [](TMenuForm& f) -> std::vector<std::string> {
             // The menu and its component are the panel's, but the position remains the point
             // clicked on the label.
             return {"panelMenu for panel", "at " + TMenuForm::Screen(f.bare, {5, 6})};
         }},
        {"a windowed control without one: its parent's", [](TMenuForm& f) { return f.plain; },
         [](TMenuForm& f) -> std::vector<std::string> {
             return {"formMenu for form", "at " + TMenuForm::Screen(f.plain, {5, 6})};
         }},
    };
    for (const Case& c : cases) {
        TMenuForm f;
        RightClick(c.clicked(f), QPoint(5, 6));
        EXPECT_EQ(f.shown, c.expected(f)) << c.name;
    }
}

TEST_F(ContextMenuTest, KeysShowTheMenuAtTheControlsTopLeft) {
    struct Case {
        std::string name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool shows;
    };
    // The modifiers must match exactly: Shift+F10 opens the menu, while F10 with no modifier or
    // with Ctrl added does not.
    const std::vector<Case> cases = {
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"the menu key", Qt::Key_Menu, Qt::NoModifier, true},
        {"F10 alone", Qt::Key_F10, Qt::NoModifier, false},
        {"Ctrl+Shift+F10", Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        TMenuForm f;
        // A panel with the focus: its own menu at its client origin.
        f.panel->SetTabStop(true);
        // The panel is made focusable for this test, so that it receives the keys itself.
        f.panel->setFocusPolicy(Qt::StrongFocus);
        f.panel->SetFocus();
        QApplication::processEvents();
        // Fatal, because the key would otherwise go to some other widget or to none.
        ASSERT_TRUE(f.panel->Focused());
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        const std::vector<std::string> expected =
            c.shows ? std::vector<std::string>{"panelMenu for panel",
                                               "at " + TMenuForm::Screen(f.panel, {0, 0})}
                    : std::vector<std::string>{};
        EXPECT_EQ(f.shown, expected) << c.name;
    }
}

TEST_F(ContextMenuTest, OnContextPopupSeesThePointAndMayHandleIt) {
    struct THandler {
        bool handle = false;
        std::vector<QPoint> points;
        void Popup(TObject*, QPoint mousePos, bool& handled) {
            points.push_back(mousePos);
            // Setting handled to true tells the control that the request is dealt with, so no menu
            // follows.
            handled = handle;
        }
    };
    for (const bool handle : {false, true}) {
        TMenuForm f;
        THandler handler{handle, {}};
        f.owning->OnContextPopup = TContextPopupEvent(&handler, &THandler::Popup);
        RightClick(f.owning, QPoint(5, 6));
        // From the keyboard the point is (-1, -1).
        f.owning->Perform(WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
        // The click arrives in the label's own client coordinates, although RightClick sent it to
        // the parent.
        EXPECT_EQ(handler.points, (std::vector<QPoint>{QPoint(5, 6), QPoint(-1, -1)}));
        if (handle) {
            EXPECT_TRUE(f.shown.empty());
        } else {
            // Two requests, one by mouse and one by keyboard, with two entries each.
            EXPECT_EQ(f.shown.size(), 4u);
        }
    }
}

// The panel still has its menu, but with AutoPopup off the search passes on to the form. The
// position stays where the panel was clicked.
TEST_F(ContextMenuTest, AMenuWithoutAutoPopupLeavesItToTheParent) {
    TMenuForm f;
    f.panelMenu->SetAutoPopup(false);
    RightClick(f.panel, QPoint(5, 6));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"formMenu for form",
                                                 "at " + TMenuForm::Screen(f.panel, {5, 6})}));
}

TEST_F(ContextMenuTest, TheCaptureIsCancelledBeforeTheMenuShows) {
    TMenuForm f;
    struct TWatch {
        std::vector<std::string> heard;
        // Keeps the control's previous window procedure, to which the replacement forwards and
        // which is put back afterwards.
        TWndMethod inner;
        void Proc(TMessage& message) {
            if (message.Msg == WM_CANCELMODE) heard.push_back("cancel mode");
            if (message.Msg == WM_CAPTURECHANGED) heard.push_back("capture changed");
            // Passing the message on matters: the control's normal handling still takes place, and
            // the test merely listens.
            inner(message);
        }
    } watch{{}, f.plain->WindowProc};
    f.plain->WindowProc = TWndMethod(&watch, &TWatch::Proc);
    // The capture belongs to a different control from the one asked for its menu, so cancelling
    // must reach whoever holds it.
    SetCapture(f.plain->Handle());
    // Sent straight to the panel as a message; the point it carries is in screen coordinates,
    // packed as two halves of one value.
    f.panel->Perform(WM_CONTEXTMENU, WPARAM(f.panel->Handle()),
                     MAKELPARAM(f.panel->ClientToScreen(QPoint(5, 6)).x(),
                                f.panel->ClientToScreen(QPoint(5, 6)).y()));
    // The watch is destroyed before the form, so the control must not go on calling into it.
    f.plain->WindowProc = watch.inner;
    EXPECT_EQ(watch.heard, (std::vector<std::string>{"cancel mode", "capture changed"}));
    ASSERT_EQ(f.shown.size(), 2u);
    // The second entry comes from the runner; without "captured" in it, the capture had ended
    // before the menu would have shown.
    EXPECT_EQ(f.shown[1].find("captured"), std::string::npos);
}

TEST_F(ContextMenuTest, AFreedMenuLeavesNoDanglingReference) {
    TMenuForm f;
    // Freeing the menu has to clear the panel's property, after which a right click finds the
    // form's menu as if the panel had none.
    delete f.panelMenu;
    EXPECT_EQ(f.panel->PopupMenu(), nullptr);
    RightClick(f.panel, QPoint(5, 6));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"formMenu for form",
                                                 "at " + TMenuForm::Screen(f.panel, {5, 6})}));
    // The control freed first: the menu's later end does not reach it.
    delete f.owning;
    delete f.labelMenu;
}

// Closes the Qt menus that show (none should) and answers how many there were.
int CloseShownQtMenus() {
    int shown = 0;
    // Qt opens a popup menu as a top-level window, so looking through those finds it whatever its
    // parent is.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(widget) && widget->isVisible()) {
            // Closing it as well keeps a stray menu from being counted again for the next editor.
            widget->close();
            ++shown;
        }
    }
    return shown;
}

// Each editor kind wraps a Qt text widget that brings its own context menu. The input goes to that
// inner widget, and the control's menu has to be the one that answers.
TEST_F(ContextMenuTest, TheQtEditorsAnswerWithTheControlsMenuAndNeverTheirOwn) {
    for (const stocktest::TEditorKind& kind : stocktest::EditorKinds()) {
        TMenuForm f;
        const stocktest::TMadeEditor made = kind.make(&f.form);
        TWinControl* control = made.control;
        QWidget* inner = made.text;
        control->SetName("editor");
        control->SetParent(&f.form);
        control->SetBounds(10, 150, 150, 60);
        control->SetPopupMenu(f.MakeMenu("editorMenu"));
        control->SetText("text");
        QApplication::processEvents();
        const QPoint at(6, 5);
        // The point is converted from the inner widget, which may not start at the same place as
        // the control around it.
        const std::string atScreen = std::to_string(inner->mapToGlobal(at).x()) + "," +
                                     std::to_string(inner->mapToGlobal(at).y());
        QTest::mouseClick(inner, Qt::RightButton, {}, at);
        EXPECT_EQ(f.shown, (std::vector<std::string>{"editorMenu for editor", "at " + atScreen}))
            << kind.name;
        // The window system's own context-menu requests, by the mouse and by the keyboard.
        f.shown.clear();
        // The right click has already opened the menu, so these requests must open nothing:
        // neither a second copy of the control's menu nor Qt's own.
        for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
            QContextMenuEvent request(reason, at, inner->mapToGlobal(at));
            QApplication::sendEvent(inner, &request);
        }
        EXPECT_EQ(CloseShownQtMenus(), 0) << kind.name;
        EXPECT_TRUE(f.shown.empty()) << kind.name;
        // The menu keys typed into the editor: the control's menu at its origin, once each.
        control->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(control->Focused()) << kind.name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        // Keyboard requests use the origin of the control's client area, not that of the inner
        // text widget.
        const std::string origin = "at " + TMenuForm::Screen(control, {0, 0});
        // Four entries for two key presses; a key handled by both the inner widget and the control
        // would add more.
        EXPECT_EQ(f.shown, (std::vector<std::string>{"editorMenu for editor", origin,
                                                     "editorMenu for editor", origin}))
            << kind.name;
        EXPECT_EQ(CloseShownQtMenus(), 0) << kind.name;
    }
}

TEST_F(ContextMenuTest, AChosenItemRunsAfterTheMenuCloses) {
    TMenuForm f;
    auto* item = new TMenuItem(&f.form);
    item->SetCaption("Delete");
    f.panelMenu->Items()->Add(item);
    int clicks = 0;
    struct TCounter {
        int& clicks;
        void Click(TObject*) { ++clicks; }
    } counter{clicks};
    item->OnClick = TNotifyEvent(&counter, &TCounter::Click);
    // Replaces the form's recording runner and picks the first item. value(0) gives nullptr for an
    // empty menu, which would count as dismissed. The form's destructor removes this runner too.
    SetMenuRunner([](QMenu& menu, QPoint) { return menu.actions().value(0); });
    RightClick(f.panel, QPoint(5, 6));
    // The item's handler runs once the runner has returned the choice, and exactly once.
    EXPECT_EQ(clicks, 1);
}

}  // namespace
