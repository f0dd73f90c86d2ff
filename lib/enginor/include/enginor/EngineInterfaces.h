// The editing engine's interfaces: the edit service, its timelines with their tracks, the clips
// and the clips' processors. The project bridge builds projects with them, the program's media
// editor edits clips through them, and the template and project files are their timeline files.
//
// What holds for every object of the engine:
// - Times are 64-bit milliseconds; fades 32-bit milliseconds. Trims are positions in the source.
// - Out-parameters follow base/resource/ResourceInterfaces.h: a new reference (or BSTR) for the
//   caller; a null out-pointer gives E_POINTER and nothing is written; a refused call changes
//   nothing and writes nothing.
// - A slot listed as reserved answers E_NOTIMPL.
// - One recursive lock per edit service guards its timelines, tracks and clips, so they may be
//   used from any thread; no other library and no listener is called while it is held. Each
//   change of a timeline, a track or a clip counts as a new revision of the service.
// - Playing: a timeline's video stream (GetVideoStream) and the own streams of picture and video
//   clips (the clip queried for IMediaStream) render through the engine's render pool. Every call
//   that changes the model or hands out an object reached through a clip (IClip::GetResource,
//   IClipCaption::GetEffect and GetCaption, IVideoClipProcessor::Refresh) first stops the frames
//   rendered ahead and waits for those in flight. Callers change objects reached through a clip
//   only while no stream is read.
// - Sound plays as streams (base/media/StreamInterfaces.h) of 44100 Hz, 2 channels, 16 bits in
//   buffers of 1764 frames (40 ms): the timeline's (GetAudioStream) and a sound clip's own (the
//   clip queried for IMediaStream). Each GetSample reads the model anew, so edits are heard at
//   the next buffer.
#pragma once

#include "base/resource/ResourceInterfaces.h"
#include "win/bitmap.h"
#include "win/comlite.h"

inline constexpr IID IID_IEditService = MakeGuid("2D37C803-66CB-472C-B06D-89165444A426");
inline constexpr IID IID_ITimeline = MakeGuid("F4CF5F94-3A2B-4D8C-9567-5F38D4E44EEB");
inline constexpr IID IID_ITrackList = MakeGuid("2A8507A3-1D1C-4181-A388-A11C225C9BD5");
inline constexpr IID IID_ITrack = MakeGuid("06265EF2-AE42-4065-BF75-63EF9AAE8CB8");
inline constexpr IID IID_IClip = MakeGuid("EF3B0EC2-9316-4513-BFDB-9B72F7E0C1E6");
inline constexpr IID IID_IAudioClipProcessor = MakeGuid("A879778C-E37C-4163-A3EB-45BC120E4C24");
inline constexpr IID IID_IVideoClipProcessor = MakeGuid("B6A8B6ED-3059-444F-BF24-C181C486FD4C");
inline constexpr IID IID_IClipCaption = MakeGuid("7DB73160-617E-44E9-8FD8-CFDF8D2EDCAE");

// Clip kinds (ClipDesc::kind and IClip::GetMediaType).
enum ClipKind : INT {
    CLIP_SOUND = 1,    // a sound file, or the sound of a video (silent when it has none)
    CLIP_COLOUR = 3,   // a plain colour; made only by reading timeline files
    CLIP_CAPTION = 5,  // a caption of the caption library
    CLIP_VIDEO = 6,
    CLIP_PICTURE = 7,
};

// Track types (ITrack::GetType). A timeline has nine tracks; index: type are 0: background,
// 1-3: picture, 4-5: caption, 6-7: music, 8: clip sound. The video list holds tracks 0-5, the
// audio list tracks 6-8.
enum TrackType : INT {
    TRACK_BACKGROUND = 0,
    TRACK_PICTURE = 1,
    TRACK_MUSIC = 2,
    TRACK_CLIP_SOUND = 3,
    TRACK_CAPTION = 4,
};

struct IClip;
struct ITimeline;
struct ITrack;
struct ITrackList;
struct IEffectResource;
struct ICaptionResource;

// What a clip is made over.
struct ClipDesc {
    INT kind;  // ClipKind
    IMoxResource* resource;
};
static_assert(sizeof(ClipDesc) == 16);

// The event of a timeline's load for a part of its file that cannot be read (a clip, a track, a
// timeline attribute): `detail` is the offset of the part's element in the file's text (in the
// UTF-16 units of the text the libraries' XML document reads from the file, base/xml/XmlDoc.h),
// `text` what is wrong there, in words for logs and tools ("a clip of an unknown kind
// (Kind=\"0x10\")").
inline constexpr INT EVENT_TIMELINE_PART_UNREAD = 0x10002;

// The edit service: makes timelines and clips, and raises the events of its timelines' loads. It
// also answers IEventHandle with the same listener list (events name it as their source).
struct IEditService : IUnknown {
    // A new, empty timeline on every call.
    virtual HRESULT GetTimeline(ITimeline** timeline) = 0;
    // The listener list of Part "events" in base/resource/ResourceInterfaces.h, with two events,
    // raised by LoadFromFile on the loading thread, no lock held: EVENT_MEDIA_FILE_MISSING (the
    // resolved full path; detail: the media-file manager's refusal of CreateFromFile, such as
    // MEDIARY_E_FOLDER) for each sound, video or picture clip whose file cannot be made a
    // resource, before the clip is dropped; EVENT_TIMELINE_PART_UNREAD for each part of
    // the file that cannot be read, before it is dropped or the file refused. Null gives E_FAIL.
    virtual HRESULT AddListener(IEventListener* listener) = 0;
    virtual HRESULT RemoveListener(IEventListener* listener) = 0;  // every occurrence
    // A new clip, in no track, active, trimmed to 0..the source's length (pictures and captions
    // 0..4000): CLIP_PICTURE over a picture, CLIP_VIDEO over a video, CLIP_SOUND over a video or
    // a sound file (media-file resources), CLIP_CAPTION over a caption (the clip keeps its own
    // clone). Pictures and videos get a sub-picture of the sub-picture library over the file,
    // with the size ratio (1, 1). E_POINTER for null arguments; E_INVALIDARG for another kind or
    // a resource that does not suit it; the library's code when the sub-picture or the clone
    // cannot be made.
    virtual HRESULT CreateClip(const ClipDesc* desc, IClip** clip) = 0;
};

// One timeline: nine tracks in two lists, integer attributes by name and the output format. It
// answers ISerialize: SaveToFile and LoadFromFile write and read its timeline file
// (docs/timeline-format.md); Save, Load and the reserved slots answer E_NOTIMPL.
//
// LoadFromFile builds the whole file apart and puts it in place only when it could be read: a
// missing, unreadable or ill-formed file, another root, a higher Version, a Track Index outside
// 0-8 or more than 100000 clips give E_FAIL and leave the timeline exactly as it was. Otherwise
// the clips held before leave their tracks, the file's clips and attributes take their place,
// and the answer is S_OK when every clip was rebuilt, S_FALSE when some were dropped (an unknown
// kind, a bad number, a file that cannot be opened: see IEditService::AddListener). SaveToFile
// writes every track and clip (absolute paths) by a temporary file renamed over the old one:
// E_FAIL when it cannot be written or a clip's resource cannot describe itself, E_DISK_FULL
// (win/filecontents.h) when its disk has no room for it (the old file is then left as it was).
struct ITimeline : IUnknown {
    virtual HRESULT GetVideoTracks(ITrackList** tracks) = 0;  // tracks 0-5
    virtual HRESULT GetAudioTracks(ITrackList** tracks) = 0;  // tracks 6-8
    // The end of the last active clip: position + trim-out - trim-in; 0 when there is none.
    virtual HRESULT GetLength(LONGLONG* length) = 0;
    // A new video stream over the timeline, holding it: frame k at k x 1000 / F ms (F 25, or
    // SetFormat(F x 1000) for 1..120 frames per second, else E_INVALIDARG), tracks 0-5 composed
    // at the output size as planar YV12 samples (stamps k x 10^7 / F); Seek(s) moves to frame
    // round(s x F) and answers k / F, -1.0 beyond the length + 1 / F; Position is the frame
    // number. Changes apply at the next GetSample. E_POINTER for null.
    virtual HRESULT GetVideoStream(IMediaStream** stream) = 0;
    // A new stream per call, holding the timeline: the active sound clips of tracks 6-8, each from
    // trim-in + (t - position) at volume / 100 and its fades, summed and saturated to 16 bits,
    // over GetLength (silence where no clip sounds). Type 3; Seek to frame round(44100 x s), -1.0
    // past the length; Position in seconds; stamps frame x 10^7 / 44100; the last buffer shorter.
    virtual HRESULT GetAudioStream(IMediaStream** stream) = 0;
    // Mode 1 and a width and height of 16..4096 (1, 640, 360 at first); anything else
    // E_INVALIDARG.
    virtual HRESULT SetOutputFormat(INT mode, INT width, INT height) = 0;
    // Integer attributes by exact name, kept in the order they were first set; saved and loaded
    // with the timeline. E_POINTER for a null or empty name. Get answers S_FALSE for an absent
    // name and leaves the value as it was.
    virtual HRESULT SetIntAttribute(LPCWSTR name, INT value) = 0;
    virtual HRESULT GetIntAttribute(LPCWSTR name, INT* value) = 0;
};

// One of a timeline's two lists of tracks; its tracks live as long as the timeline (a list or a
// track handed out keeps the timeline alive).
struct ITrackList : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT GetCount(INT* count) = 0;
    // Track `index` of the list; E_INVALIDARG outside 0..count-1.
    virtual HRESULT GetTrack(INT index, ITrack** track) = 0;
};

// One track: clips at positions, ordered by position; a clip inserted or moved to a position that
// other clips have goes after them. A clip is in at most one track; it leaves it when removed,
// or when its timeline is loaded over or released. Positions are 0 or more (E_INVALIDARG
// otherwise). A clip that is not one of this service's gives E_INVALIDARG.
struct ITrack : IUnknown {
    virtual INT GetType() = 0;  // TrackType, the plain value
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT GetClipCount(INT* count) = 0;
    virtual HRESULT GetClip(INT index, IClip** clip) = 0;  // E_INVALIDARG outside the list
    // E_FAIL when the clip is in a track already (this one included).
    virtual HRESULT InsertClip(IClip* clip, LONGLONG position) = 0;
    virtual HRESULT RemoveClip(IClip* clip) = 0;                       // E_FAIL when not here
    virtual HRESULT MoveClip(IClip* clip, LONGLONG position) = 0;      // E_FAIL when not here
    virtual HRESULT GetClipTime(IClip* clip, LONGLONG* position) = 0;  // E_FAIL when not here
};

// One clip. Answers IAudioClipProcessor (sound clips), IVideoClipProcessor and IClipCaption
// (videos and pictures), and IMediaStream (videos and pictures: a new stream per query showing
// the clip alone over [trim-in, trim-out) at its frame size, sides swapped for 90 and 270, stamps
// from 0, a video at its rate and a picture at 25, the settings read at each GetSample; the
// stream answers every other interface, IUnknown included, as the clip).
// A sound clip queried for IMediaStream gives a new stream of its own: the
// clip alone over [trim-in, trim-out) with its volume and fades, stamps from 0, read anew at each
// GetSample; that stream's other interfaces, IUnknown included, are the clip's.
struct IClip : IUnknown {
    virtual INT GetMediaType() = 0;  // ClipKind, the plain value
    // Integer attributes by exact name, kept in the order first set and carried by clones and
    // timeline files. E_POINTER for a null or empty name; Get answers S_FALSE for an absent name
    // and leaves the value as it was.
    virtual HRESULT SetIntAttribute(LPCWSTR name, INT value) = 0;
    virtual HRESULT GetIntAttribute(LPCWSTR name, INT* value) = 0;
    virtual HRESULT Reserved6() = 0;
    // Trims: 0 <= trim-in <= trim-out (zero length allowed, no upper bound); a value that would
    // break it gives E_INVALIDARG and changes nothing.
    virtual HRESULT SetTrimIn(LONGLONG position) = 0;
    virtual HRESULT GetTrimIn(LONGLONG* position) = 0;
    virtual HRESULT SetTrimOut(LONGLONG position) = 0;
    virtual HRESULT GetTrimOut(LONGLONG* position) = 0;
    // The media file's length; for pictures, captions and colours trim-out - trim-in.
    virtual HRESULT GetSourceLength(LONGLONG* length) = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    // The picture that stands for the clip in the storyboard: 160 x 90, 32 bits, bottom-up rows;
    // a picture or video's source picture at trim-in fitted on black, a caption's frame 0 of 0,
    // a colour filled; owned by the clip and valid until the next call. E_FAIL for sound, a
    // source that gives no picture, and while a template is being loaded
    // (EngSetTemplateLoading).
    virtual HRESULT GetThumbnail(const BITMAPINFOHEADER** header, const BYTE** bits) = 0;
    // A copy with every setting, attribute, processor value, effect and transition, its own
    // caption clone and a sub-picture of the same media loaded from this one's description; in
    // no track.
    virtual HRESULT Clone(IClip** clip) = 0;
    // Pictures and videos: the sub-picture; captions: the clip's own caption; sound: the
    // media-file resource. E_FAIL for a colour.
    virtual HRESULT GetResource(IMoxResource** resource) = 0;
    // 1 on, 0 off (inactive clips do not count in the timeline's length). E_INVALIDARG otherwise.
    virtual HRESULT SetActive(INT active) = 0;
};

// The sound of a sound clip.
struct IAudioClipProcessor : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT GetVolume(INT* volume) = 0;
    virtual HRESULT SetVolume(INT volume) = 0;              // clamped to 0..100; 100 at first
    virtual HRESULT SetFades(INT fadeIn, INT fadeOut) = 0;  // negatives become 0
    virtual HRESULT GetFades(INT* fadeIn, INT* fadeOut) = 0;
};

// How a picture or video clip's frames are made.
struct IVideoClipProcessor : IUnknown {
    virtual HRESULT SetRenderMode(INT mode) = 0;  // stored and saved
    // The frame size: the one set, else the crop's size, else the source's size.
    virtual HRESULT GetFrameSize(INT* width, INT* height) = 0;
    // Drops what was made from the clip's source (its thumbnail; the sub-picture's caches).
    virtual HRESULT Refresh() = 0;
    // The crop in source pixels, clamped into the source; one of no width or height, or all 0,
    // means no crop (all 0).
    virtual HRESULT SetCropRect(INT left, INT top, INT right, INT bottom) = 0;
    virtual HRESULT GetCropRect(INT* left, INT* top, INT* right, INT* bottom) = 0;
    virtual HRESULT SetFlip(INT flip) = 0;  // 0 none, 1, 2, 3; E_INVALIDARG otherwise
    virtual HRESULT GetFlip(INT* flip) = 0;
    // Angle 0, 90 or 270 (E_INVALIDARG otherwise); x and y are kept and given back.
    virtual HRESULT SetRotation(INT angle, INT x, INT y) = 0;
    virtual HRESULT GetRotation(INT* angle, INT* x, INT* y) = 0;
    // 0 x 0 means the crop's size; both 1..16384 otherwise (E_INVALIDARG).
    virtual HRESULT SetFrameSize(INT width, INT height) = 0;
};

// The effect and the caption drawn over a picture or video clip.
struct IClipCaption : IUnknown {
    // The effect of the effect manager (null removes it).
    virtual HRESULT SetEffect(IEffectResource* effect) = 0;
    virtual HRESULT GetEffect(IEffectResource** effect) = 0;  // E_FAIL and null when none
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    // Keeps a clone of the caption (callers hand one caption to many clips), null removes it;
    // the clone's code when it cannot be made.
    virtual HRESULT SetCaption(ICaptionResource* caption) = 0;
    // The clip's own caption, to edit in place; E_FAIL and null when none.
    virtual HRESULT GetCaption(ICaptionResource** caption) = 0;
};
