// Mediary, the media-file resource library: the user's videos, sounds and pictures as resources,
// and the one process-wide manager that keeps them in the media list "AVFileResource.xml".
//
// Every library that needs media files calls CreateAVFileResourceMgrInstance and gets the same
// manager (IAVFileResourceMgr, which extends IMoxResourceMgr): the program initialises it once
// with its resource folder and keeps the list there; the other libraries make single resources
// with CreateFromFile. The manager also answers IEventHandle: a listener added there hears every
// media-file resource made afterwards report a file that can no longer be opened
// (EVENT_MEDIA_FILE_MISSING). The resources answer IAVFileResource, IImageFileResource, ISerialize
// and IEventHandle (base/resource/MediaFileInterfaces.h, base/resource/ResourceInterfaces.h).
//
// Where the manager and its resources answer the shared slots in their own way:
// - Initialize(folder) reads the thumbnail sizes, the saved-picture size and its folder from
//   "MoxResourceLib.xml" in `folder`, and appends every entry of the list file there that can be
//   restored (a second call appends them again); E_POINTER for null. A list file that cannot be
//   read is reported through IMediaListFile and never written over. Clear does nothing.
//   GetResource answers E_INVALIDARG for an index outside the list. Null out-pointers give
//   E_POINTER.
// - A resource's GetName answers E_FAIL for an empty alias; GetThumbnail answers E_POINTER when
//   the thumbnail is missing. CreateMediaStream raises EVENT_MEDIA_FILE_MISSING to the resource's
//   listeners, then answers E_FAIL, when the file (or a picture's scaled copy) can no longer be
//   opened; for a video or sound file it otherwise answers the stream factory's code.
// - ISerialize: Save writes the resource's list entry (element ResourceItem) as text into a
//   BSTR* (E_INVALIDARG for null); Load reads one; the other four slots answer E_NOTIMPL.
//
// The library exports only CreateAVFileResourceMgrInstance.
#pragma once

#include "base/resource/MediaFileInterfaces.h"
#include "base/resource/ResourceInterfaces.h"
#include "win/comlite.h"
#include "win/filecause.h"
#include "win/resulttext.h"

#define MEDIARY_API __attribute__((visibility("default")))

inline constexpr IID IID_IAVFileResourceMgr = MakeGuid("547CB7EE-BC4E-468B-B964-89B60E22EABC");
inline constexpr IID IID_IMediaListFile = MakeGuid("7933094C-7A97-4DF7-BCAC-460FE956B448");

// The answer CreateFromFile gave when a large picture's scaled copy could not be written; the
// program tells the user from exactly this code. It is no longer given: the copies are a cache,
// and where one cannot be written the picture is shown scaled in memory instead.
inline constexpr HRESULT MEDIARY_E_SAVED_IMAGE = static_cast<HRESULT>(0x80010010);
// CreateFromFile's answers for a file it cannot take, one per reason.
inline constexpr HRESULT MEDIARY_E_UNREADABLE = static_cast<HRESULT>(0x80040201u);
inline constexpr HRESULT MEDIARY_E_NOT_A_PICTURE = static_cast<HRESULT>(0x80040202u);
inline constexpr HRESULT MEDIARY_E_CUT_SHORT = static_cast<HRESULT>(0x80040203u);
inline constexpr HRESULT MEDIARY_E_DAMAGED = static_cast<HRESULT>(0x80040204u);
inline constexpr HRESULT MEDIARY_E_TOO_LARGE = static_cast<HRESULT>(0x80040205u);
inline constexpr HRESULT MEDIARY_E_UNSUPPORTED = static_cast<HRESULT>(0x80040206u);
inline constexpr HRESULT MEDIARY_E_NOT_MEDIA = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT MEDIARY_E_MISSING = static_cast<HRESULT>(0x80040208u);
inline constexpr HRESULT MEDIARY_E_FOLDER = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT MEDIARY_E_NOT_A_FILE = static_cast<HRESULT>(0x8004020Au);

// The reason in words, to follow "cannot add <file>:" in logs and tools; null for a code that is
// none of the above.
inline constexpr win::ResultText kMediaryReasons[] = {
    {MEDIARY_E_SAVED_IMAGE, "the picture's scaled copy cannot be written"},
    {MEDIARY_E_MISSING, win::kNoSuchFileText},
    {MEDIARY_E_FOLDER, win::kIsFolderText},
    {MEDIARY_E_NOT_A_FILE, win::kNotAFileText},
    {MEDIARY_E_UNREADABLE, win::kNotReadableText},
    {MEDIARY_E_NOT_A_PICTURE,
     "it is not a picture: its content is in none of the picture formats read (BMP, JPEG, PNG, "
     "GIF, TIFF)"},
    {MEDIARY_E_CUT_SHORT, "the picture is empty or cut short"},
    {MEDIARY_E_DAMAGED, "the picture is damaged"},
    {MEDIARY_E_TOO_LARGE,
     "the picture is too large (more than 268 million pixels, fewer for a progressive JPEG: 178 "
     "million at full colour resolution, 134 million in print colours; or a file over 1 GiB)"},
    {MEDIARY_E_UNSUPPORTED,
     "the picture is of a kind that is not read (a JPEG of other than 8 bits a sample, a JPEG or "
     "PNG inside a BMP)"},
    {MEDIARY_E_NOT_MEDIA,
     "it is of a kind that is not read: no picture, video or sound, or one without a length to "
     "seek in"},
};
inline const char* MediaryErrorText(HRESULT code) {
    return win::TextOfResult(code, kMediaryReasons);
}

// Why the list file Initialize found could not be read as a media list, one code per reason
// (IMediaListFile). A list file that is a link leading in a circle is not damaged: there is no
// file to read, write or move aside.
inline constexpr HRESULT MEDIARY_E_LIST_UNREADABLE = static_cast<HRESULT>(0x80040210u);
inline constexpr HRESULT MEDIARY_E_LIST_TOO_LARGE = static_cast<HRESULT>(0x80040211u);
inline constexpr HRESULT MEDIARY_E_LIST_CUT_SHORT = static_cast<HRESULT>(0x80040212u);
inline constexpr HRESULT MEDIARY_E_LIST_NOT_XML = static_cast<HRESULT>(0x80040213u);
inline constexpr HRESULT MEDIARY_E_LIST_NOT_A_LIST = static_cast<HRESULT>(0x80040214u);
inline constexpr HRESULT MEDIARY_E_LIST_LINK_LOOP = static_cast<HRESULT>(0x80040216u);

// The reason in words, to follow "the media list <file> <MediaryListFaultVerb>:" in logs and
// tools; null for a code that is none of the above.
inline constexpr win::ResultText kMediaryListFaults[] = {
    {MEDIARY_E_LIST_LINK_LOOP, win::kLinkLoopText},
    {MEDIARY_E_LIST_UNREADABLE,
     "it is not a regular file, or you may not read it, or reading it failed"},
    {MEDIARY_E_LIST_TOO_LARGE, "the file is larger than 256 MiB, more than any media list can be"},
    {MEDIARY_E_LIST_CUT_SHORT, "the file is cut short, as an interrupted save or copy leaves it"},
    {MEDIARY_E_LIST_NOT_XML, "the file is not XML"},
    {MEDIARY_E_LIST_NOT_A_LIST,
     "the file is XML, but not a media list (no AVFileResource holding an AVFileResArray)"},
};
inline const char* MediaryListFaultText(HRESULT code) {
    return win::TextOfResult(code, kMediaryListFaults);
}
// What the list file is, said between the list and its fault's reason: "is damaged", or "cannot
// be read" for a link in a circle.
inline const char* MediaryListFaultVerb(HRESULT code) {
    return code == MEDIARY_E_LIST_LINK_LOOP ? "cannot be read" : "is damaged";
}

// LockList's answer when another writer still holds the list file after the wait.
inline constexpr HRESULT MEDIARY_E_LIST_BUSY = static_cast<HRESULT>(0x80040215u);
// How long a writer of the media list waits for another writer to finish: writing a list takes
// well under a second, so a writer still holding it after this is stuck.
inline constexpr INT kMediaListWaitMilliseconds = 30000;

// The media-file manager's own slots, after those of IMoxResourceMgr.
struct IAVFileResourceMgr : IMoxResourceMgr {
    // A new resource for a media file, not put into the list. E_POINTER for a null argument or
    // when the stream factory is missing; for a file it cannot take, the MEDIARY_E_ code of the
    // reason (a picture by its extension that does not load, a file that cannot be read, no media
    // the stream factory can probe or seek in). Several threads may call it at once (not while
    // Initialize runs); the resource it makes is then the calling thread's until handed on.
    virtual HRESULT CreateFromFile(LPCWSTR path, IAVFileResource** resource) = 0;
    // A new resource from the text of one list entry (ResourceItem), not put into the list; the
    // file's content is not read. E_POINTER for a null argument; E_FAIL for a damaged entry or one
    // whose file no longer exists (which raises EVENT_MEDIA_FILE_MISSING to the listeners added
    // to the manager). The integer is not used.
    virtual HRESULT CreateFromXml(LPCWSTR text, INT reserved, IAVFileResource** resource) = 0;
    // Appends the resource to the list with a reference of the list's own (twice when added
    // twice). E_POINTER for null.
    virtual HRESULT Add(IAVFileResource* resource) = 0;
    // Takes the first occurrence out of the list (E_INVALIDARG when absent, E_FAIL for null).
    // Either way the resource deletes its scaled picture copy when it is finally destroyed, when
    // that copy is one an earlier version wrote into the image-save folder (a GUID-named bitmap);
    // copies in the cache of scaled copies stay for the next opening.
    virtual HRESULT Remove(IAVFileResource* resource) = 0;
    // Writes the list file (by a temporary file renamed over the old one), a damaged one moved
    // aside first (IMediaListFile); E_DISK_FULL (win/filecontents.h) when its disk has no room
    // for it, E_FAIL when it could not be written otherwise; the old file is then left as it was.
    // Called by the program.
    virtual HRESULT Save() = 0;
};

// The manager's account of its list file, answered beside IAVFileResourceMgr. A list file that
// exists but cannot be read as a media list (cut short, not XML, another root, not readable) is
// damaged: Initialize loads nothing from it, writes a trace line naming it, and leaves it as it
// is. It is never written over: Save first moves it aside, beside itself, to
// "AVFileResource.damaged-<YYYYMMDD>-<HHMMSS>.xml" (a name no other file has; win::KeepFileAside),
// and then writes the new list; when it cannot be moved aside (or is a folder or other kind of
// file), Save writes nothing and answers the failure. A missing or empty list file is a new list.
// A list file that is a link is read, locked, moved aside and written through the link: the file
// it leads to is the list, and the link stays. A link in a circle is named as such (its own code)
// and nothing is moved; Save then writes nothing and answers E_FAIL.
//
// The program and the tools may write one list at once, from several processes and, through the
// one manager of a process, from several threads. A writer holds the list for its whole
// read-change-write: LockList, then Add or Remove, Save, and UnlockList, so that no writer saves
// a list read before another writer's save and loses that writer's entries. The manager's own
// operations are serialised, so other threads may read the list meanwhile.
struct IMediaListFile : IUnknown {
    // The list file's path (empty before Initialize). E_POINTER for null.
    virtual HRESULT GetListPath(BSTR* path) = 0;
    // S_OK when the list file the last Initialize or LockList found was read, missing or empty;
    // else its MEDIARY_E_LIST_ code. `keptAs` (may be null) receives the path Save moved the
    // damaged list to, empty until then.
    virtual HRESULT GetListFault(BSTR* keptAs) = 0;
    // Takes the list file for a change (win/writerlock.h: a lock file beside it while held),
    // waiting up to `waitMilliseconds` while another writer holds it, and reads it again: the list
    // becomes what the file holds now, entries added since it was last read or saved dropped.
    // Read so, an entry's thumbnails are decoded when first asked for or written anew: one whose
    // thumbnail data is damaged (which Initialize leaves out) is kept and written back as it was
    // read, and its GetThumbnail and GetClipThumbnail answer MEDIARY_E_DAMAGED.
    // S_OK; MEDIARY_E_LIST_BUSY when the other writer still holds it after the wait, `holder`
    // (may be null) then receiving that writer's name ("mediary-tool (process 4242)");
    // E_DISK_FULL or E_FAIL when the lock file cannot be made; E_FAIL before Initialize. A
    // writer that holds the list lets it go before it asks again: it would wait for itself.
    virtual HRESULT LockList(INT waitMilliseconds, BSTR* holder) = 0;
    // Lets the list file go. S_FALSE when it was not held.
    virtual HRESULT UnlockList() = 0;
    // Initialize for a writer: the settings and the list file's path from `folder`, as Initialize
    // takes them, with the list emptied and the list file not read, so that the writer reads it
    // once, under its lock (LockList), after making what it adds. E_POINTER for null.
    virtual HRESULT InitializeUnread(LPCWSTR folder) = 0;
};

extern "C" {

// The process-wide manager as IMoxResourceMgr, with one reference for the caller. The manager is
// made by the first call and lives until the library is unloaded. E_POINTER for a null
// out-pointer, E_OUTOFMEMORY when it cannot be made.
MEDIARY_API HRESULT CreateAVFileResourceMgrInstance(void** manager);
}
