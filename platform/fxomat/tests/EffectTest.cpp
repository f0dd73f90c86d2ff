// The effects' pixels on small pictures, their parameters and their answers to bad input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "EffectObjects.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"
#include "testsupport/ScratchFolder.h"

using testsupport::QueryAs;

namespace {

// The catalogue entry is dereferenced without a check, so id must be between 1 and kEffectCount.
ComPtr<IFxEffect> MakeEffect(INT id) {
    ComPtr<IFxEffect> effect(new CFxEffectObj(*fxomat::FindEffect(id)));
    return effect;
}

// The colour is written 0xAARRGGBB while memory holds B, G, R, A: 0x7F205080 is read back by At as
// {0x80, 0x50, 0x20, 0x7F}.
OwnedPicture Filled(INT width, INT height, DWORD argb) {
    OwnedPicture picture = NewPicture(width, height);
    PixFill(picture.get(), argb);
    return picture;
}

// B, G, R, A of the pixel in memory row y (0 = bottom), column x.
std::array<int, 4> At(PixImage* image, INT x, INT y) {
    const BYTE* p = PixBits(image) + y * PixStride(image) + x * 4;
    // Returned as ints so that a failed comparison prints numbers instead of characters.
    return {p[0], p[1], p[2], p[3]};
}

// Copies the pixels, so the result still shows the old state after the picture has been changed.
std::vector<BYTE> Bytes(PixImage* image) {
    return std::vector<BYTE>(PixBits(image), PixBits(image) + PixByteSize(image));
}

// A picture whose every pixel differs, alpha included.
OwnedPicture Varied(INT width, INT height) {
    OwnedPicture picture = NewPicture(width, height);
    for (INT y = 0; y < height; ++y) {
        for (INT x = 0; x < width; ++x) {
            BYTE* p = PixBits(picture.get()) + y * PixStride(picture.get()) + x * 4;
            // The casts wrap modulo 256: at x = 6, y = 4 the blue sum of 266 is stored as 10.
            p[0] = static_cast<BYTE>(x * 37 + y * 11);
            p[1] = static_cast<BYTE>(x * 13 + y * 53);
            p[2] = static_cast<BYTE>(200 - x * 7 - y * 3);
            p[3] = static_cast<BYTE>(40 + x * 9 + y * 17);
        }
    }
    return picture;
}

// Reads the current values first, so parameters after the given ones keep what they had. The
// ASSERT leaves this helper alone, and the calling test goes on after a failure.
void SetFirst(IFxEffect* effect, std::initializer_list<double> values) {
    FxParams params{};
    effect->GetParams(&params);
    std::copy(values.begin(), values.end(), params.value);
    ASSERT_EQ(effect->SetParams(&params), S_OK);
}

// The target starts without a size, so each use also checks that Apply sizes it.
OwnedPicture Applied(IFxEffect* effect, PixImage* source) {
    OwnedPicture target(PixCreate());
    EXPECT_EQ(effect->Apply(source, target.get()), S_OK);
    return target;
}

// One hand-computed pixel: effect with the first parameters set, on a one-colour picture.
struct PixelCase {
    INT id;
    // Replaces the leading parameters; an empty list tests the effect at its defaults.
    std::vector<double> values;
    DWORD argb;
    std::array<int, 4> expected;  // B, G, R, A
};

class EffectPixel : public testing::TestWithParam<PixelCase> {};

// The source is one flat colour, so all six pixels must agree, whatever their position or
// neighbours.
TEST_P(EffectPixel, GivesTheHandComputedColour) {
    const PixelCase& c = GetParam();
    ComPtr<IFxEffect> effect = MakeEffect(c.id);
    FxParams params{};
    effect->GetParams(&params);
    for (std::size_t k = 0; k < c.values.size(); ++k) params.value[k] = c.values[k];
    ASSERT_EQ(effect->SetParams(&params), S_OK);
    OwnedPicture source = Filled(3, 2, c.argb);
    OwnedPicture target = Applied(effect.Get(), source.get());
    for (INT y = 0; y < 2; ++y) {
        for (INT x = 0; x < 3; ++x) EXPECT_EQ(At(target.get(), x, y), c.expected) << x << "," << y;
    }
}

// Vignette and glare have no case here: the first depends on the pixel's position and the second
// on another picture, so they are tested separately below.
INSTANTIATE_TEST_SUITE_P(Effects, EffectPixel,
                         testing::Values(
                             // (77 * 255 + 128) >> 8 = 77
                             PixelCase{fxomat::kGreyscale, {}, 0xC8FF0000, {77, 77, 77, 200}},
                             // (150 * 255 + 128) >> 8 = 149
                             PixelCase{fxomat::kGreyscale, {}, 0xFF00FF00, {149, 149, 149, 255}},
                             // 100 + 155 * 25 / 100 = 138.75, rounded to the nearest: 139
                             PixelCase{fxomat::kBrighten, {}, 0x80646464, {139, 139, 139, 128}},
                             PixelCase{fxomat::kBrighten, {100}, 0xFF0A141E, {255, 255, 255, 255}},
                             PixelCase{fxomat::kBrighten, {0}, 0xFF0A141E, {30, 20, 10, 255}},
                             // grey 100: R 135.1, G 120.3, B 93.7
                             PixelCase{fxomat::kSepia, {}, 0xFF646464, {94, 120, 135, 255}},
                             PixelCase{fxomat::kSepia, {0}, 0xFF646464, {100, 100, 100, 255}},
                             // a flat picture has nothing to soften or sharpen
                             PixelCase{fxomat::kSoften, {}, 0x7F205080, {0x80, 0x50, 0x20, 0x7F}},
                             PixelCase{fxomat::kSharpen, {}, 0x7F205080, {0x80, 0x50, 0x20, 0x7F}},
                             // Old film without grain and scratches is full sepia
                             PixelCase{fxomat::kOldFilm, {0, 0}, 0xFF646464, {94, 120, 135, 255}}));

// The odd size puts the centre of pixel (1, 1) exactly on the picture's centre, where r is 0 and
// the colour stays. Half the diagonal squared is 1.5^2 + 1.5^2 = 4.5, and the default strength of
// 60 gives the factor 0.6.
TEST(Vignette, KeepsTheCentreAndDarkensTheCorners) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kVignette);
    OwnedPicture source = Filled(3, 3, 0xFFC8C8C8);
    OwnedPicture target = Applied(effect.Get(), source.get());
    EXPECT_EQ(At(target.get(), 1, 1), (std::array<int, 4>{200, 200, 200, 255}));
    // corner: r^2 = 2 / 4.5; 200 (1 - 0.6 r^2) = 146.7
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}, {2, 2}}) {
        EXPECT_EQ(At(target.get(), x, y), (std::array<int, 4>{147, 147, 147, 255}));
    }
    // edge middle: r^2 = 1 / 4.5; 200 (1 - 0.6 r^2) = 173.3
    EXPECT_EQ(At(target.get(), 1, 0)[0], 173);
}

TEST(Soften, SpreadsAPointOverItsNeighbours) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kSoften);
    // Radius 1 gives a 3 x 3 box. With the default radius of 2 the box at (0, 0) would reach the
    // white point, and the last check would fail.
    SetFirst(effect.Get(), {1});
    OwnedPicture source = Filled(5, 5, 0xFF000000);
    // Writes three bytes, so the point turns white and its alpha is left alone.
    std::memset(PixBits(source.get()) + 2 * PixStride(source.get()) + 2 * 4, 255, 3);
    OwnedPicture target = Applied(effect.Get(), source.get());
    EXPECT_EQ(At(target.get(), 2, 2), (std::array<int, 4>{28, 28, 28, 255}));  // 255 / 9
    EXPECT_EQ(At(target.get(), 1, 3), (std::array<int, 4>{28, 28, 28, 255}));
    EXPECT_EQ(At(target.get(), 0, 0), (std::array<int, 4>{0, 0, 0, 255}));
}

// The default amount of 100 adds the whole difference from the blur. The box around column 1 holds
// columns 50, 50, 200 with a mean of 100, and the one around column 2 holds 50, 200, 200 with a
// mean of 150.
TEST(Sharpen, RaisesTheContrastOfAnEdge) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kSharpen);
    OwnedPicture source = Filled(4, 3, 0xFF323232);  // columns 50 | 50 | 200 | 200
    for (INT y = 0; y < 3; ++y) {
        for (INT x = 2; x < 4; ++x) {
            std::memset(PixBits(source.get()) + y * PixStride(source.get()) + x * 4, 200, 3);
        }
    }
    OwnedPicture target = Applied(effect.Get(), source.get());
    for (INT y = 0; y < 3; ++y) {
        EXPECT_EQ(At(target.get(), 1, y)[1], 0);    // 50 + (50 - 100)
        EXPECT_EQ(At(target.get(), 2, y)[1], 250);  // 200 + (200 - 150)
        EXPECT_EQ(At(target.get(), 0, y)[1], 50);   // its box holds 50s only
    }
}

// Sepia at its default is the film's base colour, so what differs between the two results is grain
// and scratches.
TEST(OldFilm, AddsGrainAndScratchesToSepia) {
    ComPtr<IFxEffect> film = MakeEffect(fxomat::kOldFilm);
    ComPtr<IFxEffect> sepia = MakeEffect(fxomat::kSepia);
    OwnedPicture source = Filled(64, 8, 0xFF646464);
    OwnedPicture aged = Applied(film.Get(), source.get());
    OwnedPicture plain = Applied(sepia.Get(), source.get());
    int differing = 0;
    int lighterColumns = 0;
    for (INT x = 0; x < 64; ++x) {
        bool wholeColumnLight = true;
        for (INT y = 0; y < 8; ++y) {
            if (At(aged.get(), x, y) != At(plain.get(), x, y)) ++differing;
            // Red tells the two apart. Sepia red is 135 and the default grain moves it by at most
            // 10, so plain film stays at 145 or below. A scratch lifts even 125 to 125 + 130 * 0.6
            // = 203.
            if (At(aged.get(), x, y)[2] < 200) wholeColumnLight = false;
        }
        if (wholeColumnLight) ++lighterColumns;
    }
    // Not all pixels need to differ, because noise smaller than half a level can round away.
    EXPECT_GT(differing, 64 * 8 / 2);
    EXPECT_GE(lighterColumns, 1);  // a scratch runs the whole height
    // The default is three scratches, but two may share a column, so fewer light columns are
    // accepted.
    EXPECT_LE(lighterColumns, 3);
}

// What every effect keeps: alpha, the source, the size, the same result each time.
class EveryEffect : public testing::TestWithParam<INT> {};

// Runs each effect into a target of the wrong size, then into a fresh one, and last onto the
// source itself. The in-place run must come last because it overwrites the source that the earlier
// checks read.
TEST_P(EveryEffect, KeepsAlphaAndSourceAndGivesTheSameResultEachTime) {
    ComPtr<IFxEffect> effect = MakeEffect(GetParam());
    OwnedPicture source = Varied(7, 5);
    const std::vector<BYTE> before = Bytes(source.get());
    // 2 x 9 is narrower and taller than the source, so Apply has to resize it, and the white
    // filling would show wherever a pixel was not written.
    OwnedPicture target = Filled(2, 9, 0xFFFFFFFF);
    ASSERT_EQ(effect->Apply(source.get(), target.get()), S_OK);
    EXPECT_EQ(Bytes(source.get()), before);
    ASSERT_EQ(PixWidth(target.get()), 7);
    ASSERT_EQ(PixHeight(target.get()), 5);
    ASSERT_EQ(PixBitCount(target.get()), 32);
    for (INT y = 0; y < 5; ++y) {
        for (INT x = 0; x < 7; ++x) EXPECT_EQ(At(target.get(), x, y)[3], At(source.get(), x, y)[3]);
    }
    OwnedPicture again = Applied(effect.Get(), source.get());
    EXPECT_EQ(Bytes(again.get()), Bytes(target.get()));
    // A source that is its own target gives the same pixels.
    ASSERT_EQ(effect->Apply(source.get(), source.get()), S_OK);
    EXPECT_EQ(Bytes(source.get()), Bytes(target.get()));
}

// Covers a missing picture, one without pixels and one with 24 bits per pixel. The last has a size
// and memory, so its depth alone must cause the refusal.
TEST_P(EveryEffect, RefusesWhatIsNotAPicture) {
    ComPtr<IFxEffect> effect = MakeEffect(GetParam());
    OwnedPicture source = Varied(3, 3);
    OwnedPicture target(PixCreate());
    OwnedPicture empty(PixCreate());
    OwnedPicture narrow(PixCreate());
    PixSetSize(narrow.get(), 3, 3, 24);
    EXPECT_EQ(effect->Apply(nullptr, target.get()), E_FAIL);
    EXPECT_EQ(effect->Apply(source.get(), nullptr), E_FAIL);
    EXPECT_EQ(effect->Apply(empty.get(), target.get()), E_FAIL);
    EXPECT_EQ(effect->Apply(narrow.get(), target.get()), E_FAIL);
    EXPECT_EQ(effect->GetParams(nullptr), E_FAIL);
    EXPECT_EQ(effect->SetParams(nullptr), E_FAIL);
    EXPECT_EQ(effect->GetParamCount(nullptr), E_FAIL);
    EXPECT_EQ(effect->GetParamInfo(0, nullptr), E_FAIL);
    EXPECT_EQ(effect->ReleaseCache(), S_OK);
    // The unused interface slots must answer E_NOTIMPL and not report success.
    for (HRESULT unused :
         {effect->Unused3(), effect->Unused4(), effect->Unused5(), effect->Unused6(),
          effect->Unused7(), effect->Unused8(), effect->Unused10(), effect->Unused12()}) {
        EXPECT_EQ(unused, E_NOTIMPL);
    }
}

TEST_P(EveryEffect, HoldsItsDefaultsAndDescribesItsParameters) {
    ComPtr<IFxEffect> effect = MakeEffect(GetParam());
    INT count = -1;
    ASSERT_EQ(effect->GetParamCount(&count), S_OK);
    // Comes first because value[count] is written further down and needs a slot past the last
    // parameter.
    ASSERT_LT(count, 16);
    FxParams params{};
    ASSERT_EQ(effect->GetParams(&params), S_OK);
    for (INT k = 0; k < count; ++k) {
        FxParamInfo info{};
        ASSERT_EQ(effect->GetParamInfo(k, &info), S_OK);
        EXPECT_NE(info.name[0], 0);
        EXPECT_LE(info.min, info.defaultValue);
        EXPECT_LE(info.defaultValue, info.max);
        EXPECT_EQ(params.value[k], info.defaultValue);
    }
    FxParamInfo untouched{};
    // A marker value: a refused index must leave the caller's structure as it was, so 7 has to
    // survive both calls.
    untouched.min = 7;
    EXPECT_EQ(effect->GetParamInfo(count, &untouched), E_INVALIDARG);
    EXPECT_EQ(effect->GetParamInfo(-1, &untouched), E_INVALIDARG);
    EXPECT_EQ(untouched.min, 7);
    // The control value past the parameters changes nothing.
    OwnedPicture source = Varied(4, 4);
    OwnedPicture before = Applied(effect.Get(), source.get());
    params.value[count] = 1.0;
    ASSERT_EQ(effect->SetParams(&params), S_OK);
    OwnedPicture after = Applied(effect.Get(), source.get());
    EXPECT_EQ(Bytes(after.get()), Bytes(before.get()));
}

// Range leaves out its end, so the + 1 is needed to include the last id.
INSTANTIATE_TEST_SUITE_P(Effects, EveryEffect, testing::Range<INT>(1, fxomat::kEffectCount + 1));

// Values out of range are not an error: SetParams returns S_OK and stores 100 for 500 and 0 for
// -3. NaN needs a rule of its own, since it compares false with both limits and std::clamp would
// hand it back unchanged.
TEST(Params, AreClampedIntoTheirRangeAndNaNGivesTheDefault) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kBrighten);
    FxParamInfo info{};
    ASSERT_EQ(effect->GetParamInfo(0, &info), S_OK);
    EXPECT_EQ(std::u16string(info.name), u"Amount");
    EXPECT_EQ(info.min, 0.0);
    EXPECT_EQ(info.max, 100.0);
    EXPECT_EQ(info.defaultValue, 25.0);
    FxParams params{};
    for (auto [given, kept] : {std::pair{500.0, 100.0}, {-3.0, 0.0}, {std::nan(""), 25.0}}) {
        params.value[0] = given;
        ASSERT_EQ(effect->SetParams(&params), S_OK);
        FxParams read{};
        effect->GetParams(&read);
        EXPECT_EQ(read.value[0], kept);
    }
}

TEST(Glare, OnlyTheGlareEffectAnswersIGlareEffect) {
    for (INT id = 1; id <= fxomat::kEffectCount; ++id) {
        ComPtr<IFxEffect> effect = MakeEffect(id);
        EXPECT_EQ(static_cast<bool>(QueryAs<IGlareEffect>(effect.Get(), IID_IGlareEffect)),
                  id == fxomat::kGlare);
    }
}

// Setting a path does not look for the file, so a missing one is accepted and read back unchanged.
// A refused null leaves the earlier path in place.
TEST(Glare, KeepsThePathTextAndRefusesOnlyNull) {
    ComPtr<IGlareEffect> glare =
        QueryAs<IGlareEffect>(MakeEffect(fxomat::kGlare).Get(), IID_IGlareEffect);
    ASSERT_TRUE(glare);
    Bstr path;
    ASSERT_EQ(glare->GetGlarePath(path.Put()), S_OK);
    EXPECT_EQ(path.Text(), u"");
    EXPECT_EQ(glare->SetGlarePath(u"no/such/file.png"), S_OK);
    ASSERT_EQ(glare->GetGlarePath(path.Put()), S_OK);
    EXPECT_EQ(path.Text(), u"no/such/file.png");
    EXPECT_EQ(glare->SetGlarePath(nullptr), E_FAIL);
    EXPECT_EQ(glare->GetGlarePath(nullptr), E_FAIL);
    ASSERT_EQ(glare->GetGlarePath(path.Put()), S_OK);
    EXPECT_EQ(path.Text(), u"no/such/file.png");
}

// At 9 x 9 the shine's t is (x / 8 + y / 8) / 2. Pixels (4, 4) and (0, 8) both give 0.5, the peak,
// while (0, 0) gives 0 and (8, 8) gives 1, both outside the band. Row 8 is the top one, so (0, 8)
// is the upper left corner.
TEST(Glare, WithAMissingFileBlendsTheDiagonalShine) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kGlare);
    QueryAs<IGlareEffect>(effect.Get(), IID_IGlareEffect)->SetGlarePath(u"missing.png");
    OwnedPicture source = Filled(9, 9, 0xFF000000);
    OwnedPicture target = Applied(effect.Get(), source.get());
    // Screened over black, the shine's colour weighted by its alpha: 200 on the diagonal.
    EXPECT_EQ(At(target.get(), 4, 4), (std::array<int, 4>{200, 200, 200, 255}));
    EXPECT_EQ(At(target.get(), 0, 8), (std::array<int, 4>{200, 200, 200, 255}));
    EXPECT_EQ(At(target.get(), 0, 0), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(At(target.get(), 8, 8), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST(Glare, ScreensThePictureAtItsPathAndKeepsItUntilTheCacheIsReleased) {
    testsupport::ScratchFolder folder;
    const std::u16string path = testsupport::WidePath(folder / "glare.png");
    // One flat colour with R 0, G 128, B 255, so scaling from 2 x 2 to 4 x 4 does not alter it.
    ASSERT_TRUE(PixSave(Filled(2, 2, 0xFF0080FF).get(), path.c_str()));
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kGlare);
    ASSERT_EQ(QueryAs<IGlareEffect>(effect.Get(), IID_IGlareEffect)->SetGlarePath(path.c_str()),
              S_OK);
    OwnedPicture black = Filled(4, 4, 0x80000000);
    OwnedPicture first = Applied(effect.Get(), black.get());
    // Screening over black gives the glare's own colour, and the alpha of 128 comes from the
    // source, not from the file.
    EXPECT_EQ(At(first.get(), 3, 1), (std::array<int, 4>{255, 128, 0, 128}));
    OwnedPicture grey = Filled(4, 4, 0xFF808080);  // 255 - 127 (255 - g) / 255
    // Blue 255 forces 255, green 128 gives 191.7 and so 192, and red 0 leaves the grey at 128.
    EXPECT_EQ(At(Applied(effect.Get(), grey.get()).get(), 0, 0),
              (std::array<int, 4>{255, 192, 128, 255}));

    // The scaled picture is kept: a changed file shows only after ReleaseCache.
    ASSERT_TRUE(PixSave(Filled(2, 2, 0xFFFF0000).get(), path.c_str()));
    // Path and size are both unchanged, so the cached picture is used and the file, now red, is
    // not read again.
    EXPECT_EQ(Bytes(Applied(effect.Get(), black.get()).get()), Bytes(first.get()));
    ASSERT_EQ(effect->ReleaseCache(), S_OK);
    EXPECT_EQ(At(Applied(effect.Get(), black.get()).get(), 2, 2),
              (std::array<int, 4>{0, 0, 255, 128}));
}

// Strength 0 makes every weight 0, so the result must match byte for byte, even on a picture with
// varied colours and alpha.
TEST(Glare, StrengthZeroLeavesThePicture) {
    ComPtr<IFxEffect> effect = MakeEffect(fxomat::kGlare);
    SetFirst(effect.Get(), {0});
    OwnedPicture source = Varied(9, 9);
    EXPECT_EQ(Bytes(Applied(effect.Get(), source.get()).get()), Bytes(source.get()));
}

}  // namespace
