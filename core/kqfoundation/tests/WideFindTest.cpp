/*
 * Checks the sequence of find first, find next and close: which entries a mask and an attribute
 * set select, in what order, how the search record is filled, and which code explains an empty
 * result. The fixture makes five files of five bytes and one subfolder, and Listing walks a whole
 * search into a list of names. Plain files need no attribute, while hidden files and folders
 * appear when theirs is asked for.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

QString Wide(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QStringList Listing(const QString& pattern, std::uint32_t attributes) {
    QStringList names;
    TSearchRecW search;
    // A result of 0 means the record holds an entry; another code ends the walk, so a failed first
    // call gives an empty list.
    for (int result = WideFindFirst(pattern, attributes, search); result == 0;
         result = WideFindNext(search)) {
        names.append(search.Name);
    }
    WideFindClose(search);
    return names;
}

class WideFind : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b.txt", "A.TXT", ".hidden.txt", "c.dat", "-x.txt"}) {
            WriteFileBytes(scratch / name, "12345");
        }
        std::filesystem::create_directory(scratch / "sub");
    }
    ScratchFolder scratch;
};

TEST_F(WideFind, ListsMatchingEntriesInByteOrder) {
    struct Case {
        const char* mask;
        std::uint32_t attributes;
        QStringList expected;
    };
    // Names sort by byte, "-" (0x2D) before "." (0x2E) before "A" (0x41) before "b" (0x62), with
    // the "." and ".." entries ahead of them. Masks ignore case, and "*.*" also takes "sub", which
    // has no dot. "s*" with 0 is empty because its one match is a folder.
    const Case cases[] = {
        {"*.txt", 0, {"-x.txt", "A.TXT", "b.txt"}},
        {"*.TXT", faHidden, {"-x.txt", ".hidden.txt", "A.TXT", "b.txt"}},
        {"*", faDirectory, {".", "..", "-x.txt", "A.TXT", "b.txt", "c.dat", "sub"}},
        {"*.*", faAnyFile, {".", "..", "-x.txt", ".hidden.txt", "A.TXT", "b.txt", "c.dat", "sub"}},
        {"?.dat", 0, {"c.dat"}},
        {"s*", 0, {}},
        {"s*", faDirectory, {"sub"}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Listing(Wide(scratch / item.mask), item.attributes), item.expected) << item.mask;
    }
}

TEST_F(WideFind, FillsSizeAttributesAndTheDosTime) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    const std::string path = (scratch / "c.dat").string();
    struct tm when {};
    // struct tm counts years from 1900 and months from 0, so this is 6 May 2024, 07:08:11.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 6;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 11;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::timegm(&when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    TSearchRecW search;
    ASSERT_EQ(WideFindFirst(Wide(scratch / "c.dat"), 0, search), 0);
    EXPECT_EQ(search.Size, 5);
    EXPECT_EQ(search.Attr, faArchive);
    // The date fills the upper 16 bits, with years from 1980 (2024 gives 44), and the time the
    // lower 16. Seconds are stored in steps of two, so 11 becomes 5.
    EXPECT_EQ(search.Time, (((2024u - 1980) << 9 | 5 << 5 | 6) << 16) | (7 << 11 | 8 << 5 | 5));
    EXPECT_EQ(WideFindNext(search), ERROR_NO_MORE_FILES);
    WideFindClose(search);
    EXPECT_EQ(search.FindHandle, INVALID_HANDLE_VALUE);
    // The first close reset the handle, so closing again does no harm and a later find next
    // reports the end.
    WideFindClose(search);
    EXPECT_EQ(WideFindNext(search), ERROR_NO_MORE_FILES);
}

TEST_F(WideFind, ReportsWhyNothingWasFound) {
    TSearchRecW search;
    EXPECT_EQ(WideFindFirst(Wide(scratch / "*.png"), faAnyFile, search), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(search.FindHandle, INVALID_HANDLE_VALUE);
    // A missing folder is told apart from a folder in which nothing matches.
    EXPECT_EQ(WideFindFirst(Wide(scratch / "missing/*"), faAnyFile, search), ERROR_PATH_NOT_FOUND);
    // Only hidden files match and hidden files are not asked for.
    EXPECT_EQ(WideFindFirst(Wide(scratch / ".h*"), 0, search), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(search.FindHandle, INVALID_HANDLE_VALUE);
}

}  // namespace
