// CTestStream: a stream for the stage tests, made in memory from generated frames or sound
// buffers. It counts its references plainly (tests use it on one thread), so a test can check
// that the stages give back every reference they took.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"

struct Yuv {
    BYTE y, u, v;
};

class CTestStream final : public IMediaStream, public CBaseObject {
public:
    // `count` planar 4:2:0 frames of width x height at `frameRate`, each pixel painted by
    // `paint(frame, x, y)`; chroma is taken from each 2 x 2 block's top-left pixel.
    static ComPtr<CTestStream> Planar(INT width, INT height, INT count, double frameRate,
                                      const std::function<Yuv(INT, INT, INT)>& paint);
    // `count` bottom-up 32-bit bitmaps, `paint(frame, x, y)` giving B, G, R, A of the pixel at
    // (x, y) counted from the top.
    static ComPtr<CTestStream> Bitmap(INT width, INT height, INT count, double frameRate,
                                      const std::function<std::uint32_t(INT, INT, INT)>& paint);
    // `count` buffers of `frames` 16-bit frames each, `value(frame, channel)` per value, the frame
    // counted from the stream's start.
    static ComPtr<CTestStream> Sound(INT sampleRate, INT channels, INT frames, INT count,
                                     const std::function<std::int16_t(INT, INT)>& value);

    ~CTestStream() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    // Records the format offered; E_NOTIMPL unless AcceptFormats was called.
    HRESULT SetFormat(INT format) override;
    // Moves to the frame or buffer that holds `seconds`; -1.0 past the end.
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

    // Presents `count` samples, cycling over the ones made, each stamped with its own time: a
    // long input from a few frames.
    void RepeatTo(std::size_t count);
    // Hands every planar frame out of one buffer that each GetSample fills again, as the engine's
    // streams do: a sample holds only until the next one is asked for.
    void ServeFromOneBuffer() { m_oneBuffer = true; }

    StreamDesc& Description() { return m_desc; }
    void AcceptFormats() { m_acceptsFormats = true; }
    INT OfferedFormat() const { return m_offeredFormat; }
    // Sample `index` as made, for a test to spoil one.
    MediaSample& Sample(std::size_t index) { return m_samples[index]; }
    // The bytes behind sample `index`, for checking that nobody wrote into them.
    const std::vector<BYTE>& Data(std::size_t index) const { return m_data[index]; }
    std::size_t Size() const { return m_length ? m_length : m_samples.size(); }

private:
    CTestStream() = default;
    double UnitsPerSecond() const;
    void Add(std::vector<BYTE> data, const MediaSample& sample);

    StreamDesc m_desc{};
    std::vector<std::vector<BYTE>> m_data;
    std::vector<MediaSample> m_samples;
    std::size_t m_index = 0;
    std::size_t m_length = 0;  // 0: as many as were made
    bool m_acceptsFormats = false;
    INT m_offeredFormat = 0;
    bool m_oneBuffer = false;
    std::vector<BYTE> m_served;  // the one buffer's bytes
    MediaSample m_servedSample{};
};
