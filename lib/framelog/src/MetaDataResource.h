// CMetaDataResource: one group of a frame metadata view bound to the frame range of a storyboard
// item. The item's sub-picture seeks it to each frame it draws and takes the group's record.
#pragma once

#include "base/com/BaseObject.h"
#include "framelog/MetaDataInterfaces.h"

class CMetaDataResource : public IMetaDataResource, public CBaseObject {
public:
    // Holds a reference to the view for its whole life.
    CMetaDataResource(IMetaDataFile* view, INT frameOffset, INT endFrame);
    ~CMetaDataResource() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetFrameOffset(INT offset) override;
    HRESULT GetFrameOffset(INT* offset) override;
    HRESULT SetEndFrame(INT frame) override;
    HRESULT GetEndFrame(INT* frame) override;
    HRESULT GetCurrentFrame(UINT* frame) override;
    HRESULT SeekFrame(INT frame) override;
    HRESULT GetRecord(const FlgRecord** record) override;
    HRESULT SetGroup(INT group) override;

private:
    IMetaDataFile* m_view;
    const FlgRecord* m_current = nullptr;  // the first record of the current frame
    INT m_frameOffset;
    INT m_endFrame;
    INT m_group = -1;
};
