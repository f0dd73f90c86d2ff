/*
 * Builds known pictures, runs plug-in effects on them and compares raw byte snapshots of the
 * frame. The fixture opens its module in SetUp, Run draws through the record found by name, and
 * TitleAt gives the bytes to expect from an opaque title. That reference is worked out pixel by
 * pixel, without the covered-area and blending code, so a mistake there cannot hide in both
 * results.
 */
#include "CaptionFxFixtures.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace fxtest {

OwnedPicture SolidPicture(INT width, INT height, Bgra colour) {
    OwnedPicture picture(PixCreate());
    PixSetSize(picture.get(), width, height, 32);
    // Packed as 0xAARRGGBB, which little-endian memory holds as the bytes B, G, R, A.
    PixFill(picture.get(),
            (DWORD{colour.a} << 24) | (DWORD{colour.r} << 16) | (DWORD{colour.g} << 8) | colour.b);
    return picture;
}

OwnedPicture PatternPicture(INT width, INT height) {
    OwnedPicture picture = SolidPicture(width, height, {});
    // The casts wrap at 256, but a step in x still changes blue by 7 and a step in row changes
    // green by 13, so adjacent pixels differ. Column 2 of row 1 becomes {15, 15, 12, 255}.
    for (INT row = 0; row < height; ++row)
        for (INT x = 0; x < width; ++x)
            SetPixel(picture.get(), x, row,
                     {static_cast<BYTE>(x * 7 + 1), static_cast<BYTE>(row * 13 + 2),
                      static_cast<BYTE>((x + row) * 3 + 3), 255});
    return picture;
}

PictureView View(PixImage* image) {
    PictureView view;
    // The result is ignored: a refused picture gives the default view with null pixels and zero
    // size, so PixelAt and SetPixel need a valid 32-bit picture and a position inside it.
    ViewPicture(image, view);
    return view;
}

Bgra PixelAt(PixImage* image, INT x, INT row) {
    const BYTE* p = View(image).Row(row) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

void SetPixel(PixImage* image, INT x, INT row, Bgra colour) {
    BYTE* p = View(image).Row(row) + 4 * x;
    p[0] = colour.b, p[1] = colour.g, p[2] = colour.r, p[3] = colour.a;
}

std::vector<BYTE> Bytes(PixImage* image) {
    const PictureView view = View(image);
    // Copies whole strides, including any padding after the pixels. The braces select the
    // iterator-range constructor, because pointers do not convert to BYTE.
    return {view.pixels, view.pixels + view.stride * view.height};
}

std::vector<BYTE> WithOpaqueTitle(PixImage* before, PixImage* title, INT x, INT y) {
    std::vector<BYTE> bytes = Bytes(before);
    const PictureView frame = View(before), titleView = View(title);
    for (INT k = 0; k < titleView.height; ++k)
        for (INT c = 0; c < titleView.width; ++c) {
            // 64-bit arithmetic keeps positions near the INT limits from overflowing before the
            // bounds test.
            const long long row = static_cast<long long>(y) - k,
                            column = static_cast<long long>(x) + c;
            if (row < 0 || row >= frame.height || column < 0 || column >= frame.width) continue;
            std::memcpy(&bytes[row * frame.stride + 4 * column], titleView.Row(k) + 4 * c, 4);
        }
    return bytes;
}

ChangedArea FindChanges(const std::vector<BYTE>& before, const std::vector<BYTE>& after,
                        INT width) {
    ChangedArea area;
    for (std::size_t i = 0; i < before.size() && i < after.size(); i += 4) {
        if (std::memcmp(&before[i], &after[i], 4) == 0) continue;
        // Takes rows to be exactly 4 * width bytes, without padding. For width 200, byte offset
        // 1640 is pixel 410, which is column 10 of row 2.
        const INT pixel = static_cast<INT>(i / 4), x = pixel % width, row = pixel / width;
        // The first difference sets all four edges; starting from the default zeros, the minimum
        // for left and bottom would stay at 0.
        if (area.count++ == 0) {
            area.left = area.right = x;
            area.bottom = area.top = row;
        }
        area.left = std::min(area.left, x), area.right = std::max(area.right, x);
        area.bottom = std::min(area.bottom, row), area.top = std::max(area.top, row);
    }
    return area;
}

EffectParam Param(double ratio, double effectIn, double effectOut, INT angle, INT posX, INT posY) {
    EffectParam param{};
    param.ImagePosX = posX;
    param.ImagePosY = posY;
    param.ImageAngle = angle;
    param.Ratio = ratio;
    param.EffectIn = effectIn;
    param.EffectOut = effectOut;
    return param;
}

EffectTest::EffectTest(const char* module, Bgra background)
    : m_module(module),
      m_background(background),
      m_frame(SolidPicture(kW, kH, background)),
      m_title(PatternPicture(40, 10)) {}

// The module is opened here and not in the constructor because a fatal gtest assertion returns
// from its function, which a constructor does not allow. A failure here also keeps the test body
// from running.
void EffectTest::SetUp() {
    ASSERT_TRUE(m_plugin.Open(m_module)) << m_plugin.Error();
}

std::vector<BYTE> EffectTest::Run(const std::u16string& name, const EffectParam& param) {
    const CaptionEffectInfo* record = m_plugin.Find(name);
    EXPECT_NE(record, nullptr);
    // Draws on the fixture's one frame without resetting it, so a second Run in the same test
    // draws over the first result. A missing record fails the test and leaves the frame unchanged.
    if (record) record->Effect(m_frame.get(), m_title.get(), &param);
    return Bytes(m_frame.get());
}

std::vector<BYTE> EffectTest::TitleAt(INT x, INT y) {
    // A fresh background frame keeps the expected bytes independent of what Run has already drawn
    // on m_frame.
    const OwnedPicture untouched = SolidPicture(kW, kH, m_background);
    return WithOpaqueTitle(untouched.get(), m_title.get(), x, y);
}

void ExpectRecordTable(const CCaptionPlugin& plugin, const char* type,
                       std::span<const ExpectedRecord> records) {
    EXPECT_STREQ(plugin.Type(), type);
    // Must be fatal, since the loop below indexes both tables by the same count. The expected
    // table must not be empty, as its last entry is read at the end.
    ASSERT_EQ(plugin.Records().size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const CaptionEffectInfo& record = plugin.Records()[i];
        const std::u16string name = records[i].name;
        EXPECT_EQ(std::u16string(record.Name), name) << i;
        EXPECT_EQ(record.EffectID, records[i].id) << i;
        EXPECT_EQ(record.Flag, records[i].flag) << i;
        EXPECT_EQ(record.Reserved, 0u) << i;
        EXPECT_NE(record.Effect, nullptr) << i;
        // Checks each unit after the name up to the fixed length, so leftovers behind the
        // terminator are noticed too.
        for (std::size_t k = name.size(); k < kCaptionEffectNameLength; ++k)
            EXPECT_EQ(record.Name[k], 0) << i;
    }
    const GetCaptionInfoProc info = plugin.InfoProc();
    const INT count = static_cast<INT>(records.size());
    EXPECT_EQ(info(-1), nullptr);
    EXPECT_EQ(info(count), nullptr);
    ASSERT_NE(info(count - 1), nullptr);
    EXPECT_EQ(std::u16string(info(count - 1)->Name), records.back().name);
}

void DrawHostileParams(const CCaptionPlugin& plugin, PixImage* frame, PixImage* title) {
    // Drawing accumulates on one frame and no pixels are compared; the check is that each call
    // returns.
    for (const CaptionEffectInfo& record : plugin.Records())
        for (const EffectParam& param : HostileParams()) record.Effect(frame, title, &param);
}

std::vector<EffectParam> HostileParams() {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr INT kMin = std::numeric_limits<INT>::min(), kMax = std::numeric_limits<INT>::max();
    // In WeighEffect, shares of 300 give a = 3, so ratio 0.2 enters with weight 0.2 / 3. Shares of
    // 1e-300 make 1 - b round to 1, so ratio 0.99 rests.
    return {Param(0.5, 30, 30, kMin),
            Param(0.5, 30, 30, kMax),
            Param(0.5, 30, 30, -361),
            Param(0.5, 30, 30, 0, kMin, kMax),
            Param(0.5, 30, 30, 0, kMax, kMin),
            Param(0.5, 30, 30, 0, 1000, -1000),
            Param(-3),
            Param(7),
            Param(kNaN),
            Param(kInf),
            Param(-kInf),
            Param(0.5, kNaN, kNaN),
            Param(0.5, kInf, kInf),
            Param(0.5, -kInf, -30),
            Param(0.99, 1e-300, 1e-300),
            Param(0.2, 300, 300)};
}

}  // namespace fxtest
