#include "output/OutputParams.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cstring>

#include "core/Global.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ProfileCatalogue.h"
#include "vcl/SysUtils.h"

namespace {

constexpr std::int32_t kBytesPerMegabyte = 1048576;

// Bits per second by quality choice (HD, Standard).
struct TRates {
    std::int32_t video[2];
    std::int32_t audio[2];
};
constexpr TRates kFileRates{{4000000, 1500000}, {128000, 96000}};
constexpr TRates kOnlineRates{{2500000, 950000}, {128000, 96000}};
// Local Files exceptions: a WMV profile at Standard gets this much more video, an AVI profile
// these audio rates.
constexpr std::int32_t kWMVStandardExtra = 1000000;
constexpr std::int32_t kAVIAudio[2] = {192000, 128000};

// The rates of an output mode; none for DVD, which has its own.
const TRates* ModeRates(std::int32_t mode) {
    if (mode == otFile) return &kFileRates;
    if (mode == otYouTube || mode == otDevice) return &kOnlineRates;
    return nullptr;
}

// The rate column of a quality choice: Standard, or HD for anything else.
std::int32_t RateIndex(std::int32_t quality) {
    return quality == vqStandard ? vqStandard : vqHD;
}

bool IsProfile(const TProfileItem* profile, std::int32_t id) {
    return profile && profile->id == id;
}

constexpr std::int32_t kDVDRates[3] = {9112000, 7520000, 5120000};
constexpr std::int32_t kDiscMegabytes[2] = {4700, 8500};
constexpr QSize kPictureSizes[2] = {{1280, 720}, {640, 360}};
constexpr QSize kDVDRenderSize{854, 484};

// The entry of a table for an index, its first entry for an index outside it.
template <class T, std::size_t N>
const T& Entry(const T (&table)[N], std::int32_t index) {
    return index >= 0 && std::size_t(index) < N ? table[index] : table[0];
}

// At most one decimal, a half of it rounded away from zero, no trailing zero ("29", "29.5"); a
// value under 1 keeps its leading zero ("0.5": ".5" reads as a fault), and one that rounds to
// zero shows "0".
QString FormatOneDecimal(double value) {
    QString text = QString::asprintf("%.1f", value);
    if (text.endsWith(QLatin1String(".0"))) text.chop(2);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

// The size factor of a container, by the profile's file extension.
double ContainerFactor(const QString& format) {
    const QString upper = format.toUpper();
    if (upper == QLatin1String(".AVI")) return 0.995;
    if (upper == QLatin1String(".WMV")) return 0.98;
    if (upper == QLatin1String(".MOV")) return 1.03;
    return 1.0;
}

// The profile's container, codecs and converter codes; the fields it has no value for are set
// as a fresh record holds them, every other byte stays.
void CopyProfile(TEncParams& record, const TProfileItem& profile) {
    record.Container = profile.FourCC;
    record.VideoCodec = profile.VideoEncoder;
    record.FrameRate = profile.FrameRate;
    record.reserved28 = 0;
    record.reserved32 = 0;
    record.ResizeStyle = profile.ResizeStyle;
    record.Interpolation = profile.Interpolation;
    record.SourceFormat = MakeFourCC("YV12");
    record.SourceBits = 12;
    record.Formate = profile.Formate;
    record.Norm = profile.Norm;
    record.VideoCode = 0;
    record.reserved64 = 0;
    record.AudioCodec = profile.AudioEncoder;
    record.SampleRate = profile.SampleRate;
    record.Channels = profile.Channels;
    record.reserved6264 = 0;
    record.reserved6268 = 0;
    record.BitsPerSample = 16;
}

// A fresh record: zero except the YV12 source and 16-bit samples.
void InitRecord(TEncParams& record) {
    std::memset(&record, 0, sizeof record);
    record.SourceFormat = MakeFourCC("YV12");
    record.SourceBits = 12;
    record.BitsPerSample = 16;
}

// A fresh record with what the video-site and DVD outputs share: resize style 1, stereo.
void ClearRecord(TEncParams& record) {
    InitRecord(record);
    record.ResizeStyle = 1;
    record.Channels = 2;
}

// H.264 and AAC in an MP4 container at 29.97 frames per second.
void FillSiteRecord(TEncParams& record) {
    ClearRecord(record);
    record.Container = MakeFourCC("AVC ");
    record.VideoCodec = MakeFourCC("H264");
    record.FrameRate = 29.97;
    record.AudioCodec = MakeFourCC("AAC ");
    record.SampleRate = 44100;
}

// DVD-Video: MPEG-2 at the TV standard's size and rate, AC-3 sound at 128 kbit/s.
void FillDVDRecord(TEncParams& record, bool pal, std::int32_t videoBitrate) {
    ClearRecord(record);
    record.Container = MakeFourCC("mpg2");
    record.VideoCodec = MakeFourCC("MP2V");
    record.Width = 720;
    record.Height = pal ? 576 : 480;
    record.FrameRate = pal ? 25.0 : 30000.0 / 1001.0;
    record.VideoBitrate = videoBitrate;
    record.Formate = 8;
    record.Norm = pal ? ENC_NORM_PAL : ENC_NORM_NTSC;
    record.VideoCode = ENC_VIDEO_CODE_DVD;
    record.AudioCodec = MakeFourCC("AC3 ");
    record.SampleRate = 48000;
    record.AudioBitrate = 128000;
}

QString MegabytesText(std::int64_t bytes) {
    return QString::number(bytes / kBytesPerMegabyte);
}

}  // namespace

TOutputParams::TOutputParams() : DriveFreeSpace(&GetDriveFreeSpace) {
    InitEncParams();
}

void TOutputParams::InitEncParams() {
    InitRecord(EncParams);
}

std::int32_t TOutputParams::Quality() const {
    switch (OutputType) {
        case otFile:
            return FileQuality;
        case otYouTube:
            return SiteQuality;
        case otDevice:
            return DeviceQuality;
        default:
            return vqHD;
    }
}

const TProfileItem* TOutputParams::ModeProfile() const {
    switch (OutputType) {
        case otFile:
            return FileProfile;
        case otDevice:
            return DeviceProfile;
        default:
            return nullptr;
    }
}

bool TOutputParams::CanCreateOutput() const {
    if (OutputType == otFile || OutputType == otDevice) return ModeProfile() != nullptr;
    return OutputType == otYouTube || OutputType == otDVD;
}

bool TOutputParams::FillEncParams(TEncParams& record) const {
    if (!CanCreateOutput()) return false;
    if (OutputType == otDVD) {
        FillDVDRecord(record, TVStandard == 1, GetDVDBitrate());
        return true;
    }
    if (OutputType == otYouTube)
        FillSiteRecord(record);
    else
        CopyProfile(record, *ModeProfile());
    // The mode's own picture size and bit rates: a profile's are never used.
    const QSize size = PictureSize(Quality());
    record.Width = size.width();
    record.Height = size.height();
    record.VideoBitrate = GetVideoBitrate();
    record.AudioBitrate = GetAudioBitrate();
    return true;
}

bool TOutputParams::IsSoundOnly() const {
    const TProfileItem* profile = ModeProfile();
    return profile && profile->VideoEncoder == 0;
}

std::int32_t TOutputParams::GetVideoBitrate() const {
    const TRates* rates = ModeRates(OutputType);
    if (!rates || IsSoundOnly()) return 0;
    const std::int32_t quality = RateIndex(Quality());
    const bool wmv = OutputType == otFile && IsProfile(FileProfile, kProfileIdWMV);
    return rates->video[quality] + (wmv && quality == vqStandard ? kWMVStandardExtra : 0);
}

std::int32_t TOutputParams::GetAudioBitrate() const {
    const TRates* rates = ModeRates(OutputType);
    if (!rates) return 0;
    const std::int32_t quality = RateIndex(Quality());
    if (OutputType == otFile && IsProfile(FileProfile, kProfileIdAVI)) return kAVIAudio[quality];
    return rates->audio[quality];
}

std::int32_t TOutputParams::GetDVDBitrate() const {
    return Entry(kDVDRates, DVDQuality);
}

std::int64_t TOutputParams::EstimateSize(double seconds) const {
    if (OutputType == otDVD) return EstimateDVDSize(seconds);
    return Round((double(GetVideoBitrate()) + GetAudioBitrate()) * seconds / 8);
}

std::int64_t TOutputParams::EstimateDVDSize(double seconds) const {
    return Round(double(GetDVDBitrate()) * seconds / 8 * 1.024 * 1.024);
}

std::int64_t TOutputParams::NeededSpace(double seconds) const {
    std::int64_t need = EstimateSize(seconds);
    WriteLog(QStringLiteral("Output -> Video size(1024 based): ") + MegabytesText(need) +
                 QStringLiteral(" MB"),
             llInfo);
    if (OutputType == otDVD || IsMpegCodec()) need *= 2;
    WriteLog(QStringLiteral("Output -> Need Disc space(1024 based): ") + MegabytesText(need) +
                 QStringLiteral(" MB"),
             llInfo);
    return need;
}

QString TOutputParams::FormatSizeText(std::int32_t divisor, double value) const {
    if (ActiveTab == otFile && FileProfile) value *= ContainerFactor(FileProfile->Format);
    if (divisor > value) return FormatOneDecimal(value) + QStringLiteral(" MB");
    // Three decimals with the last one cut off: two decimals, not rounded again.
    QString text = QString::asprintf("%.3f", value / divisor);
    text.chop(1);
    return text + QStringLiteral(" GB");
}

bool TOutputParams::IsMpegCodec(std::uint32_t videoCodec) {
    const QString code = FourCCToStr(videoCodec);
    return SameText(code, QStringLiteral("MP2V")) || SameText(code, QStringLiteral("MP1V")) ||
           code == QLatin1String("HMP2") || code == QLatin1String("mpg1") ||
           code == QLatin1String("MP2A");
}

QSize TOutputParams::PictureSize(std::int32_t quality) {
    return Entry(kPictureSizes, quality);
}

QString TOutputParams::ResolutionText(std::int32_t quality) {
    const QSize size = PictureSize(quality);
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

QString TOutputParams::PictureSizeText() const {
    return IsSoundOnly() ? QString() : ResolutionText(Quality());
}

QSize TOutputParams::RenderSize() const {
    if (OutputType == otDVD) return kDVDRenderSize;
    return {EncParams.Width, EncParams.Height};
}

QString TOutputParams::SizeText(double seconds) const {
    return FormatSizeText(1024, double(EstimateSize(seconds)) / kBytesPerMegabyte);
}

std::int64_t TOutputParams::GaugeMegabytes(double seconds) const {
    return Round(double(EstimateDVDSize(seconds)) / 1000000);
}

std::int32_t TOutputParams::DiscMegabytes() const {
    return Entry(kDiscMegabytes, DVDType);
}

QString TOutputParams::CapacityText(double seconds) const {
    return FormatSizeText(1000, double(GaugeMegabytes(seconds))) + QLatin1Char('/') +
           FormatSizeText(1000, DiscMegabytes());
}

TSpaceCheck TOutputParams::CheckSpace(const QString& outputFile, double seconds) const {
    TSpaceCheck check;
    const QFileInfo output(outputFile);
    const qsizetype slash = outputFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? outputFile.left(slash + 1) : QString();
    check.Need = NeededSpace(seconds);
    check.Free = output.isAbsolute() ? DriveFreeSpace(folder) : -1;
    if (check.Free >= 0) {
        if (output.isFile()) check.Free += output.size();
        const QStorageInfo storage(folder);
        if (storage.isValid()) check.Drive = storage.rootPath();
    }
    check.Enough = check.Need < check.Free;
    return check;
}

QString TOutputParams::SpaceWarning(const TSpaceCheck& check) const {
    const QString key = OutputType == otYouTube ? QStringLiteral("INF_TempSpaceNotEnough")
                                                : QStringLiteral("INF_FolderSpaceNotEnough");
    const auto sizeText = [this](std::int64_t bytes) {
        return FormatSizeText(1024, double(std::max<std::int64_t>(bytes, 0)) / kBytesPerMegabyte);
    };
    return Translate(key) + QStringLiteral("\n\n") +
           FormatLangText(QStringLiteral("INF_DiskInfo"),
                          {sizeText(check.Need), check.Drive, sizeText(check.Free)});
}

QString TOutputParams::AvailableText(const QString& folder) const {
    const std::int64_t free = DriveFreeSpace(folder);
    return FormatLangText(
        QStringLiteral("INF_Available"),
        {FormatSizeText(1024, double(std::max<std::int64_t>(free, 0)) / kBytesPerMegabyte)});
}
