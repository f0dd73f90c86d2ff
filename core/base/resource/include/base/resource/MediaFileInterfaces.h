// The media-file side of the resource interfaces, shared by the media-file library and the
// outside media libraries (each implements two and calls the other two): IAVFileResource, a user's
// video, sound or picture file as a resource; IImageFileResource, the still-picture side of every
// media-file resource; IMediaStreamFactory, the stream factory that probes a media file and makes
// its decoding streams; IThumbExtractor, the extractor that picks a video's thumbnail frames.
// The ownership and null-pointer rules of base/resource/ResourceInterfaces.h hold here too.
#pragma once

#include "base/media/MediaInfoInterfaces.h"
#include "base/media/StreamInterfaces.h"
#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"

inline constexpr IID IID_IAVFileResource = MakeGuid("2AC317C7-CB10-490F-8590-7A3D2BAEFD5A");
inline constexpr IID IID_IImageFileResource = MakeGuid("A1894475-35B8-40B1-AC3C-795C582DD5B6");
inline constexpr IID IID_IMediaStreamFactory = MakeGuid("E4DFDE66-2A6E-4EF8-91CD-730CB65A4472");
inline constexpr IID IID_IThumbExtractor = MakeGuid("7000EC63-938D-4A3E-ABDE-3AFF9BEBBCD6");

// A user's media file as a resource (the media-file library's CAVFileResourceObj). The project
// bridge, the sub-picture library and the program read it; the stream factory reads its path.
struct IAVFileResource : IMoxResource {
    // The probed media information (a still picture's describes no program); E_POINTER for a
    // null out-pointer or when there is none.
    virtual HRESULT GetMediaInfo(IMediaInfo** info) = 0;
    // The file's full path; E_POINTER for a null out, E_FAIL for an empty path.
    virtual HRESULT GetFilePath(BSTR* path) = 0;
    // The picture shown for a clip made from the resource; E_POINTER for a null out-pointer or
    // when there is none.
    virtual HRESULT GetClipThumbnail(IThumbnail** thumbnail) = 0;
    // A value the program keeps with the resource: stored, saved in the media list and given
    // back, never read by the library; S_OK.
    virtual HRESULT SetDecMod(INT mode) = 0;
    virtual INT GetDecMod() = 0;  // the stored value itself
};

// The still-picture side of every media-file resource (pictures or not). The sub-picture library
// and the program read it; the media-file manager's Remove marks a resource removed.
struct IImageFileResource : IUnknown {
    // The picture file's size as loaded (not its scaled copy's); E_FAIL for a null out or a
    // resource that is no picture.
    virtual HRESULT GetImageSize(INT* size) = 0;  // size[0] width, size[1] height
    // The picture to show: the file itself, or for a picture larger than the saved size its
    // scaled copy (made again when it has gone missing). E_FAIL for a null out-pointer.
    virtual HRESULT GetSavedImagePath(BSTR* path) = 0;
    // The resource deletes its scaled copy when it is finally destroyed; S_OK.
    virtual HRESULT MarkRemoved() = 0;
};

// The stream factory of the outside media library (CreateMediaStreamFactoryInstance in
// avkit/Avkit.h). The media-file library calls it to probe a file and to make its streams.
struct IMediaStreamFactory : IUnknown {
    // The decoding streams of the resource's file (its path comes from GetFilePath). `video`
    // receives the video stream, or null when the file has none; a non-null `audio` receives the
    // audio stream, or null when the file has none. On failure both are null. E_POINTER for a
    // null resource or `video`; E_FAIL for an empty path or a file that cannot be opened or
    // decoded; E_INVALIDARG for a file that claims an impossible picture size.
    virtual HRESULT CreateStream(IAVFileResource* resource, IMediaStream** audio,
                                 IMediaStream** video) = 0;
    // A media-information object describing the resource's file; failures as for CreateStream
    // (E_POINTER for a null `info` as well).
    virtual HRESULT GetMediaInfo(IAVFileResource* resource, IMediaInfo** info) = 0;
};

// Flags of IThumbExtractor::Prepare.
inline constexpr INT THUMB_FOR_CLIP = 0;      // the clip thumbnail: how the clip begins
inline constexpr INT THUMB_FOR_RESOURCE = 1;  // the resource thumbnail: a representative frame

// The thumbnail extractor of the outside scene library (CreateThumbExtractor in
// cutmark/Cutmark.h). The media-file library calls it for each video it opens: Prepare, then
// GetThumbnail, once per flag.
struct IThumbExtractor : IUnknown {
    // Reads the video stream and picks the frame for `flag` (THUMB_FOR_*); the stream's position
    // is moved back to its start afterwards and no reference to it is kept. E_POINTER for a null
    // stream, E_INVALIDARG for another flag, E_FAIL when no frame could be read (the frame
    // picked before is then kept).
    virtual HRESULT Prepare(IMediaStream* stream, INT flag) = 0;
    // The frame picked by the latest Prepare as a new thumbnail object of the default size
    // (160 x 120). E_FAIL before a Prepare has succeeded.
    virtual HRESULT GetThumbnail(IThumbnail** thumbnail) = 0;
};
