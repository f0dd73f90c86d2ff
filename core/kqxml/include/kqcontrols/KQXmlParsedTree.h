// TXMLParsedTree: what a load read, kept compact until the nodes are asked for. The parser fills
// it with one record per node (kind, name and value as ranges of the decoded input, links to the
// first child, the first attribute and the next sibling); a node of the model is made from its
// record when its parent's children or attributes are first asked for (TXMLNode).
//
// The tree is shared by the nodes made from it whose own children are not made yet: it goes
// with the last of them. It holds the decoded text (two bytes per character) and about 32 bytes
// per node, a fraction of what the node objects of the same nodes take.
#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TXMLNode;
class TXMLDocument;

// A range of characters: in the decoded input, or (with kSideText set in start) in the text of
// values whose references were replaced.
struct TXMLSpan {
    static constexpr std::uint32_t kSideText = 0x80000000u;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// The characters of a span, in the decoded input `text` or the side text `sideText`.
inline std::u16string_view XMLSpanText(TXMLSpan span, std::u16string_view text,
                                       std::u16string_view sideText) {
    if (span.start & TXMLSpan::kSideText)
        return sideText.substr(span.start & ~TXMLSpan::kSideText, span.length);
    return text.substr(span.start, span.length);
}

inline QString XMLSpanString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

struct TXMLParsedNode {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::uint32_t firstChild = kNone;
    std::uint32_t nextSibling = kNone;
    std::uint32_t firstAttribute = kNone;
    TXMLSpan name;
    TXMLSpan value;
    std::uint8_t type = 0;

    bool HasContent() const { return firstChild != kNone || firstAttribute != kNone; }
};

class TXMLParsedTree {
public:
    TXMLParsedTree() = default;
    TXMLParsedTree(const TXMLParsedTree&) = delete;
    TXMLParsedTree& operator=(const TXMLParsedTree&) = delete;

    // Building (the parser).
    void Reserve(std::size_t nodes) { m_nodes.reserve(nodes); }
    std::uint32_t Add(std::uint8_t type) {
        m_nodes.emplace_back().type = type;
        return static_cast<std::uint32_t>(m_nodes.size() - 1);
    }
    TXMLParsedNode& Node(std::uint32_t index) { return m_nodes[index]; }
    std::u16string& SideText() { return m_sideText; }
    // Takes the decoded input the spans refer to.
    void SetText(std::u16string text) { m_text = std::move(text); }

    const TXMLParsedNode& Node(std::uint32_t index) const { return m_nodes[index]; }
    std::u16string_view Text(TXMLSpan span) const { return XMLSpanText(span, m_text, m_sideText); }
    // A new node of the model made from the record at `index`, owned by `ownerDocument`, with
    // its name and value (names of elements and attributes are shared within the tree).
    TXMLNode* MakeNode(std::uint32_t index, TXMLDocument* ownerDocument) const;
    // The value of the first attribute of the record at `index` whose name is `name` (by
    // XMLSameName), as its node would hold it; false when it has none of that name.
    bool FindAttribute(std::uint32_t index, const QString& name, QString& value) const;

private:
    QString SharedName(TXMLSpan span) const;

    std::vector<TXMLParsedNode> m_nodes;
    std::u16string m_text;
    std::u16string m_sideText;
    // Names made so far, by their text (which points into m_text or m_sideText).
    mutable std::mutex m_namesLock;
    mutable std::unordered_map<std::u16string_view, QString> m_names;
};
