// Feeds arbitrary bytes as a form file to the form reader, into a form of the test classes: any
// input must be read or refused with an exception, without crashes, leaks or undefined
// behaviour.
//
// Build: scripts/fuzz-build (or cmake --build build-fuzz --target XMLReaderFuzzer)
// Seed corpus: the test's form files, e.g.
//   mkdir -p build-fuzz/corpus/xform && cp toolkit/kqcontrols/tests/fixtures/reader/*.xfm \
//     tools/xform-tool/fixtures/*.xfm build-fuzz/corpus/xform/
// Run: build-fuzz/fuzz/XMLReaderFuzzer -max_total_time=300 build-fuzz/corpus/xform
#include <QApplication>
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "../tests/XFormFixtures.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/XMLReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    RegisterXFormFixtures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TXMLReader reader;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!reader.LoadFromDocument(XMLDocumentFromUTF8(bytes))) return 0;
    auto form = std::make_unique<TxrSample>(nullptr);
    try {
        reader.ReadRootComponent(form.get());
    } catch (const Exception&) {
        // Refused input is fine.
    }
    RemoveFixupReferences(nullptr, QString());
    return 0;
}
