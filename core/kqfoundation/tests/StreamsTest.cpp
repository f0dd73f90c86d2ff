/*
 * Checks three streams: one over a byte string it can change, one that reads a block it borrows,
 * and one over a file. They share the same calls but differ at the edges: the string stream cuts
 * its text after a write and clamps its position, the block stream refuses writes, and the file
 * stream puts the full path in its errors. The file tests work in a scratch folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/TempMemoryStream.h"
#include "kqcontrols/WideFileStream.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

QString Wide(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

TEST(TAnsiStringStream, WritingCutsWhatStoodAfterTheBlock) {
    TAnsiStringStream stream(QByteArray("abcde"));
    stream.SetPosition(1);
    EXPECT_EQ(stream.Write("XY", 2), 2);
    EXPECT_EQ(stream.DataString(), QByteArray("aXY"));
    EXPECT_EQ(stream.Position(), 3);
    // The string is now 3 long, so 5 is clamped to 3 and the next write appends.
    stream.SetPosition(5);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(stream.Write("!", 1), 1);
    EXPECT_EQ(stream.DataString(), QByteArray("aXY!"));
}

TEST(TAnsiStringStream, SeeksAreClampedToTheString) {
    struct Case {
        std::int64_t start, offset;
        TSeekOrigin origin;
        std::int64_t expected;
    };
    // From the end, the offset is taken away: 10 - 3 = 7, while 10 + 3 is clamped to 10. The two
    // extreme offsets would overflow a plain sum, yet must still land on the end. An unknown
    // origin leaves the position at 4.
    const Case cases[] = {
        {0, 3, soEnd, 7},
        {0, -3, soEnd, 10},
        {0, 20, soBeginning, 10},
        {0, -1, soBeginning, 0},
        {4, 3, soCurrent, 7},
        {4, -9, soCurrent, 0},
        {4, 0, soEnd, 10},
        {4, INT64_MIN, soEnd, 10},
        {4, INT64_MAX, soCurrent, 10},
        {4, 99, static_cast<TSeekOrigin>(3), 4},
    };
    for (const Case& item : cases) {
        TAnsiStringStream stream(QByteArray("0123456789"));
        stream.SetPosition(item.start);
        EXPECT_EQ(stream.Seek(item.offset, item.origin), item.expected)
            << item.start << " " << item.offset << " " << item.origin;
    }
}

TEST(TAnsiStringStream, ReadsWhatIsLeftAndSizesThroughSeek) {
    TAnsiStringStream stream(QByteArray("0123456789"));
    stream.SetPosition(8);
    char buffer[100];
    EXPECT_EQ(stream.Read(buffer, 100), 2);
    EXPECT_EQ(stream.Read(buffer, 100), 0);
    EXPECT_EQ(stream.Size(), 10);
    stream.SetPosition(9);
    stream.SetSize(4);
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(stream.DataString(), QByteArray("0123"));
    stream.SetSize(6);
    // Just the size is checked; what the two added bytes hold is left open.
    EXPECT_EQ(stream.DataString().size(), 6);
}

TEST(TTempMemoryStream, ReadsTheBorrowedBlockAndRefusesWrites) {
    const char block[16] = "0123456789abcde";
    // The 16 counts the null after the 15 characters.
    TTempMemoryStream stream(block, 16);
    char out[32];
    EXPECT_EQ(stream.Read(out, 32), 16);
    EXPECT_EQ(stream.Read(out, 32), 0);
    EXPECT_EQ(std::string(out, 16), std::string(block, 16));
    // Here the offset is added to the end, 16 - 4 = 12, the opposite of TAnsiStringStream.
    EXPECT_EQ(stream.Seek(-4, soEnd), 12);
    try {
        stream.Write("x", 1);
        ADD_FAILURE();
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "not support write.");
    }
    EXPECT_THROW(stream.WriteBuffer("x", 1), EStreamError);
    EXPECT_EQ(std::string(block), "0123456789abcde");
}

TEST(TWideFileStream, CreatingInAMissingFolderNamesTheExpandedPath) {
    ScratchFolder scratch;
    // The stream is given a relative path, while the message must name the absolute one.
    const std::filesystem::path relative =
        std::filesystem::relative(scratch / "missing/f.xml", std::filesystem::current_path());
    try {
        TWideFileStream stream(Wide(relative), fmCreate);
        ADD_FAILURE();
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot create file \"%1\". No such file or directory")
                      .arg(Wide(scratch / "missing/f.xml")));
    }
    try {
        TWideFileStream stream(Wide(scratch / "absent.xml"), fmOpenRead | fmShareDenyWrite);
        ADD_FAILURE();
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot open file \"%1\". No such file or directory")
                      .arg(Wide(scratch / "absent.xml")));
    }
}

TEST(TWideFileStream, WritesAndReadsAFileByItsPath) {
    ScratchFolder scratch;
    const QString path = Wide(scratch / "d\u00e9j\u00e0 vu.xml");
    {
        // Closed at the end of the block; until then the readers below could not open the file.
        TWideFileStream out(path, fmCreate);
        EXPECT_EQ(out.FileName(), path);
        out.WriteBuffer("<a/>", 4);
        // Created without sharing: nobody else opens it meanwhile.
        EXPECT_THROW(TWideFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
    }
    EXPECT_EQ(ReadFileBytes(scratch / "d\u00e9j\u00e0 vu.xml"), "<a/>");
    TWideFileStream in(path, fmOpenRead | fmShareDenyWrite, 0644);
    // Two readers that deny writing can hold the file together.
    TWideFileStream second(path, fmOpenRead | fmShareDenyWrite);
    TAnsiStringStream copy;
    // A count of 0 copies the whole source, here 4 bytes.
    EXPECT_EQ(copy.CopyFrom(in, 0), 4);
    EXPECT_EQ(copy.DataString(), QByteArray("<a/>"));
}

}  // namespace
