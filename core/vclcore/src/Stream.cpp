/*
 * Moves bytes between callers and a file descriptor or a block of memory. Read and Write may move
 * less than asked and return the amount, while ReadBuffer, WriteBuffer and CopyFrom sit on top of
 * them and throw when the count falls short. Reading, writing and seeking share one position per
 * stream, and a memory stream may be positioned beyond its end.
 */
#include "vcl/Stream.h"

#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "vcl/Exceptions.h"

namespace {

// What CopyFrom moves at a time.
constexpr std::int64_t kCopyBlock = 61440;

// A read or write, again while a signal interrupts it; a failure moves nothing (0).
template <class Transfer>
std::int64_t RetryInterrupted(Transfer transfer) {
    ssize_t done;
    do {
        done = transfer();
    } while (done < 0 && errno == EINTR);
    return done < 0 ? 0 : done;
}

}  // namespace

// Measured by seeking to the end and back, so the position changes for a moment and must be
// restored before anyone else uses the stream.
std::int64_t TStream::Size() {
    const std::int64_t position = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::SetSize(std::int64_t) {}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
    if (count != 0 && Read(buffer, count) != count) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (count != 0 && Write(buffer, count) != count) {
        throw EWriteError(QStringLiteral("Stream write error"));
    }
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        // A count of 0 asks for the whole source from its start, wherever it was positioned.
        source.SetPosition(0);
        count = source.Size();
    }
    // The block is no larger than the copy needs: 100 bytes take a 100-byte block, while 150000 go
    // as 61440, 61440 and 27120.
    std::vector<unsigned char> block(
        static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kCopyBlock)));
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t part = std::min(left, kCopyBlock);
        source.ReadBuffer(block.data(), part);
        WriteBuffer(block.data(), part);
        left -= part;
    }
    return count;
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    return RetryInterrupted(
        [&] { return ::read(m_handle, buffer, static_cast<std::size_t>(count)); });
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    return RetryInterrupted(
        [&] { return ::write(m_handle, buffer, static_cast<std::size_t>(count)); });
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Indexed by the origin value, so the entries must stay in the order of the TSeekOrigin
    // constants; the range check below guards the index.
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < soBeginning || origin > soEnd) return -1;
    return ::lseek(m_handle, offset, kWhence[origin]);
}

void THandleStream::SetSize(std::int64_t size) {
    if (size < 0 || ::ftruncate(m_handle, size) != 0) {
        // A negative size never reaches ftruncate, so errno would hold some unrelated error;
        // EINVAL is reported instead.
        throw EStreamError(QString::fromLocal8Bit(std::strerror(size < 0 ? EINVAL : errno)));
    }
    // ftruncate leaves the file offset alone; without this a write after shrinking would start
    // past the new end.
    if (Position() > size) Seek(size, soBeginning);
}

void TCustomMemoryStream::SetPointer(void* memory, std::int64_t size) {
    m_memory = memory;
    m_size = size;
}

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
    if (m_position < 0 || count <= 0 || m_position >= m_size) return 0;
    const std::int64_t done = std::min(count, m_size - m_position);
    std::memcpy(buffer, static_cast<const unsigned char*>(m_memory) + m_position,
                static_cast<std::size_t>(done));
    m_position += done;
    return done;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    switch (origin) {
        case soBeginning:
            m_position = offset;
            break;
        case soCurrent:
            m_position += offset;
            break;
        case soEnd:
            m_position = m_size + offset;
            break;
    }
    return m_position;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    stream.WriteBuffer(m_memory, m_size);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (m_position < 0 || count <= 0) return 0;
    // Tested by subtraction because the sum itself could overflow.
    if (count > std::numeric_limits<std::int64_t>::max() - m_position) return 0;
    const std::int64_t end = m_position + count;
    if (end > static_cast<std::int64_t>(m_bytes.size())) {
        m_bytes.resize(static_cast<std::size_t>(end));
        // Growing may move the storage, so the pointer that Read uses has to be renewed along with
        // the size.
        SetPointer(m_bytes.data(), end);
    }
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
    return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
    if (size < 0) throw EStreamError(QStringLiteral("Stream size error"));
    m_bytes.resize(static_cast<std::size_t>(size));
    SetPointer(m_bytes.data(), size);
    if (m_position > size) m_position = size;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const std::int64_t size = stream.Size();
    SetSize(size);
    if (size > 0) stream.ReadBuffer(m_bytes.data(), size);
    m_position = 0;
}
