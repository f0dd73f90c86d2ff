#include "FileAccess.h"

#include <string_view>

#include "win/codepage.h"
#include "win/filecontents.h"

std::string PathFromWide(LPCWSTR path) {
    if (!path) return {};
    return win::Utf16ToUtf8(path);
}

bool ReadPictureFile(const std::string& path, std::string& bytes) {
    return win::ReadFileContents(path, kMaxPictureFileBytes, bytes) == 0 && !bytes.empty();
}

bool ReplacePictureFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return win::ReplaceFileContents(path, contents) == 0;
}
