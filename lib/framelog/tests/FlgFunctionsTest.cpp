/*
 * Exercises the functions that build, walk, save and load a frame metadata document. A document
 * has a header, records grouped by frame, and a cursor that seeking and stepping move from one
 * frame to the next, while FLGGetFrame walks the records within a frame. The tests edit documents
 * in memory, then compare the saved bytes or a loaded copy with what was put in. Others make a
 * load or save fail and check that the earlier document or file is still there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FlgFixture.h"
#include "framelog/Framelog.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

// A document that frees itself.
struct Doc {
    Doc() : doc(FLGCreate()) {}
    ~Doc() { FLGFree(doc); }
    FlgDoc* doc;
};

// Copies the records out frame by frame: a null argument asks for the first record of the current
// frame, and a record asks for the one after it, until null ends the frame. Calling this moves the
// document's cursor.
std::vector<FlgRecord> RecordsOf(FlgDoc* doc) {
    std::vector<FlgRecord> records;
    FLGSeek(doc, 0);
    // The seek has already put the cursor on the first frame, so that frame is read before the
    // first step forward.
    do {
        for (FlgRecord* r = FLGGetFrame(doc, nullptr); r; r = FLGGetFrame(doc, r))
            records.push_back(*r);
    } while (FLGForward(doc));
    return records;
}

}  // namespace

TEST(FlgFunctions, NewDocumentHasTheDefaultHeader) {
    Doc d;
    const FlgHeader* header = FLGFileHeader(d.doc);
    ASSERT_NE(header, nullptr);
    // Building a string from the field relies on a terminating zero inside it.
    EXPECT_EQ(std::u16string(header->magic), u"QUELLARY");
    EXPECT_EQ(header->recordSize, 42u);
    EXPECT_EQ(header->frameRate, 25.0f);
    EXPECT_EQ(header->recordCount, 0u);
    EXPECT_EQ(header->width, 1280);
    EXPECT_EQ(header->height, 720);
    EXPECT_EQ(FLGGetFrame(d.doc, nullptr), nullptr);
}

// A null document is answered in the way of each return type: false, 0 or a null pointer.
TEST(FlgFunctions, NullDocumentAnswersNothing) {
    EXPECT_FALSE(FLGFree(nullptr));
    EXPECT_FALSE(FLGSeek(nullptr, 0));
    EXPECT_EQ(FLGGetFrameIndex(nullptr), 0u);
    EXPECT_FALSE(FLGForward(nullptr));
    EXPECT_EQ(FLGGetFrame(nullptr, nullptr), nullptr);
    EXPECT_EQ(FLGAddFrame(nullptr), nullptr);
    EXPECT_EQ(FLGInsertFrame(nullptr, nullptr), nullptr);
    EXPECT_FALSE(FLGDeleteFrame(nullptr, nullptr));
    EXPECT_FALSE(FLGSave(nullptr, u"/tmp/x.flg"));
    EXPECT_FALSE(FLGLoad(nullptr, u"/tmp/x.flg"));
    EXPECT_EQ(FLGFileHeader(nullptr), nullptr);
}

TEST(FlgFunctions, AddFrameAppendsHiddenFramesAndMovesTheCursorToTheNewest) {
    Doc d;
    // This pointer is read again after two more frames are added, so records must keep their
    // address while the document grows.
    FlgRecord* first = FLGAddFrame(d.doc);
    FLGAddFrame(d.doc);
    FlgRecord* third = FLGAddFrame(d.doc);
    // The unary plus hands the macro a copy of the field instead of a reference to it; in a row of
    // 42-byte records a field need not lie at an aligned address.
    EXPECT_EQ(+first->frame, 0u);
    EXPECT_EQ(+third->frame, 2u);
    EXPECT_EQ(+third->visibility, FLG_HIDDEN);
    EXPECT_EQ(+third->alpha, 255);
    EXPECT_EQ(+third->corners[3].x, 0.8f);
    EXPECT_EQ(FLGGetFrame(d.doc, nullptr), third);
    // Adding moves the cursor's record but not the frame index, which is still 0 with the third
    // frame's record current.
    EXPECT_EQ(FLGGetFrameIndex(d.doc), 0u);
}

TEST(FlgFunctions, SeekAndForwardWalkFramesAndRefuseMissingOnes) {
    Doc d;
    for (int i = 0; i < 3; ++i) FLGAddFrame(d.doc);
    // Adding left the cursor on the newest record, so the walk first goes back to the start.
    EXPECT_TRUE(FLGSeek(d.doc, 0));
    EXPECT_TRUE(FLGSeek(d.doc, 1));  // current + 1: moves like Forward
    EXPECT_EQ(FLGGetFrameIndex(d.doc), 1u);
    EXPECT_EQ(FLGGetFrame(d.doc, nullptr)->frame, 1u);
    // A refused seek must not move the cursor; the index stays 1, and the next step forward
    // therefore reaches frame 2.
    EXPECT_FALSE(FLGSeek(d.doc, 7));
    EXPECT_EQ(FLGGetFrameIndex(d.doc), 1u);
    EXPECT_TRUE(FLGForward(d.doc));
    EXPECT_FALSE(FLGForward(d.doc));
    EXPECT_FALSE(FLGSeek(d.doc, 3));  // current + 1 without a record
    EXPECT_EQ(FLGGetFrameIndex(d.doc), 2u);
    EXPECT_TRUE(FLGSeek(d.doc, 0));
    EXPECT_EQ(FLGGetFrame(d.doc, nullptr)->frame, 0u);
}

TEST(FlgFunctions, InsertAddsShownRecordsAfterTheGivenOneAndGetFrameWalksThem) {
    Doc d;
    FlgRecord* base = FLGAddFrame(d.doc);
    FlgRecord* second = FLGInsertFrame(d.doc, base);
    ASSERT_NE(second, nullptr);
    // Each insert gets the next group number, here 1 and then 2, and starts shown, whereas an
    // added frame starts hidden.
    EXPECT_EQ(+second->group, 1);
    EXPECT_EQ(+second->visibility, FLG_SHOWN);
    FlgRecord* third = FLGInsertFrame(d.doc, second);
    EXPECT_EQ(+third->group, 2);
    EXPECT_EQ(FLGGetFrame(d.doc, base), second);
    EXPECT_EQ(FLGGetFrame(d.doc, second), third);
    EXPECT_EQ(FLGGetFrame(d.doc, third), nullptr);
    EXPECT_EQ(FLGInsertFrame(d.doc, nullptr), nullptr);
}

TEST(FlgFunctions, DeletingTheOnlyRecordHidesItAndOneOfTwoRemovesIt) {
    Doc d;
    FlgRecord* only = FLGAddFrame(d.doc);
    // Added frames start hidden, so without this line the check after the delete would pass even
    // if nothing had changed.
    only->visibility = FLG_SHOWN;
    EXPECT_TRUE(FLGDeleteFrame(d.doc, only));
    EXPECT_EQ(+only->visibility, FLG_HIDDEN);

    FlgRecord* second = FLGInsertFrame(d.doc, only);
    // False does not mean that nothing happened: the record is gone, as the next check shows. True
    // was the answer when the frame's only record was hidden instead.
    EXPECT_FALSE(FLGDeleteFrame(d.doc, second));
    EXPECT_EQ(FLGGetFrame(d.doc, only), nullptr);
    EXPECT_FALSE(FLGDeleteFrame(d.doc, nullptr));
}

TEST(FlgFunctions, SaveOrdersEachFramesRecordsByGroupAndWritesTheCount) {
    ScratchFolder scratch;
    const std::u16string path = win::Utf8ToUtf16((scratch / "VideoData.flg").string());
    Doc d;
    FlgRecord* base = FLGAddFrame(d.doc);
    // The three records end up in the order 2, 0, 1 in memory, so a save that did not sort them
    // would fail the loop at the end.
    base->group = 2;
    FLGInsertFrame(d.doc, base)->group = 0;
    FlgRecord* last = FLGInsertFrame(d.doc, FLGGetFrame(d.doc, base));
    last->group = 1;
    ASSERT_TRUE(FLGSave(d.doc, path.c_str()));

    const std::string bytes = ReadFileBytes(scratch / "VideoData.flg");
    // A 44-byte header and three records of 42 bytes make 170.
    ASSERT_EQ(bytes.size(), 44u + 3 * 42u);
    FlgHeader header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.version, 1u);
    EXPECT_EQ(header.recordCount, 3u);
    for (int i = 0; i < 3; ++i) {
        FlgRecord record{};
        // Copied rather than read in place: record 1 starts at 44 + 42 = 86, which is not a
        // multiple of 4.
        std::memcpy(&record, bytes.data() + 44 + 42 * i, sizeof record);
        EXPECT_EQ(+record.group, i);
    }
}

TEST(FlgFunctions, LoadReadsEveryWholeRecordWhateverTheCountSays) {
    ScratchFolder scratch;
    // Seven records under a header that claims five: loading goes by the bytes present, drops the
    // incomplete piece at the end and leaves the claimed count in the header as it was.
    std::vector<FlgRecord> records = Frames(0, 6, 1);
    std::string bytes = FlgBytes(records, 5) + "short";  // a trailing piece under 42 bytes
    const std::u16string path = WritePath(scratch / "a.flg", bytes);
    Doc d;
    ASSERT_TRUE(FLGLoad(d.doc, path.c_str()));
    EXPECT_EQ(RecordsOf(d.doc).size(), 7u);
    EXPECT_EQ(FLGFileHeader(d.doc)->recordCount, 5u);
    EXPECT_EQ(FLGAddFrame(d.doc)->frame, 7u);  // numbering goes on after the last record
}

TEST(FlgFunctions, SaveAndLoadRoundTrip) {
    ScratchFolder scratch;
    const std::u16string path = win::Utf8ToUtf16((scratch / "b.flg").string());
    Doc d;
    for (int i = 0; i < 4; ++i) {
        FlgRecord* r = FLGAddFrame(d.doc);
        r->visibility = FLG_SHOWN;
        // Alpha runs 0, 60, 120, 180, so records that were swapped or lost would show in the
        // comparison.
        r->alpha = static_cast<std::uint16_t>(60 * i);
        r->corners[0] = {0.1f * i, 0.05f};
    }
    FLGFileHeader(d.doc)->frameRate = 29.97f;
    ASSERT_TRUE(FLGSave(d.doc, path.c_str()));
    Doc loaded;
    ASSERT_TRUE(FLGLoad(loaded.doc, path.c_str()));
    const auto a = RecordsOf(d.doc);
    const auto b = RecordsOf(loaded.doc);
    // Must stop the test on a mismatch, because memcmp below reads a.size() records from both
    // lists.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(FlgRecord)), 0);
    EXPECT_EQ(FLGFileHeader(loaded.doc)->frameRate, 29.97f);
}

TEST(FlgFunctions, FailedLoadAndSaveAnswerFalseAndKeepWhatWasThere) {
    ScratchFolder scratch;
    Doc d;
    FLGAddFrame(d.doc);
    EXPECT_FALSE(FLGLoad(d.doc, u"/no/such/file.flg"));
    // The frame added earlier is still there, so a load that cannot open its file does not clear
    // the document.
    EXPECT_EQ(RecordsOf(d.doc).size(), 1u);
    EXPECT_FALSE(FLGSave(d.doc, u"/no/such/folder/file.flg"));
}

TEST(FlgFunctions, SavedFileIsNoMoreOpenThanTheOldOneOrTheUmaskAllows) {
    // The existing file keeps 0600, although a umask of 022 would give a new file 0644. New files
    // get 0666 without the umask's bits: 077 leaves 0600 and 027 leaves 0640.
    const struct {
        const char* label;
        bool existing;
        mode_t umask;
        std::filesystem::perms expected;
    } cases[] = {
        {"private file saved over", true, 022, std::filesystem::perms(0600)},
        {"new file under a private umask", false, 077, std::filesystem::perms(0600)},
        {"new file under a group umask", false, 027, std::filesystem::perms(0640)},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so the target exists only where the case creates it.
        ScratchFolder scratch;
        const auto target = scratch / "VideoData.flg";
        if (c.existing) {
            testsupport::WriteFileBytes(target, "old");
            std::filesystem::permissions(target, std::filesystem::perms(0600));
        }
        // The umask belongs to the whole process, so it is put back before the ASSERT that could
        // leave the test early.
        const mode_t previous = ::umask(c.umask);
        Doc d;
        FLGAddFrame(d.doc);
        const bool saved = FLGSave(d.doc, win::Utf8ToUtf16(target.string()).c_str());
        ::umask(previous);
        ASSERT_TRUE(saved) << c.label;
        EXPECT_EQ(std::filesystem::status(target).permissions(), c.expected) << c.label;
        EXPECT_EQ(ReadFileBytes(target).size(), 44u + 42u) << c.label;
    }
}

TEST(FlgFunctions, SaveThatFailsHalfWayKeepsTheOldFileAndLeavesNothingBehind) {
    ScratchFolder scratch;
    const auto target = scratch / "VideoData.flg";
    // 44 + 3 * 42 = 170 bytes, compared as a whole after the failed save.
    const std::string old = FlgBytes(Frames(0, 2, 1), 3);
    testsupport::WriteFileBytes(target, old);
    Doc d;
    for (int i = 0; i < 200; ++i) FLGAddFrame(d.doc);  // 44 + 200 * 42 bytes: past the cap
    bool saved = true;
    {
        // The inner scope limits the cap to the save itself.
        const FileSizeCap cap(4096);
        saved = FLGSave(d.doc, win::Utf8ToUtf16(target.string()).c_str());
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
}
