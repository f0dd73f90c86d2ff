// The read-only view of a frame metadata file that the project service opens for a template, and
// the metadata resource that binds one group of it to the frame range of one storyboard item (the
// item's sub-picture reads it frame by frame while drawing).
//
// CreateMetaDataFile (framelog/Framelog.h) reads the whole file into the view once; the view
// never touches the file again and never changes. Record and header pointers handed out point
// into the view and stay valid while it lives (a resource holds a reference to its view). The
// slots below answer E_POINTER for a null out-pointer; QueryInterface answers E_FAIL for a null
// out-pointer or another interface. A view and its resources are used by one thread at a time.
#pragma once

#include "framelog/FlgFormat.h"
#include "win/comlite.h"

inline constexpr IID IID_IMetaDataFile = MakeGuid("E9A330F1-790F-4216-909C-4069086D50D4");
inline constexpr IID IID_IMetaDataResource = MakeGuid("6A4A4EED-D6C5-4EA1-8C1F-A0EE8ED5E042");

struct IMetaDataResource;

// The records in file order, frame by frame.
struct IMetaDataFile : IUnknown {
    // The first record; the same as GetEndRecord's when there are none.
    virtual HRESULT GetFirstRecord(const FlgRecord** record) = 0;
    virtual HRESULT GetEndRecord(const FlgRecord** record) = 0;  // just past the last one
    // The first record of a frame; E_FAIL when the frame has none.
    virtual HRESULT FindFrame(UINT frame, const FlgRecord** record) = 0;
    virtual HRESULT GetRecordCount(INT* count) = 0;
    virtual HRESULT GetLastFrame(UINT* frame) = 0;  // E_FAIL without records
    // A new resource over this view with the frame offset and end frame given, on the first
    // record and without a group (-1). E_OUTOFMEMORY when it cannot be made.
    virtual HRESULT CreateResource(INT frameOffset, INT endFrame, IMetaDataResource** resource) = 0;
    // The file's header, whose frame rate is one a file may have (IsFlgFrameRate); the project
    // service reads the frame rate from it.
    virtual HRESULT GetHeader(const FlgHeader** header) = 0;
    // The span in which a group is shown, from its first to its last shown frame, in ms (gaps of
    // up to three other records are bridged; computed once per group). E_FAIL when the group is
    // never shown.
    virtual HRESULT GetGroupTimeRange(INT group, LONGLONG* startMs, LONGLONG* endMs) = 0;
};

// Made by the project service for a storyboard item and handed to the item's sub-picture, which
// seeks it to each frame it draws and takes the group's record.
struct IMetaDataResource : IUnknown {
    // Added to every frame SeekFrame is given; S_OK.
    virtual HRESULT SetFrameOffset(INT offset) = 0;
    virtual HRESULT GetFrameOffset(INT* offset) = 0;
    // Kept for the reader (the item's last frame); the resource itself does not use it. S_OK.
    virtual HRESULT SetEndFrame(INT frame) = 0;
    virtual HRESULT GetEndFrame(INT* frame) = 0;
    virtual HRESULT GetCurrentFrame(UINT* frame) = 0;  // E_FAIL without a current record
    // Moves to frame + offset. S_OK also when that frame has no record (the current frame stays),
    // except for the frame right after the current one, which then gives E_FAIL.
    virtual HRESULT SeekFrame(INT frame) = 0;
    // The current frame's record of the group; null (S_OK) when the frame is hidden (its first
    // record is), null (S_FALSE) when the group has no record in the frame or there is no current
    // frame.
    virtual HRESULT GetRecord(const FlgRecord** record) = 0;
    virtual HRESULT SetGroup(INT group) = 0;  // the group GetRecord reads; S_OK
};
