// A seekable IStream over bytes it owns, for the GDI+ tests and fuzzers.
#pragma once

#include "win/stream.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace gdiplustest {

// A seekable stream over bytes it owns.
class MemoryStream : public IStream {
public:
    // The position starts at 0, so a stream built over bytes is read from its first one, while a
    // default one is empty and grows as it is written.
    explicit MemoryStream(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    const QByteArray& Bytes() const { return bytes_; }
    ULONGLONG Position() const { return position_; }

    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    // Reaching 0 frees nothing: the object belongs to whoever declared it, and the count starts at
    // 1 for that owner.
    ULONG Release() override { return --references_; }
    // A short read still returns S_OK, so the caller learns of the end from *read: with 10 bytes
    // and position 8, asking for 4 moves 2. A position past the end gives 0 rather than a wrapped
    // unsigned difference.
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        const ULONGLONG available =
            position_ < ULONGLONG(bytes_.size()) ? ULONGLONG(bytes_.size()) - position_ : 0;
        const ULONG moved = ULONG(std::min<ULONGLONG>(count, available));
        if (moved > 0) std::memcpy(buffer, bytes_.constData() + position_, moved);
        position_ += moved;
        if (read) *read = moved;
        return S_OK;
    }
    // Overwrites in place and grows the bytes when the write passes their end: 4 bytes written at
    // position 8 of 10 make 12.
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        if (position_ + count > ULONGLONG(bytes_.size()))
            bytes_.resize(qsizetype(position_ + count));
        std::memcpy(bytes_.data() + position_, buffer, count);
        position_ += count;
        if (written) *written = count;
        return S_OK;
    }
    // An origin that is neither STREAM_SEEK_SET nor STREAM_SEEK_CUR counts from the end. A target
    // below 0 is refused with the position unchanged; one past the end is accepted.
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        const LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                              : origin == STREAM_SEEK_CUR ? LONGLONG(position_)
                                                          : LONGLONG(bytes_.size());
        if (base + move < 0) return STG_E_INVALIDFUNCTION;
        position_ = ULONGLONG(base + move);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG size) override {
        bytes_.resize(qsizetype(size));
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    QByteArray bytes_;
    ULONGLONG position_ = 0;
    ULONG references_ = 1;
};

}  // namespace gdiplustest
