// The read-only tree that describes a probed media file: the media information (IMediaInfo), its
// programs (IProgramInfos of IProgramInfo), each program's video and audio streams (IStreamInfos
// of IStreamInfo) and sub-picture streams (ISubPicStreamInfos of ISubPicStreamInfo). The stream
// factory hands one out for each file it probes; the media-file library builds its own from a
// stored record. CMediaInfo and its classes implement it.
//
// The media-file library reads the tree to decide whether a file can be used and to store it in
// the media list; the project bridge, the sub-picture library and the program read a file's
// length and picture size from it. Every object holds its own copy of its record and never
// changes after it is handed out; counts are interlocked, so any thread may hold and release
// them. Interface out-parameters receive a new reference that the caller releases; BSTRs are new
// and the caller frees them with SysFreeString.
#pragma once

#include "base/media/StreamInterfaces.h"
#include "win/comlite.h"

inline constexpr IID IID_IMediaInfo = MakeGuid("10CA4A98-A525-42A5-9282-DD64406261B2");
inline constexpr IID IID_IProgramInfo = MakeGuid("F5FA588B-55AF-4FA9-8913-323CFF39C231");
inline constexpr IID IID_ISubPicStreamInfo = MakeGuid("FB73C029-B0BD-4CBB-A0CE-971E64D4BDD4");
inline constexpr IID IID_IProgramInfos = MakeGuid("E04C85FD-D887-4716-8D7A-D18A17CE60EC");
inline constexpr IID IID_IStreamInfos = MakeGuid("5DD650C8-40A3-4D0D-B460-0BA5804A1AAD");
inline constexpr IID IID_ISubPicStreamInfos = MakeGuid("4291F08A-95C4-45C3-AF5B-1CC55A3F2CF7");

// A list's items: Count() of them, in the record's order. Item with an index outside 0 to
// Count() - 1 clears the out-pointer and answers E_INVALIDARG; a null out-pointer answers
// E_POINTER.
struct IStreamInfos : IUnknown {
    virtual LONG Count() = 0;
    virtual HRESULT Item(LONG index, IStreamInfo** item) = 0;
};

struct ISubPicStreamInfo : IUnknown {
    virtual INT GetType() = 0;      // SPType; 0 without a record
    virtual INT GetStreamID() = 0;  // 0 without a record
    virtual INT GetFourCC() = 0;    // 0 without a record
    // E_POINTER for a null out, E_FAIL without a record (out cleared).
    virtual HRESULT GetLanguage(BSTR* language) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;  // as GetLanguage
};

struct ISubPicStreamInfos : IUnknown {
    virtual LONG Count() = 0;
    virtual HRESULT Item(LONG index, ISubPicStreamInfo** item) = 0;
};

struct IProgramInfo : IUnknown {
    virtual INT GetNumber() = 0;                      // 0 without a record
    virtual INT GetID() = 0;                          // 0 without a record
    virtual double GetLength() = 0;                   // seconds; 0.0 without a record
    virtual INT GetBitrate() = 0;                     // 0 without a record
    virtual INT GetTimeStampReferenceStreamID() = 0;  // 0 without a record
    // The list; E_POINTER for a null out; E_FAIL (out cleared) when the program has no stream of
    // that kind.
    virtual HRESULT GetVideoStreams(IStreamInfos** streams) = 0;
    virtual HRESULT GetAudioStreams(IStreamInfos** streams) = 0;
    virtual HRESULT GetSubPicStreams(ISubPicStreamInfos** streams) = 0;
};

struct IProgramInfos : IUnknown {
    virtual LONG Count() = 0;
    virtual HRESULT Item(LONG index, IProgramInfo** item) = 0;
};

struct IMediaInfo : IUnknown {
    virtual UINT GetFourCC() = 0;  // the container's code; 0 without a record
    // E_POINTER for a null out, E_FAIL without a record.
    virtual HRESULT GetFileName(BSTR* name) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;  // as GetFileName
    virtual double GetLength() = 0;                         // seconds; 0.0 without a record
    virtual INT GetBitrate() = 0;                           // 0 without a record
    // The program list; E_POINTER for a null out; E_FAIL (out cleared) without a record.
    virtual HRESULT GetPrograms(IProgramInfos** programs) = 0;
    virtual INT GetAVScanType() = 0;  // 0 without a record
};
