// What the toolkit's readers of form and language files ask of a parsed document: whether it
// was read whole, and the element children of a node in document order (text, comments and the
// white space between elements left out).
#pragma once

#include <cstdint>
#include <vector>

#include "kqcontrols/KQxmldom.h"

// Calls `visit` with each element child of the node, in document order. The children are
// walked by position in the node's child list (a sibling step searches that list each time).
template <class Visit>
void ForEachElement(IXMLNode* node, Visit visit) {
    if (!node) return;
    const XmlPtr<IXMLNodeList> children = node->ChildNodes();
    const std::int32_t count = children->Count();
    for (std::int32_t index = 0; index < count; ++index) {
        const XmlPtr<IXMLNode> child = children->Item(index);
        if (child->NodeType() == ELEMENT_NODE) visit(child.Get());
    }
}

inline std::vector<XmlPtr<IXMLNode>> ChildElements(IXMLNode* node) {
    std::vector<XmlPtr<IXMLNode>> elements;
    ForEachElement(node, [&elements](IXMLNode* child) { elements.emplace_back(child); });
    return elements;
}

// Whether the parser read the whole document (a failed load keeps what it read so far and
// records why in its parse error).
inline bool WellFormed(IXMLDocument* document) {
    return document && document->ParseError()->Reason().isEmpty();
}
