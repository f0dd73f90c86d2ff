/*
 * Opens or creates a file as a handle stream and closes the handle on destruction. A failed open
 * becomes an exception that carries the full path and the system's reason.
 */
#include "kqcontrols/WideFileStream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kqcontrols/WideFileUtils.h"
#include "vcl/Exceptions.h"

namespace {

int OpenOrRaise(const QString& path, std::uint32_t mode) {
    // Only the exact value fmCreate creates; any other mode goes on with its access and sharing
    // bits.
    const int handle = mode == fmCreate ? WideFileCreate(path) : WideFileOpen(path, mode);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    // The reason is read first, because expanding the path makes further calls that may change
    // errno.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    const QString full = WideExpandFileName(path);
    if (mode == fmCreate)
        throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {full, reason}));
    throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {full, reason}));
}

}  // namespace

TWideFileStream::TWideFileStream(const QString& path, std::uint32_t mode)
    : THandleStream(OpenOrRaise(path, mode)), m_fileName(path) {}

TWideFileStream::TWideFileStream(const QString& path, std::uint32_t mode, std::uint32_t)
    : TWideFileStream(path, mode) {}

TWideFileStream::~TWideFileStream() {
    if (m_handle != INVALID_HANDLE_VALUE && m_handle != 0) ::close(m_handle);
}
