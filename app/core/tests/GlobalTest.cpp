/*
 * Checks general helper functions: project and file names, time, FourCC and version texts, file
 * locks and free space, picture sizes, emptying a folder, pending window messages and round window
 * regions. Several tests run a table of inputs against expected results, and the ones that write
 * files do so in a QTemporaryDir that is removed when the test ends. The message and region tests
 * work on real window handles, from AllocateHWnd and from a TForm, and there the order of calls
 * matters: posts are taken out before the event loop may deliver the rest, and a region is
 * measured before the window owns it.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "core/App.h"
#include "core/Global.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Forms.h"
#include "vcltest/WidgetTest.h"

namespace {

using GlobalTest = vcltest::WidgetTest;

void WriteFile(const QString& path, const QByteArray& bytes) {
    // QFile does not create folders, so the parent is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed ASSERT leaves only this function, and the calling test goes on. The bytes are on
    // disk on return because the QFile closes itself at the end of the scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(GlobalTest, ProjectFilesNamesAndValidity) {
    struct TCase {
        const char* text;
        bool project;
        const char* name;
        bool valid;
    };
    // PathToName cuts only the last extension, so "Trip.vxp.bak" gives "Trip.vxp". IsValidFileName
    // judges a bare name: "Trip.VxP" passes while the same kind of name behind a folder does not,
    // and neither do blanks, ".." or an empty text.
    const TCase cases[] = {
        {"/home/me/Trip.vxp", true, "Trip", false},
        {"/home/me/TRIP.VXP", true, "TRIP", false},
        {"Trip.VxP", true, "Trip", true},
        {"/home/me/Trip.vxp.bak", false, "Trip.vxp", false},
        {"/home/me/vxp", false, "vxp", false},
        {"C:\\Users\\me\\Trip.vxp", true, "Trip", false},  // '\' is a separator for the name
        {"a.b", false, "a", true},
        {"..", false, ".", false},
        {"   ", false, "   ", false},
        {"pipe|name", false, "pipe|name", false},
        {"what?", false, "what?", false},
        {"", false, "", false},
    };
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(IsProjectFile(text), c.project) << c.text;
        EXPECT_EQ(PathToName(text), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(IsValidFileName(text), c.valid) << c.text;
    }
}

TEST_F(GlobalTest, SecondsFourCCsAndVersions) {
    // The fraction is not simply cut off: 0.39 stays at 0 and 0.41 becomes 1, with the carry
    // running on, so 59.95 gives a full minute. At .4 itself the outcome varies, 2.4 staying at 2
    // and 3599.4 reaching the hour. Negative times show as zero, and hours may take three digits.
    const std::pair<double, const char*> seconds[] = {
        {59.95, "00:01:00"},  {0.0, "00:00:00"},      {0.39, "00:00:00"}, {0.41, "00:00:01"},
        {3599.3, "00:59:59"}, {3599.4, "01:00:00"},   {2.4, "00:00:02"},  {3661.0, "01:01:01"},
        {-5.0, "00:00:00"},   {360000.0, "100:00:00"}};
    for (const auto& [value, text] : seconds)
        EXPECT_EQ(FormatSeconds(value), QString::fromLatin1(text)) << value;

    // The first character goes into the lowest byte: X, V, I, D are 58, 56, 49, 44 in hex, read
    // backwards in the number. Text after the fourth character is ignored, and a shorter text
    // leaves the upper bytes zero.
    EXPECT_EQ(StrToFourCC(QStringLiteral("XVID")), 0x44495658u);
    EXPECT_EQ(StrToFourCC(QStringLiteral("mp4v-extra")), 0x7634706Du);
    EXPECT_EQ(StrToFourCC(QStringLiteral("ab")), 0x00006261u);
    EXPECT_EQ(StrToFourCC(QString()), 0u);

    // The last part is dropped, so "2.3" gives "2"; a trailing dot does not count as a part of its
    // own, so "1.2." gives "1", and a text without a dot stays whole.
    const std::pair<const char*, const char*> versions[] = {
        {"1.0.0.5", "1.0.0"}, {"2.3", "2"}, {"7", "7"}, {"1.2.", "1"}, {"", ""}};
    for (const auto& [full, shortForm] : versions)
        EXPECT_EQ(ShortVersionOf(QString::fromLatin1(full)), QString::fromLatin1(shortForm))
            << full;
}

TEST_F(GlobalTest, LockedSizesVersionsAndFreeSpace) {
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("clip.mp4"));
    WriteFile(file, QByteArray(1234, 'x'));
    EXPECT_EQ(GetFileSizeByName(file), 1234);
    EXPECT_EQ(GetFileSizeByName(scratch.filePath(QStringLiteral("none"))), 0);

    EXPECT_FALSE(IsFileLocked(file));
    EXPECT_FALSE(IsFileLocked(scratch.filePath(QStringLiteral("none"))));
    // Opening for reading while denying writes to others is enough to count as locked, and closing
    // the descriptor ends the lock.
    const int held = WideFileOpen(file, fmOpenRead | fmShareDenyWrite);
    ASSERT_GE(held, 0);
    EXPECT_TRUE(IsFileLocked(file));
    close(held);
    EXPECT_FALSE(IsFileLocked(file));

    // The program's own version note, as the application object shows it.
    const QString version = GetFileVersionText(WideParamStr(0));
    // Three dots mean a version of four parts; a file without a version note gives an empty text.
    EXPECT_EQ(version.count(QLatin1Char('.')), 3) << version.toStdString();
    EXPECT_TRUE(GetFileVersionText(file).isEmpty());

    // Only absolute paths are measured; -1 keeps "cannot tell" apart from a full drive.
    EXPECT_EQ(GetDriveFreeSpace(QStringLiteral("relative/folder")), -1);
    EXPECT_EQ(GetDriveFreeSpace(QString()), -1);
    // A folder that does not exist yet is measured on its nearest existing parent.
    const std::int64_t free = GetDriveFreeSpace(scratch.filePath(QStringLiteral("a/b/c/")));
    EXPECT_GT(free, 0);
    // Only the signs are compared, since the free space may change between the two calls.
    EXPECT_EQ(free > 0, GetDriveFreeSpace(scratch.path()) > 0);
    EXPECT_EQ(GetSystemDrive(), QStringLiteral("/"));
}

TEST_F(GlobalTest, PictureSizesComeFromThePicturesAndFailuresChangeNothing) {
    QTemporaryDir scratch;
    struct TCase {
        const char* name;
        int width, height;  // of the picture written; 0: a text file under that name
        int expectedWidth, expectedHeight;
    };
    const TCase cases[] = {
        {"photo.jpg", 640, 480, 640, 480},
        {"tall.png", 30, 70, 30, 70},
        {"text.jpg", 0, 0, -1, -1},
        {"none.jpg", -1, -1, -1, -1},  // no file
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = scratch.filePath(QLatin1String(c.name));
        // A positive width writes a real picture, 0 writes text under a picture's name, and a
        // negative one writes nothing, so the file does not exist.
        if (c.width > 0) {
            QImage picture(c.width, c.height, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            ASSERT_TRUE(picture.save(file));
        } else if (c.width == 0) {
            WriteFile(file, "not a picture");
        }
        // No picture has the size -1, so this value shows that a failed call left both outputs
        // alone.
        int width = -1;
        int height = -1;
        GetPictureSize(file, width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

TEST_F(GlobalTest, EmptyFolderRemovesContentsButNeverFollowsLinks) {
    QTemporaryDir scratch;
    const QString folder = scratch.filePath(QStringLiteral("Temp/"));
    const QString outside = scratch.filePath(QStringLiteral("keep/"));
    WriteFile(folder + QStringLiteral("a.png"), "a");
    WriteFile(folder + QStringLiteral(".hidden"), "h");
    WriteFile(folder + QStringLiteral("sub/deeper/b.mp4"), "b");
    WriteFile(outside + QStringLiteral("precious.txt"), "p");
    // One link lies at the top and one in a subfolder; following either would delete precious.txt
    // outside the folder.
    ASSERT_EQ(symlink(outside.toUtf8().constData(), (folder + QStringLiteral("link")).toUtf8()), 0);
    ASSERT_EQ(
        symlink(outside.toUtf8().constData(), (folder + QStringLiteral("sub/link2")).toUtf8()), 0);

    // The second argument says whether the folder itself goes too: false keeps it, and true,
    // further down, removes it.
    EXPECT_TRUE(EmptyFolder(folder, false));
    EXPECT_TRUE(QDir(folder).exists());
    // Hidden and System are needed in the filter, as hidden files and broken links would otherwise
    // be left out and the folder would look empty.
    EXPECT_TRUE(
        QDir(folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty());
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("precious.txt")));

    WriteFile(folder + QStringLiteral("c"), "c");
    EXPECT_TRUE(EmptyFolder(folder, true));
    EXPECT_FALSE(QDir(folder).exists());
    // The folder was removed just above, so there is nothing to empty and the answer is false.
    EXPECT_FALSE(EmptyFolder(folder, false));
    // A link to a folder is not a folder to empty.
    const QString linked = scratch.filePath(QStringLiteral("linked"));
    ASSERT_EQ(symlink(outside.toUtf8().constData(), linked.toUtf8().constData()), 0);
    EXPECT_FALSE(EmptyFolder(linked, false));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("precious.txt")));
}

TEST_F(GlobalTest, PendingMessagesAreDispatchedOrDiscardedPerWindowAndNumber) {
    constexpr UINT WM_WANTED = WM_USER + 7;
    constexpr UINT WM_OTHER = WM_USER + 8;
    // Each receiver notes the number and WParam of what reaches it; the WParams 1 to 4 identify
    // the single posts.
    struct TReceiver {
        std::vector<std::pair<UINT, WPARAM>> seen;
        void WndProc(TMessage& message) { seen.emplace_back(message.Msg, message.WParam); }
    } first, second;
    const HWND one = AllocateHWnd(TWndMethod(&first, &TReceiver::WndProc));
    const HWND two = AllocateHWnd(TWndMethod(&second, &TReceiver::WndProc));

    PostMessage(one, WM_WANTED, 1, 0);
    PostMessage(one, WM_OTHER, 2, 0);
    PostMessage(two, WM_WANTED, 3, 0);
    PostMessage(one, WM_WANTED, 4, 0);
    // With false the matching posts are dispatched at once and in order, 1 and then 4, while post
    // 2 stays queued because its number differs. The result says whether any post was found, so a
    // second call returns false.
    EXPECT_TRUE(ProcessPendingMessages(one, WM_WANTED, false));
    EXPECT_EQ(first.seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_WANTED, 1}, {WM_WANTED, 4}}));
    EXPECT_FALSE(ProcessPendingMessages(one, WM_WANTED, false));
    // With true the post is taken out without being dispatched: the call reports a find, yet the
    // receiver sees nothing.
    EXPECT_TRUE(ProcessPendingMessages(two, WM_WANTED, true));
    EXPECT_TRUE(second.seen.empty());

    QCoreApplication::processEvents();
    // Only the post nobody took is delivered, once.
    EXPECT_EQ(first.seen, (std::vector<std::pair<UINT, WPARAM>>{
                              {WM_WANTED, 1}, {WM_WANTED, 4}, {WM_OTHER, 2}}));
    EXPECT_TRUE(second.seen.empty());
    // The windows hold methods bound to `first` and `second`, so they go before those locals do.
    DeallocateHWnd(one);
    DeallocateHWnd(two);
}

TEST_F(GlobalTest, RoundRegionsShapeAWindowByCornerAndInset) {
    TForm form{nullptr};
    form.SetBorderStyle(bsNone);
    form.SetClientWidth(40);
    form.SetClientHeight(30);
    struct Case {
        int corner;
        int inset;
        std::vector<QPoint> inside;
        std::vector<QPoint> outside;
    };
    // The window covers columns 0 to 39 and rows 0 to 29. Corner 2 without inset takes off just
    // the four corner pixels. Corner 4 with inset 1 also clears the outer ring, so (0, 5) and (39,
    // 5) are out, and at the top left it cuts (1, 1), (2, 1) and (1, 2) but keeps (2, 2).
    const Case cases[] = {
        {2, 0, {{1, 0}, {0, 1}, {38, 0}, {39, 28}, {20, 15}}, {{0, 0}, {39, 0}, {0, 29}, {39, 29}}},
        {4,
         1,
         {{3, 1}, {1, 3}, {2, 2}, {36, 28}},
         {{0, 5}, {1, 1}, {2, 1}, {1, 2}, {39, 5}, {5, 29}}},
    };
    for (const Case& item : cases) {
        const HRGN region = CreateRoundRegion(&form, item.corner, item.inset);
        RECT box{};
        // The box is read before SetWindowRgn, after which the handle belongs to the window. Its
        // right and bottom are exclusive: an inset of 1 gives 39, so the last column inside is 38.
        GetRgnBox(region, &box);
        EXPECT_EQ(box.left, item.inset);
        EXPECT_EQ(box.right, 40 - item.inset);
        EXPECT_EQ(box.bottom, 30 - item.inset);
        // The window takes the region over as its shape.
        EXPECT_EQ(SetWindowRgn(form.Handle(), region, true), 1);
        for (QPoint point : item.inside) EXPECT_TRUE(form.mask().contains(point)) << item.corner;
        for (QPoint point : item.outside) EXPECT_FALSE(form.mask().contains(point)) << item.corner;
    }
}

}  // namespace
