// Colours, TFont, TPen and TBrush: sizes, names, handles and change notices.
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

namespace {

// System colours carry the high bit plus a COLOR_ index and go through the scheme's table, while
// plain values such as clRed already are a COLORREF and come back unchanged.
TEST(Colors, SystemColorsResolveThroughTheClassicScheme) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
    EXPECT_EQ(ColorToRGB(clWindowText), RGB(0, 0, 0));
    EXPECT_EQ(ColorToRGB(clHighlight), RGB(10, 36, 106));
    EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
    EXPECT_EQ(ColorToRGB(TColor(0x00123456)), COLORREF(0x123456));
    EXPECT_EQ(std::uint32_t(clBtnFace), 0x80000000u | COLOR_BTNFACE);
}

TEST(Colors, NamesAndNumbersGoBothWays) {
    // The walk covers the whole table, so two names sharing one value would fail here:
    // ColorToString can give back one name per value, and the other entry would not match.
    for (const TColorIdent& entry : ColorIdents()) {
        const QString name = QString::fromLatin1(entry.Name);
        EXPECT_EQ(StringToColor(name), entry.Value) << entry.Name;
        EXPECT_EQ(StringToColor(name.toUpper()), entry.Value) << entry.Name;
        EXPECT_EQ(ColorToString(entry.Value), name);
    }
    EXPECT_EQ(ColorToString(TColor(0x00123456)), QStringLiteral("$00123456"));
    EXPECT_EQ(StringToColor(QStringLiteral("$00123456")), TColor(0x123456));
    // 255 is 0x0000FF, and red sits in the low byte of a COLORREF, so the decimal text gives
    // clRed.
    EXPECT_EQ(StringToColor(QStringLiteral("255")), clRed);
    // As an unsigned 32-bit number this is 0x8000000F, the system colour bit plus index 15, which
    // is COLOR_BTNFACE.
    EXPECT_EQ(StringToColor(QStringLiteral("-2147483633")), clBtnFace);  // how form files write it
    EXPECT_THROW(StringToColor(QStringLiteral("clPlaid")), EConvertError);
    // The number needs 33 bits. It has to be refused, as cutting it to 32 bits would quietly give
    // another colour.
    EXPECT_THROW(StringToColor(QStringLiteral("$1FFFFFFFF")), EConvertError);
    TColor color = clBlack;
    // A failed lookup reports false and leaves the caller's variable as it was, so callers can
    // preset a default.
    EXPECT_FALSE(IdentToColor(QStringLiteral("clPlaid"), color));
    EXPECT_EQ(color, clBlack);
}

TEST(Fonts, CharsetNamesAndNumbersGoBothWays) {
    TFontCharset charset = 0;
    // The lookup ignores case but wants the whole identifier: the short "GB2312" below fails and
    // leaves the charset found here in place.
    EXPECT_TRUE(IdentToCharset(QStringLiteral("gb2312_charset"), charset));
    EXPECT_EQ(charset, GB2312_CHARSET);
    EXPECT_FALSE(IdentToCharset(QStringLiteral("GB2312"), charset));
    EXPECT_EQ(charset, GB2312_CHARSET);
    QString ident;
    EXPECT_TRUE(CharsetToIdent(OEM_CHARSET, ident));
    EXPECT_EQ(ident, QStringLiteral("OEM_CHARSET"));
    EXPECT_FALSE(CharsetToIdent(TFontCharset(3), ident));
}

TEST(Fonts, SizeAndHeightConvertAtNinetySixPixelsPerInch) {
    struct SizeCase {
        int size;
        int height;
    };
    // The height is minus the size times 96 / 72, rounded to the nearest pixel: 8 gives 10.67 and
    // so -11, 10 gives 13.33 and so -13.
    const SizeCase cases[] = {{8, -11},  {9, -12},  {10, -13}, {11, -15},
                              {12, -16}, {14, -19}, {24, -32}, {72, -96}};
    for (const SizeCase& entry : cases) {
        TFont font;
        font.SetSize(entry.size);
        EXPECT_EQ(font.Height(), entry.height) << entry.size;
        EXPECT_EQ(font.Size(), entry.size) << entry.size;
        // The way back must round too, or sizes would drift each time they are converted: -13
        // gives 9.75 points, which has to read as 10, and -11 gives 8.25, which reads as 8.
        font.SetHeight(entry.height);
        EXPECT_EQ(font.Size(), entry.size) << entry.height;
    }
    TFont font;
    font.SetHeight(20);  // a cell height gives a negative size
    // 20 * 72 / 96 is 15, with the sign turned round.
    EXPECT_EQ(font.Size(), -15);
    EXPECT_EQ(font.PixelsPerInch(), 96);
}

TEST(Fonts, ANewFontIsEightPointMsSansSerifInTheWindowTextColour) {
    TFont font;
    EXPECT_EQ(font.Name(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Color(), clWindowText);
    EXPECT_TRUE(font.Style().Empty());
    EXPECT_EQ(font.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(font.Pitch(), fpDefault);
}

// Receives OnChange for the tests below and keeps the count and the last sender, so a test can
// tell a missing notice from a doubled one and see which object sent it.
class ChangeCounter : public TObject {
public:
    void Count(TObject* sender) {
        ++changes;
        last = sender;
    }
    int changes = 0;
    TObject* last = nullptr;
};

TEST(Fonts, ChangesRemakeTheHandleAndTellOnChange) {
    TFont font;
    ChangeCounter counter;
    font.OnChange = TNotifyEvent(&counter, &ChangeCounter::Count);
    const HFONT first = font.Handle();
    // Asking again without a change in between gives the same handle, which makes the comparison
    // with the bold one below meaningful.
    EXPECT_EQ(font.Handle(), first);
    font.SetStyle(TFontStyles{fsBold, fsItalic});
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(counter.last, &font);
    const HFONT bold = font.Handle();
    EXPECT_NE(bold, first);
    LOGFONT record{};
    // GetObject returns the number of bytes it copied. The assertion stops the test if the record
    // was not filled, since the checks below read it.
    ASSERT_EQ(GetObject(bold, sizeof(record), &record), int(sizeof(record)));
    EXPECT_EQ(record.lfWeight, FW_BOLD);
    EXPECT_EQ(record.lfItalic, 1);
    // The style change kept the default size of 8 points, which is 11 pixels.
    EXPECT_EQ(record.lfHeight, -11);
    EXPECT_EQ(std::u16string(record.lfFaceName), u"MS Sans Serif");
    font.SetStyle(TFontStyles{fsBold, fsItalic});  // no change, no notice
    font.SetName(QString());                       // an empty name is refused
    EXPECT_EQ(counter.changes, 1);
    // A colour change is told to OnChange like the others, although the handle can stay: a LOGFONT
    // has no colour field.
    font.SetColor(clRed);
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(font.Handle(), bold) << "the colour is not part of the handle";

    TFont copy;
    copy.Assign(&font);
    EXPECT_EQ(copy.Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(copy.Color(), clRed);
    TPen pen;
    // A pen has nothing a font can take over, so Assign throws instead of ignoring the call.
    EXPECT_THROW(copy.Assign(&pen), EConvertError);
}

TEST(PensAndBrushes, SettingsMakeTheirHandles) {
    TPen pen;
    ChangeCounter counter;
    pen.OnChange = TNotifyEvent(&counter, &ChangeCounter::Count);
    pen.SetStyle(psDot);
    pen.SetColor(clBtnShadow);
    pen.SetWidth(0);  // ignored
    LOGPEN record{};
    ASSERT_EQ(GetObject(pen.Handle(), sizeof(record), &record), int(sizeof(record)));
    EXPECT_EQ(record.lopnStyle, PS_DOT);
    // The pen's record holds the resolved colour, not the system index that was set.
    EXPECT_EQ(record.lopnColor, RGB(128, 128, 128));
    EXPECT_EQ(record.lopnWidth.x, 1);
    // One notice for the style and one for the colour; the ignored width sends none.
    EXPECT_EQ(counter.changes, 2);
    EXPECT_EQ(PenModeRop2(pmXor), R2_XORPEN);
    EXPECT_EQ(PenModeRop2(pmNotMerge), R2_NOTMERGEPEN);

    TBrush brush;
    brush.SetStyle(bsDiagCross);
    LOGBRUSH brushRecord{};
    ASSERT_EQ(GetObject(brush.Handle(), sizeof(brushRecord), &brushRecord), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(brushRecord.lbStyle, BS_HATCHED);
    EXPECT_EQ(brushRecord.lbHatch, std::uintptr_t(HS_DIAGCROSS));
    brush.SetStyle(bsClear);
    brush.SetColor(clYellow);  // a colour makes a clear brush solid
    EXPECT_EQ(brush.Style(), bsSolid);
    // The record is a copy of the brush's state at the time of the call, so it is read again from
    // the handle after the change.
    ASSERT_EQ(GetObject(brush.Handle(), sizeof(brushRecord), &brushRecord), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(brushRecord.lbStyle, BS_SOLID);
    EXPECT_EQ(brushRecord.lbColor, RGB(255, 255, 0));
}

}  // namespace
