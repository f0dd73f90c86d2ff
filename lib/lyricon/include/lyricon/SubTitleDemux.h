// Lyricon, the subtitle file library: one object per SRT or SSA/ASS file, holding the file's
// subtitles as a list of timed items (SubtitleRecords.h) in file or append order.
//
// CreateSubTitleDemuxInstance picks the format by the path's extension ("srt", "ssa", "ass", any
// case) and gives a new, empty object; Load appends the file's items, AddItem and RemoveItem edit
// the list, and Save writes the whole list back to the path. Files are read as UTF-16 when they
// begin with a byte-order mark, else as UTF-8 when they are valid UTF-8, else as Windows-1252;
// they are written as UTF-8 without a byte-order mark, every line ending in CR LF, through a
// temporary file that replaces the old one only once it is complete.
//
// No library of the system links it: a host makes objects through the export and uses each on
// one thread at a time.
#pragma once

#include "lyricon/SubtitleRecords.h"
#include "win/comlite.h"

inline constexpr IID IID_ISubTitleDemux = MakeGuid("6B503971-729E-48FA-BFFF-7C5F5CEE354B");

struct ISubTitleDemux : IUnknown {
    // Reads the file at the object's path and appends its items (items already held stay). E_FAIL
    // when the file cannot be read or is larger than 64 MiB, E_OUTOFMEMORY when memory runs out;
    // a malformed file gives S_OK with the items read before the fault.
    virtual HRESULT Load() = 0;
    // Writes every item to the object's path. E_FAIL when the file cannot be written,
    // E_OUTOFMEMORY when memory runs out; the old file is then left as it was.
    virtual HRESULT Save() = 0;
    virtual HRESULT GetCount(INT* count) = 0;  // E_FAIL for a null out-pointer
    // The stored item itself, valid until the list changes; E_FAIL for a null out-pointer or an
    // index outside 0..count-1.
    virtual HRESULT GetItem(INT index, SubtitleItem** item) = 0;
    // Appends a deep copy; the caller keeps its item. E_FAIL for a null or malformed item (a time
    // form other than 0 or 1, a negative count, a null list with a non-zero count); E_OUTOFMEMORY
    // past the object's size cap or when memory runs out.
    virtual HRESULT AddItem(const SubtitleItem* item) = 0;
    virtual HRESULT RemoveItem(INT index) = 0;  // later items move up; E_FAIL outside 0..count-1
    // The two line slots reach the line reader and writer of Load and Save, so they act only while
    // one of those runs; a call outside them answers false.
    // The next line of the file being loaded, without its line end, at most 1023 units (a longer
    // line continues in the next call), into the caller's buffer of 1024 units. False for a null
    // buffer or when the file has no more lines.
    virtual bool ReadLine(WCHAR* buffer) = 0;
    // Writes one line (null: an empty one) to the file being saved.
    virtual bool WriteLine(const WCHAR* text) = 0;
};

extern "C" {
// A new subtitle object for `path` with one reference for the caller (nothing is read yet). E_FAIL
// for a null argument or an extension other than srt, ssa and ass; E_OUTOFMEMORY when it cannot
// be made.
__attribute__((visibility("default"))) HRESULT CreateSubTitleDemuxInstance(const WCHAR* path,
                                                                           void** out);
}
