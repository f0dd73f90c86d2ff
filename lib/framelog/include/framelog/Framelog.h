// Framelog: the frame metadata library. Flat functions create, load, edit and save a whole frame
// metadata document in memory through a handle; CreateMetaDataFile opens the read-only view.
//
// The original library was reached by ordinal; here each function is exported by name:
//
//   ordinal   exported name          ordinal   exported name
//   1         FLGCreate              8         FLGInsertFrame
//   2         FLGFree                9         FLGDeleteFrame
//   3         FLGSeek                10        FLGSave
//   4         FLGGetFrameIndex       11        FLGLoad
//   5         FLGForward             12        FLGFileHeader
//   6         FLGGetFrame            13        CreateMetaDataFile
//   7         FLGAddFrame
//
// A null document makes every function answer false, 0 or null at once. A document is used by one
// thread at a time. Records handed out stay valid until they are deleted, or the document is
// loaded again or freed.
#pragma once

#include <cstdint>

#include "framelog/FlgFormat.h"
#include "framelog/MetaDataInterfaces.h"

#define FRAMELOG_API __attribute__((visibility("default")))

struct FlgDoc;

extern "C" {

// A new empty document (25 fps, 1280 x 720); null when memory runs out.
FRAMELOG_API FlgDoc* FLGCreate();
FRAMELOG_API bool FLGFree(FlgDoc* doc);

// Moves the cursor to the first record of a frame; false (nothing changed) when it has none.
FRAMELOG_API bool FLGSeek(FlgDoc* doc, std::uint32_t frame);
FRAMELOG_API std::uint32_t FLGGetFrameIndex(FlgDoc* doc);
// Moves the cursor to the next frame; false (nothing changed) when it has no record.
FRAMELOG_API bool FLGForward(FlgDoc* doc);

// With no record, the cursor's record; with one, the next record of the same frame, or null.
FRAMELOG_API FlgRecord* FLGGetFrame(FlgDoc* doc, FlgRecord* record);
// Appends a new frame holding one hidden record of group 0.
FRAMELOG_API FlgRecord* FLGAddFrame(FlgDoc* doc);
// Inserts a shown record into the current frame after `record`, with its group + 1.
FRAMELOG_API FlgRecord* FLGInsertFrame(FlgDoc* doc, FlgRecord* record);
// Removes a record of the current frame and answers false; the frame's only record is hidden
// instead, and the answer is true.
FRAMELOG_API bool FLGDeleteFrame(FlgDoc* doc, FlgRecord* record);

// Writes the document (records of each frame ordered by group). False when the file cannot be
// written; an existing file is then left as it was.
FRAMELOG_API bool FLGSave(FlgDoc* doc, const char16_t* path);
// Replaces the document with a file's header and records. False when the file cannot be
// opened; the document is then left as it was.
FRAMELOG_API bool FLGLoad(FlgDoc* doc, const char16_t* path);
FRAMELOG_API FlgHeader* FLGFileHeader(FlgDoc* doc);

// Opens the read-only view of a file and hands out its interface with one reference. False (and
// a null interface) when the file cannot be opened, is shorter than its header or gives a frame
// rate outside FLG_MIN_FRAME_RATE to FLG_MAX_FRAME_RATE (or not a number), or `out` is null.
FRAMELOG_API bool CreateMetaDataFile(const char16_t* path, IMetaDataFile** out);
}
