/*
 * Paints a skin part as the background of a container control and, for a panel tagged as a popup,
 * closes it from an application-wide message filter. ApplySkin is where the part is resolved;
 * construction, a new skin name, loading and a skin change all lead there. The transparency it
 * sets decides whether Paint fills with the colour and whether erasing is skipped. VisibleChanged
 * keeps the filter in step with visibility, and the filter hides the panel through ClosePopup.
 */
#include "kqcontrols/KQPanel.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

TKQPanel::TKQPanel(TComponent* owner) : TCustomControl(owner) {
    m_part.Init(this);
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 41);
    m_part.SetSkinName(QStringLiteral("Panel"));
    ApplySkin();
}

TKQPanel::~TKQPanel() {
    // The filter's callback holds this panel's address, so it has to go before the object does.
    RemoveMessageFilter(this);
    m_part.FreeAnimator();
}

bool TKQPanel::IsSkinNameStored() const {
    return m_part.ItemName.compare(u"Panel", Qt::CaseInsensitive) != 0 || m_part.PartId != 0;
}

void TKQPanel::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_part.SetSkinName(value);
    ApplySkin();
}

void TKQPanel::ApplySkin() {
    m_part.ResolvePart();
    if (const TSkinItemPart* part = m_part.Part) {
        m_part.ApplyToControl();
        // A resolved part decides the transparency, replacing a value set earlier; without a part
        // the present setting stays.
        SetTransparent(part->TransparentMode == kSkinKeyed || part->TransparentMode == kSkinAlpha);
        if (Transparent()) SetDoubleBuffered(true);
    }
    Invalidate();
}

// A popup panel read visible has its filter from the start.
void TKQPanel::Loaded() {
    TCustomControl::Loaded();
    ApplySkin();
    VisibleChanged();
}

void TKQPanel::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    TSkinItemState* state = m_part.Part ? m_part.Part->GetState(0) : nullptr;
    // A skin picture that covers the client opaquely hides the colour: the fill is needed only
    // when that picture could not be drawn.
    if (state && state->CoversOpaquely() && state->Draw(canvas, client)) return;
    if (!Transparent()) {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(Color());
        canvas->FillRect(client);
    }
    if (state) state->Draw(canvas, client, false, false, nullptr, 0, 0);
}

void TKQPanel::Dispatch(TMessage& message) {
    // An opaque panel's paint fills its whole client in its colour: erasing first is wasted.
    if (message.Family == mfWindow && message.Msg == WM_ERASEBKGND && !Transparent()) {
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) ApplySkin();
    if (message.Family == mfWindow && message.Msg == CM_VISIBLECHANGED) VisibleChanged();
}

void TKQPanel::VisibleChanged() {
    const bool wanted = Visible() && IsPopup();
    // The flag makes repeated calls harmless: one installation is matched by one removal. The Tag
    // is read only when this runs, on loading or a visibility change.
    if (wanted == m_filterInstalled) return;
    m_filterInstalled = wanted;
    if (wanted)
        InstallMessageFilter(
            this, [this](TMsg& message, bool& handled) { PopupMessageFilter(message, handled); });
    else
        RemoveMessageFilter(this);
}

bool TKQPanel::IsOutside(HWND window) {
    // HandleAllocated is asked first because reading Handle would create the window.
    if (HandleAllocated() && window == Handle()) return false;
    const TWinControl* control = FindControl(window);
    return !control || control->Parent() != this;
}

void TKQPanel::ClosePopup() {
    if (auto* button = dynamic_cast<TKQSkinButton*>(m_controler.data()); button && button->Down())
        button->SetDown(false);
    Hide();
}

void TKQPanel::PopupMessageFilter(TMsg& message, bool& handled) {
    if (!Visible()) return;
    if (message.message == CM_DEACTIVATE) return ClosePopup();
    const bool press = message.message == WM_LBUTTONDOWN || message.message == WM_RBUTTONDOWN ||
                       message.message == WM_MBUTTONDOWN;
    // A press on the controller is left to it, since closing here would release its button before
    // it handles the click. Right and bottom are exclusive: in a client from 0 to 80, x = 79 is
    // inside and 80 is not.
    if (press && m_controler) {
        const QPoint local = m_controler->ScreenToClient(message.pt);
        const TRect client = m_controler->ClientRect();
        if (local.x() >= client.left && local.x() < client.right && local.y() >= client.top &&
            local.y() < client.bottom)
            return;
    }
    const bool escape = message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE;
    if (escape || (press && IsOutside(message.hwnd))) {
        ClosePopup();
        // An outside press closes the popup but is passed on, so the same click can still act on
        // its target.
        handled = escape;
    }
}

void RegisterPanelClasses() {
    RegisterClasses({ClassOf<TKQPanel>(), ClassOf<TKQGroupBox>()});
}
