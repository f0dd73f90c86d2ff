// ClipPictureSource: makes the source picture S of one picture or video clip for one stream: the
// still (decoded once into the process's still cache, S kept on the clip under its size and
// settings revision) or the video frame (read by this stream's own decoder), shaped, with the
// clip's effect and, when the clip's "CaptionPos" is not 0, its caption drawn into it.
// It takes the clip's render mutex itself, only while it reads or keeps the clip's shared S and
// while the effect or the caption draws (they have no lock of their own): decoding and shaping
// run without it, so streams and frames made at once do not wait for each other there. Never
// called under the engine's lock.
#pragma once

#include <memory>

#include "FrameTiming.h"
#include "RenderPlan.h"
#include "SourceShaping.h"
#include "VideoFrameReader.h"

// A source picture and the generation of its content (ClipRenderState). A still's S shared with
// other streams is held by `shared`, so it stays as it is while the frame that asked for it draws
// it, after the render mutex was let go; any other picture belongs to the ClipPictureSource that
// made it and stays until its next Make.
struct SourcePicture {
    PixImage* picture = nullptr;
    std::uint64_t generation = 0;
    SharedPicture shared;
};

class ClipPictureSource {
public:
    // S at `size` for the clip's frame `frame`, its source `sourceMs` into the file (videos);
    // no picture when the source gives none (traced once).
    SourcePicture Make(const PlannedClip& clip, LONGLONG sourceMs, PictureSize size,
                       ClipFrame frame);
    // The video's frames per second (0 for a still or when unknown).
    double VideoRate(const PlannedClip& clip);

    double lastShownMs = 0.0;  // the stream time the clip was last drawn at

private:
    SourcePicture VideoPicture(const PlannedClip& clip, LONGLONG sourceMs, PictureSize size);
    SourcePicture WithCaption(const PlannedClip& clip, SourcePicture picture, ClipFrame frame);
    VideoFrameReader& Reader(const PlannedClip& clip);

    std::unique_ptr<VideoFrameReader> m_video;
    OwnedPicture m_shaped;  // a video's S
    unsigned long long m_shapedSerial = 0;
    std::uint64_t m_shapedRevision = 0;
    PictureSize m_shapedSize;
    std::uint64_t m_shapedGeneration = 0;
    OwnedPicture m_captioned;
    bool m_traced = false;
};

// What of a clip is made before it shows (on the background pool, ahead of its time), so that
// its first frame neither decodes, shapes nor lays out a caption.
struct ClipAhead {
    bool still = false;  // a picture clip's S, kept on the clip as Make will ask for it
    PictureSize sourceSize;
    bool caption = false;     // the caption's first frame, drawn once to a scratch picture
    PictureSize captionSize;  // the picture the caption will draw on
    ClipFrame firstFrame{0, 1};
};
void PrepareClipAhead(const PlannedClip& clip, const ClipAhead& ahead);

// Whether the clip's attached caption is drawn into S ("CaptionPos" not 0) rather than over the
// frame.
bool CaptionInsidePicture(const ClipSettings& settings);
// Whether the caption has a title with text.
bool CaptionShowsText(ICaptionResource* caption);
