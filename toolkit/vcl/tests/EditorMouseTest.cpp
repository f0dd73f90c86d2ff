// The mouse inside the Qt editors of TEdit, TMemo and TComboBox: the control hears it as Windows
// messages at its own client coordinates (OnMouseMove, OnMouseDown, OnMouseUp, OnClick,
// OnDblClick), and the editor still moves its caret and selection with it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <optional>

#include "StockTestSupport.h"
#include "vcl/StdCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using EditorMouseTest = vcltest::WidgetTest;

struct TMouseLog {
    std::vector<std::string> seen;
    static std::string At(int x, int y) {
        return " " + std::to_string(x) + "," + std::to_string(y);
    }
    void Down(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        seen.push_back("down " + std::to_string(int(button)) + " " + std::to_string(shift) +
                       At(x, y));
    }
    void Move(TObject*, TShiftState shift, int x, int y) {
        seen.push_back("move " + std::to_string(shift) + At(x, y));
    }
    void Up(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        seen.push_back("up " + std::to_string(int(button)) + " " + std::to_string(shift) +
                       At(x, y));
    }
    void Click(TObject*) { seen.push_back("click"); }
    void DblClick(TObject*) { seen.push_back("dblclick"); }
};

void Send(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(pos), widget->mapToGlobal(QPointF(pos)), button, buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

struct EditorCase {
    const char* name;
    // Makes the control on the form with the text "hello world" and answers the widget its text's
    // mouse events arrive at.
    std::function<QWidget*(TTestForm&, TWinControl*&)> make;
    // The caret's place in the editor.
    std::function<int(TWinControl&)> caret;
    // The selected text.
    std::function<QString(TWinControl&)> selected;
    // Where the text's widget lies in the control, when the control fixes it.
    std::optional<QPoint> offset;
};

const EditorCase kEditors[] = {
    {"edit",
     [](TTestForm& form, TWinControl*& control) -> QWidget* {
         auto* edit = new TEdit(&form);
         control = edit;
         edit->SetParent(&form);
         edit->SetText("hello world");
         return edit->Editor();
     },
     [](TWinControl& control) { return static_cast<TEdit&>(control).Editor()->cursorPosition(); },
     [](TWinControl& control) { return static_cast<TEdit&>(control).SelText(); },
     QPoint(2, 2)},  // inside the sunken edge
    {"memo",
     [](TTestForm& form, TWinControl*& control) -> QWidget* {
         auto* memo = new TMemo(&form);
         control = memo;
         memo->SetParent(&form);
         memo->SetText("hello world");
         return memo->Editor()->viewport();
     },
     [](TWinControl& control) {
         return static_cast<TMemo&>(control).Editor()->textCursor().position();
     },
     [](TWinControl& control) {
         return static_cast<TMemo&>(control).Editor()->textCursor().selectedText();
     },
     std::nullopt},
    {"combo box",
     [](TTestForm& form, TWinControl*& control) -> QWidget* {
         auto* combo = new TComboBox(&form);
         control = combo;
         combo->SetParent(&form);
         combo->SetText("hello world");
         return combo->Editor()->lineEdit();
     },
     [](TWinControl& control) {
         return static_cast<TComboBox&>(control).Editor()->lineEdit()->cursorPosition();
     },
     [](TWinControl& control) {
         return static_cast<TComboBox&>(control).Editor()->lineEdit()->selectedText();
     },
     QPoint(3, 3)},  // the text rectangle's corner
};

TEST_F(EditorMouseTest, TheControlHearsTheMouseInItsEditorAtItsOwnCoordinates) {
    for (const EditorCase& editor : kEditors) {
        SCOPED_TRACE(editor.name);
        TTestForm form;
        TWinControl* control = nullptr;
        QWidget* text = editor.make(form, control);
        control->SetBounds(10, 20, 150, 60);
        form.Show();
        TMouseLog log;
        control->OnMouseDown = TMouseEvent(&log, &TMouseLog::Down);
        control->OnMouseMove = TMouseMoveEvent(&log, &TMouseLog::Move);
        control->OnMouseUp = TMouseEvent(&log, &TMouseLog::Up);
        control->OnClick = TNotifyEvent(&log, &TMouseLog::Click);
        control->OnDblClick = TNotifyEvent(&log, &TMouseLog::DblClick);

        const QPoint start(1, 5);
        const QPoint end(9, 5);
        const QPoint at = text->mapTo(control, start);
        const QPoint to = text->mapTo(control, end);
        if (editor.offset) {
            EXPECT_EQ(at - start, *editor.offset);
        }
        const std::string from = TMouseLog::At(at.x(), at.y());
        const std::string moved = TMouseLog::At(to.x(), to.y());
        const std::string left = std::to_string(ssLeft);
        const std::string shiftLeft = std::to_string(ssShift | ssLeft);

        Send(text, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
        Send(text, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(GetCaptureControl(), nullptr) << "the editor keeps the mouse";
        EXPECT_EQ(editor.caret(*control), 0) << "the editor put its caret at the press";
        Send(text, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        Send(text, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(log.seen, (std::vector<std::string>{
                                "move 0" + from,
                                "down 0 " + left + from,
                                "move " + shiftLeft + moved,
                                "click",
                                "up 0 0" + moved,
                            }));
        // The editor had the press too: the drag from the start selected "h" and a little more.
        EXPECT_TRUE(QString("hello world").startsWith(editor.selected(*control)))
            << editor.selected(*control).toStdString();
        EXPECT_FALSE(editor.selected(*control).isEmpty());

        // A double click: the press, the release, the double click (OnDblClick, then a press with
        // ssDouble) and its release; the editor selects the word.
        log.seen.clear();
        const QPoint word(20, 5);
        const std::string onWord =
            TMouseLog::At(text->mapTo(control, word).x(), text->mapTo(control, word).y());
        Send(text, QEvent::MouseButtonPress, word, Qt::LeftButton, Qt::LeftButton);
        Send(text, QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
        Send(text, QEvent::MouseButtonDblClick, word, Qt::LeftButton, Qt::LeftButton);
        Send(text, QEvent::MouseButtonRelease, word, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(log.seen, (std::vector<std::string>{
                                "down 0 " + left + onWord,
                                "click",
                                "up 0 0" + onWord,
                                "dblclick",
                                "down 0 " + std::to_string(ssLeft | ssDouble) + onWord,
                                "up 0 0" + onWord,
                            }));
        EXPECT_EQ(editor.selected(*control), QString("hello"));
        // The right button reaches the control as itself.
        log.seen.clear();
        Send(text, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
        Send(text, QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::NoButton);
        EXPECT_EQ(log.seen, (std::vector<std::string>{"down 1 " + std::to_string(ssRight) + from,
                                                      "up 1 0" + from}));
    }
}

}  // namespace
