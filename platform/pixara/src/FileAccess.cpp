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

bool ReadPictureFileStart(const std::string& path, std::size_t count, std::vector<BYTE>& bytes) {
    bytes.clear();
    // Opened without blocking, so that a FIFO named like a picture never holds the caller.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    struct stat info {};
    bool read = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    if (read) {
        bytes.resize(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t step = ::read(file, bytes.data() + got, count - got);
            if (step < 0 && errno == EINTR) continue;
            if (step <= 0) break;
            got += std::size_t(step);
        }
        bytes.resize(got);
    }
    ::close(file);
    return read;
}

bool ReplacePictureFile(const std::string& path, const std::vector<BYTE>& bytes) {
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return win::ReplaceFileContents(path, contents) == 0;
}
