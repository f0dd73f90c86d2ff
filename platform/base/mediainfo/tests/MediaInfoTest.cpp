/*
 * Tests CMediaInfo together with the program and stream lists beneath it, using records from
 * MediaRecordSample. Most tests change a sample, pass it to SetRecord and then walk from the media
 * information to a program and its streams through the public interfaces. They cover the answers
 * without a record, the independence from the caller's data, missing stream kinds, bad indexes,
 * refused records and interface queries. Where a call must clear its out pointer, the pointer
 * starts with a non-null value.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "base/media/MediaInfo.h"
#include "testsupport/MediaRecordSample.h"

namespace {

using testsupport::MediaRecordSample;

// A new CMediaInfo with the one reference its makers hold.
struct Held {
    ComPtr<CMediaInfo> object{new CMediaInfo};
};

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one. After a failure the answer is null, so callers check it with
// ASSERT_TRUE before using it.
ComPtr<IProgramInfo> FirstProgram(IMediaInfo* info) {
    ComPtr<IProgramInfos> programs;
    EXPECT_EQ(info->GetPrograms(programs.Put()), S_OK);
    ComPtr<IProgramInfo> program;
    if (programs) {
        EXPECT_EQ(programs->Item(0, program.Put()), S_OK);
    }
    return program;
}

TEST(MediaInfo, WithoutRecordAnswersDefaults) {
    Held held;
    IMediaInfo* info = held.object.Get();
    EXPECT_EQ(info->GetFourCC(), 0u);
    EXPECT_EQ(info->GetLength(), 0.0);
    EXPECT_EQ(info->GetBitrate(), 0);
    EXPECT_EQ(info->GetAVScanType(), 0);
    Bstr text;
    EXPECT_EQ(info->GetFileName(text.Put()), E_FAIL);
    EXPECT_EQ(info->GetDescription(text.Put()), E_FAIL);
    EXPECT_EQ(info->GetFileName(nullptr), E_POINTER);
    // An arbitrary non-null value that is never followed: the null seen afterwards must have been
    // written by GetPrograms itself.
    auto* programs = reinterpret_cast<IProgramInfos*>(&held);
    EXPECT_EQ(info->GetPrograms(&programs), E_FAIL);
    EXPECT_EQ(programs, nullptr);
    EXPECT_EQ(info->GetPrograms(nullptr), E_POINTER);
}

TEST(MediaInfo, AnswersFromItsOwnCopyOfTheRecord) {
    Held held;
    IMediaInfo* info = held.object.Get();
    {
        MediaRecordSample sample;
        ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
        // Changes the caller's data at three depths, the record, a stream and a program, after
        // SetRecord has returned. A copy that still shared any of these would show a 1 below
        // instead of the original 800000-style values, such as the width 640 and the program bit
        // rate 700000.
        sample.record.FourCC = 1;
        sample.video[0].VideoInfo.Width = 1;
        sample.programs[0].Bitrate = 1;
    }  // the caller's record is gone
    EXPECT_EQ(info->GetFourCC(), 0x2034706Du);
    EXPECT_EQ(info->GetLength(), 12.5);
    EXPECT_EQ(info->GetBitrate(), 800000);
    EXPECT_EQ(info->GetAVScanType(), 1);
    Bstr text;
    ASSERT_EQ(info->GetFileName(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"clip.mp4");
    ASSERT_EQ(info->GetDescription(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"QuickTime / MOV");

    const ComPtr<IProgramInfo> program = FirstProgram(info);
    ASSERT_TRUE(program);
    EXPECT_EQ(program->GetNumber(), 1);
    EXPECT_EQ(program->GetID(), 7);
    EXPECT_EQ(program->GetBitrate(), 700000);
    EXPECT_EQ(program->GetLength(), 12.5);

    ComPtr<IStreamInfos> video;
    ASSERT_EQ(program->GetVideoStreams(video.Put()), S_OK);
    ASSERT_EQ(video->Count(), 2);
    ComPtr<IStreamInfo> stream;
    ASSERT_EQ(video->Item(0, stream.Put()), S_OK);
    EXPECT_EQ(stream->GetVideoInfo()->Width, 640);
    // The widths 640 and 641 tell the two streams apart, so this also proves that the list keeps
    // the record's order.
    ASSERT_EQ(video->Item(1, stream.Put()), S_OK);
    EXPECT_EQ(stream->GetVideoInfo()->Width, 641);
    // A filled SourceVideoInfo becomes the separate format block; an empty one does not.
    ComPtr<IStreamInfoSrc> source;
    // The variable stream still holds the second video stream here: its own width is 641, while
    // the source block reports 1920.
    ASSERT_EQ(stream.As(IID_IStreamInfoSrc, source), S_OK);
    EXPECT_EQ(source->GetSourceVideoInfo()->Width, 1920);

    ComPtr<IStreamInfos> audio;
    ASSERT_EQ(program->GetAudioStreams(audio.Put()), S_OK);
    ASSERT_EQ(audio->Count(), 1);
    ASSERT_EQ(audio->Item(0, stream.Put()), S_OK);
    EXPECT_EQ(stream->GetAudioInfo()->SampleRate, 48000);

    ComPtr<ISubPicStreamInfos> subPictures;
    ASSERT_EQ(program->GetSubPicStreams(subPictures.Put()), S_OK);
    ComPtr<ISubPicStreamInfo> subPicture;
    ASSERT_EQ(subPictures->Item(0, subPicture.Put()), S_OK);
    EXPECT_EQ(subPicture->GetType(), 1);
    EXPECT_EQ(subPicture->GetStreamID(), 3);
    ASSERT_EQ(subPicture->GetLanguage(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"eng");
    ASSERT_EQ(subPicture->GetDescription(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"DVD subtitles");
}

// With no programs AddItems appends nothing, yet SetRecord keeps the list, so GetPrograms succeeds
// with a count of 0. Stream lists behave differently, as the next test shows.
TEST(MediaInfo, ZeroProgramsGiveAnEmptyList) {
    MediaRecordSample sample;
    sample.programs.clear();
    sample.Link();
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    ComPtr<IProgramInfos> programs;
    ASSERT_EQ(held.object->GetPrograms(programs.Put()), S_OK);
    EXPECT_EQ(programs->Count(), 0);
}

TEST(MediaInfo, MissingStreamKindIsFailureNotEmptyList) {
    MediaRecordSample sample;
    sample.video.clear();
    sample.subPictures.clear();
    sample.Link();
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    const ComPtr<IProgramInfo> program = FirstProgram(held.object.Get());
    ASSERT_TRUE(program);
    // Another non-null marker, used only to see that the failing call overwrites it with null.
    auto* streams = reinterpret_cast<IStreamInfos*>(program.Get());
    EXPECT_EQ(program->GetVideoStreams(&streams), E_FAIL);
    EXPECT_EQ(streams, nullptr);
    ISubPicStreamInfos* subPictures = reinterpret_cast<ISubPicStreamInfos*>(program.Get());
    EXPECT_EQ(program->GetSubPicStreams(&subPictures), E_FAIL);
    EXPECT_EQ(subPictures, nullptr);
    ComPtr<IStreamInfos> audio;
    // Audio was left in the sample, so its list is still handed out: a missing kind does not
    // affect the others.
    EXPECT_EQ(program->GetAudioStreams(audio.Put()), S_OK);
    EXPECT_EQ(program->GetAudioStreams(nullptr), E_POINTER);
}

TEST(MediaInfo, ItemOutsideTheListIsRefused) {
    MediaRecordSample sample;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    ComPtr<IProgramInfos> programs;
    ASSERT_EQ(held.object->GetPrograms(programs.Put()), S_OK);
    // The sample has one program, so 0 is the only valid index: -1 lies just below it, 1 just past
    // the end and 1000 far outside.
    for (LONG index : {-1, 1, 1000}) {
        auto* item = reinterpret_cast<IProgramInfo*>(programs.Get());
        EXPECT_EQ(programs->Item(index, &item), E_INVALIDARG) << index;
        EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(programs->Item(0, nullptr), E_POINTER);
}

TEST(MediaInfo, InconsistentRecordChangesNothing) {
    MediaRecordSample good;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&good.record), S_OK);
    MediaRecordSample bad;
    // A marker value: if the refused record were partly taken over, GetLength would answer 99.0
    // instead of 12.5.
    bad.record.MediaLength = 99.0;
    // The program array itself is intact, so the check in AddItems passes and the refusal comes
    // from CProgramInfo::SetRecord, which finds a positive video count without an array. That
    // exercises the path where a half-built program list is thrown away.
    bad.programs[0].VideoStreams = nullptr;
    EXPECT_EQ(held.object->SetRecord(&bad.record), E_INVALIDARG);
    EXPECT_EQ(held.object->SetRecord(nullptr), E_POINTER);
    EXPECT_EQ(held.object->GetLength(), 12.5);
    const ComPtr<IProgramInfo> program = FirstProgram(held.object.Get());
    ASSERT_TRUE(program);
    ComPtr<IStreamInfos> video;
    EXPECT_EQ(program->GetVideoStreams(video.Put()), S_OK);
    EXPECT_EQ(video->Count(), 2);
}

TEST(MediaInfo, QueryInterfaceAnswersItsOwnInterfaceAndIdentity) {
    MediaRecordSample sample;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(held.object.As(IID_IUnknown, identity), S_OK);
    ComPtr<IMediaInfo> again;
    // Going from the identity back to IMediaInfo must lead to the same object, so the two pointers
    // are compared.
    ASSERT_EQ(identity.As(IID_IMediaInfo, again), S_OK);
    EXPECT_EQ(again.Get(), static_cast<IMediaInfo*>(held.object.Get()));
    void* refused = &held;
    // The media information holds programs but is not one itself, so this query must fail and
    // clear the pointer.
    EXPECT_EQ(held.object->QueryInterface(IID_IProgramInfo, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    const ComPtr<IProgramInfo> program = FirstProgram(held.object.Get());
    ComPtr<IStreamInfos> list;
    ASSERT_EQ(program->GetAudioStreams(list.Put()), S_OK);
    // Checks that a list answers the interface id it was given as a template argument, with the
    // very pointer the program handed out.
    ComPtr<IStreamInfos> asked;
    ASSERT_EQ(list.As(IID_IStreamInfos, asked), S_OK);
    EXPECT_EQ(asked.Get(), list.Get());
}

}  // namespace
