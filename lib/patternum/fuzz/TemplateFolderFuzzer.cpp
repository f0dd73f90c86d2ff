// Fuzzes what the template library reads from a downloaded theme's folder, from memory: the
// input is the folder's Template.xml, optionally followed by a line "===Template.ini===" and the
// folder's Template.ini. Each is decoded as a file read decodes it, the description is read from
// the Template.ini as the template object reads it, and the Template.xml is prepared for loading
// as the template object prepares it; a timeline that was prepared must then be found prepared.
// The preparation leaves the document holding the parse of its prepared text, so that document
// is checked again as it is rather than by parsing the same text once more.
//
// Build, seeds and runs: docs/fuzzing.md (seeds: each shipped theme's Template.xml and
// Template.ini joined by the separator line, written to build-fuzz/corpus/templatefolder by the
// build).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "TemplateIni.h"
#include "TimelineFixup.h"
#include "base/xml/XmlHandle.h"
#include "base/xml/XmlTextFile.h"

namespace {

constexpr std::string_view kSeparator = "\n===Template.ini===\n";
constexpr std::u16string_view kFolder = u"/home/user/Documents/Themes/Theme & <Co>";

// The bytes as the document of a file holding them.
void Read(std::string_view bytes, CXmlHandle& document) {
    std::u16string text;
    DWORD flags = 0;
    CXmlResultLog log;
    XmlTextFile::Decode(bytes, text, flags, log);
    document.SetDocString(std::move(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    if (split != std::string_view::npos) {
        CXmlHandle ini;
        Read(input.substr(split + kSeparator.size()), ini);
        TemplateIniFields description;
        ReadTemplateIni(ini, description);
    }
    CXmlHandle timeline;
    Read(input.substr(0, split), timeline);
    if (PrepareTimelineDocument(timeline, kFolder) == FixupResult::Prepared &&
        PrepareTimelineDocument(timeline, kFolder) != FixupResult::AlreadyPrepared)
        std::abort();
    return 0;
}
