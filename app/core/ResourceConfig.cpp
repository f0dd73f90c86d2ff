/*
 * Saves the registered resource lists to one XML file and fills them again from it. Loading and
 * saving walk only the lists registered so far, so AddList has to come first. Each list is matched
 * to its element by name and handles the content of that element itself.
 */
#include "core/ResourceConfig.h"

#include "core/AppLog.h"
#include "kqcontrols/KQXmlDocument.h"
#include "vcl/Exceptions.h"
#include "vcl/SysUtils.h"

namespace {

// The first ResourceList element under the root whose Name is `name` (letter case ignored).
XmlPtr<IXMLNode> ListElement(IXMLNode* root, const QString& name) {
    const XmlPtr<IXMLNodeList> children = root->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        XmlPtr<IXMLNode> child = children->Item(i);
        // The node type is tested first, so that text and comment nodes are passed over before an
        // attribute is asked for.
        if (child->NodeType() == ELEMENT_NODE &&
            SameText(child->NodeName(), QStringLiteral("ResourceList")) &&
            SameText(child->GetAttribute(QStringLiteral("Name")), name))
            return child;
    }
    return {};
}

}  // namespace

TResourceConfig::TResourceConfig(const QString& fileName) : FileName(fileName) {}

// Only the pointer is kept, so the list must outlive later loads and saves.
void TResourceConfig::AddList(TResourceList* list) {
    m_lists.push_back(list);
}

void TResourceConfig::LoadFromFile() {
    XmlPtr<IXMLDocument> document;
    try {
        document = LoadXMLDocument(FileName);
    } catch (const Exception& error) {
        WriteLog(QStringLiteral("ResourceConfig: ") + error.Message(), llError);
        // A file that fails to load leaves the lists as they were.
        return;
    }
    if (!document) return;
    if (const XmlPtr<IXMLParseError> error = document->ParseError(); error && error->ErrorCode())
        WriteLog(QStringLiteral("ResourceConfig: %1 line %2: %3")
                     .arg(FileName)
                     .arg(error->Line())
                     .arg(error->Reason()),
                 llWarning);
    const XmlPtr<IXMLNode> root = document->GetDocumentElement();
    for (TResourceList* list : m_lists)
        if (const XmlPtr<IXMLNode> element = ListElement(root.Get(), list->Name))
            list->ReadXML(element.Get());
}

// The document is built anew from the registered lists, so elements of the old file that belong to
// no registered list are not carried over.
bool TResourceConfig::SaveToFile() const {
    const XmlPtr<IXMLDocument> document =
        TXMLDocument::CreateWithRoot(QStringLiteral("ResourceConfig"));
    document->SetEncoding(QStringLiteral("utf-8"));
    const XmlPtr<IXMLElement> root = document->GetDocumentElement();
    for (const TResourceList* list : m_lists) {
        const XmlPtr<IXMLElement> element = root->AddChild(QStringLiteral("ResourceList"));
        element->SetAttribute(QStringLiteral("Name"), list->Name);
        list->WriteXML(element.Get());
    }
    if (SaveXMLDocument(document.Get(), FileName)) return true;
    WriteLog(QStringLiteral("ResourceConfig: cannot write ") + FileName, llError);
    return false;
}
