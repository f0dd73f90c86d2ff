// MediaWriter: the converter's FFmpeg side. It opens the muxer, the encoders and the file for a
// checked TEncParams record, encodes planar 4:2:0 frames stamped with their frame index and
// 16-bit interleaved sound of any rate and channel count, and writes the trailer. The video and
// the sound may be written from two threads at once (each from one thread at a time: they share
// only the muxer, under a lock); Open and Finish run alone.
//
// Every operation answers an HRESULT and, on failure, a text naming what failed (the file, the
// code or FFmpeg's reason). After a failure the writer only closes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "EncoderCodes.h"
#include "factorion/EncParams.h"

struct AVAudioFifo;
struct AVBufferPool;
struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

class MediaWriter {
public:
    MediaWriter() = default;
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;
    // Closes the file; without Finish it has no trailer.
    ~MediaWriter();

    // Opens everything for `params` (already corrected) into `path` (UTF-8). Video is written
    // when the record has a video codec and the container takes video.
    HRESULT Open(const std::string& path, const TEncParams& params, std::u16string& error);

    bool HasVideo() const { return m_video != nullptr; }
    bool HasAudio() const { return m_audio != nullptr; }
    INT AudioRate() const;

    // A frame of the video encoder's size and format (YUV 4:2:0) for the caller to fill; it
    // belongs to the caller until handed to WriteVideo. Its pixels come from a pool of frame
    // buffers, so memory the frames before used is filled again. Null when out of memory.
    AVFrame* NewVideoFrame() const;
    // Encodes `frame` as output frame `index` and frees it.
    HRESULT WriteVideo(AVFrame* frame, std::int64_t index, std::u16string& error);
    // Whether the video encoder copies a frame's pixels when it is given it and lets go of the
    // frame without waiting for later ones (x264 does), so that a frame may wrap pixels that are
    // lent only until the encoder lets go of them.
    bool CopiesVideoFrames() const;

    // Sound frames taken so far, at AudioRate.
    std::int64_t AudioFrames() const { return m_audioFrames; }
    // Sound beyond `frames` frames at AudioRate is dropped (the output's length).
    void SetAudioLimit(std::int64_t frames) { m_audioLimit = frames; }
    // 16-bit interleaved sound, converted to the encoder's rate and channels.
    HRESULT WriteAudio(const std::int16_t* values, INT frames, INT rate, INT channels,
                       std::u16string& error);
    HRESULT WriteSilence(std::int64_t frames, std::u16string& error);

    // Makes the sound `audioFrames` frames long (silence added, what lies beyond dropped), drains
    // the encoders, writes the trailer and closes the file.
    HRESULT Finish(std::int64_t audioFrames, std::u16string& error);

private:
    // The encoder named, if installed and taken by the container, with a new context for it.
    HRESULT NewEncoder(const char* name, DWORD code, const std::u16string& kind,
                       const AVCodec*& codec, AVCodecContext*& context, std::u16string& error);
    HRESULT OpenVideo(const TEncParams& params, const VideoCodecEntry& codec,
                      std::u16string& error);
    HRESULT OpenAudio(const TEncParams& params, const AudioCodecEntry& codec,
                      std::u16string& error);
    HRESULT OpenFile(const std::string& path, const ContainerEntry& container,
                     std::u16string& error);
    HRESULT PrepareResampler(INT rate, INT channels, std::u16string& error);
    HRESULT EncodeWholeAudioFrames(std::u16string& error);
    HRESULT EncodeAudioFrame(INT frames, std::u16string& error);
    // Sends `frame` (null drains) and writes every packet the encoder gives back.
    HRESULT Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame,
                   std::u16string& error);
    void Close();

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    AVPacket* m_videoPacket = nullptr;
    AVPacket* m_audioPacket = nullptr;
    std::mutex m_muxing;  // held while a packet goes into the file
    AVFrame* m_audioFrame = nullptr;
    AVBufferPool* m_videoFrames = nullptr;  // the pixels of the frames NewVideoFrame makes
    AVAudioFifo* m_audioQueue = nullptr;
    SwrContext* m_resampler = nullptr;
    INT m_resamplerRate = 0;
    INT m_resamplerChannels = 0;
    INT m_audioFrameSize = 0;
    bool m_smallLastFrame = false;
    std::int64_t m_audioFrames = 0;  // handed to the queue
    std::int64_t m_audioLimit = INT64_MAX;
    std::int64_t m_audioPts = 0;  // handed to the encoder
    bool m_fileOpen = false;
    std::string m_path;
};
