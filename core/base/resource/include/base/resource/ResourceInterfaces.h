// The interfaces every resource library exposes, so that the resource library root, the project
// bridge and the program can list, show and play any kind of resource without knowing its
// library: the resource manager, the resource, serialisation, the thumbnail, and the event source
// and listener with their event record; plus the manager and resource type codes.
//
// What holds for every implementation (each library's header says only where its objects
// differ):
// - An interface out-parameter receives a new reference that the caller releases; a BSTR
//   out-parameter receives a new string that the caller frees with SysFreeString. Other pointers
//   handed out stay owned by the object, for as long as the slot says.
// - A null out-pointer is refused with a failure code (mostly E_POINTER or E_FAIL) and nothing
//   is written. A failed call hands nothing out; E_OUTOFMEMORY means memory ran out.
// - Reference counts are plain: a manager, its resources and their thumbnails are used by one
//   thread at a time.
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
    // For EVENT_MEDIA_FILE_MISSING: why the file cannot be opened, the media-file library's
    // refusal (MEDIARY_E_...) where the source has it, else 0.
    INT detail;
    const WCHAR* text;
    INT handled;  // cleared by the source; a listener that sets it stops the delivery
};

struct IMediaStream;
struct IMoxResource;
struct IThumbnail;

// One resource library's process-wide manager and its list of resources. The program reaches it
// through the resource library root, which initialises it and hands it out by its type code;
// other libraries take it from the library's own create function.
struct IMoxResourceMgr : IUnknown {
    // Loads the list (and the manager's settings) from the manager's resource folder; called
    // once, through the resource library root. Null is refused; a missing or damaged list file
    // still gives S_OK with what could be read.
    virtual HRESULT Initialize(LPCWSTR folder) = 0;
    // Drops what the manager holds; S_OK. Each manager's header says what it releases.
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetCount(INT* count) = 0;  // the number of resources in the list; S_OK
    // The resource at a 0-based index. An index outside the list writes nothing and is refused
    // with the manager's own code (its header says which).
    virtual HRESULT GetResource(INT index, IMoxResource** resource) = 0;
    virtual HRESULT GetType(INT* type) = 0;  // the manager's MoxResourceMgrType; S_OK
};

// One resource, held by its manager's list and by whoever shows or plays it (the program, the
// project bridge, the libraries that build on it).
struct IMoxResource : IUnknown {
    // Sets the display name (alias); refused where the name is fixed.
    virtual HRESULT SetName(LPCWSTR name) = 0;
    virtual HRESULT GetName(BSTR* name) = 0;  // the display name
    virtual HRESULT GetType(INT* type) = 0;   // the MoxResourceType; S_OK
    // The picture that stands for the resource in lists; refused when it has none.
    virtual HRESULT GetThumbnail(IThumbnail** thumbnail) = 0;
    // `out` receives the resource's stream: a media file's video stream (null when it has none),
    // or the one picture stream of a still picture, caption or motion. `audio` may be null; when
    // it is not, it receives the audio stream, or null when there is none. Each stream is new and
    // positioned at its start. E_FAIL when the resource has no stream or its file cannot be
    // opened.
    virtual HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) = 0;
};

// Saving and loading an object's description. Save's target is a BSTR* that receives the XML
// text, or the caller's XML handle (CXmlHandle*) for objects that write at its position; Load's
// source is the XML text (const WCHAR*) or such a handle. The flag is always 0 and never read.
// Callers: the media-file manager (its list entries), the project bridge (the editing engine's
// timeline files) and the caption and sub-picture libraries (the motions and media files they
// keep in their own XML). A slot that does not apply to an object answers E_NOTIMPL; a null
// target or source is refused.
struct ISerialize : IUnknown {
    virtual HRESULT SaveToFile(LPCWSTR path) = 0;  // the description as a file of its own
    virtual HRESULT LoadFromFile(LPCWSTR path) = 0;
    virtual HRESULT Save(void* target, INT flag) = 0;
    virtual HRESULT Load(void* source, INT flag) = 0;
    virtual HRESULT Reserved7(void* argument) = 0;  // no operation
    virtual HRESULT Reserved8(void* argument) = 0;  // no operation
};

// A 32-bit picture of a nominal size with an optional file to load it from; CThumbnailObj is the
// one implementation. The resource libraries make them, the thumbnail extractor fills one from a
// video frame, the media-file list stores their pixels, and the program draws them in its lists
// and storyboard. Whatever a thumbnail is given is scaled to its nominal size.
struct IThumbnail : IUnknown {
    // 1 when no picture is held, else 0. A conversion that fails after the picture was made
    // leaves it held.
    virtual INT IsEmpty() = 0;
    // Converts a planar YUV 4:2:0 frame (the caller keeps the sample). E_FAIL for a null or
    // non-planar sample, a missing plane or a failed conversion.
    virtual HRESULT MakeFromSample(const MediaSample* sample) = 0;
    // Remembers the picture file that GetBitmap loads while no picture is held; a picture already
    // held is kept. E_POINTER for null.
    virtual HRESULT SetPath(LPCWSTR path) = 0;
    // Copies a 24 or 32-bit bitmap (the caller keeps header and pixels). E_FAIL for a null header
    // or a picture that cannot be made.
    virtual HRESULT SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) = 0;
    // The remembered path (empty when none); E_FAIL for a null out-pointer.
    virtual HRESULT GetPath(BSTR* path) = 0;
    // Header and pixels owned by the thumbnail, valid until its next change or its release;
    // loads the remembered file first when empty. E_FAIL when no picture can be had or an
    // out-pointer is null.
    virtual HRESULT GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) = 0;
    // The nominal size, whatever the size of the source; E_FAIL for a null out-pointer.
    virtual HRESULT GetSize(INT* width, INT* height) = 0;
    // Writes the held picture as a .bmp, .jpg or .png file, by the path's extension; the
    // remembered file is not loaded for it. E_FAIL for a null path, no picture held or a failed
    // write, E_DISK_FULL (win/filecontents.h) when the disk has no room for it (the old file is
    // then left as it was).
    virtual HRESULT SaveToFile(LPCWSTR path) = 0;
};

struct IEventListener;

// An event source: the media-file manager and its resources, to which the program and the
// project bridge add their listeners. It holds no reference to its listeners: a listener removes
// itself before it goes away. An event goes to the listeners in the order they were added until
// one sets the record's handled flag; one removed while an event is delivered is not called;
// listeners' results are not looked at, so an event never changes the outcome of the operation
// that raised it.
struct IEventHandle : IUnknown {
    virtual HRESULT Add(IEventListener* listener) = 0;     // may be added twice; null: E_FAIL
    virtual HRESULT Remove(IEventListener* listener) = 0;  // every occurrence; null: E_FAIL
};

// An event sink, implemented by the program's and the project bridge's listeners. OnEvent runs on
// the thread that raised the event; `source` is the raising object's IEventHandle, and `record`
// and its text are valid for the call only. Its result is not looked at.
struct IEventListener : IUnknown {
    virtual HRESULT OnEvent(IEventHandle* source, EventRecord* record) = 0;
};
