// TAnsiStringStream: a stream over an 8-bit string (HTTP bodies, XML text held as UTF-8). The
// string is the stream's whole content; a write cuts what stood after the written block, seeks
// are clamped to the string, and nothing raises for positions.
#pragma once

#include <QByteArray>
#include <cstdint>

#include "vcl/Stream.h"

class TAnsiStringStream : public TStream {
public:
    explicit TAnsiStringStream(QByteArray data = {}) : m_data(std::move(data)) {}

    const QByteArray& DataString() const { return m_data; }

    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Sets the length to position + count, then writes the bytes there.
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // Origin 2 counts the offset back from the end; the result is clamped to 0..length. Any
    // other origin only clamps.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t size) override;

private:
    QByteArray m_data;
    std::int64_t m_position = 0;
};
