/*
 * Turns a profile name or a file extension into a filled encoder record. The functions share one
 * constant table: ProfileForFile maps a path to a row's name, ProfileRecord finds the row of that
 * name and fills a zeroed record from it, and ProfileNames joins the names. Video bit rates are
 * scaled from a reference picture, except in rows with a TV norm, which keep theirs as it stands.
 * An unknown name or extension gives an empty result, not a default profile.
 */
#include "RenderProfiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace quellaryrender {
namespace {

// Bit rates for a 1280 x 720 picture at 25 frames per second; other sizes and rates scale them.
constexpr double kReferencePixelRate = 1280.0 * 720.0 * 25.0;
constexpr double kMaxVideoBitrate = 100e6;

struct Profile {
    const char* name;
    const char* extensions;  // space-separated, with their dots
    DWORD container;
    DWORD video;
    DWORD audio;
    int referenceBitrate;  // video bits per second at the reference pixel rate; 0: the check's
    int sampleRate;
    int audioBitrate;
    int norm;  // ENC_NORM_* for DVD, else 0
};

// Order matters: ProfileForFile takes the first row that lists an extension, and ProfileNames
// prints the rows in this order.
constexpr std::array kProfiles{
    Profile{"mp4", ".mp4 .m4v", MakeFourCC("AVC "), MakeFourCC("H264"), MakeFourCC("AAC "), 4000000,
            44100, 160000, 0},
    Profile{"mov", ".mov", MakeFourCC("MOV "), MakeFourCC("H264"), MakeFourCC("AAC "), 4000000,
            44100, 160000, 0},
    Profile{"avi", ".avi", MakeFourCC("AVI "), MakeFourCC("XVID"), MakeFourCC("MP3 "), 5000000,
            44100, 192000, 0},
    Profile{"wmv", ".wmv .asf", MakeFourCC("WMV "), MakeFourCC("WMV2"), MakeFourCC("WMA2"), 5000000,
            44100, 128000, 0},
    Profile{"mpeg", ".mpg .mpeg", MakeFourCC("MPG "), MakeFourCC("MP2V"), MakeFourCC("MP2 "),
            6000000, 48000, 224000, 0},
    Profile{"mp3", ".mp3", MakeFourCC("MP3 "), FOURCC_NONE, MakeFourCC("MP3 "), 0, 44100, 192000,
            0},
    // DVD: the check forces the picture size, rate, aspect and peak rate of the standard. Chosen
    // by name only: no extension tells the TV standard.
    Profile{"dvd-ntsc", "", MakeFourCC("mpg2"), MakeFourCC("MP2V"), MakeFourCC("AC3 "), 6000000,
            48000, 192000, ENC_NORM_NTSC},
    Profile{"dvd-pal", "", MakeFourCC("mpg2"), MakeFourCC("MP2V"), MakeFourCC("AC3 "), 6000000,
            48000, 192000, ENC_NORM_PAL},
};

const Profile* FindProfile(std::string_view name) {
    for (const Profile& profile : kProfiles)
        if (name == profile.name) return &profile;
    return nullptr;
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Compares whole words, so ".mp" does not match ".mp4 .m4v". An empty list matches nothing, which
// keeps the DVD rows out of the search by extension.
bool ListsExtension(const char* extensions, const std::string& extension) {
    std::string_view rest = extensions;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, end) == extension) return true;
        // The last word has no space after it; without the min, end + 1 would pass the end of the
        // view, which remove_prefix does not allow.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

}  // namespace

std::optional<TEncParams> ProfileRecord(std::string_view name, const OutputShape& shape) {
    const Profile* profile = FindProfile(name);
    if (!profile) return std::nullopt;
    TEncParams params;
    std::memset(&params, 0, sizeof params);
    params.Container = profile->container;
    params.VideoCodec = profile->video;
    params.AudioCodec = profile->audio;
    params.SampleRate = profile->sampleRate;
    params.Channels = 2;
    params.AudioBitrate = profile->audioBitrate;
    params.BitsPerSample = 16;
    params.Norm = profile->norm;
    if (profile->norm != 0) params.VideoCode = ENC_VIDEO_CODE_DVD;
    // A sound-only profile leaves size, frame rate and video bit rate at zero.
    if (profile->video == FOURCC_NONE) return params;
    params.Width = shape.width;
    params.Height = shape.height;
    if (profile->norm != 0) {  // the check sets the standard's size and rate
        params.VideoBitrate = profile->referenceBitrate;
        return params;
    }
    params.FrameRate = shape.frameRate;
    // A rate of 0 stays 0 in the record, but the bit rate still needs one, so 25 stands in for it
    // here.
    const double rate = shape.frameRate > 0.0 ? shape.frameRate : 25.0;
    // Computed in double, so large sizes cannot overflow an int. For mp4 at 1920 x 1080 and 50
    // frames, the pixel rate is 4.5 times the reference, giving 18000000 bits per second.
    const double pixelRate = double(shape.width) * shape.height * rate;
    params.VideoBitrate = static_cast<INT>(
        std::min(profile->referenceBitrate * pixelRate / kReferencePixelRate, kMaxVideoBitrate));
    return params;
}

std::string ProfileForFile(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "a.b/film" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    const std::string extension = LowerCase(path.substr(dot));
    for (const Profile& profile : kProfiles)
        if (ListsExtension(profile.extensions, extension)) return profile.name;
    return {};
}

std::string ProfileNames() {
    std::string names;
    for (const Profile& profile : kProfiles) {
        if (!names.empty()) names += '|';
        names += profile.name;
    }
    return names;
}

}  // namespace quellaryrender
