// The media-file side of the resource interfaces, shared by the media-file library (which
// implements them) and the outside media libraries (which call them): IAVFileResource, a user's
// video, sound or picture file as a resource; IImageFileResource, the still-picture side of every
// media-file resource; IMediaStreamFactory, the stream factory that probes a media file and makes
// its decoding streams; IThumbExtractor, the extractor that picks a video's thumbnail frames.
#pragma once

#include "base/media/MediaInfoInterfaces.h"
#include "base/media/StreamInterfaces.h"
#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"

inline constexpr IID IID_IAVFileResource = MakeGuid("2AC317C7-CB10-490F-8590-7A3D2BAEFD5A");
inline constexpr IID IID_IImageFileResource = MakeGuid("A1894475-35B8-40B1-AC3C-795C582DD5B6");
inline constexpr IID IID_IMediaStreamFactory = MakeGuid("E4DFDE66-2A6E-4EF8-91CD-730CB65A4472");
inline constexpr IID IID_IThumbExtractor = MakeGuid("7000EC63-938D-4A3E-ABDE-3AFF9BEBBCD6");

struct IAVFileResource : IMoxResource {
    // The probed media information with a new reference; E_POINTER when there is none.
    virtual HRESULT GetMediaInfo(IMediaInfo** info) = 0;
    // A new BSTR of the file's full path; E_POINTER for a null out, E_FAIL for an empty path.
    virtual HRESULT GetFilePath(BSTR* path) = 0;
    virtual HRESULT GetClipThumbnail(IThumbnail** thumbnail) = 0;
    virtual HRESULT SetDecMod(INT mode) = 0;
    virtual INT GetDecMod() = 0;  // the stored value itself
};

struct IImageFileResource : IUnknown {
    // The picture's size as loaded; E_FAIL for a null out or a resource that is no picture.
    virtual HRESULT GetImageSize(INT* size) = 0;  // size[0] width, size[1] height
    // The picture to show: the file itself or its scaled copy.
    virtual HRESULT GetSavedImagePath(BSTR* path) = 0;
    // The resource deletes its scaled copy when it is finally destroyed.
    virtual HRESULT MarkRemoved() = 0;
};

struct IMediaStreamFactory : IUnknown {
    // The decoding streams of the resource's file (its path comes from GetFilePath). `video`
    // receives the video stream, or null when the file has none; a non-null `audio` receives the
    // audio stream, or null when the file has none. On failure both are null.
    virtual HRESULT CreateStream(IAVFileResource* resource, IMediaStream** audio,
                                 IMediaStream** video) = 0;
    // A media-information object describing the resource's file, with one reference.
    virtual HRESULT GetMediaInfo(IAVFileResource* resource, IMediaInfo** info) = 0;
};

// Flags of IThumbExtractor::Prepare.
inline constexpr INT THUMB_FOR_CLIP = 0;      // the clip thumbnail: how the clip begins
inline constexpr INT THUMB_FOR_RESOURCE = 1;  // the resource thumbnail: a representative frame

struct IThumbExtractor : IUnknown {
    // Reads the video stream and picks the frame for `flag` (THUMB_FOR_*); the stream's position
    // is moved back to its start afterwards.
    virtual HRESULT Prepare(IMediaStream* stream, INT flag) = 0;
    // The frame picked by the latest Prepare as a new thumbnail object, with one reference.
    virtual HRESULT GetThumbnail(IThumbnail** thumbnail) = 0;
};
