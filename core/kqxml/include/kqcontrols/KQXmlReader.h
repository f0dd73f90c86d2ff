// The parser of the document model: reads the decoded text of a load straight from the text
// stream's buffer into a TXMLParsedTree (see KQXmlParsedTree.h), and the reading of character
// references. A syntax error raises EXMLException with the text stream moved to where the
// parser stopped, so the parse-error record reads its line, column and source text from it; the
// tree keeps what was read up to there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kqcontrols/KQXmlParsedTree.h"
#include "kqcontrols/KQXmlTextStream.h"

// The deepest nesting of elements a load accepts; deeper input ends the load with a parse error.
inline constexpr std::int32_t kMaxXMLNesting = 4096;

// Reads a character reference or entity reference after its "&": the character's code point (a
// value above U+FFFF from a numeric reference is a whole code point, for a surrogate pair). At
// the end of the input the result is a space.
char32_t XMLReadCharReference(IXMLTextStream* stream);

struct TXMLParseResult {
    // Record 0 is the document; the tree is complete also when the parse raised.
    std::shared_ptr<TXMLParsedTree> tree = std::make_shared<TXMLParsedTree>();
    // The last document type read and the records of the elements around it (the document
    // first), or empty.
    std::vector<std::uint32_t> docTypePath;
};

// Parses the rest of `stream` into `result`; raises EXMLException at a syntax error.
// `preserveWhiteSpace` keeps the white space around texts.
void XMLParse(TXMLTextStream& stream, bool preserveWhiteSpace, TXMLParseResult& result);
