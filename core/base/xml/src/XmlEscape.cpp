/*
 * Turns markup characters in UTF-16 text into references, and references back into characters.
 * Escaping is a single pass over the code units that writes five predefined XML entities.
 * Unescaping looks for each "&", reads a short body up to ";", and resolves it as a number or
 * through two sorted name tables, the exact spelling first and a lower-cased one second. A value
 * of 0 means "not a reference" throughout, and such text is kept as it stands. The append
 * functions add to the caller's string, and the other two wrap them with a fresh one.
 */
#include "base/xml/XmlEscape.h"

#include <algorithm>
#include <cstdint>

#include "base/xml/XmlCodePages.h"
#include "base/xml/XmlTokenReader.h"
#include "win/codepage.h"

namespace {

// Names are stored without "&" and ";", which is the form in which the reader below passes them to
// the lookup.
struct EntityName {
    const char* name;
    char32_t value;
};

// The HTML 4 character entities and "apos", sorted by name (byte order).
constexpr EntityName kEntities[] = {
    {"AElig", 0x00C6},   {"Aacute", 0x00C1},  {"Acirc", 0x00C2},    {"Agrave", 0x00C0},
    {"Alpha", 0x0391},   {"Aring", 0x00C5},   {"Atilde", 0x00C3},   {"Auml", 0x00C4},
    {"Beta", 0x0392},    {"Ccedil", 0x00C7},  {"Chi", 0x03A7},      {"Dagger", 0x2021},
    {"Delta", 0x0394},   {"ETH", 0x00D0},     {"Eacute", 0x00C9},   {"Ecirc", 0x00CA},
    {"Egrave", 0x00C8},  {"Epsilon", 0x0395}, {"Eta", 0x0397},      {"Euml", 0x00CB},
    {"Gamma", 0x0393},   {"Iacute", 0x00CD},  {"Icirc", 0x00CE},    {"Igrave", 0x00CC},
    {"Iota", 0x0399},    {"Iuml", 0x00CF},    {"Kappa", 0x039A},    {"Lambda", 0x039B},
    {"Mu", 0x039C},      {"Ntilde", 0x00D1},  {"Nu", 0x039D},       {"OElig", 0x0152},
    {"Oacute", 0x00D3},  {"Ocirc", 0x00D4},   {"Ograve", 0x00D2},   {"Omega", 0x03A9},
    {"Omicron", 0x039F}, {"Oslash", 0x00D8},  {"Otilde", 0x00D5},   {"Ouml", 0x00D6},
    {"Phi", 0x03A6},     {"Pi", 0x03A0},      {"Prime", 0x2033},    {"Psi", 0x03A8},
    {"Rho", 0x03A1},     {"Scaron", 0x0160},  {"Sigma", 0x03A3},    {"THORN", 0x00DE},
    {"Tau", 0x03A4},     {"Theta", 0x0398},   {"Uacute", 0x00DA},   {"Ucirc", 0x00DB},
    {"Ugrave", 0x00D9},  {"Upsilon", 0x03A5}, {"Uuml", 0x00DC},     {"Xi", 0x039E},
    {"Yacute", 0x00DD},  {"Yuml", 0x0178},    {"Zeta", 0x0396},     {"aacute", 0x00E1},
    {"acirc", 0x00E2},   {"acute", 0x00B4},   {"aelig", 0x00E6},    {"agrave", 0x00E0},
    {"alefsym", 0x2135}, {"alpha", 0x03B1},   {"amp", 0x0026},      {"and", 0x2227},
    {"ang", 0x2220},     {"apos", 0x0027},    {"aring", 0x00E5},    {"asymp", 0x2248},
    {"atilde", 0x00E3},  {"auml", 0x00E4},    {"bdquo", 0x201E},    {"beta", 0x03B2},
    {"brvbar", 0x00A6},  {"bull", 0x2022},    {"cap", 0x2229},      {"ccedil", 0x00E7},
    {"cedil", 0x00B8},   {"cent", 0x00A2},    {"chi", 0x03C7},      {"circ", 0x02C6},
    {"clubs", 0x2663},   {"cong", 0x2245},    {"copy", 0x00A9},     {"crarr", 0x21B5},
    {"cup", 0x222A},     {"curren", 0x00A4},  {"dArr", 0x21D3},     {"dagger", 0x2020},
    {"darr", 0x2193},    {"deg", 0x00B0},     {"delta", 0x03B4},    {"diams", 0x2666},
    {"divide", 0x00F7},  {"eacute", 0x00E9},  {"ecirc", 0x00EA},    {"egrave", 0x00E8},
    {"empty", 0x2205},   {"emsp", 0x2003},    {"ensp", 0x2002},     {"epsilon", 0x03B5},
    {"equiv", 0x2261},   {"eta", 0x03B7},     {"eth", 0x00F0},      {"euml", 0x00EB},
    {"euro", 0x20AC},    {"exist", 0x2203},   {"fnof", 0x0192},     {"forall", 0x2200},
    {"frac12", 0x00BD},  {"frac14", 0x00BC},  {"frac34", 0x00BE},   {"frasl", 0x2044},
    {"gamma", 0x03B3},   {"ge", 0x2265},      {"gt", 0x003E},       {"hArr", 0x21D4},
    {"harr", 0x2194},    {"hearts", 0x2665},  {"hellip", 0x2026},   {"iacute", 0x00ED},
    {"icirc", 0x00EE},   {"iexcl", 0x00A1},   {"igrave", 0x00EC},   {"image", 0x2111},
    {"infin", 0x221E},   {"int", 0x222B},     {"iota", 0x03B9},     {"iquest", 0x00BF},
    {"isin", 0x2208},    {"iuml", 0x00EF},    {"kappa", 0x03BA},    {"lArr", 0x21D0},
    {"lambda", 0x03BB},  {"lang", 0x2329},    {"laquo", 0x00AB},    {"larr", 0x2190},
    {"lceil", 0x2308},   {"ldquo", 0x201C},   {"le", 0x2264},       {"lfloor", 0x230A},
    {"lowast", 0x2217},  {"loz", 0x25CA},     {"lrm", 0x200E},      {"lsaquo", 0x2039},
    {"lsquo", 0x2018},   {"lt", 0x003C},      {"macr", 0x00AF},     {"mdash", 0x2014},
    {"micro", 0x00B5},   {"middot", 0x00B7},  {"minus", 0x2212},    {"mu", 0x03BC},
    {"nabla", 0x2207},   {"nbsp", 0x00A0},    {"ndash", 0x2013},    {"ne", 0x2260},
    {"ni", 0x220B},      {"not", 0x00AC},     {"notin", 0x2209},    {"nsub", 0x2284},
    {"ntilde", 0x00F1},  {"nu", 0x03BD},      {"oacute", 0x00F3},   {"ocirc", 0x00F4},
    {"oelig", 0x0153},   {"ograve", 0x00F2},  {"oline", 0x203E},    {"omega", 0x03C9},
    {"omicron", 0x03BF}, {"oplus", 0x2295},   {"or", 0x2228},       {"ordf", 0x00AA},
    {"ordm", 0x00BA},    {"oslash", 0x00F8},  {"otilde", 0x00F5},   {"otimes", 0x2297},
    {"ouml", 0x00F6},    {"para", 0x00B6},    {"part", 0x2202},     {"permil", 0x2030},
    {"perp", 0x22A5},    {"phi", 0x03C6},     {"pi", 0x03C0},       {"piv", 0x03D6},
    {"plusmn", 0x00B1},  {"pound", 0x00A3},   {"prime", 0x2032},    {"prod", 0x220F},
    {"prop", 0x221D},    {"psi", 0x03C8},     {"quot", 0x0022},     {"rArr", 0x21D2},
    {"radic", 0x221A},   {"rang", 0x232A},    {"raquo", 0x00BB},    {"rarr", 0x2192},
    {"rceil", 0x2309},   {"rdquo", 0x201D},   {"real", 0x211C},     {"reg", 0x00AE},
    {"rfloor", 0x230B},  {"rho", 0x03C1},     {"rlm", 0x200F},      {"rsaquo", 0x203A},
    {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"scaron", 0x0161},   {"sdot", 0x22C5},
    {"sect", 0x00A7},    {"shy", 0x00AD},     {"sigma", 0x03C3},    {"sigmaf", 0x03C2},
    {"sim", 0x223C},     {"spades", 0x2660},  {"sub", 0x2282},      {"sube", 0x2286},
    {"sum", 0x2211},     {"sup", 0x2283},     {"sup1", 0x00B9},     {"sup2", 0x00B2},
    {"sup3", 0x00B3},    {"supe", 0x2287},    {"szlig", 0x00DF},    {"tau", 0x03C4},
    {"there4", 0x2234},  {"theta", 0x03B8},   {"thetasym", 0x03D1}, {"thinsp", 0x2009},
    {"thorn", 0x00FE},   {"tilde", 0x02DC},   {"times", 0x00D7},    {"trade", 0x2122},
    {"uArr", 0x21D1},    {"uacute", 0x00FA},  {"uarr", 0x2191},     {"ucirc", 0x00FB},
    {"ugrave", 0x00F9},  {"uml", 0x00A8},     {"upsih", 0x03D2},    {"upsilon", 0x03C5},
    {"uuml", 0x00FC},    {"weierp", 0x2118},  {"xi", 0x03BE},       {"yacute", 0x00FD},
    {"yen", 0x00A5},     {"yuml", 0x00FF},    {"zeta", 0x03B6},     {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// Lower-cased names for references written in another letter case ("&AMP;"); where HTML
// has a name in two cases, the one written with capitals gives the value.
constexpr EntityName kFoldedEntities[] = {
    {"aacute", 0x00C1}, {"acirc", 0x00C2},   {"acute", 0x00B4},   {"aelig", 0x00C6},
    {"agrave", 0x00C0}, {"alefsym", 0x2135}, {"alpha", 0x0391},   {"amp", 0x0026},
    {"and", 0x2227},    {"ang", 0x2220},     {"apos", 0x0027},    {"aring", 0x00C5},
    {"asymp", 0x2248},  {"atilde", 0x00C3},  {"auml", 0x00C4},    {"bdquo", 0x201E},
    {"beta", 0x0392},   {"brvbar", 0x00A6},  {"bull", 0x2022},    {"cap", 0x2229},
    {"ccedil", 0x00C7}, {"cedil", 0x00B8},   {"cent", 0x00A2},    {"chi", 0x03A7},
    {"circ", 0x02C6},   {"clubs", 0x2663},   {"cong", 0x2245},    {"copy", 0x00A9},
    {"crarr", 0x21B5},  {"cup", 0x222A},     {"curren", 0x00A4},  {"dagger", 0x2021},
    {"darr", 0x21D3},   {"deg", 0x00B0},     {"delta", 0x0394},   {"diams", 0x2666},
    {"divide", 0x00F7}, {"eacute", 0x00C9},  {"ecirc", 0x00CA},   {"egrave", 0x00C8},
    {"empty", 0x2205},  {"emsp", 0x2003},    {"ensp", 0x2002},    {"epsilon", 0x0395},
    {"equiv", 0x2261},  {"eta", 0x0397},     {"eth", 0x00D0},     {"euml", 0x00CB},
    {"euro", 0x20AC},   {"exist", 0x2203},   {"fnof", 0x0192},    {"forall", 0x2200},
    {"frac12", 0x00BD}, {"frac14", 0x00BC},  {"frac34", 0x00BE},  {"frasl", 0x2044},
    {"gamma", 0x0393},  {"ge", 0x2265},      {"gt", 0x003E},      {"harr", 0x21D4},
    {"hearts", 0x2665}, {"hellip", 0x2026},  {"iacute", 0x00CD},  {"icirc", 0x00CE},
    {"iexcl", 0x00A1},  {"igrave", 0x00CC},  {"image", 0x2111},   {"infin", 0x221E},
    {"int", 0x222B},    {"iota", 0x0399},    {"iquest", 0x00BF},  {"isin", 0x2208},
    {"iuml", 0x00CF},   {"kappa", 0x039A},   {"lambda", 0x039B},  {"lang", 0x2329},
    {"laquo", 0x00AB},  {"larr", 0x21D0},    {"lceil", 0x2308},   {"ldquo", 0x201C},
    {"le", 0x2264},     {"lfloor", 0x230A},  {"lowast", 0x2217},  {"loz", 0x25CA},
    {"lrm", 0x200E},    {"lsaquo", 0x2039},  {"lsquo", 0x2018},   {"lt", 0x003C},
    {"macr", 0x00AF},   {"mdash", 0x2014},   {"micro", 0x00B5},   {"middot", 0x00B7},
    {"minus", 0x2212},  {"mu", 0x039C},      {"nabla", 0x2207},   {"nbsp", 0x00A0},
    {"ndash", 0x2013},  {"ne", 0x2260},      {"ni", 0x220B},      {"not", 0x00AC},
    {"notin", 0x2209},  {"nsub", 0x2284},    {"ntilde", 0x00D1},  {"nu", 0x039D},
    {"oacute", 0x00D3}, {"ocirc", 0x00D4},   {"oelig", 0x0152},   {"ograve", 0x00D2},
    {"oline", 0x203E},  {"omega", 0x03A9},   {"omicron", 0x039F}, {"oplus", 0x2295},
    {"or", 0x2228},     {"ordf", 0x00AA},    {"ordm", 0x00BA},    {"oslash", 0x00D8},
    {"otilde", 0x00D5}, {"otimes", 0x2297},  {"ouml", 0x00D6},    {"para", 0x00B6},
    {"part", 0x2202},   {"permil", 0x2030},  {"perp", 0x22A5},    {"phi", 0x03A6},
    {"pi", 0x03A0},     {"piv", 0x03D6},     {"plusmn", 0x00B1},  {"pound", 0x00A3},
    {"prime", 0x2033},  {"prod", 0x220F},    {"prop", 0x221D},    {"psi", 0x03A8},
    {"quot", 0x0022},   {"radic", 0x221A},   {"rang", 0x232A},    {"raquo", 0x00BB},
    {"rarr", 0x21D2},   {"rceil", 0x2309},   {"rdquo", 0x201D},   {"real", 0x211C},
    {"reg", 0x00AE},    {"rfloor", 0x230B},  {"rho", 0x03A1},     {"rlm", 0x200F},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019},   {"sbquo", 0x201A},   {"scaron", 0x0160},
    {"sdot", 0x22C5},   {"sect", 0x00A7},    {"shy", 0x00AD},     {"sigma", 0x03A3},
    {"sigmaf", 0x03C2}, {"sim", 0x223C},     {"spades", 0x2660},  {"sub", 0x2282},
    {"sube", 0x2286},   {"sum", 0x2211},     {"sup", 0x2283},     {"sup1", 0x00B9},
    {"sup2", 0x00B2},   {"sup3", 0x00B3},    {"supe", 0x2287},    {"szlig", 0x00DF},
    {"tau", 0x03A4},    {"there4", 0x2234},  {"theta", 0x0398},   {"thetasym", 0x03D1},
    {"thinsp", 0x2009}, {"thorn", 0x00DE},   {"tilde", 0x02DC},   {"times", 0x00D7},
    {"trade", 0x2122},  {"uacute", 0x00DA},  {"uarr", 0x21D1},    {"ucirc", 0x00DB},
    {"ugrave", 0x00D9}, {"uml", 0x00A8},     {"upsih", 0x03D2},   {"upsilon", 0x03A5},
    {"uuml", 0x00DC},   {"weierp", 0x2118},  {"xi", 0x039E},      {"yacute", 0x00DD},
    {"yen", 0x00A5},    {"yuml", 0x0178},    {"zeta", 0x0396},    {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// The longest names in the tables, such as "thetasym", have 8 characters, which puts ";" at
// distance 9. The largest code point also fits, as "#x10FFFF" or "#1114111". A longer name added
// to the tables needs a larger reach, and a number padded with zeros beyond it stays as text.
constexpr std::size_t kReferenceReach = 9;  // ";" at most this many characters after "&"
// No table entry has the value 0, so it can mark failure. It also means that "&#0;" is left
// unresolved.
constexpr char32_t kNoValue = 0;

// Binary search, so each table must stay sorted by byte value, with capitals before small letters;
// an entry out of order could be missed. An empty name matches nothing.
template <std::size_t N>
char32_t LookUp(const EntityName (&table)[N], std::string_view name) {
    const auto* end = table + N;
    // This yields the first entry not less than the name, which may be the end of the table or
    // merely the next name in order. That is why both cases are tested before the value is used.
    const auto* found = std::lower_bound(
        table, end, name,
        [](const EntityName& e, std::string_view n) { return std::string_view(e.name) < n; });
    return found != end && found->name == name ? found->value : kNoValue;
}

// The value of the number after "&#" (`digits` holds what stands between "#" and ";").
char32_t NumericValue(std::string_view digits) {
    int base = 10;
    // Both "x" and "X" select hexadecimal. The prefix is dropped here so that the loop sees digits
    // only.
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    // Covers "&#;" as well as "&#x;", where nothing is left after the prefix.
    if (digits.empty()) return kNoValue;
    char32_t value = 0;
    for (char c : digits) {
        // The -1 survives when the character is no digit of the current base, so a sign, a space,
        // or a letter in a decimal number rejects the whole reference.
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return kNoValue;
        value = value * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
        // Testing after each digit also prevents overflow: the value before the next step is at
        // most 0x10FFFF, and 0x10FFFF * 16 + 15 = 0x10FFFFF still fits in 32 bits. A single test
        // after the loop could miss a long number that had wrapped round.
        if (value > 0x10FFFF) return kNoValue;
    }
    // Surrogates are halves of a UTF-16 pair and not characters, so a number naming one is
    // refused.
    if (win::IsSurrogate(value)) return kNoValue;
    return value;
}

// A body starting with "#" is settled as a number and never tried as a name. For names the order
// matters: "aacute" gives 0x00E1 and "Aacute" gives 0x00C1 from the exact table, while "AACUTE" is
// found only after folding and gives 0x00C1. Searching the folded table first would lose the small
// letters.
char32_t ReferenceValue(std::string_view body) {
    if (!body.empty() && body[0] == '#') return NumericValue(body.substr(1));
    if (const char32_t exact = LookUp(kEntities, body)) return exact;
    std::string folded(body);
    // Only ASCII letters are folded, independent of locale; digits stay, so "FRAC12" becomes
    // "frac12".
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return LookUp(kFoldedEntities, folded);
}

// The value of the reference at text[amp], and its length up to and including ";"; 0 when the
// "&" does not start a reference this code resolves.
char32_t ReadReference(std::u16string_view text, std::size_t amp, std::size_t& length) {
    // The loop below runs at most kReferenceReach times and stores at most one character each
    // time, so the buffer cannot overflow even when no ";" turns up.
    char body[kReferenceReach];
    std::size_t count = 0;
    for (std::size_t i = amp + 1; i < text.size() && i <= amp + kReferenceReach; ++i) {
        const char16_t c = text[i];
        // Names and numbers are pure ASCII, so a wider unit ends the attempt at once. It also
        // makes the narrowing to char below lossless.
        if (c >= 128) return kNoValue;
        if (c == u';') {
            // For "&lt;" at position 0 the ";" is at 3, so the length is 4. It is set even if the
            // body turns out to be unknown, so a caller must look at the returned value first.
            length = i - amp + 1;
            return ReferenceValue(std::string_view(body, count));
        }
        body[count++] = static_cast<char>(c);
    }
    // Reached when the text ends, or the reach is used up, before a ";".
    return kNoValue;
}

}  // namespace

std::u16string EscapeXmlText(std::u16string_view text, bool attribute) {
    std::u16string out;
    AppendEscapedXmlText(text, attribute, out);
    return out;
}

// Existing content of the output is kept. The input must not be a view into that same string,
// since growing it can move its buffer. Input is taken as plain text, so a reference already in it
// is escaped again: "&amp;" becomes "&amp;amp;".
void AppendEscapedXmlText(std::u16string_view text, bool attribute, std::u16string& out) {
    // One eighth extra is only an estimate to save reallocations; text with many special
    // characters still grows the string as needed.
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (char16_t c : text) {
        switch (c) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            // XML does not allow "]]>" in character data, and escaping each ">" rules that out
            // without looking at the units before it.
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                // Quotes matter only inside an attribute value, where they could end it. Both
                // kinds are escaped there, so the result fits between either delimiter.
                attribute ? out += u"&quot;" : out += c;
                break;
            case u'\'':
                attribute ? out += u"&apos;" : out += c;
                break;
            default:
                // The halves of a surrogate pair both come through here and stay adjacent, as no
                // special character has a surrogate's value.
                out += c;
        }
    }
}

void AppendUnescapedXmlText(std::u16string_view text, std::u16string& out) {
    // Everything before this position has already been written out. For "a&lt;b" the "&" is at 1
    // and the length is 4: "a" is copied, "<" is added, this becomes 5, and the final append
    // copies "b".
    std::size_t done = 0;
    for (std::size_t amp = FindXmlUnit(text, u'&'); amp != std::u16string_view::npos;
         amp = FindXmlUnit(text, u'&', amp + 1)) {
        std::size_t length = 0;
        const char32_t value = ReadReference(text, amp, length);
        // The position of copied text does not move here, so the "&" goes out unchanged with the
        // next stretch. The search goes on just after it, which lets "&&amp;" give "&&": the first
        // "&" fails, the second resolves.
        if (value == kNoValue) continue;
        out.append(text.substr(done, amp - done));
        // A value may lie above 0xFFFF and then needs two UTF-16 units, so it cannot simply be
        // appended as one char16_t.
        win::AppendUtf16(value, out);
        done = amp + length;
        // Steps back onto the ";" because the loop adds 1 before searching again. Decoded
        // characters are not scanned a second time, so "&amp;lt;" gives "&lt;" and not "<".
        amp = done - 1;
    }
    // Copies the tail, or the whole input if nothing was resolved. When a reference ends the text,
    // the start equals the size and substr gives an empty view.
    out.append(text.substr(done));
}

std::u16string UnescapeXmlText(std::u16string_view text) {
    std::u16string out;
    // The input size is enough: a resolved reference takes at least 4 units, as in "&lt;" or
    // "&#9;", and a code point needs at most 2.
    out.reserve(text.size());
    AppendUnescapedXmlText(text, out);
    return out;
}
