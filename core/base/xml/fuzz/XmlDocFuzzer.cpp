// Fuzzes the libraries' XML document: the bytes of a file are decoded as a file read would
// (marks, declared encodings, detection, NUL removal), parsed (an ill-formed text's first fault
// placed in it), walked with a handle, edited, and after every edit the element index is checked
// against the text. The UTF-8 decoder's vector paths are checked against its plain path on the
// same bytes.
//
// Build: scripts/fuzz-build. Seed corpus (a few documents of the kinds the libraries read):
//   mkdir -p build-fuzz/corpus/xml && cd build-fuzz/corpus/xml
//   printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<r a="1"><b>x&amp;y</b><c/></r>' > plain.xml
//   printf '\xEF\xBB\xBF<r><![CDATA[<x>]]><!-- c --><?p?><e k=v/></r>' > bom.xml
//   printf '<!DOCTYPE r [<!ENTITY e "v">]><r><a><b></a></x>&#x1D11E;</r>' > broken.xml
//   printf '<?xml version="1.0" encoding="UTF-16"?><r/>' | iconv -t UTF-16 > utf16.xml
//   printf ' <r>\xE9</r>' > ansi.xml
// Run: build-fuzz/fuzz/XmlDocFuzzer -max_total_time=300 build-fuzz/corpus/xml
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/xml/XmlHandle.h"
#include "base/xml/XmlTextFile.h"
#include "win/codepage.h"

namespace {

// Every live element's record must describe a start tag in the text, inside its parent.
void CheckIndex(const CXmlDoc& doc) {
    const std::u16string& text = doc.GetDocText();
    for (ElementPos pos = 1; pos < doc.GetIndexCapacity(); ++pos) {
        ElementRecord record{};
        if (!doc.GetRecord(pos, record)) continue;
        const auto end =
            static_cast<std::size_t>(record.start) + static_cast<std::size_t>(record.length);
        if (record.start < 0 || end > text.size() ||
            text[static_cast<std::size_t>(record.start)] != u'<' ||
            record.startTagLength > record.length)
            std::abort();
        ElementRecord parent{};
        if (record.parent && doc.GetRecord(record.parent, parent) &&
            (record.start < parent.start ||
             end > static_cast<std::size_t>(parent.start + parent.length)))
            std::abort();
    }
}

// Visits every element once, depth first, without recursion.
void Walk(CXmlHandle& xml) {
    xml.ResetAll();
    int steps = 0;
    for (;;) {
        if (++steps > 100000) return;
        if (xml.FindNextElement(nullptr)) {
            xml.GetTagName();
            xml.GetAttribute(u"a");
            xml.GetAttributeName(1);
            xml.GetElementContent();
            xml.GetSubDocument();
            xml.Doc().GetDataAt(xml.Doc().GetCurrentPos());
            xml.EnterElement();
            continue;
        }
        if (!xml.LeaveElement()) return;
    }
}

// An ill-formed document names a place inside its text, on a line of it; a well-formed one none.
void CheckFault(const CXmlDoc& doc) {
    const std::int32_t offset = doc.GetFaultOffset();
    const auto length = static_cast<std::int32_t>(doc.GetDocText().size());
    if (doc.IsWellFormed() ? offset != -1 : offset > length) std::abort();
    if (offset >= 0 && (doc.LineAt(offset) < 1 || doc.LineAt(offset) > doc.LineAt(length)))
        std::abort();
}

void CheckUtf8Decoder(std::string_view bytes) {
    std::u16string plain;
    const bool plainValid = win::DecodeUtf8(bytes, plain, win::VectorWidth::kNone);
    for (win::VectorWidth width : {win::VectorWidth::k128, win::VectorWidth::k256}) {
        std::u16string text;
        if (win::DecodeUtf8(bytes, text, width) != plainValid || text != plain) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckUtf8Decoder(bytes);
    std::u16string text;
    DWORD flags = 0;
    CXmlResultLog log;
    XmlTextFile::Decode(bytes, text, flags, log);
    log.ReadableText();

    CXmlHandle xml;
    xml.SetDocString(text);
    xml.GetResultText();
    CheckFault(xml.Doc());
    Walk(xml);
    CheckIndex(xml.Doc());

    // Edits driven by the input's first bytes, each followed by an index check.
    const std::u16string fragment = text.substr(0, 64);
    for (std::size_t i = 0; i < size && i < 12; ++i) {
        xml.ResetAll();
        for (int k = 0; k < (data[i] & 3); ++k) {
            if (!xml.FindNextElement(nullptr)) break;
            if (data[i] & 4) xml.EnterElement();
        }
        switch (data[i] >> 4) {
            case 0:
                xml.SetElementDataByName(u"k", u"<&>");
                break;
            case 1:
                xml.SetNextElementData(u"a", nullptr);
                break;
            case 2:
                xml.SetAttribute(u"a", u"\"'");
                break;
            case 3:
                xml.RemoveElement();
                break;
            case 4:
                xml.AddSubDocument(fragment.c_str());
                break;
            case 5:
                xml.InsertSubDocument(fragment.c_str());
                break;
            case 6:
                xml.SetElementContent(fragment.c_str());
                break;
            case 7:
                xml.Doc().SetDataAt(u"d", xml.Doc().GetCurrentPos());
                break;
            case 8:
                xml.Doc().AddElement(u"n", u"v");
                break;
            case 9:
                xml.Doc().RemoveElementAt(xml.Doc().GetParentPos());
                break;
            default:
                break;
        }
        CheckIndex(xml.Doc());
        Walk(xml);
    }
    std::string encoded;
    XmlTextFile::Encode(xml.GetDocText(), flags, encoded, log);
    return 0;
}
