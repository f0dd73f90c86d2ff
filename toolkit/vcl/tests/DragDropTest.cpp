/*
 * Drives drag and drop through synthetic Qt mouse, key and drop events and checks what the
 * controls report. Three of the mouse-drag tests and the automatic one share a fixture whose
 * handlers append to one event log, so a test presses, moves and releases, then compares the log
 * or its last entry. The hint test sends its input through the form's window instead, because
 * hints depend on the application seeing the mouse. The last two tests stand apart: one follows a
 * drag image's window, the other hooks a form's window procedure to read dropped files.
 * Application->Initialize() comes before any form is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "vcl/DragDrop.h"
#include "vcl/ImgList.h"

namespace {

using DragDropTest = vcltest::AppTest;

// A failed dynamic_cast and a null object both give a null pointer, so a missing target and an
// object that is no component both read "nil".
std::string NameOf(TObject* object) {
    auto* component = dynamic_cast<TComponent*>(object);
    return component ? component->Name().toStdString() : "nil";
}

// A form with a source panel and two targets; every drag event is logged.
struct TDragFixture {
    // Must stay the first member: members are built in declaration order, and the controls below
    // take the form as their owner. Nothing in the fixture deletes them.
    TForm form{nullptr};
    TWinControl* source = new TWinControl(&form);
    TWinControl* target = new TWinControl(&form);
    TGraphicControl* label = new TGraphicControl(&form);
    std::vector<std::string> events;
    // Read at each OnDragOver, so a test may change it between drags.
    bool targetAccepts = true;

    // The source spans x 0 to 99, the target 100 to 199 and the label 220 to 269, so a point's x
    // alone tells which control it hits. The handlers hold this fixture's address, so it must not
    // be copied or moved while the form lives.
    TDragFixture() {
        form.SetBounds(0, 0, 300, 100);
        source->SetName("source");
        target->SetName("target");
        label->SetName("label");
        source->SetBounds(0, 0, 100, 100);
        target->SetBounds(100, 0, 100, 100);
        label->SetBounds(220, 10, 50, 50);
        for (TControl* control : {static_cast<TControl*>(source), static_cast<TControl*>(target),
                                  static_cast<TControl*>(label)})
            control->SetParent(&form);
        source->OnMouseDown = TMouseEvent(this, &TDragFixture::Pressed);
        source->OnStartDrag = TStartDragEvent(this, &TDragFixture::Started);
        source->OnEndDrag = TEndDragEvent(this, &TDragFixture::Ended);
        target->OnDragOver = TDragOverEvent(this, &TDragFixture::Over);
        target->OnDragDrop = TDragDropEvent(this, &TDragFixture::Dropped);
        form.Show();
    }

    // False asks for a drag that waits for the threshold: the source becomes the drag control at
    // the press, while DragActive() stays false until the mouse has moved far enough.
    void Pressed(TObject*, TMouseButton, TShiftState, int, int) { source->BeginDrag(false); }
    void Started(TObject* sender, TDragObject*&) { events.push_back("start " + NameOf(sender)); }
    void Ended(TObject*, TObject* to, int x, int y) {
        events.push_back("end " + NameOf(to) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void Over(TObject*, TObject* from, int x, int, TDragState state, bool& accept) {
        // Indexed by the TDragState value, so the order here must match that enum. The entry
        // leaves out y, so moves that differ only in y log the same text.
        const char* states[] = {"enter", "leave", "move"};
        events.push_back(std::string("over ") + states[state] + " " + NameOf(from) + " " +
                         std::to_string(x));
        accept = targetAccepts;
    }
    void Dropped(TObject*, TObject* from, int x, int y) {
        events.push_back("drop " + NameOf(from) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    }

    // Mouse input goes to the window under the point, as the window system sends it.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // childAt gives null over the form's bare area, where the form itself takes the event. The
        // point is then mapped to the receiver: 150,50 on the form reaches the target as 50,50.
        // sendEvent returns after delivery, so the log can be checked at once.
        QWidget* widget = form.childAt(at);
        if (!widget) widget = &form;
        const QPointF local = widget->mapFrom(&form, QPointF(at));
        QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    // A move names no changed button but reports the left one as held; a release is the reverse,
    // naming the left button with none still held.
    void Move(QPoint to) { Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    Qt::CursorShape Cursor() const {
        // The override cursor is null when no drag has set one, which reads here as the plain
        // arrow.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    }
};

TEST_F(DragDropTest, ADragStartsPastTheThresholdAndDropsOnAnAcceptingTarget) {
    Application->Initialize();
    TDragFixture f;
    f.Press({50, 50});
    EXPECT_EQ(DragControl(), f.source);
    f.Move({54, 50});  // 4 pixels: still below the threshold of 5
    EXPECT_FALSE(DragActive());
    f.Move({150, 50});
    EXPECT_TRUE(DragActive());
    EXPECT_EQ(f.Cursor(), Qt::DragMoveCursor);  // the source's DragCursor, crDrag
    f.Move({160, 50});
    // The release adds an OnDragOver of its own before the drop, hence the second "move 60" below:
    // 160 less the target's left edge of 100.
    f.Release({160, 60});
    EXPECT_EQ(DragControl(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(f.events, (std::vector<std::string>{"start source", "over enter source 50",
                                                  "over move source 60", "over move source 60",
                                                  "drop source 60,60", "end target 60,60"}));
}

TEST_F(DragDropTest, ARefusingTargetShowsNoDropAndTheDragEndsOnNothing) {
    Application->Initialize();
    TDragFixture f;
    f.targetAccepts = false;
    f.Press({50, 50});
    f.Move({150, 50});
    EXPECT_EQ(f.Cursor(), Qt::ForbiddenCursor);
    f.Move({250, 50});  // onto the label, which has no OnDragOver
    EXPECT_EQ(f.Cursor(), Qt::ForbiddenCursor);
    f.Release({250, 50});
    // The leave carries the mouse's place in the target's coordinates, 250 - 100 = 150, which lies
    // outside its width of 100. A refused drag ends with no target and 0,0 instead of the release
    // point.
    EXPECT_EQ(f.events, (std::vector<std::string>{"start source", "over enter source 50",
                                                  "over leave source 150", "end nil 0,0"}));
}

TEST_F(DragDropTest, EscCancelsADragAndAReleaseBeforeTheThresholdDropsNothing) {
    Application->Initialize();
    TDragFixture f;
    f.Press({50, 50});
    f.Move({150, 50});
    QTest::keyClick(&f.form, Qt::Key_Escape);
    EXPECT_EQ(DragControl(), nullptr);
    f.Release({150, 50});  // the mouse is the controls' again: no drop
    f.Press({50, 50});
    f.Release({51, 50});
    // The second press logs a start and an end though the mouse moved one pixel: OnStartDrag does
    // not wait for the threshold. The release after Esc adds nothing, since no drag is left to
    // end.
    EXPECT_EQ(f.events, (std::vector<std::string>{"start source", "over enter source 50",
                                                  "over leave source 50", "end nil 0,0",
                                                  "start source", "end nil 0,0"}));
}

TEST_F(DragDropTest, AnAutomaticDragStartsOnPressAndTakesTheMouse) {
    Application->Initialize();
    TDragFixture f;
    // Without this the fixture's handler could call BeginDrag itself, and the test would not show
    // that dmAutomatic alone starts the drag.
    f.source->OnMouseDown = nullptr;
    f.source->SetDragMode(dmAutomatic);
    std::vector<std::string> mouse;
    struct TMouseLog {
        std::vector<std::string>& log;
        void Down(TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); }
    } log{mouse};
    f.source->OnMouseDown = TMouseEvent(&log, &TMouseLog::Down);
    f.Press({50, 50});
    EXPECT_TRUE(DragActive());  // immediate (Mouse.DragImmediate)
    f.Move({150, 50});
    f.Release({150, 50});
    // The press that starts an automatic drag never reaches OnMouseDown.
    EXPECT_TRUE(mouse.empty());
    EXPECT_EQ(f.events.back(), "end target 50,50");
}

// A drag takes the mouse from its press to its release, so the application sees none of it; once
// it ends (dropped, refused or cancelled), hovering a control with a hint shows the hint again.
// The input goes through the form's window, as the window system gives it.
TEST_F(DragDropTest, HintsShowAgainAfterADragEndsHoweverItEnds) {
    Application->Initialize();
    Application->SetHintPause(20);
    TDragFixture f;
    f.label->SetHint("Accept|Accepts");
    f.label->SetShowHint(true);
    QWindow* window = f.form.windowHandle();
    // The window exists because the fixture has already shown the form; the QTest calls below need
    // it.
    ASSERT_NE(window, nullptr);
    // The point 240,30 lies inside the label. The hint appears after a pause, so the events must
    // run until its window exists. Cancelling it afterwards keeps an old hint from satisfying the
    // next wait.
    const auto hoverShowsTheHint = [&](const std::string& after) {
        QTest::mouseMove(window, {240, 30});
        EXPECT_TRUE(RunUntil([] { return Application->HintWindow() != nullptr; })) << after;
        Application->CancelHint();
    };
    const auto drag = [&](bool escape) {
        QTest::mousePress(window, Qt::LeftButton, {}, {50, 50});
        QTest::mouseMove(window, {150, 50});
        if (escape) QTest::keyClick(window, Qt::Key_Escape);
        // Sent after Esc too, so the button is not left held for the hover that follows.
        QTest::mouseRelease(window, Qt::LeftButton, {}, {150, 50});
    };
    hoverShowsTheHint("no drag");
    for (const bool accepted : {false, true}) {
        f.targetAccepts = accepted;
        drag(false);
        hoverShowsTheHint(accepted ? "a drop" : "a refused drop");
    }
    drag(true);
    hoverShowsTheHint("Esc");
    EXPECT_EQ(f.events.back(), "end nil 0,0");
}

TEST_F(DragDropTest, TheDragImageFollowsTheMouseAtItsHotSpot) {
    Application->Initialize();
    TDragImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(8, 8);
    // The first image gets index 0, the index SetDragImage takes next.
    ASSERT_EQ(images.AddMasked(&bitmap, clNone), 0);
    ASSERT_TRUE(images.SetDragImage(0, 3, 2));
    ASSERT_TRUE(images.BeginDrag(nullptr, 100, 100));
    ASSERT_NE(images.DragWindow(), nullptr);
    // The window's corner is the mouse less the hot spot: 100 - 3 = 97 and 100 - 2 = 98. The move
    // to 120,110 gives 117,108 in the same way.
    EXPECT_EQ(images.DragWindow()->pos(), QPoint(97, 98));
    images.DragMove(120, 110);
    EXPECT_EQ(images.DragWindow()->pos(), QPoint(117, 108));
    images.EndDrag();
    EXPECT_EQ(images.DragWindow(), nullptr);
}

TEST_F(DragDropTest, DroppedFilesArriveInDropOrderWithTheirFullPaths) {
    Application->Initialize();
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    form.Show();
    DragAcceptFiles(form.Handle(), true);
    // 609 characters, well past the 260 of MAX_PATH, so a fixed buffer of that size would cut it.
    // The third path has a space, which must survive the trip through a URL.
    const QString longName = "/tmp/" + QString(600, u'x') + ".jpg";
    const QStringList paths = {"/tmp/c.jpg", longName, "/tmp/a b.png"};
    QStringList received;
    UINT count = 0;
    UINT longLength = 0;
    struct TReceiver {
        QStringList& received;
        UINT& count;
        UINT& longLength;
        void Proc(TMessage& message) {
            const auto drop = reinterpret_cast<HDROP>(message.WParam);
            // The index 0xFFFFFFFF asks for the number of files. With a null buffer the call gives
            // a path's length without its terminator, so the buffer gets one character more and
            // substr drops it again.
            count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                const UINT length = DragQueryFile(drop, i, nullptr, 0);
                std::u16string buffer(length + 1, u'\0');
                DragQueryFile(drop, i, buffer.data(), length + 1);
                received << QString::fromStdU16String(buffer.substr(0, length));
                if (i == 1) longLength = length;
            }
            char16_t small[4];
            EXPECT_EQ(DragQueryFile(drop, 0, small, 4), 3u);  // cut and terminated
            EXPECT_EQ(std::u16string(small), u"/tm");
            // Releases the drop handle, so it must come after the last query; the received strings
            // are copies and stay valid.
            DragFinish(drop);
        }
    } receiver{received, count, longLength};
    TWndMethod previous = form.WindowProc;
    struct THook {
        TWndMethod previous;
        TReceiver& receiver;
        void Proc(TMessage& message) {
            // The drop is consumed here; other messages go on to the form's earlier procedure,
            // which it needs to keep working.
            if (message.Msg == WM_DROPFILES) return receiver.Proc(message);
            previous(message);
        }
    } hook{previous, receiver};
    form.WindowProc = TWndMethod(&hook, &THook::Proc);

    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The event keeps a pointer to the mime data without owning it, so data must outlive both
    // events.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    // The hook is destroyed before the form, so the form must stop calling it before the test
    // ends.
    form.WindowProc = previous;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(received, paths);
    EXPECT_EQ(longLength, UINT(longName.size()));
}

}  // namespace
