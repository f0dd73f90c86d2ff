// The stream bridges: TGPStreamAdapter (a program stream as IStream and ImageBytes) and
// TOleStream (an IStream as a program stream).
#include "kqcontrols/GPObjects.h"

#include "vcl/SysUtils.h"
#include "win/guard.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The largest block CopyTo moves at once, 1 MiB. With full reads, a count of 2500000 goes as
// 1048576, 1048576 and 402848 bytes.
constexpr std::int64_t kCopyBufferBytes = 1048576;

// Runs an adapter operation: any exception answers `failure`.
template <class Body>
HRESULT Answer(HRESULT failure, Body&& body) noexcept {
    // Callers of a COM interface see only HRESULTs, and an exception leaving this noexcept
    // function would end the program, so everything is caught here.
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace

// The stream must not be null, as its position is read at once. A stream standing at byte 100
// makes byte 100 the adapter's position 0. The count starts at 1, so the creator holds a reference
// and must release it.
TGPStreamAdapter::TGPStreamAdapter(TStream* stream, bool ownsStream)
    : m_stream(stream), m_ownsStream(ownsStream), m_origin(stream->Position()) {}

TGPStreamAdapter::~TGPStreamAdapter() {
    if (m_ownsStream) delete m_stream;
}

HRESULT TGPStreamAdapter::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The two interfaces are separate bases with different addresses, so each pointer is cast
    // before it is stored as void*. IUnknown is answered through the IStream base, which gives the
    // object one identity.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IStream) ||
        IsEqualGUID(iid, IID_ISequentialStream)) {
        *out = static_cast<IStream*>(this);
    } else if (IsEqualGUID(iid, IID_ImageBytes)) {
        *out = static_cast<ImageBytes*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TGPStreamAdapter::AddRef() {
    return ++m_references;
}

ULONG TGPStreamAdapter::Release() {
    // The result is kept in a local because the object may be gone by the return. The atomic
    // decrement lets just one caller see zero.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT TGPStreamAdapter::Read(void* buffer, ULONG count, ULONG* read) {
    if (buffer == nullptr) return STG_E_INVALIDPOINTER;
    // A short read, as at the end of the stream, still answers S_OK, so the caller has to look at
    // *read to learn how much of the buffer is filled.
    return Answer(S_FALSE, [&] {
        const std::int64_t moved = m_stream->Read(buffer, count);
        if (read) *read = ULONG(moved);
        return S_OK;
    });
}

HRESULT TGPStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written) {
    if (buffer == nullptr) return STG_E_INVALIDPOINTER;
    return Answer(STG_E_CANTSAVE, [&] {
        const std::int64_t moved = m_stream->Write(buffer, count);
        if (written) *written = ULONG(moved);
        return S_OK;
    });
}

HRESULT TGPStreamAdapter::Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) {
    if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    // Only a move from the beginning is shifted by the origin: with origin 100, a move to 10 seeks
    // the stream to 110 and reports 10. Moves from the current position or the end need no shift;
    // their origin is passed on by number, so both enumerations must number them alike.
    return Answer(STG_E_INVALIDPOINTER, [&] {
        // Positions are 64-bit all the way; the whole move is used.
        const std::int64_t position = origin == STREAM_SEEK_SET
                                          ? m_stream->Seek(move + m_origin, soBeginning)
                                          : m_stream->Seek(move, TSeekOrigin(origin));
        if (newPosition) *newPosition = ULONGLONG(position - m_origin);
        return S_OK;
    });
}

HRESULT TGPStreamAdapter::SetSize(ULONGLONG size) {
    return Answer(E_UNEXPECTED, [&] {
        // The bytes before the origin are kept and counted: size 50 with origin 100 makes the
        // stream 150 bytes long. The size is then read back, so that a stream which silently kept
        // its old length answers E_FAIL.
        const std::int64_t wanted = std::int64_t(size) + m_origin;
        m_stream->SetSize(wanted);
        return m_stream->Size() == wanted ? S_OK : E_FAIL;
    });
}

HRESULT TGPStreamAdapter::CopyTo(IStream* destination, ULONGLONG count, ULONGLONG* read,
                                 ULONGLONG* written) {
    if (destination == nullptr) return STG_E_INVALIDPOINTER;
    return Answer(E_UNEXPECTED, [&] {
        // A count of 0 gives an empty buffer, skips the loop and answers S_OK with both totals 0.
        std::vector<BYTE> buffer(std::size_t(std::min<ULONGLONG>(count, kCopyBufferBytes)));
        ULONGLONG totalRead = 0;
        ULONGLONG totalWritten = 0;
        HRESULT result = S_OK;
        while (totalRead < count && !buffer.empty()) {
            const std::int64_t want =
                std::int64_t(std::min<ULONGLONG>(count - totalRead, buffer.size()));
            const std::int64_t got = m_stream->Read(buffer.data(), want);
            // The end of the source is no error: a count larger than what is left copies the rest
            // and answers S_OK, and only *read shows the difference.
            if (got <= 0) break;
            totalRead += ULONGLONG(got);
            ULONG moved = 0;
            result = destination->Write(buffer.data(), ULONG(got), &moved);
            totalWritten += moved;
            // A destination that takes fewer bytes than offered without reporting an error is
            // treated as a failure; going on would leave a gap in the copy.
            if (result == S_OK && moved < ULONG(got)) result = E_FAIL;
            if (result != S_OK) break;
        }
        // The totals are also filled in after a failed write, so the caller can see how far the
        // copy came.
        if (read) *read = totalRead;
        if (written) *written = totalWritten;
        return result;
    });
}

HRESULT TGPStreamAdapter::Commit(DWORD) {
    return S_OK;
}

HRESULT TGPStreamAdapter::Revert() {
    return STG_E_REVERTED;
}

HRESULT TGPStreamAdapter::LockRegion(ULONGLONG, ULONGLONG, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT TGPStreamAdapter::UnlockRegion(ULONGLONG, ULONGLONG, DWORD) {
    return STG_E_INVALIDFUNCTION;
}

HRESULT TGPStreamAdapter::Stat(STATSTG* record, DWORD) {
    if (record == nullptr) return S_OK;
    return Answer(E_UNEXPECTED, [&] {
        record->type = STGTY_STREAM;
        // Measured from the origin: 1000 bytes with origin 100 give 900. A stream now shorter than
        // the origin gives 0, since a negative difference would become a huge unsigned size.
        record->cbSize = ULONGLONG(std::max<std::int64_t>(m_stream->Size() - m_origin, 0));
        record->mtime = record->ctime = record->atime = FILETIME{0, 0};
        record->grfLocksSupported = LOCK_WRITE;
        return S_OK;
    });
}

HRESULT TGPStreamAdapter::Clone(IStream** copy) {
    // The result pointer is cleared even though the call fails, so the caller is not left with a
    // stale one.
    if (copy) *copy = nullptr;
    return E_NOTIMPL;
}

HRESULT TGPStreamAdapter::CountBytes(UINT* count) {
    if (count == nullptr) return E_POINTER;
    return Answer(E_UNEXPECTED, [&] {
        *count = UINT(m_stream->Size());
        return S_OK;
    });
}

// Hands out a copy of the bytes in a block of its own, which stays allocated until the caller
// passes it to UnlockBytes.
HRESULT TGPStreamAdapter::LockBytes(UINT count, ULONG offset, const void** buffer) {
    if (buffer == nullptr) return E_POINTER;
    return Answer(E_UNEXPECTED, [&] {
        // Only the bytes present are handed out; the rest of the block is zero.
        auto* block = static_cast<BYTE*>(std::calloc(std::max<UINT>(count, 1), 1));
        // At least one byte is requested even for a count of 0, because calloc may answer null for
        // an empty block and that would look like lack of memory here.
        if (block == nullptr) return E_OUTOFMEMORY;
        // The position is saved and put back around the read, so that a lock does not disturb a
        // caller reading through IStream in between.
        const std::int64_t position = m_stream->Position();
        m_stream->SetPosition(offset);
        m_stream->Read(block, count);
        m_stream->SetPosition(position);
        *buffer = block;
        return S_OK;
    });
}

HRESULT TGPStreamAdapter::UnlockBytes(const void* buffer, UINT, ULONG) {
    // Must stay free, to match the calloc in LockBytes. Count and offset are not needed, as the
    // block is a copy and nothing is written back.
    std::free(const_cast<void*>(buffer));
    return S_OK;
}

TOleStream::TOleStream(IStream* stream) : m_stream(stream) {
    // Holds its own reference until the destructor, so the caller may release its pointer while
    // this object lives.
    m_stream->AddRef();
}

TOleStream::~TOleStream() {
    m_stream->Release();
}

namespace {

// `what` names the failed step: "read", "written", "moved in".
void CheckResult(HRESULT result, const char* what) {
    // Only failure codes raise. S_FALSE, which a stream may answer for a short read, passes, and
    // the byte count tells the caller.
    if (FAILED(result))
        throw EStreamError(QStringLiteral("The data stream cannot be ") + QLatin1String(what));
}

}  // namespace

std::int64_t TOleStream::Read(void* buffer, std::int64_t count) {
    // Zero and negative counts end here; a negative one would otherwise turn into a huge ULONG.
    if (count <= 0) return 0;
    ULONG read = 0;
    // One call moves at most 2147483647 bytes, so a larger count comes back short and the caller
    // has to ask again for the rest.
    CheckResult(m_stream->Read(buffer, ULONG(std::min<std::int64_t>(count, 0x7FFFFFFF)), &read),
                "read");
    return read;
}

std::int64_t TOleStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0) return 0;
    ULONG written = 0;
    CheckResult(m_stream->Write(buffer, ULONG(std::min<std::int64_t>(count, 0x7FFFFFFF)), &written),
                "written");
    return written;
}

std::int64_t TOleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    ULONGLONG position = 0;
    CheckResult(m_stream->Seek(offset, DWORD(origin), &position), "moved in");
    return std::int64_t(position);
}
