// Byte streams over memory: CMemoryReader reads bytes held by the caller, CMemoryWriter gathers
// what is written. They let the view and the document read and write a frame metadata file that
// is already in memory exactly as they do a file on disk (the fuzz targets use them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FileReader.h"
#include "FileWriter.h"

class CMemoryReader final : public CByteStreamReader {
public:
    // The bytes must outlive the reader.
    explicit CMemoryReader(std::string_view bytes) : m_bytes(bytes) {}

    bool IsOpen() const override { return true; }
    bool ReadByte(std::uint8_t* byte) override;
    std::uint32_t ReadBytes(void* destination, std::uint32_t n) override;
    bool SkipBytes(std::int64_t distance) override;
    bool SeekTo(std::uint64_t position) override;
    std::uint64_t GetFileSize() const override { return m_bytes.size(); }
    std::uint64_t Tell() const override { return m_position; }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

class CMemoryWriter final : public CByteStreamWriter {
public:
    bool WriteBytes(const void* source, std::uint32_t n) override;
    bool PutByte(std::uint8_t byte) override;
    bool Flush() override { return true; }

    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};
