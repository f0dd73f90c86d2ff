// The render cache of image states against the direct drawing it stands in for: random images,
// margins, target sizes (shrinking too), modes, keys, grey states, 24- and 32-bit targets with
// random backgrounds and clips (the context's and the drawing's own, empty ones too), drawn again
// and again, must give the same bytes as the nine-slice drawn cell by cell, also after the shared
// image changes.
#include "kqcontrols/KQSkinCache.h"

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQSkinDraw.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "testsupport/OffscreenGui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kKey = 0xFF00FF;  // fuchsia as pixel bytes B, G, R

int BytesOf(TBitmap& bitmap) {
    return bitmap.PixelFormat() == pf32bit ? 4 : 3;
}

std::vector<std::uint8_t> Bytes(TBitmap& bitmap) {
    std::vector<std::uint8_t> bytes;
    const int rowBytes = bitmap.Width() * BytesOf(bitmap);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

void Fill(TBitmap& bitmap, std::mt19937& random, bool keyed, bool alpha) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        auto* row = static_cast<std::uint8_t*>(bitmap.ScanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x) {
            std::uint32_t value = random();
            if (keyed && random() % 4 == 0) value = (value & 0xFF000000u) | kKey;
            if (alpha && random() % 3 == 0)
                value = (value & 0xFFFFFF) | (random() % 2 ? 0 : 0xFF) << 24;
            std::memcpy(row + x * BytesOf(bitmap), &value, std::size_t(BytesOf(bitmap)));
        }
    }
}

std::unique_ptr<TBitmap> NewBitmap(int width, int height, TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    return bitmap;
}

// What the state's Draw did before the cache, for every piece: the stretched or centred image
// through DrawSkinBitmapHandle, from a grey copy for the disabled state, clipped to `clip` when
// one is given.
bool DrawDirect(TSkinItemState& state, HDC dc, const TRect& rect, bool noShrink, bool centre,
                const TRect* clip) {
    TBitmap* bitmap = state.GetBitmap();
    TRect source = state.GetFrameRect(0);
    std::unique_ptr<TBitmap> grey;
    if (state.Grayscale) {
        grey.reset(CopyBitmapPart(bitmap, source, state.Part->TransparentMode));
        source = TRect{0, 0, source.right - source.left, source.bottom - source.top};
        bitmap = grey.get();
    }
    TRect target = rect;
    if (centre) {
        const std::optional<TRect> centred = SkinCentredTarget(
            rect, source.right - source.left, source.bottom - source.top, noShrink);
        if (!centred) return false;
        target = *centred;
    }
    const auto margins = [](const TBorderMargins& m) {
        return TSkinMargins{m.Left, m.Right, m.Top, m.Bottom};
    };
    const int saved = SaveDC(dc);
    if (clip != nullptr) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    const bool drawn = DrawSkinBitmapHandle(
        dc, target, bitmap->Handle(), source, margins(state.SourceMargins),
        margins(state.DestMargins), state.Part->Opaque ? kSkinOpaque : state.Part->TransparentMode,
        state.Part->TransparentColor, 0, nullptr);
    RestoreDC(dc, saved);
    return drawn;
}

TEST(SkinRenderCache, CachedDrawingGivesTheDirectDrawingsBytes) {
    std::mt19937 random(20240611);
    const auto pick = [&random](int low, int high) {
        return low + int(random() % unsigned(high - low + 1));
    };
    int cachedDraws = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const std::uint8_t mode = std::uint8_t(pick(0, 2));
        const TPixelFormat format = mode == kSkinAlpha || pick(0, 1) == 0 ? pf32bit : pf24bit;
        const int width = pick(2, 20);
        const int height = pick(2, 20);
        auto image = NewBitmap(width, height, format);
        Fill(*image, random, mode == kSkinKeyed, mode == kSkinAlpha);
        const QString name = QStringLiteral("cache-%1.bmp").arg(trial);
        SkinEngine()->AddImage(name, std::move(image));

        TSkinItem item{SkinEngine(), nullptr};
        auto owned = std::make_unique<TSkinItemPart>(&item);
        TSkinItemPart* part = owned.get();
        item.Parts.push_back(std::move(owned));
        part->Graphic.Name = name;
        part->Graphic.Engine = SkinEngine();
        part->TransparentMode = mode;
        part->TransparentColor = TColor(0xFF00FF);
        part->Opaque = pick(0, 7) == 0;
        auto made = std::make_unique<TSkinItemState>(&item, part);
        TSkinItemState& state = *made;
        part->AddState(std::move(made));
        state.ImageRect = TRect{0, 0, width, height};
        if (pick(0, 5) != 0) {
            state.SourceMargins.Left = pick(0, width / 2);
            state.SourceMargins.Right = pick(0, width / 2);
            state.SourceMargins.Top = pick(0, height / 2);
            state.SourceMargins.Bottom = pick(0, height / 2);
        }
        state.DestMargins = state.SourceMargins;
        if (pick(0, 3) == 0) {
            state.DestMargins.Left = pick(0, 8);
            state.DestMargins.Bottom = pick(0, 8);
        }
        state.Grayscale = pick(0, 6) == 0;
        const bool centre = pick(0, 5) == 0;
        const bool noShrink = pick(0, 1) == 0;
        const TPixelFormat targetFormat = pick(0, 1) == 0 ? pf32bit : pf24bit;
        // Sizes drawn in turn: repeats hit the cache, a third size pushes one out.
        const TRect sizes[] = {TRect{pick(-3, 3), pick(-3, 3), pick(1, 40), pick(1, 40)},
                               TRect{1, 2, 1 + pick(1, 40), 2 + pick(1, 40)},
                               TRect{0, 0, pick(1, 40), pick(1, 40)}};
        for (int draw = 0; draw < 8; ++draw) {
            const TRect& rect = sizes[pick(0, 2)];
            auto direct = NewBitmap(44, 44, targetFormat);
            Fill(*direct, random, false, false);
            auto cached = NewBitmap(44, 44, targetFormat);
            for (int y = 0; y < 44; ++y)
                std::memcpy(cached->ScanLine(y), direct->ScanLine(y),
                            std::size_t(44 * BytesOf(*direct)));
            ASSERT_EQ(Bytes(*direct), Bytes(*cached));
            const bool clipped = pick(0, 4) == 0;
            const TRect clip{pick(0, 10), pick(0, 10), pick(10, 44), pick(10, 44)};
            for (TBitmap* target : {direct.get(), cached.get()}) {
                if (clipped)
                    IntersectClipRect(target->Canvas()->Handle(), clip.left, clip.top, clip.right,
                                      clip.bottom);
            }
            if (pick(0, 9) == 0) {
                // The shared image changes (as another state's alpha fix would change it).
                auto* row =
                    static_cast<std::uint8_t*>(state.GetBitmap()->ScanLine(pick(0, height - 1)));
                row[pick(0, width - 1) * (format == pf32bit ? 4 : 3)] ^= 0x5A;
            }
            // A clip given to the drawing itself (as a progress bar's sides give theirs).
            const TRect drawClip{pick(-2, 30), pick(-2, 30), pick(0, 44), pick(0, 44)};
            const TRect* given = pick(0, 2) == 0 ? &drawClip : nullptr;
            const bool expected =
                DrawDirect(state, direct->Canvas()->Handle(), rect, noShrink, centre, given);
            const bool answered = state.Draw(cached->Canvas(), rect, noShrink, centre, given);
            const int pictures = state.RenderCache ? state.RenderCache->Pictures() : 0;
            cachedDraws += pictures > 0 ? 1 : 0;
            ASSERT_EQ(answered, expected) << "trial " << trial << " draw " << draw;
            ASSERT_EQ(Bytes(*direct), Bytes(*cached))
                << "trial " << trial << " draw " << draw << " mode " << int(mode) << " grey "
                << state.Grayscale << " rect " << rect.right - rect.left << "x"
                << rect.bottom - rect.top << " image " << width << "x" << height;
            ASSERT_LE(pictures, kSkinRenderCacheSize);
        }
    }
    // Most draws go through composed pictures: the comparison is not of the direct path alone.
    EXPECT_GT(cachedDraws, 1200);
}

}  // namespace
