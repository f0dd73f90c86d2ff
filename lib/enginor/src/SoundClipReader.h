// CSoundClipReader: the sound of one clip's media file, read forward in the engine's format
// (44100 Hz stereo, as floats in -1..1). It opens the file's sound stream (Mediary's resource,
// decoded by Avkit) when made and converts it with one libswresample converter of its own (the
// library is loaded when the first converter is made). Reads
// that continue where the last one ended go on decoding; a read anywhere else seeks the source
// (a jump). Past the end of the source, and for a file without sound, reads give silence.
//
// Made and used by one stream on one thread; it calls the media libraries, so never under the
// edit service's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "base/resource/MediaFileInterfaces.h"

struct SwrContext;

class CSoundClipReader {
public:
    explicit CSoundClipReader(IAVFileResource* media);
    ~CSoundClipReader();
    CSoundClipReader(const CSoundClipReader&) = delete;
    CSoundClipReader& operator=(const CSoundClipReader&) = delete;

    // Writes `frames` stereo frames of the source, from frame `from` (44100 Hz frames from the
    // start of the file), into `out` (2 x frames floats).
    void Read(std::int64_t from, int frames, float* out);

private:
    // Moves the source to frame `from`: after it the next converted frame is that one.
    void Jump(std::int64_t from);
    // Converts the source's next buffer into m_pending; at the source's end it adds the
    // converter's last frames and marks the end.
    void Pull();
    // A converter from the source's rate and channel count; false when none can be made.
    bool PrepareConverter(INT rate, INT channels);
    void Convert(const std::uint8_t* const* input, int frames);
    void FreeConverter();
    // Drops `frames` frames of the source.
    void Skip(std::int64_t frames);
    std::int64_t PendingFrames() const;

    ComPtr<IMediaStream> m_source;
    SwrContext* m_converter = nullptr;
    INT m_sourceRate = 0;
    INT m_sourceChannels = 0;
    bool m_ended = true;
    std::int64_t m_next = 0;       // the source frame of the first pending frame
    std::vector<float> m_pending;  // converted frames not read yet, from m_pendingStart
    std::size_t m_pendingStart = 0;
};
