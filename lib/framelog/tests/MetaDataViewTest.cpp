/*
 * Writes small frame metadata files, opens them as views and checks the answers of the view and
 * its resources: group time spans, frame lookup, record counts, relative seeks, lifetimes and
 * refused frame rates. View ties a scratch folder, the file in it and the opened view together,
 * while Frames and Join lay out the records. At the default 25 frames a second a frame lasts 40
 * ms, and the expected spans follow from that.
 */
#include <gtest/gtest.h>

#include <limits>

#include "FlgFixture.h"
#include "base/com/ComPtr.h"
#include "framelog/Framelog.h"

using testsupport::ScratchFolder;

namespace {

using Span = std::pair<LONGLONG, LONGLONG>;

// Opens a view of a file made from records.
struct View {
    View(const std::vector<FlgRecord>& records, std::uint32_t claimedCount, float rate = 25.0f) {
        const std::u16string path =
            WritePath(scratch / "VideoData.flg", FlgBytes(records, claimedCount, rate));
        // Google Test's ASSERT macros cannot be used in a constructor, so a failed open is
        // recorded here but does not stop the test.
        EXPECT_TRUE(CreateMetaDataFile(path.c_str(), file.Put()));
    }
    explicit View(const std::vector<FlgRecord>& records)
        : View(records, std::uint32_t(records.size())) {}
    // Declared before the view, so the view is released before the folder object is destroyed.
    ScratchFolder scratch;
    ComPtr<IMetaDataFile> file;
};

std::vector<FlgRecord> Join(std::vector<FlgRecord> a, const std::vector<FlgRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Span Range(IMetaDataFile* file, INT group) {
    // No expected span contains -1, so an output that was never set shows up in the comparison.
    LONGLONG start = -1, end = -1;
    EXPECT_EQ(file->GetGroupTimeRange(group, &start, &end), S_OK);
    return {start, end};
}

}  // namespace

TEST(MetaDataView, GroupTimeRangeRunsFromFirstToLastShownFrame) {
    View view(Join(Frames(0, 49, 3, FLG_HIDDEN), Frames(50, 99, 3)));
    // Frames 50 to 99 are shown: 50 * 40 = 2000 and 99 * 40 = 3960. The end is the time at which
    // the last shown frame starts, not when it is over.
    EXPECT_EQ(Range(view.file.Get(), 3), Span(2000, 3960));
    EXPECT_EQ(Range(view.file.Get(), 3), Span(2000, 3960));  // from the cache
    LONGLONG start = 0, end = 0;
    EXPECT_EQ(view.file->GetGroupTimeRange(9, &start, &end), E_FAIL);  // never shown
}

TEST(MetaDataView, GapsOfUpToThreeRecordsAreBridged) {
    struct Case {
        std::uint32_t gapFrames;
        LONGLONG endMs;
    };
    // Group 3 stops after frame 20 and group 5 fills the gap with one record per frame. A gap of 3
    // resumes at frame 24 and the span runs on to frame 30, 1200 ms; a gap of 4 ends it at frame
    // 20, 800 ms, and frames 25 to 30 no longer count.
    for (const Case c : {Case{1, 1200}, Case{3, 1200}, Case{4, 800}}) {
        const std::uint32_t resume = 21 + c.gapFrames;
        View view(Join(Join(Frames(10, 20, 3), Frames(21, resume - 1, 5)), Frames(resume, 30, 3)));
        EXPECT_EQ(Range(view.file.Get(), 3), Span(400, c.endMs)) << c.gapFrames;
    }
}

TEST(MetaDataView, FindFrameGivesEachFramesFirstRecord) {
    std::vector<FlgRecord> records;
    for (std::uint32_t frame = 0; frame < 40; ++frame) {
        // The frames hold 1, 2, 3, 1, 2, 3 and so on records, so a record's index soon differs
        // from its frame number and cannot stand in for a lookup.
        for (std::uint16_t group = 0; group < 1 + frame % 3; ++group)
            records.push_back(NewFlgRecord(frame, group, FLG_SHOWN));
    }
    View view(records);
    const FlgRecord* first = nullptr;
    view.file->GetFirstRecord(&first);
    for (std::uint32_t frame = 0; frame < 40; ++frame) {
        const FlgRecord* found = nullptr;
        ASSERT_EQ(view.file->FindFrame(frame, &found), S_OK) << frame;
        EXPECT_EQ(+found->frame, frame);
        EXPECT_EQ(+found->group, 0);
        // The record before the found one must belong to the previous frame, which proves that no
        // earlier record of this frame was passed over. Frame 0 has nothing before it, hence the
        // pointer comparison first.
        EXPECT_TRUE(found == first || (found - 1)->frame == frame - 1);
    }
    const FlgRecord* found = nullptr;
    EXPECT_EQ(view.file->FindFrame(40, &found), E_FAIL);
    UINT last = 0;
    EXPECT_EQ(view.file->GetLastFrame(&last), S_OK);
    EXPECT_EQ(last, 39u);
}

TEST(MetaDataView, RecordCountIsCappedByWhatTheFileHolds) {
    // The smaller of the claimed and the held count wins: ten records under a claim too big for an
    // INT give 10, and ten under a claim of 4 give 4.
    View view(Frames(0, 9, 0), 4000000000u);
    INT count = 0;
    view.file->GetRecordCount(&count);
    EXPECT_EQ(count, 10);
    View fewer(Frames(0, 9, 0), 4);
    fewer.file->GetRecordCount(&count);
    EXPECT_EQ(count, 4);
}

TEST(MetaDataView, EmptyViewHasNoRecordsAndNoLastFrame) {
    View view({}, 0);
    INT count = -1;
    view.file->GetRecordCount(&count);
    EXPECT_EQ(count, 0);
    UINT last = 0;
    EXPECT_EQ(view.file->GetLastFrame(&last), E_FAIL);
    const FlgRecord* found = nullptr;
    EXPECT_EQ(view.file->FindFrame(0, &found), E_FAIL);

    ComPtr<IMetaDataResource> resource;
    // Making a resource on an empty view succeeds; it is reading from it that finds nothing.
    ASSERT_EQ(view.file->CreateResource(0, 0, resource.Put()), S_OK);
    UINT frame = 0;
    EXPECT_EQ(resource->GetCurrentFrame(&frame), E_FAIL);
    // Starts as a non-null value that is never followed, so the last check proves that GetRecord
    // clears it.
    const FlgRecord* record = reinterpret_cast<const FlgRecord*>(0x1);
    EXPECT_EQ(resource->GetRecord(&record), S_FALSE);
    EXPECT_EQ(record, nullptr);
}

TEST(MetaDataView, ResourceSeeksRelativeToItsOffsetAndGivesItsGroupsRecord) {
    std::vector<FlgRecord> records;
    for (std::uint32_t frame = 0; frame < 10; ++frame) {
        // Every frame has a record of group 0 followed by one of group 2, so finding group 2 takes
        // a step past the frame's first record.
        records.push_back(NewFlgRecord(frame, 0, frame == 6 ? FLG_HIDDEN : FLG_SHOWN));
        records.push_back(NewFlgRecord(frame, 2, FLG_SHOWN));
    }
    View view(records);
    ComPtr<IMetaDataResource> resource;
    // With offset 4, seeking to n means file frame n + 4.
    ASSERT_EQ(view.file->CreateResource(4, 9, resource.Put()), S_OK);
    resource->SetGroup(2);
    INT value = 0;
    resource->GetFrameOffset(&value);
    EXPECT_EQ(value, 4);
    resource->GetEndFrame(&value);
    EXPECT_EQ(value, 9);

    UINT frame = 99;
    EXPECT_EQ(resource->SeekFrame(0), S_OK);  // frame 4, looked up
    resource->GetCurrentFrame(&frame);
    EXPECT_EQ(frame, 4u);
    const FlgRecord* record = nullptr;
    EXPECT_EQ(resource->GetRecord(&record), S_OK);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(+record->frame, 4u);
    EXPECT_EQ(+record->group, 2);

    EXPECT_EQ(resource->SeekFrame(1), S_OK);  // the next frame, walked to
    resource->GetCurrentFrame(&frame);
    EXPECT_EQ(frame, 5u);
    EXPECT_EQ(resource->SeekFrame(2), S_OK);  // frame 6: its first record is hidden
    // Group 2 has a shown record in frame 6, yet the hidden first record decides for the whole
    // frame.
    EXPECT_EQ(resource->GetRecord(&record), S_OK);
    EXPECT_EQ(record, nullptr);
    resource->SetGroup(7);
    EXPECT_EQ(resource->SeekFrame(3), S_OK);
    EXPECT_EQ(resource->GetRecord(&record), S_FALSE);  // no record of that group

    // 40 + 4 = 44 is not the frame after 7, so it is looked up, and a failed lookup still answers
    // S_OK.
    EXPECT_EQ(resource->SeekFrame(40), S_OK);  // beyond the last frame: stays
    resource->GetCurrentFrame(&frame);
    EXPECT_EQ(frame, 7u);
    EXPECT_EQ(resource->SeekFrame(5), S_OK);    // frame 9 is the last frame
    // 6 + 4 = 10 directly follows frame 9, so this takes the walking path, which does report a
    // missing frame; the position stays at 9.
    EXPECT_EQ(resource->SeekFrame(6), E_FAIL);  // its next frame does not exist
    resource->GetCurrentFrame(&frame);
    EXPECT_EQ(frame, 9u);
}

TEST(MetaDataView, AnswersOnlyItsOwnInterfacesAndKeepsItselfAliveForItsResources) {
    View view(Frames(0, 2, 0));
    void* out = nullptr;
    EXPECT_EQ(view.file->QueryInterface(IID_IMetaDataResource, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(view.file->QueryInterface(IID_IMetaDataFile, nullptr), E_FAIL);
    IMetaDataResource* resource = nullptr;
    view.file->CreateResource(0, 0, &resource);
    EXPECT_EQ(resource->QueryInterface(IID_IMetaDataFile, &out), E_FAIL);
    // Detach gives up the pointer without releasing it, so the explicit Release returns the count
    // that remains.
    EXPECT_EQ(view.file.Detach()->Release(), 1u);  // the resource still holds the view
    EXPECT_EQ(resource->SeekFrame(2), S_OK);
    UINT frame = 0;
    resource->GetCurrentFrame(&frame);
    EXPECT_EQ(frame, 2u);
    // The resource is a raw pointer here and has to be released by hand; its destructor then gives
    // up the last reference to the view.
    EXPECT_EQ(resource->Release(), 0u);
}

TEST(MetaDataView, UnopenableFileGivesNoView) {
    // Starts non-null, to prove that a failed open clears the output.
    IMetaDataFile* file = reinterpret_cast<IMetaDataFile*>(0x1);
    EXPECT_FALSE(CreateMetaDataFile(u"/no/such/VideoData.flg", &file));
    EXPECT_EQ(file, nullptr);
    EXPECT_FALSE(CreateMetaDataFile(u"/no/such/VideoData.flg", nullptr));
}

TEST(MetaDataView, FileWithoutAFrameRateOfOneTo240IsRefused) {
    // The cases sit on and just outside both limits. 1e-40 is greater than zero, so a test for a
    // positive rate would let it in, and NaN makes every ordered comparison false, so it gets past
    // a check that merely looks for values too low or too high.
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float rate;
        bool opens;
    } cases[] = {
        {1.0f, true},      {25.0f, true},      {240.0f, true},
        {1e-40f, false},   {1e30f, false},     {0.0f, false},
        {0.99f, false},    {240.5f, false},    {-25.0f, false},
        {infinity, false}, {-infinity, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    // One folder serves all the cases; each pass writes its file under the same name.
    ScratchFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::u16string path =
            WritePath(scratch / "VideoData.flg", FlgBytes(Frames(0, 5, 1), 6, c.rate));
        ComPtr<IMetaDataFile> file;
        EXPECT_EQ(CreateMetaDataFile(path.c_str(), file.Put()), c.opens);
        EXPECT_EQ(file.Get() != nullptr, c.opens);
    }
    // Shorter than a header: no frame rate at all.
    const std::u16string path = WritePath(scratch / "Short.flg", FlgBytes({}, 0).substr(0, 43));
    // The short file holds 43 bytes, one fewer than a header needs.
    ComPtr<IMetaDataFile> file;
    EXPECT_FALSE(CreateMetaDataFile(path.c_str(), file.Put()));
    EXPECT_EQ(file.Get(), nullptr);
}
