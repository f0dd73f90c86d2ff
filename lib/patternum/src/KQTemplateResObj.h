// KQTemplateResObj: one theme template folder seen as a resource. It reads the folder's
// description ("Template.ini"), prepares its timeline ("Template.xml") once for loading, judges
// the folder by the library's rule for a usable theme (TemplateValidity.h), and offers its
// thumbnail ("Thumbnail.jpg") and preview video ("Video.wmv", through the media-file library,
// opened when it is first played: loading the templates touches no media).
// The template manager makes one per folder.
#pragma once

#include <mutex>
#include <string>

#include "TemplateIni.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"

class KQTemplateResObj : public IKQTemplate, public ISerialize, public CBaseObject {
public:
    // Reads the folder (`directory` without a trailing separator).
    explicit KQTemplateResObj(const std::u16string& directory);

    // Points the object at another folder and reads it from scratch.
    void ResetAndReload(const std::u16string& directory);

    const std::u16string& Guid() const { return m_about.guid; }
    INT Type() const { return m_about.type; }
    const std::u16string& TypeCaption() const { return m_about.typeCaption; }
    bool Valid() const { return m_valid; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResource
    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;

    // IKQTemplate
    HRESULT GetGuid(BSTR* guid) override;
    HRESULT GetDirectory(BSTR* directory) override;
    HRESULT GetTemplateInfo(TemplateInfo* info) override;
    HRESULT GetDescription(BSTR* description) override;
    HRESULT IsValid(BYTE* valid) override;
    HRESULT Reload() override;

    // ISerialize: Save and Load work on the caller's CXmlHandle; the file forms do nothing.
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

private:
    std::u16string FilePath(const char16_t* name) const;
    bool ReadDescription();
    void FindThumbnail();
    void FindPreview();
    void DropPictures();

    TemplateIniFields m_about;
    std::u16string m_directory;
    bool m_valid = false;
    ComPtr<IThumbnail> m_thumbnail;
    std::mutex m_previewLock;  // the preview is opened by its first player, on any thread
    ComPtr<IMoxResource> m_preview;
};
