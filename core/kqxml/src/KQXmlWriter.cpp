// The writers of the document model: how each node kind writes itself to a text stream in the
// three output formats (the indentation rules are the text stream's).
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlText.h"

namespace {

// The level is raised only around the children, so the caller's start and end tags are laid out at
// the same depth.
void WriteChildren(TXMLNode& node, IXMLTextStream* stream) {
    XmlPtr<IXMLNodeList> children = node.ChildNodes();
    stream->IncreaseIndent();
    for (std::int32_t i = 0; i < children->Count(); ++i) children->Item(i)->WriteToStream(stream);
    stream->DecreaseIndent();
}

}  // namespace

void TXMLNode::WriteNodeText(IXMLTextStream* stream) {
    WriteChildren(*this, stream);
}

void TXMLDocument::WriteNodeText(IXMLTextStream* stream) {
    XmlPtr<IXMLNodeList> children = ChildNodes();
    if (children->Count() == 0) return;
    stream->IncreaseIndent();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        // Forced, because an element's own unforced request writes nothing at level 0. This is
        // what puts the root on a new line after the declaration.
        if (i > 0) stream->WriteIndent(true);
        children->Item(i)->WriteToStream(stream);
    }
    stream->DecreaseIndent();
}

void TXMLElement::WriteNodeText(IXMLTextStream* stream) {
    stream->WriteIndent(false);
    stream->WriteString(QStringLiteral("<") + NodeName());
    XmlPtr<IXMLNamedNodeMap> attributes = Attributes();
    for (std::int32_t i = 0; i < attributes->Count(); ++i)
        attributes->Item(i)->WriteToStream(stream);
    XmlPtr<IXMLNodeList> children = ChildNodes();
    const bool textElement = IsTextElement();
    // The count is tested first, so Item(0) is asked for only when there is a child. A text
    // element whose first child is empty closes itself like one without children.
    const bool empty =
        children->Count() == 0 || (textElement && children->Item(0)->Text().isEmpty());
    if (empty) {
        stream->WriteString(stream->GetOutputFormat() == XML_OUTPUT_INDENTED
                                ? QStringLiteral(" />")
                                : QStringLiteral("/>"));
        return;
    }
    stream->WriteString(QStringLiteral(">"));
    WriteChildren(*this, stream);
    // In a text element a break before the end tag would be read back as part of its text, so
    // "<Name>x</Name>" stays on one line.
    if (!textElement) stream->WriteIndent(false);
    stream->WriteString(QStringLiteral("</") + NodeName() + QStringLiteral(">"));
}

// The value stands in double quotes, so apostrophes can stay unescaped.
void TXMLAttr::WriteNodeText(IXMLTextStream* stream) {
    stream->WriteString(QStringLiteral(" ") + NodeName() + QStringLiteral("=\"") +
                        XMLEscapeText(NodeValue(), false) + QStringLiteral("\""));
}

void TXMLText::WriteNodeText(IXMLTextStream* stream) {
    // Expanding comes first for a reason: the escape merges two adjacent breaks into one
    // reference. LF LF becomes CR LF CR LF and then two references; unexpanded it would shrink to
    // one, as it does in attributes.
    stream->WriteString(XMLEscapeText(XMLExpandLineBreaks(NodeValue()), true));
}

void TXMLCDATASection::WriteNodeText(IXMLTextStream* stream) {
    stream->WriteIndent(true);
    stream->WriteString(QStringLiteral("<![CDATA[") + NodeValue() + QStringLiteral("]]>"));
}

void TXMLComment::WriteNodeText(IXMLTextStream* stream) {
    // Forced, so a comment starts a new line even at the top level.
    stream->WriteIndent(true);
    stream->WriteString(QStringLiteral("<!--") + XMLExpandLineBreaks(NodeValue()) +
                        QStringLiteral("-->"));
}

void TXMLProcessingInstruction::WriteNodeText(IXMLTextStream* stream) {
    stream->WriteIndent(false);
    stream->WriteString(QStringLiteral("<?") + NodeName() + QStringLiteral(" ") + NodeValue() +
                        QStringLiteral("?>"));
}

// The node's value holds all that follows the keyword, including the name and any bracketed
// subset.
void TXMLDocumentType::WriteNodeText(IXMLTextStream* stream) {
    stream->WriteIndent(false);
    stream->WriteString(QStringLiteral("<!DOCTYPE ") + NodeValue() + QStringLiteral(">"));
}
