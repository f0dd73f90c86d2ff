// libFuzzer target over TReader: whatever the bytes, reading values ends in a value or in
// EReadError, never reads past the stream's end, and a string list whose streamed lines are damaged
// keeps the lines it had.
//
//   build-fuzz/fuzz/FilerFuzzer -max_total_time=300 /tmp/filer-corpus
#include <cstdint>
#include <cstdlib>

#include "vcl/Filer.h"
#include "vcl/Strings.h"

namespace {

void ReadEveryValue(TMemoryStream& stream) {
    TReader reader(stream);
    try {
        while (stream.Position() < stream.Size()) reader.ReadValueText();
    } catch (const EReadError&) {
    }
    if (stream.Position() > stream.Size()) std::abort();
}

void ReadStringList(TMemoryStream& stream) {
    TStringList lines;
    lines.Add(QStringLiteral("kept"));
    TReader reader(stream);
    try {
        reader.ReadDefined(lines, QStringLiteral("Strings"));
    } catch (const EReadError&) {
        if (lines.Count() != 1 || lines.Get(0) != QStringLiteral("kept")) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    ReadEveryValue(stream);
    stream.SetPosition(0);
    ReadStringList(stream);
    return 0;
}
