/*
 * Turns encoding names into code page numbers, converts bytes between those code pages and UTF-16,
 * and finds the encoding name a text declares. A name from GetDeclaredEncoding can go to
 * CodePageFromName, whose result then selects the branch in DecodeCodePage or EncodeCodePage:
 * UTF-8 has its own helpers, UTF-16 and UTF-32 are handled unit by unit, and the rest goes by
 * iconv name with the ANSI code page as the fallback. The two tables are constant and nothing is
 * kept between calls, so the functions need no fixed order.
 */
#include "base/xml/XmlCodePages.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>

#include "base/xml/XmlTokenReader.h"
#include "win/codepage.h"

namespace {

// One row of the name table. Several names may share a code page, as latin1 and l1 both give
// 28591, so a code page does not lead back to one name.
struct EncodingName {
    const char* name;
    int codePage;
};

// The encoding names the libraries' XML files may declare, lower-cased, sorted by byte order,
// with the code page each stands for.
constexpr EncodingName kEncodingNames[] = {
    {"_iso-2022-jp", 50221},
    {"_iso-2022-jp$sio", 50222},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"arabic", 28596},
    {"ascii", 20127},
    {"asmo-708", 708},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"ccsid00858", 858},
    {"chinese", 936},
    {"cn-big5", 950},
    {"cn-gb", 936},
    {"codepage437", 437},
    {"cp-gr", 869},
    {"cp-is", 861},
    {"cp00858", 858},
    {"cp1125", 1125},
    {"cp1133", 1133},
    {"cp1200", 1200},
    {"cp12000", 12000},
    {"cp12001", 12001},
    {"cp1201", 1201},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"cp1253", 1253},
    {"cp1254", 1254},
    {"cp1255", 1255},
    {"cp1256", 1256},
    {"cp1256 ", 1256},
    {"cp1257", 1257},
    {"cp1258", 1258},
    {"cp1361", 1361},
    {"cp154", 154},
    {"cp367", 20127},
    {"cp437", 437},
    {"cp500", 775},
    {"cp50221", 50221},
    {"cp51932", 51932},
    {"cp65001", 65001},
    {"cp737", 737},
    {"cp775", 775},
    {"cp819", 28591},
    {"cp850", 850},
    {"cp852", 852},
    {"cp853", 853},
    {"cp855", 855},
    {"cp857", 857},
    {"cp858", 858},
    {"cp860", 860},
    {"cp861", 861},
    {"cp862", 862},
    {"cp863", 863},
    {"cp864", 864},
    {"cp865", 865},
    {"cp866", 866},
    {"cp869", 869},
    {"cp874", 874},
    {"cp932", 932},
    {"cp936", 936},
    {"cp949", 949},
    {"cp950", 950},
    {"csascii", 20127},
    {"csbig5", 950},
    {"cseuckr", 51949},
    {"cseucpkdfmtjapanese", 20932},
    {"csgb2312", 936},
    {"csgb231280", 936},
    {"csibm500", 775},
    {"csibm855", 855},
    {"csibm857", 857},
    {"csibm860", 860},
    {"csibm861", 861},
    {"csibm863", 863},
    {"csibm864", 864},
    {"csibm865", 865},
    {"csibm866", 866},
    {"csibm869", 869},
    {"csiso2022jp", 50221},
    {"csiso2022kr", 50225},
    {"csiso58gb231280", 936},
    {"csisolatin1", 28591},
    {"csisolatin2", 28592},
    {"csisolatin3", 28593},
    {"csisolatin4", 28594},
    {"csisolatin5", 28595},
    {"csisolatinarabic", 28596},
    {"csisolatincyrillic", 28595},
    {"csisolatingreek", 28597},
    {"csisolatinhebrew", 28598},
    {"cskoi8r", 20866},
    {"csksc56011987", 949},
    {"csmacintosh", 10000},
    {"cspc775baltic", 775},
    {"cspc8", 437},
    {"cspc850multilingual", 850},
    {"cspc862latinhebrew", 862},
    {"cspc8codepage437", 437},
    {"cspcp852", 852},
    {"csptcp154", 154},
    {"csshiftjis", 932},
    {"csunicode11utf7", 65000},
    {"cswindows31j", 932},
    {"cyrillic", 28595},
    {"cyrillic-asian", 154},
    {"dos-720", 720},
    {"dos-862", 862},
    {"dos-874", 874},
    {"ebcdic-cp-be", 775},
    {"ebcdic-cp-ch", 775},
    {"ecma-114", 28596},
    {"ecma-118", 28597},
    {"elot_928", 28597},
    {"euc-cn", 51936},
    {"euc-jp", 20932},
    {"euc-kr", 51949},
    {"extended_unix_code_packed_format_for_japanese", 20932},
    {"gb18030", 54936},
    {"gb2312", 936},
    {"gb2312-80", 936},
    {"gb231280", 936},
    {"gb_2312-80", 936},
    {"gbk", 936},
    {"greek", 28597},
    {"greek8", 28597},
    {"hebrew", 28598},
    {"hz-gb-2312", 52936},
    {"ibm-cp1133", 1133},
    {"ibm00858", 858},
    {"ibm367", 20127},
    {"ibm437", 437},
    {"ibm737", 737},
    {"ibm775", 775},
    {"ibm819", 28591},
    {"ibm850", 850},
    {"ibm852", 852},
    {"ibm855", 855},
    {"ibm857", 857},
    {"ibm860", 860},
    {"ibm861", 861},
    {"ibm862", 862},
    {"ibm863", 863},
    {"ibm864", 864},
    {"ibm865", 865},
    {"ibm866", 866},
    {"ibm869", 869},
    {"iso-2022-jp", 50220},
    {"iso-2022-jp-ms", 50221},
    {"iso-2022-kr", 50225},
    {"iso-4873:1986", 54936},
    {"iso-8859-1", 28591},
    {"iso-8859-11", 874},
    {"iso-8859-13", 28603},
    {"iso-8859-15", 28605},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"iso-ir-100", 28591},
    {"iso-ir-101", 28592},
    {"iso-ir-109", 28593},
    {"iso-ir-110", 28594},
    {"iso-ir-126", 28597},
    {"iso-ir-127", 28596},
    {"iso-ir-138", 28598},
    {"iso-ir-144", 28595},
    {"iso-ir-148", 28599},
    {"iso-ir-149", 949},
    {"iso-ir-58", 936},
    {"iso-ir-6", 20127},
    {"iso-ir-6us", 20127},
    {"iso2022-jp-ms", 50221},
    {"iso2022-kr", 50225},
    {"iso646-us", 20127},
    {"iso8859-1", 28591},
    {"iso8859-13", 28603},
    {"iso8859-15", 28605},
    {"iso8859-2", 28592},
    {"iso8859-3", 28593},
    {"iso8859-4", 28594},
    {"iso8859-5", 28595},
    {"iso8859-6", 28596},
    {"iso8859-7", 28597},
    {"iso8859-8", 28598},
    {"iso8859-8-i", 38598},
    {"iso8859-9", 28599},
    {"iso_646.irv:1991", 20127},
    {"iso_8859-1", 28591},
    {"iso_8859-15", 28605},
    {"iso_8859-1:1987", 28591},
    {"iso_8859-2", 28592},
    {"iso_8859-2:1987", 28592},
    {"iso_8859-3", 28593},
    {"iso_8859-3:1988", 28593},
    {"iso_8859-4", 28594},
    {"iso_8859-4:1988", 28594},
    {"iso_8859-5", 28595},
    {"iso_8859-5:1988", 28595},
    {"iso_8859-6", 28596},
    {"iso_8859-6:1987", 28596},
    {"iso_8859-7", 28597},
    {"iso_8859-7:1987", 28597},
    {"iso_8859-8", 28598},
    {"iso_8859-8:1988", 28598},
    {"iso_8859-9", 28599},
    {"iso_8859-9:1989", 28599},
    {"johab", 1361},
    {"koi", 20866},
    {"koi8", 20866},
    {"koi8-r", 20866},
    {"koi8-ru", 21866},
    {"koi8-u", 21866},
    {"koi8r", 20866},
    {"korean", 949},
    {"ks-c-5601", 949},
    {"ks-c5601", 949},
    {"ks_c_5601", 949},
    {"ks_c_5601-1987", 949},
    {"ks_c_5601-1989", 949},
    {"ks_c_5601_1987", 949},
    {"ksc5601", 949},
    {"ksc_5601", 949},
    {"l1", 28591},
    {"l2", 28592},
    {"l3", 28593},
    {"l4", 28594},
    {"l5", 28599},
    {"l9", 28605},
    {"latin-9", 28605},
    {"latin1", 28591},
    {"latin2", 28592},
    {"latin3", 28593},
    {"latin4", 28594},
    {"latin5", 28599},
    {"latin9", 28605},
    {"logical", 38598},
    {"mac", 10000},
    {"macintosh", 10000},
    {"ms-ansi", 1252},
    {"ms-arab", 1256},
    {"ms-cyrl", 1251},
    {"ms-ee", 1250},
    {"ms-greek", 1253},
    {"ms-hebr", 1255},
    {"ms-turk", 1254},
    {"ms50221", 50221},
    {"ms51932", 51932},
    {"ms932", 932},
    {"ms936", 936},
    {"ms_kanji", 932},
    {"pc-multilingual-850+euro", 858},
    {"pt154", 154},
    {"ptcp154", 154},
    {"shifft_jis", 932},
    {"shifft_jis-ms", 932},
    {"shift-jis", 932},
    {"shift_jis", 932},
    {"sjis", 932},
    {"sjis-ms", 932},
    {"sjis-open", 932},
    {"sjis-win", 932},
    {"tis-620", 874},
    {"ucs-2", 1200},
    {"ucs-2be", 1201},
    {"ucs-2le", 1200},
    {"uhc", 949},
    {"unicode", 1200},
    {"unicode-1-1-utf-7", 65000},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-8", 65001},
    {"unicodefffe", 1201},
    {"us", 20127},
    {"us-ascii", 20127},
    {"utf-16", 1200},
    {"utf-16be", 1201},
    {"utf-16le", 1200},
    {"utf-32", 12000},
    {"utf-32be", 12001},
    {"utf-32le", 12000},
    {"utf-7", 65000},
    {"utf-8", 65001},
    {"utf16", 1200},
    {"utf16be", 1201},
    {"utf16le", 1200},
    {"utf32", 12000},
    {"utf32be", 12001},
    {"utf32le", 12000},
    {"utf8", 65001},
    {"visual", 28598},
    {"winbaltrim", 1257},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"windows-31j", 932},
    {"windows-50221", 50221},
    {"windows-51932", 51932},
    {"windows-874", 874},
    {"windows-932", 932},
    {"windows-936", 936},
    {"x-ansi", 1252},
    {"x-chinese-cns", 20000},
    {"x-chinese-eten", 20002},
    {"x-chinese_cns", 20000},
    {"x-cp1250", 1250},
    {"x-cp1251", 1251},
    {"x-cp20001", 20001},
    {"x-cp20003", 20003},
    {"x-cp20004", 20004},
    {"x-cp20005", 20005},
    {"x-cp20261", 20261},
    {"x-cp20269", 20269},
    {"x-cp20936", 20936},
    {"x-cp20949", 20949},
    {"x-cp50227", 50227},
    {"x-euc", 51932},
    {"x-euc-cn", 51936},
    {"x-euc-jp", 51932},
    {"x-europa", 29001},
    {"x-ia5", 20105},
    {"x-ia5-german", 20106},
    {"x-ia5-norwegian", 20108},
    {"x-ia5-swedish", 20107},
    {"x-iscii-as", 57006},
    {"x-iscii-be", 57003},
    {"x-iscii-de", 57002},
    {"x-iscii-gu", 57010},
    {"x-iscii-ka", 57008},
    {"x-iscii-ma", 57009},
    {"x-iscii-or", 57007},
    {"x-iscii-pa", 57011},
    {"x-iscii-ta", 57004},
    {"x-iscii-te", 57005},
    {"x-mac-arabic", 10004},
    {"x-mac-ce", 10029},
    {"x-mac-chinesesimp", 10008},
    {"x-mac-chinesetrad", 10002},
    {"x-mac-croatian", 10082},
    {"x-mac-cyrillic", 10007},
    {"x-mac-greek", 10006},
    {"x-mac-hebrew", 10005},
    {"x-mac-icelandic", 10079},
    {"x-mac-japanese", 10001},
    {"x-mac-korean", 10003},
    {"x-mac-romanian", 10010},
    {"x-mac-thai", 10021},
    {"x-mac-turkish", 10081},
    {"x-mac-ukrainian", 10017},
    {"x-ms-cp932", 932},
    {"x-sjis", 932},
    {"x-unicode-2-0-utf-7", 65000},
    {"x-unicode-2-0-utf-8", 65001},
    {"x-x-big5", 950},
    {"x_chinese-eten", 20002},
};

// One row of the second step, from code page to iconv name. Different code pages may share a
// converter: 708 and 28596 both use ISO-8859-6.
struct IconvName {
    int codePage;
    const char* name;
};

// The iconv name of each code page that iconv converts; code pages missing here (several EBCDIC,
// ISCII and rare Mac tables) are unknown on this system.
constexpr IconvName kIconvNames[] = {
    {CODEPAGE_ANSI, win::kAnsiCodePage},
    {154, "PT154"},
    {437, "CP437"},
    {708, "ISO-8859-6"},
    {737, "CP737"},
    {775, "CP775"},
    {850, "CP850"},
    {852, "CP852"},
    {855, "CP855"},
    {857, "CP857"},
    {858, "CP858"},
    {860, "CP860"},
    {861, "CP861"},
    {862, "CP862"},
    {863, "CP863"},
    {864, "CP864"},
    {865, "CP865"},
    {866, "CP866"},
    {869, "CP869"},
    {874, "CP874"},
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1125, "CP1125"},
    {1133, "CP1133"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10001, "SHIFT_JIS"},
    {10002, "BIG5"},
    {10003, "EUC-KR"},
    {10007, "MAC-CYRILLIC"},
    {10008, "GB2312"},
    {10017, "MAC-UK"},
    {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},
    {20127, "ASCII"},
    {20866, "KOI8-R"},
    {20932, "EUC-JP"},
    {20936, "GB2312"},
    {20949, "EUC-KR"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    {51932, "EUC-JP-MS"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {65000, "UTF-7"},
};

// The limit is inclusive: a name of 99 characters is still looked up, one of 100 is unknown before
// anything is copied.
constexpr std::size_t kLongestName = 99;
// U+FFFD, the Unicode replacement character. DecodeCodePage takes its presence in a result as the
// sign of bytes that could not be converted.
constexpr char16_t kReplacement = 0xFFFD;

// Scans from the top, so the first row of a code page wins. The result is nullptr for a code page
// without a row, and callers have to test for it.
const char* IconvNameOf(int codePage) {
    for (const IconvName& entry : kIconvNames)
        if (entry.codePage == codePage) return entry.name;
    return nullptr;
}

// Asks iconv itself, since a name in the table need not be supported by the installed library.
// Only the decoding direction, towards UTF-16LE, is tried, and the descriptor is closed at once.
bool IconvKnows(const char* name) {
    const iconv_t cd = iconv_open("UTF-16LE", name);
    // iconv_open reports failure as -1 cast to iconv_t, so a test against null would not catch it.
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// The code pages converted without an iconv name, which CodePageFromName therefore accepts without
// asking iconv. One added here also needs a branch in DecodeCodePage and EncodeCodePage; without
// that and without an iconv row it would be converted as ANSI. UTF-7 is not among them and goes
// through iconv.
bool IsOwnCodePage(int codePage) {
    return codePage == CODEPAGE_UTF8 || codePage == CODEPAGE_UTF16LE ||
           codePage == CODEPAGE_UTF16BE || codePage == CODEPAGE_UTF32LE ||
           codePage == CODEPAGE_UTF32BE;
}

// Binary search, so it relies on the byte order of kEncodingNames: a row inserted out of order may
// never be found. The name must already be lower-cased, because the comparison is exact.
int LookUpName(std::string_view lowered) {
    const auto* end = std::end(kEncodingNames);
    const auto* found = std::lower_bound(
        std::begin(kEncodingNames), end, lowered,
        [](const EncodingName& e, std::string_view n) { return std::string_view(e.name) < n; });
    // lower_bound gives the first row not below the name, which may be another name: latin6 lands
    // on latin9, and the equality test turns that into CODEPAGE_UNKNOWN. The test against end
    // comes first because a name above the last row has no row to read.
    return found != end && found->name == lowered ? found->codePage : CODEPAGE_UNKNOWN;
}

// Builds the value byte by byte, so the result does not depend on the machine's byte order or on
// the alignment of p. The bytes 20 AC read as big-endian give 0x20 shifted by 8 plus 0xAC, which
// is 0x20AC; little-endian gives 0xAC20. The caller guarantees that size bytes are readable.
std::uint32_t ReadUnit(const unsigned char* p, int size, bool bigEndian) {
    std::uint32_t value = 0;
    for (int k = 0; k < size; ++k) {
        const int shift = bigEndian ? 8 * (size - 1 - k) : 8 * k;
        value |= static_cast<std::uint32_t>(p[k]) << shift;
    }
    return value;
}

// The reverse of ReadUnit, with the same shifts: 0x20AC in two bytes is appended as 20 AC for
// big-endian and as AC 20 for little-endian.
void AppendUnit(std::uint32_t value, int size, bool bigEndian, std::string& bytes) {
    for (int k = 0; k < size; ++k) {
        const int shift = bigEndian ? 8 * (size - 1 - k) : 8 * k;
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// UTF-16 or UTF-32 units; a UTF-32 value that is no code point becomes '?'.
bool DecodeUnits(int codePage, std::string_view bytes, std::u16string& text) {
    const int size = CodePageUnitSize(codePage);
    const bool bigEndian = codePage == CODEPAGE_UTF16BE || codePage == CODEPAGE_UTF32BE;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    // Rounds down, so an incomplete unit at the end is never read: 5 bytes of UTF-16 give 2 units.
    // The leftover byte is dropped and makes the result false through the remainder test below.
    const std::size_t count = bytes.size() / static_cast<std::size_t>(size);
    text.clear();
    text.reserve(count);
    bool valid = bytes.size() % static_cast<std::size_t>(size) == 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t value =
            ReadUnit(in + i * static_cast<std::size_t>(size), size, bigEndian);
        // UTF-16 units are copied as they are. Surrogates are not checked for pairing, so an
        // unpaired one passes through and the result stays true.
        if (size == 2) {
            text.push_back(static_cast<char16_t>(value));
        } else if (value > 0x10FFFF || win::IsSurrogate(value)) {
            // Decoding goes on after a bad value, so the text is complete apart from the question
            // marks, and false only tells the caller that something was replaced.
            text.push_back(u'?');
            valid = false;
        } else {
            win::AppendUtf16(value, text);
        }
    }
    return valid;
}

// Writes UTF-16 or UTF-32 units without adding a byte-order mark. It only ever raises lossy and
// never clears it, so the caller has to set it to false first.
void EncodeUnits(int codePage, std::u16string_view text, std::string& bytes, bool& lossy) {
    const int size = CodePageUnitSize(codePage);
    const bool bigEndian = codePage == CODEPAGE_UTF16BE || codePage == CODEPAGE_UTF32BE;
    bytes.clear();
    // Exact for UTF-16 and an upper bound for UTF-32, where a surrogate pair of two units becomes
    // one value of four bytes.
    bytes.reserve(text.size() * static_cast<std::size_t>(size));
    if (size == 2) {
        for (char16_t unit : text) AppendUnit(unit, 2, bigEndian, bytes);
        return;
    }
    for (std::size_t i = 0; i < text.size();) {
        // The loop has no step of its own: ReadCodePoint moves i past what it has read, one unit
        // or a surrogate pair.
        char32_t value = win::ReadCodePoint(text, i);
        if (value == win::kNoCodePoint) {
            value = u'?';
            lossy = true;
        }
        AppendUnit(value, 4, bigEndian, bytes);
    }
}

// Gives the converters a usable name for any number, including code pages that CodePageFromName
// would have refused.
const char* IconvNameOrAnsi(int codePage) {
    const char* name = IconvNameOf(codePage);
    return name ? name : win::kAnsiCodePage;
}

}  // namespace

// Lower-cases the name, looks up its code page and accepts it only if this system can convert it.
// KOI8-R becomes koi8-r, then 20866, then the iconv name KOI8-R, which iconv must know; x-europa
// gives 29001, which has no iconv row, and so ends as CODEPAGE_UNKNOWN. An empty name means the
// ANSI code page and is not an error.
int CodePageFromName(std::u16string_view name) {
    if (name.empty()) return CODEPAGE_ANSI;
    if (name.size() > kLongestName) return CODEPAGE_UNKNOWN;
    std::string lowered;
    for (char16_t c : name) {
        // Has to come before the narrowing to char: U+0161 would otherwise shrink to 0x61, the
        // letter a, and could match a row.
        if (c >= 128) return CODEPAGE_UNKNOWN;
        lowered.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
    }
    int codePage = LookUpName(lowered);
    // Tests the name as given, not the lowered copy: UTF-32-X becomes CODEPAGE_UTF32LE, while
    // utf-32-x stays unknown. Names with a row are settled before this, so UTF-32BE keeps its
    // 12001.
    if (codePage == CODEPAGE_UNKNOWN && name.substr(0, 6) == u"UTF-32") codePage = CODEPAGE_UTF32LE;
    if (codePage == CODEPAGE_UNKNOWN || IsOwnCodePage(codePage)) return codePage;
    // Both tests are needed: the code page may have no iconv row, or the row's converter may be
    // absent from the installed iconv.
    const char* iconvName = IconvNameOf(codePage);
    return iconvName && IconvKnows(iconvName) ? codePage : CODEPAGE_UNKNOWN;
}

// The result 1 means that the bytes are not grouped into fixed wider units, not that a character
// takes one byte: UTF-8 and 932 give 1 too. It is never 0, which DecodeUnits relies on when it
// divides by it.
int CodePageUnitSize(int codePage) {
    if (codePage == CODEPAGE_UTF16LE || codePage == CODEPAGE_UTF16BE) return 2;
    if (codePage == CODEPAGE_UTF32LE || codePage == CODEPAGE_UTF32BE) return 4;
    return 1;
}

// The text is filled even when the result is false; false means that some of the bytes did not
// convert properly, not that there is nothing to use.
bool DecodeCodePage(int codePage, std::string_view bytes, std::u16string& text) {
    if (codePage == CODEPAGE_UTF8) return win::DecodeUtf8(bytes, text);
    if (CodePageUnitSize(codePage) > 1) return DecodeUnits(codePage, bytes, text);
    // A code page without an iconv row is already read as ANSI in the first call. The second call
    // serves a named converter that answers false.
    if (!win::DecodeText(IconvNameOrAnsi(codePage), bytes, text))
        win::DecodeText(win::kAnsiCodePage, bytes, text);
    // Judges by the text alone, so a U+FFFD that was properly encoded in the source, as GB18030
    // can do, also gives false.
    return text.find(kReplacement) == std::u16string::npos;
}

void EncodeCodePage(int codePage, std::u16string_view text, std::string& bytes, bool& lossy) {
    // Cleared up front because the UTF-16 path never touches it and the UTF-32 path only sets it
    // to true.
    lossy = false;
    if (codePage == CODEPAGE_UTF8) {
        lossy = !win::EncodeUtf8(text, bytes);
        return;
    }
    if (CodePageUnitSize(codePage) > 1) return EncodeUnits(codePage, text, bytes, lossy);
    if (!win::EncodeText(IconvNameOrAnsi(codePage), text, bytes, &lossy))
        win::EncodeText(win::kAnsiCodePage, text, bytes, &lossy);
}

namespace {

// The value after "charset" and "=" in a Content-Type value.
std::u16string CharsetOf(std::u16string_view content) {
    // Finds the first occurrence, in lower case only. In text/html; charset=utf-8 it stands at 11,
    // the equals sign at 18, and the value runs from 19 to the end.
    const std::size_t at = content.find(u"charset");
    if (at == std::u16string_view::npos) return {};
    std::size_t i = at + 7;
    while (i < content.size() && IsXmlWhitespace(content[i])) ++i;
    // Only the first occurrence counts: when no equals sign follows it, the answer is empty and
    // the search does not go on.
    if (i >= content.size() || content[i] != u'=') return {};
    ++i;
    while (i < content.size() && IsXmlWhitespace(content[i])) ++i;
    std::size_t end = i;
    while (end < content.size() && !IsXmlWhitespace(content[end]) && content[end] != u';' &&
           content[end] != u'"' && content[end] != u'\'')
        ++end;
    return std::u16string(content.substr(i, end - i));
}

}  // namespace

// Looks in two places: the XML declaration at the very start, or, when the first start tag is
// html, a meta element naming the content type. The name comes back as written, neither
// lower-cased nor checked, and is empty when nothing is declared. The reader has no log, so syntax
// errors met on the way are passed over silently.
std::u16string GetDeclaredEncoding(std::u16string_view text) {
    XmlTokenReader reader(text);
    XmlNode node;
    // Becomes true at the html start tag. Until then a start tag of another name ends the search;
    // afterwards other tags are merely skipped.
    bool inHtml = false;
    for (int kind = reader.NextNode(node); kind != XML_NODE_END_OF_TEXT;
         kind = reader.NextNode(node)) {
        const auto name = text.substr(static_cast<std::size_t>(node.nameStart),
                                      static_cast<std::size_t>(node.nameLength));
        const std::int32_t attributes = node.nameStart + node.nameLength;
        const std::int32_t end = node.start + node.length;
        // A declaration counts only at offset 0; even a space before it rules it out. Once found
        // it decides alone: without an encoding attribute the answer is empty, and no meta element
        // is consulted.
        if (kind == XML_NODE_PROCESSING_INSTRUCTION && node.start == 0 &&
            XmlNameMatches(name, u"xml"))
            return std::u16string(
                XmlAttributeReader::FindRaw(text, attributes, end, u"encoding", nullptr));
        // The search stops where the head ends, so a meta element in the body is not considered
        // and the rest of a long page is not read.
        if (kind == XML_NODE_END_TAG && inHtml && XmlNameMatches(name, u"head")) return {};
        if (kind != XML_NODE_START_TAG) continue;
        if (!inHtml) {
            // An ordinary XML text is left at its root element, so the cost does not grow with the
            // size of the document.
            if (!XmlNameMatches(name, u"html")) return {};
            inHtml = true;
            continue;
        }
        if (!XmlNameMatches(name, u"meta")) continue;
        bool hasContent = false;
        const auto equiv =
            XmlAttributeReader::FindRaw(text, attributes, end, u"http-equiv", nullptr);
        const auto content =
            XmlAttributeReader::FindRaw(text, attributes, end, u"content", &hasContent);
        // Both attribute values are compared or searched with case counting. The first meta
        // element that passes decides, even if its content names no charset and the answer is
        // therefore empty; others, such as one without http-equiv, are skipped.
        if (equiv == u"Content-Type" && hasContent) return CharsetOf(content);
    }
    return {};
}
