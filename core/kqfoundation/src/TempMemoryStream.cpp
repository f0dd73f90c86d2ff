/*
 * Presents the caller's memory as a stream for reading: a negative size counts as 0, and Write
 * raises EStreamError.
 */
#include "kqcontrols/TempMemoryStream.h"

#include "vcl/Exceptions.h"

TTempMemoryStream::TTempMemoryStream(const void* memory, std::int64_t size) {
    // Only read from, never written through.
    SetPointer(const_cast<void*>(memory), size < 0 ? 0 : size);
}

std::int64_t TTempMemoryStream::Write(const void*, std::int64_t) {
    throw EStreamError(QStringLiteral("not support write."));
}
