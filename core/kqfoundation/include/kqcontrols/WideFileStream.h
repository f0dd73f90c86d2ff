// TWideFileStream: a file stream opened by path (the XML documents are read and written
// through it). Mode fmCreate (0xFFFF) creates or empties the file with read and write access
// and no sharing; any other mode opens an existing file with WideFileOpen's access and sharing.
// A failure raises EFCreateError "Cannot create file "%s". %s" or EFOpenError "Cannot open file
// "%s". %s" with the expanded path and the system's message, before any handle is held.
#pragma once

#include <QString>
#include <cstdint>

#include "vcl/Stream.h"

class TWideFileStream : public THandleStream {
public:
    TWideFileStream(const QString& path, std::uint32_t mode);
    // The rights are ignored, as the system's file streams ignore them.
    TWideFileStream(const QString& path, std::uint32_t mode, std::uint32_t rights);
    ~TWideFileStream() override;

    // The path exactly as given.
    const QString& FileName() const { return m_fileName; }

private:
    QString m_fileName;
};
