/*
 * Draws one picture from the skin engine as a control. LoadSkin is the centre: creation, form
 * loading, a new skin name and the skin-changed message lead to it. It resolves the part, lets the
 * part's fill mode override Stretch and Center, then settles transparency and repaints. Paint
 * fetches state 0 afresh on each call and asks GetDestRect where it goes, so nothing about the
 * picture's size is kept between paints.
 */
#include "kqcontrols/KQSkinImage.h"

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"
#include "vcl/ExtCtrls.h"

TKQSkinImage::TKQSkinImage(TComponent* owner) : TGraphicControl(owner) {
    m_skin.Init(this);
    TControl::SetTransparent(true);
    // LoadSkin is virtual, but inside a constructor the call reaches this class's own version, not
    // an override in a derived class.
    LoadSkin();
}

void TKQSkinImage::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skin.SetSkinName(value);
    // The old part belongs to the old name, so it is dropped before LoadSkin resolves again.
    m_skin.Part = nullptr;
    LoadSkin();
}

void TKQSkinImage::SetProportional(bool value) {
    if (m_proportional == value) return;
    m_proportional = value;
    Invalidate();
}

void TKQSkinImage::SetStretch(bool value) {
    if (m_stretch == value) return;
    m_stretch = value;
    Invalidate();
}

void TKQSkinImage::SetCenter(bool value) {
    if (m_center == value) return;
    m_center = value;
    Invalidate();
}

void TKQSkinImage::SetTransparent(bool value) {
    if (value == Transparent()) return;
    TControl::SetTransparent(value);
    SetControlStyle(value ? ControlStyle() & ~TControlStyle{csOpaque} : ControlStyle() | csOpaque);
    Invalidate();
}

void TKQSkinImage::Loaded() {
    TGraphicControl::Loaded();
    LoadSkin();
}

void TKQSkinImage::CMSkinChanged(TMessage& message) {
    TGraphicControl::Dispatch(message);
    LoadSkin();
}

void TKQSkinImage::LoadSkin() {
    m_skin.ResolvePart();
    TSkinItemPart* part = m_skin.Part;
    m_fillClient = part && part->FillMode == kFillTile;
    if (part) {
        // Sizing comes before ApplyTo because a right- or bottom-anchored position is computed
        // from the control's current size.
        AdjustSize();
        part->ApplyTo(this);
        switch (part->FillMode) {
            case kFillNone:
                m_stretch = false;
                break;
            case kFillStretch:
                m_stretch = true;
                break;
            case kFillCenter:
                m_center = true;
                m_stretch = false;
                break;
            default:
                break;
        }
    }
    // Must follow the switch, since it reads the m_stretch just chosen. The control is opaque only
    // when a part without transparency is stretched.
    SetTransparent(!part || part->IsTransparent() || !m_stretch);
    Invalidate();
}

bool TKQSkinImage::CanAutoSize(int& width, int& height) {
    const TSkinItemState* state = m_skin.Part ? m_skin.Part->GetState(0) : nullptr;
    if (!state) return false;
    const TAlign align = Align();
    if (state->GetWidth() > 0 && (align == alNone || align == alLeft || align == alRight))
        width = state->GetWidth();
    if (state->GetHeight() > 0 && (align == alNone || align == alTop || align == alBottom))
        height = state->GetHeight();
    return true;
}

TRect TKQSkinImage::GetDestRect(int width, int height) const {
    const TRect client = ClientRect();
    if (m_fillClient || width == 0 || height == 0) return client;
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    if (m_stretch || (m_proportional && (width > clientWidth || height > clientHeight))) {
        // Fits the longer side first, then the other if that overflows. A 200x50 picture in a
        // 100x20 client first becomes 100x25; 25 exceeds 20, so it ends as 80x20.
        if (m_proportional && width > 0 && height > 0) {
            const double aspect = double(width) / height;
            if (width > height) {
                width = clientWidth;
                height = int(clientWidth / aspect);
                if (height > clientHeight) {
                    height = clientHeight;
                    width = int(clientHeight * aspect);
                }
            } else {
                height = clientHeight;
                width = int(clientHeight * aspect);
                if (width > clientWidth) {
                    width = clientWidth;
                    height = int(clientWidth / aspect);
                }
            }
        } else {
            width = clientWidth;
            height = clientHeight;
        }
    }
    return PlacePicture(width, height, clientWidth, clientHeight, m_center);
}

void TKQSkinImage::Paint() {
    TSkinItemState* state = m_skin.Part ? m_skin.Part->GetState(0) : nullptr;
    // Comes before the null test, so m_skin also hears that there is no state.
    m_skin.SetAnimState(state, true);
    if (!state) {
        DrawDesignFrame(this, Canvas());
        return;
    }
    state->Draw(Canvas(), GetDestRect(state->GetWidth(), state->GetHeight()), false, false, nullptr,
                0, m_skin.Frame());
}

void RegisterKQSkinImage() {
    RegisterClass(ClassOf<TKQSkinImage>());
}
