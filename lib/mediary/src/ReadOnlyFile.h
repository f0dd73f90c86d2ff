// ReadOnlyFile: a file opened for reading by its UTF-16 path, read at given offsets, closed when
// the object goes. Opening never waits (a FIFO or a device opens without blocking and then is no
// regular file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::u16string& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size of a regular file; false when the file did not open or is no regular file.
    bool RegularFileSize(std::uint64_t& size) const;
    // Reads exactly `count` bytes from `offset`; false on an error or at the end of the file.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;

private:
    int m_fd;
};
