// The XML character classes of every UTF-16 code unit (XML 1.0, Appendix B, restricted to the
// 16-bit range) and the name and white-space tests built on them. The document model's readers,
// writers and path selector test characters only through these.
//
// A character outside the Basic Multilingual Plane arrives as two surrogate units, each of class
// 0: not a legal character on its own.
#pragma once

#include <cstdint>

// Class bits of a code unit.
enum : std::uint8_t {
    XML_CLASS_BASE_CHAR = 0x01,
    XML_CLASS_COMBINING = 0x02,
    XML_CLASS_DIGIT = 0x04,
    XML_CLASS_IDEOGRAPHIC = 0x08,
    XML_CLASS_LETTER = 0x10,  // with XML_CLASS_BASE_CHAR or XML_CLASS_IDEOGRAPHIC
    XML_CLASS_EXTENDER = 0x20,
    XML_CLASS_CHAR = 0x40,       // a legal XML character
    XML_CLASS_NAME_CHAR = 0x80,  // may stand in a name
};

// The 65536 class bytes, built at the first call and constant afterwards.
const std::uint8_t* BuildXMLCharClasses();
// The same, inline: the character tests run for every character a load reads.
inline const std::uint8_t* XMLCharClasses() {
    static const std::uint8_t* const table = BuildXMLCharClasses();
    return table;
}

inline std::uint8_t XMLCharClass(char16_t c) {
    return XMLCharClasses()[c];
}
inline bool XMLIsLetter(char16_t c) {
    return XMLCharClass(c) & XML_CLASS_LETTER;
}
inline bool XMLIsChar(char16_t c) {
    return XMLCharClass(c) & XML_CLASS_CHAR;
}
inline bool XMLIsNameChar(char16_t c) {
    return XMLCharClass(c) & XML_CLASS_NAME_CHAR;
}
// With `first` set: a letter, "_" or ":"; otherwise any name character.
inline bool XMLIsName(char16_t c, bool first) {
    return first ? XMLIsLetter(c) || c == u'_' || c == u':' : XMLIsNameChar(c);
}
// TAB, LF, CR or space; nothing else.
inline bool XMLIsWhiteSpace(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}
