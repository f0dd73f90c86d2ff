// The parser of the document model: the state of one load (the text stream, the document, how
// deeply elements are nested) and the reading of character references. Each node kind parses
// its own content in its ReadNodeText; the document's content reader drives them.
#pragma once

#include <cstdint>

#include "kqcontrols/KQXmlTextStream.h"

class TXMLNode;
class TXMLDocument;

// The deepest nesting of elements a load accepts; deeper input ends the load with a parse error.
inline constexpr std::int32_t kMaxXMLNesting = 4096;

// Reads a character reference or entity reference after its "&": the character's code point (a
// value above U+FFFF from a numeric reference is a whole code point, for a surrogate pair). At
// the end of the input the result is a space.
char32_t XMLReadCharReference(IXMLTextStream* stream);

// Appends a code point as one or two UTF-16 units to the stream's output buffer.
void XMLAppendCodePoint(IXMLTextStream* stream, char32_t codePoint);

class TXMLReader {
public:
    TXMLReader(TXMLTextStream& stream, TXMLDocument& document)
        : m_stream(stream), m_document(document) {}

    TXMLTextStream& Stream() { return m_stream; }
    TXMLDocument& Document() { return m_document; }
    bool Next(char16_t& character) { return m_stream.ReadChar(character); }
    void Back() { m_stream.UndoRead(); }

    // The content between nodes, with `parent` as the parent of what it reads; returns at the
    // end tag that closes `parent` or at the end of the input.
    void ReadContent(TXMLNode& parent);
    // The content of an element, one level deeper.
    void ReadElementContent(TXMLNode& element);

private:
    void ReadMarkupDeclaration(TXMLNode& parent);
    // False when the input ended first.
    bool ReadEndTag(TXMLNode& parent);
    void ReadNewNode(TXMLNode& parent, const XmlPtr<IXMLNode>& node);

    TXMLTextStream& m_stream;
    TXMLDocument& m_document;
    std::int32_t m_depth = 0;
};
