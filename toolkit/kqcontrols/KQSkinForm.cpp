/*
 * Gives frames and forms their skinned look: resolves skin items from the engine, cuts the window
 * region, draws frame, caption and caption buttons, and reads form files whose sizes it rescales
 * to 96 dpi. Frames and forms register as engine listeners; at stage 1 of a reload a broadcast
 * sends CM_SKINCHANGED down their trees, where they fetch fresh parts before the old skin is
 * freed. A form loads its item first, takes metrics, shape, padding and button parts from it, then
 * switches the skin on or off. Painting and region code read that state later, so the item must be
 * applied before either runs.
 */
#include "kqcontrols/KQSkinForm.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/ClassRegistry.h"
#include "vcl/GlobalLoading.h"
#include "vcl/Handles.h"
#include "vcl/SysUtils.h"

namespace {

// One row span [Left, Right) of a shape per pixel row from Top; a region of the spans with
// consecutive equal rows merged.
struct TRowSpan {
    // Columns of one pixel row, Right exclusive; a span with Right <= Left stands for an empty
    // row.
    int Left;
    int Right;
};

// Spans {2,8}, {1,9}, {1,9} from top 0 become the two rectangles (2,0,8,1) and (1,1,9,3). The
// caller owns the region returned.
HRGN RegionOfRows(int top, const std::vector<TRowSpan>& rows) {
    std::vector<RECT> rects;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const TRowSpan& span = rows[row];
        if (span.Right <= span.Left) continue;
        const int y = top + static_cast<int>(row);
        // The bottom must touch this row: after a skipped empty row an equal span starts a new
        // rectangle, so the gap stays open.
        if (!rects.empty() && rects.back().bottom == y && rects.back().left == span.Left &&
            rects.back().right == span.Right) {
            rects.back().bottom = y + 1;
        } else {
            rects.push_back(RECT{span.Left, y, span.Right, y + 1});
        }
    }
    // An empty region, not null: a null region handed to SetWindowRgn would show the whole window
    // instead of nothing.
    if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
    // ExtCreateRegion wants one block with the rectangles right behind the header; three
    // rectangles take the header plus 3 * sizeof(RECT) bytes.
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    // Rows were added from top to bottom, so first top and last bottom already bound the height;
    // left and right can vary by row and are widened in the loop.
    data->rdh.rcBound =
        RECT{rects.front().left, rects.front().top, rects.front().right, rects.back().bottom};
    for (const RECT& rect : rects) {
        data->rdh.rcBound.left = std::min(data->rdh.rcBound.left, rect.left);
        data->rdh.rcBound.right = std::max(data->rdh.rcBound.right, rect.right);
    }
    std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
}

// Half the width of an ellipse of radii (a, b) at vertical distance dy from its centre.
double EllipseHalfWidth(double a, double b, double dy) {
    // Keeps the division below from running with a zero radius.
    if (b <= 0) return 0;
    const double t = 1.0 - (dy * dy) / (b * b);
    // Beyond the ellipse's top or bottom t is zero or negative; the width is then 0 and the square
    // root is not taken.
    return t > 0 ? a * std::sqrt(t) : 0;
}

// A rectangle (right and bottom exclusive) whose corners are quarters of a cornerWidth x
// cornerHeight ellipse (clamped to the rectangle); each pixel row keeps the pixels whose centres
// lie inside the outline. A corner ellipse as large as the rectangle gives the ellipse itself.
HRGN RoundedRegion(const TRect& rect, int cornerWidth, int cornerHeight) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return CreateRectRgn(0, 0, 0, 0);
    // A negative corner size counts as 0, which gives square corners; one larger than the
    // rectangle is cut to its size, so opposite corners meet but do not overlap.
    const double a = std::clamp(cornerWidth, 0, width) / 2.0;
    const double b = std::clamp(cornerHeight, 0, height) / 2.0;
    std::vector<TRowSpan> rows;
    rows.reserve(std::size_t(height));
    // With height 10 and a 4 x 4 corner, a and b are 2. Row 0 has centre 0.5 and dy 1.5, half
    // width about 1.32, inset 0.68, rounded to 1 pixel per side. Row 1 has dy 0.5 and an inset
    // near 0.06, rounded to 0. Rows 2 to 7 lie outside both bands and keep the full width.
    for (int row = 0; row < height; ++row) {
        const double centre = row + 0.5;
        // Distance into the top or bottom corner band, measured from the corner ellipse's centre.
        double dy = 0;
        if (centre < b) dy = b - centre;
        if (centre > height - b) dy = centre - (height - b);
        const double inset = dy > 0 ? a - EllipseHalfWidth(a, b, dy) : 0;
        const int left = rect.left + static_cast<int>(std::lround(inset));
        const int right = rect.right - static_cast<int>(std::lround(inset));
        rows.push_back(TRowSpan{left, right});
    }
    return RegionOfRows(rect.top, rows);
}

}  // namespace

// --- TSkinFormShape ---

void TSkinFormShape::Change(TControlShapeType type, int value1, int value2) {
    // The setters and both Assign methods end here. Type and values are stored before OnChange
    // runs, so the callback sees the complete shape, and an Assign that alters all three fields
    // notifies once; an unchanged shape notifies nobody.
    if (type == m_shapeType && value1 == m_value1 && value2 == m_value2) return;
    m_shapeType = type;
    m_value1 = value1;
    m_value2 = value2;
    if (OnChange) OnChange();
}

void TSkinFormShape::SetShapeType(TControlShapeType value) {
    Change(value, m_value1, m_value2);
}

void TSkinFormShape::SetValue1(int value) {
    Change(m_shapeType, value, m_value2);
}

void TSkinFormShape::SetValue2(int value) {
    Change(m_shapeType, m_value1, value);
}

// Copies type and values but not the source's OnChange; a source of another class goes to the base
// Assign.
void TSkinFormShape::Assign(const TPersistent* source) {
    if (const auto* shape = dynamic_cast<const TSkinFormShape*>(source)) {
        Change(shape->m_shapeType, shape->m_value1, shape->m_value2);
        return;
    }
    TPersistent::Assign(source);
}

// Width and Height of the skin's shape become the two values, which CreateRegion reads as the
// corner ellipse of a round rectangle.
void TSkinFormShape::Assign(const TSkinControlShape& shape) {
    Change(shape.Type, shape.Width, shape.Height);
}

// Null means that no region is to be set: for fstNormal, and for fstAuto without a state. Any
// other region belongs to the caller. The rectangle is one pixel larger than the size given, so a
// 200 x 100 window uses 0,0,201,101.
HRGN TSkinFormShape::CreateRegion(int width, int height, TSkinItemState* state) const {
    const TRect whole{0, 0, width + 1, height + 1};
    switch (m_shapeType) {
        case fstRect:
            return CreateRectRgn(whole.left, whole.top, whole.right, whole.bottom);
        case fstRoundRect:
            return RoundedRegion(whole, m_value1, m_value2);
        case fstEllipse:
            // Corners as large as the rectangle leave no straight edge between them, which turns
            // the rounded rectangle into the ellipse.
            return RoundedRegion(whole, whole.right, whole.bottom);
        case fstAuto:
            return state ? state->CreateRegion(width, height) : nullptr;
        case fstNormal:
            break;
    }
    return nullptr;
}

// --- TExtendFrame ---

void TExtendFrame::Assign(const TBorderMargins& padding) {
    SetBounds(padding.Left, padding.Top, padding.Right, padding.Bottom);
}

TRect TExtendFrame::Inner(const TRect& rect) const {
    const TRect inner{rect.left + Left(), rect.top + Top(), rect.right - Right(),
                      rect.bottom - Bottom()};
    // Margins that meet or cross give the zero rectangle, which the form's painting reads as "no
    // inner area". Left and right margins of 60 in a width of 100 would run from 60 to 40, so they
    // end here.
    if (inner.right <= inner.left || inner.bottom <= inner.top) return TRect{0, 0, 0, 0};
    return inner;
}

// --- the form-file search ---

QString ReadFormFiles(TComponent* instance, const QMetaObject* stopClass,
                      const QString& programFolder) {
    // The folders are tried in the order base, base/xforms, then the program's built-in resources,
    // and the first hit ends the search; a file on disk thus takes precedence over the built-in
    // one.
    const QString base =
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    QString fileName;
    for (const QString& folder :
         {base, base + QStringLiteral("/xforms"), QStringLiteral(":/xforms")}) {
        if (InitInheritedXForm(instance, stopClass, folder, fileName)) return fileName;
    }
    throw EResNotFound(Format(u"Resource %s not found", {instance->ClassName()}));
}

void RegisterSkinFormClasses() {
    // Runs from each frame and form constructor, ahead of the form-file reading in
    // AfterConstruction; the once flag lets the registration happen a single time.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterClasses(
            {ClassOf<TSkinFormShape>(), ClassOf<TExtendFrame>(), ClassOf<TSkinFrame>()});
    });
}

// --- TSkinFrame ---

TSkinFrame::TSkinFrame(TComponent* owner) : TFrame(owner), m_canvas(std::make_unique<TCanvas>()) {
    RegisterSkinFormClasses();
    m_skinPart.Init(this);
    // The engine is null outside its scope, so both constructor and destructor ask for it anew.
    // The destructor must pass the same callback and owner, or the engine would go on calling a
    // destroyed frame.
    if (TKQSkinEngine* engine = SkinEngine()) engine->AddListener(&TSkinFrame::SkinChanged, this);
}

TSkinFrame::~TSkinFrame() {
    if (TKQSkinEngine* engine = SkinEngine())
        engine->RemoveListener(&TSkinFrame::SkinChanged, this);
}

void TSkinFrame::AfterConstruction() {
    // The flag is set before the files are read, so a repeated or nested call does nothing.
    if (m_constructed) return;
    m_constructed = true;
    // Derived classes alone have a form file to read. The test cannot move to the constructor,
    // where the virtual metaObject() still answers for TSkinFrame.
    if (metaObject() != &TSkinFrame::staticMetaObject) {
        ReadFormFiles(this, &TSkinFrame::staticMetaObject);
    }
}

void TSkinFrame::SkinChanged(TObject* owner, TKQSkinEngine*, int stage) {
    // Stage 0 is ignored. The broadcast starts with the frame itself, so its own part is resolved
    // before the controls below it are told.
    if (stage == 1) BroadcastSkinChanged(static_cast<TSkinFrame*>(owner));
}

void TSkinFrame::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skinPart.SetSkinName(value);
    ResolveSkinPart();
}

void TSkinFrame::ResolveSkinPart() {
    m_skinPart.ResolvePart();
}

void TSkinFrame::CMSkinChanged(TMessage&) {
    // The name is unchanged but the part it led to belongs to the old skin, so it has to be looked
    // up again.
    ResolveSkinPart();
}

void TSkinFrame::PaintWindow(HDC dc) {
    TCanvas& canvas = *m_canvas;
    canvas.Lock();
    canvas.SetHandle(dc);
    // Detaches the DC before unlocking the canvas, also when drawing throws, so the canvas keeps
    // no handle past this paint.
    struct TRelease {
        TCanvas& canvas;
        ~TRelease() {
            canvas.SetHandle(nullptr);
            canvas.Unlock();
        }
    } release{canvas};
    PaintBackground();
}

void TSkinFrame::PaintBackground() {
    // Without a part, or without a state matching the enabled flag, nothing is drawn and the
    // background stays as it is.
    TSkinItemPart* part = m_skinPart.Part;
    if (!part) return;
    if (TSkinItemState* state = part->SelectState(Enabled(), false, false, false)) {
        state->Draw(m_canvas.get(), ClientRect());
    }
}

// Every paint here goes into the frame's own picture, so the parent's background is painted
// under it whenever ParentBackground is on.
void TSkinFrame::WMEraseBkgnd(TMessage& message) {
    if (!ParentBackground()) {
        TFrame::Dispatch(message);
        return;
    }
    ::PaintParentBackground(this, reinterpret_cast<HDC>(message.WParam));
    // A non-zero result tells Windows that the background has been erased.
    message.Result = 1;
}

// --- TSkinForm ---

namespace {

// Densities accepted from a form file; ReadState treats a value outside this range as if none had
// been stored.
constexpr int kMinStoredDensity = 24;
constexpr int kMaxStoredDensity = 480;
constexpr int kScreenDensity = 96;

// Part ids within a form's skin item: 0 frame, 1 caption, 2 to 6 the caption buttons (see
// ApplySkinItem), 7 and up the form's controls, matched by name.
constexpr int kPartFrame = 0;
constexpr int kPartCaption = 1;
constexpr int kFirstControlPart = 7;

bool IsBorderWithButtons(TFormBorderStyle style) {
    return style == bsSingle || style == bsSizeable;
}

bool IsEmptyRect(const TRect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// Scales a control's bounds and, for a windowed one, its children's, by multiplier / divisor.
void ScaleControlTree(TWinControl* parent, int multiplier, int divisor) {
    // The parent itself is not scaled, just what lies below it. MulDiv rounds to the nearest
    // integer: a Left of 75 going from 120 to 96 becomes 75 * 96 / 120 = 60.
    for (int index = 0; index < parent->ControlCount(); ++index) {
        TControl* control = parent->Controls(index);
        control->SetBounds(MulDiv(control->Left(), multiplier, divisor),
                           MulDiv(control->Top(), multiplier, divisor),
                           MulDiv(control->Width(), multiplier, divisor),
                           MulDiv(control->Height(), multiplier, divisor));
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            ScaleControlTree(windowed, multiplier, divisor);
        }
    }
}

void ScaleConstraints(TSizeConstraints& constraints, int multiplier, int divisor) {
    // A limit of 0 stays 0 after scaling.
    constraints.SetMinWidth(MulDiv(constraints.MinWidth(), multiplier, divisor));
    constraints.SetMinHeight(MulDiv(constraints.MinHeight(), multiplier, divisor));
    constraints.SetMaxWidth(MulDiv(constraints.MaxWidth(), multiplier, divisor));
    constraints.SetMaxHeight(MulDiv(constraints.MaxHeight(), multiplier, divisor));
}

}  // namespace

TSkinForm::TSkinForm(TComponent* owner) : TBaseForm(owner) {
    Init();
}

// The TCreateNew form skips the form-file search in AfterConstruction, so a derived class without
// a file can be built this way.
TSkinForm::TSkinForm(TComponent* owner, TCreateNew) : TBaseForm(owner), m_readFormFiles(false) {
    Init();
}

void TSkinForm::Init() {
    RegisterSkinFormClasses();
    if (TKQSkinEngine* engine = SkinEngine()) engine->AddListener(&TSkinForm::SkinChanged, this);
    m_formShape = std::make_unique<TSkinFormShape>();
    // A new shape changes the window's outline and needs the region rebuilt; a new extend frame
    // moves the border between skin and client, for which a redraw is enough.
    m_formShape->OnChange = [this] { UpdateFormRegion(true); };
    m_extendFrame = std::make_unique<TExtendFrame>();
    m_extendFrame->OnChange = [this] { RedrawAll(); };
    // Calls the base directly, past this class's override with its region update and redraw.
    TBaseForm::SetSkinEnabled(true);
}

TSkinForm::~TSkinForm() {
    if (TKQSkinEngine* engine = SkinEngine()) engine->RemoveListener(&TSkinForm::SkinChanged, this);
    // Both callbacks capture this form, so they are cut before its members go away.
    m_formShape->OnChange = nullptr;
    m_extendFrame->OnChange = nullptr;
}

void TSkinForm::AfterConstruction() {
    if (!m_formFilesRead) {
        m_formFilesRead = true;
        if (m_readFormFiles && metaObject() != &TSkinForm::staticMetaObject &&
            !(ComponentState() & csDesigning)) {
            // The global name space stays locked while the files are read and OnCreate runs.
            const TGlobalNameSpaceWriteLock nameSpace;
            // Reached once, for derived classes outside the designer. The name space lock ends
            // with this block, before the base AfterConstruction below.
            ReadFormFiles(this, &TSkinForm::staticMetaObject);
            // The old creation order runs OnCreate now, before the skin loads.
            if (OldCreateOrder()) TCustomForm::AfterConstruction();
        }
    }
    TBaseForm::AfterConstruction();
}

void TSkinForm::SkinChanged(TObject* owner, TKQSkinEngine*, int stage) {
    // Leads to CMSkinChanged, which reloads the form's item while the old skin still exists, and
    // then to the controls on the form.
    if (stage == 1) BroadcastSkinChanged(static_cast<TSkinForm*>(owner));
}

void TSkinForm::AssignButton(TCaptionButton* target, const TCaptionButton* source) {
    // Copies skin name and hint alone; a missing button or a copy onto itself is ignored.
    if (!target || !source || target == source) return;
    target->SetSkinName(source->SkinName());
    target->SetHint(source->Hint());
}

// --- state ---

bool TSkinForm::Minimized() const {
    // Either source is enough, so a window that one of them already reports as minimized is
    // treated as such.
    return WindowState() == wsMinimized || isMinimized();
}

bool TSkinForm::SkinDrawn() const {
    return !Minimized() && SkinEnabled() && SkinActive();
}

bool TSkinForm::FullSkin() const {
    // True when the skin covers the client area completely and InnerRect has nothing to leave
    // free. SkinPaintsClient is the wider test: there a margin on any side is enough.
    return m_fullSkin || BorderStyle() == bsNone || m_extendFrame->Whole();
}

void TSkinForm::SetFullSkin(bool value) {
    if (m_fullSkin == value) return;
    m_fullSkin = value;
    RedrawAll();
}

bool TSkinForm::SkinPaintsClient() const {
    return m_fullSkin || BorderStyle() == bsNone || m_extendFrame->Any();
}

// The part of the client area left to the form's own content, or the zero rectangle when there is
// none. A client of 300 x 200 at offset (8, 30) with margins of 10 gives 10,10,290,190 in client
// and 18,40,298,220 in window coordinates.
TRect TSkinForm::InnerRect(bool windowCoordinates) const {
    if (FullSkin()) return TRect{0, 0, 0, 0};
    TRect client = ClientRect();
    if (windowCoordinates) {
        const QPoint offset = ClientOffset();
        client = TRect{client.left + offset.x(), client.top + offset.y(), client.right + offset.x(),
                       client.bottom + offset.y()};
    }
    return m_extendFrame->Inner(client);
}

TSkinItemPart* TSkinForm::FramePart() const {
    return SkinItem() ? SkinItem()->GetPart(kPartFrame) : nullptr;
}

void TSkinForm::RedrawAll() {
    // Before the window exists there is nothing to redraw. RDW_FRAME adds the non-client area,
    // which plain invalidation would leave out.
    if (!HandleAllocated()) return;
    RedrawWindow(const_cast<TSkinForm*>(this)->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// --- skin loading ---

void TSkinForm::SetSkinName(const QString& value) {
    if (value == m_skinName) return;
    m_skinName = value;
    // While the form is being read the name is just stored; LoadSkin turns it into an item later.
    if (ComponentState() & csLoading) return;
    // Passing false means that an unknown name removes the current skin instead of keeping it; the
    // form then falls back to the button face colour.
    LoadSkinItem(m_skinName, false);
    if (!SkinActive()) SetColor(clBtnFace);
    RedrawAll();
}

void TSkinForm::SetSkinEnabled(bool value) {
    if (value == SkinEnabled()) return;
    TBaseForm::SetSkinEnabled(value);
    // The base has switched already. With the skin disabled CreateFormRegion returns null, so the
    // update below takes away a region set earlier.
    if (!HandleAllocated() || !SkinActive() || (ComponentState() & csLoading)) return;
    UpdateFormRegion(true);
    RedrawAll();
}

void TSkinForm::LoadSkin() {
    const QString name = Name();
    TKQSkinEngine* engine = SkinEngine();
    // An item named after the form wins over the stored skin name. A form "Main" with skin name
    // "Form" uses the item "Main" when the engine finds one, and LoadSkinItem then stores "Main"
    // as the skin name.
    const bool byName =
        !name.isEmpty() && engine &&
        (name.compare(m_skinName, Qt::CaseInsensitive) == 0 || engine->FindItem(name));
    LoadSkinItem(byName ? name : m_skinName, false);
    m_skinLoaded = true;
    // The handler runs with the new item in place, and the caption buttons are updated after it.
    if (OnLoadSkin) OnLoadSkin(this);
    if (SkinEnabled() && SkinActive()) {
        UpdateCaptionButtons();
        CustomButton()->SkinPart().ResolvePart();
    }
}

bool TSkinForm::LoadSkinItem(const QString& name, bool onlyIfFound) {
    TKQSkinEngine* engine = SkinEngine();
    TSkinItem* item = engine ? engine->FindItem(name) : nullptr;
    if (item) {
        // Inheritance comes first, so the HasStates test and ApplySkinItem below work on the item
        // with what it inherited.
        if (!item->InheritFromName.isEmpty())
            item->InheritFrom(engine->FindItem(item->InheritFromName));
        m_skinName = name;
    } else if (onlyIfFound) {
        // Leaves the current item and name untouched. Without onlyIfFound a miss goes on with a
        // null item, which clears the skin but keeps the stored name.
        return false;
    }
    // Read before SetSkinItem replaces the item, since the steps below depend on the change from
    // old to new state.
    const bool wasActive = SkinActive();
    const bool active = item && item->HasStates();
    SetSkinItem(item);
    // A skin going inactive takes its frame away first, so the client size its sizes gave is
    // the one kept.
    if (wasActive && !active) SetSkinActive(false);
    ApplySkinItem(item, wasActive);
    // The metrics are in place by now. Off to on activates the skin here; on to on and off to off
    // change no flag, so the size is reapplied explicitly; on to off was handled before
    // ApplySkinItem.
    if (active && !wasActive) {
        SetSkinActive(true);
    } else if (active == wasActive) {
        ApplyKeepingSize(kKeepSkinReloaded);
    }
    return SkinActive();
}

// The frame's sizes come from part 0's margins: the top margin holds the system's top border
// and the caption band. They are set as one change, so the base form keeps the client size the
// old sizes gave (or, when they are the same, keeps it now) and re-frames the window.
void TSkinForm::ApplySkinItem(TSkinItem* item, bool wasActive) {
    if (item) {
        if (TSkinItemPart* frame = item->GetPart(kPartFrame)) {
            if (frame->HasStates()) frame->Opaque = true;
            // Any setting other than kstWindow counts as kstClient.
            SetKeepingSize(frame->KeepingSize == kstWindow ? kstWindow : kstClient);
            m_formShape->Assign(frame->Shape);
            // Empty padding in the skin leaves the form's own extend frame as it was.
            if (!frame->Padding.IsEmpty()) m_extendFrame->Assign(frame->Padding);
            const int systemTop = SystemMetrics().Top();
            const TBorderMargins& margins = frame->Margins;
            TNCMetrics& metrics = *NCMetrics();
            // The caption band is what remains of the top margin: a margin of 30 with a system top
            // border of 8 gives a caption height of 22.
            const bool same = metrics.Left() == margins.Left && metrics.Top() == systemTop &&
                              metrics.Right() == margins.Right &&
                              metrics.Bottom() == margins.Bottom &&
                              metrics.CaptionHeight() == margins.Top - systemTop;
            if (same) StoreSize();
            metrics.SetAll(margins.Left, systemTop, margins.Right, margins.Bottom,
                           margins.Top - systemTop);
            frame->ApplyTo(this);
        }
    } else if (wasActive) {
        // Undone just when a skin was active, so a form without one keeps the extend frame it was
        // given.
        m_extendFrame->Clear();
        NCMetrics()->Reset();
    }
    // Runs with a null item too, which hides and disables the buttons. Parts go in before the
    // update and layout calls, which follow once all five are set.
    ApplyButtonPart(SysMenuIcon(), 2, item);
    ApplyButtonPart(RestoreButton(), 3, item);
    ApplyButtonPart(MinButton(), 4, item);
    ApplyButtonPart(MaxButton(), 5, item);
    ApplyButtonPart(CloseButton(), 6, item);
    UpdateCaptionButtons();
    LayoutCaptionButtons();
    if (!item) return;
    for (const auto& part : item->Parts) {
        // Applies named parts without states to the control of the same name on the form. Parts
        // with states are skipped, as are names that match no component or one that is not a
        // control.
        if (part->Id < kFirstControlPart || part->Name.isEmpty() || part->HasStates()) continue;
        if (auto* control = dynamic_cast<TControl*>(FindComponent(part->Name)))
            part->ApplyTo(control);
    }
}

void TSkinForm::ApplyButtonPart(TCaptionButton* button, int partId, TSkinItem* item) {
    // A reloaded skin freed the items the button's own part pointed into.
    button->SkinPart().ResolvePart();
    // Visibility and enabling follow the part in effect after both assignments: without one, or
    // without a set position, the button is hidden.
    button->SetFormPart(item ? item->GetPart(partId) : nullptr);
    const TSkinItemPart* part = button->Part();
    button->SetVisible(part && part->Position.IsSet() && part->Visible);
    button->SetEnabled(part && part->Enabled);
}

void TSkinForm::SetName(const QString& value) {
    TBaseForm::SetName(value);
    if ((ComponentState() & csLoading) && !value.isEmpty()) {
        // Called for its side effect: the item's file is loaded while the form is still being
        // read, so the later LoadSkin finds the item already indexed.
        if (TKQSkinEngine* engine = SkinEngine()) engine->FindItem(value);
    }
}

void TSkinForm::CMSkinChanged(TMessage& message) {
    TBaseForm::Dispatch(message);
    // Must finish before this message returns: the engine frees the old skin afterwards, and the
    // item, metrics and button parts still refer to it until then.
    LoadSkin();
    if (ComponentState() & csDesigning) {
        LayoutCaptionButtons();
        UpdateFormRegion(true);
    }
    RedrawAll();
}

// --- painting ---

void TSkinForm::BeforeNCPaint(HDC dc, bool excludeClient) {
    if (!excludeClient) return;
    const TRect inset = NonClientInset();
    // The insets are widths from each edge. A 300 x 200 window with insets 8, 30, 8, 8 has
    // 8,30,292,192 excluded, so the full-window drawing that follows spares the client.
    ExcludeClipRect(dc, inset.left, inset.top, Width() - inset.right, Height() - inset.bottom);
}

void TSkinForm::PaintFrame() {
    TSkinItemPart* frame = FramePart();
    if (!frame) return;
    if (TSkinItemState* state = frame->SelectState(true, ActiveCaption(), false, false)) {
        // Drawn over the whole window in window coordinates; the clipping set up by the callers
        // decides which part becomes visible.
        state->Draw(Canvas(), TRect{0, 0, Width(), Height()});
    }
}

void TSkinForm::PaintNC() {
    // Frame, caption and buttons are drawn in this order because they overlap. The same routine
    // serves the non-client area and, through PaintWindow, the client bands.
    PaintFrame();
    if (BorderStyle() != bsNone && SkinItem()) {
        TSkinItemPart* caption = SkinItem()->GetPart(kPartCaption);
        if (caption && caption->Visible) PaintCaption(caption);
    }
    // Without the system menu the caption has neither icon nor buttons. The icon further needs a
    // single or sizeable border.
    if (!BorderIcons().testFlag(biSystemMenu)) return;
    if (IsBorderWithButtons(BorderStyle())) PaintCaptionButton(SysMenuIcon(), true);
    for (TCaptionButton* button :
         {MaxButton(), RestoreButton(), MinButton(), CloseButton(), CustomButton()}) {
        PaintCaptionButton(button, false);
    }
}

// The caption state of the active flag (state 1 active, 0 inactive, state 0 when 1 is missing)
// gives the font, shadow and alignment; its image is not drawn.
void TSkinForm::PaintCaption(TSkinItemPart* part) {
    TSkinItemState* state = part->GetState(ActiveCaption() ? 1 : 0);
    if (!state) state = part->GetState(0);
    if (!state) return;
    TRect text = part->Position.CalcRect(TRect{0, 0, Width(), Height()});
    const bool framed = IsBorderWithButtons(BorderStyle());
    const bool sizeButtons = BorderIcons() & (TBorderIcons(biMinimize) | biMaximize);
    // Room for the buttons at the right: 50 pixels with a single or sizeable border and a minimize
    // or maximize icon, else 25. A right edge of 290 becomes 240 or 265.
    text.right -= framed && sizeButtons ? 50 : 25;
    const TCaptionButton* icon = SysMenuIcon();
    const TRect iconBounds = icon->Bounds();
    const bool iconHidden = (!icon->Visible() && !IsEmptyRect(iconBounds)) || !framed;
    // When the icon is not shown, text starting right of it on the same top line moves to the
    // middle of the icon's place: an icon from 8 to 24 and text at 28 give a new left of 16.
    if (iconHidden && iconBounds.top == text.top && text.left > iconBounds.left) {
        text.left = (iconBounds.left + iconBounds.right) / 2;
    }
    TCanvas& canvas = *Canvas();
    // The form's font is the base; the state's font settings are laid over it.
    canvas.Font().Assign(Font());
    state->Font.ApplyTo(canvas.Font());
    const QString caption = Caption();
    // DT_NOPREFIX shows an ampersand in the caption as it is. Alignment 1 is right and 2 is
    // centre; other values stay left.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    if (state->Alignment == 1) format |= DT_RIGHT;
    if (state->Alignment == 2) format |= DT_CENTER;
    HDC dc = canvas.Handle();
    // Drawn with the DC's own text call: the caption font must be selected into it first.
    SelectObject(dc, canvas.Font().Handle());
    SetBkMode(dc, TRANSPARENT);
    const auto draw = [&](TRect place, TColor color) {
        SetTextColor(dc, ColorToRGB(color));
        DrawText(dc, reinterpret_cast<const WCHAR*>(caption.utf16()), int(caption.size()), &place,
                 format);
    };
    // The shadow goes first, one pixel right and down, so the text is drawn on top of it.
    if (state->Font.ShadowColor != clNone) {
        draw(TRect{text.left + 1, text.top + 1, text.right + 1, text.bottom + 1},
             state->Font.ShadowColor);
    }
    draw(text, canvas.Font().Color());
}

void TSkinForm::PaintCaptionButton(TCaptionButton* button, bool icon) {
    const TRect bounds = button->Bounds();
    if (!button->Visible() || IsEmptyRect(bounds)) return;
    // The icon counts as enabled whatever its button says.
    const bool enabled = icon || button->Enabled();
    TSkinItemPart* part = button->Part();
    TSkinItemState* state =
        part ? part->SelectState(enabled, button->Hot(), false, button->Hot() && button->Pressed())
             : nullptr;
    button->SkinPart().SetAnimState(state, true);
    TSkinFadeAnimator* fade = button->FadeAnimator();
    fade->SetHotState(enabled, button->Hot(), false, button->Pressed());
    TSkinFadePaint paint(fade, Canvas(), bounds);
    if (!paint.Painting()) return;
    if (state) {
        // The system icon stands in when no state was chosen and the part has none at all; a part
        // that has states but no match leaves the place empty.
        state->Draw(Canvas(), bounds, false, false, nullptr, 0, button->SkinPart().Frame());
    } else if (icon && !(part && part->HasStates())) {
        if (TIcon* copy = button->IconCopy(); copy && !copy->Empty())
            Canvas()->StretchDraw(bounds, copy);
    }
    // Needed on both paths, also when neither a state nor an icon was drawn.
    paint.Commit();
}

void TSkinForm::PaintWindow(HDC dc) {
    if (SkinDrawn() && SkinPaintsClient()) {
        // Clip and origin changes are undone before the base paints, which expects plain client
        // coordinates.
        const int saved = SaveDC(dc);
        // The inner area is clipped out while the DC still uses client coordinates; after the
        // origin shift the same numbers would mean another place.
        const TRect inner = InnerRect(false);
        if (!IsEmptyRect(inner))
            ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
        const QPoint offset = ClientOffset();
        // Lets PaintNC draw in window coordinates: with a client offset of (8, 30), window point
        // (8, 30) lands on client point (0, 0).
        OffsetWindowOrgEx(dc, offset.x(), offset.y(), nullptr);
        DrawNCArea(dc, TRect{0, 0, Width(), Height()}, false, false,
                   TNCPaintProc(this, &TSkinForm::PaintNC));
        RestoreDC(dc, saved);
    }
    TBaseForm::PaintWindow(dc);
}

void TSkinForm::WMEraseBkgnd(TMessage& message) {
    if (!SkinDrawn() || !SkinPaintsClient()) {
        TBaseForm::Dispatch(message);
        return;
    }
    const TRect inner = InnerRect(false);
    // The base erases the inner area alone, as PaintWindow covers the bands around it. Without an
    // inner area nothing is erased, yet the message is still reported as done.
    if (!IsEmptyRect(inner)) {
        HDC dc = reinterpret_cast<HDC>(message.WParam);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
        TBaseForm::Dispatch(message);
        RestoreDC(dc, saved);
    }
    message.Result = 1;
}

void TSkinForm::InvalidateNC() {
    if (!HandleAllocated()) return;
    // Works on client bands: the client area outside the inner rectangle, which the skin paints.
    RedrawRectDifference(Handle(), ClientRect(), InnerRect(false),
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// A frame whose active state differs redraws the client bands it paints; a frame thinner than
// the system's redraws the client bands the system frame would cover.
void TSkinForm::WMNCActivate(TMessage& message) {
    TBaseForm::Dispatch(message);
    if (!DrawsFrame()) return;
    const TSkinItemPart* frame = FramePart();
    bool invalidated = false;
    // A frame with a single state looks the same active and inactive, so it needs no redraw on
    // this path.
    if (SkinPaintsClient() && frame && frame->StateCount() > 1) {
        InvalidateNC();
        invalidated = true;
    } else {
        const TNCMetrics& nc = *NCMetrics();
        const TNCMetrics& sys = SystemMetrics();
        if (nc.Left() < sys.Left() || nc.Top() < sys.Top() || nc.Right() < sys.Right() ||
            nc.Bottom() < sys.Bottom()) {
            // The area inside the system frame, in client coordinates. For a 300 x 200 window,
            // system sizes 8, 31, 8, 8 and skin sizes 4, 26, 4, 4 give 4,5,288,166 in a client of
            // 292 x 170, so thin bands on all four sides are redrawn.
            const TRect covered{std::max(sys.Left() - nc.Left(), 0),
                                std::max(sys.Top() - nc.Top(), 0),
                                std::max(Width() - sys.Right() - nc.Left(), 0),
                                std::max(Height() - sys.Bottom() - nc.Top(), 0)};
            RedrawRectDifference(Handle(), ClientRect(), covered, RDW_INVALIDATE | RDW_ERASE);
            invalidated = true;
        }
    }
    // Paints at once instead of waiting for the next paint message.
    if (invalidated) Update();
}

// --- the window region ---

void TSkinForm::CreateWnd() {
    TBaseForm::CreateWnd();
    if (DrawsFrame()) ApplyKeepingSize(kKeepStyleChanged);
    // A region belongs to one window handle, so a newly created window needs it set again.
    UpdateFormRegion(false);
}

HRGN TSkinForm::CreateFormRegion() {
    // Null tells UpdateFormRegion to remove any region set before. A region returned here is the
    // caller's to hand on or delete.
    if (Minimized() || !SkinEnabled() || !SkinActive()) return nullptr;
    TSkinItemPart* frame = FramePart();
    TSkinItemState* state =
        frame ? frame->SelectState(true, ActiveCaption(), false, false) : nullptr;
    return m_formShape->CreateRegion(Width(), Height(), state);
}

void TSkinForm::UpdateFormRegion(bool redraw) {
    // SetWindowRgn sends position messages to the window while it runs; the flag stops an update
    // started from them from nesting. TDone clears it on every way out.
    if (m_inRegionUpdate || !HandleAllocated()) return;
    m_inRegionUpdate = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{m_inRegionUpdate};
    if (Minimized()) {
        // A minimized window keeps no region; the next update after restoring builds it again.
        if (m_regionSet) SetWindowRgn(Handle(), nullptr, false);
        m_regionSet = false;
        return;
    }
    HRGN region = CreateFormRegion();
    // Also entered with a null region when one is set, which removes it.
    if (region || m_regionSet) {
        // On success Windows owns the region and it must not be deleted; on failure it is still
        // ours to free.
        if (SetWindowRgn(Handle(), region, redraw) == 0 && region) DeleteObject(region);
        if (redraw && SkinPaintsClient()) Invalidate();
    } else if (redraw) {
        Invalidate();
    }
    // Just the fact that a region was given is kept, not the handle.
    m_regionSet = region != nullptr;
}

// --- reading form files ---

void TSkinForm::SetClientWidth(int value) {
    // Sizes read from a form file are held back until ReadState knows the file's density and can
    // scale them.
    if (m_readingState) {
        m_pendingClientWidth = value;
        return;
    }
    TBaseForm::SetClientWidth(value);
}

void TSkinForm::SetClientHeight(int value) {
    if (m_readingState) {
        m_pendingClientHeight = value;
        return;
    }
    TBaseForm::SetClientHeight(value);
}

void TSkinForm::ReadState(TComponentReader& reader) {
    DisableAlign();
    // Restores alignment and the reading flag also when reading throws.
    struct TEnd {
        TSkinForm& form;
        ~TEnd() {
            form.m_readingState = false;
            form.EnableAlign();
        }
    } end{*this};
    // 0 stands for "not in the file"; just positive sizes are applied at the end.
    m_pendingClientWidth = 0;
    m_pendingClientHeight = 0;
    // Set to 0 first, so a file that stores no density shows up as 0 after reading, fails the
    // range test and gets the old value back.
    const int density = PixelsPerInch();
    SetPixelsPerInch(0);
    m_readingState = true;
    TBaseForm::ReadState(reader);
    // Cleared before the steps below, so client sizes set from here on take effect directly.
    m_readingState = false;
    const int stored = PixelsPerInch();
    // A stored 120 is valid: the form becomes 96 and shrinks by 96/120, a client width of 500
    // ending as 400. A stored 96 needs no scaling.
    const bool valid = stored >= kMinStoredDensity && stored <= kMaxStoredDensity;
    SetPixelsPerInch(valid ? kScreenDensity : density);
    if (valid && stored != kScreenDensity) ScaleFromDensity(stored, kScreenDensity);
    if (m_pendingClientWidth > 0) TBaseForm::SetClientWidth(m_pendingClientWidth);
    if (m_pendingClientHeight > 0) TBaseForm::SetClientHeight(m_pendingClientHeight);
}

void TSkinForm::ScaleFromDensity(int stored, int screen) {
    // MulDiv keeps the sign, so a negative font height stays negative: -15 from 120 to 96 becomes
    // -12.
    Font()->SetHeight(MulDiv(Font()->Height(), screen, stored));
    ScaleConstraints(*Constraints(), screen, stored);
    ScaleControlTree(this, screen, stored);
    // Runs before ReadState applies the pending sizes, so the client area is set once, already
    // scaled.
    m_pendingClientWidth = MulDiv(m_pendingClientWidth, screen, stored);
    m_pendingClientHeight = MulDiv(m_pendingClientHeight, screen, stored);
}
