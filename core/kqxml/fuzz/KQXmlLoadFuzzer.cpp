// Fuzzes loading into the main program's document model: any bytes through LoadFromStream, with
// the code page taken from the first byte (65001 or 1252; marks and declarations switch it). A
// load that succeeds is saved in every output format and loaded again. Saving and loading once
// may change a text (leading white space of a text is never read, a character the declared
// code page lacks becomes "?", line breaks in a row within an attribute value are written as
// one), but for a tree of elements, attributes without line breaks and texts, written as UTF-8
// in the compact format, a second round must give back exactly the first round's file.
// (The other formats put line breaks and indentation after a text, which the next load keeps as
// part of it; comments, sections and document types cut short by the end of the input are
// written as they were read and read back longer.)
//
// Build: cmake -S . -B build-fuzz -G Ninja -DQUELLARY_FUZZ=ON -DCMAKE_C_COMPILER=clang
//   -DCMAKE_CXX_COMPILER=clang++ && cmake --build build-fuzz --target KQXmlLoadFuzzer
// Seed corpus:
//   mkdir -p build-fuzz/corpus/kqxml && cd build-fuzz/corpus/kqxml
//   printf 'A<?xml version="1.0" encoding="utf-8"?>\r\n<r a="1"><b>x&amp;y</b><c/></r>' > a.xml
//   printf 'B\xEF\xBB\xBF<r><![CDATA[<x>]]><!-- c --><?p d?><!DOCTYPE r [<!E>]></r>' > b.xml
//   printf 'A<?xml encoding="windows-1252"?><r t="\xE9">&#x1F600;&#65;&eacute;</r>' > c.xml
// Run: build-fuzz/fuzz/KQXmlLoadFuzzer -max_total_time=300 build-fuzz/corpus/kqxml
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlLists.h"
#include "vcl/Stream.h"

namespace {

std::string Save(IXMLDocument* document, std::uint8_t format) {
    TMemoryStream stream;
    document->SaveToStream(&stream, format, 65001);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<std::size_t>(stream.Size()));
}

XmlPtr<IXMLDocument> Load(const std::uint8_t* data, std::size_t size, std::int32_t codePage,
                          bool* loaded) {
    XmlPtr<IXMLDocument> document = MakeXMLNode<TXMLDocument>()->Typed();
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    *loaded = document->LoadFromStream(&stream, codePage);
    return document;
}

bool PlainTree(IXMLNode* node) {
    const std::uint8_t type = node->NodeType();
    if (type != DOCUMENT_NODE && type != ELEMENT_NODE && type != TEXT_NODE) return false;
    XmlPtr<IXMLNamedNodeMap> attributes = node->Attributes();
    for (std::int32_t i = 0; i < attributes->Count(); ++i) {
        const QString value = attributes->Item(i)->NodeValue();
        if (value.contains(u'\n') || value.contains(u'\r')) return false;
    }
    XmlPtr<IXMLNodeList> children = node->ChildNodes();
    for (std::int32_t i = 0; i < children->Count(); ++i)
        if (!PlainTree(children->Item(i).Get())) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t codePage = data[0] & 1 ? 1252 : 65001;
    bool loaded = false;
    XmlPtr<IXMLDocument> document = Load(data + 1, size - 1, codePage, &loaded);
    document->GetDocumentElement()->XML();
    if (!loaded) return 0;
    const bool comparable = PlainTree(document.Get());
    for (std::uint8_t format = 0; format <= 2; ++format) {
        std::string saved = Save(document.Get(), format);
        for (int round = 0; round < 2; ++round) {
            bool reloaded = false;
            XmlPtr<IXMLDocument> again = Load(reinterpret_cast<const std::uint8_t*>(saved.data()),
                                              saved.size(), 65001, &reloaded);
            if (!reloaded) break;
            const std::string next = Save(again.Get(), format);
            if (round == 1 && format == 0 && comparable && next != saved) std::abort();
            saved = next;
        }
    }
    return 0;
}
