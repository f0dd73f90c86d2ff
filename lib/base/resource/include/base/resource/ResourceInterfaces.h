// The interfaces every resource library exposes, so that the resource library root, the project
// bridge and the program can list, show and play any kind of resource without knowing its
// library: the resource manager, the resource, serialisation, the thumbnail, and the event source
// and listener with their event record; plus the manager and resource type codes.
#pragma once

#include "base/media/StreamInterfaces.h"
#include "win/bitmap.h"
#include "win/comlite.h"

inline constexpr IID IID_IMoxResourceMgr = MakeGuid("59BB4034-843F-4385-A8EB-E6F35C5F73F7");
inline constexpr IID IID_IMoxResource = MakeGuid("E2586EA0-8B5A-471A-89FF-C91ECF96A114");
inline constexpr IID IID_ISerialize = MakeGuid("6AFAD94A-199E-4B8E-95A4-3E59C422BAD9");
inline constexpr IID IID_IThumbnail = MakeGuid("673E8AE7-0AA1-4916-B65D-0929E9AACE0E");
inline constexpr IID IID_IEventHandle = MakeGuid("C9B3D0E1-2550-4B78-805D-5197DBA4C24A");
inline constexpr IID IID_IEventListener = MakeGuid("11BBFFBC-973E-492C-807C-2A25278F6C69");

// IMoxResourceMgr::GetType, and ResourceMgrType in the resource-library settings file.
enum MoxResourceMgrType : INT {
    RESMGR_MEDIA_FILES = 0,
    RESMGR_TRANSITIONS = 1,
    RESMGR_CAPTIONS = 2,
    RESMGR_EFFECTS = 3,
    RESMGR_MOTIONS = 4,
    RESMGR_SUBPICTURES = 5,
    RESMGR_MASKS = 6,
    RESMGR_TEMPLATES = 7,
    RESMGR_PHOTO_FRAMES = 8,
};

// IMoxResource::GetType, and ResType in the media-file list.
enum MoxResourceType : INT {
    RESTYPE_VIDEO = 0,  // with or without sound
    RESTYPE_AUDIO = 1,
    RESTYPE_IMAGE = 2,
    RESTYPE_CAPTION = 4,
    RESTYPE_MOTION = 6,
    RESTYPE_MASK = 7,
    RESTYPE_SUBPICTURE_VIDEO = 8,
    RESTYPE_SUBPICTURE_IMAGE = 9,
    RESTYPE_TEMPLATE = 10,
    RESTYPE_PHOTO_FRAME = 11,
};

// The one event code the libraries raise: a media file that a resource needs cannot be opened;
// the record's text is the file's full path.
inline constexpr INT EVENT_MEDIA_FILE_MISSING = 0x10001;

// What an event source hands its listeners; `text` is owned by the source for the call.
struct EventRecord {
    INT code;
    INT detail;
    const WCHAR* text;
    INT handled;  // cleared by the source; a listener that sets it stops the delivery
};

struct IMediaStream;
struct IMoxResource;
struct IThumbnail;

struct IMoxResourceMgr : IUnknown {
    virtual HRESULT Initialize(LPCWSTR folder) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetCount(INT* count) = 0;
    // The resource at a 0-based index with a reference; an index outside the list writes nothing.
    virtual HRESULT GetResource(INT index, IMoxResource** resource) = 0;
    virtual HRESULT GetType(INT* type) = 0;
};

struct IMoxResource : IUnknown {
    virtual HRESULT SetName(LPCWSTR name) = 0;
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT GetType(INT* type) = 0;
    virtual HRESULT GetThumbnail(IThumbnail** thumbnail) = 0;
    // `out` receives the resource's stream: a media file's video stream (null when it has none),
    // or the one picture stream of a still picture, caption or motion. `audio` may be null; when
    // it is not, it receives the audio stream, or null when there is none.
    virtual HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) = 0;
};

// Saving and loading an object's description. Save's target is a BSTR* that receives the XML
// text, or the caller's XML handle (CXmlHandle*) for objects that write at its position; Load's
// source is the XML text (const WCHAR*) or such a handle. The flag is always 0.
struct ISerialize : IUnknown {
    virtual HRESULT SaveToFile(LPCWSTR path) = 0;
    virtual HRESULT LoadFromFile(LPCWSTR path) = 0;
    virtual HRESULT Save(void* target, INT flag) = 0;
    virtual HRESULT Load(void* source, INT flag) = 0;
    virtual HRESULT Reserved7(void* argument) = 0;  // no operation
    virtual HRESULT Reserved8(void* argument) = 0;  // no operation
};

// A 32-bit picture of a nominal size with an optional file to load it from.
struct IThumbnail : IUnknown {
    virtual INT IsEmpty() = 0;  // 1 when no picture is held, else 0
    virtual HRESULT MakeFromSample(const MediaSample* sample) = 0;  // a planar frame
    virtual HRESULT SetPath(LPCWSTR path) = 0;
    virtual HRESULT SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) = 0;
    virtual HRESULT GetPath(BSTR* path) = 0;
    // Header and pixels owned by the thumbnail; loads the remembered file first when empty.
    virtual HRESULT GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) = 0;
    virtual HRESULT GetSize(INT* width, INT* height) = 0;
    virtual HRESULT SaveToFile(LPCWSTR path) = 0;
};

struct IEventListener;

// An event source. It holds no reference to its listeners: a listener removes itself before it
// goes away.
struct IEventHandle : IUnknown {
    virtual HRESULT Add(IEventListener* listener) = 0;     // may be added twice; null: E_FAIL
    virtual HRESULT Remove(IEventListener* listener) = 0;  // every occurrence; null: E_FAIL
};

struct IEventListener : IUnknown {
    virtual HRESULT OnEvent(IEventHandle* source, EventRecord* record) = 0;
};
