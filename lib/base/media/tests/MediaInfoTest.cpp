/*
 * Checks the media description object through its public interfaces, from the file's values down
 * to programs, their stream lists and single streams. A test usually fills a sample record, gives
 * it to SetRecord and reads the values back through the getters. Getters that hand out an
 * interface also hand out a reference, which the test must release; the audio and video format
 * pointers carry none. Where a call should clear its out-pointer, the pointer starts as a non-null
 * marker that is never followed, so a null afterwards proves that the call wrote it.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/com/Guid.h"
#include "base/media/MediaInfo.h"
#include "testsupport/MediaRecordSample.h"

namespace {

using testsupport::MediaRecordSample;

// A new CMediaInfo held through its IMediaInfo part, as its makers hold it.
struct Held {
    // Takes the first reference, which the destructor gives back; the object is deleted there if
    // the test has released everything else.
    Held() : object(new CMediaInfo) { object->AddRef(); }
    ~Held() { object->Release(); }
    CMediaInfo* object;
};

// Takes ownership of the string and frees it. The length comes from the BSTR itself, so embedded
// zeros would be kept, and a null string gives an empty text.
std::u16string Take(BSTR text) {
    std::u16string result(text ? text : u"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
    return result;
}

// The caller owns the returned reference and must release it. The result is null when there is no
// program list, so callers check it before use.
IProgramInfo* FirstProgram(IMediaInfo* info) {
    IProgramInfos* programs = nullptr;
    EXPECT_EQ(info->GetPrograms(&programs), S_OK);
    IProgramInfo* program = nullptr;
    if (programs) {
        EXPECT_EQ(programs->Item(0, &program), S_OK);
        programs->Release();
    }
    return program;
}

TEST(MediaInfo, WithoutRecordAnswersDefaults) {
    Held held;
    IMediaInfo* info = held.object;
    EXPECT_EQ(info->GetFourCC(), 0u);
    EXPECT_EQ(info->GetLength(), 0.0);
    EXPECT_EQ(info->GetBitrate(), 0);
    EXPECT_EQ(info->GetAVScanType(), 0);
    BSTR text = nullptr;
    EXPECT_EQ(info->GetFileName(&text), E_FAIL);
    EXPECT_EQ(info->GetDescription(&text), E_FAIL);
    EXPECT_EQ(info->GetFileName(nullptr), E_POINTER);
    auto* programs = reinterpret_cast<IProgramInfos*>(&held);
    EXPECT_EQ(info->GetPrograms(&programs), E_FAIL);
    EXPECT_EQ(programs, nullptr);
    EXPECT_EQ(info->GetPrograms(nullptr), E_POINTER);
}

TEST(MediaInfo, AnswersFromItsOwnCopyOfTheRecord) {
    Held held;
    IMediaInfo* info = held.object;
    {
        // The record is altered before it is destroyed: if the object still pointed into the
        // caller's arrays, the changed values would show even where the freed memory had stayed
        // intact.
        MediaRecordSample sample;
        ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
        sample.record.FourCC = 1;
        sample.video[0].VideoInfo.Width = 1;
        sample.programs[0].Bitrate = 1;
    }  // the caller's record is gone
    EXPECT_EQ(info->GetFourCC(), 0x2034706Du);
    EXPECT_EQ(info->GetLength(), 12.5);
    EXPECT_EQ(info->GetBitrate(), 800000);
    EXPECT_EQ(info->GetAVScanType(), 1);
    BSTR text = nullptr;
    ASSERT_EQ(info->GetFileName(&text), S_OK);
    EXPECT_EQ(Take(text), u"clip.mp4");
    ASSERT_EQ(info->GetDescription(&text), S_OK);
    EXPECT_EQ(Take(text), u"QuickTime / MOV");

    IProgramInfo* program = FirstProgram(info);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetNumber(), 1);
    EXPECT_EQ(program->GetID(), 7);
    EXPECT_EQ(program->GetBitrate(), 700000);
    EXPECT_EQ(program->GetLength(), 12.5);

    IStreamInfos* video = nullptr;
    ASSERT_EQ(program->GetVideoStreams(&video), S_OK);
    ASSERT_EQ(video->Count(), 2);
    IStreamInfo* stream = nullptr;
    ASSERT_EQ(video->Item(0, &stream), S_OK);
    // The format block lies inside the stream's description, so it is read before the stream is
    // released.
    EXPECT_EQ(stream->GetVideoInfo()->Width, 640);
    stream->Release();
    // The variable is reused, which is correct only because the first stream was released just
    // before.
    ASSERT_EQ(video->Item(1, &stream), S_OK);
    EXPECT_EQ(stream->GetVideoInfo()->Width, 641);
    // A filled SourceVideoInfo becomes the separate format block; an empty one does not.
    IStreamInfoSrc* source = nullptr;
    ASSERT_EQ(stream->QueryInterface(IID_IStreamInfoSrc, reinterpret_cast<void**>(&source)), S_OK);
    EXPECT_EQ(source->GetSourceVideoInfo()->Width, 1920);
    source->Release();
    stream->Release();
    video->Release();

    IStreamInfos* audio = nullptr;
    ASSERT_EQ(program->GetAudioStreams(&audio), S_OK);
    ASSERT_EQ(audio->Count(), 1);
    ASSERT_EQ(audio->Item(0, &stream), S_OK);
    EXPECT_EQ(stream->GetAudioInfo()->SampleRate, 48000);
    stream->Release();
    audio->Release();

    ISubPicStreamInfos* subPictures = nullptr;
    ASSERT_EQ(program->GetSubPicStreams(&subPictures), S_OK);
    ISubPicStreamInfo* subPicture = nullptr;
    ASSERT_EQ(subPictures->Item(0, &subPicture), S_OK);
    EXPECT_EQ(subPicture->GetType(), 1);
    EXPECT_EQ(subPicture->GetStreamID(), 3);
    ASSERT_EQ(subPicture->GetLanguage(&text), S_OK);
    EXPECT_EQ(Take(text), u"eng");
    ASSERT_EQ(subPicture->GetDescription(&text), S_OK);
    EXPECT_EQ(Take(text), u"DVD subtitles");
    subPicture->Release();
    subPictures->Release();
    program->Release();
}

TEST(MediaInfo, ZeroProgramsGiveAnEmptyList) {
    MediaRecordSample sample;
    sample.programs.clear();
    // Links the record again after the vector was changed, so that it describes zero programs.
    sample.Link();
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    IProgramInfos* programs = nullptr;
    ASSERT_EQ(held.object->GetPrograms(&programs), S_OK);
    // Having no programs is a valid state with a real, empty list, unlike a missing stream kind
    // inside a program, which answers E_FAIL.
    EXPECT_EQ(programs->Count(), 0);
    programs->Release();
}

TEST(MediaInfo, MissingStreamKindIsFailureNotEmptyList) {
    MediaRecordSample sample;
    sample.video.clear();
    sample.subPictures.clear();
    sample.Link();
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    IProgramInfo* program = FirstProgram(held.object);
    ASSERT_NE(program, nullptr);
    // The program's own address serves as the marker here.
    auto* streams = reinterpret_cast<IStreamInfos*>(program);
    EXPECT_EQ(program->GetVideoStreams(&streams), E_FAIL);
    EXPECT_EQ(streams, nullptr);
    ISubPicStreamInfos* subPictures = reinterpret_cast<ISubPicStreamInfos*>(program);
    EXPECT_EQ(program->GetSubPicStreams(&subPictures), E_FAIL);
    EXPECT_EQ(subPictures, nullptr);
    // The audio streams were left in the sample, so one absent kind does not affect another.
    EXPECT_EQ(program->GetAudioStreams(&streams), S_OK);
    streams->Release();
    EXPECT_EQ(program->GetAudioStreams(nullptr), E_POINTER);
    program->Release();
}

TEST(MediaInfo, ItemOutsideTheListIsRefused) {
    MediaRecordSample sample;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    IProgramInfos* programs = nullptr;
    ASSERT_EQ(held.object->GetPrograms(&programs), S_OK);
    // The sample has one program, so 0 is the only valid index; -1 and 1 are its direct
    // neighbours.
    for (LONG index : {-1, 1, 1000}) {
        auto* item = reinterpret_cast<IProgramInfo*>(programs);
        EXPECT_EQ(programs->Item(index, &item), E_INVALIDARG) << index;
        EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(programs->Item(0, nullptr), E_POINTER);
    programs->Release();
}

TEST(MediaInfo, InconsistentRecordChangesNothing) {
    MediaRecordSample good;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&good.record), S_OK);
    MediaRecordSample bad;
    // A different length makes a partial update visible: if SetRecord copied it before finding the
    // bad program, GetLength would answer 99.0 and not 12.5.
    bad.record.MediaLength = 99.0;
    // Only the pointer is cleared; the record still announces video streams, and that
    // contradiction is what gets refused.
    bad.programs[0].VideoStreams = nullptr;
    EXPECT_EQ(held.object->SetRecord(&bad.record), E_INVALIDARG);
    EXPECT_EQ(held.object->SetRecord(nullptr), E_POINTER);
    EXPECT_EQ(held.object->GetLength(), 12.5);
    IProgramInfo* program = FirstProgram(held.object);
    ASSERT_NE(program, nullptr);
    IStreamInfos* video = nullptr;
    EXPECT_EQ(program->GetVideoStreams(&video), S_OK);
    // The old programs must survive the refused record as well, with both of their video streams.
    EXPECT_EQ(video->Count(), 2);
    video->Release();
    program->Release();
}

TEST(MediaInfo, QueryInterfaceAnswersItsOwnInterfaceAndIdentity) {
    MediaRecordSample sample;
    Held held;
    ASSERT_EQ(held.object->SetRecord(&sample.record), S_OK);
    IUnknown* identity = nullptr;
    ASSERT_EQ(held.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    IMediaInfo* again = nullptr;
    // Goes back from the identity to the interface, which must give the same pointer as the direct
    // conversion.
    ASSERT_EQ(identity->QueryInterface(IID_IMediaInfo, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, static_cast<IMediaInfo*>(held.object));
    void* refused = &held;
    // Programs are reached through GetPrograms; the media object does not answer for their
    // interface.
    EXPECT_EQ(held.object->QueryInterface(IID_IProgramInfo, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);
    again->Release();
    identity->Release();

    IProgramInfo* program = FirstProgram(held.object);
    IStreamInfos* list = nullptr;
    ASSERT_EQ(program->GetAudioStreams(&list), S_OK);
    IStreamInfos* asked = nullptr;
    // The stream lists must answer for their own interface too, with the same pointer and one more
    // reference to release.
    ASSERT_EQ(list->QueryInterface(IID_IStreamInfos, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked, list);
    asked->Release();
    list->Release();
    program->Release();
}

}  // namespace
