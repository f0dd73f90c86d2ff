// CProgramInfos: the program list of a media information (IProgramInfos), a
// scombase::CUnknownList of CProgramInfo items filled from the programs of a MediaInfoRecord.
// CMediaInfo creates it; its count is interlocked.
#pragma once

#include "base/com/UnknownList.h"
#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"

class CProgramInfos
    : public scombase::CUnknownList<IProgramInfo, IProgramInfos, IID_IProgramInfos> {
public:
    using CUnknownList::CUnknownList;
    // Appends one CProgramInfo per program of `record`, in order. E_POINTER for null;
    // E_INVALIDARG for a record whose counts and arrays disagree; E_OUTOFMEMORY when memory runs
    // out. On failure nothing is appended, except that running out of memory while the built
    // programs are appended may leave the first of them in the list (CMediaInfo then drops it).
    HRESULT AddItems(const MediaInfoRecord* record);
};
