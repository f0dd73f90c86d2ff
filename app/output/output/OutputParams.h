// TOutputParams: the output page's encoder parameters and sizes. It fills the encoder parameter
// record (TEncParams) that the converter encodes from, for the chosen output mode, profile and
// HD or Standard choice, and answers the bit rates, the size estimate, the disk space an output
// needs, the size texts of the page's labels and the disc gauge of the DVD tab.
//
// The output page (and the render tool) own one, set the choices the page shows before each
// call, and forward their operations to it; nothing here reads windows or settings. The
// profiles are the choosers' (see ProfileCatalogue.h); a null profile means none is chosen.
//
//   TOutputParams params;
//   params.OutputType = otFile;
//   params.FileProfile = chosen;
//   if (params.FillEncParams()) converter->SetEncParams(&params.EncParams);
#pragma once

#include <QSize>
#include <QString>
#include <cstdint>

#include "factorion/EncParams.h"

class TProfileItem;

// The output modes (the output record's output type) and the page's tabs, in the same order.
enum TOutputType : std::int32_t { otFile = 0, otYouTube = 1, otDVD = 2, otDevice = 3 };

// The HD or Standard choice of a tab (the records' VideoType).
enum TVideoQuality : std::int32_t { vqHD = 0, vqStandard = 1 };

// The ids of the shipped Local Files profiles whose bit rates differ from the table. Ids, not
// display names, so that a translated name keeps the rates.
inline constexpr std::int32_t kProfileIdAVI = 3;
inline constexpr std::int32_t kProfileIdWMV = 4;

// What the free-space check found for one output file.
struct TSpaceCheck {
    bool Enough = false;
    // Bytes the output needs (NeededSpace).
    std::int64_t Need = 0;
    // Bytes available on the output folder's file system plus the size of the file the output
    // replaces; -1 when the space cannot be told (a relative path, a failing file system).
    std::int64_t Free = -1;
    // The mount point of the file system holding the output folder; empty when unknown.
    QString Drive;
};

class TOutputParams {
public:
    TOutputParams();

    // The choices the page shows. Values outside a table count as its first entry.
    std::int32_t OutputType = otFile;
    // The tab shown now (numbered as the output types).
    std::int32_t ActiveTab = otFile;
    // The HD or Standard button of the Local Files, video-site and device tabs.
    std::int32_t FileQuality = vqHD;
    std::int32_t SiteQuality = vqHD;
    std::int32_t DeviceQuality = vqHD;
    // The profiles chosen in the Local Files and device choosers, or null.
    const TProfileItem* FileProfile = nullptr;
    const TProfileItem* DeviceProfile = nullptr;
    // The DVD record's choices: TV standard (0 NTSC, 1 PAL), quality (0 high, 1 medium, 2 low)
    // and disc (0 D5, 1 D9).
    std::int32_t TVStandard = 0;
    std::int32_t DVDQuality = 0;
    std::int32_t DVDType = 0;
    // The bytes free on the file system of a folder (GetDriveFreeSpace; tests put their own).
    std::int64_t (*DriveFreeSpace)(const QString& folder);

    // The page's record.
    TEncParams EncParams;

    // Zero except source format "YV12", 12 source bits per pixel and 16 bits per sample.
    void InitEncParams();
    // Fills the record for the current output mode. A file or device output without a chosen
    // profile has no codec or container to write: the record is left as it was and the answer
    // is false.
    bool FillEncParams() { return FillEncParams(EncParams); }
    bool FillEncParams(TEncParams& record) const;
    // Whether an output can be made with the current choices (the page enables its create
    // button by it): a file or device output needs a chosen profile.
    bool CanCreateOutput() const;

    // Whether the mode's chosen profile makes a sound file: a Local Files or device profile
    // without a video encoder (the MP3 profile). Such an output has no picture: no video bit
    // rate and no picture size.
    bool IsSoundOnly() const;

    // The bit-rate table for the current mode and that mode's HD or Standard button; 0 for DVD.
    // A sound file has no video bit rate.
    std::int32_t GetVideoBitrate() const;
    std::int32_t GetAudioBitrate() const;
    // The DVD quality rate of the DVD record's quality.
    std::int32_t GetDVDBitrate() const;

    // The output's size in bytes for a project of that many seconds.
    std::int64_t EstimateSize(double seconds) const;
    std::int64_t EstimateDVDSize(double seconds) const;
    // The estimate, doubled for DVD output and MPEG video; the estimate and the result are
    // written to the log in whole 1024-based megabytes.
    std::int64_t NeededSpace(double seconds) const;

    // A size in megabytes of the divisor's base (1000 or 1024) as "29.5 MB" or "1.46 GB". On the
    // Local Files tab the value is first scaled by the chosen profile's container factor.
    QString FormatSizeText(std::int32_t divisor, double value) const;

    // Whether the record's video codec is an MPEG one.
    bool IsMpegCodec() const { return IsMpegCodec(EncParams.VideoCodec); }
    static bool IsMpegCodec(std::uint32_t videoCodec);

    // The picture size of a quality choice and its label ("1280 x 720", "640 x 360").
    static QSize PictureSize(std::int32_t quality);
    static QString ResolutionText(std::int32_t quality);
    // The resolution label of the current mode's tab; empty for a sound file.
    QString PictureSizeText() const;
    // The size the project is rendered at for the filled record: its picture size, for DVD
    // 854 x 484.
    QSize RenderSize() const;
    // The size label of the Local Files and device tabs.
    QString SizeText(double seconds) const;
    // The DVD tab: the estimate in 1000-based megabytes for the gauge, the disc's capacity in
    // those megabytes, and the capacity label "<estimate>/<capacity>".
    std::int64_t GaugeMegabytes(double seconds) const;
    std::int32_t DiscMegabytes() const;
    QString CapacityText(double seconds) const;

    // The space check before an output to `outputFile`: passes when the needed space is below
    // the space free on the output folder's file system plus the size of the file it replaces.
    TSpaceCheck CheckSpace(const QString& outputFile, double seconds) const;
    // The warning of a failed check: not enough room in the temporary folder (video site) or
    // in the output folder, then the needed size, the mount point and the free size.
    QString SpaceWarning(const TSpaceCheck& check) const;
    // The free space label of a folder ("INF_Available" with the size).
    QString AvailableText(const QString& folder) const;

private:
    std::int32_t Quality() const;
    const TProfileItem* ModeProfile() const;
};
