// Feeds arbitrary bytes as a skin file to the skin engine and walks what it kept through the
// model's lookups: any input must be read or dropped without crashes, leaks or undefined
// behaviour.
//
// Build: scripts/fuzz-build (or cmake --build build-fuzz --target SkinFileFuzzer)
// Seed corpus: skin files, e.g. the default skin the build generates:
//   mkdir -p build-fuzz/corpus/skin && cp build/Quellary/Skin/Default/*.xml build-fuzz/corpus/skin/
// Run: build-fuzz/fuzz/SkinFileFuzzer -max_total_time=300 build-fuzz/corpus/skin
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQXmlDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TKQSkinEngine engine(nullptr);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!engine.LoadSkinDocument(XMLDocumentFromUTF8(bytes).Get(), QStringLiteral("Fuzz")))
        return 0;
    const TSkinItemList& items = engine.File(0)->Items;
    for (int index = 0; index < items.Count(); ++index) {
        TSkinItem* item = items[index];
        item->InheritFrom(items[0]);
        for (const auto& part : item->Parts) {
            item->GetPart(part->Id);
            part->Position.CalcRect(TRect{0, 0, 100, 100});
            part->GetImageRef();
            for (int flags = 0; flags < 16; ++flags) {
                TSkinItemState* state =
                    part->SelectState(flags & 1, flags & 2, flags & 4, flags & 8);
                if (state) state->GetFrameRect(flags);
            }
        }
    }
    return 0;
}
