// CMotionResMgrObj: the motion manager. It reads the motion root's index "MotionMgr.xml", keeps
// one CMotionResourceObj per entry (the shipped motions of the Template folder first, then the
// user's motions of the Custom folder), hands them out by index (reloading each from its file),
// adds a user motion as a copy of an edited motion under a new GUID and a "Custom_k" alias, and
// removes motions. The library's export keeps one process-wide instance; the main program reaches
// it as resource manager type 4, the sub-picture and caption libraries look motions up by GUID.
//
// Root layout: <root>/MotionMgr.xml, <root>/Template/{GUID}.xml (+ {GUID}.JPG),
// <root>/Custom/{GUID}.xml (+ custom.jpg), and the settings file MoxResourceLib.xml in the
// root's parent, whose "MoxMotionResourceMgr" element gives the thumbnail size.
//
// Not locked: used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "MotionIndex.h"
#include "MotionResourceObj.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "kinetra/MotionInterfaces.h"

class CMotionResMgrObj : public IMotionResMgr, public CBaseObject {
public:
    CMotionResMgrObj() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    HRESULT AddCustomMotion(IMotionResource* motion) override;
    HRESULT RemoveCustomMotion(IMotionResource* motion) override;

    INT TemplateCount() const { return m_templateCount; }
    INT ThumbWidth() const { return m_thumbWidth; }
    INT ThumbHeight() const { return m_thumbHeight; }

private:
    // Reads the thumbnail size from the settings file beside the root.
    void InitThumbInfo();
    // Reads one list of the index ("Template" or "Custom") at the handle's level; false when the
    // list is missing.
    bool ReadIndexList(CXmlHandle& xml, LPCWSTR list, const std::u16string& folder);
    // Loads the motion of one index entry and appends it with its entry.
    void LoadMotionResource(const std::u16string& path, const std::u16string& indexAlias);
    // The first "Custom_k" that no user motion carries.
    std::u16string NewCustomAlias() const;
    std::u16string FolderOf(std::size_t index) const;
    std::u16string IndexPath() const;
    void RemoveAt(std::size_t index);

    std::vector<ComPtr<CMotionResourceObj>> m_motions;
    std::vector<MotionIndexEntry> m_entries;  // entry i belongs to motion i
    std::u16string m_templateFolder;
    std::u16string m_customFolder;
    std::u16string m_root;
    INT m_templateCount = 0;
    INT m_thumbWidth = CMotionResourceObj::kDefaultThumbWidth;
    INT m_thumbHeight = CMotionResourceObj::kDefaultThumbHeight;
};
