// Text paths every library walks: UTF-8 <-> UTF-16 conversion at the OS boundary, GUID text for
// resource names, and formatting a trace message.
#include <benchmark/benchmark.h>

#include <string>

#include "base/com/Guid.h"
#include "win/codepage.h"
#include "win/wideformat.h"

static void Utf8ToUtf16Path(benchmark::State& state) {
    const std::string path = "/home/user/Pictures/Holiday 2026/Caf\xC3\xA9 on the beach (12).jpg";
    for (auto _ : state) benchmark::DoNotOptimize(win::Utf8ToUtf16(path));
}
BENCHMARK(Utf8ToUtf16Path);

static void Utf16ToUtf8Document(benchmark::State& state) {
    const std::u16string text(static_cast<std::size_t>(state.range(0)), u'\u00E9');
    for (auto _ : state) benchmark::DoNotOptimize(win::Utf16ToUtf8(text));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(Utf16ToUtf8Document)->Arg(1 << 16);

static void GuidText(benchmark::State& state) {
    GUID guid{};
    NewGuid(&guid);
    for (auto _ : state) benchmark::DoNotOptimize(GuidToString(guid));
}
BENCHMARK(GuidText);

static void TraceMessage(benchmark::State& state) {
    char16_t buffer[2048];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatWideString(buffer, 2048, u"Initialize %s result %08X in %f s",
                             u"/usr/share/quellary/Resource", 0x80004005u, 0.125));
    }
}
BENCHMARK(TraceMessage);
