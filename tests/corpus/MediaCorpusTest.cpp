// Every video and sound file of the corpus that ffmpeg decodes probes and decodes its first
// frames through the media stand-in: a video's first picture upright, of the size and brightness
// ffmpeg shows, a sound's first samples; files ffmpeg cannot decode either are refused cleanly.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "CorpusSupport.h"
#include "FileResource.h"
#include "avkit/Avkit.h"
#include "base/com/ComPtr.h"

namespace {

// Files no reader decodes, and why.
const std::map<std::string, std::string> kUndecodable = {
    {"broken-wav.wav", "a WAVE header without a valid format chunk"},
    {"small-FlashVideo.flv", "a Flash video header without any frame"},
    {"small-Mpeg4.mp4", "an MP4 box structure without any track"},
    {"small-AudioVideoInterleave.avi", "an AVI header whose one video frame holds no picture"},
    {"small-WindowsMediaVideo.wmv", "an ASF header whose one video frame holds no picture"},
    {"small-heif.heif", "a HEIF still picture, which Debian 12's FFmpeg 5.1 cannot read"},
    {"small-mp3.mp3", "a single MP3 frame header without data"},
    {"small-wav.wav", "a WAVE header without any sample"},
    {"small-webp.webp", "a lossless WebP that FFmpeg 5.1's decoder rejects (colour cache bits 0)"},
};

// Filled by two separate ffmpeg runs, so a sound file has no picture and a silent video has sound
// false. Both lacking means ffmpeg decodes nothing, which the test accepts only for the files
// listed in kUndecodable.
struct Reference {
    std::optional<corpus::Raster> picture;  // the first video frame's brightness, upright
    bool sound = false;
};

// The two scratch names are the same on every call, so each output is read back here, and only
// after its run exited with 0.
Reference ReferenceOf(const std::filesystem::path& path,
                      const testsupport::ScratchFolder& scratch) {
    Reference reference;
    const auto picture = scratch / "frame.pam";
    if (corpus::RunReference(CORPUS_FFMPEG,
                             {"-v", "error", "-i", path.string(), "-frames:v", "1", "-f",
                              "image2pipe", "-c:v", "pam", "-pix_fmt", "gray", "-"},
                             picture))
        reference.picture = corpus::ReadNetpbm(testsupport::ReadFileBytes(picture));
    // Asks for at most 0.2 seconds of mono 16-bit samples. An exit code of 0 is not enough: a run
    // that writes no bytes counts as no sound.
    const auto sound = scratch / "sound.raw";
    reference.sound = corpus::RunReference(CORPUS_FFMPEG,
                                           {"-v", "error", "-i", path.string(), "-vn", "-t", "0.2",
                                            "-f", "s16le", "-ac", "1", "-"},
                                           sound) &&
                      !testsupport::ReadFileBytes(sound).empty();
    return reference;
}

// The mean difference of the frame's luma from the reference's grey levels: ffmpeg's grey
// spans 0 to 255, video luma 16 to 235.
double LumaDifference(const PlanarFrame& frame, const corpus::Raster& reference) {
    // Reads the reference at the frame's own coordinates without a bounds check, so the caller
    // must have compared the two sizes first.
    double total = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            // Luma 16 becomes 0, 235 becomes 255 and 126 about 128. Luma outside that range, such
            // as 10 (about -7), is clamped below because the reference holds only 0 to 255. Rows
            // are yStride bytes apart, which may be more than the width.
            const double grey = (frame.y[y * frame.yStride + x] - 16) * 255.0 / 219.0;
            total += std::fabs(std::clamp(grey, 0.0, 255.0) - reference.At(x, y)[0]);
        }
    // The leading 1.0 makes the whole product a double, so width times height cannot overflow an
    // int.
    return total / (1.0 * frame.width * frame.height);
}

// A failed ASSERT leaves only this helper; the test goes on with the file's sound and the files
// after it.
void ExpectFirstFrames(const std::string& name, IMediaStream* video,
                       const corpus::Raster& reference) {
    ASSERT_NE(video, nullptr) << name << " has no video stream";
    const MediaSample* sample = video->GetSample();
    ASSERT_NE(sample, nullptr) << name;
    const PlanarFrame& frame = sample->planar;
    // A picture left on its side has width and height swapped and stops here. One left upside down
    // keeps its size and has to show in the luma difference instead.
    ASSERT_EQ(frame.width, reference.width) << name << ": not upright, or not the size";
    ASSERT_EQ(frame.height, reference.height) << name;
    const double difference = LumaDifference(frame, reference);
    std::cout << name << ": " << frame.width << " x " << frame.height << ", mean luma difference "
              << difference << "\n";
    EXPECT_LE(difference, 3.0) << name;
    // Steps over at most two more frames. Next() giving false ends the loop without a failure, so
    // a video of a single frame passes.
    for (int i = 0; i < 2 && video->Next(); ++i) EXPECT_NE(video->GetSample(), nullptr) << name;
}

// Checks only that a first sample with a positive length arrives; its values are not compared with
// ffmpeg's.
void ExpectFirstSound(const std::string& name, IMediaStream* audio) {
    ASSERT_NE(audio, nullptr) << name << " has no sound stream";
    const MediaSample* sample = audio->GetSample();
    ASSERT_NE(sample, nullptr) << name;
    EXPECT_GT(sample->sound.length, 0) << name;
    std::cout << name << ": sound, " << sample->sound.channels << " channels\n";
}

}  // namespace

TEST(MediaCorpus, VideosAndSoundsDecodeTheirFirstFramesAsFfmpegDoes) {
    SKIP_WITHOUT_CORPUS();
    testsupport::ScratchFolder scratch;
    ComPtr<IMediaStreamFactory> factory;
    ASSERT_EQ(CreateMediaStreamFactoryInstance(factory.Put()), S_OK);
    for (const auto& path : corpus::FilesOf("video")) {
        const std::string name = path.filename().string();
        const Reference reference = ReferenceOf(path, scratch);
        // Declared before the info and the streams, so it is destroyed after them at the end of
        // each round.
        testmedia::FileResource resource(path);
        ComPtr<IMediaInfo> info;
        const HRESULT probed = factory->GetMediaInfo(&resource, info.Put());
        ComPtr<IMediaStream> video, audio;
        const HRESULT opened = factory->CreateStream(&resource, audio.Put(), video.Put());
        // The list is checked in both directions: an entry that ffmpeg does decode fails the test,
        // so the list cannot go stale unnoticed.
        if (const auto refused = kUndecodable.find(name); refused != kUndecodable.end()) {
            std::cout << name << ": refused (" << refused->second << ")\n";
            EXPECT_FALSE(reference.picture || reference.sound) << name << " decodes in ffmpeg";
            // Refused cleanly: no picture and no sound, whatever the probe made of the header.
            EXPECT_TRUE(FAILED(opened) ||
                        ((!video || !video->GetSample()) && (!audio || !audio->GetSample())))
                << name << " (probe " << probed << ")";
            continue;
        }
        // A file that is not listed must give ffmpeg a picture or sound, so a new undecodable file
        // fails until it is listed with its reason.
        if (!reference.picture && !reference.sound) {
            ADD_FAILURE() << name << ": ffmpeg cannot decode it";
            continue;
        }
        EXPECT_EQ(probed, S_OK) << name;
        if (opened != S_OK) {
            ADD_FAILURE() << name << " does not open: " << opened;
            continue;
        }
        if (reference.picture) ExpectFirstFrames(name, video.Get(), *reference.picture);
        if (reference.sound) ExpectFirstSound(name, audio.Get());
    }
}
