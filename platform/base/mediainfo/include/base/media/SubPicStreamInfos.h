// CSubPicStreamInfos: a program's sub-picture stream list (ISubPicStreamInfos), a
// scombase::CUnknownList of CSubPicStreamInfo items, one per SubPicStreamRecord. CProgramInfo
// creates it; its count is interlocked.
#pragma once

#include "base/com/UnknownList.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"

class CSubPicStreamInfos
    : public scombase::CUnknownList<ISubPicStreamInfo, ISubPicStreamInfos, IID_ISubPicStreamInfos> {
public:
    using CUnknownList::CUnknownList;
    // Appends a CSubPicStreamInfo holding a copy of `record`; E_POINTER for null.
    HRESULT AddItem(const SubPicStreamRecord* record);
};
