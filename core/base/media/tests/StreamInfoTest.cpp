/*
 * Tests CStreamInfo as its callers see it: a StreamDesc goes in through SetStreamDesc, and its
 * values come back through two interfaces of the one object. Each test builds a fresh object,
 * mostly fills it from VideoDesc, then checks the getters. They cover the answers before a
 * description, the copy it keeps, the separately settable source video info, refused nulls, a name
 * without terminator, and reference counting.
 */
#include <gtest/gtest.h>

#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/com/Guid.h"
#include "base/media/StreamInfo.h"

namespace {

// A new CStreamInfo with the one reference its creators hold.
struct Described {
    // The object converts implicitly to either interface base, so tests can compare these pointers
    // with what QueryInterface returns.
    IStreamInfo* info() { return object.Get(); }
    IStreamInfoSrc* source() { return object.Get(); }
    ComPtr<CStreamInfo> object{new CStreamInfo};
};

StreamDesc VideoDesc(INT width) {
    StreamDesc desc{};
    desc.StreamType = STREAM_TYPE_VIDEO;
    desc.StreamID = 1;
    desc.State = 4;
    // copy writes no terminator; the zeroed desc supplies it, and the limit of 63 leaves the last
    // of the 64 units zero.
    std::u16string(u"Video 1").copy(desc.Name, 63);
    std::u16string(u"H.264").copy(desc.Description, 127);
    desc.StreamLength = 12.5;
    desc.Bitrate = 800000;
    desc.VideoInfo.Width = width;
    desc.VideoInfo.Height = 480;
    desc.ptsStart = 100;
    desc.ptsOffset = -5;
    desc.ExtraValue1 = 7;
    // Zero differs from the 2 given without a description, so a stored zero must not be taken as
    // unset.
    desc.ExtraValue2 = 0;
    return desc;
}

}  // namespace

TEST(CStreamInfo, WithoutDescriptionAnswersFixedValues) {
    Described stream;
    EXPECT_EQ(stream.info()->GetType(), 0);
    EXPECT_EQ(stream.info()->GetId(), 0);
    EXPECT_EQ(stream.info()->GetState(), -1);
    EXPECT_EQ(stream.info()->GetLength(), 0.0);
    EXPECT_EQ(stream.info()->GetVideoInfo(), nullptr);
    EXPECT_EQ(stream.info()->GetAudioInfo(), nullptr);
    Bstr name;
    EXPECT_EQ(stream.info()->GetName(name.Put()), E_FAIL);
    EXPECT_EQ(stream.info()->GetName(nullptr), E_POINTER);
    EXPECT_EQ(stream.source()->GetSourceVideoInfo(), nullptr);
    EXPECT_EQ(stream.source()->GetExtraValue1(), 2);
    EXPECT_EQ(stream.source()->GetExtraValue2(), 2);
}

TEST(CStreamInfo, KeepsItsOwnCopyOfTheDescription) {
    Described stream;
    StreamDesc desc = VideoDesc(640);
    ASSERT_EQ(stream.object->SetStreamDesc(&desc), S_OK);
    // Changing the caller's struct after the call shows up below if the object kept a pointer into
    // it.
    desc.VideoInfo.Width = 1;
    desc.Name[0] = u'X';

    EXPECT_EQ(stream.info()->GetType(), STREAM_TYPE_VIDEO);
    EXPECT_EQ(stream.info()->GetId(), 1);
    EXPECT_EQ(stream.info()->GetState(), 4);
    EXPECT_EQ(stream.info()->GetLength(), 12.5);
    EXPECT_EQ(stream.info()->GetBitrate(), 800000);
    EXPECT_EQ(stream.info()->GetPtsStart(), 100);
    EXPECT_EQ(stream.info()->GetPtsOffset(), -5);
    EXPECT_EQ(stream.info()->GetVideoInfo()->Width, 640);
    EXPECT_EQ(stream.source()->GetSourceVideoInfo()->Width, 640);
    EXPECT_EQ(stream.source()->GetExtraValue1(), 7);
    EXPECT_EQ(stream.source()->GetExtraValue2(), 0);
    Bstr text;
    ASSERT_EQ(stream.info()->GetName(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"Video 1");
    ASSERT_EQ(stream.info()->GetDescription(text.Put()), S_OK);
    EXPECT_EQ(text.View(), u"H.264");
}

TEST(CStreamInfo, SourceVideoInfoIsSeparateUntilTheNextDescription) {
    Described stream;
    const StreamDesc desc = VideoDesc(640);
    stream.object->SetStreamDesc(&desc);
    VideoInfo source{};
    source.Width = 320;
    ASSERT_EQ(stream.object->SetVideoInfo(&source), S_OK);
    EXPECT_EQ(stream.info()->GetVideoInfo()->Width, 640);
    EXPECT_EQ(stream.source()->GetSourceVideoInfo()->Width, 320);

    // A new description overwrites the source info as well: the 320 set by SetVideoInfo gives way
    // to 1280.
    const StreamDesc second = VideoDesc(1280);
    stream.object->SetStreamDesc(&second);
    EXPECT_EQ(stream.source()->GetSourceVideoInfo()->Width, 1280);
}

TEST(CStreamInfo, NullArgumentsChangeNothing) {
    Described stream;
    const StreamDesc desc = VideoDesc(640);
    stream.object->SetStreamDesc(&desc);
    EXPECT_EQ(stream.object->SetStreamDesc(nullptr), E_POINTER);
    EXPECT_EQ(stream.object->SetVideoInfo(nullptr), E_POINTER);
    EXPECT_EQ(stream.info()->GetVideoInfo()->Width, 640);
    EXPECT_EQ(stream.source()->GetSourceVideoInfo()->Width, 640);
}

TEST(CStreamInfo, NameWithoutTerminatorIsCutAtItsField) {
    Described stream;
    StreamDesc desc = VideoDesc(640);
    // All 64 units are filled, so GetName has to stop at the field's length rather than search on
    // for a zero.
    std::fill(std::begin(desc.Name), std::end(desc.Name), u'n');
    stream.object->SetStreamDesc(&desc);
    Bstr name;
    ASSERT_EQ(stream.info()->GetName(name.Put()), S_OK);
    EXPECT_EQ(name.View(), std::u16string(64, u'n'));
}

TEST(CStreamInfo, BothInterfacesShareOneObjectAndCount) {
    Described stream;
    void* out = nullptr;
    ASSERT_EQ(stream.info()->QueryInterface(IID_IStreamInfoSrc, &out), S_OK);
    auto* source = static_cast<IStreamInfoSrc*>(out);
    EXPECT_EQ(source, stream.source());
    ASSERT_EQ(source->QueryInterface(IID_IStreamInfo, &out), S_OK);
    EXPECT_EQ(out, stream.info());
    EXPECT_EQ(stream.info()->AddRef(), 4u);  // creator, two queries, this AddRef
    // Three releases undo the two queries and the AddRef, 4 down to 1, leaving the last reference
    // to the ComPtr.
    stream.info()->Release();
    stream.info()->Release();
    source->Release();

    // A non-null start value proves that the failed query itself clears the pointer.
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(stream.info()->QueryInterface(IID_IMediaStream, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}
