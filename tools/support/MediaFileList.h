// The program's list of files for the project service's AddMediaFiles, as the tools and the
// benchmarks hand it over: the files in their order, never cancelled, collecting the files the
// service could not add, each as "NAME: REASON" (UTF-8), the reason in the shared words of a file
// that cannot be read when what is at its path tells it, else in the media-file library's or the
// service's words. The tools include it beside hubrix/Hubrix.h and link Mediary.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "MediaRefusal.h"
#include "ToolSupport.h"
#include "hubrix/Hubrix.h"
#include "mediary/Mediary.h"
#include "win/codepage.h"

namespace toolsupport {

// Why a file was not added, in words: the service's reason, else the media-file library's.
inline std::string AddRefusalText(HRESULT reason) {
    if (const char* text = HubrixAddRefusalText(reason)) return text;
    return MediaRefusalText(reason);
}

class MediaFileList final : public IAddClipsParams, public IAddClipsRefusals {
public:
    explicit MediaFileList(std::vector<std::u16string> files) : m_files(std::move(files)) {}

    // The one other interface it answers gives the service the way to say why.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        const bool refusals = std::memcmp(&iid, &IID_IAddClipsRefusals, sizeof(GUID)) == 0;
        *out = refusals ? static_cast<IAddClipsRefusals*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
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
    HRESULT AddFailed(BSTR name) override { return AddRefused(name, E_FAIL); }
    HRESULT AddRefused(BSTR name, HRESULT reason) override {
        if (!name) {
            m_failed.push_back("(no name): " + AddRefusalText(reason));
            return S_OK;
        }
        const std::string file = win::Utf16ToUtf8(name);
        m_failed.push_back(file + ": " + ReadCause(file, AddRefusalText(reason)));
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
