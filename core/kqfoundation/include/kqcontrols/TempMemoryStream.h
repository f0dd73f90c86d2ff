// TTempMemoryStream: a read-only stream over memory that belongs to someone else; it never
// allocates or frees that memory and must not outlive it. Writing raises EStreamError
// "not support write." and writes nothing.
#pragma once

#include <cstdint>

#include "vcl/Stream.h"

class TTempMemoryStream : public TCustomMemoryStream {
public:
    TTempMemoryStream(const void* memory, std::int64_t size);
    std::int64_t Write(const void* buffer, std::int64_t count) override;
};
