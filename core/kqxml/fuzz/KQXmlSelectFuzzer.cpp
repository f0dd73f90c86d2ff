// Fuzzes the path selector: any text as a path over a fixed document, through SelectNodes and
// SelectSingleNode from the document, its root and a leaf. The single node must be the first of
// the list whenever the list is not empty and the path has no descendant step (in first-only
// mode a descendant step keeps only the first finding below each child).
//
// Build: as KQXmlLoadFuzzer. Seed corpus:
//   mkdir -p build-fuzz/corpus/kqxpath && cd build-fuzz/corpus/kqxpath
//   printf '/LanguageResource/Forms/*[@name="main"]/Item[@name="ok"]' > a.txt
//   printf '//b[@x!="a*"][1]/c@id' > b.txt
// Run: build-fuzz/fuzz/KQXmlSelectFuzzer -max_total_time=300 build-fuzz/corpus/kqxpath
#include <cstdint>
#include <cstdlib>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"

namespace {

XmlPtr<IXMLDocument> FixedDocument() {
    return XMLDocumentFromString(
        u"<LanguageResource><Forms>"
        "<Form name=\"main\" id=\"1\"><Item name=\"ok\" id=\"a\">OK</Item><Item name=\"\"/>"
        "<b x=\"ab\"><b x=\"abc\"><c id=\"q\"/></b></b></Form>"
        "<Dialog name=\"Options\"><!--c--><Item name=\"ok\">Fine</Item>text<![CDATA[x]]></Dialog>"
        "</Forms><b x=\"A\"/></LanguageResource>"_qs);
}

void Check(IXMLNode* from, const QString& path) {
    XmlPtr<IXMLNodeList> all = from->SelectNodes(path);
    XmlPtr<IXMLNode> single = from->SelectSingleNode(path);
    if (all->Count() > 0 && !path.contains(u"//") && !SameXMLNode(single.Get(), all->Item(0).Get()))
        std::abort();
    if (all->Count() == 0 && single) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const XmlPtr<IXMLDocument> document = FixedDocument();
    const QString path =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    Check(document.Get(), path);
    Check(root.Get(), path);
    Check(root->FirstChild()->FirstChild().Get(), path);
    return 0;
}
