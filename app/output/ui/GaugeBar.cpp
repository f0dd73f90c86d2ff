/*
 * Draws a horizontal capacity gauge: a bar for the used part, a second one for what exceeds the
 * capacity, and a ruler of ticks with size labels. GaugeScale does the arithmetic apart from the
 * control and returns pixel positions; Rescale keeps its result in m_scale, and Paint reads that
 * without computing sizes again. So a change of client width, mode or video size has to go through
 * Rescale, while a new skin or colour needs just a repaint. Skin parts are tried first, with plain
 * fills as the fallback.
 */
#include "output/ui/GaugeBar.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

// Ticks closer than this are spread by doubling the step.
constexpr std::int64_t kMinTickSpacing = 12;
constexpr std::int32_t kFirstStep = 500;
// A long tick is drawn once the spacing summed since the last one exceeds this.
constexpr std::int32_t kLongTickDistance = 40;
constexpr int kShortTick = 4;
constexpr int kLongTick = 9;
// The labels lie between this far from the top and kLabelBottom above the bottom.
constexpr int kLabelTop = 9;
constexpr int kLabelBottom = 2;

// numerator / denominator rounded to the nearest integer, halves to even (both positive).
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t twice = 2 * (numerator % denominator);
    // A tie goes to the even neighbour: 5 / 2 stays 2, while 7 / 2 has the odd quotient 3 and
    // becomes 4.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) return quotient + 1;
    return quotient;
}

std::int64_t CeilQuotient(std::int64_t numerator, std::int64_t denominator) {
    return (numerator + denominator - 1) / denominator;
}

// floor(width x steps x step / full scale / steps), 0 without steps.
std::int32_t TickSpacing(std::int64_t width, std::int64_t fullScale, std::int64_t step,
                         std::int64_t steps) {
    // steps cancels out of the quotient, which leaves floor(width x step / full scale), but 0
    // steps would divide by zero.
    if (steps <= 0) return 0;
    return std::int32_t(width * steps * step / (fullScale * steps));
}

}  // namespace

// The capacity is in the unit that GaugeLabel prints as MB.
std::int32_t GaugeCapacity(TGaugeMode mode) {
    return mode == gmD9 ? 8500 : 4700;
}

TGaugeScale GaugeScale(std::int32_t width, TGaugeMode mode, std::int32_t videoSize) {
    TGaugeScale scale;
    const std::int32_t capacity = GaugeCapacity(mode);
    scale.FullScale = std::max(capacity, videoSize);
    width = std::max(width, 0);

    // The step doubles until ticks are far enough apart; past the full scale no step is left
    // to place, and only the tick at 0 remains.
    std::int64_t step = kFirstStep;
    std::int64_t steps = scale.FullScale / step;
    std::int32_t spacing = TickSpacing(width, scale.FullScale, step, steps);
    // Width 200 with capacity 4700 and no video keeps step 500: 9 steps, floor(200 x 500 / 4700) =
    // 21 pixels apart. Width 20 gives 2, 4, 8 and then 17 pixels, so its step ends at 4000.
    while (spacing < kMinTickSpacing && steps > 0) {
        step *= 2;
        steps = scale.FullScale / step;
        spacing = TickSpacing(width, scale.FullScale, step, steps);
    }
    scale.Step = std::int32_t(step);
    scale.Steps = std::int32_t(steps);
    scale.Spacing = spacing;

    if (width > 0) {
        if (steps == 0) {
            scale.Ticks.push_back({0, 0, true});
        } else {
            // Flooring the spacing loses pixels, and extra counts those missing at the last step.
            // In the 200 pixel example the steps should end at 191, but 9 x 21 = 189, so 2 pixels
            // are handed out: the first two ticks after 0 land on 22 and 44, the next on 65.
            const std::int64_t span =
                RoundedQuotient(std::int64_t(width) * steps * step, scale.FullScale);
            // The loop above leaves steps above 0 only with a spacing of at least kMinTickSpacing,
            // so this cannot divide by zero.
            std::int64_t extra = span % spacing;
            std::int64_t x = 0;
            std::int64_t value = 0;
            std::int32_t sum = 0;
            while (x < width) {
                if (extra > 0 && x != 0) {
                    ++x;
                    --extra;
                }
                bool isLong = scale.Ticks.empty();
                if (!isLong) {
                    // With a spacing of 21 the sum reaches 42 at every second tick, which makes
                    // 1000, 2000, 3000 and 4000 long. The one-pixel corrections are not counted.
                    sum += spacing;
                    if (sum > kLongTickDistance) {
                        isLong = true;
                        sum = 0;
                    }
                }
                scale.Ticks.push_back({std::int32_t(x), std::int32_t(value), isLong});
                x += spacing;
                value += step;
            }
        }
    }

    if (videoSize > capacity) {
        // The bar ends where the capacity lies on a scale stretched to the video size: 4700 of
        // 9400 on 200 pixels gives 100, plus 1. Just above the capacity this can pass width; the
        // overflow rectangle is then empty and Paint skips it.
        scale.BarEnd = std::int32_t(CeilQuotient(std::int64_t(capacity) * width, videoSize) + 1);
        scale.OutSizeEnd = width;
    } else {
        // A size of 0 or less still gives 1, a bar one pixel wide. OutSizeEnd equal to BarEnd
        // means no overflow.
        scale.BarEnd =
            std::int32_t(CeilQuotient(std::int64_t(width) * std::max(videoSize, 0), capacity) + 1);
        scale.OutSizeEnd = scale.BarEnd;
    }
    return scale;
}

QString GaugeLabel(std::int32_t value) {
    // snprintf formats in the C locale unless the program changed LC_NUMERIC; the decimal
    // separator is pinned here anyway.
    std::array<char, 32> text{};
    if (value >= 1000) {
        // 1994 prints as 1.99GB and 1995 rounds up to 2.00GB; a GB counts as 1000 MB here.
        const std::int32_t hundredths = (value + 5) / 10;
        std::snprintf(text.data(), text.size(), "%d.%02dGB", hundredths / 100, hundredths % 100);
    } else {
        std::snprintf(text.data(), text.size(), "%dMB", value);
    }
    return QString::fromLatin1(text.data());
}

TGaugeBar::TGaugeBar(TComponent* owner) : TGraphicControl(owner) {
    m_skin.Init(this);
    m_skin.SetSkinName(kDefaultSkinName);
    SetBounds(Left(), Top(), 200, 24);
    m_skin.ResolvePart();
    Rescale();
}

void TGaugeBar::SetSkinName(const QString& value) {
    if (value == SkinName()) return;
    m_skin.SetSkinName(value);
    LoadSkin();
}

bool TGaugeBar::IsSkinNameStored() const {
    return m_skin.ItemName.compare(kDefaultSkinName, Qt::CaseInsensitive) != 0 ||
           m_skin.PartId != 0;
}

void TGaugeBar::SetVideoSize(int value) {
    if (value == m_videoSize) return;
    m_videoSize = value;
    Rescale();
}

void TGaugeBar::SetGaugeMode(TGaugeMode value) {
    if (value == m_mode) return;
    m_mode = value;
    Rescale();
}

void TGaugeBar::SetColorValue(TColor& field, TColor value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TGaugeBar::LoadSkin() {
    m_skin.ResolvePart();
    Invalidate();
}

void TGaugeBar::Loaded() {
    TGraphicControl::Loaded();
    LoadSkin();
    // The form's bounds were set while loading, when no resize is reported.
    Rescale();
}

void TGaugeBar::Resize() {
    TGraphicControl::Resize();
    Rescale();
}

void TGaugeBar::Dispatch(TMessage& message) {
    TGraphicControl::Dispatch(message);
    if (message.Family == mfToolkit && message.Msg == CM_SKINCHANGED) LoadSkin();
}

void TGaugeBar::Rescale() {
    m_scale = GaugeScale(ClientRect().right, m_mode, m_videoSize);
    Invalidate();
}

// Paints the skin part that lies index places after m_skin.PartId and tells whether it did. A
// missing engine, name, part or state, or a failed draw, gives false, and Paint then fills the
// rectangle with its own colour.
bool TGaugeBar::DrawPart(int index, const TRect& rect) {
    TKQSkinEngine* engine = SkinEngine();
    if (engine == nullptr || m_skin.ItemName.isEmpty()) return false;
    TSkinItemPart* part = engine->FindPart(m_skin.ItemName, m_skin.PartId + index);
    TSkinItemState* state = part != nullptr ? part->GetState(0) : nullptr;
    return state != nullptr && state->Draw(Canvas(), rect);
}

void TGaugeBar::Paint() {
    TCanvas* canvas = Canvas();
    const TRect client = ClientRect();
    if (!DrawPart(0, client)) {
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(m_backColor);
        canvas->FillRect(client);
    }
    const struct {
        int part;
        TRect rect;
        TColor color;
    } bars[] = {{1, TRect{0, 0, m_scale.BarEnd, client.bottom}, m_barColor},
                {2, TRect{m_scale.BarEnd, 0, m_scale.OutSizeEnd, client.bottom}, m_outSizeColor}};
    for (const auto& bar : bars) {
        if (bar.rect.right <= bar.rect.left || bar.rect.bottom <= bar.rect.top) continue;
        if (DrawPart(bar.part, bar.rect)) continue;
        canvas->Brush().SetStyle(bsSolid);
        canvas->Brush().SetColor(bar.color);
        canvas->FillRect(bar.rect);
    }

    canvas->Pen().SetColor(m_lineColor);
    canvas->Pen().SetStyle(psSolid);
    canvas->Pen().SetWidth(1);
    canvas->Font().Assign(Font());
    // The text colour has to follow Assign, which brings the control font's own colour. The clear
    // brush set next keeps the labels from painting a box over the bar.
    canvas->Font().SetColor(m_textColor);
    canvas->Brush().SetStyle(bsClear);
    for (std::size_t i = 0; i < m_scale.Ticks.size(); ++i) {
        const TGaugeTick& tick = m_scale.Ticks[i];
        canvas->MoveTo(tick.X, 0);
        canvas->LineTo(tick.X, tick.Long ? kLongTick : kShortTick);
        if (!tick.Long || i == 0) continue;
        const QString label = GaugeLabel(tick.Value);
        const TSize extent = canvas->TextExtent(label);
        const int left = tick.X - extent.cx / 2;
        // A label that would touch either side is dropped whole rather than clipped.
        if (left <= 0 || left + extent.cx >= client.right) continue;
        // Centred in the space left: a client 24 high and text 13 high give 9 + (24 - 2 - 9 - 13)
        // / 2 = 9.
        const int top = kLabelTop + (client.bottom - kLabelBottom - kLabelTop - extent.cy) / 2;
        canvas->TextOut(left, top, label);
    }
}

void RegisterGaugeBar() {
    RegisterClass(ClassOf<TGaugeBar>());
}
