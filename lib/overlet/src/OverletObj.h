// COverletObj: the process-wide sub-picture manager (CreateOverletInstance, manager type 5). It
// reads its thumbnail and canvas sizes from the settings file beside its root, loads every
// sub-picture of the root's folders, makes new sub-pictures from media-file resources and files,
// keeps the list, saves user sub-pictures into numbered folders ("MyPinPObj_N") at Clear and
// deletes the folders of removed ones, and hands out the mask manager.
//
// Root layout: <root>/<folder>/Template.xml (+ the sub-picture's picture, mask, thumb.jpg and a
// video's AVFileResource.xml); the settings file MoxResourceLib.xml in the root's parent.
// Used from one thread (no lock).
#pragma once

#include <string>
#include <vector>

#include "SubPicResourceObj.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "overlet/OverletInterfaces.h"

class COverletObj : public ISubPicResourceMgr, public CBaseObject {
public:
    static constexpr INT kDefaultThumbWidth = 80;
    static constexpr INT kDefaultThumbHeight = 60;

    COverletObj() = default;
    ~COverletObj() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    HRESULT CreateFromResource(IMoxResource* mediaFile, IMoxResource** subPicture) override;
    HRESULT CreateFromFile(LPCWSTR path, IMoxResource** subPicture) override;
    HRESULT Add(ISubPicResource* subPicture) override;
    HRESULT Remove(ISubPicResource* subPicture) override;
    HRESULT GetMaskMgr(IMaskResourceMgr** masks) override;

private:
    // The thumbnail and canvas sizes of the settings file; false when it cannot be read.
    bool ReadSettings(const std::u16string& root);
    void ScanRoot();
    ComPtr<CSubPicResourceObj> NewSubPicture() const;
    // Saves a user sub-picture into its folder, a new numbered one when it has none.
    void SaveUserSubPicture(ISubPicResource* subPicture);
    // The first "MyPinPObj_N" of the root that does not exist yet, created; empty on failure.
    std::u16string NewUserFolder() const;
    bool IsUserFolder(const std::u16string& folder) const;

    std::u16string m_root;
    std::vector<ComPtr<ISubPicResource>> m_list;
    std::vector<std::u16string> m_pendingDeletions;
    INT m_thumbWidth = kDefaultThumbWidth;
    INT m_thumbHeight = kDefaultThumbHeight;
    INT m_canvasWidth = 640;
    INT m_canvasHeight = 480;
};
