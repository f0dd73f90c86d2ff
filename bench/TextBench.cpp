// Text paths every library walks: UTF-8 <-> UTF-16 conversion at the OS boundary and of whole
// documents, GUID text for resource names, and formatting a trace message. No library does the
// same work through the same interface, so these measures have no anchor.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "base/com/Guid.h"
#include "win/codepage.h"
#include "win/wideformat.h"

namespace {

constexpr std::size_t kDocumentUnits = 1 << 16;

void Utf8ToUtf16Path(benchmark::State& state) {
    const std::string path = "/home/user/Pictures/Holiday 2026/Caf\xC3\xA9 on the beach (12).jpg";
    for (auto _ : state) benchmark::DoNotOptimize(win::Utf8ToUtf16(path));
}
BENCHMARK(Utf8ToUtf16Path)->Name("Utf8ToUtf16Path/ours");

// Mostly ASCII markup with accented letters and a few CJK and emoji characters, as a captioned
// project file holds.
void Utf8ToUtf16Document(benchmark::State& state) {
    std::string bytes;
    while (bytes.size() < 4 * kDocumentUnits)
        bytes +=
            "<Caption font=\"Sans\">Caf\xC3\xA9 au lait \xE6\x97\xA5\xE6\x9C\xAC "
            "\xF0\x9F\x8E\x89 on the beach</Caption>\r\n";
    std::u16string text;
    for (auto _ : state) {
        win::DecodeUtf8(bytes, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Utf8ToUtf16Document)->Name("Utf8ToUtf16Document/ours");

void Utf16ToUtf8Document(benchmark::State& state) {
    const std::u16string text(kDocumentUnits, u'\u00E9');
    std::string bytes;
    for (auto _ : state) {
        win::EncodeUtf8(text, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(Utf16ToUtf8Document)->Name("Utf16ToUtf8Document/ours");

void GuidText(benchmark::State& state) {
    GUID guid{};
    NewGuid(&guid);
    for (auto _ : state) benchmark::DoNotOptimize(GuidToString(guid));
}
BENCHMARK(GuidText)->Name("GuidText/ours");

void TraceMessage(benchmark::State& state) {
    char16_t buffer[2048];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatWideString(buffer, 2048, u"Initialize %s result %08X in %f s",
                             u"/usr/share/quellary/Resource", 0x80004005u, 0.125));
    }
}
BENCHMARK(TraceMessage)->Name("TraceMessage/ours");

}  // namespace
