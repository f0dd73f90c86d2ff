// What the toolkit's readers of form and language files ask of a parsed document: whether it
// was read whole, and the element children of a node in document order (text, comments and the
// white space between elements left out).
#pragma once

#include <vector>

#include "kqcontrols/KQxmldom.h"

inline std::vector<XmlPtr<IXMLNode>> ChildElements(IXMLNode* node) {
    std::vector<XmlPtr<IXMLNode>> elements;
    if (!node) return elements;
    for (XmlPtr<IXMLNode> child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->NodeType() == ELEMENT_NODE) elements.push_back(child);
    }
    return elements;
}

// Whether the parser read the whole document (a failed load keeps what it read so far and
// records why in its parse error).
inline bool WellFormed(IXMLDocument* document) {
    return document && document->ParseError()->Reason().isEmpty();
}
