// Buffered byte streams over files, used for one load each: CByteStreamReader is the reading
// side, CFileReader its file implementation with a large read buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CByteStreamReader {
public:
    virtual ~CByteStreamReader() = default;
    virtual bool IsOpen() const = 0;
    // False at the end of the data or on a read error.
    virtual bool ReadByte(std::uint8_t* byte) = 0;
    // Delivers up to n bytes into `destination` (or skips them when it is null); returns the count.
    virtual std::uint32_t ReadBytes(void* destination, std::uint32_t n) = 0;
    // Moves by a distance; a target past the end fails and changes nothing.
    virtual bool SkipBytes(std::int64_t distance) = 0;
    // Moves to a position from the start; past the end fails and changes nothing.
    virtual bool SeekTo(std::uint64_t position) = 0;
    virtual std::uint64_t GetFileSize() const = 0;
    // The position of the next byte to be delivered.
    virtual std::uint64_t Tell() const = 0;
};

class CFileReader final : public CByteStreamReader {
public:
    static constexpr std::size_t kBufferSize = 0xBC000;

    explicit CFileReader(const std::u16string& path);
    ~CFileReader() override;
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    bool IsOpen() const override { return m_file != nullptr; }
    bool ReadByte(std::uint8_t* byte) override;
    std::uint32_t ReadBytes(void* destination, std::uint32_t n) override;
    bool SkipBytes(std::int64_t distance) override;
    bool SeekTo(std::uint64_t position) override;
    std::uint64_t GetFileSize() const override { return m_fileSize; }
    std::uint64_t Tell() const override { return m_filePosition - m_bufferLeft; }

private:
    bool Refill();
    bool MoveTo(std::uint64_t target);

    std::u16string m_path;
    std::vector<std::uint8_t> m_buffer;
    std::FILE* m_file = nullptr;
    std::uint64_t m_fileSize = 0;
    std::size_t m_readIndex = 0;
    std::size_t m_bufferLeft = 0;
    std::uint64_t m_filePosition = 0;  // just after the buffered data
    std::uint64_t m_totalRead = 0;
};
