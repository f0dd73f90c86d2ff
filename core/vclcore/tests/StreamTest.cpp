/*
 * Pins down how streams over memory and over a file descriptor treat position, size and short
 * transfers. Read and Write report how many bytes they moved, which may be 0, while ReadBuffer and
 * WriteBuffer raise an error if they cannot move the full count.
 */
#include "vcl/Stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testsupport/ScratchFolder.h"
#include "vcl/Exceptions.h"

namespace {

// Takes the length from Size() and not from a terminator, so zero bytes inside the content are
// kept.
std::string Contents(TMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<std::size_t>(stream.Size()));
}

TEST(TMemoryStream, WritesAnywhereAndGrows) {
    TMemoryStream stream;
    stream.WriteBuffer("hello", 5);
    stream.SetPosition(7);
    stream.WriteBuffer("!", 1);
    // Position 7 lies beyond the five bytes written, so offsets 5 and 6 are filled with zeros. The
    // explicit length 8 keeps them in the expected string.
    EXPECT_EQ(Contents(stream), std::string("hello\0\0!", 8));
    stream.SetPosition(1);
    char two[2];
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "el");
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Read(two, 2), 0);
    EXPECT_THROW(stream.ReadBuffer(two, 1), EReadError);
}

TEST(TMemoryStream, SeeksFromEachOriginWithoutClamping) {
    TMemoryStream stream;
    stream.WriteBuffer("0123456789", 10);
    EXPECT_EQ(stream.Seek(-3, soEnd), 7);
    EXPECT_EQ(stream.Seek(2, soCurrent), 9);
    EXPECT_EQ(stream.Seek(20, soBeginning), 20);
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    // 20 - 30 gives -10, which is kept as the position; reads and writes there move nothing and
    // leave the size at 10.
    EXPECT_EQ(stream.Seek(-30, soCurrent), -10);
    EXPECT_EQ(stream.Read(&byte, 1), 0);
    EXPECT_EQ(stream.Write(&byte, 1), 0);
    EXPECT_EQ(stream.Size(), 10);
}

TEST(TStream, CopyFromCopiesTheRestOrTheWholeSource) {
    TMemoryStream source;
    std::string big(200000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    source.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
    TMemoryStream whole;
    // A count of 0 copies the whole source from its beginning, although writing has left the
    // source at its end.
    EXPECT_EQ(whole.CopyFrom(source, 0), 200000);
    EXPECT_EQ(Contents(whole), big);

    source.SetPosition(199990);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(source, 10), 10);
    EXPECT_EQ(Contents(part), big.substr(199990));
    source.SetPosition(199995);
    // Only five bytes remain after 199995, so asking for ten raises an error.
    EXPECT_THROW(part.CopyFrom(source, 10), EReadError);
}

TEST(THandleStream, ReadsWritesSeeksAndSizesAFile) {
    testsupport::ScratchFolder scratch;
    const std::string path = (scratch / "data.bin").string();
    const int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(handle, 0);
    {
        // The test opens and closes the descriptor itself; the inner scope ends the stream before
        // the close.
        THandleStream stream(handle);
        stream.WriteBuffer("abcdef", 6);
        EXPECT_EQ(stream.Size(), 6);
        EXPECT_EQ(stream.Position(), 6);
        stream.SetSize(4);
        // Cutting the file from 6 bytes to 4 moves the position back to the new end.
        EXPECT_EQ(stream.Position(), 4);
        stream.SetPosition(1);
        char three[3];
        stream.ReadBuffer(three, 3);
        EXPECT_EQ(std::string(three, 3), "bcd");
        EXPECT_THROW(stream.ReadBuffer(three, 1), EReadError);
        EXPECT_THROW(stream.SetSize(-1), EStreamError);
    }
    ::close(handle);
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "data.bin"), "abcd");

    // A descriptor open for reading only takes no bytes: WriteBuffer raises.
    const int readOnly = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    THandleStream reader(readOnly);
    EXPECT_EQ(reader.Write("x", 1), 0);
    EXPECT_THROW(reader.WriteBuffer("x", 1), EWriteError);
    ::close(readOnly);
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "data.bin"), "abcd");
}

}  // namespace
