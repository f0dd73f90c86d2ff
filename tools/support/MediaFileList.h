// The program's list of files for the project service's AddMediaFiles, as the tools and the
// benchmarks hand it over: the files in their order, never cancelled, collecting the names the
// service could not add (as UTF-8). The tools include it beside hubrix/Hubrix.h.
#pragma once

#include <string>
#include <vector>

#include "hubrix/Hubrix.h"
#include "win/codepage.h"

namespace toolsupport {

class MediaFileList final : public IAddClipsParams {
public:
    explicit MediaFileList(std::vector<std::u16string> files) : m_files(std::move(files)) {}

    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetFileCount(INT* count) override {
        *count = static_cast<INT>(m_files.size());
        return S_OK;
    }
    HRESULT GetFileName(INT index, LPCWSTR* name) override {
        *name = m_files.at(static_cast<std::size_t>(index)).c_str();
        return S_OK;
    }
    HRESULT OnProgress(INT) override { return S_OK; }
    HRESULT AddFailed(BSTR name) override {
        m_failed.push_back(name ? win::Utf16ToUtf8(name) : std::string("(no name)"));
        return S_OK;
    }
    HRESULT GetCancelled(INT* cancelled) override {
        *cancelled = 0;
        return S_OK;
    }

    const std::vector<std::string>& Failed() const { return m_failed; }

private:
    std::vector<std::u16string> m_files;
    std::vector<std::string> m_failed;
};

}  // namespace toolsupport
