// The parameter check through the factory: what it corrects, what it keeps, and its answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/Factorion.h"

namespace {

// A record as the output page fills it for a local file: H.264 and AAC in MP4.
TEncParams LocalFileRecord() {
    TEncParams params;
    // Zeroes the padding along with the fields, because a later test compares whole records byte
    // by byte. Fields not set below, such as the norm and the DVD code, stay 0.
    std::memset(&params, 0, sizeof params);
    // Every value from here on is one the check accepts as it is. In the table below, a correction
    // can therefore only come from what the case itself changed.
    params.Container = MakeFourCC("AVC ");
    params.VideoCodec = MakeFourCC("H264");
    params.Width = 640;
    params.Height = 360;
    params.FrameRate = 25.0;
    params.VideoBitrate = 1500000;
    params.SourceFormat = MakeFourCC("YV12");
    params.SourceBits = 12;
    params.AudioCodec = MakeFourCC("AAC ");
    params.SampleRate = 44100;
    params.Channels = 2;
    params.AudioBitrate = 128000;
    params.BitsPerSample = 16;
    return params;
}

// A failed creation is recorded here, and the tests then stop at their own ASSERT on the pointer
// before using it.
ComPtr<ICheckEncParams> MakeCheck() {
    ComPtr<ICheckEncParams> check;
    EXPECT_EQ(
        JQCreateInstance(&CLSID_CheckEncParams, nullptr, 0, &IID_ICheckEncParams, check.PutVoid()),
        S_OK);
    return check;
}

// One row of the table: `change` spoils a correct record, and `expect` looks at the record after
// the check has run.
struct CheckCase {
    const char* name;
    std::function<void(TEncParams&)> change;
    std::function<void(const TEncParams&)> expect;
};

// Rows are independent, since each starts from a new record. Where a value is derived, the row
// works it out: the default video bit rate is 640 * 360 * 25 / 10 = 576000.
const CheckCase kCases[] = {
    {"rate near 29.97 becomes 30000/1001", [](TEncParams& p) { p.FrameRate = 29.975; },
     [](const TEncParams& p) { EXPECT_DOUBLE_EQ(p.FrameRate, 30000.0 / 1001.0); }},
    {"rate near 23.976 becomes 24000/1001", [](TEncParams& p) { p.FrameRate = 23.98; },
     [](const TEncParams& p) { EXPECT_DOUBLE_EQ(p.FrameRate, 24000.0 / 1001.0); }},
    {"rate 0 with PAL norm becomes 25",
     [](TEncParams& p) {
         p.FrameRate = 0.0;
         p.Norm = ENC_NORM_PAL;
     },
     [](const TEncParams& p) { EXPECT_EQ(p.FrameRate, 25.0); }},
    {"rate NaN without norm becomes 30000/1001",
     [](TEncParams& p) { p.FrameRate = std::numeric_limits<double>::quiet_NaN(); },
     [](const TEncParams& p) { EXPECT_DOUBLE_EQ(p.FrameRate, 30000.0 / 1001.0); }},
    {"MPEG-2 rate snaps to the nearest legal one",
     [](TEncParams& p) {
         p.VideoCodec = MakeFourCC("mp2v");
         p.Container = MakeFourCC("MPG ");
         // 27 lies 2 away from 25 and almost 3 away from 29.97, so 25 is the nearest.
         p.FrameRate = 27.0;
     },
     [](const TEncParams& p) { EXPECT_EQ(p.FrameRate, 25.0); }},
    {"odd and tiny sizes become even and at least 16",
     [](TEncParams& p) {
         p.Width = 641;
         p.Height = 7;
     },
     [](const TEncParams& p) {
         // An odd size goes down to the even number below it, 641 to 640, while 7 is raised to the
         // minimum.
         EXPECT_EQ(p.Width, 640);
         EXPECT_EQ(p.Height, 16);
     }},
    {"huge size is held to 4096", [](TEncParams& p) { p.Width = 10001; },
     [](const TEncParams& p) { EXPECT_EQ(p.Width, 4096); }},
    {"video bit rate 0 becomes 0.1 bit per pixel per frame",
     [](TEncParams& p) { p.VideoBitrate = 0; },
     [](const TEncParams& p) { EXPECT_EQ(p.VideoBitrate, 640 * 360 * 25 / 10); }},
    {"AC-3 bit rate to the nearest legal one",
     [](TEncParams& p) {
         // The code is in small letters here and in capitals in the next row, and both must be
         // taken as AC-3. 200000 is 8000 above 192000 and 24000 below the next step, 224000; 44000
         // is 100 short of 44100.
         p.AudioCodec = MakeFourCC("ac3 ");
         p.AudioBitrate = 200000;
         p.SampleRate = 44000;
     },
     [](const TEncParams& p) {
         EXPECT_EQ(p.AudioBitrate, 192000);
         EXPECT_EQ(p.SampleRate, 44100);
     }},
    {"AC-3 bit rate above the range becomes 640 kbit/s",
     [](TEncParams& p) {
         p.AudioCodec = MakeFourCC("AC3 ");
         p.AudioBitrate = 2000000;
     },
     [](const TEncParams& p) { EXPECT_EQ(p.AudioBitrate, 640000); }},
    {"MP3 bit rate below the range becomes 32 kbit/s",
     [](TEncParams& p) {
         p.AudioCodec = MakeFourCC("MP3 ");
         p.AudioBitrate = 8000;
     },
     [](const TEncParams& p) { EXPECT_EQ(p.AudioBitrate, 32000); }},
    {"channels are held to 1..2 and the sample rate to a supported one",
     [](TEncParams& p) {
         p.Channels = 6;
         // 47000 is 1000 away from 48000 but 2900 away from 44100.
         p.SampleRate = 47000;
     },
     [](const TEncParams& p) {
         EXPECT_EQ(p.Channels, 2);
         EXPECT_EQ(p.SampleRate, 48000);
     }},
    {"source format, bits and sample bits are forced",
     [](TEncParams& p) {
         // These three are not matched to the nearest value: whatever the caller asks for is
         // replaced.
         p.SourceFormat = MakeFourCC("RGB4");
         p.SourceBits = 32;
         p.BitsPerSample = 8;
     },
     [](const TEncParams& p) {
         EXPECT_EQ(p.SourceFormat, MakeFourCC("YV12"));
         EXPECT_EQ(p.SourceBits, 12);
         EXPECT_EQ(p.BitsPerSample, 16);
     }},
    {"DVD NTSC is forced to 720x480, 30000/1001, 16:9, GOP 18, a constant 9.6 Mbit/s at most, "
     "AC-3 48 kHz stereo",
     [](TEncParams& p) {
         p.Container = MakeFourCC("mpg2");
         p.VideoCodec = MakeFourCC("MP2V");
         // This code together with the norm decides the picture. The size and the rate of 24 set
         // below are overruled, although 24 is a legal MPEG-2 rate.
         p.VideoCode = ENC_VIDEO_CODE_DVD;
         p.Norm = ENC_NORM_NTSC;
         p.Width = 854;
         p.Height = 484;
         p.FrameRate = 24.0;
         p.VideoBitrate = 12000000;
         p.AudioCodec = MakeFourCC("AC3 ");
         p.SampleRate = 44100;
         // One channel is within the ordinary limits and is raised to two only for a DVD.
         p.Channels = 1;
         p.AudioBitrate = 128000;
     },
     [](const TEncParams& p) {
         EXPECT_EQ(p.Width, 720);
         EXPECT_EQ(p.Height, 480);
         EXPECT_DOUBLE_EQ(p.FrameRate, 30000.0 / 1001.0);
         // The picture's shape is stored apart from its size: 720x480 is 3:2 in pixels and is
         // still to be shown as 16:9.
         EXPECT_EQ(p.AspectX, 16);
         EXPECT_EQ(p.AspectY, 9);
         EXPECT_EQ(p.GopSize, 18);
         EXPECT_EQ(p.VideoBitrate, 9600000);
         // The upper and lower limits equal the rate itself, which makes it constant. The 12000000
         // asked for was first cut to the peak of 9600000.
         EXPECT_EQ(p.MaxVideoBitrate, 9600000);
         EXPECT_EQ(p.MinVideoBitrate, 9600000);
         EXPECT_EQ(p.SampleRate, 48000);
         EXPECT_EQ(p.Channels, 2);
         EXPECT_EQ(p.Container, MakeFourCC("mpg2"));
     }},
    {"DVD PAL is forced to 720x576 at 25 with GOP 15, holding a bit rate below the peak constant",
     [](TEncParams& p) {
         p.Container = MakeFourCC("mpg2");
         p.VideoCodec = MakeFourCC("MP2V");
         p.VideoCode = ENC_VIDEO_CODE_DVD;
         p.Norm = ENC_NORM_PAL;
         // Below the 9600000 peak, so the rate is kept and both limits are drawn to it.
         p.VideoBitrate = 5000000;
         p.AudioCodec = MakeFourCC("AC3 ");
     },
     [](const TEncParams& p) {
         EXPECT_EQ(p.Width, 720);
         EXPECT_EQ(p.Height, 576);
         EXPECT_EQ(p.FrameRate, 25.0);
         EXPECT_EQ(p.GopSize, 15);
         EXPECT_EQ(p.VideoBitrate, 5000000);
         // A still picture would otherwise come out far below the rate the size was told by.
         EXPECT_EQ(p.MinVideoBitrate, 5000000);
         EXPECT_EQ(p.MaxVideoBitrate, 5000000);
     }},
};

}  // namespace

TEST(EncParamCheck, CorrectsEachCaseAndAnswersThatItChangedSomething) {
    ComPtr<ICheckEncParams> check = MakeCheck();
    ASSERT_TRUE(check);
    for (const CheckCase& entry : kCases) {
        SCOPED_TRACE(entry.name);
        // A new record for each row, so no correction carries over into the next.
        TEncParams params = LocalFileRecord();
        entry.change(params);
        // S_FALSE is a success code that says the record was changed; S_OK says it was left alone.
        EXPECT_EQ(check->Check(&params), S_FALSE);
        entry.expect(params);
        // Corrected values must themselves pass. A rate of 30000/1001, for instance, must not be
        // adjusted a second time.
        EXPECT_EQ(check->Check(&params), S_OK) << "a corrected record needs no more changes";
    }
}

TEST(EncParamCheck, KeepsACorrectRecordAndEveryCode) {
    ComPtr<ICheckEncParams> check = MakeCheck();
    ASSERT_TRUE(check);
    TEncParams params = LocalFileRecord();
    const TEncParams before = params;
    EXPECT_EQ(check->Check(&params), S_OK);
    // Compares every byte, so a change to a field that no row of the table looks at would show as
    // well.
    EXPECT_EQ(std::memcmp(&before, &params, sizeof params), 0);

    params.VideoCodec = MakeFourCC("ZZZZ");
    params.AudioCodec = MakeFourCC("wma2");
    params.Container = MakeFourCC("QQQ ");
    // The only value to correct here is the audio bit rate of 0, which becomes 128000. The unknown
    // codes are left as they are and do not make the check fail.
    params.AudioBitrate = 0;
    EXPECT_EQ(check->Check(&params), S_FALSE);
    EXPECT_EQ(params.VideoCodec, MakeFourCC("ZZZZ"));
    EXPECT_EQ(params.AudioCodec, MakeFourCC("wma2"));
    EXPECT_EQ(params.Container, MakeFourCC("QQQ "));
    EXPECT_EQ(params.AudioBitrate, 128000);
    EXPECT_EQ(check->Check(nullptr), E_POINTER);
}
