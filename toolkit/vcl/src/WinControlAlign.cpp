// The VCL's alignment of a windowed control's children: the aligned ones by kind (top, bottom,
// left, right, client, custom), each kind in the order of its edge, then the anchor rules of
// the others.
#include <algorithm>

#include "vcl/Controls.h"
#include "vcl/SysUtils.h"

namespace {

constexpr TAlign kAlignOrder[] = {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone};

int Right(const TControl* control) {
    return control->Left() + control->Width();
}

int Bottom(const TControl* control) {
    return control->Top() + control->Height();
}

// The control's edges as alignment sees them: with AlignWithMargins, its margins are part of it.
struct TAlignMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

TAlignMargins MarginsOf(const TControl* control) {
    if (!control->AlignWithMargins()) return {};
    const TMargins* margins = control->Margins();
    return {margins->Left(), margins->Top(), margins->Right(), margins->Bottom()};
}

// One axis of the anchor rules against the parent's client size then (`original`, 0 when no
// rule was recorded) and now: both anchors stretch, the far one keeps its distance, none keeps
// the centre at the same proportion, the near one alone keeps the position.
void ApplyAnchorRule(bool nearAnchor, bool farAnchor, int original, int rule, int parentSize,
                     int& position, int& size) {
    if (original == 0) return;
    if (farAnchor) {
        if (nearAnchor) {
            size = parentSize - (original - rule);
        } else {
            position = parentSize - (original - rule);
        }
    } else if (!nearAnchor) {
        position = MulDiv(rule, parentSize, original) - size / 2;
    }
}

}  // namespace

void TWinControl::DisableAlign() {
    ++m_alignLevel;
}

void TWinControl::EnableAlign() {
    if (m_alignLevel == 0) return;
    if (--m_alignLevel == 0) AlignLevelDone();
}

void TWinControl::ReadState(TComponentReader& reader) {
    DisableAlign();
    try {
        TControl::ReadState(reader);
    } catch (...) {
        // The alignment is resumed without aligning: the control is about to be thrown away.
        --m_alignLevel;
        throw;
    }
    EnableAlign();
}

void TWinControl::AlignLevelDone() {
    if (ControlState() & csAlignmentNeeded) Realign();
}

void TWinControl::Realign() {
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* control) {
    if (ComponentState() & csDestroying) return;
    if (AlignDisabled()) {
        SetControlState(ControlState() | csAlignmentNeeded);
        return;
    }
    DisableAlign();
    try {
        AdjustSize();
        TRect rect = ClientRect();
        AlignControls(control, rect);
    } catch (...) {
        SetControlState(ControlState() & ~TControlState{csAlignmentNeeded});
        --m_alignLevel;
        throw;
    }
    // Requests made by the pass itself are answered by it.
    SetControlState(ControlState() & ~TControlState{csAlignmentNeeded});
    --m_alignLevel;
}

void TWinControl::AdjustClientRect(TRect& rect) {
    rect.left += m_padding->Left();
    rect.top += m_padding->Top();
    rect.right -= m_padding->Right();
    rect.bottom -= m_padding->Bottom();
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    AdjustClientRect(rect);
    for (const TAlign align : kAlignOrder) DoAlign(control, align, rect);
}

// One kind: the control being aligned is listed first; every other one goes before the first
// listed control it precedes (top: a smaller Top; left: a smaller Left; bottom: a bottom edge at
// or below; right: a right edge at or right of; custom: CustomAlignInsertBefore). Invisible
// controls take no part in alignment; the anchor rules apply to every unaligned control.
void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect) {
    const auto included = [align](const TControl* candidate) {
        return candidate->Align() == align && (align == alNone || candidate->Visible());
    };
    const auto precedes = [this, align](TControl* c1, TControl* c2) {
        switch (align) {
            case alTop:
                return c1->Top() < c2->Top();
            case alBottom:
                return Bottom(c1) >= Bottom(c2);
            case alLeft:
                return c1->Left() < c2->Left();
            case alRight:
                return Right(c1) >= Right(c2);
            case alCustom:
                return CustomAlignInsertBefore(c1, c2);
            default:
                return false;
        }
    };
    std::vector<TControl*> list;
    if (control && control->Parent() == this && included(control)) list.push_back(control);
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* candidate = Controls(i);
        if (candidate == control || !included(candidate)) continue;
        auto position = list.begin();
        while (position != list.end() && !precedes(candidate, *position)) ++position;
        list.insert(position, candidate);
    }
    for (TControl* aligned : list) DoPosition(aligned, align, rect);
}

void TWinControl::DoPosition(TControl* control, TAlign align, TRect& rect) {
    const TAlignMargins margins = MarginsOf(control);
    int left = rect.left + margins.left;
    int top = rect.top + margins.top;
    int width = rect.right - rect.left - margins.left - margins.right;
    int height = rect.bottom - rect.top - margins.top - margins.bottom;
    switch (align) {
        case alTop:
            height = control->Height();
            break;
        case alBottom:
            height = control->Height();
            top = rect.bottom - height - margins.bottom;
            break;
        case alLeft:
            width = control->Width();
            break;
        case alRight:
            width = control->Width();
            left = rect.right - width - margins.right;
            break;
        case alCustom:
            left = control->Left();
            top = control->Top();
            width = control->Width();
            height = control->Height();
            CustomAlignPosition(control, left, top, width, height, rect);
            break;
        case alNone: {
            left = control->Left();
            top = control->Top();
            width = control->Width();
            height = control->Height();
            const TAnchors anchors = control->Anchors();
            const QPoint original = control->m_originalParentSize;
            const QPoint rules = control->m_anchorRules;
            ApplyAnchorRule(anchors & akLeft, anchors & akRight, original.x(), rules.x(),
                            ClientWidth(), left, width);
            ApplyAnchorRule(anchors & akTop, anchors & akBottom, original.y(), rules.y(),
                            ClientHeight(), top, height);
            break;
        }
        default:
            break;
    }
    control->m_anchorMove = true;
    try {
        control->SetBounds(left, top, width, height);
    } catch (...) {
        control->m_anchorMove = false;
        throw;
    }
    control->m_anchorMove = false;
    // The rest of the rectangle loses what the control really took (after its constraints).
    switch (align) {
        case alTop:
            rect.top += control->Height() + margins.top + margins.bottom;
            break;
        case alBottom:
            rect.bottom -= control->Height() + margins.top + margins.bottom;
            break;
        case alLeft:
            rect.left += control->Width() + margins.left + margins.right;
            break;
        case alRight:
            rect.right -= control->Width() + margins.left + margins.right;
            break;
        default:
            break;
    }
}

void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&) {}

bool TWinControl::CustomAlignInsertBefore(TControl*, TControl*) {
    return false;
}

// The size that holds every visible child (its margins too when it aligns with them) and the
// padding.
bool TWinControl::CanAutoSize(int& width, int& height) {
    if (ControlCount() == 0) return false;
    int right = 0;
    int bottom = 0;
    bool any = false;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* child = Controls(i);
        if (!child->Visible()) continue;
        const TAlignMargins margins = MarginsOf(child);
        right = std::max(right, Right(child) + margins.right);
        bottom = std::max(bottom, Bottom(child) + margins.bottom);
        any = true;
    }
    if (!any) return false;
    width = right + Padding()->Right() + (Width() - ClientWidth());
    height = bottom + Padding()->Bottom() + (Height() - ClientHeight());
    return true;
}
