// TTimer: a component that runs OnTimer every Interval milliseconds while Enabled. It ticks
// through WM_TIMER on a hidden window of its own (AllocateHWnd), so each tick passes the
// application's message filter like any queued message; a timer with no OnTimer, Interval 0 or
// Enabled false does not run.
//
// Panels and pictures: TPanel (bevelled, with a caption), TPaintBox (painted by OnPaint) and
// TImage (shows a TPicture).
#pragma once

#include <QObject>
#include <memory>

#include "vcl/Component.h"
#include "vcl/Controls.h"
#include "vcl/Handles.h"
#include "vcl/Method.h"
#include "vcl/StdCtrls.h"

class TTimer : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    TNotifyEvent OnTimer() const { return m_onTimer; }
    void SetOnTimer(TNotifyEvent handler);

protected:
    virtual void Timer();

private:
    void UpdateTimer();
    void WndProc(TMessage& message);

    HWND m_window = nullptr;
    int m_interval = 1000;
    bool m_enabled = true;
    TNotifyEvent m_onTimer;
};

namespace VclExt {
Q_NAMESPACE

enum TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TPanelBevel)

}  // namespace VclExt

using namespace VclExt;

// A container with an outer bevel, a border of its colour and an inner bevel, and its caption
// in the rest; the children align inside the bevels and the border.
class TPanel : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(VclExt::TPanelBevel BevelInner READ BevelInner WRITE SetBevelInner)
    Q_PROPERTY(VclExt::TPanelBevel BevelOuter READ BevelOuter WRITE SetBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
public:
    explicit TPanel(TComponent* owner);

    TPanelBevel BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TPanelBevel value);
    TPanelBevel BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TPanelBevel value);
    // At least 1.
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int value);
    // At least 0.
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;

private:
    int FrameWidth() const;
    void FrameChanged();

    TPanelBevel m_bevelInner = bvNone;
    TPanelBevel m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TAlignment m_alignment = taCenter;
};

// A windowless surface its OnPaint handler draws on Canvas.
class TPaintBox : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnPaint MEMBER OnPaint)
public:
    explicit TPaintBox(TComponent* owner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// Where a picture of the size goes in a client area of the size: from the top-left, or centred
// (the spare pixels halved, rounding toward zero) when `center`. TImage and the pictures that
// scale like it place what they draw with it.
TRect PlacePicture(int width, int height, int clientWidth, int clientHeight, bool center);

// A windowless picture: drawn at its natural size from the top-left, or centred (Center),
// stretched to the bounds (Stretch), or scaled keeping its aspect (Proportional: only shrunk
// unless Stretch); Transparent leaves the picture's transparent colour unpainted.
class TImage : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    // The picture; PictureChanged after changing it shows the change.
    TPicture* Picture() const { return m_picture.get(); }
    void PictureChanged();
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);
    bool Proportional() const { return m_proportional; }
    void SetProportional(bool value);
    // Where the picture goes in the client area.
    TRect DestRect() const;

protected:
    void Paint() override;
    bool CanAutoSize(int& width, int& height) override;

private:
    void SetOption(bool& option, bool value);

    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false;
    bool m_center = false;
    bool m_proportional = false;
};
