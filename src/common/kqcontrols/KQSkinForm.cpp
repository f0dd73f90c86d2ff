/*
 * Builds window regions for skinned forms, keeps the shape and frame-band settings, finds form
 * files and runs the skinned frame. Regions are made row by row: RoundedRegion works out a span
 * per pixel row and RegionOfRows merges equal spans into rectangles for the system. A frame
 * listens to the skin engine from constructor to destructor; a reload broadcasts a skin change,
 * the frame resolves its part again, and painting draws that part's state through a canvas lent
 * the window's device context. Its form files are read in AfterConstruction, not in the
 * constructor.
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
#include "vcl/SysUtils.h"

namespace {

// One row span [Left, Right) of a shape per pixel row from Top; a region of the spans with
// consecutive equal rows merged.
struct TRowSpan {
    int Left;
    int Right;
};

// Each merge extends the last rectangle by one row: three rows with span [2, 8) from top 0 become
// one rectangle 2, 0, 8, 3. An empty row is skipped and leaves a gap, since the next row then no
// longer meets the last bottom.
HRGN RegionOfRows(int top, const std::vector<TRowSpan>& rows) {
    std::vector<RECT> rects;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const TRowSpan& span = rows[row];
        if (span.Right <= span.Left) continue;
        const int y = top + static_cast<int>(row);
        if (!rects.empty() && rects.back().bottom == y && rects.back().left == span.Left &&
            rects.back().right == span.Right) {
            rects.back().bottom = y + 1;
        } else {
            rects.push_back(RECT{span.Left, y, span.Right, y + 1});
        }
    }
    if (rects.empty()) return CreateRectRgn(0, 0, 0, 0);
    std::vector<char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = static_cast<DWORD>(rects.size());
    data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    // Rows run downwards, so the first top and last bottom already bound the region; left and
    // right have to be searched.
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
    if (b <= 0) return 0;
    // The ellipse equation solved for x. Beyond the ellipse t is negative and the width is 0,
    // which also keeps sqrt from a negative argument.
    const double t = 1.0 - (dy * dy) / (b * b);
    return t > 0 ? a * std::sqrt(t) : 0;
}

// A rectangle (right and bottom exclusive) whose corners are quarters of a cornerWidth x
// cornerHeight ellipse (clamped to the rectangle); each pixel row keeps the pixels whose centres
// lie inside the outline. A corner ellipse as large as the rectangle gives the ellipse itself.
HRGN RoundedRegion(const TRect& rect, int cornerWidth, int cornerHeight) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return CreateRectRgn(0, 0, 0, 0);
    // Clamping keeps each radius within half the rectangle, so at most one of the two corner bands
    // below can hold a row.
    const double a = std::clamp(cornerWidth, 0, width) / 2.0;
    const double b = std::clamp(cornerHeight, 0, height) / 2.0;
    std::vector<TRowSpan> rows;
    rows.reserve(std::size_t(height));
    for (int row = 0; row < height; ++row) {
        const double centre = row + 0.5;
        // Distance into the top or bottom corner band, measured from the corner ellipse's centre.
        double dy = 0;
        if (centre < b) dy = b - centre;
        if (centre > height - b) dy = centre - (height - b);
        // With a corner ellipse of 10 x 10, a and b are 5. Row 0 has dy 4.5 and half width 2.18,
        // so the inset 2.82 rounds to 3 pixels per side; row 4 has dy 0.5 and an inset that rounds
        // to 0.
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
    // The setters and both Assign overloads write through here, so copying a whole shape calls
    // OnChange once, and not at all when nothing differs.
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

void TSkinFormShape::Assign(const TPersistent* source) {
    if (const auto* shape = dynamic_cast<const TSkinFormShape*>(source)) {
        Change(shape->m_shapeType, shape->m_value1, shape->m_value2);
        return;
    }
    TPersistent::Assign(source);
}

void TSkinFormShape::Assign(const TSkinControlShape& shape) {
    Change(shape.Type, shape.Width, shape.Height);
}

HRGN TSkinFormShape::CreateRegion(int width, int height, TSkinItemState* state) const {
    const TRect whole{0, 0, width + 1, height + 1};
    switch (m_shapeType) {
        case fstRect:
            return CreateRectRgn(whole.left, whole.top, whole.right, whole.bottom);
        case fstRoundRect:
            return RoundedRegion(whole, m_value1, m_value2);
        case fstEllipse:
            return RoundedRegion(whole, whole.right, whole.bottom);
        case fstAuto:
            return state ? state->CreateRegion(width, height) : nullptr;
        case fstNormal:
            break;
    }
    return nullptr;
}

// --- TExtendFrame ---

void TExtendFrame::SetSides(int left, int top, int right, int bottom) {
    if (left == m_left && top == m_top && right == m_right && bottom == m_bottom) return;
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    if (OnChange) OnChange();
}

void TExtendFrame::Assign(const TPersistent* source) {
    if (const auto* frame = dynamic_cast<const TExtendFrame*>(source)) {
        SetSides(frame->m_left, frame->m_top, frame->m_right, frame->m_bottom);
        return;
    }
    TPersistent::Assign(source);
}

void TExtendFrame::Assign(const TBorderMargins& padding) {
    SetSides(padding.Left, padding.Top, padding.Right, padding.Bottom);
}

TRect TExtendFrame::Inner(const TRect& rect) const {
    // Sides 4, 20, 4, 4 turn 0, 0, 100, 50 into 4, 20, 96, 46. The -1 of a whole-area frame gets
    // no special treatment and would move that side outwards, so test Whole() first.
    const TRect inner{rect.left + m_left, rect.top + m_top, rect.right - m_right,
                      rect.bottom - m_bottom};
    if (inner.right <= inner.left || inner.bottom <= inner.top) return TRect{0, 0, 0, 0};
    return inner;
}

// --- the form-file search ---

QString ReadFormFiles(TComponent* instance, const QMetaObject* stopClass,
                      const QString& programFolder) {
    const QString base =
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    QString fileName;
    // Files on disk come first, so they override the compiled-in copy.
    for (const QString& folder :
         {base, base + QStringLiteral("/xforms"), QStringLiteral(":/xforms")}) {
        if (InitInheritedXForm(instance, stopClass, folder, fileName)) return fileName;
    }
    throw EResNotFound(Format(u"Resource %s not found", {instance->ClassName()}));
}

void RegisterSkinFormClasses() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterClasses(
            {ClassOf<TSkinFormShape>(), ClassOf<TExtendFrame>(), ClassOf<TSkinFrame>()});
    });
}

// --- TSkinFrame ---

TSkinFrame::TSkinFrame(TComponent* owner) : TFrame(owner), m_canvas(std::make_unique<TCanvas>()) {
    // A frame can be created before RegisterControlClasses has run; the once flag makes the repeat
    // calls cheap.
    RegisterSkinFormClasses();
    m_skinPart.Init(this);
    if (TKQSkinEngine* engine = SkinEngine()) engine->AddListener(&TSkinFrame::SkinChanged, this);
}

TSkinFrame::~TSkinFrame() {
    // Function and object must match the pair given to AddListener. A listener left behind would
    // be called with a destroyed frame.
    if (TKQSkinEngine* engine = SkinEngine())
        engine->RemoveListener(&TSkinFrame::SkinChanged, this);
}

void TSkinFrame::AfterConstruction() {
    if (m_constructed) return;
    // Set before the read, so a second call returns at once even if the read threw.
    m_constructed = true;
    // metaObject() is virtual and names the derived class only once that class's constructor runs,
    // which is why this is a second step. A plain TSkinFrame reads no files.
    if (metaObject() != &TSkinFrame::staticMetaObject) {
        ReadFormFiles(this, &TSkinFrame::staticMetaObject);
    }
}

void TSkinFrame::SkinChanged(TObject* owner, TKQSkinEngine*, int stage) {
    if (stage == 1) BroadcastSkinChanged(static_cast<TSkinFrame*>(owner));
}

void TSkinFrame::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skinPart.SetSkinName(value);
    ResolveSkinPart();
}

// A frame without an item name has no part (the engine would answer its "Default" item).
void TSkinFrame::ResolveSkinPart() {
    if (m_skinPart.ItemName.isEmpty()) {
        m_skinPart.Part = nullptr;
        Invalidate();
        return;
    }
    m_skinPart.ResolvePart();
}

void TSkinFrame::CMSkinChanged(TMessage&) {
    ResolveSkinPart();
}

void TSkinFrame::PaintWindow(HDC dc) {
    TCanvas& canvas = *m_canvas;
    canvas.Lock();
    canvas.SetHandle(dc);
    // The destructor resets the canvas even if painting throws: the handle is dropped while the
    // lock is still held, then the lock is released.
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
    // A non-zero result tells the system that the background is already erased.
    message.Result = 1;
}
