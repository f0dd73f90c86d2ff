// The listener of the tools that read media lists and timelines: it collects the paths of the
// media files a library reports missing (EVENT_MEDIA_FILE_MISSING), as UTF-8. The tools include
// it beside the library header that brings the resource interfaces.
#pragma once

#include <string>
#include <vector>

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
        if (record && record->code == EVENT_MEDIA_FILE_MISSING && record->text)
            m_paths.push_back(win::Utf16ToUtf8(record->text));
        return S_OK;
    }
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

}  // namespace toolsupport
