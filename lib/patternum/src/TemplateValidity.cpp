#include "TemplateValidity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "base/com/ComPtr.h"
#include "base/resource/TimelineSource.h"
#include "base/xml/XmlHandle.h"
#include "framelog/Framelog.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace {

// The timeline's integer attribute "MetaData" as the editing engine reads it: the last
// <Attr Name="MetaData" Value="..."/> under the root whose value is a whole decimal number.
bool DeclaresMetaData(CXmlHandle& timeline) {
    bool declared = false;
    timeline.ResetLevel();
    while (timeline.FindNextElement(u"Attr")) {
        if (timeline.GetAttribute(u"Name") != u"MetaData") continue;
        const std::string value = win::Utf16ToUtf8(timeline.GetAttribute(u"Value"));
        std::int32_t number = 0;
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), number);
        if (error == std::errc() && end == value.data() + value.size() && !value.empty())
            declared = number != 0;
    }
    return declared;
}

// A file the timeline's clips name that cannot be read, and whether a clip of the music tracks
// (6 and 7) names it.
struct MissingSource {
    std::u16string path;
    bool music = false;
};

// The first file, in the file's order, that a clip of the timeline names and that cannot be read
// where the editing engine looks for it; an empty path when there is none. The project service
// cannot open a theme without any of them: the engine drops the clip, and the theme's groups
// lose their placeholder, background or music.
MissingSource FindMissingSource(CXmlHandle& timeline, const std::u16string& folder) {
    timeline.ResetLevel();
    while (timeline.FindNextElement(u"Track")) {
        const std::u16string index = timeline.GetAttribute(u"Index");
        if (!timeline.EnterElement()) continue;
        MissingSource missing{{}, index == u"6" || index == u"7"};
        while (missing.path.empty() && timeline.FindNextElement(u"Clip")) {
            if (!timeline.EnterElement()) continue;
            const std::u16string source = timeline.GetElementDataByName(u"Source");
            const std::u16string path = ResolveTimelineSource(source, folder);
            if (!source.empty() && !IsReadableFile(path)) missing.path = path;
            timeline.LeaveElement();
        }
        timeline.LeaveElement();
        if (!missing.path.empty()) return missing;
    }
    return {};
}

HRESULT TimelineFault(XmlLoadFault fault) {
    switch (fault) {
        case XmlLoadFault::Unreadable:
            return PATTERNUM_E_NO_TIMELINE;
        case XmlLoadFault::Empty:
            return PATTERNUM_E_EMPTY_TIMELINE;
        default:
            return PATTERNUM_E_DAMAGED_TIMELINE;
    }
}

HRESULT CheckMetaDataFile(const std::u16string& path) {
    if (!IsReadableFile(path)) return PATTERNUM_E_NO_METADATA;
    ComPtr<IMetaDataFile> view;
    INT records = 0;
    if (!CreateMetaDataFile(path.c_str(), view.Put()) || !view ||
        FAILED(view->GetRecordCount(&records)) || records <= 0)
        return PATTERNUM_E_DAMAGED_METADATA;
    return S_OK;
}

}  // namespace

bool IsReadableFile(const std::u16string& path) {
    const std::string bytes = win::Utf16ToUtf8(path);
    struct stat info {};
    return ::stat(bytes.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(bytes.c_str(), R_OK) == 0;
}

HRESULT CheckTemplateFiles(const std::u16string& folder, std::u16string* missing) {
    CXmlHandle timeline;
    if (!timeline.LoadFile((folder + u"/Template.xml").c_str()))
        return TimelineFault(timeline.Doc().GetLoadFault());
    timeline.ResetAll();
    if (!timeline.FindElement(u"TimeLineProgram") || !timeline.EnterElement())
        return PATTERNUM_E_DAMAGED_TIMELINE;
    if (DeclaresMetaData(timeline)) {
        if (const HRESULT metaData = CheckMetaDataFile(folder + u"/VideoData.flg");
            FAILED(metaData))
            return metaData;
    }
    const MissingSource source = FindMissingSource(timeline, folder);
    if (source.path.empty()) return S_OK;
    if (missing) *missing = source.path;
    return source.music ? PATTERNUM_E_NO_MUSIC : PATTERNUM_E_NO_SOURCE_FILE;
}
