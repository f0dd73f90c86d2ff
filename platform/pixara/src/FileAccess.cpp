/*
 * Turns wide paths into UTF-8 and moves picture bytes between files and memory. Whole reads and
 * replacements go through the shared helpers, with read errors translated into load codes, while
 * reading just a file's start works on its own descriptor.
 */
#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool ReadPictureFileStart(const std::string& path, std::size_t count, std::string& bytes) {
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait; the type check then runs
    // on the open descriptor, so it describes the very file being read.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    bool read = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (read) {
        bytes.resize(count);
        const ssize_t got = pread(descriptor, bytes.data(), count, 0);
        read = got >= 0;
        // Trims to what arrived: 8 bytes asked of a 5-byte file leave 5.
        bytes.resize(read ? static_cast<std::size_t>(got) : 0);
    }
    close(descriptor);
    return read;
}

int ReplacePictureFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return win::ReplaceFileContents(path, contents);
}
