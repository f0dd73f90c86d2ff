// VideoFrameReader: the frames of one video clip's file for one stream, as 32-bit pictures. It
// keeps its decoder open while the clip plays, reads forward while the time asked moves on by
// less than two seconds, and seeks only on a jump; past the end it keeps the last frame. One
// thread at a time; the decoder is a library object, so no engine lock is held around it.
#pragma once

#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "base/resource/MediaFileInterfaces.h"
#include "pixara/Pixara.h"

class VideoFrameReader {
public:
    explicit VideoFrameReader(IAVFileResource* media) : m_media(media) {}

    // The source frame nearest `ms` into the file, its last frame past its end; null when the
    // file gives no frame. Valid until the next call.
    PixImage* FrameAt(LONGLONG ms);
    // Moves on each time FrameAt gives another frame.
    unsigned long long FrameSerial() const { return m_serial; }
    // Frames per second of the file's video (0 when unknown); opens the decoder.
    double FrameRate();

private:
    bool Open();
    // The sample nearest `target` (100-ns units), read forward from the current one.
    MediaSample* ReadForwardTo(LONGLONG target);
    MediaSample* SeekTo(LONGLONG target);
    bool TakeSample(const MediaSample* sample);

    ComPtr<IAVFileResource> m_media;
    ComPtr<IMediaStream> m_stream;
    bool m_failed = false;
    double m_rate = 0.0;
    double m_lengthSeconds = 0.0;
    LONGLONG m_time = -1;  // the current frame's stamp; -1 before the first
    OwnedPicture m_picture;
    unsigned long long m_serial = 0;
};
