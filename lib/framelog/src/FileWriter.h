// Buffered byte streams into files, used for one save each: CByteStreamWriter is the writing
// side, CFileWriter its file implementation. The bytes go through a win::ReplacementFile, so the
// file is written under a temporary name in the same folder and put in place only when everything
// was written: a failed save leaves the previous file intact, and the saved file keeps the old
// one's permissions, owner and group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/filecontents.h"

class CByteStreamWriter {
public:
    virtual ~CByteStreamWriter() = default;
    virtual bool WriteBytes(const void* source, std::uint32_t n) = 0;
    virtual bool PutByte(std::uint8_t byte) = 0;
    virtual bool Flush() = 0;
};

class CFileWriter final : public CByteStreamWriter {
public:
    static constexpr std::size_t kBufferSize = 1 << 20;

    explicit CFileWriter(const std::u16string& path);
    // Closes as Close does when that was not done.
    ~CFileWriter() override;
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    bool IsOpen() const { return m_open; }
    bool WriteBytes(const void* source, std::uint32_t n) override;
    bool PutByte(std::uint8_t byte) override;
    bool Flush() override;
    // Writes what is buffered and puts the file in place. True when every byte written so far
    // reached the file; otherwise the target is untouched.
    bool Close();

private:
    // Sends bytes to the replacement; once a send failed, every later one fails too.
    bool Send(const void* source, std::size_t n);

    win::ReplacementFile m_file;
    bool m_open = false;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_buffered = 0;
};
