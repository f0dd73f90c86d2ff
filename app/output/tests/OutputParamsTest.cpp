/*
 * Tests how the output settings become an encoder record, bit rates, size estimates, size texts
 * and a check for free space. Most tests walk a table: a fresh TOutputParams gets a mode, a
 * quality and a profile, and its answers are compared with exact figures. MakeProfile supplies
 * profiles whose values match no table, while ShippedProfiles reads the real profile data under a
 * language made by TestLanguage. Free space is usually faked through a replaceable function that
 * talks to the tests through two globals, and log lines are read back from a scratch file. One
 * test also asks the converter library's own parameter check whether it agrees with the DVD
 * figures.
 */
#include <gtest/gtest.h>

#include <QStorageInfo>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/com/ComPtr.h"
#include "core/AppLog.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/FactorionLoader.h"
#include "journa/Journa.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/OutputParams.h"
#include "output/ProfileCatalogue.h"
#include "testsupport/ScratchFolder.h"

namespace {

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A profile whose own size and rates differ from every table value, so a test sees which won.
std::unique_ptr<TProfileItem> MakeProfile(std::int32_t id, const QString& name,
                                          const QString& format = QStringLiteral(".mp4")) {
    auto profile = std::make_unique<TProfileItem>();
    profile->id = id;
    profile->name = name;
    profile->Format = format;
    profile->FourCC = MakeFourCC("AVC ");
    profile->VideoEncoder = MakeFourCC("H264");
    profile->AudioEncoder = MakeFourCC("AAC ");
    // The size and the two bit rates must not turn up in a filled record, while the frame rate,
    // sample rate and channels must for file and device output.
    profile->Width = 333;
    profile->Height = 222;
    profile->FrameRate = 23.976;
    profile->VideoBitrate = 777;
    profile->AudioBitrate = 555;
    // Four different numbers, so two codes that were swapped on their way into the record would be
    // noticed.
    profile->ResizeStyle = 2;
    profile->Interpolation = 4;
    profile->Formate = 6;
    profile->Norm = 7;
    profile->SampleRate = 32000;
    profile->Channels = 1;
    return profile;
}

// The shipped MP3 profile's shape: a container and a sound encoder, no picture.
std::unique_ptr<TProfileItem> SoundProfile() {
    auto profile = MakeProfile(6, QStringLiteral("MP3"), QStringLiteral(".mp3"));
    profile->FourCC = MakeFourCC("MP3 ");
    // No video encoder is what marks a profile without a picture; its video rate then counts as 0.
    profile->VideoEncoder = 0;
    profile->AudioEncoder = MakeFourCC("MP3 ");
    return profile;
}

// The record's bytes outside the named fields of a video-site or DVD record are zero.
void ExpectUnnamedBytesZero(const TEncParams& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    // Byte ranges with the end excluded. What lies between them is checked, for example bytes 12
    // to 15 and 28 to 35, as is everything after 12467.
    const std::pair<std::size_t, std::size_t> named[] = {
        {0, 12}, {16, 28}, {36, 64}, {6248, 6264}, {6272, 6276}, {12464, 12468}};
    for (std::size_t at = 0; at < sizeof record; ++at) {
        bool inside = false;
        for (const auto& [from, to] : named) inside = inside || (at >= from && at < to);
        if (!inside) {
            // Leaves just this helper, at the first wrong byte; the calling test goes on to its
            // next case.
            ASSERT_EQ(bytes[at], 0) << "byte " << at;
        }
    }
}

TEST(OutputParamsTest, InitialRecordIsZeroButSourceFormatAndSampleBits) {
    TOutputParams params;
    // Filled with a pattern first, so a byte that InitEncParams skips cannot pass for zero.
    std::memset(&params.EncParams, 0x5A, sizeof params.EncParams);
    params.InitEncParams();
    TEncParams expected;
    // Cleared by memset and not by an initializer, so any padding is zero too and whole records
    // can be compared byte by byte.
    std::memset(&expected, 0, sizeof expected);
    expected.SourceFormat = MakeFourCC("YV12");
    expected.SourceBits = 12;
    expected.BitsPerSample = 16;
    EXPECT_EQ(std::memcmp(&params.EncParams, &expected, sizeof expected), 0);
}

// What a filled record carries, per output mode.
struct FillCase {
    const char* what;
    std::int32_t mode;
    // DVD ignores this choice and goes by dvdQuality; the DVD rows carry both values of it to show
    // that.
    std::int32_t quality;  // the mode's HD or Standard choice
    std::int32_t tvStandard;
    std::int32_t dvdQuality;
    DWORD container, videoCodec;
    INT width, height;
    double frameRate;
    INT videoBitrate;
    INT resizeStyle, interpolation, formate, norm, videoCode;
    DWORD audioCodec;
    INT sampleRate, channels, audioBitrate;
};

// File and device records mix two sources: codecs, frame rate, sound format and converter codes
// come from the profile, size and bit rates from the mode and quality. Site and DVD records take
// nothing from the profile. For DVD, standard 0 gives 480 lines and 1 gives 576, and qualities 0,
// 1 and 2 give 9112000, 7520000 and 5120000 bit/s.
TEST(OutputParamsTest, FillEncParamsPerMode) {
    const DWORD avc = MakeFourCC("AVC "), h264 = MakeFourCC("H264"), aac = MakeFourCC("AAC ");
    const DWORD mpg2 = MakeFourCC("mpg2"), mp2v = MakeFourCC("MP2V"), ac3 = MakeFourCC("AC3 ");
    const FillCase cases[] = {
        // The profile's codecs and converter codes, the mode's size and rates.
        {"file HD", otFile, vqHD, 0, 0, avc, h264, 1280,  720, 23.976,
         4000000,   2,      4,    6, 7, 0,   aac,  32000, 1,   128000},
        {"file Standard", otFile, vqStandard, 0, 0, avc, h264, 640,   360, 23.976,
         1500000,         2,      4,          6, 7, 0,   aac,  32000, 1,   96000},
        {"device HD", otDevice, vqHD, 0, 0, avc, h264, 1280,  720, 23.976,
         2500000,     2,        4,    6, 7, 0,   aac,  32000, 1,   128000},
        {"device Standard",
         otDevice,
         vqStandard,
         0,
         0,
         avc,
         h264,
         640,
         360,
         23.976,
         950000,
         2,
         4,
         6,
         7,
         0,
         aac,
         32000,
         1,
         96000},
        // Fixed H.264 whatever the Local Files profile.
        {"site HD", otYouTube, vqHD, 0, 0, avc, h264, 1280,  720, 29.97,
         2500000,   1,         0,    0, 0, 0,   aac,  44100, 2,   128000},
        {"site Standard", otYouTube, vqStandard, 0, 0, avc, h264, 640,   360, 29.97,
         950000,          1,         0,          0, 0, 0,   aac,  44100, 2,   96000},
        {"DVD NTSC high", otDVD, vqHD, 0, 0, mpg2, mp2v, 720,   480, 30000.0 / 1001.0,
         9112000,         1,     0,    8, 2, 3,    ac3,  48000, 2,   128000},
        {"DVD PAL medium", otDVD, vqHD, 1, 1, mpg2, mp2v, 720,   576, 25.0,
         7520000,          1,     0,    8, 1, 3,    ac3,  48000, 2,   128000},
        {"DVD NTSC low", otDVD, vqStandard, 0, 2, mpg2, mp2v, 720,   480, 30000.0 / 1001.0,
         5120000,        1,     0,          8, 2, 3,    ac3,  48000, 2,   128000},
    };
    // An id with no special rates, so the plain table applies.
    const auto profile = MakeProfile(901, QStringLiteral("Other"));
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        TOutputParams params;
        params.OutputType = c.mode;
        params.FileQuality = params.SiteQuality = params.DeviceQuality = c.quality;
        // Set for site and DVD too, where it must have no effect: the site rows expect 44100 Hz
        // and two channels, not the profile's 32000 Hz and one.
        params.FileProfile = params.DeviceProfile = profile.get();
        params.TVStandard = c.tvStandard;
        params.DVDQuality = c.dvdQuality;
        // Leftovers of an earlier output: the video-site and DVD records start from zero.
        std::memset(&params.EncParams, 0xAB, sizeof params.EncParams);
        ASSERT_TRUE(params.FillEncParams());
        const TEncParams& r = params.EncParams;
        EXPECT_EQ(r.Container, c.container);
        EXPECT_EQ(r.VideoCodec, c.videoCodec);
        EXPECT_EQ(r.Width, c.width);
        EXPECT_EQ(r.Height, c.height);
        // Compared exactly, so the site's 29.97 and the DVD's 30000/1001, which is about 29.97003,
        // cannot stand in for each other.
        EXPECT_EQ(r.FrameRate, c.frameRate);
        EXPECT_EQ(r.VideoBitrate, c.videoBitrate);
        EXPECT_EQ(r.reserved28, 0);
        EXPECT_EQ(r.reserved32, 0);
        EXPECT_EQ(r.ResizeStyle, c.resizeStyle);
        EXPECT_EQ(r.Interpolation, c.interpolation);
        EXPECT_EQ(r.SourceFormat, MakeFourCC("YV12"));
        EXPECT_EQ(r.SourceBits, 12);
        EXPECT_EQ(r.Formate, c.formate);
        EXPECT_EQ(r.Norm, c.norm);
        EXPECT_EQ(r.VideoCode, c.videoCode);
        EXPECT_EQ(r.reserved64, 0);
        EXPECT_EQ(r.AudioCodec, c.audioCodec);
        EXPECT_EQ(r.SampleRate, c.sampleRate);
        EXPECT_EQ(r.Channels, c.channels);
        EXPECT_EQ(r.AudioBitrate, c.audioBitrate);
        EXPECT_EQ(r.reserved6264, 0);
        EXPECT_EQ(r.reserved6268, 0);
        EXPECT_EQ(r.BitsPerSample, 16);
        // File and device records are left out, since they were filled over the 0xAB pattern and
        // their other bytes are not promised to be zero.
        if (c.mode == otYouTube || c.mode == otDVD) ExpectUnnamedBytesZero(r);
    }
}

// CanCreateOutput and FillEncParams must agree. File and device need a profile, site and DVD do
// not, and the unknown mode 7 is refused even with one.
TEST(OutputParamsTest, FileOrDeviceOutputWithoutProfileFillsNothing) {
    const auto profile = MakeProfile(901, QStringLiteral("Other"));
    const struct {
        std::int32_t mode;
        bool withProfile;
        bool fills;
    } cases[] = {
        {otFile, false, false}, {otDevice, false, false}, {otFile, true, true},
        {otDevice, true, true}, {otYouTube, false, true}, {otDVD, false, true},
        {7, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TOutputParams params;
        params.OutputType = c.mode;
        if (c.withProfile) params.FileProfile = params.DeviceProfile = profile.get();
        const TEncParams before = params.EncParams;
        EXPECT_EQ(params.CanCreateOutput(), c.fills);
        EXPECT_EQ(params.FillEncParams(), c.fills);
        const bool unchanged = std::memcmp(&before, &params.EncParams, sizeof before) == 0;
        // A refused fill must leave the old record untouched to the last byte, and a successful
        // one must change it.
        EXPECT_EQ(unchanged, !c.fills);
    }
}

// The shipped Local Files profiles, read through the catalogue as the page reads them.
class ShippedProfiles : private IProfileOwner {
public:
    ShippedProfiles() : m_list(this), m_custom(this), m_categories(this) {
        m_list.LoadFromFile(DATA_FOLDER "/output/format.dat", true);
    }
    // Compares the whole name, case included, and gives null if there is none. The list owns the
    // profile, so the pointer must not be used after this object is gone.
    const TProfileItem* Named(const QString& name) const {
        for (auto walk = m_list.GetEnumerator(); walk.MoveNext();)
            if (walk.Current()->name == name) return walk.Current();
        return nullptr;
    }

private:
    TProfileCategoryList* CategoryList() override { return &m_categories; }
    TProfileItemList* ProfileList() override { return &m_list; }
    TProfileItemList* CustomList() override { return &m_custom; }
    QStringList FourCCFilter() override { return {}; }
    bool ShowCategory() override { return true; }
    TProfileCategory* ShownCategory() override { return nullptr; }
    void LayoutAgain() override {}

    // The lists receive this object as owner while it is still being constructed, and they are
    // built in the order of these lines.
    TProfileItemList m_list;
    TProfileItemList m_custom;
    TProfileCategoryList m_categories;
};

// A language "TST" with the given body, current while it lives.
class TestLanguage {
public:
    // The body goes between the root tags unescaped, so it must be well-formed XML.
    explicit TestLanguage(const std::string& body) {
        std::filesystem::create_directories(m_folder / "Languages");
        testsupport::WriteFileBytes(m_folder / "Languages" / "TST.xml",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<LanguageResource Id=\"TST\" name=\"Test\">" +
                                        body + "</LanguageResource>");
        // Both steps must succeed, and exactly one language must be found; tests assert Loaded,
        // since otherwise they would run with other texts.
        m_loaded = LanguageMgr()->LoadLanguages(PathText(m_folder / "Languages") + "/*.xml") == 1 &&
                   LanguageMgr()->SelectLanguage("TST");
    }
    // Runs before the scratch folder is removed, so the manager drops the language while its file
    // still exists.
    ~TestLanguage() { LanguageMgr()->LoadLanguages(QString()); }
    bool Loaded() const { return m_loaded; }

private:
    testsupport::ScratchFolder m_folder;
    bool m_loaded = false;
};

// Special rates must follow the profile's id, not its name. The translation renames the two
// special profiles and gives the name "WMV" to a third one, which must get ordinary rates.
TEST(OutputParamsTest, TranslatedShippedProfilesKeepTheirRates) {
    TestLanguage language(
        "<Formats>"
        "<FormatInfo ID=\"3\"><name>Video fuer Windows</name></FormatInfo>"
        "<FormatInfo ID=\"4\"><name>Windows-Medien</name></FormatInfo>"
        "<FormatInfo ID=\"1\"><name>WMV</name></FormatInfo>"
        "</Formats>");
    ASSERT_TRUE(language.Loaded());
    ASSERT_NE(kProfileIdWMV, 0);
    ASSERT_NE(kProfileIdAVI, 0);
    // Made after the language is selected, because the lookups below use the translated names.
    ShippedProfiles shipped;
    // At Standard the table has 1500000 and 96000 bit/s. The WMV profile differs in video with
    // 2500000, the AVI profile in sound with 128000, and the third row shows the plain pair.
    const struct {
        const char* name;
        std::int32_t id;
        std::int32_t video, audio;  // at Standard
    } cases[] = {
        {"Windows-Medien", kProfileIdWMV, 2500000, 96000},
        {"Video fuer Windows", kProfileIdAVI, 1500000, 128000},
        {"WMV", 1, 1500000, 96000},  // another profile under that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProfileItem* profile = shipped.Named(QString::fromUtf8(c.name));
        ASSERT_NE(profile, nullptr);
        EXPECT_EQ(profile->id, c.id);
        TOutputParams params;
        params.FileQuality = vqStandard;
        params.FileProfile = profile;
        EXPECT_EQ(params.GetVideoBitrate(), c.video);
        EXPECT_EQ(params.GetAudioBitrate(), c.audio);
    }
}

// The exceptions hold for file output alone: the WMV id raises the video rate at Standard, and the
// AVI id raises the sound rate at both qualities. Site and device rows pass the same profiles and
// still get their own table.
TEST(OutputParamsTest, BitRatesPerModeQualityAndProfile) {
    // A translated name keeps the shipped profile's rates; another profile that happens to be
    // named "WMV" or "AVI" gets the table's.
    const auto wmv = MakeProfile(kProfileIdWMV, QStringLiteral("Windows-Medien"), ".wmv");
    // The name is in lower case to show that it plays no part; the id decides.
    const auto avi = MakeProfile(kProfileIdAVI, QStringLiteral("avi"), ".avi");
    const auto namedWMV = MakeProfile(902, QStringLiteral("WMV"), ".wmv");
    const auto namedAVI = MakeProfile(903, QStringLiteral("AVI"), ".avi");
    // A profile without a picture (the shipped MP3) counts its sound alone.
    const auto sound = SoundProfile();
    const struct {
        const char* what;
        std::int32_t mode;
        std::int32_t quality;
        const TProfileItem* profile;
        std::int32_t video, audio;
    } cases[] = {
        {"file HD", otFile, vqHD, nullptr, 4000000, 128000},
        {"file Standard", otFile, vqStandard, nullptr, 1500000, 96000},
        {"file unknown quality", otFile, 5, nullptr, 4000000, 128000},
        {"WMV HD", otFile, vqHD, wmv.get(), 4000000, 128000},
        {"WMV Standard", otFile, vqStandard, wmv.get(), 2500000, 96000},
        {"AVI HD", otFile, vqHD, avi.get(), 4000000, 192000},
        {"AVI Standard", otFile, vqStandard, avi.get(), 1500000, 128000},
        {"named WMV Standard", otFile, vqStandard, namedWMV.get(), 1500000, 96000},
        {"named AVI HD", otFile, vqHD, namedAVI.get(), 4000000, 128000},
        {"site HD", otYouTube, vqHD, wmv.get(), 2500000, 128000},
        {"site Standard", otYouTube, vqStandard, avi.get(), 950000, 96000},
        {"device HD", otDevice, vqHD, wmv.get(), 2500000, 128000},
        {"device Standard", otDevice, vqStandard, avi.get(), 950000, 96000},
        {"DVD", otDVD, vqHD, wmv.get(), 0, 0},
        {"sound file HD", otFile, vqHD, sound.get(), 0, 128000},
        {"sound file Standard", otFile, vqStandard, sound.get(), 0, 96000},
        {"device sound file", otDevice, vqHD, sound.get(), 0, 128000},
        {"site with a sound profile chosen", otYouTube, vqHD, sound.get(), 2500000, 128000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOutputParams params;
        params.OutputType = c.mode;
        params.FileQuality = params.SiteQuality = params.DeviceQuality = c.quality;
        params.FileProfile = params.DeviceProfile = c.profile;
        EXPECT_EQ(params.GetVideoBitrate(), c.video);
        EXPECT_EQ(params.GetAudioBitrate(), c.audio);
    }
}

// The estimate is (video + sound) x seconds / 8. File HD for 60 s gives 4128000 x 60 / 8 =
// 30960000 bytes, and divided by 1048576 that is 29.5 MB. The container factor changes the label,
// not the estimate.
TEST(OutputParamsTest, SizesAndLabelsOfTheWorkedExamples) {
    const auto mp4 = MakeProfile(901, QStringLiteral("MP4"), ".mp4");
    // The WMV id with an ".mp4" extension: it gets the special rate of 2500000 but not the factor
    // for ".wmv". The next profile is the reverse case.
    const auto wmvShipped = MakeProfile(kProfileIdWMV, QStringLiteral("WMV"), ".mp4");
    const auto wmvFile = MakeProfile(904, QStringLiteral("Other"), ".wmv");
    const auto sound = SoundProfile();
    const struct {
        const char* what;
        std::int32_t mode;
        std::int32_t quality;
        const TProfileItem* profile;
        double seconds;
        std::int64_t estimate;
        const char* label;
    } cases[] = {
        {"file HD mp4", otFile, vqHD, mp4.get(), 60, 30960000, "29.5 MB"},
        {"shipped WMV Standard", otFile, vqStandard, wmvShipped.get(), 60, 19470000, "18.6 MB"},
        // 1500000 + 96000 bit/s; the ".wmv" container shows 0.98 of the size.
        {"wmv container", otFile, vqStandard, wmvFile.get(), 60, 11970000, "11.2 MB"},
        {"device HD", otDevice, vqHD, nullptr, 60, 19710000, "18.8 MB"},
        {"empty project", otFile, vqHD, mp4.get(), 0, 0, "0 MB"},
        {"one second", otDevice, vqStandard, nullptr, 1, 130750, "0.1 MB"},
        {"DVD high 600 s", otDVD, vqHD, nullptr, 600, 716596838, "683.4 MB"},
        // 128000 bit/s of sound alone.
        {"sound file HD 100 s", otFile, vqHD, sound.get(), 100, 1600000, "1.5 MB"},
        {"sound file Standard 100 s", otFile, vqStandard, sound.get(), 100, 1200000, "1.1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOutputParams params;
        // Both are set because the rates follow OutputType while the label's container factor
        // follows ActiveTab.
        params.OutputType = params.ActiveTab = c.mode;
        params.FileQuality = params.DeviceQuality = c.quality;
        params.FileProfile = params.DeviceProfile = c.profile;
        EXPECT_EQ(params.EstimateSize(c.seconds), c.estimate);
        EXPECT_EQ(params.SizeText(c.seconds), QString::fromLatin1(c.label));
    }
}

TEST(OutputParamsTest, DVDSizeGaugeAndCapacity) {
    TOutputParams params;
    params.OutputType = params.ActiveTab = otDVD;
    // round(9112000 x 600 / 8 x 1.024 x 1.024), halves to even.
    EXPECT_EQ(params.EstimateDVDSize(600), 716596838);
    // The gauge counts in millions of bytes: 716596838 becomes 717. The size label for the same
    // film divides by 1048576 and shows 683.4 MB.
    EXPECT_EQ(params.GaugeMegabytes(600), 717);
    EXPECT_EQ(params.DiscMegabytes(), 4700);
    EXPECT_EQ(params.CapacityText(600), "717 MB/4.70 GB");
    // Type 1 changes the capacity from 4.70 to 8.50 GB. Quality 2 gives 5120000 x 600 / 8 x 1.024
    // x 1.024 = 402653184 exactly.
    params.DVDType = 1;
    params.DVDQuality = 2;
    EXPECT_EQ(params.EstimateDVDSize(600), 402653184);
    EXPECT_EQ(params.CapacityText(600), "403 MB/8.50 GB");
    // Other modes keep the DVD record's size for the tab; a quality outside the list is high.
    params.OutputType = otFile;
    params.DVDQuality = 9;
    EXPECT_EQ(params.EstimateDVDSize(600), 716596838);
}

// The DVD estimate counts the bits the encoder is given: the record of each standard and quality,
// as the converter's parameter check hands it on, keeps the quality's video rate and holds it
// constant, and the estimate is that video and the sound over the length, with at most 4 % more
// for the program stream's packing.
TEST(OutputParamsTest, TheDVDEstimateIsTheBitsTheEncoderIsGiven) {
    ComPtr<ICheckEncParams> check;
    ASSERT_EQ(CreateFactorionObject(&CLSID_CheckEncParams, nullptr, 0, &IID_ICheckEncParams,
                                    check.PutVoid()),
              S_OK);
    constexpr double kSeconds = 600.0;
    for (const std::int32_t standard : {0, 1}) {
        for (const std::int32_t quality : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "standard " << standard << " quality " << quality);
            TOutputParams params;
            params.OutputType = params.ActiveTab = otDVD;
            params.TVStandard = standard;
            params.DVDQuality = quality;
            ASSERT_TRUE(params.FillEncParams());
            // Check works on the record in place, so it gets a copy and the settings keep theirs.
            TEncParams given = params.EncParams;
            check->Check(&given);
            EXPECT_EQ(given.VideoBitrate, params.GetDVDBitrate());
            // Equal minimum, target and maximum mean a constant rate; with a variable one the
            // length would no longer determine the size.
            EXPECT_EQ(given.MinVideoBitrate, given.VideoBitrate);
            EXPECT_EQ(given.MaxVideoBitrate, given.VideoBitrate);
            const double written =
                (double(given.VideoBitrate) + given.AudioBitrate) * kSeconds / 8.0;
            const auto estimate = double(params.EstimateDVDSize(kSeconds));
            EXPECT_GE(estimate, written);
            EXPECT_LE(estimate, written * 1.04);
        }
    }
}

// The value is scaled by the container first: 0.995 for AVI, 0.98 for WMV and 1.03 for MOV,
// whatever the case of the extension, and not at all on the DVD tab. From the divisor upwards it
// is shown in GB with two decimals, cut; below that in MB with one decimal, rounded, and a final
// ".0" is dropped.
TEST(OutputParamsTest, SizeTextPicturesAndContainerFactor) {
    const auto avi = MakeProfile(901, QStringLiteral("Other"), ".AVI");
    const auto wmv = MakeProfile(902, QStringLiteral("Other"), ".wmv");
    const auto mov = MakeProfile(903, QStringLiteral("Other"), ".Mov");
    const struct {
        std::int32_t tab;
        const TProfileItem* profile;
        // Serves both as the limit at which GB begins and as the number to divide by.
        std::int32_t divisor;
        double value;
        const char* text;
    } cases[] = {
        {otDVD, avi.get(), 1024, 1500, "1.46 GB"},  // 1.46484.. -> "1.465" -> cut
        {otDVD, nullptr, 1000, 1006, "1.00 GB"},    // "1.006" cut, not rounded to 1.01
        {otDVD, nullptr, 1000, 4700, "4.70 GB"},
        {otDVD, nullptr, 1024, 1024, "1.00 GB"},
        {otDVD, nullptr, 1000, 29.0, "29 MB"},
        {otDVD, nullptr, 1000, 0.5, "0.5 MB"},  // a size under 1 MB keeps its leading 0
        {otDVD, nullptr, 1000, 0.06, "0.1 MB"},
        {otDVD, nullptr, 1000, 0.96, "1 MB"},
        {otDVD, nullptr, 1000, 0.04, "0 MB"},
        {otDVD, nullptr, 1000, 12.25, "12.3 MB"},  // a half of the last digit rounds up
        {otFile, nullptr, 1000, 100, "100 MB"},
        {otFile, avi.get(), 1000, 100, "99.5 MB"},
        {otFile, wmv.get(), 1000, 100, "98 MB"},
        {otFile, mov.get(), 1000, 1000, "1.03 GB"},  // 1030 of 1000
        {otFile, avi.get(), 1000, 1000, "995 MB"},   // scaled below the divisor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TOutputParams params;
        params.ActiveTab = c.tab;
        params.FileProfile = c.profile;
        EXPECT_EQ(params.FormatSizeText(c.divisor, c.value), QString::fromLatin1(c.text));
    }
}

TEST(OutputParamsTest, ResolutionAndRenderSizes) {
    EXPECT_EQ(TOutputParams::ResolutionText(vqHD), "1280 x 720");
    EXPECT_EQ(TOutputParams::ResolutionText(vqStandard), "640 x 360");
    // An unknown quality is treated as HD, as it is for the bit rates.
    EXPECT_EQ(TOutputParams::ResolutionText(-1), "1280 x 720");
    TOutputParams params;
    params.OutputType = otYouTube;
    params.SiteQuality = vqStandard;
    ASSERT_TRUE(params.FillEncParams());
    EXPECT_EQ(params.RenderSize(), QSize(640, 360));
    params.OutputType = otDVD;
    ASSERT_TRUE(params.FillEncParams());
    // The DVD picture is rendered at a size other than the record's, whose width is 720; for the
    // site the two are the same.
    EXPECT_EQ(params.RenderSize(), QSize(854, 484));
}

// The MP2V and MP1V codes match in any case, but HMP2, mpg1 and MP2A match just as written, so
// "hmp2", "MPG1" and "mp2a" are not MPEG here. NeededSpace depends on this answer for file output.
TEST(OutputParamsTest, MpegCodecs) {
    const struct {
        const char* code;
        bool mpeg;
    } cases[] = {
        {"MP2V", true},  {"mp2v", true},  {"Mp1V", true},  {"HMP2", true},
        {"hmp2", false}, {"mpg1", true},  {"MPG1", false}, {"MP2A", true},
        {"mp2a", false}, {"H264", false}, {"MP2 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TOutputParams params;
        params.EncParams.VideoCodec = AnsiToFourCC(QString::fromLatin1(c.code));
        EXPECT_EQ(params.IsMpegCodec(), c.mpeg);
    }
    EXPECT_FALSE(TOutputParams::IsMpegCodec(0));
}

// Lines the run's log receives while it lives.
class RecordedLog {
public:
    RecordedLog() {
        const QString path = PathText(m_folder / "run.log");
        // The path text is a local that lives until the end of the constructor, so the pointer
        // into it is valid for this call.
        m_handle = LogFileCreate(reinterpret_cast<const char16_t*>(path.utf16()), -1, 0, 0);
        SetLogHandle(m_handle);
    }
    ~RecordedLog() { Close(); }
    std::string Close() {
        // Zero or less means there is no open log, either because it could not be made or because
        // it was closed before.
        if (m_handle > 0) {
            // Detached before it is destroyed, so that no line can be written through a dead
            // handle.
            SetLogHandle(0);
            LogFileDestroy(m_handle);
            m_handle = 0;
        }
        // Read after the log was destroyed, when its lines have been written out.
        return testsupport::ReadFileBytes(m_folder / "run.log");
    }

private:
    testsupport::ScratchFolder m_folder;
    std::int32_t m_handle = 0;
};

// The space is twice the estimate for DVD output and for an MPEG video codec, otherwise once. The
// logged megabytes are cut, and each from its own byte count: 61920000 bytes give 59 MB although
// the video line says 29.
TEST(OutputParamsTest, NeededSpaceDoublesForDVDAndMpegAndLogsBoth) {
    const auto mp4 = MakeProfile(901, QStringLiteral("MP4"));
    const struct {
        const char* what;
        std::int32_t mode;
        DWORD videoCodec;
        std::int64_t need;
        const char* videoLine;
        const char* needLine;
    } cases[] = {
        {"DVD", otDVD, MakeFourCC("H264"), 1433193676, "Video size(1024 based): 683 MB",
         "Need Disc space(1024 based): 1366 MB"},
        {"file MPEG", otFile, MakeFourCC("mp2v"), 61920000, "Video size(1024 based): 29 MB",
         "Need Disc space(1024 based): 59 MB"},
        {"file H.264", otFile, MakeFourCC("H264"), 30960000, "Video size(1024 based): 29 MB",
         "Need Disc space(1024 based): 29 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TOutputParams params;
        params.OutputType = c.mode;
        params.FileProfile = mp4.get();
        // Written straight into the record without FillEncParams, which would replace it with the
        // profile's codec.
        params.EncParams.VideoCodec = c.videoCodec;
        RecordedLog log;
        EXPECT_EQ(params.NeededSpace(c.mode == otDVD ? 600 : 60), c.need);
        const std::string text = log.Close();
        const std::string video = std::string("Info: Output -> ") + c.videoLine;
        const std::string need = std::string("Info: Output -> ") + c.needLine;
        ASSERT_NE(text.find(video), std::string::npos) << text;
        // The search begins at the video line, so the test also fails if the two lines come in the
        // wrong order.
        EXPECT_NE(text.find(need, text.find(video)), std::string::npos) << text;
    }
}

// A file system with a fixed amount free, for the space check.
std::int64_t g_fakeFree = 0;
// Remembers the folder of the latest question, so tests can see how a file path was turned into
// one.
QString g_askedFolder;
std::int64_t FakeFreeSpace(const QString& folder) {
    g_askedFolder = folder;
    return g_fakeFree;
}

// A file about to be overwritten gives its room back, so its size is added to the free space: 10
// MB free and a 200 MB old file make 220200960 bytes, enough for 154800000, while the same disk is
// too full for a new name.
TEST(OutputParamsTest, SpaceCheckCountsTheReplacedFile) {
    testsupport::ScratchFolder folder;
    const QString replaced = PathText(folder / "old.mp4");
    // A 200 MB file that takes no room (sparse).
    testsupport::WriteFileBytes(folder / "old.mp4", "");
    std::filesystem::resize_file(folder / "old.mp4", 200 << 20);
    const QString fresh = PathText(folder / "new.mp4");
    const struct {
        const char* what;
        QString file;
        std::int64_t free;
        bool enough;
        std::int64_t counted;
    } cases[] = {
        {"replaced file makes room", replaced, 10 << 20, true, (10 << 20) + (200 << 20)},
        {"new file on a nearly full disk", fresh, 10 << 20, false, 10 << 20},
        {"unknown free space", fresh, -1, false, -1},
        {"relative path", QStringLiteral("old.mp4"), 1LL << 40, false, -1},
    };
    TOutputParams params;
    params.OutputType = otFile;
    params.DriveFreeSpace = &FakeFreeSpace;
    const auto mp4 = MakeProfile(901, QStringLiteral("MP4"));
    params.FileProfile = mp4.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_fakeFree = c.free;
        // 4128000 bit/s for 300 s: about 148 MB.
        const TSpaceCheck check = params.CheckSpace(c.file, 300);
        EXPECT_EQ(check.Need, 154800000);
        EXPECT_EQ(check.Free, c.counted);
        EXPECT_EQ(check.Enough, c.enough);
    }
    g_fakeFree = 1;
    // A project without length needs 0 bytes, so a single free byte is enough.
    EXPECT_EQ(params.CheckSpace(fresh, 0).Enough, true);
    // The question goes to the file's folder, with the closing slash kept.
    EXPECT_EQ(g_askedFolder, PathText(folder.Path()) + "/");
}

// Leaves DriveFreeSpace as it is, so the real file system answers. One second of video is well
// under a megabyte, which keeps the result independent of the machine unless its disk is
// practically full.
TEST(OutputParamsTest, SpaceCheckReadsTheOutputFileSystem) {
    testsupport::ScratchFolder folder;
    TOutputParams params;
    params.OutputType = otYouTube;
    const QString output = PathText(folder / "YouTube.mp4");
    const TSpaceCheck check = params.CheckSpace(output, 1);
    EXPECT_TRUE(check.Enough);
    EXPECT_GT(check.Free, check.Need);
    // The reported drive is the mount point that holds the folder, not the folder itself.
    EXPECT_EQ(check.Drive, QStorageInfo(PathText(folder.Path())).rootPath());
    EXPECT_TRUE(output.startsWith(check.Drive)) << check.Drive.toStdString();
}

// The placeholders are filled in the order needed size, mount point, free size, and "%%" becomes a
// single percent sign. DVD output takes the folder sentence and site output the temp sentence.
TEST(OutputParamsTest, SpaceWarningNamesSizesAndMountPoint) {
    TestLanguage language(
        "<Strings>"
        "<INF_FolderSpaceNotEnough>Folder full.</INF_FolderSpaceNotEnough>"
        "<INF_TempSpaceNotEnough>Temp full.</INF_TempSpaceNotEnough>"
        "<INF_DiskInfo>Need %s on %s, 100%% of %s free.</INF_DiskInfo>"
        "<INF_Available>Available: %s</INF_Available>"
        "</Strings>");
    ASSERT_TRUE(language.Loaded());
    TOutputParams params;
    TSpaceCheck check;
    // 1500 MB over 1024 is 1.4648, shown cut as 1.46 GB.
    check.Need = 1500LL << 20;
    check.Free = 29 << 20;
    check.Drive = QStringLiteral("/media/disk");
    params.OutputType = otDVD;
    EXPECT_EQ(params.SpaceWarning(check),
              "Folder full.\n\nNeed 1.46 GB on /media/disk, 100% of 29 MB free.");
    params.OutputType = otYouTube;
    // An unknown amount is shown as 0 MB instead of a negative size, and an empty mount point
    // simply leaves its place blank.
    check.Free = -1;
    check.Drive.clear();
    EXPECT_EQ(params.SpaceWarning(check), "Temp full.\n\nNeed 1.46 GB on , 100% of 0 MB free.");
    g_fakeFree = 1536 << 20;
    params.DriveFreeSpace = &FakeFreeSpace;
    // 1536 MB over 1024 gives 1.50 GB. The folder is passed on as given, as the last check shows.
    EXPECT_EQ(params.AvailableText(QStringLiteral("/")), "Available: 1.50 GB");
    EXPECT_EQ(g_askedFolder, "/");
}

}  // namespace
