// Hubrix, the project service bridge: the open project of the program over the editing engine.
// The program creates one service object with CreateKQServiceInstance and keeps it for the whole
// run; every project operation goes through its IHubrix. A theme template's timeline is cut into
// clip groups (by the clips' "GroupIndex"), and the storyboard the user sees is a list of items
// (IKQClip), each bound to one instance of a template group and laid out on the engine timeline
// one group after the other; the background music (IKQBkAudioClip) is fitted to the total length
// after every layout.
//
// What holds for every operation below:
// - E_FAIL for a null out-pointer or a missing object, S_FALSE when there is nothing to do,
//   S_OK otherwise; every object handed out carries a new reference for the caller.
// - Strings passed in (LPCWSTR) are read up to their terminator; a BSTR may be passed, its length
//   prefix is never read. BSTRs handed out belong to the caller.
// - No locks: the program calls the service and its objects from one thread at a time.
#pragma once

#include "base/resource/ResourceInterfaces.h"
#include "enginor/EngineInterfaces.h"
#include "patternum/Patternum.h"
#include "win/comlite.h"
#include "win/filecause.h"
#include "win/resulttext.h"

#define HUBRIX_API __attribute__((visibility("default")))

inline constexpr IID IID_IHubrix = MakeGuid("EC975532-D3AA-4810-8E9C-C9DE3E893F3B");
inline constexpr IID IID_IKQClip = MakeGuid("473552A6-FBA5-4287-978E-9D40A8C20592");
inline constexpr IID IID_IKQBkAudioClip = MakeGuid("17336C9B-C53C-431D-9975-6835B32F6BD9");
inline constexpr IID IID_IAddClipsParams = MakeGuid("49C3C6E8-D83A-4407-9C56-45F479514903");
inline constexpr IID IID_IInterface2Obj = MakeGuid("A927A5F2-42CF-414F-B0FD-4FDED6B249E3");
inline constexpr IID IID_IAddClipsRefusals = MakeGuid("5F0C2E47-8B1D-4C6A-9E35-7D2A41B9C803");

// Why LoadProject refused a project file, as GetLastRefusal gives it back.
inline constexpr HRESULT HUBRIX_E_PROJECT_UNREADABLE = static_cast<HRESULT>(0x80040501u);
inline constexpr HRESULT HUBRIX_E_PROJECT_TOO_LARGE = static_cast<HRESULT>(0x80040502u);
inline constexpr HRESULT HUBRIX_E_PROJECT_CUT_SHORT = static_cast<HRESULT>(0x80040503u);
inline constexpr HRESULT HUBRIX_E_PROJECT_NOT_XML = static_cast<HRESULT>(0x80040504u);
inline constexpr HRESULT HUBRIX_E_NOT_A_PROJECT = static_cast<HRESULT>(0x80040505u);
inline constexpr HRESULT HUBRIX_E_THEME_MISSING = static_cast<HRESULT>(0x80040506u);
inline constexpr HRESULT HUBRIX_E_THEME_UNUSABLE = static_cast<HRESULT>(0x80040507u);
inline constexpr HRESULT HUBRIX_E_PROJECT_DAMAGED = static_cast<HRESULT>(0x80040508u);
inline constexpr HRESULT HUBRIX_E_PROJECT_MISSING = static_cast<HRESULT>(0x80040509u);
inline constexpr HRESULT HUBRIX_E_PROJECT_FOLDER = static_cast<HRESULT>(0x8004050Au);
inline constexpr HRESULT HUBRIX_E_PROJECT_NOT_A_FILE = static_cast<HRESULT>(0x8004050Bu);
inline constexpr HRESULT HUBRIX_E_CAPTION_TOO_LONG = static_cast<HRESULT>(0x8004050Cu);

// The largest project file that is read: the most the libraries' XML document reads.
inline constexpr unsigned HUBRIX_MAX_PROJECT_MIB = 256;

// The longest caption text a project may hold, in UTF-16 units (64 K characters): far more than
// a person types into a picture, and little enough that building and laying out its title stays
// quick. The caption editor's lines hold 50 characters each.
inline constexpr unsigned HUBRIX_MAX_CAPTION_TEXT = 65536;

// The reason in words, to follow "the project cannot be opened:" in logs and tools; the detail
// GetLastRefusal gives goes after it. Null for a code that is none of the above.
inline constexpr win::ResultText kHubrixRefusals[] = {
    {HUBRIX_E_PROJECT_MISSING, win::kNoSuchFileText},
    {HUBRIX_E_PROJECT_FOLDER, win::kIsFolderText},
    {HUBRIX_E_PROJECT_NOT_A_FILE, win::kNotAFileText},
    {HUBRIX_E_PROJECT_UNREADABLE, win::kNotReadableText},
    {HUBRIX_E_PROJECT_TOO_LARGE, "the file is larger than 256 MiB, more than any project can be"},
    {HUBRIX_E_PROJECT_CUT_SHORT,
     "the file is empty or cut short, as an interrupted save or copy leaves it"},
    {HUBRIX_E_PROJECT_NOT_XML, "the file is not a project file (its content is not XML)"},
    {HUBRIX_E_NOT_A_PROJECT, "the file is XML, but not a project (no timeline naming one theme)"},
    {HUBRIX_E_THEME_MISSING, "its theme is not installed:"},
    {HUBRIX_E_THEME_UNUSABLE, "its theme does not load:"},
    {HUBRIX_E_PROJECT_DAMAGED, "the file is damaged:"},
    {HUBRIX_E_CAPTION_TOO_LONG,
     "a caption's text is longer than 65536 characters, more than any caption can show: the "
     "caption at"},
};
inline const char* HubrixRefusalText(HRESULT code) {
    return win::TextOfResult(code, kHubrixRefusals);
}

// Why AddMediaFiles did not take a file that the media-file library made (its own refusals are
// the MEDIARY_E_ codes of mediary/Mediary.h).
inline constexpr HRESULT HUBRIX_E_SOUND_ONLY = static_cast<HRESULT>(0x80040510u);
inline constexpr HRESULT HUBRIX_E_NO_MEDIA_GROUP = static_cast<HRESULT>(0x80040511u);

inline constexpr win::ResultText kHubrixAddRefusals[] = {
    {HUBRIX_E_SOUND_ONLY, "it is a sound without a picture: choose it as the music instead"},
    {HUBRIX_E_NO_MEDIA_GROUP, "the theme has no place for photos or videos"},
};
inline const char* HubrixAddRefusalText(HRESULT code) {
    return win::TextOfResult(code, kHubrixAddRefusals);
}

// Group types of template groups and storyboard items.
inline constexpr INT GROUP_OPENING = 0;
inline constexpr INT GROUP_REPLACEABLE = 1;
inline constexpr INT GROUP_CLOSING = 2;

class CKQClipObj;

// One storyboard item: the user's picture, video or caption (an engine clip, with the sound of a
// video on track 8) bound to one clip group of the project.
struct IKQClip : IUnknown {
    virtual HRESULT GetEngineClip(IClip** clip) = 0;  // E_FAIL without a clip
    // Length of the item's group, ms; E_FAIL before the item is bound to a group.
    virtual HRESULT GetGroupLength(LONGLONG* length) = 0;
    virtual HRESULT GetGroupTime(LONGLONG* time) = 0;  // timeline time of the group's start, ms
    // GROUP_OPENING, GROUP_REPLACEABLE or GROUP_CLOSING; E_FAIL before the item is bound.
    virtual HRESULT GetGroupType(INT* type) = 0;
    virtual HRESULT GetMediaType(INT* type) = 0;  // the engine clip's ClipKind
    // Copies the group's number, frame settings and sub-picture settings of the template
    // placeholder onto the item, fits a picture or video into a 16:9 frame in the shape it shows
    // (cropped, turned by its rotation) and trims it to its slot length. S_OK.
    virtual HRESULT ApplyGroup() = 0;
    virtual HRESULT GetMark(BYTE* mark) = 0;         // the selection mark; non-zero = marked
    virtual HRESULT SetMark(BYTE mark) = 0;          // the program's -1 arrives as 0xFF; S_OK
    virtual HRESULT GetAudioPart(IClip** clip) = 0;  // the video's sound, or null (S_OK)
    // How long the content plays, ms (bounds how much of a video the user may cut).
    virtual HRESULT GetSlotLength(LONGLONG* length) = 0;
    // Timeline time of the item's best preview frame, at most 80 ms before the content's end
    // when it would pass it; E_FAIL before the item is bound.
    virtual HRESULT GetPreviewTime(LONGLONG* time) = 0;
    // The path of the user's media file; E_FAIL for a caption item. When the engine clip names no
    // file, *path becomes null and the answer is S_OK.
    virtual HRESULT GetSourceFile(BSTR* path) = 0;
};

// The background music: the clips of track 7 of the project timeline.
struct IKQBkAudioClip : IUnknown {
    // The path of the first music clip's file; E_FAIL (and null) when track 7 is empty.
    virtual HRESULT GetMusicFile(BSTR* path) = 0;
    // The file's sound becomes the music, laid out over the length the old music had (the length
    // given last when the track was empty). E_FAIL, nothing changed, for a file without sound.
    virtual HRESULT SetMusicFile(LPCWSTR path) = 0;
    // The template's music again, laid out the same way; S_OK also when it already plays, S_FALSE
    // (nothing changed) when the template has no music.
    virtual HRESULT RestoreDefault() = 0;
    // 1 when the first clip of track 7 is the template's own music, else 0 (also for an empty
    // track).
    virtual HRESULT IsDefault(BYTE* isDefault) = 0;
    // Volume of the first clip of track 7; E_FAIL when the track is empty.
    virtual HRESULT GetVolume(INT* volume) = 0;
    virtual HRESULT SetVolume(INT volume) = 0;  // on every clip of tracks 7 and 6; S_OK
    // Lays the music out over [0, length) by repeating and trimming the first clip's source;
    // -1 takes the length given last. S_OK.
    virtual HRESULT FitToLength(LONGLONG length) = 0;
};

// The program's list of files for AddMediaFiles.
struct IAddClipsParams : IUnknown {
    virtual HRESULT GetFileCount(INT* count) = 0;
    virtual HRESULT GetFileName(INT index, LPCWSTR* name) = 0;  // owned by the list
    virtual HRESULT OnProgress(INT handled) = 0;
    virtual HRESULT AddFailed(BSTR name) = 0;  // the bridge frees the BSTR after the call
    virtual HRESULT GetCancelled(INT* cancelled) = 0;
};

// What a list of files for AddMediaFiles may answer besides IAddClipsParams, to learn why a file
// was not added: the bridge then calls AddRefused in place of AddFailed, with the media-file
// library's refusal (a MEDIARY_E_ code, mediary/Mediary.h, or another failed result) or one of
// the HUBRIX_E_ add refusals above.
struct IAddClipsRefusals : IUnknown {
    virtual HRESULT AddRefused(BSTR name, HRESULT reason) = 0;  // the bridge frees the BSTR
};

// A storyboard item's second interface: the service reaches the fields of an item handed back to
// it through this.
struct IInterface2Obj : IUnknown {
    virtual CKQClipObj* GetObject() = 0;
};

// The project service.
struct IHubrix : IUnknown {
    virtual HRESULT GetEditService(IEditService** service) = 0;
    virtual HRESULT GetTimeline(ITimeline** timeline) = 0;  // the open project's timeline
    virtual HRESULT GetClipCount(INT* count) = 0;           // storyboard items
    // Item `index` in storyboard order; E_FAIL for an index outside 0..count-1.
    virtual HRESULT GetClip(IKQClip** clip, INT index) = 0;
    // Deletes the marked items up to the first marked opening or closing item, then marks the
    // unmarked item nearest to them. S_OK; S_FALSE when the first marked item is fixed.
    virtual HRESULT RemoveMarkedClips() = 0;
    // Adds the list's pictures and videos at `index` (clamped) in the list's order, each marked,
    // with the template's captions around them; files that cannot be added go to AddFailed, or
    // with their reason to AddRefused when the list answers IAddClipsRefusals (also all of them
    // when the template has no replaceable media group). S_OK; S_FALSE, the project
    // unchanged, when no file was added (all refused, or cancelled before the first);
    // E_OUTOFMEMORY when a name cannot be copied.
    virtual HRESULT AddMediaFiles(IAddClipsParams* files, INT index) = 0;
    // A marked caption item after item index - 1; E_FAIL, nothing changed, for an index outside
    // 1..count or a template without replaceable caption group.
    virtual HRESULT InsertTextClip(INT unused, INT index) = 0;
    // Moves the marked items before the first unmarked item at or after `index` (the last item
    // never moves); a caption takes its group along. S_FALSE for an index outside 1..count-1 or
    // nothing marked.
    virtual HRESULT MoveMarkedClips(INT index) = 0;
    // Starts a new project from the template: its opening and closing items laid out with the
    // template's music. E_FAIL when the template cannot be opened; the project open before stays
    // exactly as it was then.
    virtual HRESULT OpenTemplate(IKQTemplate* theme) = 0;
    // Opens a project file: its theme (found by GUID among the installed templates), timeline,
    // items and music. Missing media are reported to the listeners and left out. A file that is
    // damaged in parts (a clip the engine cannot read: an unknown kind, a number that is none, no
    // source) opens with what can be read, and the answer is S_FALSE: GetLastDamage tells what
    // was left out. For a file that does not read (E_FAIL for a null or empty path): one of the
    // HUBRIX_E_ codes above, with one trace line and the open project as it was; a file that is
    // no longer well-formed XML, or whose damage leaves clips that do not fit its theme, is
    // HUBRIX_E_PROJECT_DAMAGED.
    virtual HRESULT LoadProject(LPCWSTR path) = 0;
    // Writes the project file in one replacement; E_DISK_FULL (win/filecontents.h) when the disk
    // has no room for it, E_FAIL when it cannot be written otherwise or no template is open; the
    // old file then stays as it was.
    virtual HRESULT SaveProject(LPCWSTR path) = 0;
    virtual HRESULT GetTemplate(IKQTemplate** theme) = 0;  // null (S_OK) when none is open
    // Moves the project to another theme: the media in their order, the edited caption texts
    // carried over, the music the user chose kept (the old theme's music gives way to the new
    // theme's), no marks. S_FALSE for the current theme; E_FAIL, the project as it was, for a
    // theme that does not open.
    virtual HRESULT ChangeTemplate(IKQTemplate* theme) = 0;
    virtual HRESULT GetBkAudioClip(IKQBkAudioClip** music) = 0;  // null (S_OK) when none
    // Listeners of the engine service's events (the result is the service's).
    virtual HRESULT AddListener(IEventListener* listener) = 0;
    virtual HRESULT RemoveListener(IEventListener* listener) = 0;
    virtual HRESULT ResetBkAudio() = 0;  // the music fitted again to the length given last
    virtual HRESULT Relayout() = 0;      // binds the groups to the items again and lays out
    // Why the last LoadProject refused its file: its HUBRIX_E_ code (S_OK after a load that held
    // or before the first), and in `detail` (when not null) what the refusal concerns: the GUID
    // of a theme that is not installed, the name of a theme that does not load, the time
    // ("m:ss") of the clip whose caption text is too long, for a damaged file where and how
    // ("line 12: it is not well-formed XML") or "its clips do not fit its theme", else empty.
    virtual HRESULT GetLastRefusal(BSTR* detail) = 0;
    // Why the theme of the last HUBRIX_E_THEME_UNUSABLE refusal does not load, by the template
    // library's rule for a usable theme folder (FindTemplateFault): its PATTERNUM_E_ code, and in
    // `file` (when not null) the file at fault where the rule names one (the missing music), else
    // empty. S_OK after any other refusal, or when the folder breaks no rule (the editing engine
    // refused what it holds).
    virtual HRESULT GetLastThemeFault(BSTR* file) = 0;
    // What the last LoadProject found damaged in its file, whether it refused the file for it
    // (HUBRIX_E_PROJECT_DAMAGED) or opened what could be read (S_FALSE): S_OK with, when not
    // null, `line` the file's line at the first fault (0 when it names none), `items` the
    // storyboard items that were left out (0 for a refused file, and when what was left out is
    // no item: the music, a clip of the theme, a video's sound), `why` what is wrong at that
    // line, in words for logs and tools. S_FALSE, 0 and empty, when it found no damage.
    virtual HRESULT GetLastDamage(INT* line, INT* items, BSTR* why) = 0;
    // Which file of the open project writing `output` would write over, judged by what the files
    // are, through links and hard links (win::IsSameFile), not by how their paths are spelt:
    // `projectFile`, the project's own file (null or empty: none), or a file a clip of the
    // timeline reads (a photo, a video, the music, a picture or sound of the theme). S_OK with
    // that file's path in `file`; S_FALSE and null when `output` is none of them; E_FAIL for a
    // null `output` or `file`.
    virtual HRESULT FindInputFile(LPCWSTR projectFile, LPCWSTR output, BSTR* file) = 0;
};

extern "C" {
// A new project service with one reference for the caller; E_FAIL for a null out-pointer or when
// the engine service cannot be made.
HUBRIX_API HRESULT CreateKQServiceInstance(IHubrix** hubrix);
}
