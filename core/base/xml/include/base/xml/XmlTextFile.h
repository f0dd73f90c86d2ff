// XmlTextFile: how the bytes of an XML file become the UTF-16 text of a CXmlDoc and back, and the
// whole-file reads and writes under CXmlDoc::ReadTextFile and CXmlDoc::WriteTextFile.
//
// Reading: a byte-order mark (EF BB BF, FF FE, FE FF) decides; else a text that opens with "<" in
// UTF-16 or UTF-32 units is read in those units; else the encoding the text declares; with
// nothing declared, UTF-8 when the bytes are valid UTF-8 (a text starting with "<" is taken as
// UTF-8 without a detection entry), else Windows-1252. NUL units are removed. Writing: the
// byte-order-mark flag of the document decides (the mark is written again), else the declared
// encoding, else UTF-8 without a mark. Every step adds its entry to the result log.
//
// Decode and Encode touch no file. ReadBytes refuses files larger than kMaxFileBytes; WriteBytes
// writes a temporary file beside the target and renames it over the target only when it is
// complete, so a failed write leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "base/xml/XmlResultLog.h"
#include "win/comlite.h"

class XmlTextFile {
public:
    static constexpr std::size_t kMaxFileBytes = 256u << 20;

    // Bytes of a file (without anything) to text; `flags` receives the byte-order-mark flag.
    static void Decode(std::string_view bytes, std::u16string& text, DWORD& flags,
                       CXmlResultLog& log);
    // Text to the bytes of its file, mark included, as `flags` and the text's declaration say.
    static void Encode(std::u16string_view text, DWORD flags, std::string& bytes,
                       CXmlResultLog& log);

    // Reads a whole file; false (with a "file_error" entry) when it cannot be read.
    static bool ReadBytes(const std::string& path, std::string& bytes, CXmlResultLog& log);
    // Replaces a file's content; false (with a "file_error" entry) when it cannot be written.
    static bool WriteBytes(const std::string& path, std::string_view bytes, CXmlResultLog& log);
};
