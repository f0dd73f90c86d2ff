// TKQImage: a windowed picture viewer with zoom, rotation and drag-scrolling (the message box's
// and the shut-down notice's icons, and larger pictures that scroll).
//
// The picture is drawn at Zoom percent of its size from the scroll position, centred on an axis
// where it is smaller than the view (Center), and turned by Rotation degrees about the view
// centre through the context's world transform. While the zoomed picture is larger than the view
// it scrolls: dragging with any button moves it (the "ImageHandleDown" / "ImageHandleUp" cursors
// show over it), and ScrollBy moves the pixels already painted and repaints only the strips that
// became uncovered. It stretches colour-on-colour while it scrolls and halftone when it fits.
//
// Pictures are read whole here, so OnProgress never fires; it is kept for form files.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>

#include "gdi/Gdi.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace KQImages {
Q_NAMESPACE
enum TProgressStage { psStarting, psRunning, psEnding };
Q_ENUM_NS(TProgressStage)
}  // namespace KQImages

using KQImages::TProgressStage;
using enum KQImages::TProgressStage;
using TProgressEvent =
    TMethodEvent<void(TObject*, TProgressStage, BYTE, bool, const TRect&, const QString&)>;

class TKQImage : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool IncrementalDisplay READ IncrementalDisplay WRITE SetIncrementalDisplay)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(float Zoom READ Zoom WRITE SetZoom)
    Q_PROPERTY(float Rotation READ Rotation WRITE SetRotation)
    Q_PROPERTY(TProgressEvent OnProgress MEMBER OnProgress)
    Q_PROPERTY(TNotifyEvent OnScroll MEMBER OnScroll)
    Q_PROPERTY(TNotifyEvent OnZoomChange MEMBER OnZoomChange)
public:
    // The largest zoomed side, in pixels.
    static constexpr int kMaxZoomedSide = 32767;

    explicit TKQImage(TComponent* owner);
    ~TKQImage() override;

    TPicture* Picture() const { return m_picture.get(); }
    bool Center() const { return m_center; }
    void SetCenter(bool value);
    bool IncrementalDisplay() const { return m_incrementalDisplay; }
    void SetIncrementalDisplay(bool value) { m_incrementalDisplay = value; }
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool value);
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    void SetTransparent(bool value);

    float Zoom() const { return m_zoom; }
    // Keeps the picture point at the view centre where the picture scrolled before and after,
    // and centres an axis that starts to scroll. A zoom that is not finite or not above 0, or
    // that makes a side longer than kMaxZoomedSide, is ignored.
    void SetZoom(float value);
    float Rotation() const { return m_rotation; }
    // Degrees clockwise; a negative angle is taken plus 360.
    void SetRotation(float value);

    // The scroll position, the zoomed picture size and the scroll limits (zoomed size minus
    // client size, not below 0).
    QPoint ScrollPos() const { return m_scroll; }
    QSize ZoomedSize() const { return m_zoomed; }
    QPoint ScrollLimit() const { return m_limit; }
    bool Scrollable() const { return m_limit.x() > 0 || m_limit.y() > 0; }
    // Moves the view by (dx, dy) pixels, kept inside 0..limit; the pixels still in view move with
    // the window and only the uncovered strips are painted again, at once. OnScroll follows a move.
    void ScrollBy(int dx, int dy);
    bool Dragging() const { return m_dragging; }

    // Half the client size, plus the scroll position on an axis that scrolls.
    QPoint GetViewCentre() const;
    // The rotation about the view centre as it was last computed, and that centre.
    const XFORM& RotationTransform() const { return m_transform; }
    QPoint RotationCentre() const { return m_rotationCentre; }
    // Where the zoomed picture is drawn, before the scroll position applies.
    TRect DrawRect() const;

    TProgressEvent OnProgress;
    TNotifyEvent OnScroll;
    TNotifyEvent OnZoomChange;

protected:
    void Paint() override;
    bool CanAutoSize(int& width, int& height) override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Paints only the region Qt asks for, so a scroll repaints only its strips.
    void paintEvent(QPaintEvent* event) override;

    // Fires OnScroll.
    virtual void DoScroll();
    // Fires OnZoomChange, then computes the rotation again.
    virtual void ZoomChanged();

    // The zoomed size and scroll limits from the picture, Zoom and the client size; the scroll
    // position is kept inside the limits.
    void UpdateZoomedSize();
    // The rotation transform about the view centre.
    void UpdateRotation();
    // After a picture change or a change of Center, Stretch, Transparent or Proportional.
    void PictureChanged();

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SETCURSOR, mfWindow, WMSetCursor)
    END_MESSAGE_MAP(TCustomControl)

private:
    void WMSetCursor(TMessage& message);
    void PictureChange(TObject* sender);
    void RefreshCursor();
    void SetOption(bool& option, bool value);
    // A drag's new position on one axis, re-basing the saved position and press point at a limit.
    int DragAxis(int& saved, int& pressed, int current, int limit) const;

    std::unique_ptr<TPicture> m_picture;
    bool m_center = false;
    bool m_incrementalDisplay = false;
    bool m_proportional = false;
    bool m_stretch = false;
    float m_zoom = 100.0f;
    float m_rotation = 0.0f;
    QPoint m_scroll;
    QSize m_zoomed;
    QPoint m_limit;
    bool m_dragging = false;
    QPoint m_dragScroll;
    QPoint m_dragPoint;
    int m_stretchMode = COLORONCOLOR;
    XFORM m_transform{1, 0, 0, 1, 0, 0};
    QPoint m_rotationCentre;
    QSize m_paintedSize;
};

// Makes TKQImage known to form files.
void RegisterKQImage();
