// Runs the gallery's script commands (GalleryScript.h) against the application: it makes the
// form frmGallery and its controls by class name, sets their properties through the property
// index, drives the real controls with input made by QTest, and logs what happened:
//
//   bounds NAME L T W H                         the bounds a `bounds` line asks for
//   EVENT NAME OnClick                          any control made by a `control` line
//   EVENT NAME OnMouseUp x=X y=Y                (client coordinates of NAME)
//   EVENT NAME OnStartDrag                      controls of `dragstart` lines
//   EVENT NAME OnEndDrag target=T x=X y=Y       (T is nil when nothing took the drop)
//   EVENT NAME OnDragOver source=S state=dsDragEnter accept=true   targets of `accept` lines
//   EVENT NAME OnDragDrop source=S x=X y=Y
//   EVENT NAME hint text=TEXT                   the hint showing after `hover` (empty: none)
//   EVENT frmModal ShowModal result=1           `modal` (frmModalSync for `modalsync`)
//   EVENT pnlPost postfreed posted=true delivered=1 after=false
//   EVENT tmrGallery timer ticks=N
//
// A command the application refuses (an unknown class or property, a control that is not
// there) raises EScriptError naming the line, with the application's own message.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "GalleryScript.h"
#include "vcl/Forms.h"

class TPaintBox;

class TGalleryRunner {
public:
    TGalleryRunner();
    virtual ~TGalleryRunner();
    TGalleryRunner(const TGalleryRunner&) = delete;
    TGalleryRunner& operator=(const TGalleryRunner&) = delete;

    void Run(const std::vector<TScriptCommand>& commands);
    void Run(const TScriptCommand& command);

    const QStringList& Log() const { return m_log; }
    // The form of the `form` line (the application's main form when it is the first), or null.
    TForm* Form() const { return m_form; }
    // The form's client area as it paints now; a null image without a form.
    QImage Shot() const;

protected:
    // For galleries that add commands: the form or a line's error, a control by name or a line's
    // error, a control's centre in the form's client coordinates, the refusal of a point input
    // cannot reach, and lines of the log.
    TForm& RequireForm(const TScriptCommand& command) const;
    TControl& Control(const TScriptCommand& command, const QString& name) const;
    QPoint Centre(const TControl& control) const;
    void CheckReachable(const TScriptCommand& command, QPoint point) const;
    void LogEvent(TObject* sender, const QString& text);
    void LogLine(const QString& line) { m_log << line; }
    // Binds the logging event handlers to a control the script makes (OnClick, OnMouseUp).
    virtual void Watch(TControl* control);

private:
    // One drawing step of a paint box's OnPaint.
    struct TPaintStep {
        bool Filled;  // fill: FillRect in Brush; else Rectangle with Pen and Brush
        TRect Rect;
        TColor Pen;
        TColor Brush;
    };

    void Dispatch(const TScriptCommand& command);
    void MakeForm(const TScriptCommand& command);
    void MakeControl(const TScriptCommand& command);
    void AddPaintStep(const TScriptCommand& command);
    void AddAccept(const TScriptCommand& command);
    void StartDragOnPress(const TScriptCommand& command);
    void Resize(const TScriptCommand& command);
    void MoveInZOrder(const TScriptCommand& command);
    void LogBounds(const TScriptCommand& command);
    void PressMoveRelease(const TScriptCommand& command, QPoint from, QPoint to, bool escape);
    void Hover(const TScriptCommand& command);
    void RunModal();
    void RunModalSync();
    void PostToFreedPanel();
    void RunTimer(const TScriptCommand& command);

    void CheckNewName(const TScriptCommand& command, const QString& name) const;

    // Event handlers bound to the controls.
    void Clicked(TObject* sender);
    void MouseReleased(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void PressedForDrag(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void DragStarted(TObject* sender, TDragObject*& dragObject);
    void DraggedOver(TObject* sender, TObject* source, int x, int y, TDragState state,
                     bool& accept);
    void Dropped(TObject* sender, TObject* source, int x, int y);
    void DragEnded(TObject* sender, TObject* target, int x, int y);
    void Painted(TObject* sender);

    QPointer<TForm> m_form;
    QStringList m_log;
    std::map<QString, std::vector<TPaintStep>> m_paintSteps;
    std::map<QString, std::set<QString>> m_accepted;  // target -> sources
};
