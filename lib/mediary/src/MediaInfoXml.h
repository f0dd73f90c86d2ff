// The MediaInfo element of a media-list entry: the complete media information of a probed file
// (container, programs, video and audio streams with their format blocks, sub-picture streams),
// so that a listed file can be shown again without probing it.
//
// Writing walks any IMediaInfo (the stream factory's or a restored one). Reading fills a
// StoredMediaInfo, which owns the record and its arrays until a CMediaInfo has taken its copy.
// Counts in the file never size anything: a list holds the elements that are really there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/media/MediaInfoInterfaces.h"
#include "base/media/MediaInfoRecords.h"

// One program record with the arrays it points to.
struct StoredProgram {
    ProgramInfoRecord record{};
    std::vector<StreamDesc> video;
    std::vector<StreamDesc> audio;
    std::vector<SubPicStreamRecord> subPictures;
};

// A media-information record with its programs.
struct StoredMediaInfo {
    MediaInfoRecord record{};
    std::vector<StoredProgram> programs;
    std::vector<ProgramInfoRecord> programRecords;  // the linked copies Linked makes

    // The record with its counts and pointers set to the vectors (valid while they are unchanged).
    const MediaInfoRecord* Linked();
};

// The MediaInfo element of the media information: FOURCC, then, as long as the information gives
// its texts, FileName, Description, length, bit rate, scan type and the programs.
std::u16string WriteMediaInfoElement(IMediaInfo* info);

// Reads a MediaInfo element (its markup) into `stored`. E_FAIL when the text is not such an
// element, when it has no program, or when a program, stream list or stream cannot be read.
HRESULT ReadMediaInfoElement(std::u16string_view markup, StoredMediaInfo& stored);
