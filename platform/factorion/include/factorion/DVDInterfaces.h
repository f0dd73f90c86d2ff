// The DVD helper's interfaces: IDVDBuildHelper turns MPEG-2 program streams into a DVD-Video
// folder with dvdauthor; IDVDVideoSettings and IDVDAudioSettings describe the streams to it;
// IDVDTitle is one added title; IDVDBuildCallback is what the caller (the program's DVD builder)
// gives the helper to hear of progress and the end of a build.
//
// The caller makes the helper through JQCreateInstance (CLSID_DVDBuildHelper), sets the callback,
// describes the streams, adds the MPEG files as titles and builds. A build runs dvdauthor as a
// child program on the caller's thread and returns when it ended; the callbacks come on that
// thread, from inside Build.
//
// Slots the callers never use are kept so the used ones stay at their numbers; they answer
// E_NOTIMPL.
#pragma once

#include "win/comlite.h"
#include "win/resulttext.h"

inline constexpr IID IID_IDVDBuildHelper = MakeGuid("37121A90-4528-40E2-9087-764EA6085176");
inline constexpr IID IID_IDVDBuildCallback = MakeGuid("CE2B3806-41C7-4DC6-A940-42C0B5096BF3");
inline constexpr IID IID_IDVDVideoSettings = MakeGuid("795A042D-5DAA-42B9-A206-A886D50C25D4");
inline constexpr IID IID_IDVDAudioSettings = MakeGuid("BD40E169-102B-4E4B-B6C3-1059C8E2B101");
inline constexpr IID IID_IDVDTitle = MakeGuid("A8BDBD15-0D55-4B81-A14E-A1DCB5741A71");

// The results a build gives for its input files: one is missing, or it cannot be read.
inline constexpr HRESULT DVD_E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
inline constexpr HRESULT DVD_E_ACCESS_DENIED = static_cast<HRESULT>(0x80070005u);

// What a build's result says, in words, for tools and logs; the program's windows say it through
// the language files.
inline constexpr win::ResultText kDVDBuildResults[] = {
    {DVD_E_FILE_NOT_FOUND,
     "a file it needs is missing: the converted video, the folder's parent "
     "or dvdauthor"},
    {DVD_E_ACCESS_DENIED,
     "the converted video cannot be read, or its instructions cannot be "
     "written"},
    {E_INVALIDARG, "the folder's name cannot be handed to dvdauthor"},
    {E_ABORT, "the build was stopped"},
};
inline const char* DVDBuildResultText(HRESULT code) {
    const char* text = win::TextOfResult(code, kDVDBuildResults);
    return text ? text : "dvdauthor did not make the folder (see its log)";
}

// IDVDBuildCallback kinds: the helper reports its build as kind 3.
inline constexpr INT DVD_CALLBACK_BUILD = 3;
// The third value of a build's progress: which of dvdauthor's two passes it is in.
inline constexpr INT DVD_PASS_READ = 1;  // reading the titles: done and total in megabytes
inline constexpr INT DVD_PASS_FIX = 2;   // fixing the navigation packs: done and total in VOBUs

// IDVDVideoSettings::SetTvStandard
inline constexpr INT DVD_TV_NTSC = 1;
inline constexpr INT DVD_TV_PAL = 2;
// IDVDVideoSettings::SetVideoMode: 16:9 pictures, shown letterboxed on a 4:3 screen (never
// panned and scanned).
inline constexpr INT DVD_VIDEO_WIDE_NO_PANSCAN = 3;
// IDVDAudioSettings::SetFormat
inline constexpr INT DVD_AUDIO_AC3 = 2;
// IDVDBuildHelper::SetChapterInterval: one chapter per title, at its start.
inline constexpr INT DVD_CHAPTERS_NONE = -1;
// What IDVDBuildHelper::Build writes beside the folder "<folder>" it builds: dvdauthor's
// instructions ("<folder>.dvdauthor.xml") and everything dvdauthor printed
// ("<folder>.dvdauthor.log"). Both are removed once the folder holds the DVD; after a failure
// they stay for the user to read.
inline constexpr char DVD_BUILD_INSTRUCTIONS_SUFFIX[] = ".dvdauthor.xml";
inline constexpr char DVD_BUILD_LOG_SUFFIX[] = ".dvdauthor.log";

// Made by the caller, never reference-counted by the helper: the caller keeps it alive while it
// is set. AddRef and Release of the program's implementation return -1.
struct IDVDBuildCallback : IUnknown {
    // Kind 3 during a build: `done` of `total` in pass `extra` (DVD_PASS_*), at most every 100 ms.
    // The answer E_ABORT stops the build (dvdauthor is killed, Build answers E_ABORT); any other
    // answer lets it go on.
    virtual HRESULT Progress(INT kind, INT done, INT total, INT extra) = 0;
    // Kind 3 at the end of every Build: the HRESULT that Build returns. Its answer is not used.
    virtual HRESULT Finished(INT kind, INT value) = 0;
};

// The video of the titles; kept by the helper for every later build.
struct IDVDVideoSettings : IUnknown {
    virtual HRESULT Unused3() = 0;
    // DVD_TV_NTSC (the default) or DVD_TV_PAL; E_INVALIDARG for another value.
    virtual HRESULT SetTvStandard(INT standard) = 0;
    virtual HRESULT Unused5() = 0;
    // DVD_VIDEO_WIDE_NO_PANSCAN (the default); E_INVALIDARG for another value.
    virtual HRESULT SetVideoMode(INT mode) = 0;
};

// The sound of the titles (one AC-3 track); kept by the helper for every later build.
struct IDVDAudioSettings : IUnknown {
    virtual HRESULT Unused3() = 0;
    // DVD_AUDIO_AC3 (the default); E_INVALIDARG for another value.
    virtual HRESULT SetFormat(INT format) = 0;
    virtual HRESULT Unused5() = 0;
    // 1 to 8 (2 by default); E_INVALIDARG otherwise.
    virtual HRESULT SetChannels(INT channels) = 0;
    virtual HRESULT Unused7() = 0;
    virtual HRESULT Unused8() = 0;
    virtual HRESULT Unused9() = 0;
    virtual HRESULT Unused10() = 0;
    virtual HRESULT Unused11() = 0;
    // 48000 (the default) or 96000; E_INVALIDARG otherwise.
    virtual HRESULT SetSampleRate(INT rate) = 0;
    virtual HRESULT Unused13() = 0;
    // Two ASCII letters ("EN", any case; written in lower case); E_POINTER for null,
    // E_INVALIDARG otherwise. "en" by default.
    virtual HRESULT SetLanguage(BSTR language) = 0;
};

// A title added to the helper.
struct IDVDTitle : IUnknown {
    // The title's MPEG file as the helper will hand it to dvdauthor (absolute); E_POINTER for null.
    virtual HRESULT GetFile(BSTR* path) = 0;
};

struct IDVDBuildHelper : IUnknown {
    virtual HRESULT Unused3() = 0;
    virtual HRESULT Unused4() = 0;
    virtual HRESULT Unused5() = 0;
    // The video and audio settings (parts of the helper), with a reference; E_POINTER for null.
    virtual HRESULT GetVideoSettings(IDVDVideoSettings** settings) = 0;
    virtual HRESULT GetAudioSettings(IDVDAudioSettings** settings) = 0;
    virtual HRESULT Unused8() = 0;
    // DVD_CHAPTERS_NONE: each title is one chapter (the only kind made; E_NOTIMPL otherwise).
    virtual HRESULT SetChapterInterval(INT interval) = 0;
    virtual HRESULT Unused10() = 0;
    virtual HRESULT Unused11() = 0;
    virtual HRESULT Unused12() = 0;
    virtual HRESULT Unused13() = 0;
    virtual HRESULT Unused14() = 0;
    // Adds an MPEG-2 program stream as the next title of the next build; `title` (may be null)
    // gets the title with a reference. E_POINTER for a null path; E_INVALIDARG for an empty path,
    // one with control characters or one ending in "|" (dvdauthor would hand it to a shell), and
    // for what is not a regular file; DVD_E_FILE_NOT_FOUND for a missing file,
    // DVD_E_ACCESS_DENIED for one that cannot be read. Nothing is added on failure.
    virtual HRESULT AddTitle(BSTR mpegFile, IDVDTitle** title) = 0;
    virtual HRESULT Unused16() = 0;
    // The callback of later builds (null for none); not reference-counted.
    virtual HRESULT SetCallback(IDVDBuildCallback* callback) = 0;
    // Authors the titles added since the last build into `folder` with dvdauthor (which makes
    // the folder when missing; its parent must exist), writing "<folder>.dvdauthor.xml" (its
    // instructions) and "<folder>.dvdauthor.log" (everything dvdauthor printed, up to 1 MB)
    // beside it, both readable by the user only and both removed again when the build
    // succeeded (DVD_BUILD_*_SUFFIX). Returns S_OK when the folder holds the DVD;
    // DVD_E_FILE_NOT_FOUND when a title's file, the parent folder or dvdauthor itself is missing,
    // DVD_E_ACCESS_DENIED when a title cannot be read or the instructions cannot be written,
    // E_POINTER for a null folder, E_INVALIDARG for an empty one or one with control
    // characters, E_ABORT when the helper was released during the build or the callback's
    // Progress answered E_ABORT, else E_FAIL (no titles, dvdauthor failing). The callback hears
    // Finished(3, result) at the end of the call, unless the helper was released. The titles are
    // used up either way. A call made while another build is going answers E_FAIL at once,
    // reporting nothing and using nothing up.
    virtual HRESULT Build(BSTR folder) = 0;
};
