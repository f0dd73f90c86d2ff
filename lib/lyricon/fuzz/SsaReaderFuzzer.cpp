// libFuzzer target of the SSA/ASS reader and writer (build with scripts/fuzz-build).
//
// Seed corpus, made from the shell:
//   mkdir -p ssa-seeds && cd ssa-seeds
//   printf '[Script Info]\nTitle: My Movie\nPlayResX: 640\nTimer: 100.0000\n\n[V4+ Styles]\nFormat:
//   Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold,
//   Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow,
//   Alignment, MarginL, MarginR, MarginV, Encoding\nStyle: Default,Times New
//   Roman,20,&H00FFFFFF,&H0000FF,0,0,-1,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n\n[Events]\nFormat:
//   Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue:
//   0,0:00:01.50,0:00:03.00,Default,,0000,0000,0000,,Hello\\NWorld\nDialogue:
//   0,0:00:04.00,0:00:05.00,Default,,0000,0000,0000,,{\\b1}Bold{\\r}Plain\n' > v4plus.ass printf
//   '[Script Info]\n[V4 Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour,
//   TertiaryColour, BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL,
//   MarginR, MarginV, AlphaLevel, Encoding\nStyle:
//   Old,Arial,18,16777215,0,0,0,-1,0,1,2,2,2,10,10,10,0,0\n[Events]\nDialogue:
//   0,-1:00:00.00,0:00:01,Old,,0,0,0,,x\n' > v4.ssa
// and run: build-fuzz/fuzz/SsaReaderFuzzer -max_total_time=300 ssa-corpus ssa-seeds
#include "SsaFile.h"
#include "SubtitleFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    subtitlefuzz::FuzzOneInput<CSsaFile>(data, size, u"fuzz.ass");
    return 0;
}
