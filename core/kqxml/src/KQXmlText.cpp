/*
 * Pure string routines for XML text: escaping, line-break conversion, trimming, entity and
 * encoding lookup, and name comparison. The two lookups walk constant tables from front to back
 * and write their output argument only on a hit, so a caller's default survives a miss. Encoding
 * names compare without regard to ASCII case, entity names exactly. None of the routines keeps
 * state between calls, and those that return text leave their argument unchanged.
 */
#include "kqcontrols/KQXmlText.h"

#include <array>
#include <cmath>

#include "kqcontrols/KQXmlChars.h"

namespace {

struct NamedCharacter {
    const char* name;
    char16_t character;
};

struct EncodingName {
    const char* name;
    std::int32_t codePage;
};

// Searched in this order.
constexpr EncodingName kEncodings[] = {
    {"shift-jis", 932},     {"utf-16", 1200},       {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253}, {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257}, {"windows-1258", 1258}, {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},  {"iso-8859-3", 28593},  {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},  {"iso-8859-7", 28597},  {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-2022-jp", 50220}, {"euc-jp", 51932},      {"utf-8", 65001},
};

// Unlike the Latin-1 names below, these code points have gaps between them, so each row carries
// its own.
constexpr NamedCharacter kXmlEntities[] = {
    {"quot", 0x22}, {"amp", 0x26}, {"apos", 0x27}, {"lt", 0x3C}, {"gt", 0x3E}};

// The HTML 4.01 Latin-1 entities, for 0x00A0 onward in code-point order.
constexpr const char* kLatin1Entities[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};
// A name's index is its offset from 0xA0, so a dropped or added name would shift all that follow.
// The check catches a wrong count, not two names swapped.
static_assert(std::size(kLatin1Entities) == 0x100 - 0xA0);

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';

bool IsLineBreak(QChar c) {
    return c == kLineFeed || c == kCarriageReturn;
}

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Gives nullptr for a character that stays as it is. CR and LF share one reference, so a written
// CR reads back as LF.
const char* EscapeOf(QChar c, bool escapeApostrophe) {
    switch (c.unicode()) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        case u'"':
            return "&quot;";
        case u'\'':
            return escapeApostrophe ? "&apos;" : nullptr;
        case kLineFeed:
        case kCarriageReturn:
            return "&#10;";
        default:
            return nullptr;
    }
}

}  // namespace

QString XMLEscapeText(const QString& text, bool escapeApostrophe) {
    QString result;
    // Only a guess that leaves a tenth for escapes; the string still grows if they need more.
    result.reserve(static_cast<qsizetype>(std::lround(text.size() * 1.1)));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char* escape = EscapeOf(c, escapeApostrophe);
        if (!escape) {
            result.append(c);
            continue;
        }
        result.append(QLatin1String(escape));
        // Drops one break after a break, so CR LF yields a single reference. LF LF does too, while
        // LF CR LF yields two: the second character is skipped and the third starts anew.
        if (IsLineBreak(c) && i + 1 < text.size() && IsLineBreak(text[i + 1])) ++i;
    }
    return result;
}

QString XMLNormalizeLineBreaks(const QString& text) {
    if (!text.contains(kCarriageReturn)) return text;
    QString result;
    result.reserve(text.size());
    // Each CR has already written its LF, so an LF right behind it is dropped. "a CR CR LF b" thus
    // gives two LFs.
    bool afterCarriageReturn = false;
    for (const QChar c : text) {
        if (c == kCarriageReturn) {
            result.append(kLineFeed);
            afterCarriageReturn = true;
            continue;
        }
        if (!(c == kLineFeed && afterCarriageReturn)) result.append(c);
        afterCarriageReturn = false;
    }
    return result;
}

// Expects breaks that are already plain LF; a CR LF passed in would come out as CR CR LF.
QString XMLExpandLineBreaks(const QString& text) {
    if (!text.contains(kLineFeed)) return text;
    QString result = text;
    return result.replace(QChar(kLineFeed), QStringLiteral("\r\n"));
}

QString XMLTrim(const QString& text) {
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && XMLIsWhiteSpace(text[first].unicode())) ++first;
    while (end > first && XMLIsWhiteSpace(text[end - 1].unicode())) --end;
    // For all-white text first has reached end, so the result is empty. Untrimmed text is returned
    // without cutting a new string.
    return first == 0 && end == text.size() ? text : text.mid(first, end - first);
}

bool XMLLookupEntity(QStringView name, char16_t& character) {
    for (const NamedCharacter& entity : kXmlEntities) {
        if (name == QLatin1String(entity.name)) {
            character = entity.character;
            return true;
        }
    }
    for (std::size_t i = 0; i < std::size(kLatin1Entities); ++i) {
        if (name == QLatin1String(kLatin1Entities[i])) {
            // "copy" is at index 9 and so gives 0xA9.
            character = static_cast<char16_t>(0xA0 + i);
            return true;
        }
    }
    return false;
}

bool EncodingToCodePage(const QString& name, std::int32_t& codePage) {
    for (const EncodingName& encoding : kEncodings) {
        if (XMLSameName(name, QLatin1String(encoding.name))) {
            codePage = encoding.codePage;
            return true;
        }
    }
    return false;
}

bool XMLSameName(const QString& a, const QString& b) {
    // The explicit views select the other overload; passing the strings on would call this one
    // again.
    return XMLSameName(QStringView(a), QStringView(b));
}

bool XMLSameName(QStringView a, QStringView b) {
    // Equal lengths let the loop index both views with one counter.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i].unicode()) != LowerAscii(b[i].unicode())) return false;
    return true;
}

// Folds as XMLSameName does, so two names match there exactly when their results here are equal.
QString XMLLowerAscii(const QString& text) {
    QString result = text;
    for (QChar& c : result) c = QChar(LowerAscii(c.unicode()));
    return result;
}
