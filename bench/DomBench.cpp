// The main program's XML document model on large inputs.
//
// DomLoad: a generated 10 MB UTF-8 document (a skin-like file: elements with attributes, short
// texts with references, comments) read through LoadFromStream into a tree, beside pugixml's
// load_buffer on the same bytes; DomLoadLibraryDoc: the libraries' CXmlDoc on the same bytes.
// DomLoadWalk: the same load, then every node visited once (its name, the values of its
// attributes and of its non-element children), which makes every node object of the tree;
// beside pugixml loading and visiting the same way.
// DomSave: that tree written indented (format 2) as UTF-8. DomSelect: the language file's
// path forms over a document of 2,000 forms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "BenchSupport.h"
#include "base/xml/XmlDoc.h"
#include "base/xml/XmlResultLog.h"
#include "base/xml/XmlTextFile.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"
#include "vcl/Stream.h"

namespace {

// This is a floor, not an exact size: 10u << 20 is 10,485,760 bytes, and the text ends up longer
// by part of the last control and the closing tag.
constexpr std::size_t kDocumentBytes = 10u << 20;
constexpr int kForms = 2000;

// Built once, on the first call, and shared by reference. Callers take it before their timed loop,
// so generating the text is not measured, and both sides of a comparison parse identical bytes.
const std::string& Document() {
    static const std::string bytes = [] {
        std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Skin>\r\n";
        // The size is tested only between controls, so a control is never cut short and the
        // document stays well formed.
        for (int i = 0; text.size() < kDocumentBytes; ++i) {
            const std::string n = std::to_string(i);
            // The space after \xA9 must stay: a hex escape takes in every hex digit that follows,
            // so a letter from a to f there would become part of it.
            text += "  <Control name=\"button" + n + "\" left=\"10\" top=\"" + n +
                    "\" width=\"80\" height=\"24\" Caption=\"Caf\xC3\xA9 &amp; more\">\r\n";
            text += "    <!-- control " + n + " -->\r\n";
            text += "    <Image>Skin/Buttons/button" + n + ".png</Image>\r\n";
            text += "    <Hint>Press &lt;Enter&gt; to start number " + n + "</Hint>\r\n";
            text += "    <Margins left=\"4\" right=\"4\" top=\"2\" bottom=\"2\" />\r\n";
            text += "  </Control>\r\n";
        }
        text += "</Skin>";
        return text;
    }();
    return bytes;
}

// Copying the bytes into the stream happens here, so it counts in the time of callers that load
// inside their loop. The stream ends with this function while the document lives on.
XmlPtr<IXMLDocument> Load(const std::string& bytes) {
    XmlPtr<IXMLDocument> document = MakeXMLNode<TXMLDocument>()->Typed();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end, so without this rewind the load would find nothing
    // to read. The 65001 below is the UTF-8 code page.
    stream.SetPosition(0);
    document->LoadFromStream(&stream, 65001);
    return document;
}

void DomLoadOurs(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        // The document is released at the end of each pass, so tearing down the tree is timed
        // along with the load.
        XmlPtr<IXMLDocument> document = Load(bytes);
        if (document->ParseError()->ErrorCode() != 0) state.SkipWithError("parse error");
        benchmark::DoNotOptimize(document.Get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    bench::GoalRatio(state, 3);
}
BENCHMARK(DomLoadOurs)->Name("DomLoad/ours")->Unit(benchmark::kMillisecond);

void DomLoadAnchor(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy, so the shared bytes stay intact for the next pass.
        // Its default flags drop comments, the declaration and whitespace-only text, so this tree
        // holds no nodes for them.
        if (!document.load_buffer(bytes.data(), bytes.size())) state.SkipWithError("parse error");
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    bench::Anchor(state, "pugixml");
}
BENCHMARK(DomLoadAnchor)->Name("DomLoad/anchor")->Unit(benchmark::kMillisecond);

// Returns a sum of lengths so that every string is really fetched. For the generated Margins
// element that is 7 for the name plus 1 for each of four values, 11 in all. Attributes() must give
// a list for the document node too, because callers start there and Count() is called without a
// test.
std::size_t Walk(IXMLNode* node) {
    std::size_t characters = static_cast<std::size_t>(node->NodeName().size());
    XmlPtr<IXMLNamedNodeMap> attributes = node->Attributes();
    for (std::int32_t i = 0; i < attributes->Count(); ++i)
        characters += static_cast<std::size_t>(attributes->Item(i)->NodeValue().size());
    XmlPtr<IXMLNodeList> children = node->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i) {
        // The smart pointer holds the child while the recursion works on its raw pointer.
        XmlPtr<IXMLNode> child = children->Item(i);
        if (child->NodeType() == ELEMENT_NODE)
            characters += Walk(child.Get());
        else
            characters += static_cast<std::size_t>(child->NodeValue().size());
    }
    return characters;
}

// strlen counts UTF-8 bytes, so "Café & more" adds 12, the é being two. pugixml returns an empty
// string rather than null for a missing name or value, which keeps strlen valid on the document
// node.
std::size_t Walk(const pugi::xml_node& node) {
    std::size_t characters = std::strlen(node.name());
    for (const pugi::xml_attribute& attribute : node.attributes())
        characters += std::strlen(attribute.value());
    for (const pugi::xml_node& child : node.children())
        characters += child.type() == pugi::node_element ? Walk(child) : std::strlen(child.value());
    return characters;
}

void DomLoadWalkOurs(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        XmlPtr<IXMLDocument> document = Load(bytes);
        // The total is handed over so that the compiler cannot drop the visit as unused work.
        benchmark::DoNotOptimize(Walk(document.Get()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DomLoadWalkOurs)->Name("DomLoadWalk/ours")->Unit(benchmark::kMillisecond);

void DomLoadWalkAnchor(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        pugi::xml_document document;
        if (!document.load_buffer(bytes.data(), bytes.size())) state.SkipWithError("parse error");
        benchmark::DoNotOptimize(Walk(document));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    bench::Anchor(state, "pugixml");
}
BENCHMARK(DomLoadWalkAnchor)->Name("DomLoadWalk/anchor")->Unit(benchmark::kMillisecond);

void DomLoadLibraryDoc(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        CXmlDoc doc;
        // Decoding to UTF-16 and parsing are both timed. The text is made afresh in each pass
        // because SetDocString below is given it by move.
        std::u16string text;
        DWORD flags = 0;
        CXmlResultLog log;
        XmlTextFile::Decode(bytes, text, flags, log);
        if (!doc.SetDocString(std::move(text))) state.SkipWithError("not well formed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DomLoadLibraryDoc)->Name("DomLoadLibraryDoc/ours")->Unit(benchmark::kMillisecond);

void DomSaveOurs(benchmark::State& state) {
    XmlPtr<IXMLDocument> document = Load(Document());
    // The load makes the node objects when they are first asked for: the measure is the writing.
    Walk(document.Get());
    // Throughput is based on the bytes written, since the indented output need not be as long as
    // the input.
    std::int64_t written = 0;
    for (auto _ : state) {
        // A new stream for each pass makes Size() the length of one save, not a running total.
        TMemoryStream stream;
        document->SaveToStream(&stream, XML_OUTPUT_INDENTED, 65001);
        written += stream.Size();
    }
    state.SetBytesProcessed(written);
}
BENCHMARK(DomSaveOurs)->Name("DomSave/ours")->Unit(benchmark::kMillisecond);

XmlPtr<IXMLDocument> LanguageDocument() {
    XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(u"LanguageResource"_qs);
    XmlPtr<IXMLElement> forms = document->GetDocumentElement()->AddChild(u"Forms"_qs);
    for (int i = 0; i < kForms; ++i) {
        // Even numbers become Dialog and odd ones Form, so form0 is a Dialog and form1 a Form.
        // This is why the measured path matches the parent with * instead of a name.
        XmlPtr<IXMLElement> form = forms->AddChild(i % 2 ? u"Form"_qs : u"Dialog"_qs);
        form->SetAttribute(u"name"_qs, u"form"_qs + QString::number(i));
        // Every form repeats item0 to item9, so item7 occurs 2,000 times and only the form's name
        // singles one out.
        for (int j = 0; j < 10; ++j) {
            XmlPtr<IXMLElement> item = form->AddChild(u"Item"_qs);
            item->SetAttribute(u"name"_qs, u"item"_qs + QString::number(j));
            item->SetText(u"Text "_qs + QString::number(j));
        }
    }
    return document;
}

void DomSelectOurs(benchmark::State& state) {
    XmlPtr<IXMLDocument> document = LanguageDocument();
    XmlPtr<IXMLElement> root = document->GetDocumentElement();
    int form = 0;
    for (auto _ : state) {
        // The counter runs on across passes and wraps after form1999 to form0, so matches near the
        // start and the end of the list are both measured. Building the name and path is part of
        // the time.
        const QString name = u"form"_qs + QString::number(form++ % kForms);
        XmlPtr<IXMLNodeList> found = root->SelectNodes(u"/LanguageResource/Forms/*[@name=\""_qs +
                                                       name + u"\"]/Item[@name=\"item7\"]"_qs);
        // Form names are unique and each form has a single item7, so any count but one means the
        // path was evaluated wrongly.
        if (found->Count() != 1) state.SkipWithError("not found");
    }
}
BENCHMARK(DomSelectOurs)->Name("DomSelect/ours")->Unit(benchmark::kMicrosecond);

}  // namespace
