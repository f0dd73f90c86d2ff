// TGaugeBar: the skinned horizontal gauge on the output page's DVD tab showing how much of a
// single-layer (D5, 4700 MB) or dual-layer (D9, 8500 MB) disc the expected output fills: a scale
// of ticks labelled in MB and GB, a bar up to the expected size and a second bar, in another
// colour, for the part that does not fit on the disc. The page sets VideoSize and GaugeMode
// whenever they change.
//
// Pictures come from the skin item SkinName ("GaugeBar", or "Item(N)" for parts N to N + 2):
// part 0 the background, part 1 the bar, part 2 the part beyond the capacity; a missing part
// falls back to BackColor, BarColor or OutSizeColor.
//
// The scale arithmetic is a pure function (GaugeScale) so that tests and tools see the very
// numbers the control paints. A gauge so narrow that even a step past the full scale is below
// 12 pixels apart shows only the tick at 0; a gauge 0 pixels wide has no ticks.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"

namespace GaugeBarTypes {
Q_NAMESPACE

// The disc type the gauge measures against.
enum TGaugeMode { gmD5, gmD9 };
Q_ENUM_NS(TGaugeMode)

}  // namespace GaugeBarTypes

using GaugeBarTypes::TGaugeMode;
using enum GaugeBarTypes::TGaugeMode;

// The capacity of a disc type in MB (1000-based).
std::int32_t GaugeCapacity(TGaugeMode mode);

// One tick of the scale: its pixel position, its value in MB and whether it is long (labelled
// unless it is the first one or its label would leave the control).
struct TGaugeTick {
    std::int32_t X = 0;
    std::int32_t Value = 0;
    bool Long = false;
    bool operator==(const TGaugeTick&) const = default;
};

// The scale and bars of a gauge `width` pixels wide.
struct TGaugeScale {
    std::int32_t FullScale = 0;  // max(capacity, video size) in MB
    std::int32_t Step = 0;       // MB between ticks
    std::int32_t Steps = 0;      // steps that fit the full scale
    std::int32_t Spacing = 0;    // pixels between ticks
    std::vector<TGaugeTick> Ticks;
    // Right ends of the bar (from 0) and of the out-of-size bar (from BarEnd); each empty when
    // its end is not past its start.
    std::int32_t BarEnd = 0;
    std::int32_t OutSizeEnd = 0;
};
TGaugeScale GaugeScale(std::int32_t width, TGaugeMode mode, std::int32_t videoSize);

// A tick's label: "%.2fGB" of value / 1000 from 1000 MB up, else "%dMB", in the C locale.
QString GaugeLabel(std::int32_t value);

class TGaugeBar : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(int VideoSize READ VideoSize WRITE SetVideoSize)
    Q_PROPERTY(GaugeBarTypes::TGaugeMode GaugeMode READ GaugeMode WRITE SetGaugeMode)
    Q_PROPERTY(TColor LineColor READ LineColor WRITE SetLineColor)
    Q_PROPERTY(TColor TextColor READ TextColor WRITE SetTextColor)
    Q_PROPERTY(TColor BackColor READ BackColor WRITE SetBackColor)
    Q_PROPERTY(TColor BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(TColor OutSizeColor READ OutSizeColor WRITE SetOutSizeColor)
public:
    static inline const QString kDefaultSkinName = QStringLiteral("GaugeBar");

    // 200 x 24, D5, size 0, the "GaugeBar" item.
    explicit TGaugeBar(TComponent* owner);

    QString SkinName() const { return m_skin.GetSkinName(); }
    // A different name looks the item up again and repaints.
    void SetSkinName(const QString& value);
    // Stored when the item is not "GaugeBar" or a part id is given.
    Q_INVOKABLE bool IsSkinNameStored() const;
    int VideoSize() const { return m_videoSize; }
    void SetVideoSize(int value);
    TGaugeMode GaugeMode() const { return m_mode; }
    void SetGaugeMode(TGaugeMode value);
    TColor LineColor() const { return m_lineColor; }
    void SetLineColor(TColor value) { SetColorValue(m_lineColor, value); }
    TColor TextColor() const { return m_textColor; }
    void SetTextColor(TColor value) { SetColorValue(m_textColor, value); }
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor value) { SetColorValue(m_backColor, value); }
    TColor BarColor() const { return m_barColor; }
    void SetBarColor(TColor value) { SetColorValue(m_barColor, value); }
    TColor OutSizeColor() const { return m_outSizeColor; }
    void SetOutSizeColor(TColor value) { SetColorValue(m_outSizeColor, value); }

    // The scale as last computed for the client width.
    const TGaugeScale& Scale() const { return m_scale; }
    // Looks the three parts up again and repaints.
    void LoadSkin();
    void Loaded() override;

protected:
    void Paint() override;
    void Resize() override;
    void Dispatch(TMessage& message) override;

private:
    void SetColorValue(TColor& field, TColor value);
    void Rescale();
    // Part `index` (0-2) over `rect` when the skin gives it; false otherwise.
    bool DrawPart(int index, const TRect& rect);

    TControlSkinPart m_skin;
    std::int32_t m_videoSize = 0;
    TGaugeMode m_mode = gmD5;
    TColor m_lineColor = 0xFFFFFF;
    TColor m_textColor = 0xFFFFFF;
    TColor m_backColor = 0x000000;
    TColor m_barColor = 0x008000;
    TColor m_outSizeColor = 0x0000FF;
    TGaugeScale m_scale;
};

// Makes TGaugeBar known to form files.
void RegisterGaugeBar();
