#include "FileAccess.h"

#include <cerrno>
#include <string_view>

#include "pixara/Pixara.h"

#include "win/codepage.h"
#include "win/filecontents.h"

std::string PathFromWide(LPCWSTR path) {
    if (!path) return {};
    return win::Utf16ToUtf8(path);
}

INT ReadPictureFile(const std::string& path, std::string& bytes) {
    const int error = win::ReadFileContents(path, kMaxPictureFileBytes, bytes);
    if (error == EFBIG) return kPixLoadTooLarge;
    if (error != 0) return kPixLoadUnreadable;
    return bytes.empty() ? kPixLoadCutShort : kPixLoadOk;
}

bool ReplacePictureFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return win::ReplaceFileContents(path, contents) == 0;
}
