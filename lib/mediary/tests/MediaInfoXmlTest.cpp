// The MediaInfo element of a list entry and the values of the list file: a probed file's media
// information written and read back field by field, numbers in the file's decimal forms, and
// elements that are missing or claim more than is there.
#include <cmath>
#include <limits>

#include "ListValues.h"
#include "MediaInfoXml.h"
#include "MediaryFixtures.h"
#include "base/media/MediaInfo.h"
#include "testsupport/MediaRecordSample.h"

namespace mediarytest {
namespace {

// Writes a media information built from the sample and reads the element back.
StoredMediaInfo RoundTrip(testsupport::MediaRecordSample& sample, std::u16string* text = nullptr) {
    sample.Link();
    const ComPtr<CMediaInfo> info(new CMediaInfo);
    EXPECT_EQ(info->SetRecord(&sample.record), S_OK);
    const std::u16string written = WriteMediaInfoElement(info.Get());
    if (text) *text = written;
    StoredMediaInfo stored;
    EXPECT_EQ(ReadMediaInfoElement(written, stored), S_OK) << win::Utf16ToUtf8(written);
    stored.Linked();
    return stored;
}

TEST(MediaInfoXmlTest, ProbedInformationReadsBackFieldByField) {
    testsupport::MediaRecordSample sample;
    sample.video[0].VideoInfo.FrameRate = 30000.0 / 1001;
    sample.video[0].VideoInfo.Compression = static_cast<INT>(0x8E0A0B0C);  // above INT_MAX as %u
    sample.video[0].ptsStart = 300000LL * 10000;
    sample.video[0].StreamLength = 5.005;
    sample.audio[0].AudioInfo.Length = 12.25;
    std::u16string(u"Main video").copy(sample.video[0].Name, 63);
    std::u16string text;
    StoredMediaInfo stored = RoundTrip(sample, &text);
    EXPECT_NE(text.find(u"<FrameRate>29970</FrameRate>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<Compression>2383022860</Compression>"), std::u16string::npos);

    const MediaInfoRecord& record = stored.record;
    EXPECT_EQ(record.FourCC, sample.record.FourCC);
    EXPECT_EQ(std::u16string(record.FileName), u"clip.mp4");
    EXPECT_EQ(std::u16string(record.Description), u"QuickTime / MOV");
    EXPECT_DOUBLE_EQ(record.MediaLength, 12.5);
    EXPECT_EQ(record.Bitrate, 800000);
    EXPECT_EQ(record.AVScanType, 1);
    ASSERT_EQ(record.ProgramCount, 1);
    const StoredProgram& program = stored.programs[0];
    EXPECT_EQ(program.record.Number, 1);
    EXPECT_EQ(program.record.ID, 7);
    EXPECT_EQ(program.record.Bitrate, 700000);
    ASSERT_EQ(program.video.size(), 2u);
    ASSERT_EQ(program.audio.size(), 1u);
    ASSERT_EQ(program.subPictures.size(), 1u);
    const StreamDesc& video = program.video[0];
    EXPECT_DOUBLE_EQ(video.VideoInfo.FrameRate, 29.97);
    EXPECT_EQ(video.VideoInfo.Width, 640);
    EXPECT_EQ(video.VideoInfo.Compression, static_cast<INT>(0x8E0A0B0C));
    EXPECT_EQ(video.ptsStart, 300000LL * 10000);
    EXPECT_DOUBLE_EQ(video.StreamLength, 5.005);
    EXPECT_EQ(std::u16string(video.Name), u"Main video");
    EXPECT_EQ(program.video[1].VideoInfo.Width, 641);
    EXPECT_EQ(program.audio[0].AudioInfo.SampleRate, 48000);
    EXPECT_DOUBLE_EQ(program.audio[0].AudioInfo.Length, 12.25);
    EXPECT_EQ(std::u16string(program.subPictures[0].szLang), u"eng");
    EXPECT_EQ(std::u16string(program.subPictures[0].Description), u"DVD subtitles");
    EXPECT_EQ(record.ProgramInfos[0].VideoStreams, program.video.data());
}

TEST(MediaInfoXmlTest, InformationWithoutAFileNameIsWrittenAsItsCodeAlone) {
    const ComPtr<CMediaInfo> info(new CMediaInfo);  // a picture's: no record
    EXPECT_EQ(WriteMediaInfoElement(info.Get()),
              u"<MediaInfo>\r\n<FOURCC>0</FOURCC>\r\n</MediaInfo>\r\n");
}

TEST(MediaInfoXmlTest, ElementsThatAreMissingOrFewerThanCountedFailOrAreCut) {
    const std::u16string stream =
        u"<VideoStreamInfos><VideoInfo><Width>8</Width></VideoInfo></VideoStreamInfos>";
    auto program = [](const std::u16string& counts, const std::u16string& body) {
        return u"<ProgramInfos>" + counts + body + u"</ProgramInfos>";
    };
    auto media = [](const std::u16string& count, const std::u16string& programs) {
        return u"<MediaInfo><ProgramCount>" + count + u"</ProgramCount>" + programs +
               u"</MediaInfo>";
    };
    const std::u16string oneVideo = u"<VideoStreamCount>1</VideoStreamCount>";
    struct Case {
        const char* name;
        std::u16string text;
        HRESULT result;
        std::size_t programs;
    };
    const Case cases[] = {
        {"one program", media(u"1", program(oneVideo, stream)), S_OK, 1},
        {"fewer programs than counted", media(u"3", program(oneVideo, stream)), S_OK, 1},
        {"no program counted", media(u"0", program(oneVideo, stream)), E_FAIL, 0},
        {"negative count", media(u"-4", program(oneVideo, stream)), E_FAIL, 0},
        {"counted program missing", media(u"1", u""), E_FAIL, 0},
        {"counted stream missing", media(u"1", program(oneVideo, u"")), E_FAIL, 0},
        {"sub-pictures counted, none there",
         media(u"1", program(u"<SubPicStreamCount>2</SubPicStreamCount>", u"")), E_FAIL, 0},
        {"another element", u"<Media><ProgramCount>1</ProgramCount></Media>", E_FAIL, 0},
        {"not XML", u"MediaInfo", E_FAIL, 0},
    };
    for (const Case& test : cases) {
        StoredMediaInfo stored;
        EXPECT_EQ(ReadMediaInfoElement(test.text, stored), test.result) << test.name;
        if (SUCCEEDED(test.result)) {
            EXPECT_EQ(stored.programs.size(), test.programs) << test.name;
        }
    }
}

TEST(ListValuesTest, NumbersAreReadFromTheStartOfTheText) {
    const std::pair<const char16_t*, long long> cases[] = {
        {u"240", 240}, {u" \t240px", 240}, {u"-17", -17}, {u"+5", 5},
        {u"", 0},      {u"px", 0},         {u"- 5", 0},   {u"99999999999999999999", 1LL << 40},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseDecimal(text), value) << win::Utf16ToUtf8(text);
    EXPECT_EQ(DecimalText(-2147483648LL), u"-2147483648");
}

TEST(ListValuesTest, ThousandthsStayInsideTheirFields) {
    EXPECT_EQ(ThousandthsField(29.97), 29970);
    EXPECT_EQ(ThousandthsField(5.0059), 5005);
    EXPECT_EQ(ThousandthsField(-1.5), -1500);
    EXPECT_EQ(ThousandthsField(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ThousandthsField(1e12), INT32_MAX);
    EXPECT_EQ(UnsignedThousandthsField(-3.0), 0);
    EXPECT_EQ(UnsignedThousandthsField(3e6), 3000000000LL);
    EXPECT_EQ(TicksToMillisecondsField(300000LL * 10000), 300000);
    EXPECT_EQ(TicksToMillisecondsField(-1), 0);
    EXPECT_EQ(TicksToMillisecondsField(1LL << 62), INT32_MAX);
}

}  // namespace
}  // namespace mediarytest
