/*
 * Runs drags between controls and turns dropped files into WM_DROPFILES messages. At most one drag
 * session exists, held in g_drag: BeginDrag creates it, TDragWatcher feeds it mouse and Esc input,
 * DragTo sends the notices while the mouse moves, and DragDone ends it. Notices travel as CM_DRAG
 * to CMDrag, which calls the target's DragOver or DragDrop and returns the answer in the message
 * result. The file half is separate: DragAcceptFiles registers a window, TFileDropWatcher builds
 * the HDROP and DragFinish frees it.
 */
#include "vcl/DragDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <memory>
#include <set>

#include "ApplicationFilter.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/ImgList.h"

namespace {

struct TDragSession {
    // A QPointer, as is target: handlers run during a drag and may destroy either control, which
    // then reads as null here.
    QPointer<TControl> source;
    // The object in use, whoever made it. It is only borrowed when OnStartDrag supplied it;
    // ownedObject is filled only when the manager had to make one itself.
    TDragObject* object = nullptr;
    std::unique_ptr<TDragObject> ownedObject;
    // False from BeginDrag until the mouse has moved past the threshold; an immediate drag sets it
    // at once. No notices are sent before that.
    bool active = false;
    QPoint start;
    int threshold = 5;
    QPointer<TControl> target;
    // The target's latest answer. DragDone drops only if it is true.
    bool accepted = false;
    bool cursorShown = false;
};

std::unique_ptr<TDragSession> g_drag;
// Last mouse position in screen coordinates, kept up to date by TDragWatcher even when no drag
// runs, because BeginDrag takes its starting point from here.
QPoint g_lastMouse;

// The deepest enabled control under a screen point.
TControl* FindDragTarget(QPoint screen) {
    QWidget* widget = QApplication::widgetAt(screen);
    for (; widget; widget = widget->parentWidget()) {
        if (auto* windowed = qobject_cast<TWinControl*>(widget)) {
            // A disabled control ends the search instead of passing the drag on to its parent, so
            // nothing behind it can become the target.
            if (!windowed->Enabled()) return nullptr;
            TControl* child = windowed->ControlAtPos(windowed->ScreenToClient(screen), false);
            return child ? child : windowed;
        }
    }
    return nullptr;
}

bool SendDrag(TControl* target, TDragMessage message, QPoint screen) {
    // The record lives on this stack frame: a handler may read it only while Perform runs.
    TDragRec record{screen, g_drag->object, target};
    return target->Perform(CM_DRAG, WPARAM(message), LPARAM(&record)) != 0;
}

void ShowDragCursor(TCursor cursor) {
    const QCursor shape = QtCursor(Screen->Cursors(cursor)).value_or(QCursor(Qt::ArrowCursor));
    // Qt stacks override cursors. Only the first call pushes one and later calls replace it, so
    // the single restore in DragDone brings the old cursor back.
    if (g_drag->cursorShown) {
        QGuiApplication::changeOverrideCursor(shape);
    } else {
        QGuiApplication::setOverrideCursor(shape);
        g_drag->cursorShown = true;
    }
}

void MoveDragImage(QPoint screen) {
    TDragImageList* images = g_drag->object->GetDragImages();
    if (!images) return;
    // The image drag starts with the first DragTo, not in BeginDrag, so a press that never passes
    // the threshold shows no image.
    if (!images->Dragging()) images->BeginDrag(nullptr, screen.x(), screen.y());
    images->DragMove(screen.x(), screen.y());
}

// The drag reaches `screen`: leave and enter notices when the target changes, a move notice
// otherwise; the cursor follows the target's answer. A handler may end the drag meanwhile.
void DragTo(QPoint screen) {
    g_drag->object->DragPos = screen;
    TControl* target = FindDragTarget(screen);
    // Stays false with no target under the mouse, which gives the no-drop cursor.
    bool accepted = false;
    if (target != g_drag->target) {
        if (TControl* previous = g_drag->target) {
            SendDrag(previous, dmDragLeave, screen);
            if (!g_drag) return;
        }
        // Stored before the enter notice goes out: if its handler cancels the drag, DragDone finds
        // this control as the one to send the leave notice to.
        g_drag->target = target;
        g_drag->object->DragTarget = target;
        if (target) accepted = SendDrag(target, dmDragEnter, screen);
    } else if (target) {
        accepted = SendDrag(target, dmDragMove, screen);
    }
    if (!g_drag) return;
    g_drag->accepted = accepted;
    const QPoint local = target ? target->ScreenToClient(screen) : screen;
    ShowDragCursor(accepted ? g_drag->object->GetDragCursor(true, local.x(), local.y()) : crNoDrop);
    MoveDragImage(screen);
}

// Ends the drag: a drop on the accepting target under the mouse, or not (Esc cancels; a
// release elsewhere drops nowhere). The session ends even when a handler throws.
void DragDone(bool drop) {
    TDragSession& drag = *g_drag;
    struct TSessionEnd {
        // The application saw none of the drag's input: its hints start afresh.
        ~TSessionEnd() {
            g_drag.reset();
            Application->ForgetHintControl();
        }
    } end;
    TControl* target = drag.target.data();
    // Requiring active keeps a plain click on an automatic-drag control, pressed and released
    // within the threshold, from counting as a drop.
    const bool accepted = drop && drag.active && target && drag.accepted;
    const QPoint screen = drag.object->DragPos;
    // Cursor and drag image are put away before the drop handler runs, since that handler may open
    // a window or take long.
    if (drag.cursorShown) QGuiApplication::restoreOverrideCursor();
    drag.cursorShown = false;
    if (TDragImageList* images = drag.object->GetDragImages()) images->EndDrag();
    drag.object->Cancelling = !drop;
    drag.object->Dropped = accepted;
    // A target that gets no drop hears a leave notice instead, so it can undo any highlight it
    // drew on enter.
    if (target && !accepted) SendDrag(target, dmDragLeave, screen);
    if (accepted) SendDrag(target, dmDragDrop, screen);
    // Only a cancelled drag reports DragCanceled; a release over nothing is an ordinary end with a
    // null target.
    if (!drop && drag.source) drag.source->DragCanceled();
    // The manager's own object speaks for the source, which may be gone by now.
    if (drag.ownedObject && !drag.source) return;
    // The end position is in the target's client coordinates, and (0, 0) when nothing was dropped.
    const QPoint local = accepted && drag.target ? target->ScreenToClient(screen) : QPoint();
    drag.object->Finished(accepted ? target : nullptr, local.x(), local.y(), accepted);
}

bool PastThreshold(QPoint screen) {
    const QPoint moved = screen - g_drag->start;
    // Each axis counts by itself: with a threshold of 5, a move of (3, -5) starts the drag while
    // (4, 4) does not.
    return std::abs(moved.x()) >= g_drag->threshold || std::abs(moved.y()) >= g_drag->threshold;
}

// Watches the program's input: remembers the mouse, starts automatic drags, and owns the mouse
// and Esc while a drag runs.
class TDragWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        try {
            // Exceptions must not travel through Qt's event delivery, so they go to the
            // application's handler here and the event counts as consumed.
            return Filter(watched, event);
        } catch (...) {
            ApplicationHandleException(nullptr, std::current_exception());
            return true;
        }
    }

private:
    // Input is taken where it reaches a widget, never at its window: a release taken before its
    // window handled it would leave Qt sending every later move to the widget that was pressed.
    bool Filter(QObject* watched, QEvent* event) {
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // Qt sends a double-click event in place of the second press, so both kinds have to be
            // able to start a drag.
            case QEvent::MouseButtonDblClick: {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                g_lastMouse = mouse->globalPosition().toPoint();
                // Further presses during a drag are swallowed, so a second button cannot click the
                // control under the mouse.
                if (g_drag) return true;
                // When a drag starts, the control never sees the press itself.
                return mouse->button() == Qt::LeftButton && StartAutomaticDrag(watched);
            }
            case QEvent::MouseMove: {
                g_lastMouse = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                if (!g_drag) return false;
                // Once active, the drag stays active even if the mouse returns to its starting
                // point.
                if (!g_drag->active && PastThreshold(g_lastMouse)) g_drag->active = true;
                if (g_drag->active) DragTo(g_lastMouse);
                return true;
            }
            case QEvent::MouseButtonRelease:
                g_lastMouse = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                if (!g_drag) return false;
                // Brings the target and its answer up to the release position before the drop is
                // decided. The handlers called may end the drag, hence the second test of g_drag.
                if (g_drag->active) DragTo(g_lastMouse);
                if (g_drag) DragDone(true);
                return true;
            case QEvent::KeyPress:
                // Esc also ends a drag that is still waiting for the threshold.
                if (!g_drag || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
                    return false;
                DragDone(false);
                return true;
            default:
                return false;
        }
    }

    static bool StartAutomaticDrag(QObject* watched) {
        auto* windowed = qobject_cast<TWinControl*>(watched);
        if (!windowed) return false;
        // The press reaches a windowed control, but the one to drag may be a child without a
        // window of its own, so the child at the mouse position is looked up first.
        TControl* control = windowed->ControlAtPos(windowed->ScreenToClient(g_lastMouse), false);
        if (!control) control = windowed;
        if (control->DragMode() != dmAutomatic || !control->Enabled()) return false;
        control->BeginDrag(Mouse->DragImmediate(), Mouse->DragThreshold());
        return true;
    }
};

}  // namespace

// ---- drag objects ----

TCursor TDragObject::GetDragCursor(bool accepted, int, int) {
    return accepted ? crDrag : crNoDrop;
}

void TDragObject::Finished(TObject*, int, int, bool) {}

TCursor TDragControlObject::GetDragCursor(bool accepted, int, int) {
    return accepted ? m_control->DragCursor() : crNoDrop;
}

// The accepted flag is not passed on; the source recognises a failed drag by its null target.
void TDragControlObject::Finished(TObject* target, int x, int y, bool) {
    m_control->DoEndDrag(target, x, y);
}

// ---- the manager ----

void WatchDrags() {
    InstallApplicationFilter<TDragWatcher>();
}

TControl* DragControl() {
    // Null without a drag, and also when the source was destroyed while its drag still runs.
    return g_drag ? g_drag->source.data() : nullptr;
}

TDragObject* CurrentDragObject() {
    return g_drag ? g_drag->object : nullptr;
}

bool DragActive() {
    // A drag that has begun but not passed the threshold does not count as active.
    return g_drag && g_drag->active;
}

void CancelDrag() {
    // Does nothing without a drag, so callers such as ShowModal need not ask first.
    if (g_drag) DragDone(false);
}

// ---- TControl's side ----

void TControl::BeginDrag(bool immediate, int threshold) {
    // A second drag cannot start inside a running one; the call is ignored.
    if (g_drag) return;
    WatchDrags();
    SetMouseCapture(false);
    Application->ForgetHintControl();
    auto session = std::make_unique<TDragSession>();
    session->source = this;
    session->start = g_lastMouse;
    // A negative threshold asks for the mouse's default; zero is kept and lets the first mouse
    // move activate the drag.
    session->threshold = threshold < 0 ? Mouse->DragThreshold() : threshold;
    // The session is in place before OnStartDrag runs, so Dragging and DragControl already answer
    // for this control inside the handler.
    g_drag = std::move(session);
    TDragObject* object = nullptr;
    DoStartDrag(object);
    if (!g_drag) return;
    // The handler left the object null, so the manager makes a default one that dies with the
    // session. An object the handler supplied is never deleted here.
    if (!object) {
        g_drag->ownedObject = std::make_unique<TDragControlObject>(this);
        object = g_drag->ownedObject.get();
    }
    g_drag->object = object;
    object->DragPos = g_lastMouse;
    if (immediate) {
        g_drag->active = true;
        // An immediate drag enters the control under the mouse at once, without waiting for a
        // move.
        DragTo(g_lastMouse);
    }
}

bool TControl::Dragging() const {
    return g_drag && g_drag->source == this;
}

void TControl::EndDrag(bool drop) {
    if (Dragging()) DragDone(drop);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    // Without an OnDragOver handler the control refuses. With one, the answer starts as true, so a
    // handler that leaves accept alone accepts the drag.
    accept = false;
    if (!OnDragOver) return;
    accept = true;
    OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::CMDrag(TMessage& message) {
    // The other end of SendDrag. WParam carries the TDragMessage, LParam the record, and Result
    // the answer for enter, leave and move; a drop leaves Result as it was.
    const auto* record = reinterpret_cast<const TDragRec*>(message.LParam);
    if (!record || !record->Source) return;
    const QPoint local = ScreenToClient(record->Pos);
    TObject* source = record->Source->Source();
    switch (TDragMessage(message.WParam)) {
        case dmDragEnter:
        case dmDragLeave:
        case dmDragMove: {
            // Indexed by the message value, so the order here must match that of dmDragEnter,
            // dmDragLeave and dmDragMove.
            const TDragState states[] = {dsDragEnter, dsDragLeave, dsDragMove};
            bool accept = false;
            DragOver(source, local.x(), local.y(), states[message.WParam], accept);
            message.Result = accept ? 1 : 0;
            return;
        }
        case dmDragDrop:
            DragDrop(source, local.x(), local.y());
            return;
        default:
            return;
    }
}

// ---- dropped files ----

struct HDROP__ {
    // What an HDROP points to: the local paths of one drop and its position in client coordinates
    // of the window that receives the message.
    QStringList files;
    QPoint point;
    bool inClient = true;
};

namespace {

std::set<HWND>& FileTargets() {
    static std::set<HWND> targets;
    return targets;
}

HWND AcceptingWindow(QObject* object) {
    // Walks up from the widget under the drop, so files dropped on a child go to the nearest
    // registered ancestor.
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget()) {
        auto* windowed = qobject_cast<TWinControl*>(widget);
        if (windowed && windowed->HandleAllocated() && FileTargets().count(windowed->Handle()))
            return windowed->Handle();
    }
    return nullptr;
}

QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data) return files;
    for (const QUrl& url : data->urls()) {
        // Web addresses and other non-local URLs are skipped; a drop made only of those counts as
        // having no files.
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

// Turns Qt's drops of local files on accepting windows into WM_DROPFILES.
class TFileDropWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Enter and move must be accepted too, or Qt would never deliver the drop.
        const bool enter = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
        if (!enter && event->type() != QEvent::Drop) return false;
        const HWND window = AcceptingWindow(watched);
        // One cast serves the three event types, as Qt's drag enter and drag move events derive
        // from QDropEvent.
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        // Everything else goes on to Qt's usual handling, such as a drop of plain text or one over
        // an unregistered window.
        if (!window || files.isEmpty()) return false;
        drop->acceptProposedAction();
        if (enter) return true;
        // Ownership passes to whoever handles WM_DROPFILES, who has to call DragFinish.
        auto* handle = new HDROP__{files, {}, true};
        TWinControl* control = FindControl(window);
        // The position is relative to the widget under the mouse, which may be a child of the
        // accepting window, so it goes through screen coordinates. The cast holds because
        // AcceptingWindow returns a window only for widgets.
        const QPoint global =
            static_cast<QWidget*>(watched)->mapToGlobal(drop->position().toPoint());
        handle->point = control->ScreenToClient(global);
        try {
            SendMessage(window, WM_DROPFILES, WPARAM(handle), 0);
        } catch (...) {
            ApplicationHandleException(control, std::current_exception());
        }
        return true;
    }
};

}  // namespace

void DragAcceptFiles(HWND window, bool accept) {
    TWinControl* control = FindControl(window);
    if (!control) return;
    InstallApplicationFilter<TFileDropWatcher>();
    if (accept) {
        FileTargets().insert(window);
    } else {
        FileTargets().erase(window);
    }
    // Qt sends drag events only to widgets that accept drops, so registering the window alone
    // would not be enough.
    control->setAcceptDrops(accept);
}

UINT DragQueryFile(HDROP drop, UINT index, char16_t* buffer, UINT size) {
    if (!drop) return 0;
    // Tested before the range check, which this index would fail: it asks for the number of files.
    if (index == 0xFFFFFFFFu) return UINT(drop->files.size());
    if (index >= UINT(drop->files.size())) return 0;
    const QString& path = drop->files[qsizetype(index)];
    if (buffer && size > 0) {
        // One unit is kept for the terminator: a path of 10 units with a size of 4 copies 3 and
        // returns 3. Without a buffer the full length, 10, comes back, so a caller allocates 11.
        const UINT copied = std::min(UINT(path.size()), size - 1);
        std::copy_n(reinterpret_cast<const char16_t*>(path.utf16()), copied, buffer);
        buffer[copied] = 0;
        return copied;
    }
    return UINT(path.size());
}

bool DragQueryPoint(HDROP drop, POINT* point) {
    // The return value tells whether the point lies in the client area; on a null argument it is
    // false and the point is left untouched.
    if (!drop || !point) return false;
    *point = POINT{drop->point.x(), drop->point.y()};
    return drop->inClient;
}

void DragFinish(HDROP drop) {
    delete drop;
}

QStringList DroppedFiles(HDROP drop) {
    // The list is returned by value and stays usable after DragFinish.
    return drop ? drop->files : QStringList();
}
