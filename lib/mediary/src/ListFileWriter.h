// CListFileWriter: writes the media list file entry by entry, each entry's text as its resource
// gives it, into a replacement of the file (win/filecontents.h) that takes the old file's place
// only when whole. The file is the one the XML handle writes for a document of those entries, in
// UTF-8: the text around and between the entries is read off the handle's own documents. Written
// piece by piece, a list of many entries is never held in memory whole, neither as the handle's
// document nor as the file's bytes.
#pragma once

#include <string>
#include <string_view>

#include "win/filecontents.h"

class CListFileWriter {
public:
    // Starts the replacement of `file`. Returns 0 or the error number.
    int Open(const std::string& file);
    // Appends an entry (a ResourceItem element), white space around it left out. Returns 0 or
    // the error number; after a failure every call fails.
    int Add(std::u16string_view entry);
    // Writes the end of the list and puts the file in its place. Returns 0 or the error number.
    int Commit();

private:
    int Write(std::u16string_view text);

    win::ReplacementFile m_file;
    std::string m_bytes;  // the piece being written, its memory kept for the next
    bool m_anyEntry = false;
};
