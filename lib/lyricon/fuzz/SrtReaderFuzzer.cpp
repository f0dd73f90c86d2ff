// libFuzzer target of the SRT reader and writer (build with scripts/fuzz-build).
//
// Seed corpus, made from the shell:
//   mkdir -p srt-seeds && cd srt-seeds
//   printf '1\r\n00:00:01,500 --> 00:00:04,000\r\nHello\r\nWorld\r\n\r\n2\r\n00:00:05,000 -->
//   00:00:06,000\r\n{\\an8}Top\r\n' > crlf.srt printf '1\n00 : 00 : 01 , 500-->00:00:04,000\nA {x}
//   B\n2\n00:00:05,000 --> 00:00:06,000\n1999\n\n' > spaced.srt printf
//   '\xff\xfe1\x00\n\x000\x00:\x000\x00:\x001\x00,\x005\x00 \x00-\x00-\x00>\x00
//   \x000\x00:\x000\x00:\x002\x00,\x000\x00\n\x00H\x00i\x00\n\x00' > utf16.srt printf
//   '\xef\xbb\xbf1\n00:00:01,000 --> 00:00:02,000\nCaf\xc3\xa9\n' > utf8bom.srt
// and run: build-fuzz/fuzz/SrtReaderFuzzer -max_total_time=300 srt-corpus srt-seeds
#include "SrtFile.h"
#include "SubtitleFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    subtitlefuzz::FuzzOneInput<CSrtFile>(data, size, u"fuzz.srt");
    return 0;
}
