// CStreamInfos: a program's video or audio stream list (IStreamInfos), a scombase::CUnknownList
// of CStreamInfo items, one per StreamDesc. CProgramInfo creates it; its count is interlocked.
#pragma once

#include "base/com/UnknownList.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"

class CStreamInfos : public scombase::CUnknownList<IStreamInfo, IStreamInfos, IID_IStreamInfos> {
public:
    using CUnknownList::CUnknownList;
    // Appends a CStreamInfo holding `desc`; its SourceVideoInfo becomes the separate video format
    // block when it has a width and a height. E_POINTER for null.
    HRESULT AddItem(const StreamDesc* desc);
};
