#include "views/ResView.h"

#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "gdi/Gdi.h"
#include "kqcontrols/GPObjects.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "views/QuelItemBtn.h"

namespace {

// Answers CM_HINTSHOWPAUSE with the application's normal pause.
void AskNormalHintPause(TMessage& message) {
    *reinterpret_cast<int*>(message.LParam) = Application->HintPause();
}

constexpr UINT kRenameDelay = 100;
constexpr UINT kBandInterval = 50;
constexpr int kPanelShowDelay = 200;
constexpr int kDragHotSpot = -15;
constexpr BYTE kVeilAlpha = 127;
constexpr TColor kBandColor = TColor(0x00BFB4B2);  // RGB(178, 180, 191)

bool Holds(const TRect& rect, QPoint point) {
    return point.x() >= rect.left && point.x() < rect.right && point.y() >= rect.top &&
           point.y() < rect.bottom;
}

bool Meets(const TRect& a, const TRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

TRect Deflated(const TRect& rect, int by) {
    return TRect{rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

// A frame `width` pixels wide inside `rect`.
void FrameInside(TCanvas* canvas, const TRect& rect, int width, TColor color) {
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(color);
    for (int i = 0; i < width; ++i) canvas->FrameRect(Deflated(rect, i));
}

// The view's own drag: the count picture follows the mouse.
class TResDragObject : public TDragControlObject {
public:
    TResDragObject(TControl* control, TDragImageList* images)
        : TDragControlObject(control), m_images(images) {}
    TDragImageList* GetDragImages() override { return m_images; }

private:
    TDragImageList* m_images;
};

}  // namespace

TResAxis CalcResAxis(int length, int itemLength, int space) {
    TResAxis axis;
    const int step = itemLength + space;
    if (step > 0 && length > 0) {
        const int reaching = (length + step - 1) / step;  // the first count that reaches length
        axis.Count = std::max(reaching - 1, 1);
    }
    axis.Cell = std::max(length, 0) / axis.Count;
    axis.Gap = axis.Cell - itemLength;
    axis.Margin = (std::max(length, 0) - axis.Count * axis.Cell) / 2;
    return axis;
}

// ---- TItemParams ----

TItemParams::TItemParams(TResView* view) : m_view(view), m_font(std::make_unique<TFont>()) {
    m_font->OnChange = TNotifyEvent(this, &TItemParams::FontChanged);
    MeasureText();
    LoadSkin();
}

TItemParams::~TItemParams() {
    m_font->OnChange = nullptr;
}

void TItemParams::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    LoadSkin();
    Changed();
}

void TItemParams::SetNormalColor(TColor value) {
    if (value == m_normalColor) return;
    m_normalColor = value;
    Changed();
}

void TItemParams::SetActiveColor(TColor value) {
    if (value == m_activeColor) return;
    m_activeColor = value;
    Changed();
}

int TItemParams::ItemHeight() const {
    return m_imageHeight + 2 * (m_inner + m_outer) + m_textHeight + CaptionGap + BottomGap;
}

TRect TItemParams::ImageBox() const {
    return TRect{0, 0, ItemWidth(), ItemHeight() - m_textHeight - CaptionGap - BottomGap};
}

TRect TItemParams::ImageRect() const {
    return Deflated(ImageBox(), m_inner + m_outer);
}

void TItemParams::LoadSkin() {
    m_part = nullptr;
    QString itemName;
    int partId = 0;
    TKQSkinEngine* engine = SkinEngine();
    if (engine && ParseSkinName(m_skinName, itemName, partId))
        m_part = engine->FindPart(itemName, partId);
}

void TItemParams::Change(int& field, int value) {
    if (field == value || value < 0) return;
    field = value;
    Changed();
}

void TItemParams::MeasureText() {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(m_font.get());
    m_textHeight = measure.Canvas()->TextHeight(QStringLiteral("fg"));
}

void TItemParams::FontChanged(TObject*) {
    MeasureText();
    Changed();
}

void TItemParams::Changed() {
    if (m_view) m_view->ParamsChanged();
}

void TLayoutParams::SetColSpace(int value) {
    if (value == m_colSpace) return;
    m_colSpace = value;
    m_view->ParamsChanged();
}

void TLayoutParams::SetRowSpace(int value) {
    if (value == m_rowSpace) return;
    m_rowSpace = value;
    m_view->ParamsChanged();
}

// ---- TResItem ----

TResItem::TResItem(TResView* view, std::uint16_t kind)
    : TGraphicControl(nullptr), m_view(view), m_kind(kind) {
    SetVisible(false);
    const TItemParams* params = view->ItemParams();
    SetBounds(0, 0, params->ItemWidth(), params->ItemHeight());
    SetShowHint(true);
}

TResItem::~TResItem() = default;

void TResItem::CMHintShowPause(TMessage& message) {
    AskNormalHintPause(message);
}

void TResItem::SetData(TResourceItem* value) {
    if (value == m_data) return;
    m_data = value;
    Invalidate();
}

void TResItem::SetSelected(bool value) {
    m_view->SetItemSelected(this, value);
}

TRect TResItem::GetImageRect() const {
    return m_view->ItemParams()->ImageRect();
}

TRect TResItem::GetCaptionRect() const {
    const TItemParams* params = m_view->ItemParams();
    const int itemWidth = params->ItemWidth();
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(params->Font());
    const int text =
        std::min(measure.Canvas()->TextWidth(Caption()), itemWidth - TItemParams::CaptionPadding);
    const int width = text + TItemParams::CaptionPadding;
    const int left = (itemWidth - width) / 2;
    const int bottom = params->ItemHeight() - TItemParams::BottomGap;
    const int top = bottom - params->TextHeight() - TItemParams::CaptionGap;
    const int down = TItemParams::CaptionGap / 2;
    const int side = TItemParams::CaptionPadding / 2;
    return TRect{left + side, top + down, left + width - side, bottom + down};
}

void TResItem::Paint() {
    TCanvas* canvas = Canvas();
    const TItemParams* params = m_view->ItemParams();
    canvas->Font().Assign(params->Font());
    DrawLineText(canvas, GetCaptionRect(), Caption(),
                 m_selected ? params->ActiveColor() : params->Font()->Color(),
                 DT_CENTER | DT_END_ELLIPSIS);
    const TRect box = params->ImageBox();
    const int inner = params->InnerBorderWidth();
    const int outer = params->OuterBorderWidth();
    if (TSkinItemPart* part = params->SkinPart()) {
        const int stateIndex = !m_selected ? 0 : (m_view->Focused() ? 2 : 3);
        TSkinItemState* state = part->GetState(stateIndex);
        if (state) state->Draw(canvas, m_selected ? box : Deflated(box, outer));
    } else if (m_selected) {
        FrameInside(canvas, box, inner + outer, params->ActiveColor());
    } else {
        FrameInside(canvas, Deflated(box, outer), inner, params->NormalColor());
    }
    if (m_view->OnDrawItem) m_view->OnDrawItem(m_view, this);
}

void TResItem::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    m_view->ItemPressed(this, button, shift, x, y);
}

void TResItem::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    m_view->ItemMoved(this, shift, x, y);
}

void TResItem::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    m_view->ItemReleased(this, button, shift);
}

void TResItem::MouseLeave() {
    TGraphicControl::MouseLeave();
    TResPanel* panel = m_view->Panel();
    if (!panel || panel->Item() != this || !panel->Window()) return;
    TWinControl* window = panel->Window();
    if (!Holds(window->ClientRect(), window->ScreenToClient(Mouse->CursorPos())))
        m_view->PanelLeft();
}

// ---- band and veil ----

TResOverlay::TResOverlay(TResView* view) : TGraphicControl(view), m_view(view) {
    SetVisible(false);
}

void TResCrop::Paint() {
    if (BandRect.right <= BandRect.left || BandRect.bottom <= BandRect.top) return;
    FrameInside(Canvas(), BandRect, 1, kBandColor);
}

void TResCover::Paint() {
    if (m_view->Enabled()) return;
    std::unique_ptr<TGPGraphics> graphics(TGPGraphics::FromHDC(Canvas()->Handle()));
    TGPSolidBrush veil(ARGB(kVeilAlpha) << 24);
    graphics->FillRectangle(&veil, 0, 0, REAL(Width()), REAL(Height()));
}

// ---- rename edit ----

TResEdit::TResEdit(TResView* view) : TEdit(view), m_view(view) {
    SetVisible(false);
    SetBorderStyle(bsNone);
    Editor()->setAlignment(Qt::AlignCenter);
}

void TResEdit::PaintWindow(HDC dc) {
    TCanvas canvas(dc);
    const TRect client = ClientRect();
    FrameInside(&canvas, client, 2, Color());
    canvas.Brush().SetColor(clWhite);
    canvas.FrameRect(Deflated(client, 2));
}

void TResEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_RETURN || key == VK_ESCAPE) {
        const bool restore = key == VK_ESCAPE;
        key = 0;
        m_view->EndRename(restore);
        return;
    }
    TEdit::KeyDown(key, shift);
}

void TResEdit::KeyPress(char16_t& key) {
    if (key == u'\r' || key == u'\x1B') {
        key = 0;
        return;
    }
    if (m_view->OnEditKeyPress) m_view->OnEditKeyPress(m_view, key);
    TEdit::KeyPress(key);
}

void TResEdit::Change() {
    TEdit::Change();
    if (!m_view->m_renameItem || !Visible()) return;
    m_view->m_renameItem->SetCaption(Text());
    m_view->PlaceEdit();
}

void TResEdit::DoExit() {
    TEdit::DoExit();
    if (m_view->HandleAllocated()) PostMessage(m_view->Handle(), WM_EDITDONE, 0, 0, mfPrivate);
}

// ---- panel ----

TResPanel::TResPanel(TResView* view) : m_view(view), m_showTimer(std::make_unique<QTimer>()) {
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kPanelShowDelay);
    QObject::connect(m_showTimer.get(), &QTimer::timeout, [this] {
        if (m_window && m_item) m_window->Show();
    });
}

TResPanel::~TResPanel() {
    Release();
}

void TResPanel::ShowOver(TResItem* item) {
    const TRect picture = item->GetImageRect();
    const TRect rect{item->Left() + picture.left, item->Top() + picture.top,
                     item->Left() + picture.right, item->Top() + picture.bottom};
    bool made = false;
    if (!m_window) {
        TWinControl* supplied =
            m_view->OnCreatePanel ? m_view->OnCreatePanel(m_view, m_view, rect) : nullptr;
        m_owned = supplied == nullptr;
        m_window = supplied ? supplied : new TCustomControl(nullptr);
        m_previousProc = m_window->WindowProc;
        m_window->WindowProc = TWndMethod(this, &TResPanel::WindowProc);
        m_window->SetParent(m_view);
        made = true;
    }
    if (m_item != item && m_view->OnPanelEnter) m_view->OnPanelEnter(m_view, item);
    m_item = item;
    m_window->SetHint(item->Hint());
    m_window->SetShowHint(item->ShowHint());
    m_window->SetBoundsRect(rect);
    m_window->BringToFront();
    if (!made) {
        m_window->Show();
        return;
    }
    m_window->Hide();
    m_showTimer->start();
}

void TResPanel::Hide() {
    m_showTimer->stop();
    m_item = nullptr;
    m_pressed = false;
    if (m_window) m_window->Hide();
}

void TResPanel::Release() {
    m_showTimer->stop();
    m_item = nullptr;
    m_pressed = false;
    if (!m_window) return;
    TWinControl* window = m_window;
    m_window = nullptr;
    window->WindowProc = m_previousProc;
    window->Hide();
    if (m_owned) {
        delete window;
        return;
    }
    window->SetParent(nullptr);
    if (m_view->OnDestroyPanel) m_view->OnDestroyPanel(m_view, window);
}

// The owner's window keeps its own procedure for everything; the panel first turns presses,
// moves and the mouse leaving into the view's item handling.
void TResPanel::WindowProc(TMessage& message) {
    TWinControl* window = m_window;
    TResItem* item = m_item;
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    const TShiftState shift = KeysToShiftState(message.WParam);
    // Points in the item's coordinates.
    const int itemX = item ? x + window->Left() - item->Left() : 0;
    const int itemY = item ? y + window->Top() - item->Top() : 0;
    switch (message.Family == mfWindow ? message.Msg : 0) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!item) break;
            m_pressed = message.Msg != WM_RBUTTONDOWN;
            m_press = QPoint(x, y);
            m_view->ItemPressed(
                item, message.Msg == WM_RBUTTONDOWN ? mbRight : mbLeft,
                shift | (message.Msg == WM_LBUTTONDBLCLK ? TShiftState(ssDouble) : 0), itemX,
                itemY);
            break;
        case WM_MOUSEMOVE:
            if (!item || !m_pressed) break;
            if (m_view->CanDrag() && (std::abs(x - m_press.x()) >= Mouse->DragThreshold() ||
                                      std::abs(y - m_press.y()) >= Mouse->DragThreshold())) {
                m_pressed = false;
                item->Pressed = false;
                m_view->m_undecided = nullptr;
                if (m_view->OnDragPanel) {
                    TCanvas canvas(window->PaintDC());
                    m_view->OnDragPanel(m_view, item, window->ClientRect(), &canvas);
                    window->ReleasePaintDC();
                }
                m_view->BeginDrag(true);
            }
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (!item) break;
            m_pressed = false;
            m_view->ItemReleased(item, message.Msg == WM_RBUTTONUP ? mbRight : mbLeft, shift);
            break;
        case CM_MOUSELEAVE:
            if (m_previousProc) m_previousProc(message);
            if (!m_pressed) m_view->PanelLeft();
            return;
        case CM_HINTSHOW:
            if (!Busy()) break;
            message.Result = 1;
            return;
        case CM_HINTSHOWPAUSE:
            AskNormalHintPause(message);
            return;
        default:
            break;
    }
    if (m_previousProc) m_previousProc(message);
}

// ---- TResView ----

TResView::TResView(TComponent* owner)
    : TScrollControl(owner),
      m_itemParams(std::make_unique<TItemParams>(this)),
      m_layoutParams(std::make_unique<TLayoutParams>(this)),
      m_panel(std::make_unique<TResPanel>(this)) {
    SetControlStyle(ControlStyle() | csAcceptsControls);
    m_crop = new TResCrop(this);
    m_cover = new TResCover(this);
    m_edit = new TResEdit(this);
    m_edit->SetParent(this);
    SetColor(clWhite);
    SetBounds(Left(), Top(), 250, 150);
    Relayout();
}

// The items and the panel go before the windowed control's teardown.
TResView::~TResView() {
    m_panel->Release();
    m_focused = m_anchor = m_single = m_undecided = nullptr;
    m_renameItem = m_renameCandidate = m_pendingEnsure = nullptr;
    m_items.Visible.clear();
    m_items.All.clear();
}

void TResView::SetMultiSelect(bool value) {
    m_multiSelect = value;
}

void TResView::SetAcceptFiles(bool value) {
    m_acceptFiles = value;
    if (HandleAllocated()) DragAcceptFiles(Handle(), value);
}

void TResView::CreateWnd() {
    TScrollControl::CreateWnd();
    if (m_acceptFiles) DragAcceptFiles(Handle(), true);
}

void TResView::SetUsePanel(bool value) {
    if (value == m_usePanel) return;
    m_usePanel = value;
    if (!value) m_panel->Release();
}

void TResView::SetBoxBorderWidth(int value) {
    m_boxBorderWidth = std::max(value, 0);
    Invalidate();
}

void TResView::SetBoxBorderColor(TColor value) {
    m_boxBorderColor = value;
    Invalidate();
}

// ---- items ----

TResItem* TResView::AddItem(std::uint16_t kind) {
    m_items.All.push_back(std::make_unique<TResItem>(this, kind ? kind : m_filter));
    TResItem* item = m_items.All.back().get();
    if (item->Kind() & m_filter) {
        m_items.Visible.push_back(item);
        if (!m_focused) m_focused = item;
    }
    ItemsChanged();
    return item;
}

void TResView::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    TResItem* item = Items(index);
    if (m_anchor == item) m_anchor = nullptr;
    if (m_single == item) m_single = nullptr;
    if (m_focused == item) {
        if (Count() < 2)
            m_focused = nullptr;
        else
            m_focused = Items(index == Count() - 1 ? index - 1 : index + 1);
    }
    if (m_undecided == item) m_undecided = nullptr;
    if (m_pendingEnsure == item) m_pendingEnsure = nullptr;
    if (m_renameCandidate == item) CancelRenameTimer();
    if (m_renameItem == item) {
        m_renameItem = nullptr;
        m_edit->Hide();
    }
    if (m_panel->Item() == item) m_panel->Hide();
    item->SetVisible(false);
    SetItemSelected(item, false);
    m_items.Visible.erase(m_items.Visible.begin() + index);
    if (item->Kind() & m_filter) {
        const auto owned = std::find_if(m_items.All.begin(), m_items.All.end(),
                                        [item](const auto& each) { return each.get() == item; });
        if (owned != m_items.All.end()) m_items.All.erase(owned);
    }
    ItemsChanged();
}

void TResView::Clear(std::uint16_t kind) {
    BeginUpdate();
    const std::uint16_t saved = m_filter;
    if (kind != 0) {
        m_filter = kind;
        RebuildVisible();
    }
    for (int i = Count() - 1; i >= 0; --i) Delete(i);
    m_filter = saved;
    RebuildVisible();
    EndUpdate();
}

void TResView::EndUpdate() {
    if (m_updateCount == 0 || --m_updateCount > 0) return;
    Relayout();
    if (TResItem* item = std::exchange(m_pendingEnsure, nullptr)) EnsureVisible(item);
}

int TResView::IndexOf(const TResItem* item) const {
    const auto found = std::find(m_items.Visible.begin(), m_items.Visible.end(), item);
    return found == m_items.Visible.end() ? -1 : int(found - m_items.Visible.begin());
}

int TResView::SelectedCount() const {
    return int(std::count_if(m_items.Visible.begin(), m_items.Visible.end(),
                             [](const TResItem* item) { return item->Selected(); }));
}

TResItem* TResView::FirstSelected() const {
    const auto found = std::find_if(m_items.Visible.begin(), m_items.Visible.end(),
                                    [](const TResItem* item) { return item->Selected(); });
    return found == m_items.Visible.end() ? nullptr : *found;
}

void TResView::SetFilter(std::uint16_t kind) {
    m_filter = kind;
    PanelLeft();
    RebuildVisible();
    ItemsChanged();
}

void TResView::RebuildVisible() {
    m_items.Visible.clear();
    for (const auto& item : m_items.All) {
        if (item->Kind() & m_filter) {
            m_items.Visible.push_back(item.get());
        } else {
            item->SetVisible(false);
            item->SetParent(nullptr);
        }
    }
}

void TResView::EnsureVisible(TResItem* item) {
    const int index = IndexOf(item);
    if (index < 0) return;
    if (m_updateCount > 0) {
        m_pendingEnsure = item;
        return;
    }
    const int row = index / m_columns.Count;
    if (m_position < row - m_rows.Count + 1) SetPosition(row - m_rows.Count + 1);
    if (row < m_position) SetPosition(row);
}

// ---- metrics and layout ----

void TResView::ParamsChanged() {
    if (!m_itemParams || !m_layoutParams || !m_crop) return;
    const int width = m_itemParams->ItemWidth();
    const int height = m_itemParams->ItemHeight();
    for (const auto& item : m_items.All) item->SetBounds(item->Left(), item->Top(), width, height);
    Relayout();
}

void TResView::CalcMetrics() {
    m_columns = CalcResAxis(Width(), m_itemParams->ItemWidth(), m_layoutParams->ColSpace());
    m_rows = CalcResAxis(Height(), m_itemParams->ItemHeight(), m_layoutParams->RowSpace());
    m_totalRows = (Count() + m_columns.Count - 1) / m_columns.Count;
}

int TResView::MaxPosition() const {
    return std::max(m_totalRows - m_rows.Count, 0);
}

void TResView::UpdateScrollBar() {
    m_position = std::clamp(m_position, 0, MaxPosition());
    TKQScrollBar* bar = ScrollBar();
    if (!bar) return;
    const bool enabled = m_rows.Count < m_totalRows;
    bar->SetEnabled(enabled);
    if (enabled) {
        bar->SetPageSize(0);
        bar->SetMax(m_totalRows - 1);
        bar->SetPageSize(m_rows.Count);
    }
    if (bar->Position() != m_position) bar->SetPosition(m_position);
}

TRect TResView::ItemRect(int index) const {
    const int column = index % m_columns.Count;
    const int row = index / m_columns.Count;
    const int left = column * m_columns.Cell + m_columns.Margin + m_columns.Gap / 2;
    const int top = (row - m_position) * m_rows.Cell + m_rows.Margin + m_rows.Gap / 2;
    return TRect{left, top, left + m_itemParams->ItemWidth(), top + m_itemParams->ItemHeight()};
}

void TResView::LayoutItems() {
    for (int i = ControlCount() - 1; i >= 0; --i) {
        TControl* control = Controls(i);
        if (control->IsWindowed()) continue;
        control->SetVisible(false);
        control->SetParent(nullptr);
    }
    const int first = m_position * m_columns.Count;
    const int last = std::min((m_position + m_rows.Count) * m_columns.Count, Count());
    for (int index = first; index < last; ++index) {
        TResItem* item = Items(index);
        item->SetBoundsRect(ItemRect(index));
        item->SetParent(this);
        item->SetVisible(true);
    }
    for (TResOverlay* top :
         {static_cast<TResOverlay*>(m_crop), static_cast<TResOverlay*>(m_cover)}) {
        top->SetBoundsRect(ClientRect());
        top->SetParent(this);
        top->SetVisible(true);
        top->BringToFront();
    }
    Invalidate();
}

void TResView::Relayout() {
    CalcMetrics();
    UpdateScrollBar();
    LayoutItems();
}

void TResView::ItemsChanged() {
    if (m_updateCount == 0) Relayout();
}

void TResView::SetPosition(int row) {
    const int clamped = std::clamp(row, 0, MaxPosition());
    if (clamped == m_position) return;
    m_position = clamped;
    PanelLeft();
    UpdateScrollBar();
    LayoutItems();
}

void TResView::Resize() {
    TScrollControl::Resize();
    if (m_crop) Relayout();
}

void TResView::ScrollPositionChanged() {
    if (ScrollBar()) SetPosition(ScrollBar()->Position());
}

void TResView::DoScroll(TScrollCode code, int& position) {
    TScrollControl::DoScroll(code, position);
    position = std::clamp(position, 0, MaxPosition());
}

// ---- selection ----

void TResView::SetItemSelected(TResItem* item, bool value) {
    if (item->m_selected == value) {
        if (value && !m_multiSelect) m_single = item;
        return;
    }
    if (value && !m_multiSelect && m_single && m_single != item) SetItemSelected(m_single, false);
    item->m_selected = value;
    if (value && !m_multiSelect) m_single = item;
    if (!value && m_single == item) m_single = nullptr;
    item->Invalidate();
    if (OnSelectItem) OnSelectItem(this, item, value);
    SelectionChanged();
}

void TResView::SelectionChanged() {
    if (m_selectionPosted) return;
    if (!HandleAllocated() && !Parent()) {
        if (OnSelectChange) OnSelectChange(this);
        return;
    }
    m_selectionPosted = true;
    PostMessage(Handle(), WM_SELECTIONCHANGED, 0, 0, mfPrivate);
}

void TResView::WMSelectionChanged(TMessage&) {
    m_selectionPosted = false;
    if (OnSelectChange) OnSelectChange(this);
}

void TResView::SelectOnly(TResItem* item) {
    for (TResItem* each : m_items.Visible)
        if (each != item) SetItemSelected(each, false);
    if (item) SetItemSelected(item, true);
}

void TResView::SelectRange(TResItem* from, TResItem* to, bool ctrl) {
    const int a = IndexOf(from);
    const int b = IndexOf(to);
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (!ctrl) {
        for (int i = 0; i < Count(); ++i) SetItemSelected(Items(i), i >= low && i <= high);
        return;
    }
    const bool state = from->Selected();
    for (int i = low + 1; i < high; ++i) SetItemSelected(Items(i), state);
    SetItemSelected(to, true);
}

void TResView::TakeFocus() {
    if (CanFocus() && !Focused()) SetFocus();
}

void TResView::ItemPressed(TResItem* item, TMouseButton button, TShiftState shift, int x, int y) {
    CancelRenameTimer();
    TakeFocus();
    if (shift & ssDouble) {
        if (OnDblClick) OnDblClick(this, item);
        return;
    }
    item->Pressed = true;
    item->PressX = x;
    item->PressY = y;
    item->OnCaption = Holds(item->GetCaptionRect(), QPoint(x, y));
    m_undecided = nullptr;
    if (button == mbRight) {
        m_focused = m_anchor = item;
        if (!item->Selected()) SelectOnly(item);
        return;
    }
    if (button != mbLeft) return;
    m_focused = item;
    if (!m_multiSelect) shift &= ~TShiftState(ssShift | ssCtrl);
    const bool ctrl = (shift & ssCtrl) != 0;
    if (shift & ssShift) {
        TResItem* anchor = m_anchor && IndexOf(m_anchor) >= 0 ? m_anchor : Items(0);
        SelectRange(anchor, item, ctrl);
        return;
    }
    m_anchor = item;
    if (item->Selected()) {
        m_undecided = item;
        return;
    }
    if (!ctrl)
        SelectOnly(item);
    else
        SetItemSelected(item, true);
}

void TResView::ItemMoved(TResItem* item, TShiftState, int x, int y) {
    if (item->Pressed) {
        const int threshold = Mouse->DragThreshold();
        const bool moved =
            std::abs(x - item->PressX) >= threshold || std::abs(y - item->PressY) >= threshold;
        if (moved && m_canDrag && !Dragging()) {
            m_undecided = nullptr;
            item->Pressed = false;
            item->SetMouseCapture(false);
            BeginDrag(true);
        }
        return;
    }
    HoverAt(item, x, y);
}

void TResView::ItemReleased(TResItem* item, TMouseButton button, TShiftState shift) {
    const bool waited = m_undecided == item && item->Pressed;
    item->Pressed = false;
    m_undecided = nullptr;
    if (button != mbLeft || !waited) return;
    if (!m_multiSelect) shift &= ~TShiftState(ssShift | ssCtrl);
    if (shift & ssCtrl) {
        SetItemSelected(item, false);
        return;
    }
    SelectOnly(item);
    if (item->OnCaption && HandleAllocated()) {
        m_renameCandidate = item;
        SetTimer(Handle(), kResRenameTimer, kRenameDelay);
    }
}

bool TResView::KeysBlocked() const {
    if (!m_focused || m_banding) return true;
    return m_focused->Busy() || m_panel->Busy();
}

void TResView::KeyDown(WORD& key, TShiftState shift) {
    TScrollControl::KeyDown(key, shift);
    if (KeysBlocked()) return;
    if (key == 'A' && (shift & ssCtrl) && m_multiSelect && Count() > 0) {
        m_focused = Items(0);
        for (TResItem* item : m_items.Visible) SetItemSelected(item, true);
        key = 0;
    }
}

bool TResView::DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) {
    CancelRenameTimer();
    if (TScrollControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    if (KeysBlocked()) return false;
    m_wheelRest += wheelDelta;
    const int notches = m_wheelRest / WHEEL_DELTA;
    m_wheelRest -= notches * WHEEL_DELTA;
    if (notches != 0) SetPosition(m_position - notches);
    return true;
}

void TResView::DoEnter() {
    TScrollControl::DoEnter();
    for (TResItem* item : m_items.Visible)
        if (item->Selected()) item->Invalidate();
}

void TResView::DoExit() {
    TScrollControl::DoExit();
    if (m_banding) EndBand();
    for (TResItem* item : m_items.Visible)
        if (item->Selected()) item->Invalidate();
}

// ---- band ----

void TResView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    CancelRenameTimer();
    TakeFocus();
    TScrollControl::MouseDown(button, shift, x, y);
    if (shift & ssDouble) {
        if (OnDblClick) OnDblClick(this, nullptr);
        return;
    }
    if (button == mbRight) {
        SelectOnly(nullptr);
        return;
    }
    if (button != mbLeft) return;
    if (!(shift & ssCtrl)) SelectOnly(nullptr);
    m_banding = true;
    m_bandStart = m_bandPoint = QPoint(x, y);
    m_bandShift = shift;
    if (HandleAllocated()) SetTimer(Handle(), kResBandTimer, kBandInterval);
}

void TResView::MouseMove(TShiftState shift, int x, int y) {
    TScrollControl::MouseMove(shift, x, y);
    if (!m_banding) return;
    m_bandPoint = QPoint(x, y);
    m_bandShift = shift;
    if (m_multiSelect && y >= 0 && y < Height()) UpdateBand(shift);
}

void TResView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TScrollControl::MouseUp(button, shift, x, y);
    if (button == mbLeft && m_banding) EndBand();
}

void TResView::UpdateBand(TShiftState shift) {
    const TRect band{
        std::min(m_bandStart.x(), m_bandPoint.x()), std::min(m_bandStart.y(), m_bandPoint.y()),
        std::max(m_bandStart.x(), m_bandPoint.x()), std::max(m_bandStart.y(), m_bandPoint.y())};
    m_crop->BandRect = band;
    m_crop->Invalidate();
    const bool ctrl = (shift & ssCtrl) != 0;
    for (int i = 0; i < Count(); ++i) {
        TResItem* item = Items(i);
        const bool meets = Meets(ItemRect(i), band);
        if (meets == item->InBand) continue;
        item->InBand = meets;
        SetItemSelected(item, ctrl ? !item->Selected() : meets);
    }
}

void TResView::EndBand() {
    m_banding = false;
    m_crop->BandRect = TRect{0, 0, 0, 0};
    m_crop->Invalidate();
    if (HandleAllocated()) KillTimer(Handle(), kResBandTimer);
    for (const auto& item : m_items.All) item->InBand = false;
}

void TResView::BandScrollStep() {
    if (!m_banding) return;
    if (m_bandPoint.y() < 0 && m_position > 0) {
        SetPosition(m_position - 1);
        m_bandStart.ry() += m_rows.Cell;
    } else if (m_bandPoint.y() >= Height() && m_position < m_totalRows - m_rows.Count) {
        SetPosition(m_position + 1);
        m_bandStart.ry() -= m_rows.Cell;
    }
    if (m_multiSelect) UpdateBand(m_bandShift);
}

void TResView::WMTimer(TMessage& message) {
    if (message.WParam == kResBandTimer) {
        BandScrollStep();
        return;
    }
    if (message.WParam == kResRenameTimer) {
        if (HandleAllocated()) KillTimer(Handle(), kResRenameTimer);
        StartRename();
    }
}

// ---- rename ----

void TResView::CancelRenameTimer() {
    m_renameCandidate = nullptr;
    if (HandleAllocated()) KillTimer(Handle(), kResRenameTimer);
}

void TResView::StartRename() {
    TResItem* item = std::exchange(m_renameCandidate, nullptr);
    if (!item || m_readOnly || IndexOf(item) < 0) return;
    TCustomForm* form = GetParentForm(this);
    if (form && !form->Enabled()) return;
    m_renameItem = item;
    m_renameBefore = item->Caption();
    m_edit->Font()->Assign(m_itemParams->Font());
    m_edit->Font()->SetColor(m_itemParams->NormalColor());
    m_edit->SetColor(Color());
    m_edit->SetText(m_renameBefore);
    PlaceEdit();
    m_edit->Show();
    m_edit->BringToFront();
    m_edit->SetFocus();
}

void TResView::PlaceEdit() {
    if (!m_renameItem) return;
    const TRect caption = m_renameItem->GetCaptionRect();
    m_edit->SetBounds(m_renameItem->Left() + caption.left - 1,
                      m_renameItem->Top() + caption.top - 1, caption.right - caption.left + 2,
                      caption.bottom - caption.top + 2);
}

void TResView::EndRename(bool restore) {
    if (restore && m_renameItem) {
        m_renameItem->SetCaption(m_renameBefore);
        m_edit->SetText(m_renameBefore);
    }
    if (CanFocus()) SetFocus();
}

void TResView::WMEditDone(TMessage&) {
    TResItem* item = std::exchange(m_renameItem, nullptr);
    m_edit->Hide();
    if (!item || IndexOf(item) < 0) return;
    item->Invalidate();
    if (item->Caption() != m_renameBefore && OnEdited) OnEdited(this, item);
}

// ---- panel, drag, files ----

void TResView::HoverAt(TResItem* item, int x, int y) {
    if (!m_usePanel) return;
    if (Holds(item->GetImageRect(), QPoint(x, y))) {
        if (m_panel->Item() != item || !m_panel->Showing()) m_panel->ShowOver(item);
        return;
    }
    if (m_panel->Item() == item) PanelLeft();
}

void TResView::PanelLeft() {
    if (!m_panel->Item()) return;
    m_panel->Hide();
    if (OnPanelLeave) OnPanelLeave(this);
}

void TResView::BuildDragImage() {
    const int width = m_itemParams->ItemWidth();
    const int height = m_itemParams->ItemHeight();
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(width, height);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush().SetStyle(bsSolid);
    canvas->Brush().SetColor(clFuchsia);
    canvas->FillRect(TRect{0, 0, width, height});
    canvas->Font().Assign(m_itemParams->Font());
    canvas->Font().SetStyle(TFontStyles{fsBold});
    DrawLineText(canvas, TRect{0, 0, width, height}, QString::number(SelectedCount()), clBlack,
                 DT_CENTER | DT_VCENTER);
    m_dragImages = std::make_unique<TDragImageList>(nullptr);
    m_dragImages->SetWidth(width);
    m_dragImages->SetHeight(height);
    m_dragImages->AddMasked(&picture, clFuchsia);
    m_dragImages->SetDragImage(0, kDragHotSpot, kDragHotSpot);
}

void TResView::DoStartDrag(TDragObject*& dragObject) {
    CancelRenameTimer();
    TScrollControl::DoStartDrag(dragObject);
    if (dragObject) return;
    BuildDragImage();
    m_dragObject = std::make_unique<TResDragObject>(this, m_dragImages.get());
    dragObject = m_dragObject.get();
}

void TResView::DoEndDrag(TObject* target, int x, int y) {
    TScrollControl::DoEndDrag(target, x, y);
    for (TResItem* item : m_items.Visible) item->Pressed = false;
}

void TResView::WMDropFiles(TMessage& message) {
    const auto drop = reinterpret_cast<HDROP>(message.WParam);
    struct TFinish {
        HDROP drop;
        ~TFinish() { DragFinish(drop); }
    } finish{drop};
    const QStringList files = DroppedFiles(drop);
    if (!files.isEmpty() && OnDropFiles) OnDropFiles(this, files);
}

// ---- painting and skin ----

void TResView::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    if (m_boxBorderWidth > 0) FrameInside(canvas, client, m_boxBorderWidth, m_boxBorderColor);
    if (Count() > 0 || Caption().isEmpty()) return;
    canvas->Font().Assign(Font());
    DrawLineText(canvas, client, Caption(), Font()->Color(), DT_CENTER | DT_VCENTER);
}

void TResView::CMEnabledChanged(TMessage& message) {
    TScrollControl::Dispatch(message);
    m_cover->Invalidate();
    Invalidate();
}

void TResView::CMSkinChanged(TMessage& message) {
    TScrollControl::Dispatch(message);
    m_itemParams->LoadSkin();
    Invalidate();
    for (TResItem* item : m_items.Visible) item->Invalidate();
}

void RegisterResView() {
    RegisterClasses({ClassOf<TResView>()});
}
