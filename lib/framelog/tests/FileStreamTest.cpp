/*
 * Checks the byte streams against real files in a scratch folder: reads across buffer refills,
 * seeks and skips at the edges, and writes that reach their target when the writer closes. One set
 * of boundary checks runs on both the file reader and the memory reader through their common
 * interface. Failures are brought about by paths that do not exist and by a cap on the file size,
 * and the tests then look at what is left in the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "FileReader.h"
#include "FileWriter.h"
#include "FlgFixture.h"
#include "MemoryStreams.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

namespace {

// The i / 251 term keeps the bytes from repeating every 256 positions: byte 0 is 0, while byte 256
// is (1792 + 1) & 0xFF = 1. Data taken from a wrong buffer offset therefore does not pass for the
// right data.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

TEST(CFileReader, ReadsAcrossBufferRefillsAndSeeksInsideAndOutsideTheBuffer) {
    ScratchFolder scratch;
    // Two full buffers and a remainder, so reading to the end needs more than one refill.
    const std::string bytes = Pattern(CFileReader::kBufferSize * 2 + 1234);
    WriteFileBytes(scratch / "data", bytes);
    CFileReader reader(WidePath(scratch / "data"));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.GetFileSize(), bytes.size());

    std::string read(bytes.size(), '\0');
    EXPECT_EQ(reader.ReadBytes(read.data(), 1000), 1000u);
    // A null destination still moves the position: 1000 + 500 = 1500.
    EXPECT_EQ(reader.ReadBytes(nullptr, 500), 500u);  // skipped
    EXPECT_EQ(reader.Tell(), 1500u);
    EXPECT_TRUE(reader.SeekTo(10));  // inside the buffer
    // Asks for the full size from position 10, so the request goes 10 bytes past the end and the
    // count comes back smaller by that much.
    EXPECT_EQ(reader.ReadBytes(read.data() + 10, std::uint32_t(bytes.size())),
              std::uint32_t(bytes.size() - 10));
    EXPECT_EQ(read.substr(10), bytes.substr(10));
    EXPECT_TRUE(reader.SeekTo(5));  // outside the buffer now
    std::uint8_t byte = 0;
    EXPECT_TRUE(reader.ReadByte(&byte));
    EXPECT_EQ(byte, static_cast<std::uint8_t>(bytes[5]));
}

namespace {

// Every reader: a skip to exactly the end of 100 bytes succeeds, one byte further fails and
// leaves the position unchanged.
void SkipsToTheEndButNotPast(CByteStreamReader& reader) {
    EXPECT_TRUE(reader.SkipBytes(0));
    EXPECT_TRUE(reader.SkipBytes(40));
    EXPECT_TRUE(reader.SkipBytes(60));
    EXPECT_EQ(reader.Tell(), 100u);
    EXPECT_FALSE(reader.SkipBytes(1));
    EXPECT_FALSE(reader.SeekTo(101));
    EXPECT_EQ(reader.Tell(), 100u);
    std::uint8_t byte = 0;
    EXPECT_FALSE(reader.ReadByte(&byte));
    // From position 100, a skip of -101 would land at -1 and is refused, while -100 lands exactly
    // on the start.
    EXPECT_FALSE(reader.SkipBytes(-101));
    EXPECT_TRUE(reader.SkipBytes(-100));
    EXPECT_EQ(reader.Tell(), 0u);
}

}  // namespace

TEST(ByteStreamReaders, SkipToExactlyTheEndSucceedsOneFurtherFailsWithoutMoving) {
    ScratchFolder scratch;
    // The helper's numbers rely on 100 bytes and on a reader that still stands at 0.
    const std::string bytes = Pattern(100);
    WriteFileBytes(scratch / "data", bytes);
    CFileReader file(WidePath(scratch / "data"));
    SkipsToTheEndButNotPast(file);
    CMemoryReader memory(bytes);
    SkipsToTheEndButNotPast(memory);
}

TEST(ByteStreamReaders, MemoryReaderDeliversWhatIsLeftAndSkipsWithoutADestination) {
    const std::string bytes = Pattern(10);
    CMemoryReader reader(bytes);
    std::string read(8, '\0');
    // Three of the ten bytes are skipped, so the request for 8 gets the remaining 7 and the one
    // after it gets 0.
    EXPECT_EQ(reader.ReadBytes(nullptr, 3), 3u);
    EXPECT_EQ(reader.ReadBytes(read.data(), 8), 7u);
    EXPECT_EQ(read.substr(0, 7), bytes.substr(3));
    EXPECT_EQ(reader.ReadBytes(read.data(), 1), 0u);
    EXPECT_EQ(reader.GetFileSize(), 10u);
}

TEST(CFileReader, UnopenedFileDeliversNothingAndSaysWhyOnTheDebugOutput) {
    setenv("QUELLARY_DEBUG_OUTPUT", "1", 1);
    // The capture has to start before the reader is constructed, because the failed open is traced
    // from the constructor.
    testing::internal::CaptureStderr();
    {
        // The inner scope destroys the reader before the captured text is fetched; its destructor
        // writes the second expected line.
        CFileReader reader(u"/no/such/file.flg");
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetFileSize(), 0u);
        std::uint8_t byte = 0;
        EXPECT_FALSE(reader.ReadByte(&byte));
        EXPECT_EQ(reader.ReadBytes(nullptr, 10), 0u);
        EXPECT_FALSE(reader.SeekTo(0));
    }
    // The comparison covers the whole text, so the numbers in the trace lines count too. On Linux,
    // errno 2 is ENOENT.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CFileReader::CFileReader(32) - open file[/no/such/file.flg] failed.errno[2]\n"
              "CFileReader::~CFileReader(47) - total read size 0\n");
}

TEST(CFileWriter, BuffersUpToOneMebibyteAndFlushesOnTheByteThatFillsIt) {
    ScratchFolder scratch;
    const auto target = scratch / "out.flg";
    CFileWriter writer(WidePath(target));
    ASSERT_TRUE(writer.IsOpen());
    // One byte short of a full buffer: the file on disk is still empty after this write, and the
    // next byte sends out the whole buffer at once.
    const std::string bytes = Pattern(CFileWriter::kBufferSize - 1);
    ASSERT_TRUE(writer.WriteBytes(bytes.data(), std::uint32_t(bytes.size())));
    // The bytes go to a temporary file beside the target until the writer closes.
    std::filesystem::path temporary;
    // The temporary file is the one entry in the folder here, since the target does not exist
    // before Close.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) temporary = entry;
    EXPECT_EQ(std::filesystem::file_size(temporary), 0u);
    EXPECT_TRUE(writer.PutByte('z'));
    EXPECT_EQ(std::filesystem::file_size(temporary), CFileWriter::kBufferSize);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileBytes(target), bytes + "z");
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

TEST(CFileWriter, LargeWriteGoesStraightToTheFileAndReplacesTheOldOne) {
    ScratchFolder scratch;
    const auto target = scratch / "out.flg";
    WriteFileBytes(target, "old content");
    // Gives the old file mode 0600, which the file that replaces it is expected to have as well.
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string bytes = Pattern(CFileWriter::kBufferSize * 3);
    {
        CFileWriter writer(WidePath(target));
        // These two bytes are still buffered when the large write arrives, so they must go out
        // ahead of it to keep the order.
        ASSERT_TRUE(writer.WriteBytes("ab", 2));
        ASSERT_TRUE(writer.WriteBytes(bytes.data(), std::uint32_t(bytes.size())));
        EXPECT_EQ(ReadFileBytes(target), "old content");
    }  // the destructor closes and puts the file in place
    EXPECT_EQ(ReadFileBytes(target), "ab" + bytes);
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(CFileWriter, FailedFlushDropsItsBytesAndTheOldFileStays) {
    ScratchFolder scratch;
    const auto target = scratch / "out.flg";
    WriteFileBytes(target, "old content");
    {
        // Declared before the writer, so it is destroyed after it and the cap holds for the
        // writer's whole life.
        const FileSizeCap cap(4096);
        CFileWriter writer(WidePath(target));
        const std::string bytes = Pattern(CFileWriter::kBufferSize - 1);
        // Succeeds although the data is far larger than the cap, because nothing is written to
        // disk until the buffer is full.
        ASSERT_TRUE(writer.WriteBytes(bytes.data(), std::uint32_t(bytes.size())));
        EXPECT_FALSE(writer.PutByte('z'));  // fills the buffer, whose flush passes the cap
        // Bytes after the failure go nowhere and never past the buffer.
        for (std::size_t i = 0; i <= CFileWriter::kBufferSize; ++i) writer.PutByte('y');
        // Close still reports the earlier failure, and the incomplete temporary file does not
        // replace the target.
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(ReadFileBytes(target), "old content");
    // The one entry is the old file; the temporary one is gone.
    EXPECT_EQ(EntryCount(scratch.Path()), 1u);
}

// The parent folder is missing, so the open itself fails and each later call answers false, even
// Flush and Close with nothing to write.
TEST(CFileWriter, UnopenableTargetRefusesEveryOperation) {
    CFileWriter writer(u"/no/such/folder/out.flg");
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.WriteBytes("x", 1));
    EXPECT_FALSE(writer.PutByte('x'));
    EXPECT_FALSE(writer.Flush());
    EXPECT_FALSE(writer.Close());
}
