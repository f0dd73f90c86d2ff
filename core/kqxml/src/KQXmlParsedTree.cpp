/*
 * Serves the flat records of a parsed document, in which names and values are spans of text and
 * records link to each other by index. Attribute lookup follows those links directly on the
 * records, while node creation turns one record into a DOM object without linking its children or
 * attributes. Element and attribute names of created nodes pass through one table of shared
 * strings, which a mutex guards.
 */
#include "kqcontrols/KQXmlParsedTree.h"

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlText.h"

namespace {

// Names kept for sharing: enough for every file the program reads, bounded for any input.
constexpr std::size_t kMaxSharedNames = 4096;
constexpr std::size_t kMaxSharedNameLength = 128;

}  // namespace

QString TXMLParsedTree::SharedName(TXMLSpan span) const {
    const std::u16string_view name = Text(span);
    // A longer name gets its own string and needs neither the table nor the lock.
    if (name.size() > kMaxSharedNameLength) return XMLSpanString(name);
    std::lock_guard<std::mutex> lock(m_namesLock);
    if (const auto found = m_names.find(name); found != m_names.end()) return found->second;
    QString text = XMLSpanString(name);
    // Once the table is full, names already in it are still shared, and a new one is returned
    // unshared.
    if (m_names.size() < kMaxSharedNames) m_names.emplace(name, text);
    return text;
}

// The first match in the attribute chain wins; `value` is left untouched when the result is false.
bool TXMLParsedTree::FindAttribute(std::uint32_t index, const QString& name, QString& value) const {
    for (std::uint32_t i = m_nodes[index].firstAttribute; i != TXMLParsedNode::kNone;
         i = m_nodes[i].nextSibling) {
        const std::u16string_view found = Text(m_nodes[i].name);
        if (!XMLSameName(QStringView(found.data(), static_cast<qsizetype>(found.size())), name))
            continue;
        value = XMLSpanString(Text(m_nodes[i].value));
        return true;
    }
    return false;
}

TXMLNode* TXMLParsedTree::MakeNode(std::uint32_t index, TXMLDocument* ownerDocument) const {
    const TXMLParsedNode& record = m_nodes[index];
    const QString value = XMLSpanString(Text(record.value));
    switch (record.type) {
        case ELEMENT_NODE:
            return new TXMLElement(ownerDocument, SharedName(record.name));
        case ATTRIBUTE_NODE: {
            auto* attribute = new TXMLAttr(ownerDocument, SharedName(record.name));
            attribute->SetParsedValue(value);
            return attribute;
        }
        case TEXT_NODE: {
            auto* text = new TXMLText(ownerDocument, QString());
            text->ChangeNodeValue(value);
            return text;
        }
        case CDATA_SECTION_NODE: {
            auto* section = new TXMLCDATASection(ownerDocument, QString());
            section->SetParsedValue(value);
            return section;
        }
        case COMMENT_NODE: {
            auto* comment = new TXMLComment(ownerDocument, QString());
            comment->ChangeNodeValue(value);
            return comment;
        }
        case PROCESSING_INSTRUCTION_NODE:
            return new TXMLProcessingInstruction(ownerDocument, value,
                                                 XMLSpanString(Text(record.name)));
        // Takes every type not listed above, so the index must not be that of the document record.
        default: {
            auto* docType = new TXMLDocumentType(ownerDocument, QString());
            docType->ChangeNodeValue(value);
            return docType;
        }
    }
}
