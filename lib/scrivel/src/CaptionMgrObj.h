// CCaptionMgrObj: the caption manager (resource manager type 2). Initialize loads the caption
// plug-ins of its folder into the library-wide effect table, reads the settings, the shipped
// templates (CaptionResource.xml) and the user's (CustomerTemplate.xml); the manager hands
// templates out by index and adds, removes and saves user templates.
//
// Plug-ins are never unloaded: title items, clones and streams hold copies of their records
// with the addresses of their effect functions. A user template file that exists but does not
// read well formed is never rewritten, so no saved template is lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/xml/XmlHandle.h"
#include "captionfx/CaptionPlugin.h"
#include "scrivel/CaptionInterfaces.h"

class CCaptionMgrObj : public IScrivel, public IMoxResourceMgr, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetEffectCount(INT* count) override;
    HRESULT GetEffectInfo(INT index, CaptionEffectInfo* info) override;
    HRESULT AddResource(ICaptionResource* resource) override;
    HRESULT RemoveUserTemplate(ICaptionResource* resource) override;
    HRESULT SaveUserTemplate(ICaptionResource* resource, LPCWSTR name, INT asNew) override;

private:
    ~CCaptionMgrObj() override = default;

    void LoadPlugins(const std::u16string& folder);
    // LoadCapsDll and InitThumbInfo keep the names the library's trace lines carry.
    void LoadCapsDll(const std::string& path);
    void InitThumbInfo(const std::u16string& folder);
    void ReadTemplateFile(const std::u16string& path);
    HRESULT SaveAsNew(ICaptionResource* resource, LPCWSTR name);
    HRESULT SaveInPlace(ICaptionResource* resource, LPCWSTR name);
    // Opens CustomerTemplate.xml and enters its CaptionArray; a missing file gives a new document
    // when `createMissing`. False for a damaged file.
    bool OpenUserFile(CXmlHandle& xml, bool createMissing);
    // Rewrites the user file with the entries of `removeGuid` left out (none when empty) and the
    // template's text appended when given.
    bool RewriteUserFile(const std::u16string& removeGuid, ICaptionResource* append,
                         bool createMissing);

    std::vector<ComPtr<ICaptionResource>> m_templates;
    std::vector<std::unique_ptr<CCaptionPlugin>> m_plugins;
    std::u16string m_shippedFile;
    std::u16string m_userFile;
    INT m_thumbWidth = 80;
    INT m_thumbHeight = 60;
    INT m_streamWidth = 640;
    INT m_streamHeight = 480;
};
