// The listener of the tools that read media lists and timelines: it collects the media files a
// library reports it cannot open (EVENT_MEDIA_FILE_MISSING), each as "PATH: CAUSE" (UTF-8), the
// cause in the shared words of a file that cannot be read when what is at its path tells it (a
// folder, a pipe, a link to nothing ...), else in the media-file library's words for the reason
// the event gives (a picture too large, no media ...). The tools include it beside the library
// header that brings the resource interfaces, and link Mediary.
#pragma once

#include <string>
#include <vector>

#include "MediaRefusal.h"
#include "ToolSupport.h"
#include "base/resource/ResourceInterfaces.h"
#include "win/codepage.h"

namespace toolsupport {

class MissingFiles final : public IEventListener {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle*, EventRecord* record) override {
        if (record && record->code == EVENT_MEDIA_FILE_MISSING && record->text) {
            const std::string path = win::Utf16ToUtf8(record->text);
            m_lines.push_back(path + ": " + ReadCause(path, MediaRefusalText(record->detail)));
        }
        return S_OK;
    }
    // "PATH: CAUSE" for each file reported, in order.
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

}  // namespace toolsupport
