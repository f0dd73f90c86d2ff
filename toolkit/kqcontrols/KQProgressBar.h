// The skinned progress bars: TKQProgressBar (window-less, for the progress window) and
// TKQProgressBar2 (windowed, for long conversions), both drawn by DrawSkinProgress from one skin
// part (default "ProgressBar", or "Item(N)"): state 0 the empty track, state 1 the filled one,
// with the percentage centred on the bar when ShowPercent. A missing part, or one without both
// states, gives the plain bar: a window-frame border, blue up to the position, white after it.
//
// Position stays within Min..Max; a Max not above Min becomes Min + 1; OnChange follows every
// stored change of Min, Max or Position. TKQProgressBar repaints on every change. TKQProgressBar2
// repaints on a position change only when the value reaches 0 or Max or has moved by at least one
// pixel's worth of the range (|Max - Min| div the client width, at least 1, taken when the window
// is made or resized) since the value last painted, so a tight loop of small steps costs nothing.
//
// The part is looked up at creation, when SkinName changes, on CM_SKINCHANGED and, for
// TKQProgressBar, once a form file has been read; a part with key or alpha transparency makes the
// bar transparent (the parent shows through).
#pragma once

#include <QString>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"

// What both bars keep: the skin binding, the range and the throttling of repaints.
struct TProgressBarState {
    static inline const QString kDefaultSkinName = QStringLiteral("ProgressBar");

    // What a setter did.
    enum TChange { kUnchanged, kStored, kRepaint };

    TControlSkinPart Skin;
    int Min = 0;
    int Max = 100;
    int Position = 0;
    bool ShowPercent = false;
    // The smallest move that repaints (0: every move) and the position the last repaint showed.
    int RepaintStep = 0;
    int LastPainted = 0;

    // Stored when the item is not "ProgressBar" or a part id is given.
    bool IsSkinNameStored() const;
    // The setters' rules (see the file comment); Max and Min changes always repaint.
    TChange SetPosition(int value);
    TChange SetMax(int value);
    TChange SetMin(int value);
    // |Max - Min| div the width, at least 1 (also for a width of 0).
    void UpdateRepaintStep(int clientWidth);
    // The bar over `rect` of the canvas in the control's font.
    void Paint(TCanvas* canvas, const TFont* font, const TRect& rect) const;
};

// The part both bars share over their platform base (TGraphicControl or TCustomControl): the
// published values' accessors, the skin name, OnChange, painting and CM_SKINCHANGED.
template <class Base>
class TProgressBarControl : public Base {
public:
    explicit TProgressBarControl(TComponent* owner) : Base(owner) {
        m_state.Skin.Init(this);
        this->SetBounds(0, 0, 200, 16);
        m_state.Skin.SetSkinName(TProgressBarState::kDefaultSkinName);
    }

    QString SkinName() const { return m_state.Skin.GetSkinName(); }
    // A different name is taken apart into item and part id and its part looked up.
    void SetSkinName(const QString& value) {
        if (value == SkinName()) return;
        m_state.Skin.SetSkinName(value);
        m_state.Skin.Part = nullptr;
        LoadSkin();
    }
    int Max() const { return m_state.Max; }
    void SetMax(int value) { Notify(m_state.SetMax(value)); }
    int Min() const { return m_state.Min; }
    void SetMin(int value) { Notify(m_state.SetMin(value)); }
    int Position() const { return m_state.Position; }
    void SetPosition(int value) { Notify(m_state.SetPosition(value)); }
    bool ShowPercent() const { return m_state.ShowPercent; }
    void SetShowPercent(bool value) {
        m_state.ShowPercent = value;
        this->Invalidate();
    }
    // The resolved part, or null.
    TSkinItemPart* Part() const { return m_state.Skin.Part; }

    // Looks the part up; a found part is applied and sets Transparent; repaints.
    virtual void LoadSkin() = 0;

    // After the default handling, CM_SKINCHANGED looks the part up again.
    void Dispatch(TMessage& message) override {
        Base::Dispatch(message);
        if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) LoadSkin();
    }

    TNotifyEvent OnChange;

protected:
    void Paint() override { m_state.Paint(this->Canvas(), this->Font(), this->ClientRect()); }
    // Resolves the part and applies a found one, answering it.
    TSkinItemPart* ApplyPart() {
        m_state.Skin.ResolvePart();
        m_state.Skin.ApplyToControl();
        return m_state.Skin.Part;
    }

    TProgressBarState m_state;

private:
    void Notify(TProgressBarState::TChange change) {
        if (change == TProgressBarState::kRepaint) this->Invalidate();
        if (change != TProgressBarState::kUnchanged && OnChange) OnChange(this);
    }
};

class TKQProgressBar : public TProgressBarControl<TGraphicControl> {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    explicit TKQProgressBar(TComponent* owner);

    Q_INVOKABLE bool IsSkinNameStored() const { return m_state.IsSkinNameStored(); }
    // A transparent bar leaves csOpaque off.
    void SetTransparent(bool value);

    void LoadSkin() override;
    void Loaded() override;
};

class TKQProgressBar2 : public TProgressBarControl<TCustomControl> {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE SetShowPercent)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    explicit TKQProgressBar2(TComponent* owner);

    Q_INVOKABLE bool IsSkinNameStored() const { return m_state.IsSkinNameStored(); }
    // The parent painted behind the bar (ParentBackground).
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }
    // The smallest position move that repaints.
    int RepaintStep() const { return m_state.RepaintStep; }

    // As the other bar; a transparent bar is also double-buffered.
    void LoadSkin() override;

protected:
    // The new window takes its repaint step from its size, as a resize does.
    void CreateWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    END_MESSAGE_MAP(TProgressBarControl<TCustomControl>)

private:
    void WMSize(TMessage& message);
    // The repaint step from the client width and the range of now; repaints.
    void ResetRepaintStep();
};

// Makes both bars known to form files.
void RegisterKQProgressBars();
