/*
 * Tests the clone and release pair on a small sample record: a copy must share no array with its
 * source, empty arrays must come out as null, and broken records must be refused. The sample owns
 * the source arrays, so each successful clone is released through MFIRelease on its own.
 */
#include <gtest/gtest.h>

#include "probix/Probix.h"
#include "testsupport/MediaRecordSample.h"

namespace {

using testsupport::MediaRecordSample;

TEST(Probix, CloneIsIndependentDeepCopy) {
    MediaRecordSample sample;
    MediaInfoRecord* copy = MFIClone(&sample.record);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->ProgramCount, 1);
    const ProgramInfoRecord& program = copy->ProgramInfos[0];
    EXPECT_NE(copy->ProgramInfos, sample.record.ProgramInfos);
    EXPECT_NE(program.VideoStreams, sample.video.data());
    EXPECT_NE(program.AudioStreams, sample.audio.data());
    EXPECT_NE(program.SubPicStreams, sample.subPictures.data());

    // Changing every level of the source leaves the copy as it was.
    sample.record.MediaLength = 1.0;
    sample.programs[0].ID = 99;
    sample.video[1].VideoInfo.Width = 1;
    sample.audio[0].AudioInfo.SampleRate = 1;
    sample.subPictures[0].szLang[0] = u'x';
    // The expected values are the sample's from before the overwriting; a copy that still shared
    // the video array would show a width of 1 here, not 641.
    EXPECT_EQ(copy->MediaLength, 12.5);
    EXPECT_EQ(program.ID, 7);
    ASSERT_EQ(program.VideoStreamCount, 2);
    EXPECT_EQ(program.VideoStreams[1].VideoInfo.Width, 641);
    EXPECT_EQ(program.VideoStreams[1].SourceVideoInfo.Width, 1920);
    EXPECT_EQ(program.AudioStreams[0].AudioInfo.SampleRate, 48000);
    EXPECT_EQ(std::u16string(program.SubPicStreams[0].szLang), u"eng");
    EXPECT_EQ(std::u16string(copy->FileName), u"clip.mp4");
    MFIRelease(copy);
}

TEST(Probix, EmptyArraysStayNull) {
    MediaRecordSample sample;
    sample.video.clear();
    sample.subPictures.clear();
    sample.Link();
    MediaInfoRecord* copy = MFIClone(&sample.record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ProgramInfos[0].VideoStreams, nullptr);
    EXPECT_EQ(copy->ProgramInfos[0].SubPicStreams, nullptr);
    // The audio array keeps its one stream, so a single clone covers a filled array beside two
    // empty ones.
    EXPECT_EQ(copy->ProgramInfos[0].AudioStreamCount, 1);
    MFIRelease(copy);

    sample.programs.clear();
    sample.Link();
    copy = MFIClone(&sample.record);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->ProgramCount, 0);
    EXPECT_EQ(copy->ProgramInfos, nullptr);
    MFIRelease(copy);
}

// Each case spoils one field of a fresh sample, so a refusal can only come from that field and not
// from an earlier case. The lambdas capture nothing, which lets them be stored as plain function
// pointers.
TEST(Probix, InconsistentRecordsAreRefused) {
    struct Case {
        const char* name;
        void (*spoil)(MediaRecordSample&);
    };
    const Case cases[] = {
        {"negative program count", [](MediaRecordSample& s) { s.record.ProgramCount = -1; }},
        {"programs missing", [](MediaRecordSample& s) { s.record.ProgramInfos = nullptr; }},
        {"negative stream count",
         [](MediaRecordSample& s) { s.programs[0].AudioStreamCount = -3; }},
        {"video array missing", [](MediaRecordSample& s) { s.programs[0].VideoStreams = nullptr; }},
        {"sub-pictures missing",
         [](MediaRecordSample& s) { s.programs[0].SubPicStreams = nullptr; }},
    };
    for (const Case& c : cases) {
        MediaRecordSample sample;
        c.spoil(sample);
        EXPECT_EQ(MFIClone(&sample.record), nullptr) << c.name;
    }
    EXPECT_EQ(MFIClone(nullptr), nullptr);
    // Reaching the end of the test is the check here: releasing null must simply return.
    MFIRelease(nullptr);
}

}  // namespace
