// Patternum: the theme template library. One template object per theme folder (its description,
// its prepared timeline, thumbnail and preview video) and the process-wide template manager with
// the template list and its categories, reached through the one export.
//
// The program reaches the manager through the resource library root (manager type 7) and
// registers downloaded or user template folders with it; the project bridge asks it for the
// template a project names and loads that template's timeline. Where the manager and its
// templates answer the shared slots (base/resource/ResourceInterfaces.h) in their own way:
// - Initialize(root) loads every sub-folder of `root`, in byte order of the names, leaving out
//   names of one or two characters that begin with a dot and folders without a GUID in their
//   description; E_FAIL for null, S_OK also when the root cannot be listed. Clear releases the
//   templates and keeps the categories. GetResource answers S_FALSE for an index outside the list
//   and writes nothing. Null out-pointers give E_FAIL.
// - A template's GetThumbnail answers E_FAIL when the folder has no "Thumbnail.jpg";
//   CreateMediaStream hands both out-pointers to the media-file resource of the folder's
//   "Video.wmv" and answers its result, or E_FAIL when there is no such preview video. Other null
//   out-pointers give E_FAIL; so does a query for an interface the template does not answer.
// - ISerialize: Save and Load take the caller's CXmlHandle* positioned inside the element that
//   holds the description: Save writes the elements Alians, GUID, Description and Directory,
//   Load reads them and Version, Type and Other, without reading the folder. E_FAIL for null.
//   The other four slots answer S_OK and do nothing.
#pragma once

#include <string>
#include <string_view>

#include "base/resource/ResourceInterfaces.h"
#include "win/codepage.h"
#include "win/comlite.h"
#include "win/resulttext.h"

#define PATTERNUM_API __attribute__((visibility("default")))

inline constexpr IID IID_IKQTemplate = MakeGuid("78432FB4-74D7-4F26-BD2C-81B368A41191");
inline constexpr IID IID_IKQTemplateMgr = MakeGuid("B1520D82-4AB8-400B-9489-5C2438C0020C");

// Why a folder is no usable theme. One rule decides it, the template library's, and the theme
// list, the package installer and the project service all apply it through IsValid and
// CheckTemplateFolder: a theme the program offers always opens.
inline constexpr HRESULT PATTERNUM_E_NO_GUID = static_cast<HRESULT>(0x80040301u);
inline constexpr HRESULT PATTERNUM_E_DUPLICATE_GUID = static_cast<HRESULT>(0x80040302u);
inline constexpr HRESULT PATTERNUM_E_NO_TIMELINE = static_cast<HRESULT>(0x80040303u);
inline constexpr HRESULT PATTERNUM_E_EMPTY_TIMELINE = static_cast<HRESULT>(0x80040304u);
inline constexpr HRESULT PATTERNUM_E_DAMAGED_TIMELINE = static_cast<HRESULT>(0x80040305u);
inline constexpr HRESULT PATTERNUM_E_NO_METADATA = static_cast<HRESULT>(0x80040306u);
inline constexpr HRESULT PATTERNUM_E_DAMAGED_METADATA = static_cast<HRESULT>(0x80040307u);
inline constexpr HRESULT PATTERNUM_E_NO_MUSIC = static_cast<HRESULT>(0x80040308u);
inline constexpr HRESULT PATTERNUM_E_NO_SOURCE_FILE = static_cast<HRESULT>(0x80040309u);

// The reason in words, to follow "the theme cannot be used:" in logs and tools; null for a code
// that is none of the above.
inline constexpr win::ResultText kPatternumReasons[] = {
    {PATTERNUM_E_NO_GUID, "its Template.ini cannot be read or names no GUID"},
    {PATTERNUM_E_DUPLICATE_GUID,
     "it duplicates an installed theme: its GUID is that theme's (a copy of a theme needs a GUID "
     "of its own in its Template.ini)"},
    {PATTERNUM_E_NO_TIMELINE, "its Template.xml is missing or cannot be read"},
    {PATTERNUM_E_EMPTY_TIMELINE, "its Template.xml is empty"},
    {PATTERNUM_E_DAMAGED_TIMELINE,
     "its Template.xml is no timeline (damaged or cut-short XML, or a root other than "
     "TimeLineProgram)"},
    {PATTERNUM_E_NO_METADATA, "its timeline uses frame metadata, but its VideoData.flg is missing"},
    {PATTERNUM_E_DAMAGED_METADATA, "its VideoData.flg is empty or damaged"},
    {PATTERNUM_E_NO_MUSIC, "the music file its timeline names is missing"},
    {PATTERNUM_E_NO_SOURCE_FILE, "a file its timeline names is missing"},
};
inline const char* PatternumErrorText(HRESULT code) {
    return win::TextOfResult(code, kPatternumReasons);
}

// The reason in words with the file at fault after a colon, where the rule broken names one ("the
// music file its timeline names is missing: /themes/Simple/Music.mp3"); empty for a code that is
// no reason.
inline std::u16string TemplateFaultText(HRESULT code, std::u16string_view file) {
    const char* words = PatternumErrorText(code);
    if (!words) return {};
    std::u16string text = win::Utf8ToUtf16(words);
    if (!file.empty()) text.append(u": ").append(file);
    return text;
}

// What GetTemplateInfo gives: the description's numbers.
struct TemplateInfo {
    INT version;
    INT type;  // the category key
    INT other;
};
static_assert(sizeof(TemplateInfo) == 12);

// One theme template folder. Its name comes from its description, so SetName is refused
// (E_FAIL). The texts come from the folder's "Template.ini"; one it lacks reads as empty.
struct IKQTemplate : IMoxResource {
    virtual HRESULT GetGuid(BSTR* guid) = 0;            // the description's GUID text
    virtual HRESULT GetDirectory(BSTR* directory) = 0;  // E_FAIL when there is none
    virtual HRESULT GetTemplateInfo(TemplateInfo* info) = 0;
    virtual HRESULT GetDescription(BSTR* description) = 0;
    // 1 when the folder was a usable theme (CheckTemplateFolder) when it was last read.
    virtual HRESULT IsValid(BYTE* valid) = 0;
    // Reads the folder again (a preview video already found is kept); E_FAIL when its
    // description cannot be read.
    virtual HRESULT Reload() = 0;
};

// The process's theme templates and their categories (one entry per category key, named by the
// first template of that key).
struct IKQTemplateMgr : IMoxResourceMgr {
    // Registers one folder: a new GUID is appended; a GUID listed for a folder that is no usable
    // theme is moved to the new folder; a GUID listed for a usable one is refused
    // (PATTERNUM_E_DUPLICATE_GUID). `added` receives the template now listed. E_POINTER for a
    // null argument; PATTERNUM_E_NO_GUID for a folder without a GUID in its description.
    virtual HRESULT AddTemplateFolder(LPCWSTR folder, IKQTemplate** added) = 0;
    virtual HRESULT Reserved9(void* argument) = 0;  // E_FAIL
    virtual HRESULT Reserved10() = 0;               // E_FAIL
    // The category at `index`: its caption and its key. E_FAIL for an index outside the list,
    // E_POINTER for a null out-pointer.
    virtual HRESULT GetCategory(INT index, BSTR* caption, INT* type) = 0;
    virtual HRESULT GetCategoryCount(INT* count) = 0;  // E_POINTER for a null out-pointer
};

extern "C" {
// The process-wide manager with one reference for the caller; E_FAIL for a null out-pointer.
// The manager is made by the first call and lives until the process ends; E_OUTOFMEMORY when it
// cannot be made.
PATTERNUM_API HRESULT CreateKQTemplateMgrInstance(void** out);

// The rule for a usable theme folder (the folder without a trailing separator): its Template.xml
// is a timeline, a well-formed XML document with the root TimeLineProgram; when the timeline's
// integer attribute "MetaData" is not 0, its VideoData.flg is a frame metadata file with at least
// one record; every file its clips name (the pictures and videos of its groups and backgrounds,
// the music of tracks 6 and 7) can be read, where the editing engine looks for it
// (docs/timeline-format.md). S_OK, or the PATTERNUM_E_ code of the first rule broken
// (PATTERNUM_E_NO_MUSIC for a file of the music tracks, PATTERNUM_E_NO_SOURCE_FILE for any other
// file); E_POINTER for null. The description is not looked at: a folder without a
// GUID is never listed.
PATTERNUM_API HRESULT CheckTemplateFolder(LPCWSTR folder);

// CheckTemplateFolder with the file at fault: `file` receives the file the rule broken names (the
// file of PATTERNUM_E_NO_MUSIC and PATTERNUM_E_NO_SOURCE_FILE), else an empty text. E_POINTER for
// a null argument.
PATTERNUM_API HRESULT FindTemplateFault(LPCWSTR folder, BSTR* file);

// CheckTemplateFolder with its reason in words, as TemplateFaultText gives it; `reason` receives
// an empty text for a usable folder. E_POINTER for a null argument.
PATTERNUM_API HRESULT ExplainTemplateFolder(LPCWSTR folder, BSTR* reason);
}
