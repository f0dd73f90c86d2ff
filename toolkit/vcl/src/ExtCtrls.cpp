/*
 * Implements a bevelled panel, a box painted by its event handler and a picture control. The
 * property setters share one pattern: an unchanged value returns early, a change that affects the
 * panel's frame realigns its children and repaints, and other changes only repaint. TPanel's
 * FrameWidth and Paint have to agree on the frame, since children are laid out by the first and
 * the frame is drawn by the second. TImage works out its drawing rectangle afresh in DestRect at
 * each paint.
 */
#include "vcl/ExtCtrls.h"

#include <algorithm>

#include "ClassicPaint.h"
#include "StockText.h"

// ---- TPanel ----

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelInner(TPanelBevel value) {
    if (m_bevelInner == value) return;
    m_bevelInner = value;
    FrameChanged();
}

void TPanel::SetBevelOuter(TPanelBevel value) {
    if (m_bevelOuter == value) return;
    m_bevelOuter = value;
    FrameChanged();
}

void TPanel::SetBevelWidth(int value) {
    // Clamped before the comparison, so setting 0 on a panel whose width is 1 counts as no change.
    // A bevel is switched off with bvNone, not with a zero width.
    value = std::max(value, 1);
    if (m_bevelWidth == value) return;
    m_bevelWidth = value;
    FrameChanged();
}

void TPanel::SetBorderWidth(int value) {
    value = std::max(value, 0);
    if (m_borderWidth == value) return;
    m_borderWidth = value;
    FrameChanged();
}

void TPanel::SetAlignment(TAlignment value) {
    if (m_alignment == value) return;
    m_alignment = value;
    // The caption's alignment does not move the client area, so no realign is needed.
    Invalidate();
}

void TPanel::FrameChanged() {
    // The frame's width decides where aligned children may go, so they are laid out again before
    // the repaint.
    Realign();
    Invalidate();
}

int TPanel::FrameWidth() const {
    // With a border of 2 and both bevels on at width 1, each side loses 4 pixels.
    int width = m_borderWidth;
    if (m_bevelOuter != bvNone) width += m_bevelWidth;
    if (m_bevelInner != bvNone) width += m_bevelWidth;
    return width;
}

void TPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    const int frame = FrameWidth();
    rect = TRect{rect.left + frame, rect.top + frame, rect.right - frame, rect.bottom - frame};
}

void TPanel::Paint() {
    const HDC dc = Canvas()->Handle();
    const COLORREF face = ColorRef(Color());
    const auto bevel = [&](TRect& rect, TPanelBevel kind) {
        if (kind == bvNone) return;
        COLORREF topLeft = GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF bottomRight = GetSysColor(COLOR_BTNSHADOW);
        if (kind == bvLowered) std::swap(topLeft, bottomRight);
        // Both edges in the face colour: bvSpace takes up a bevel's width without showing one.
        if (kind == bvSpace) topLeft = bottomRight = face;
        classic::Frame3D(dc, rect, topLeft, bottomRight, m_bevelWidth);
    };
    TRect rect = ClientRect();
    // Drawn from the outside in: outer bevel, border, inner bevel, then the face and the caption.
    bevel(rect, m_bevelOuter);
    classic::Frame3D(dc, rect, face, face, m_borderWidth);
    bevel(rect, m_bevelInner);
    if (!Transparent()) classic::FillSolid(dc, rect, face);
    stocktext::Draw(dc, Font()->Handle(), Caption(), rect,
                    DT_SINGLELINE | DT_VCENTER | stocktext::AlignmentFlags(m_alignment),
                    ColorRef(Font()->Color()), Enabled());
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 105, 105);
}

// OnPaint starts with the box's font and colour on the canvas.
void TPaintBox::Paint() {
    Canvas()->Font().Assign(Font());
    Canvas()->Brush().SetColor(Color());
    if (OnPaint) OnPaint(this);
}

// ---- TImage ----

TImage::TImage(TComponent* owner)
    : TGraphicControl(owner), m_picture(std::make_unique<TPicture>()) {
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() = default;

void TImage::PictureChanged() {
    // The new size comes first, so the repaint already uses it.
    if (AutoSize()) AdjustSize();
    Invalidate();
}

void TImage::SetOption(bool& option, bool value) {
    if (option == value) return;
    option = value;
    Invalidate();
}

void TImage::SetStretch(bool value) {
    SetOption(m_stretch, value);
}

void TImage::SetCenter(bool value) {
    SetOption(m_center, value);
}

void TImage::SetProportional(bool value) {
    SetOption(m_proportional, value);
}

TRect PlacePicture(int width, int height, int clientWidth, int clientHeight, bool center) {
    if (!center) return TRect{0, 0, width, height};
    // A picture larger than the client area gets a negative offset and is cut equally on both
    // sides: 140 wide in 100 starts at -20.
    const int dx = (clientWidth - width) / 2;
    const int dy = (clientHeight - height) / 2;
    return TRect{dx, dy, dx + width, dy + height};
}

TRect TImage::DestRect() const {
    int width = m_picture->Width();
    int height = m_picture->Height();
    const int clientWidth = ClientWidth();
    const int clientHeight = ClientHeight();
    const bool tooLarge = width > clientWidth || height > clientHeight;
    // Proportional alone only shrinks a picture that does not fit; with stretch it enlarges small
    // ones too.
    if (m_stretch || (m_proportional && tooLarge)) {
        // An empty picture must not reach the division below.
        if (m_proportional && width > 0 && height > 0) {
            const double aspect = double(width) / double(height);
            width = clientWidth;
            // Fits the width first, then the height if that came out too tall. In a 105 by 105
            // box, a 200 by 100 picture becomes 105 by 52; a 100 by 200 one would be 210 tall, so
            // it becomes 52 by 105.
            height = int(clientWidth / aspect);
            if (height > clientHeight) {
                height = clientHeight;
                width = int(clientHeight * aspect);
            }
        } else {
            width = clientWidth;
            height = clientHeight;
        }
    }
    return PlacePicture(width, height, clientWidth, clientHeight, m_center);
}

void TImage::Paint() {
    TGraphic* graphic = m_picture->Graphic();
    if (!graphic || graphic->Empty()) return;
    // Set at each paint, because the picture's graphic may have been replaced since the last one.
    graphic->SetTransparent(Transparent());
    Canvas()->StretchDraw(DestRect(), graphic);
}

bool TImage::CanAutoSize(int& width, int& height) {
    // Without a picture the control keeps its size instead of collapsing to nothing.
    if (m_picture->Width() <= 0 || m_picture->Height() <= 0) return false;
    width = m_picture->Width();
    height = m_picture->Height();
    return true;
}
