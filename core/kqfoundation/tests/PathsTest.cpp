/*
 * Checks the path helpers under rules where the slash alone separates folders and a backslash or
 * colon is an ordinary character. Positions in a text count from 1, and 0 means not found. The
 * helpers work on the text of the path, except that expanding a relative one starts from the
 * current folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kqcontrols/WideFileUtils.h"
#include "vcltest/QtPrinters.h"

namespace {

// A row calls its helper through a pointer, so helpers of the same signature share one loop; the
// name just labels a failure.
struct PathCase {
    QString (*operation)(const QString&);
    const char* name;
    QString input;
    QString expected;
};

TEST(WidePaths, SplitPathsOnSlashOnly) {
    // The folder loses its final slash except at the root, while the path keeps it. An extension
    // runs from the last dot of the file name, so "dir.old/file" has none and ".profile" is all
    // extension.
    const PathCase cases[] = {
        {WideExtractFileDir, "dir", QStringLiteral("/dir/file.txt"), QStringLiteral("/dir")},
        {WideExtractFileDir, "dir", QStringLiteral("/file.txt"), QStringLiteral("/")},
        {WideExtractFileDir, "dir", QStringLiteral("//srv/share/f"), QStringLiteral("//srv/share")},
        {WideExtractFileDir, "dir", QStringLiteral("file.txt"), QString()},
        {WideExtractFileDir, "dir", QStringLiteral("C:\\dir\\file.txt"), QString()},
        {WideExtractFilePath, "path", QStringLiteral("/a/b/c.txt"), QStringLiteral("/a/b/")},
        {WideExtractFilePath, "path", QStringLiteral("c.txt"), QString()},
        {WideExtractFileName, "name", QStringLiteral("a/b.txt"), QStringLiteral("b.txt")},
        {WideExtractFileName, "name", QStringLiteral("a\\b:c.txt"), QStringLiteral("a\\b:c.txt")},
        {WideExtractFileName, "name", QStringLiteral("/dir/"), QString()},
        {WideExtractFileExt, "ext", QStringLiteral("dir.old/file"), QString()},
        {WideExtractFileExt, "ext", QStringLiteral("photo.JPG"), QStringLiteral(".JPG")},
        {WideExtractFileExt, "ext", QStringLiteral("/a/archive.tar.gz"), QStringLiteral(".gz")},
        {WideExtractFileExt, "ext", QStringLiteral("/a/.profile"), QStringLiteral(".profile")},
        {WideIncludeTrailingBackslash, "trail", QStringLiteral("/dir"), QStringLiteral("/dir/")},
        {WideIncludeTrailingBackslash, "trail", QStringLiteral("/dir/"), QStringLiteral("/dir/")},
        {WideIncludeTrailingBackslash, "trail", QStringLiteral("C:\\dir\\"),
         QStringLiteral("C:\\dir\\/")},
        {WideIncludeTrailingBackslash, "trail", QString(), QStringLiteral("/")},
    };
    for (const PathCase& item : cases) {
        EXPECT_EQ(item.operation(item.input), item.expected)
            << item.name << "(" << item.input.toStdString() << ")";
    }
}

TEST(WidePaths, LastDelimiterNeverMatchesANullCharacter) {
    const QString text(QStringLiteral("a/b") + QChar(u'\0') + QStringLiteral("c"));
    // The null stands at position 4, yet asking for it gives 0. In "a,b.c,d" the last of either
    // delimiter is the comma at 6.
    EXPECT_EQ(WideLastDelimiter(QStringLiteral("/"), text), 2);
    EXPECT_EQ(WideLastDelimiter(QString(QChar(u'\0')), text), 0);
    EXPECT_EQ(WideLastDelimiter(QStringLiteral(".,"), QStringLiteral("a,b.c,d")), 6);
}

TEST(WidePaths, ExtractTokenWalksEmptyTokensAndStopsPastTheEnd) {
    const QString text = QStringLiteral("a,,b");
    int position = 1;
    const QString expected[] = {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()};
    // The position moves past the delimiter: from 1 it reads "a" and goes to 3, from 3 an empty
    // token and goes to 4, from 4 "b" and goes to 5, one past the four characters, where it stays.
    const int positions[] = {3, 4, 5, 5};
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(ExtractToken(text, position, QStringLiteral(",")), expected[step]) << step;
        EXPECT_EQ(position, positions[step]) << step;
    }
    // Characters past the 8-bit range are never delimiters.
    position = 1;
    EXPECT_EQ(ExtractToken(QStringLiteral("x\u0100y"), position, QString(QChar(0x0100))),
              QStringLiteral("x\u0100y"));
}

TEST(WidePaths, ExpandFileNameMakesAbsoluteAndResolvesDots) {
    const QString cwd = QString::fromStdString(std::filesystem::current_path().string());
    // The two dots cancel x, the single dot drops out, and the final slash is kept.
    EXPECT_EQ(WideExpandFileName(QStringLiteral("x/../y/./z/")), cwd + QStringLiteral("/y/z/"));
    EXPECT_EQ(WideExpandFileName(QStringLiteral("/a//b/../c")), QStringLiteral("/a/c"));
    EXPECT_EQ(WideExpandFileName(QString()), QString());
    // A lone surrogate names no file.
    EXPECT_EQ(WideExpandFileName(QString(QChar(0xD800))), QString());
}

TEST(WidePaths, StrLenCountsUnitsBeforeTheNull) {
    EXPECT_EQ(WideStrLen(u"abc"), 3);
    EXPECT_EQ(WideStrLen(u""), 0);
    // A null pointer counts as an empty string.
    EXPECT_EQ(WideStrLen(nullptr), 0);
}

}  // namespace
