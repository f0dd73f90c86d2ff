// CXmlResultLog: what the last parse and the last file read or write of a CXmlDoc found, kept as
// XML text: one empty element per event, without line breaks, for example
//
//   <bom/><read encoding="UTF-8" length="12"/><converted_to encoding="UTF-16" length="12"/>
//
// The parser and the file code add entries; callers read the raw text or one readable line
// (ReadableText), which keeps only the first error and every file phrase. The log stops taking
// entries once it is longer than 999 characters, so a badly broken text cannot grow it without
// end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CXmlResultLog {
public:
    // Where an entry's text and numbers go.
    enum EntryFlags : unsigned {
        LOG_NUMBER_IS_COUNT = 0x01,   // number -> "count"
        LOG_TEXT_IS_TYPE = 0x02,      // text -> "type"
        LOG_NUMBER_IS_N = 0x04,       // number -> "n"
        LOG_TEXT_IS_ENCODING = 0x08,  // text -> "encoding"
        LOG_NUMBER_IS_LENGTH = 0x10,  // number -> "length"
        LOG_CHANGE_EXISTING = 0x20,   // change the entry of that name instead of adding one
        LOG_TEXT_IS_MESSAGE = 0x40,   // text -> "msg"
        LOG_TEXT_IS_NAME = 0x80,      // text -> "name"
    };
    // Without a number flag the number goes to "offset", and is left out when it is kNoNumber.
    static constexpr std::int64_t kNoNumber = -1;
    static constexpr std::size_t kFullLength = 999;

    // Adds (or with LOG_CHANGE_EXISTING changes) one entry. An empty text adds no text attribute.
    void Add(std::u16string_view event, std::u16string_view text = {}, unsigned flags = 0,
             std::int64_t number = kNoNumber, std::int64_t number2 = kNoNumber);

    void Clear() { m_text.clear(); }
    void Assign(std::u16string text) { m_text = std::move(text); }
    const std::u16string& Text() const { return m_text; }

    // True when an entry of that name is present.
    bool Has(std::u16string_view event) const;
    // True when an entry of that name has the attribute with that number.
    bool HasWith(std::u16string_view event, std::u16string_view attribute,
                 std::int64_t number) const;
    // The number of the attribute in the first entry of that name; kNoNumber when there is none.
    std::int64_t NumberOf(std::u16string_view event, std::u16string_view attribute) const;
    // The error entries that name a place in the text (parse errors do, file entries do not), in
    // the log's order: the entry's name, its offset and its second offset (kNoNumber when none).
    struct ErrorPlace {
        std::u16string event;
        std::int64_t offset;
        std::int64_t offset2;
    };
    std::vector<ErrorPlace> ErrorPlaces() const;

    // One phrase per entry joined by spaces; only the first error phrase is kept.
    std::u16string ReadableText() const;

private:
    void ChangeEntry(std::int32_t tagStart, std::int32_t tagLength, std::u16string_view attribute,
                     std::u16string_view value);

    std::u16string m_text;
};
