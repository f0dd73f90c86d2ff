// The drag manager: dragging one control's content onto another.
//
// TControl::BeginDrag(immediate, threshold) starts a drag: the source's OnStartDrag runs at
// once (it may supply its own drag object), and the drag becomes active at once or when the
// mouse has moved `threshold` pixels (Mouse.DragThreshold for -1) from where it was. While
// active, the control under the mouse hears CM_DRAG: dsDragEnter when the mouse comes onto it,
// dsDragMove while it moves over it, dsDragLeave when it leaves; its OnDragOver's Accept (false
// without a handler) chooses the cursor: the source's DragCursor when accepted, crNoDrop when
// not. Releasing the button over a target that accepted drops there (OnDragDrop); the source's
// OnEndDrag then hears the target, or null when nothing accepted the drop. Esc cancels: the
// target hears dsDragLeave and OnEndDrag hears null. A control with DragMode dmAutomatic starts
// a drag itself when pressed with the left button. While a drag is pending or active, the mouse
// belongs to the drag manager: controls get no mouse messages.
//
// Dropped files: a window that accepts files (DragAcceptFiles) gets WM_DROPFILES when files are
// dropped on it from outside the program; WParam is a drop handle that DragQueryFile reads (the
// count, then each full path in drop order) and DragFinish frees.
#pragma once

#include <QPoint>
#include <QString>

#include "vcl/Controls.h"
#include "vcl/Cursors.h"

class TDragImageList;

// What moves during a drag. Handlers see as Source the object's Source(): the control for a
// control's own drag, else the drag object.
class TDragObject : public TObject {
public:
    ~TDragObject() override = default;
    virtual TObject* Source() { return this; }
    // The cursor while over a target that accepts (accepted) or not.
    virtual TCursor GetDragCursor(bool accepted, int x, int y);
    // The image list that shows the drag image, or null.
    virtual TDragImageList* GetDragImages() { return nullptr; }
    // The end of the drag: target null when nothing accepted the drop; (x, y) in the target's
    // client coordinates when dropped.
    virtual void Finished(TObject* target, int x, int y, bool accepted);

    QPoint DragPos;  // the mouse in screen coordinates
    TControl* DragTarget = nullptr;
    bool Cancelling = false;
    bool Dropped = false;
};

// A control's own drag: Source is the control, the cursor its DragCursor, and the end goes to
// its DoEndDrag (OnEndDrag).
class TDragControlObject : public TDragObject {
public:
    explicit TDragControlObject(TControl* control) : m_control(control) {}
    TControl* Control() const { return m_control; }
    TObject* Source() override { return m_control; }
    TCursor GetDragCursor(bool accepted, int x, int y) override;
    void Finished(TObject* target, int x, int y, bool accepted) override;

private:
    TControl* m_control;
};

// CM_DRAG: WParam is one of these, LParam points to a TDragRec; a target's answer to
// dmDragEnter, dmDragMove and dmDragLeave is whether it accepts.
enum TDragMessage { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel };
struct TDragRec {
    QPoint Pos;  // screen coordinates
    TDragObject* Source = nullptr;
    TControl* Target = nullptr;
};

// The control being dragged, or null.
TControl* DragControl();
// The drag object of the running drag, or null.
TDragObject* CurrentDragObject();
// Whether the running drag has passed its threshold.
bool DragActive();
// Ends a running drag as Esc does.
void CancelDrag();
// Starts watching the program's input for drags (the application does this when it starts).
void WatchDrags();

// Dropped files.
struct HDROP__;
using HDROP = HDROP__*;
// Lets the window take files dropped from outside (or stops it).
void DragAcceptFiles(HWND window, bool accept);
// With index 0xFFFFFFFF the number of files; else the length of the index's path (without the
// terminating zero), copied into `buffer` (cut to size - 1 units and terminated) when given.
UINT DragQueryFile(HDROP drop, UINT index, char16_t* buffer, UINT size);
// The drop point in the window's client coordinates; true when it lies in the client area.
bool DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
// The paths of a drop handle as text, in drop order.
QStringList DroppedFiles(HDROP drop);
