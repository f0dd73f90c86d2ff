// The read-only view of a frame metadata file that the project service opens for a template, and
// the metadata resource that binds one group of it to the frame range of one storyboard item (the
// item's sub-picture reads it frame by frame while drawing).
#pragma once

#include "framelog/FlgFormat.h"
#include "win/comlite.h"

inline constexpr IID IID_IMetaDataFile = MakeGuid("E9A330F1-790F-4216-909C-4069086D50D4");
inline constexpr IID IID_IMetaDataResource = MakeGuid("6A4A4EED-D6C5-4EA1-8C1F-A0EE8ED5E042");

struct IMetaDataResource;

struct IMetaDataFile : IUnknown {
    virtual HRESULT GetFirstRecord(const FlgRecord** record) = 0;
    virtual HRESULT GetEndRecord(const FlgRecord** record) = 0;  // just past the last one
    // The first record of a frame; E_FAIL when the frame has none.
    virtual HRESULT FindFrame(UINT frame, const FlgRecord** record) = 0;
    virtual HRESULT GetRecordCount(INT* count) = 0;
    virtual HRESULT GetLastFrame(UINT* frame) = 0;  // E_FAIL without records
    virtual HRESULT CreateResource(INT frameOffset, INT endFrame, IMetaDataResource** resource) = 0;
    virtual HRESULT GetHeader(const FlgHeader** header) = 0;
    // The span in which a group is shown, from its first to its last shown frame, in ms.
    virtual HRESULT GetGroupTimeRange(INT group, LONGLONG* startMs, LONGLONG* endMs) = 0;
};

struct IMetaDataResource : IUnknown {
    virtual HRESULT SetFrameOffset(INT offset) = 0;
    virtual HRESULT GetFrameOffset(INT* offset) = 0;
    virtual HRESULT SetEndFrame(INT frame) = 0;
    virtual HRESULT GetEndFrame(INT* frame) = 0;
    virtual HRESULT GetCurrentFrame(UINT* frame) = 0;  // E_FAIL without a current record
    virtual HRESULT SeekFrame(INT frame) = 0;          // relative to the frame offset
    // The current frame's record of the group; null (S_OK) when the frame is hidden, null
    // (S_FALSE) when the group has no record in the frame.
    virtual HRESULT GetRecord(const FlgRecord** record) = 0;
    virtual HRESULT SetGroup(INT group) = 0;
};
