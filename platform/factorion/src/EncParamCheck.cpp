/*
 * Corrects a parameter record in place, first the video fields and then the audio fields, each by
 * the table entry its code finds. Whether the record is for a DVD is decided once and overrides
 * size, frame rate, sample rate and channels. Order matters throughout: bit rates are derived
 * last, from dimensions, rates and channels that are already corrected. The frame rate's fraction
 * is worked out separately and relies on the same NTSC rates that the correction snaps to.
 */
#include "EncParamCheck.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "EncoderCodes.h"

namespace {

constexpr double kNtscFamily[] = {24000.0 / 1001.0, 30000.0 / 1001.0, 60000.0 / 1001.0};
constexpr double kNtscSnapDistance = 0.01;
constexpr double kMpegRates[] = {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0, 50.0,
                                 60000.0 / 1001.0, 60.0};
// Used when no video bit rate is given: 1280 x 720 at 25 frames per second gives 2304000 bit/s.
constexpr double kBitsPerPixelPerFrame = 0.1;
constexpr double kMaxBitrate = std::numeric_limits<INT>::max();

// Audio bit rates in kbit/s that each coding allows.
constexpr INT kAc3Rates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                             192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr INT kMp3Rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr INT kMp2Rates[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr INT kDefaultAudioBitrate = 128000;
constexpr INT kDefaultSampleRate = 44100;
constexpr INT kMinSampleRate = 8000;
constexpr INT kMaxSampleRate = 192000;

struct DvdStandard {
    INT height;
    double frameRate;
    INT gopSize;
};
constexpr DvdStandard kDvdNtsc{480, 30000.0 / 1001.0, 18};
constexpr DvdStandard kDvdPal{576, 25.0, 15};
constexpr INT kDvdWidth = 720;
constexpr INT kDvdMaxVideoBitrate = 9600000;
constexpr INT kDvdSampleRate = 48000;

// The candidates must not be empty, as the found element is dereferenced unchecked. On a tie the
// earlier one wins.
template <class Value>
Value Nearest(std::span<const Value> candidates, double wanted) {
    return *std::min_element(candidates.begin(), candidates.end(), [&](Value a, Value b) {
        return std::abs(a - wanted) < std::abs(b - wanted);
    });
}

// Either the container or the video code is enough to make the record a DVD.
bool IsDvd(const TEncParams& params) {
    return UpperCaseCode(params.Container) == MakeFourCC("MPG2") ||
           params.VideoCode == ENC_VIDEO_CODE_DVD;
}

// A rate that is zero, negative or not finite becomes the norm's own rate. Rates close to an NTSC
// one take its exact value: 23.97 becomes 24000/1001, while 24.0 is 0.024 away and stays. MPEG-1
// and MPEG-2 then take the nearest rate in kMpegRates, so 15 ends as 24000/1001.
double CorrectedFrameRate(double rate, INT norm, VideoFamily family) {
    if (!std::isfinite(rate) || rate <= 0.0) rate = norm == ENC_NORM_PAL ? 25.0 : 30000.0 / 1001.0;
    rate = std::min(rate, ENC_MAX_FRAME_RATE);
    for (double ntsc : kNtscFamily)
        if (std::abs(rate - ntsc) < kNtscSnapDistance) rate = ntsc;
    if (family != VideoFamily::Other) rate = Nearest<double>(kMpegRates, rate);
    return rate;
}

INT CorrectedSide(INT side) {
    // Clearing the lowest bit rounds an odd side down, 721 to 720, because 4:2:0 chroma covers
    // pixels in pairs.
    return std::clamp(side, ENC_MIN_SIDE, ENC_MAX_SIDE) & ~1;
}

void ForceDvdVideo(TEncParams& params) {
    // Without a stated norm the frame rate decides: anything less than 0.5 away from 25 is PAL,
    // and everything else, 24 included, is NTSC.
    const bool pal = params.Norm == ENC_NORM_PAL ||
                     (params.Norm != ENC_NORM_NTSC && std::abs(params.FrameRate - 25.0) < 0.5);
    const DvdStandard& standard = pal ? kDvdPal : kDvdNtsc;
    params.Width = kDvdWidth;
    params.Height = standard.height;
    params.FrameRate = standard.frameRate;
    params.AspectX = 16;
    params.AspectY = 9;
    params.GopSize = standard.gopSize;
    params.MaxVideoBitrate = kDvdMaxVideoBitrate;
}

void CorrectVideo(TEncParams& params, VideoFamily family, bool dvd) {
    params.Width = CorrectedSide(params.Width);
    params.Height = CorrectedSide(params.Height);
    params.FrameRate = CorrectedFrameRate(params.FrameRate, params.Norm, family);
    // Must come before the bit rate is estimated and capped below, since it replaces the size, the
    // frame rate and the maximum those steps use.
    if (dvd) ForceDvdVideo(params);
    if (params.VideoBitrate <= 0) {
        const double bits =
            double(params.Width) * params.Height * params.FrameRate * kBitsPerPixelPerFrame;
        params.VideoBitrate = INT(std::min<double>(std::lround(bits), kMaxBitrate));
    }
    // A maximum of zero or less means no cap.
    if (params.MaxVideoBitrate > 0)
        params.VideoBitrate = std::min(params.VideoBitrate, params.MaxVideoBitrate);
    // A DVD holds its rate constant: the size told before the output (and checked against the
    // disc) is the size written, also for still pictures, which the encoder would otherwise
    // write at a fraction of the rate.
    if (dvd) params.MinVideoBitrate = params.MaxVideoBitrate = params.VideoBitrate;
}

// The encoder's nearest supported rate; any rate in 8000..192000 for an encoder without a list.
INT CorrectedSampleRate(const char* encoderName, INT rate) {
    if (rate <= 0) rate = kDefaultSampleRate;
    rate = std::clamp(rate, kMinSampleRate, kMaxSampleRate);
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    // An encoder that is not found is treated like one without a list, so the clamped rate stands.
    if (!encoder || !encoder->supported_samplerates) return rate;
    const int* supported = encoder->supported_samplerates;
    // The list ends with a zero, which is not a rate and must stay out of the candidates.
    std::size_t count = 0;
    while (supported[count]) ++count;
    return Nearest<int>(std::span(supported, count), rate);
}

INT CorrectedAudioBitrate(DWORD code, const TEncParams& params) {
    const DWORD upper = UpperCaseCode(code);
    std::span<const INT> legal;
    if (upper == MakeFourCC("AC3 ")) legal = kAc3Rates;
    if (upper == MakeFourCC("MP3 ") || upper == MakeFourCC("LAME")) legal = kMp3Rates;
    if (upper == MakeFourCC("MP2 ")) legal = kMp2Rates;
    // PCM's rate follows from its format and any wanted rate is ignored: 44100 Hz in stereo gives
    // 44100 * 2 * 16 = 1411200 bit/s.
    if (upper == MakeFourCC("PCM ")) return params.SampleRate * params.Channels * 16;
    const INT wanted = params.AudioBitrate > 0 ? params.AudioBitrate : kDefaultAudioBitrate;
    if (legal.empty()) return wanted;
    // The tables are in kbit/s, the record in bit/s: 100000 for AC3 is compared as 100 and becomes
    // 96000.
    return Nearest<INT>(legal, wanted / 1000.0) * 1000;
}

void CorrectAudio(TEncParams& params, const AudioCodecEntry& codec, bool dvd) {
    // Sample rate and channels come first because the PCM bit rate is computed from them. Even the
    // DVD's 48000 goes through the encoder's list.
    params.SampleRate =
        CorrectedSampleRate(codec.encoder, dvd ? kDvdSampleRate : params.SampleRate);
    params.Channels = dvd ? 2 : std::clamp(params.Channels, 1, 2);
    params.AudioBitrate = CorrectedAudioBitrate(params.AudioCodec, params);
}

}  // namespace

bool CorrectEncParams(TEncParams& params) {
    // The copy is compared byte by byte at the end, so filling in the fixed source fields below
    // also counts as a change.
    const TEncParams before = params;
    params.SourceFormat = MakeFourCC("YV12");
    params.SourceBits = 12;
    params.BitsPerSample = 16;
    const bool dvd = IsDvd(params);
    // A code without a table entry leaves its half of the record uncorrected.
    if (const VideoCodecEntry* video = FindVideoCodec(params.VideoCodec))
        CorrectVideo(params, video->family, dvd);
    if (const AudioCodecEntry* audio = FindAudioCodec(params.AudioCodec))
        CorrectAudio(params, *audio, dvd);
    return std::memcmp(&before, &params, sizeof params) != 0;
}

RateFraction FrameRateFraction(double framesPerSecond) {
    // The tolerance is far tighter than the snapping distance, so the rate should be corrected
    // first: 30000/1001 gives exactly that fraction, but a plain 29.97 gives 2997/100.
    for (double ntsc : kNtscFamily)
        if (std::abs(framesPerSecond - ntsc) < 1e-6) return {int(std::lround(ntsc * 1001.0)), 1001};
    const AVRational fraction = av_d2q(framesPerSecond, 100000);
    return {fraction.num, fraction.den};
}
