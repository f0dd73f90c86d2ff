/*
 * Converts between the bytes of a file and UTF-16 text, and writes each step to a CXmlResultLog.
 * Decode chooses the code page from a byte order mark, then from the look of the first four bytes,
 * then from the declared encoding; it drops null units, brings big-endian units into little-endian
 * order and converts the rest. Encode follows the mark flags, which Decode sets, and falls back to
 * the declaration. ReadBytes and WriteBytes only move bytes, so the caller combines them with
 * Decode and Encode.
 */
#include "base/xml/XmlTextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/xml/XmlCodePages.h"
#include "base/xml/XmlDoc.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

// The declared encoding is looked for in this many bytes. The number is a multiple of 4, so the
// cut does not split a UTF-16 or UTF-32 code unit.
constexpr std::size_t kHeadBytes = 1024;

struct ByteOrderMark {
    std::string_view bytes;
    const char16_t* encoding;
    DWORD flag;
    int codePage;
};

// In the order they are tried.
constexpr ByteOrderMark kMarks[] = {
    {"\xEF\xBB\xBF", u"UTF-8", XML_DOC_UTF8_BOM, CODEPAGE_UTF8},
    {"\xFF\xFE", u"UTF-16LE", XML_DOC_UTF16LE_BOM, CODEPAGE_UTF16LE},
    {"\xFE\xFF", u"UTF-16BE", XML_DOC_UTF16BE_BOM, CODEPAGE_UTF16BE},
};

// A text without a mark that opens with "<" (UTF-32) or "<?" (UTF-16) in wide units.
struct WideForm {
    std::string_view start;
    const char16_t* encoding;
    int codePage;
};
// The length is given for each pattern because a string_view built from the bare literal would end
// at the first zero byte.
constexpr WideForm kWideForms[] = {
    {std::string_view("<\0\0\0", 4), u"UTF-32LE", CODEPAGE_UTF32LE},
    {std::string_view("\0\0\0<", 4), u"UTF-32BE", CODEPAGE_UTF32BE},
    {std::string_view("<\0?\0", 4), u"UTF-16LE", CODEPAGE_UTF16LE},
    {std::string_view("\0<\0?", 4), u"UTF-16BE", CODEPAGE_UTF16BE},
};

void AddFileError(CXmlResultLog& log, int code) {
    char buffer[256];
    // This form of strerror_r returns the message, which need not lie in the buffer, so only the
    // returned pointer is used.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    std::string text(message ? message : "");
    // Keeps the first line and at most 100 bytes. Without a line break the search gives npos, and
    // min then picks 100.
    text = text.substr(0, std::min(text.find_first_of("\r\n"), std::size_t{100}));
    log.Add(u"file_error", win::Utf8ToUtf16(text),
            CXmlResultLog::LOG_TEXT_IS_MESSAGE | CXmlResultLog::LOG_NUMBER_IS_N, code);
}

bool IsNullUnit(const char* unit, std::size_t size) {
    return std::all_of(unit, unit + size, [](char c) { return c == 0; });
}

// The first code unit that is all zero, or `units.size()` when there is none.
std::size_t FindNullUnit(std::string_view units, std::size_t unit) {
    if (unit == 1) return std::min(units.find('\0'), units.size());
    // The size must be a multiple of the unit, or the last test would read past the end; Decode
    // cuts the bytes to whole units first.
    for (std::size_t i = 0; i < units.size(); i += unit)
        if (IsNullUnit(units.data() + i, unit)) return i;
    return units.size();
}

// Removes the code units that are all zero from `bytes`, which holds none before `from`; returns
// how many went.
std::size_t RemoveNullUnits(std::string& bytes, std::size_t unit, std::size_t from) {
    if (unit == 1) {
        // Single bytes go in one pass rather than one move per byte kept.
        const auto kept =
            std::remove(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), '\0');
        const auto removed = static_cast<std::size_t>(bytes.end() - kept);
        bytes.erase(kept, bytes.end());
        return removed;
    }
    std::size_t kept = from;
    // With 2-byte units, the bytes 41 00 00 00 42 00 and from = 2, the unit at 2 is skipped and
    // the one at 4 moves to 2. That leaves 4 bytes, and (6 - 4) / 2 = 1 unit removed.
    for (std::size_t i = from; i < bytes.size(); i += unit) {
        if (IsNullUnit(bytes.data() + i, unit)) continue;
        std::memmove(bytes.data() + kept, bytes.data() + i, unit);
        kept += unit;
    }
    const std::size_t removed = (bytes.size() - kept) / unit;
    bytes.resize(kept);
    return removed;
}

void SwapUnits(std::string& bytes, std::size_t unit) {
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit)
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                     bytes.begin() + static_cast<std::ptrdiff_t>(i + unit));
}

}  // namespace

void XmlTextFile::Decode(std::string_view bytes, std::u16string& text, DWORD& flags,
                         CXmlResultLog& log) {
    // Only the mark flags are reset, and the caller's other flags stay.
    flags &= ~XML_DOC_BOM_FLAGS;
    text.clear();
    std::u16string encoding;
    int codePage = CODEPAGE_UNKNOWN;
    bool impliedUtf8 = false;
    for (const ByteOrderMark& mark : kMarks) {
        if (bytes.substr(0, mark.bytes.size()) != mark.bytes) continue;
        flags |= mark.flag;
        encoding = mark.encoding;
        codePage = mark.codePage;
        // The mark is taken off before the length is counted, so it is neither logged as text nor
        // decoded.
        bytes.remove_prefix(mark.bytes.size());
        log.Add(u"bom");
        break;
    }
    if (codePage == CODEPAGE_UNKNOWN) {
        for (const WideForm& form : kWideForms) {
            if (bytes.substr(0, 4) != form.start) continue;
            codePage = form.codePage;
            std::u16string head;
            DecodeCodePage(codePage, bytes.substr(0, kHeadBytes), head);
            // The code page stays the one the byte pattern showed. A declared name only replaces
            // the default name in the log.
            encoding = GetDeclaredEncoding(head);
            if (encoding.empty()) encoding = form.encoding;
            break;
        }
    }
    if (codePage == CODEPAGE_UNKNOWN) {
        // The head is decoded into the text itself, made large enough for the whole text first,
        // so that decoding the whole text later needs no buffer of its own.
        text.reserve(bytes.size());
        DecodeCodePage(CODEPAGE_UTF8, bytes.substr(0, kHeadBytes), text);
        encoding = GetDeclaredEncoding(text);
        // Without a declared encoding, a leading '<' only affects the log further down: no
        // utf8_detection entry is written when the bytes prove to be UTF-8.
        impliedUtf8 = encoding.empty() && !bytes.empty() && bytes[0] == '<';
        const int declared = CodePageFromName(encoding);
        codePage = declared == CODEPAGE_UNKNOWN ? CODEPAGE_ANSI : declared;
    }
    const std::size_t unit = static_cast<std::size_t>(CodePageUnitSize(codePage));
    // The units are copied only when they must change: a text without null units and in
    // little-endian order is decoded where it lies.
    std::string_view units = bytes.substr(0, bytes.size() / unit * unit);
    std::string changed;
    // This length counts the null units too, because they are removed only afterwards.
    log.Add(u"read", encoding,
            CXmlResultLog::LOG_TEXT_IS_ENCODING | CXmlResultLog::LOG_NUMBER_IS_LENGTH,
            static_cast<std::int64_t>(units.size() / unit));
    const bool bigEndian = codePage == CODEPAGE_UTF16BE || codePage == CODEPAGE_UTF32BE;
    const std::size_t firstNull = FindNullUnit(units, unit);
    // Big-endian text is copied even without null units, since the swap below works in place and
    // the caller's bytes must not change.
    if (bigEndian || firstNull < units.size()) {
        changed.assign(units);
        // This may come before the swap because an all-zero unit is the same in both byte orders.
        if (const std::size_t removed = RemoveNullUnits(changed, unit, firstNull))
            log.Add(u"nulls_removed", {}, CXmlResultLog::LOG_NUMBER_IS_COUNT,
                    static_cast<std::int64_t>(removed));
        units = changed;
    }
    if (bigEndian) {
        SwapUnits(changed, unit);
        units = changed;
        log.Add(u"endian_swap");
        // After the swap the units are little-endian, so the code page has to follow or they would
        // be read in the wrong order.
        codePage = codePage == CODEPAGE_UTF16BE ? CODEPAGE_UTF16LE : CODEPAGE_UTF32LE;
    }
    // UTF-16 input is already in the target's unit size, so it gets no converted_to entry.
    if (unit == 2) {
        DecodeCodePage(codePage, units, text);
        return;
    }
    if (encoding.empty()) {
        // Nothing names the encoding: UTF-8 when the bytes are UTF-8 (a text that starts with "<"
        // is taken as UTF-8 without further ado), else the ANSI code page.
        const bool utf8 = DecodeCodePage(CODEPAGE_UTF8, units, text);
        // The read entry was logged above without an encoding, and this adds the name to that
        // entry instead of logging a second one.
        if (utf8)
            log.Add(u"read", u"UTF-8",
                    CXmlResultLog::LOG_TEXT_IS_ENCODING | CXmlResultLog::LOG_CHANGE_EXISTING);
        if (!utf8 || !impliedUtf8) log.Add(u"utf8_detection");
        if (!utf8) DecodeCodePage(CODEPAGE_ANSI, units, text);
    } else {
        DecodeCodePage(codePage, units, text);
    }
    log.Add(u"converted_to", u"UTF-16",
            CXmlResultLog::LOG_TEXT_IS_ENCODING | CXmlResultLog::LOG_NUMBER_IS_LENGTH,
            static_cast<std::int64_t>(text.size()));
}

void XmlTextFile::Encode(std::u16string_view text, DWORD flags, std::string& bytes,
                         CXmlResultLog& log) {
    bytes.clear();
    std::u16string encoding;
    int codePage = CODEPAGE_UNKNOWN;
    // If more than one mark flag is set, the first in this order wins and the others are ignored.
    for (DWORD flag : {XML_DOC_UTF8_BOM, XML_DOC_UTF16LE_BOM, XML_DOC_UTF16BE_BOM}) {
        if (!(flags & flag)) continue;
        for (const ByteOrderMark& mark : kMarks) {
            if (mark.flag != flag) continue;
            bytes.assign(mark.bytes);
            encoding = mark.encoding;
            codePage = mark.codePage;
        }
        log.Add(u"bom");
        break;
    }
    if (codePage == CODEPAGE_UNKNOWN) {
        encoding = GetDeclaredEncoding(text);
        if (encoding.empty()) encoding = u"UTF-8";
        const int declared = CodePageFromName(encoding);
        // A declared name that is not known is encoded with the ANSI code page, while the write
        // entry still shows the declared name.
        codePage = declared == CODEPAGE_UNKNOWN ? CODEPAGE_ANSI : declared;
    }
    const int unit = CodePageUnitSize(codePage);
    // The text is encoded apart from the mark so that the logged length leaves the mark out: "ab"
    // in marked UTF-16LE gives 6 bytes in all, but 4 / 2 = 2 units in the log.
    std::string body;
    // For an empty text only the mark, if there is one, is written, and the length is logged as 0.
    if (!text.empty()) {
        const bool markedUtf16 = flags & (XML_DOC_UTF16LE_BOM | XML_DOC_UTF16BE_BOM);
        if (!markedUtf16)
            log.Add(u"converted_from", u"UTF-16",
                    CXmlResultLog::LOG_TEXT_IS_ENCODING | CXmlResultLog::LOG_NUMBER_IS_LENGTH,
                    static_cast<std::int64_t>(text.size()));
        bool lossy = false;
        EncodeCodePage(codePage, text, body, lossy);
        if (codePage == CODEPAGE_UTF16BE && markedUtf16) log.Add(u"endian_swap");
        if (lossy) log.Add(u"conversion_loss");
    }
    bytes += body;
    log.Add(u"write", encoding,
            CXmlResultLog::LOG_TEXT_IS_ENCODING | CXmlResultLog::LOG_NUMBER_IS_LENGTH,
            static_cast<std::int64_t>(body.size() / unit));
}

bool XmlTextFile::ReadBytes(const std::string& path, std::string& bytes, CXmlResultLog& log) {
    // Zero means success; another value is an error number, which AddFileError turns into a
    // message for the log.
    const int error = win::ReadFileContents(path, kMaxFileBytes, bytes);
    if (error) AddFileError(log, error);
    return error == 0;
}

bool XmlTextFile::WriteBytes(const std::string& path, std::string_view bytes, CXmlResultLog& log) {
    const int error = win::ReplaceFileContents(path, bytes);
    if (error) AddFileError(log, error);
    return error == 0;
}
