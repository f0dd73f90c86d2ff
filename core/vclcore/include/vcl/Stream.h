// The VCL's streams: TStream (read, write, 64-bit seek, size and position, the raising
// ReadBuffer/WriteBuffer and CopyFrom), THandleStream over a file descriptor it does not own,
// TCustomMemoryStream over a block of memory and TMemoryStream, which owns and grows its block.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Object.h"

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
public:
    // Read and Write move at most `count` bytes and answer how many they moved (0 for a
    // negative count).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    // The size through Seek: current, end, then back.
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t size);

    // Exactly `count` bytes, else EReadError "Stream read error" / EWriteError "Stream write
    // error".
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteBuffer(const void* buffer, std::int64_t count);
    // Copies `count` bytes from the source's position; 0 copies the whole source from its start.
    // Answers the bytes copied.
    std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// Reads, writes, seeks and sizes through a file descriptor; the owner closes it.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : m_handle(handle) {}

    int Handle() const { return m_handle; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Raises EStreamError with the system's message when the file cannot take the size.
    void SetSize(std::int64_t size) override;

protected:
    int m_handle;
};

// Reads and seeks a block of memory it is given; the position may be put past the end, where
// reads give nothing.
class TCustomMemoryStream : public TStream {
public:
    const void* Memory() const { return m_memory; }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return m_size; }
    void SaveToStream(TStream& stream);

protected:
    void SetPointer(void* memory, std::int64_t size);
    std::int64_t m_position = 0;

private:
    void* m_memory = nullptr;
    std::int64_t m_size = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    // Writes at the position, growing the block; a write past the end leaves zeros between.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    void SetSize(std::int64_t size) override;
    void Clear() { SetSize(0); }
    // Replaces the contents with the whole of `stream`.
    void LoadFromStream(TStream& stream);
    void* Memory() { return m_bytes.data(); }

private:
    std::vector<unsigned char> m_bytes;
};
