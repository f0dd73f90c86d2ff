// A media-file resource for tests of the media libraries: it answers only GetFilePath, with the
// path it was made with, as the stream factory and the thumbnail extractor need.
#pragma once

#include <filesystem>
#include <string>

#include "base/resource/MediaFileInterfaces.h"
#include "win/codepage.h"

namespace testmedia {

class FileResource final : public IAVFileResource {
public:
    explicit FileResource(const std::filesystem::path& path)
        : m_path(win::Utf8ToUtf16(path.string())) {}

    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetType(INT*) override { return E_NOTIMPL; }
    HRESULT GetThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_NOTIMPL; }
    HRESULT GetMediaInfo(IMediaInfo**) override { return E_NOTIMPL; }
    HRESULT GetFilePath(BSTR* path) override {
        if (!path) return E_POINTER;
        *path = SysAllocStringLen(m_path.data(), static_cast<UINT>(m_path.size()));
        return m_path.empty() ? E_FAIL : S_OK;
    }
    HRESULT GetClipThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT SetDecMod(INT) override { return E_NOTIMPL; }
    INT GetDecMod() override { return 0; }

private:
    std::u16string m_path;
};

}  // namespace testmedia
