// Parsing and indexing a 10 MB document with the libraries' XML document, beside pugixml on the
// same UTF-8 bytes. The document looks like a large media list: items with attributes, short
// values with references, and base64 thumbnail blobs.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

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

void XmlDocFromUtf8Bytes(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        std::u16string text;
        DWORD flags = 0;
        CXmlResultLog log;
        XmlTextFile::Decode(bytes, text, flags, log);
        CXmlDoc doc;
        if (!doc.SetDocString(std::move(text))) state.SkipWithError("not well formed");
        benchmark::DoNotOptimize(doc.GetIndexCapacity());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(XmlDocFromUtf8Bytes)->Unit(benchmark::kMillisecond);

void XmlDocParseOnly(benchmark::State& state) {
    const std::string& bytes = Document();
    const std::u16string text = win::Utf8ToUtf16(bytes);
    CXmlDoc doc;
    doc.SetDocString(text);
    for (auto _ : state) benchmark::DoNotOptimize(doc.Parse());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(XmlDocParseOnly)->Unit(benchmark::kMillisecond);

void PugixmlFromUtf8Bytes(benchmark::State& state) {
    const std::string& bytes = Document();
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size())) state.SkipWithError("pugixml refused");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(PugixmlFromUtf8Bytes)->Unit(benchmark::kMillisecond);

}  // namespace
