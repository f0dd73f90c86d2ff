// Reading a 10 MB UTF-8 document with the libraries' XML document, beside pugixml on the same
// bytes. The document looks like a large media list: items with attributes, short values with
// references, and base64 thumbnail blobs.
//
// XmlRead: the bytes become a document (our side: decoded to UTF-16, parsed and indexed; pugixml:
// its tree built) and every element's name, attributes and value are read through the
// document's own interface. Each side keeps its document across iterations.
// XmlDecode and XmlParse: our two steps alone, the bytes to text and the text to its index.
#include <benchmark/benchmark.h>

#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "base/xml/XmlBlob.h"
#include "base/xml/XmlDoc.h"
#include "base/xml/XmlTextFile.h"
#include "win/codepage.h"

namespace {

constexpr std::size_t kDocumentBytes = 10u << 20;

const std::string& Document() {
    static const std::string bytes = [] {
        std::vector<BYTE> pixels(4096);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * i % 253);
        std::u16string blob;
        EncodeBlobText(pixels.data(), static_cast<DWORD>(pixels.size()), blob);
        const std::string thumbnail = win::Utf16ToUtf8(blob);
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AVFileResource>\r\n";
        text += "<AVFileResArray>\r\n";
        for (int i = 0; text.size() < kDocumentBytes; ++i) {
            const std::string n = std::to_string(i);
            text += "<ResourceItem id=\"" + n + "\" kind='video'>\r\n";
            text +=
                "<FilePath>/home/user/Videos/Holiday &amp; friends " + n + ".mp4</FilePath>\r\n";
            text += "<Alias>Caf\xC3\xA9 " + n + "</Alias>\r\n<ResType>0</ResType>\r\n";
            text += "<MediaInfo><FOURCC>1234</FOURCC><MediaLength>5005</MediaLength>";
            text +=
                "<ProgramInfos><Number>0</Number><VideoStreamInfos><VideoInfo><Width>1920</Width>";
            text +=
                "<Height>1080</Height><FrameRate>29970</FrameRate></VideoInfo></VideoStreamInfos>";
            text += "</ProgramInfos></MediaInfo>\r\n";
            if (i % 8 == 0)
                text += "<ResThumbnail><ImageData>" + thumbnail + "</ImageData></ResThumbnail>\r\n";
            text += "</ResourceItem>\r\n";
        }
        text += "</AVFileResArray>\r\n</AVFileResource>\r\n";
        return text;
    }();
    return bytes;
}

// Reads the name, every attribute and the value of each element at the document's current level
// and below, as resource code walks a file; returns the characters read.
std::size_t ReadLevel(CXmlDoc& doc) {
    std::size_t characters = 0;
    while (doc.FindElement(nullptr)) {
        const ElementPos pos = doc.GetCurrentPos();
        characters += doc.GetTagName().size();
        for (int n = 0;; ++n) {
            const std::u16string name = doc.GetAttributeName(n);
            if (name.empty()) break;
            characters += name.size() + doc.GetAttributeAt(pos, name.c_str()).size();
        }
        characters += doc.GetDataAt(pos).size();
        doc.EnterElement();
        characters += ReadLevel(doc);
        doc.LeaveElement();
    }
    return characters;
}

std::size_t ReadTree(const pugi::xml_node& parent) {
    std::size_t characters = 0;
    for (pugi::xml_node element = parent.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element) continue;
        characters += std::strlen(element.name());
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            characters += std::strlen(attribute.name()) + std::strlen(attribute.value());
        characters += std::strlen(element.child_value());
        characters += ReadTree(element);
    }
    return characters;
}

void XmlReadOurs(benchmark::State& state) {
    const std::string& bytes = Document();
    CXmlDoc doc;
    std::u16string text;
    for (auto _ : state) {
        DWORD flags = 0;
        CXmlResultLog log;
        XmlTextFile::Decode(bytes, text, flags, log);
        if (!doc.SetDocString(std::move(text))) state.SkipWithError("not well formed");
        doc.ResetAll();
        benchmark::DoNotOptimize(ReadLevel(doc));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    bench::GoalRatio(state, 3);
}
BENCHMARK(XmlReadOurs)->Name("XmlRead/ours")->Unit(benchmark::kMillisecond);

void XmlReadAnchor(benchmark::State& state) {
    const std::string& bytes = Document();
    pugi::xml_document doc;
    for (auto _ : state) {
        if (!doc.load_buffer(bytes.data(), bytes.size())) state.SkipWithError("pugixml refused");
        benchmark::DoNotOptimize(ReadTree(doc));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    bench::Anchor(state, "pugixml");
}
BENCHMARK(XmlReadAnchor)->Name("XmlRead/anchor")->Unit(benchmark::kMillisecond);

void XmlDecodeOurs(benchmark::State& state) {
    const std::string& bytes = Document();
    std::u16string text;
    for (auto _ : state) {
        DWORD flags = 0;
        CXmlResultLog log;
        XmlTextFile::Decode(bytes, text, flags, log);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(XmlDecodeOurs)->Name("XmlDecode/ours")->Unit(benchmark::kMillisecond);

void XmlParseOurs(benchmark::State& state) {
    const std::string& bytes = Document();
    CXmlDoc doc;
    doc.SetDocString(win::Utf8ToUtf16(bytes));
    for (auto _ : state) benchmark::DoNotOptimize(doc.Parse());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(XmlParseOurs)->Name("XmlParse/ours")->Unit(benchmark::kMillisecond);

}  // namespace
