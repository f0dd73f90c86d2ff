#include "TemplateValidity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "base/com/ComPtr.h"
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

HRESULT CheckTemplateFiles(const std::u16string& folder) {
    CXmlHandle timeline;
    if (!timeline.LoadFile((folder + u"/Template.xml").c_str()))
        return TimelineFault(timeline.Doc().GetLoadFault());
    timeline.ResetAll();
    if (!timeline.FindElement(u"TimeLineProgram") || !timeline.EnterElement())
        return PATTERNUM_E_DAMAGED_TIMELINE;
    if (!DeclaresMetaData(timeline)) return S_OK;
    return CheckMetaDataFile(folder + u"/VideoData.flg");
}
