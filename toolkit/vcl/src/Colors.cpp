// Colours: system colours resolved through the classic scheme, and the clXxx names form files
// and property tables use.
#include "vcl/Graphics.h"

#include "vcl/SysUtils.h"

namespace {

// The high byte must be exactly 0x80: 0x8000000F is a system colour, while 0x000000FF and
// 0xFF000000 are not.
bool IsSystemColor(TColor color) {
    return (std::uint32_t(color) & 0xFF000000u) == 0x80000000u;
}

}  // namespace

// A system colour's low byte is its index, so 0x8000000F asks GetSysColor for 15. Other values
// just lose their high byte.
COLORREF ColorToRGB(TColor color) {
    if (IsSystemColor(color)) return GetSysColor(int(std::uint32_t(color) & 0xFFu));
    return COLORREF(color) & 0xFFFFFFu;
}

// Built on the first call and shared from then on. Both lookups search it in order, so if two
// names had one value, the earlier name would be given.
const std::vector<TColorIdent>& ColorIdents() {
    static const std::vector<TColorIdent> idents{
        {clBlack, "clBlack"},
        {clMaroon, "clMaroon"},
        {clGreen, "clGreen"},
        {clOlive, "clOlive"},
        {clNavy, "clNavy"},
        {clPurple, "clPurple"},
        {clTeal, "clTeal"},
        {clGray, "clGray"},
        {clSilver, "clSilver"},
        {clRed, "clRed"},
        {clLime, "clLime"},
        {clYellow, "clYellow"},
        {clBlue, "clBlue"},
        {clFuchsia, "clFuchsia"},
        {clAqua, "clAqua"},
        {clWhite, "clWhite"},
        {clMoneyGreen, "clMoneyGreen"},
        {clSkyBlue, "clSkyBlue"},
        {clCream, "clCream"},
        {clMedGray, "clMedGray"},
        {clActiveBorder, "clActiveBorder"},
        {clActiveCaption, "clActiveCaption"},
        {clAppWorkSpace, "clAppWorkSpace"},
        {clBackground, "clBackground"},
        {clBtnFace, "clBtnFace"},
        {clBtnHighlight, "clBtnHighlight"},
        {clBtnShadow, "clBtnShadow"},
        {clBtnText, "clBtnText"},
        {clCaptionText, "clCaptionText"},
        {clDefault, "clDefault"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"},
        {clGrayText, "clGrayText"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clHotLight, "clHotLight"},
        {clInactiveBorder, "clInactiveBorder"},
        {clInactiveCaption, "clInactiveCaption"},
        {clInactiveCaptionText, "clInactiveCaptionText"},
        {clInfoBk, "clInfoBk"},
        {clInfoText, "clInfoText"},
        {clMenu, "clMenu"},
        {clMenuBar, "clMenuBar"},
        {clMenuHighlight, "clMenuHighlight"},
        {clMenuText, "clMenuText"},
        {clNone, "clNone"},
        {clScrollBar, "clScrollBar"},
        {cl3DDkShadow, "cl3DDkShadow"},
        {cl3DLight, "cl3DLight"},
        {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"},
        {clWindowText, "clWindowText"},
    };
    return idents;
}

// Compares the raw values without resolving system colours, so an RGB value that equals what a
// system colour currently shows does not get that colour's name. On false, ident is left
// untouched.
bool ColorToIdent(TColor color, QString& ident) {
    for (const TColorIdent& entry : ColorIdents()) {
        if (entry.Value != color) continue;
        ident = QString::fromLatin1(entry.Name);
        return true;
    }
    return false;
}

// Letter case does not matter, so CLRED finds clRed. On false, color keeps its value.
bool IdentToColor(const QString& ident, TColor& color) {
    for (const TColorIdent& entry : ColorIdents()) {
        if (!SameText(QString::fromLatin1(entry.Name), ident)) continue;
        color = entry.Value;
        return true;
    }
    return false;
}

// Gives the name when there is one, else a dollar sign and eight hexadecimal digits: 0x00FF8040
// becomes $00FF8040, which StringToColor reads back to the same value.
QString ColorToString(TColor color) {
    QString ident;
    if (ColorToIdent(color, ident)) return ident;
    // The unsigned cast keeps a value with the top bit set from printing as a negative number.
    return QStringLiteral("$%1").arg(std::uint32_t(color), 8, 16, QChar(u'0')).toUpper();
}

// Names are tried first, then numbers. The name lookup gets the text as it is, while the number is
// trimmed beforehand.
TColor StringToColor(const QString& text) {
    TColor color = 0;
    if (IdentToColor(text, color)) return color;
    bool ok = false;
    const QString trimmed = text.trimmed();
    // Digits after a dollar sign are read as unsigned 32 bits, so $80000005 fits. Decimal text is
    // read as 64 bits, to take both signed and unsigned spellings.
    const qlonglong value = trimmed.startsWith(u'$') ? qlonglong(trimmed.mid(1).toUInt(&ok, 16))
                                                     : trimmed.toLongLong(&ok);
    // The range runs from the smallest signed to the largest unsigned 32-bit value, so -1 and
    // 4294967295 both pass and end as the same bits.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        throw EConvertError(Format(u"'%s' is not a valid color value", {text}));
    return TColor(std::uint32_t(value));
}

// Pairs each character set's number with its constant's name. CharsetToIdent and IdentToCharset
// both search this list, so a new entry works in both directions at once.
const std::vector<TIdentMapEntry>& FontCharsetIdents() {
    static const std::vector<TIdentMapEntry> idents{
        {ANSI_CHARSET, QStringLiteral("ANSI_CHARSET")},
        {DEFAULT_CHARSET, QStringLiteral("DEFAULT_CHARSET")},
        {SYMBOL_CHARSET, QStringLiteral("SYMBOL_CHARSET")},
        {MAC_CHARSET, QStringLiteral("MAC_CHARSET")},
        {SHIFTJIS_CHARSET, QStringLiteral("SHIFTJIS_CHARSET")},
        {HANGEUL_CHARSET, QStringLiteral("HANGEUL_CHARSET")},
        {JOHAB_CHARSET, QStringLiteral("JOHAB_CHARSET")},
        {GB2312_CHARSET, QStringLiteral("GB2312_CHARSET")},
        {CHINESEBIG5_CHARSET, QStringLiteral("CHINESEBIG5_CHARSET")},
        {GREEK_CHARSET, QStringLiteral("GREEK_CHARSET")},
        {TURKISH_CHARSET, QStringLiteral("TURKISH_CHARSET")},
        {VIETNAMESE_CHARSET, QStringLiteral("VIETNAMESE_CHARSET")},
        {HEBREW_CHARSET, QStringLiteral("HEBREW_CHARSET")},
        {ARABIC_CHARSET, QStringLiteral("ARABIC_CHARSET")},
        {BALTIC_CHARSET, QStringLiteral("BALTIC_CHARSET")},
        {RUSSIAN_CHARSET, QStringLiteral("RUSSIAN_CHARSET")},
        {THAI_CHARSET, QStringLiteral("THAI_CHARSET")},
        {EASTEUROPE_CHARSET, QStringLiteral("EASTEUROPE_CHARSET")},
        {OEM_CHARSET, QStringLiteral("OEM_CHARSET")},
    };
    return idents;
}

// A number that is not in the list gives false and leaves ident untouched, so the caller has to
// write the number itself.
bool CharsetToIdent(TFontCharset charset, QString& ident) {
    for (const TIdentMapEntry& entry : FontCharsetIdents()) {
        if (entry.Value != charset) continue;
        ident = entry.Name;
        return true;
    }
    return false;
}

// Takes names in any letter case but no numbers, unlike StringToColor; on false, charset is
// unchanged.
bool IdentToCharset(const QString& ident, TFontCharset& charset) {
    for (const TIdentMapEntry& entry : FontCharsetIdents()) {
        if (!SameText(entry.Name, ident)) continue;
        charset = TFontCharset(entry.Value);
        return true;
    }
    return false;
}
