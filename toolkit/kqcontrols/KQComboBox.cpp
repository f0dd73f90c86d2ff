/*
 * Paints the face of a combo box from the parts of a skin item and hands painting back to the
 * platform while no item is found. LoadSkin turns the skin name into an item, a layout flag and an
 * applied part, and the part getters read that flag to find frame, button and glyph. PaintWindow
 * leads to PaintSkin, which draws frame, button and content in that order through a fade animator.
 * Mouse, focus, list and message handlers change the shared state or ask for a repaint. Changes of
 * style or window replace the inner editor or list, so read-only mode, colours and list bars are
 * applied again afterwards.
 */
#include "kqcontrols/KQComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

// Right and bottom are outside, as in GDI: for a rectangle from 125 to 143, x = 142 is a hit and x
// = 143 is not.
bool Contains(const TRect& rect, int x, int y) {
    return x >= rect.left && y >= rect.top && x < rect.right && y < rect.bottom;
}

// The width of the drop-down button: as wide as a horizontal scroll bar's arrow.
int ArrowWidth() {
    return GetSystemMetrics(SM_CXHSCROLL);
}

}  // namespace

// ---- TKQComboBoxStrings ----

std::int32_t TKQComboBoxStrings::Add(const QString& text) {
    // The row goes in first, so the repaint that follows already sees the changed list.
    const std::int32_t index = TKQCustomComboBoxStrings::Add(text);
    Combo().Invalidate();
    return index;
}

void TKQComboBoxStrings::Insert(std::int32_t index, const QString& text) {
    TKQCustomComboBoxStrings::Insert(index, text);
    Combo().Invalidate();
}

// ---- TKQCustomCombo ----

TKQCustomCombo::TKQCustomCombo(TComponent* owner) : TComboBox(owner) {
    SetBounds(0, 0, 145, 25);
    SetTabStop(true);
    SetParentColor(false);
    SetItemHeight(16);
    SetDropDownCount(8);
}

// With the defaults, 3 items give 3 * 16 + 25 + 2 = 75 and 20 items are held to 8 rows, 155. An
// empty list still gets one row, 43.
int TKQCustomCombo::AdjustDropDown() const {
    const int rows = std::max(1, std::min(GetItemCount(), DropDownCount()));
    return rows * GetItemHt() + Height() + 2;
}

// ---- TKQCustomComboBox ----

TKQCustomComboBox::TKQCustomComboBox(TComponent* owner)
    : TKQCustomCombo(owner), m_scrollBars(std::make_unique<TNCScrollBar>(this, SkinEngine())) {
    // Installs the strings class whose Add and Insert repaint this control; the platform's own
    // strings would leave a skinned face showing old content.
    SetItemsObject(std::make_unique<TKQComboBoxStrings>(*this));
    SetStyle(csDropDown);
    SetAutoComplete(true);
    SetAutoCloseUp(false);
    SetAutoCompleteDelay(500);
    m_hideFocusCues = false;
    // A new selection repaints a face that shows the selected item.
    connect(Editor(), &QComboBox::currentIndexChanged, this, [this] {
        if (!IsEditable()) Invalidate();
    });
    AttachListBars();
    LoadSkin();
}

TKQCustomComboBox::~TKQCustomComboBox() = default;

void TKQCustomComboBox::SetSkinName(const QString& value) {
    // The name is cut at the first parenthesis and trimmed before the comparison, so "ComboBox
    // (Button)" equals "ComboBox" and causes no reload.
    const QString name = value.section(QLatin1Char('('), 0, 0).trimmed();
    if (name == m_skinName) return;
    m_skinName = name;
    LoadSkin();
}

void TKQCustomComboBox::LoadSkin() {
    // The item is held as a plain pointer that this class never deletes. The skin change message
    // in Dispatch runs LoadSkin again, which looks the pointer up anew.
    m_item = SkinEngine()->FindItem(m_skinName);
    // Both results are reset first, so a name without an item ends with layout A and no applied
    // part instead of values from the previous skin.
    m_layoutB = false;
    m_appliedPart = nullptr;
    if (m_item) {
        const auto& parts = m_item->Parts;
        // The size test comes first because the conditions here and below index parts[0] and
        // parts[2].
        const bool buttonFirst =
            parts.size() >= 3 && parts[0]->StateCount() > 2 &&
            parts[0]->Name.compare(QStringLiteral("Button"), Qt::CaseInsensitive) == 0;
        m_layoutB = buttonFirst &&
                    (parts[2]->StateCount() < 3 ||
                     parts[2]->Name.compare(QStringLiteral("Frame"), Qt::CaseInsensitive) == 0);
        // This choice depends on the first part alone, not on m_layoutB. An item starting with a
        // three-state "Button" whose third part has four states and another name keeps layout A,
        // yet its third part is applied.
        if (buttonFirst) {
            m_appliedPart = parts[2].get();
        } else if (!parts.empty()) {
            m_appliedPart = parts[0].get();
        }
    }
    if (m_appliedPart) {
        SetTransparent(m_appliedPart->IsTransparent());
        m_appliedPart->ApplyTo(this);
        // Double buffering is only switched on here; loading an opaque skin later does not switch
        // it off.
        if (Transparent()) SetDoubleBuffered(true);
    }
    // The animator exists only after the first skinned paint, hence the null test. Stopping it
    // ends a fade that began with the previous skin.
    if (m_fade) m_fade->Stop();
    // Has to follow the lookup and ApplyTo, since the editor's colours depend on m_item and on the
    // control's Color.
    ApplyEditorColours();
    Invalidate();
}

// Takes the part id for each layout and uses the one that LoadSkin chose.
TSkinItemPart* TKQCustomComboBox::PartOfRole(int layoutA, int layoutB) const {
    if (!m_item) return nullptr;
    return m_item->GetPart(m_layoutB ? layoutB : layoutA);
}

TSkinItemPart* TKQCustomComboBox::FramePart() const {
    return PartOfRole(0, 2);
}

TSkinItemPart* TKQCustomComboBox::ButtonPart() const {
    return PartOfRole(1, 0);
}

TSkinItemPart* TKQCustomComboBox::GlyphPart() const {
    return PartOfRole(2, 1);
}

TSkinItemState* TKQCustomComboBox::StateOf(TSkinItemPart* part) const {
    if (!part) return nullptr;
    // The third argument is fixed to false, whereas PaintSkin passes Focused() to the animator in
    // that position, so focus does not select the state drawn here.
    return part->SelectState(Enabled(), m_buttonHot, false, DroppedDown());
}

void TKQCustomComboBox::SetEnableResizing(bool value) {
    if (m_enableResizing == value) return;
    m_enableResizing = value;
    AttachListBars();
    if (HandleAllocated()) RecreateWnd();
}

// With EnableResizing the list keeps its vertical bar (disabled while there is nothing to
// scroll), so the grip at its bottom is always there to size the list by.
void TKQCustomComboBox::AttachListBars() {
    // The list to dress differs by style, which is why SetStyle calls this method again after a
    // change.
    QAbstractItemView* list = SimpleList() ? SimpleList() : Editor()->view();
    m_scrollBars->AttachWindow(list, true);
    m_scrollBars->SetAddSizeGrid(m_enableResizing);
    list->setVerticalScrollBarPolicy(m_enableResizing ? Qt::ScrollBarAlwaysOn
                                                      : Qt::ScrollBarAsNeeded);
}

void TKQCustomComboBox::SetNoIntegralHeight(bool value) {
    if (m_noIntegralHeight == value) return;
    m_noIntegralHeight = value;
    if (HandleAllocated()) RecreateWnd();
}

void TKQCustomComboBox::SetBorderStyle(TFormBorderStyle value) {
    if (m_borderStyle == value) return;
    m_borderStyle = value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

// There is no early return for an equal value, so setting the property again also pushes the flag
// to the editor again.
void TKQCustomComboBox::SetReadOnly(bool value) {
    m_readOnly = value;
    ApplyReadOnly();
}

void TKQCustomComboBox::ApplyReadOnly() {
    // A QComboBox has a line edit only while it is editable. Otherwise the flag just stays in
    // m_readOnly until SetStyle or CreateWnd applies it.
    if (QLineEdit* line = Editor()->lineEdit()) line->setReadOnly(m_readOnly);
}

void TKQCustomComboBox::SetStyle(TComboBoxStyle value) {
    // The base goes first because the new style decides which list and line edit exist; the calls
    // below then set those up.
    TKQCustomCombo::SetStyle(value);
    if (m_scrollBars) AttachListBars();
    ApplyReadOnly();
    ApplyEditorColours();
}

TRect TKQCustomComboBox::GetButtonRect(bool screen) const {
    const int edge = GetSystemMetrics(SM_CXEDGE);
    TRect rect = ClientRect();
    rect.left = rect.right - ArrowWidth();
    rect.top += edge;
    rect.bottom -= edge;
    // With a 145 x 25 client area, an arrow width of 17 and an edge of 2, the result is left 125,
    // top 2, right 143, bottom 23.
    rect.left -= edge + 1;
    rect.right -= edge;
    if (screen) {
        // ClientOffset takes the point from the widget's corner to the client area, so all four
        // sides move by the client origin's screen position.
        const QPoint origin = mapToGlobal(ClientOffset());
        rect = Rect(rect.left + origin.x(), rect.top + origin.y(), rect.right + origin.x(),
                    rect.bottom + origin.y());
    }
    return rect;
}

TRect TKQCustomComboBox::GetEditRect() const {
    TRect rect = ClientRect();
    rect.left += GetSystemMetrics(SM_CXEDGE);
    // For the same 145 x 25 example the right side is 145 - (2 + 17) = 126, so this rectangle
    // shares one pixel column with the button, which starts at 125.
    rect.right -= GetSystemMetrics(SM_CXEDGE) + ArrowWidth();
    rect.top += GetSystemMetrics(SM_CYEDGE);
    rect.bottom -= GetSystemMetrics(SM_CYEDGE);
    return rect;
}

void TKQCustomComboBox::SetButtonHot(bool value) {
    // MouseMove calls this for each movement, so the test keeps a pointer that stays inside or
    // outside the button from causing repaints.
    if (m_buttonHot == value) return;
    m_buttonHot = value;
    // The flag is stored even without a window; the first paint will then use it.
    if (!HandleAllocated()) return;
    if (Style() == csDropDown) {
        InvalidateRect(GetButtonRect());
    } else {
        Invalidate();
    }
}

void TKQCustomComboBox::PaintWindow(HDC dc) {
    if (!m_item) {
        TKQCustomCombo::PaintWindow(dc);
        return;
    }
    TCanvas* canvas = Canvas();
    // The context belongs to the caller, so the canvas borrows it and lets go on both the normal
    // and the exception path. Otherwise it would keep a handle that may no longer be valid.
    canvas->SetHandle(dc);
    try {
        PaintSkin(canvas);
    } catch (...) {
        canvas->SetHandle(nullptr);
        throw;
    }
    canvas->SetHandle(nullptr);
}

void TKQCustomComboBox::PaintSkin(TCanvas* canvas) {
    if (!m_fade) m_fade = std::make_unique<TControlSkinFadeAnimator>(this);
    // Hands over the current state before the paint object is built, so that object works with the
    // state of this very paint.
    m_fade->SetHotState(Enabled(), m_buttonHot, Focused(), DroppedDown());
    TSkinFadePaint paint(m_fade.get(), canvas, Rect(0, 0, Width(), Height()));
    // Drawing is skipped when the paint object does not ask for it, but Commit below runs in
    // either case. The frame comes first because it covers the whole client area.
    if (paint.Painting()) {
        PaintFrame(canvas);
        PaintButton(canvas);
        PaintContent(canvas, GetEditRect());
    }
    paint.Commit();
}

void TKQCustomComboBox::PaintFrame(TCanvas* canvas) {
    const TRect client = ClientRect();
    if (TSkinItemState* state = StateOf(FramePart())) {
        state->Draw(canvas, client);
        return;
    }
    // Reached when the skin has no usable frame part. The rectangle is filled with Color, and a
    // pen of the same colour makes the border disappear.
    canvas->Brush().SetColor(Color());
    canvas->Brush().SetStyle(bsSolid);
    canvas->Pen().SetColor(m_borderStyle == bsSingle ? clBlack : Color());
    canvas->Rectangle(client);
}

void TKQCustomComboBox::PaintButton(TCanvas* canvas) {
    if (Style() == csSimple) return;
    const TRect button = GetButtonRect();
    if (TSkinItemState* state = StateOf(ButtonPart())) state->Draw(canvas, button);
    TSkinItemState* glyph = StateOf(GlyphPart());
    if (!glyph) return;
    const int width = button.right - button.left;
    const int height = button.bottom - button.top;
    // A glyph wider than the button starts at its left edge instead of further left: width 18 and
    // glyph 24 give -3, raised to 0. An 8 pixel glyph starts 5 pixels in. The vertical position
    // has no such limit.
    const int left = button.left + std::max(0, (width - glyph->GetWidth()) / 2);
    const int top = button.top + (height - glyph->GetHeight()) / 2;
    glyph->DrawAt(canvas, left, top);
}

void TKQCustomComboBox::PaintContent(TCanvas* canvas, const TRect& rect) {
    const TComboBoxStyle style = Style();
    // In this style the edit child shows the text itself, so nothing is drawn beneath it.
    if (style == csDropDown) return;
    const bool focused = Focused();
    if (style == csDropDownList) {
        canvas->Font().Assign(Font());
        if (!Enabled()) canvas->Font().SetColor(clGrayText);
        canvas->Brush().SetStyle(bsClear);
        RECT text{rect.left + 1, rect.top, rect.right + 1, rect.bottom};
        const HDC dc = canvas->Handle();
        SetBkMode(dc, TRANSPARENT);
        SelectObject(dc, canvas->Font().Handle());
        SetTextColor(dc, ColorToRGB(canvas->Font().Color()));
        // The local copy keeps the characters alive during DrawText, which gets their count
        // explicitly. DT_NOPREFIX makes an ampersand appear as written.
        const std::u16string chars = Text().toStdU16String();
        DrawText(dc, reinterpret_cast<const WCHAR*>(chars.c_str()), int(chars.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (!m_hideFocusCues && !DroppedDown() && focused) {
            canvas->Brush().SetColor(Color());
            canvas->Brush().SetStyle(bsSolid);
            canvas->DrawFocusRect(rect);
        }
        return;
    }
    // csSimple and the owner-draw styles: the selected item through DrawItem.
    const TRect item{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    TOwnerDrawState state = 0;
    if (!Enabled()) state |= odDisabled;
    if (focused && !DroppedDown()) state |= odSelected | odFocused;
    canvas->Font().Assign(Font());
    canvas->Brush().SetStyle(bsClear);
    const HDC dc = canvas->Handle();
    // Saving the context lets RestoreDC remove the clip region together with whatever DrawItem
    // selected. The clip is needed because the item rectangle reaches one pixel past rect at the
    // right and bottom.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    DrawItem(ItemIndex(), item, state);
    RestoreDC(dc, saved);
}

void TKQCustomComboBox::Loaded() {
    TKQCustomCombo::Loaded();
    // Properties read from a form file are in place only now, so the skin loaded by the
    // constructor is resolved once more.
    LoadSkin();
}

void TKQCustomComboBox::CreateWnd() {
    TKQCustomCombo::CreateWnd();
    ApplyReadOnly();
}

void TKQCustomComboBox::MouseMove(TShiftState shift, int x, int y) {
    SetButtonHot(Contains(GetButtonRect(), x, y));
    TKQCustomCombo::MouseMove(shift, x, y);
}

void TKQCustomComboBox::KeyDown(WORD& key, TShiftState shift) {
    // The key is cleared before the base sees it, so Backspace has no effect further on.
    if (m_readOnly && key == VK_BACK) key = 0;
    TKQCustomCombo::KeyDown(key, shift);
}

// A read-only editor takes no character; with AutoComplete one still picks the matching item.
void TKQCustomComboBox::KeyPress(char16_t& key) {
    // Decided before the base call, which may change the key. Values below 0x20 and 0x7F are
    // control characters and start no search; a key set to 0 by the base stops it too.
    const bool searches = m_readOnly && IsEditable() && key >= 0x20 && key != 0x7F;
    TKQCustomCombo::KeyPress(key);
    if (searches && key != 0 && AutoComplete()) SearchList(key);
}

void TKQCustomComboBox::CloseUp() {
    TKQCustomCombo::CloseUp();
    // The button's pressed look and the focus marks depend on DroppedDown, so the face must be
    // drawn again once the list is gone.
    Invalidate();
}

void TKQCustomComboBox::DoEnter() {
    Invalidate();
    TKQCustomCombo::DoEnter();
}

void TKQCustomComboBox::DoExit() {
    Invalidate();
    TKQCustomCombo::DoExit();
}

// With Color clNone over a skin the edit child is transparent over the frame part, its text in
// the font's colour; otherwise it shows the Color.
void TKQCustomComboBox::ApplyEditorColours() {
    QLineEdit* line = Editor()->lineEdit();
    if (!line) return;
    // Both conditions are needed: without a skin there is no frame part to show through, so clNone
    // is then handled as an ordinary Color.
    const bool clear = m_item && Color() == clNone;
    QPalette palette = line->palette();
    if (clear) {
        palette.setColor(QPalette::Base, Qt::transparent);
    } else {
        const COLORREF rgb = ColorToRGB(Color());
        palette.setColor(QPalette::Base, QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)));
    }
    line->setPalette(palette);
    line->setAutoFillBackground(!clear);
}

void TKQCustomComboBox::Dispatch(TMessage& message) {
    // The base handles the message first, so the reactions below work with the state it has left.
    TKQCustomCombo::Dispatch(message);
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) {
        LoadSkin();
        return;
    }
    if (message.Family != mfWindow) return;
    switch (message.Msg) {
        case CM_MOUSELEAVE:
            // No mouse move arrives once the pointer is outside, so without this the button would
            // stay hot.
            SetButtonHot(false);
            break;
        case CM_COLORCHANGED:
            ApplyEditorColours();
            break;
        case WM_UPDATEUISTATE:
            // The high word holds the affected flags and the low word the action. Only set and
            // clear change the stored flag; UIS_INITIALIZE is passed over.
            if (HIWORD(message.WParam) & UISF_HIDEFOCUS) {
                const WORD action = LOWORD(message.WParam);
                if (action == UIS_SET || action == UIS_CLEAR) {
                    m_hideFocusCues = action == UIS_SET;
                    Invalidate();
                }
            }
            break;
        default:
            break;
    }
}

void RegisterKQComboBox() {
    RegisterClass(ClassOf<TKQComboBox>());
}
