/*
 * Skinned speed button: mouse, dialog and group messages change a few flags, and painting turns
 * those flags into a look. Mouse handlers set the hot, dragging and state fields and ask for a
 * repaint; Paint then picks a state from the main or glyph skin part, sets the canvas font, lays
 * out glyph and caption, and draws both inside a fade. Buttons of one group keep each other up
 * through a message sent by way of their parent. Skin parts have to be resolved before their fill
 * mode or states are read, and a running fade is stopped when skin, font, text or enabled state
 * changes.
 */
#include "kqcontrols/KQSkinButton.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ActnList.h"
#include "vcl/ClassRegistry.h"

namespace {

// Gives null for a binding without a part; callers then fall back to another source or draw
// nothing.
TSkinItemState* StateOf(const TControlSkinPart& binding, bool enabled, bool hot, bool pressed) {
    return binding.Part ? binding.Part->SelectState(enabled, hot, false, pressed) : nullptr;
}

// Draws as well as measures: only DT_CALCRECT in the flags makes DrawText write the needed size
// into the rectangle instead of drawing.
int MeasureText(HDC dc, const QString& text, TRect& rect, UINT flags) {
    return DrawText(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &rect,
                    flags);
}

}  // namespace

// Left and top alignment add no bit, since DT_LEFT and DT_TOP are 0.
UINT ButtonTextFlags(bool wordWrap, TAlignment alignment, TVerticalAlignment verticalAlignment) {
    UINT flags = DT_EXPANDTABS;
    if (wordWrap) flags |= DT_WORDBREAK;
    if (alignment == taCenter) flags |= DT_CENTER;
    if (alignment == taRightJustify) flags |= DT_RIGHT;
    if (verticalAlignment == taVerticalCenter) flags |= DT_VCENTER;
    if (verticalAlignment == taAlignBottom) flags |= DT_BOTTOM;
    return flags;
}

void DrawButtonCaption(TCanvas* canvas, QString caption, TRect& rect, UINT flags, bool wordWrap) {
    canvas->Brush().SetStyle(bsClear);
    const bool measuring = flags & DT_CALCRECT;
    // A single "&" is only a prefix mark and has no width of its own, so it is measured like an
    // empty caption.
    if (measuring && (caption.isEmpty() || caption == u"&")) caption += u' ';
    flags &= ~DT_EXPANDTABS;
    const int lineHeight = canvas->TextHeight(QStringLiteral("0"));
    const HDC dc = canvas->Handle();
    // DrawText works with what is selected in the context, so font, colour and background mode are
    // set on the handle before the first measurement.
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, ColorToRGB(canvas->Font().Color()));
    SetBkMode(dc, TRANSPARENT);
    if (wordWrap) {
        // Measured on a copy, because DT_CALCRECT overwrites the rectangle and the available
        // height is still needed from the original.
        TRect measured = rect;
        MeasureText(dc, caption, measured, flags | DT_CALCRECT);
        const int available = rect.bottom - rect.top;
        // Words go until the text fits, but one line is kept even in a lower rectangle. With lines
        // of 13 and a height of 20, three lines (39) and two lines (26) are both cut further, and
        // 13 ends the loop.
        while (measured.bottom - measured.top > available &&
               measured.bottom - measured.top > lineHeight) {
            const qsizetype cut = std::max(caption.lastIndexOf(u' '), caption.lastIndexOf(u'\t'));
            // A single word too tall for the rectangle has no blank left to cut at and stays
            // whole.
            if (cut < 0) break;
            caption.truncate(cut);
            // The last measurement changed the rectangle, so the shorter caption starts again from
            // the full width.
            measured = rect;
            MeasureText(dc, caption, measured, flags | DT_CALCRECT);
        }
    }
    MeasureText(dc, caption, rect, flags);
}

// The first single "&" decides. "&&" is a literal ampersand and is stepped over, so "A&&B&c"
// answers to c and not to B. A trailing "&" has no key after it and is ignored.
bool IsCaptionAccel(char16_t key, const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return QChar(caption[i + 1]).toUpper() == QChar(key).toUpper();
    }
    return false;
}

// ---- TKQSkinButton ----

TKQSkinButton::TKQSkinButton(TComponent* owner)
    : TGraphicControl(owner), m_fade(std::make_unique<TControlSkinFadeAnimator>(this)) {
    // Both bindings need their control before ApplySkin below resolves the main part and applies
    // it to the button.
    m_main.Init(this);
    m_glyphPart.Init(this);
    SetBounds(0, 0, 75, 25);
    SetColor(clBtnFace);
    // Mouse capture keeps moves and the release coming after a press even when the pointer has
    // left the button; MouseMove and MouseUp count on that to take back the down look.
    SetControlStyle(csCaptureMouse);
    SetTransparent(true);
    ApplySkin();
}

TKQSkinButton::~TKQSkinButton() {
    // The fade animator goes first, before the part animators; left to member destruction it would
    // outlive them.
    m_fade.reset();
    m_main.FreeAnimator();
    m_glyphPart.FreeAnimator();
}

void TKQSkinButton::SetSkinName(const QString& value) {
    m_main.SetSkinName(value);
    ApplySkin();
}

void TKQSkinButton::SetGlyphSkinName(const QString& value) {
    m_glyphPart.SetSkinName(value);
    ApplyGlyphSkin();
}

// The button owns the picture. Layout and drawing test m_glyph directly, so painting does not
// create an empty picture.
TPicture* TKQSkinButton::Glyph() {
    if (!m_glyph) {
        m_glyph = std::make_unique<TPicture>();
        m_glyph->OnChange = TNotifyEvent(this, &TKQSkinButton::GlyphChanged);
    }
    return m_glyph.get();
}

void TKQSkinButton::Changed() {
    Invalidate();
}

void TKQSkinButton::GlyphChanged(TObject*) {
    Invalidate();
}

void TKQSkinButton::SetLayout(TKQButtonLayout value) {
    m_layout = value;
    Changed();
}

void TKQSkinButton::SetAlignment(TAlignment value) {
    m_alignment = value;
    Changed();
}

void TKQSkinButton::SetVerticalAlignment(TVerticalAlignment value) {
    m_verticalAlignment = value;
    Changed();
}

void TKQSkinButton::SetMargin(int value) {
    if (value < -1) return;
    m_margin = value;
    Changed();
}

void TKQSkinButton::SetSpacing(int value) {
    m_spacing = value;
    Changed();
}

void TKQSkinButton::SetDownOffset(int value) {
    m_downOffset = value;
    Changed();
}

void TKQSkinButton::SetWordWrap(bool value) {
    m_wordWrap = value;
    Changed();
}

void TKQSkinButton::SetThemedFrame(bool value) {
    m_themedFrame = value;
    Changed();
}

void TKQSkinButton::SetStretch(bool value) {
    m_stretch = value;
    Changed();
}

// The group is told even when this button is up; the others then only take over its AllowAllUp.
void TKQSkinButton::SetGroupIndex(int value) {
    m_groupIndex = value;
    UpdateExclusive();
}

void TKQSkinButton::SetAllowAllUp(bool value) {
    m_allowAllUp = value;
    UpdateExclusive();
}

// Group members read Down() from the sender, so m_down is set before they are told. Going up
// concerns no other button and sends nothing.
void TKQSkinButton::SetDown(bool value) {
    if (m_down == value) return;
    m_down = value;
    m_state = value ? bsExclusive : bsUp;
    Invalidate();
    if (value) UpdateExclusive();
}

void TKQSkinButton::UpdateExclusive() {
    // Group 0 means no group, and without a parent there are no siblings to tell.
    if (m_groupIndex != 0 && Parent())
        Parent()->NotifyControls(CM_BUTTONPRESSED, WPARAM(m_groupIndex), LPARAM(this));
}

// Another button of the group went down: this one goes up when both are down, and takes the
// sender's AllowAllUp.
void TKQSkinButton::ButtonPressed(TMessage& message) {
    if (message.WParam != WPARAM(m_groupIndex)) return;
    // LParam is cast back without a type check, so whoever sends CM_BUTTONPRESSED has to pass a
    // TKQSkinButton.
    auto* sender = reinterpret_cast<TKQSkinButton*>(message.LParam);
    if (sender == this) return;
    if (sender->Down() && m_down) {
        m_down = false;
        m_state = bsUp;
        Invalidate();
        // A linked action follows the button, so its check mark goes off as well.
        if (auto* action = dynamic_cast<TCustomAction*>(Action())) action->SetChecked(false);
    }
    // Taken over even when the sender is up, which is how SetAllowAllUp on one button reaches its
    // whole group.
    m_allowAllUp = sender->AllowAllUp();
}

void TKQSkinButton::ApplySkin() {
    m_main.ResolvePart();
    const TSkinItemPart* part = m_main.Part;
    if (part) {
        m_main.ApplyToControl();
        // Other fill modes leave the flag as the previous skin set it.
        if (part->FillMode == kFillNone) m_stretchMainState = false;
        if (part->FillMode == kFillStretch) m_stretchMainState = true;
    }
    // Comes after the fill mode, as it reads m_stretchMainState: an unstretched picture may leave
    // part of the client area uncovered, and the background has to show there.
    SetTransparent(!part || part->TransparentMode == kSkinKeyed ||
                   part->TransparentMode == kSkinAlpha || !m_stretchMainState);
    // A running fade blends pictures of the old skin: the new one shows at once.
    m_fade->Stop();
    Invalidate();
}

void TKQSkinButton::ApplyGlyphSkin() {
    m_glyphPart.ResolvePart();
    if (const TSkinItemPart* part = m_glyphPart.Part) {
        m_glyphPart.ApplyToControl();
        if (part->FillMode == kFillNone) m_stretch = false;
        if (part->FillMode == kFillStretch) m_stretch = true;
    }
    m_fade->Stop();
    Invalidate();
}

// Applied again once the form's properties are in, so the glyph part's fill mode wins over a
// Stretch value read from the form.
void TKQSkinButton::Loaded() {
    TGraphicControl::Loaded();
    ApplySkin();
    ApplyGlyphSkin();
}

bool TKQSkinButton::IsHoverSensitive() const {
    if (!Enabled()) return false;
    if (!m_main.Part && m_themedFrame) return true;
    const auto several = [](const TControlSkinPart& binding) {
        // A part with a single state looks the same hot or not, so repainting it on hover would
        // change nothing.
        return binding.Part && binding.Part->StateCount() > 1;
    };
    return several(m_main) || several(m_glyphPart);
}

void TKQSkinButton::SetHot(bool value) {
    if (m_hot == value) return;
    m_hot = value;
    // The flag is stored even without a repaint, so that a later paint for another reason starts
    // from the right value.
    if (IsHoverSensitive()) Invalidate();
}

void TKQSkinButton::SetState(TButtonState value) {
    if (m_state == value) return;
    m_state = value;
    if (IsHoverSensitive()) Invalidate();
}

bool TKQSkinButton::Inside(int x, int y) const {
    return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

void TKQSkinButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled()) return;
    // A button that is already down keeps bsExclusive, but the press is still tracked so that
    // MouseUp handles its release.
    if (!m_down) SetState(bsDown);
    m_dragging = true;
}

// While the left button is held, dragging out takes back the pressed look and dragging in restores
// it. A button that is down stays bsExclusive either way.
void TKQSkinButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragging) return;
    if (Inside(x, y))
        SetState(m_down ? bsExclusive : bsDown);
    else
        SetState(m_down ? bsExclusive : bsUp);
}

void TKQSkinButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (button != mbLeft || !m_dragging) return;
    m_dragging = false;
    const bool inside = Inside(x, y);
    if (m_exclusive && inside) {
        // In a group the clicked button ends up down, even if it was down before; without a group
        // the click toggles it. Group 3 gives true, group 0 with the button down gives false.
        SetDown(m_groupIndex != 0 || !m_down);
    } else if (m_exclusive) {
        SetState(m_down ? bsExclusive : bsUp);
    } else {
        // Without Exclusive a Down set from code ends with the release, inside or outside. The
        // repaint is asked for here because SetState skips it when the state is unchanged or the
        // button is not hover sensitive.
        if (m_down) Invalidate();
        m_down = false;
        SetState(bsUp);
    }
    // Click comes last, so its handlers find Down and State settled and the drag over.
    if (inside) Click();
}

void TKQSkinButton::MouseEnter() {
    TGraphicControl::MouseEnter();
    SetHot(true);
}

void TKQSkinButton::MouseLeave() {
    TGraphicControl::MouseLeave();
    SetHot(false);
}

void TKQSkinButton::Dispatch(TMessage& message) {
    // Messages of the toolkit family go to the base class first and skip the switch below; on a
    // skin change both parts are then looked up again.
    if (message.Family == mfToolkit) {
        TGraphicControl::Dispatch(message);
        if (message.Msg == CM_SKINCHANGED) {
            ApplySkin();
            ApplyGlyphSkin();
        }
        return;
    }
    switch (message.Msg) {
        case CM_BUTTONPRESSED:
            return ButtonPressed(message);
        case CM_DIALOGCHAR:
            // A disabled or hidden button leaves the key to others. On a match Click runs alone,
            // without the Down change of MouseUp, and Result 1 marks the key as used.
            if (Enabled() && Visible() && Parent() && Parent()->Showing() &&
                IsCaptionAccel(char16_t(message.WParam), Caption())) {
                Click();
                message.Result = 1;
                return;
            }
            break;
        case CM_ENABLEDCHANGED:
            m_fade->Stop();
            m_hot = false;
            // The state is rebuilt from m_down, so a button disabled while down returns to
            // bsExclusive when enabled. Hot stays off until the pointer enters again.
            m_state = Enabled() ? (m_down ? bsExclusive : bsUp) : bsDisabled;
            Invalidate();
            break;
        case CM_FONTCHANGED:
        case CM_TEXTCHANGED:
            m_fade->Stop();
            Invalidate();
            break;
        default:
            break;
    }
    TGraphicControl::Dispatch(message);
}

UINT TKQSkinButton::TextFlags() const {
    return ButtonTextFlags(m_wordWrap, m_alignment, m_verticalAlignment);
}

// Uses the same order as DrawGlyph, picture before part, so the place reserved is that of what
// gets drawn. State 0 stands for all states, which keeps the caption from shifting when the state
// changes.
TSize TKQSkinButton::GetGlyphSize() {
    if (m_glyph && m_glyph->Graphic() && !m_glyph->Graphic()->Empty())
        return TSize{m_glyph->Width(), m_glyph->Height()};
    if (m_glyphPart.Part) {
        if (const TSkinItemState* state = m_glyphPart.Part->GetState(0))
            return TSize{state->GetWidth(), state->GetHeight()};
    }
    return TSize{0, 0};
}

void TKQSkinButton::CalcLayout(bool pressedLook, TPoint& glyphPos, TRect& textRect) {
    const int offset = pressedLook ? m_downOffset : 0;
    const TSize glyph = GetGlyphSize();
    int textWidth = 0;
    int textHeight = 0;
    if (!Caption().isEmpty()) {
        TRect available = ClientRect();
        // Wrapped text gets only the room beside or above and below the glyph: a client width of
        // 75 with a 16 wide glyph and spacing 4 leaves 55.
        if (m_wordWrap && (m_layout == blGlyphLeft || m_layout == blGlyphRight))
            available.right -= glyph.cx + m_spacing;
        else if (m_wordWrap)
            available.bottom -= glyph.cy + m_spacing;
        // Replaces the available rectangle by the measured one. Without word wrap the width is
        // that of the full text, even when wider than the button.
        DrawCaption(available, TextFlags() | DT_CALCRECT);
        textWidth = available.right - available.left;
        textHeight = available.bottom - available.top;
    }
    // The gap counts only between two things: without a caption or without a glyph it is 0.
    const int spacing = !Caption().isEmpty() && glyph.cx > 0 && glyph.cy > 0 ? m_spacing : 0;
    int glyphX = 0;
    int glyphY = 0;
    int textX = 0;
    int textY = 0;
    CalcButtonLayout(m_layout, m_alignment, m_verticalAlignment, Width(), Height(), glyph.cx,
                     glyph.cy, textWidth, textHeight, offset, m_margin, spacing, glyphX, glyphY,
                     textX, textY);
    glyphPos = TPoint{glyphX, glyphY};
    textRect = TRect{textX, textY, textX + textWidth, textY + textHeight};
}

void TKQSkinButton::DrawGlyph(const TPoint& pos) {
    TCanvas* canvas = Canvas();
    const bool pressedLook = m_down || m_state == bsDown;
    TSkinItemState* state = StateOf(m_glyphPart, Enabled(), m_hot, pressedLook);
    if (m_glyph && m_glyph->Graphic() && !m_glyph->Graphic()->Empty()) {
        TGraphic* graphic = m_glyph->Graphic();
        const bool icon = dynamic_cast<TIcon*>(graphic) != nullptr;
        // Only non-icon pictures turn grey when disabled; icons are drawn as they are.
        if (!Enabled() && !icon) {
            DrawGraphicGrayscale(
                canvas, graphic,
                TRect{pos.x, pos.y, pos.x + graphic->Width(), pos.y + graphic->Height()});
            return;
        }
        // The canvas font set here stays in place for the caption, which Paint draws after the
        // glyph.
        if (icon && state) state->Font.ApplyTo(canvas->Font());
        canvas->Draw(pos.x, pos.y, graphic);
        return;
    }
    if (!state) return;
    m_glyphPart.SetAnimState(state, true);
    state->Font.ApplyTo(canvas->Font());
    state->DrawAt(canvas, pos.x, pos.y, nullptr, 0, m_glyphPart.Frame());
}

void TKQSkinButton::DrawCaption(TRect& rect, UINT flags) {
    DrawButtonCaption(Canvas(), Caption(), rect, flags, m_wordWrap);
}

void TKQSkinButton::Paint() {
    const bool pressedLook = m_down || m_state == bsDown;
    // The fade learns the new look before the paint scope opens. If that scope reports nothing to
    // paint, the method leaves without drawing or committing.
    m_fade->SetHotState(Enabled(), m_hot, false, pressedLook);
    TSkinFadePaint paint(m_fade.get(), Canvas(), ClientRect());
    if (!paint.Painting()) return;
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    if (!Transparent()) {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(Color());
        canvas->FillRect(client);
    }
    // State fonts are applied on top of the canvas font, so each paint starts again from the
    // button's own.
    canvas->Font().Assign(Font());
    TColor shadow = clNone;
    if (TSkinItemState* state = StateOf(m_main, Enabled(), m_hot, pressedLook)) {
        m_main.SetAnimState(state, true);
        TRect rect = client;
        if (!m_stretchMainState) {
            // Centred at its own size: a 31 wide state in a width of 75 starts at 22 and ends at
            // 53. A larger state gets a negative start and sticks out on both sides.
            const int left = (Width() - state->GetWidth()) / 2;
            const int top = (Height() - state->GetHeight()) / 2;
            rect = TRect{left, top, left + state->GetWidth(), top + state->GetHeight()};
        }
        shadow = state->Font.ShadowColor;
        state->Font.ApplyTo(canvas->Font());
        state->Draw(canvas, rect, false, false, nullptr, 0, m_main.Frame());
    } else if (TSkinItemState* glyphState = StateOf(m_glyphPart, Enabled(), m_hot, pressedLook)) {
        // Without a main state the glyph state supplies font and shadow here, before the caption
        // is measured.
        glyphState->Font.ApplyTo(canvas->Font());
        shadow = glyphState->Font.ShadowColor;
    } else if (m_themedFrame) {
        DrawPushButtonFrame(this, canvas->Handle(), client, false, false, false, pressedLook, m_hot,
                            Enabled());
    }
    TPoint glyphPos{};
    TRect textRect{};
    // Measures with the canvas font, so it has to follow the branches above that choose it.
    CalcLayout(pressedLook, glyphPos, textRect);
    DrawGlyph(glyphPos);
    m_lastCaptionRect = Caption().isEmpty() ? TRect{0, 0, 0, 0} : textRect;
    if (!Caption().isEmpty()) {
        const UINT flags = TextFlags();
        if (shadow != clNone) {
            const TColor color = canvas->Font().Color();
            // The shadow is the same caption one pixel right and down, drawn first so that the
            // caption covers it; the font colour is put back in between.
            canvas->Font().SetColor(shadow);
            TRect shadowRect{textRect.left + 1, textRect.top + 1, textRect.right + 1,
                             textRect.bottom + 1};
            DrawCaption(shadowRect, flags);
            canvas->Font().SetColor(color);
        }
        DrawCaption(textRect, flags);
    }
    paint.Commit();
}

// Has to run before a form file that names either class is loaded.
void RegisterSkinButtonClasses() {
    RegisterClasses({ClassOf<TKQSkinButton>(), ClassOf<TAssociateSkinButton>()});
}
