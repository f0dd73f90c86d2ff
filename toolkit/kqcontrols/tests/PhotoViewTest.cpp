/*
 * Checks how the photo view turns files and graphics into thumbnails, using real images written to
 * a temporary folder. Painting an item without a thumbnail sends a request to a worker thread,
 * whose decoder the tests replace to count, delay or fail requests. Results wait in the main
 * thread's queue until CheckSynchronize runs them, and then the item gets an index into
 * ThumbImages. Entries 0 and 1 of that list are the error and the empty picture, so real
 * thumbnails start at 2, and -1 means nothing is there yet. Tests therefore install the decoder
 * and add files first, then show the form and pump events until the state they want is reached.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "ListViewFixture.h"
#include "ThumbTestFiles.h"
#include "kqcontrols/KQPhotoView.h"
#include "kqcontrols/KQShellIcons.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Dispatcher.h"

namespace {

using std::chrono::milliseconds;

// Runs the main thread's queue and Qt's events until `done` answers true (a safety cap of about
// 20 s; the tests never wait on time).
template <class Done>
bool Pump(Done done) {
    // The condition is tested before each round, so one that already holds costs nothing, and once
    // more at the end so the last round counts. It may run many times and must not change what it
    // measures.
    for (int round = 0; round < 2000 && !done(); ++round) {
        CheckSynchronize(milliseconds(10));
        QApplication::processEvents();
    }
    return done();
}

// A few rounds of events with nothing expected: what a busy loop would keep doing.
void Idle(int rounds = 30) {
    // Waits about 60 ms at most. Call it before checking that a counter has not grown, to give
    // unwanted repeats a chance to happen.
    for (int round = 0; round < rounds; ++round) {
        CheckSynchronize(milliseconds(2));
        QApplication::processEvents();
    }
}

// Forces the alpha byte to opaque, so the result can be compared directly with a qRgb value
// whatever the image's format. In a 42 x 32 box it reads pixel (21, 16).
QRgb Centre(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2) | 0xFF000000u;
}

// Colours through JPEG: each channel within 40.
void ExpectColour(QRgb actual, QColor want) {
    EXPECT_NEAR(qRed(actual), want.red(), 40) << std::hex << actual;
    EXPECT_NEAR(qGreen(actual), want.green(), 40) << std::hex << actual;
    EXPECT_NEAR(qBlue(actual), want.blue(), 40) << std::hex << actual;
}

// Handlers of the photo view's events.
struct TPhotoSink {
    int SizeChanges = 0;
    int ShowHides = 0;
    std::map<int, int> Builds;  // item id -> OnBeforeBuildThumb calls
    bool DrawItself = false;    // fill the box green and clear DefaultDraw
    TRect LastRect;
    std::vector<TKQPhotoItem*> AfterItems;

    void SizeChanged(TObject*) { ++SizeChanges; }
    void ShowHide(TObject*) { ++ShowHides; }
    void BeforeBuild(TKQPhotoItem* item, TCanvas* canvas, TRect& rect, bool& defaultDraw) {
        // Counted before the early return, so builds are recorded whether or not the handler
        // draws.
        ++Builds[item->Id()];
        if (!DrawItself) return;
        canvas->Brush().SetColor(clLime);
        canvas->FillRect(rect);
        // Tells the view that the box is already drawn, so it does not draw the picture itself.
        defaultDraw = false;
    }
    void AfterBuild(TKQPhotoItem* item, TCanvas*, const TRect& rect) {
        LastRect = rect;
        AfterItems.push_back(item);
    }
};

class PhotoViewTest : public listviewtest::ListViewTest {
protected:
    // The form stays hidden here. A test sets up its decoder and items first and then calls Show,
    // so no thumbnail is requested with the wrong settings.
    PhotoViewTest() {
        view.Items()->SetDecoder(QtDecodeThumb);
        view.SetParent(&form);
        view.SetBounds(0, 0, 600, 400);
    }
    // Ends the thread while the view, the sink and the temporary folder still exist; the members
    // are destroyed only after this body.
    ~PhotoViewTest() override { view.Items()->StopThread(); }

    void Show() {
        form.Show();
        QApplication::processEvents();
    }

    // A JPEG of one colour.
    QString Jpeg(const QString& name, QColor colour, QSize size = QSize(64, 48)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = folder.filePath(name);
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(picture.save(path, "JPG"));
        return path;
    }
    QString Text(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Every item has its thumbnail or its error entry.
    bool AllBuilt() const {
        // The error entry is index 0 and so counts as built. An empty list counts as built too. A
        // thumbnail being rebuilt may keep its old index, so this cannot be used to wait for such
        // a rebuild.
        for (TKQListItem* item : view.Items()->List()) {
            if (item->ImageIndex() == -1) return false;
        }
        return true;
    }
    bool WaitBuilt() {
        // The paint that follows is what requests missing thumbnails, so the form must be shown
        // before this is called.
        view.Invalidate();
        return Pump([this] { return AllBuilt(); });
    }
    QImage EntryOf(TKQListItem* item) const {
        return view.ThumbImages()->Image(item->ImageIndex());
    }

    // Members are destroyed in reverse order: the view goes before its parent form, and the folder
    // with the files goes last.
    QTemporaryDir folder;
    stocktest::TTestForm form{640, 440};
    TKQPhotoView view{nullptr};
    TPhotoSink sink;
};

TEST_F(PhotoViewTest, BoxIsTheThumbnailSizeGrownByTheBorder) {
    // The border adds one pixel on each side: 40 x 30 becomes 42 x 32, and a custom 166 x 98
    // becomes 168 x 100. A size value outside the enumeration uses the custom width and height,
    // like tsCustom.
    struct Case {
        TThumbnailSize size;
        int customWidth, customHeight;
        bool border;
        int width, height;
    };
    const Case cases[] = {
        {ts40x30, 0, 0, true, 42, 32},
        {ts80x60, 0, 0, false, 80, 60},
        {ts120x90, 0, 0, true, 122, 92},
        {ts160x120, 0, 0, true, 162, 122},
        {ts320x240, 0, 0, false, 320, 240},
        {tsCustom, 166, 98, true, 168, 100},
        {TThumbnailSize(9), 137, 82, false, 137, 82},
    };
    for (const Case& c : cases) {
        TKQPhotoView photos(nullptr);
        photos.SetThumbWidth(c.customWidth);
        photos.SetThumbHeight(c.customHeight);
        photos.SetThumbBorder(c.border);
        photos.SetThumbnailSize(c.size);
        EXPECT_EQ(photos.GetThumbSize().cx, c.width) << int(c.size);
        EXPECT_EQ(photos.GetThumbSize().cy, c.height) << int(c.size);
        ASSERT_NE(photos.ThumbImages(), nullptr);
        EXPECT_EQ(photos.ThumbImages()->Width(), c.width);
        EXPECT_EQ(photos.ThumbImages()->Height(), c.height);
        // The first item brings the error and the empty entries.
        photos.Items()->Add();
        EXPECT_EQ(photos.ThumbImages()->Count(), 2);
    }
}

TEST_F(PhotoViewTest, StartsWithTheDocumentedSettings) {
    EXPECT_EQ(view.ViewStyle(), qvsThumbnail);
    EXPECT_EQ(view.ThumbnailSize(), ts40x30);
    EXPECT_TRUE(view.ThumbBorder());
    // TColor holds blue in the high byte and red in the low one, so this is the RGB colour CAD4EE
    // that the frame pixel shows in a later test.
    EXPECT_EQ(view.ThumbBorderColor(), TColor(0xEED4CA));
    EXPECT_EQ(view.HorzSpacing(), -1);
    EXPECT_EQ(view.VertSpacing(), -1);
    EXPECT_EQ(view.ThumbWidth(), 0);
    EXPECT_TRUE(view.BorderSelect());
    EXPECT_FALSE(view.HideSelection());
    EXPECT_TRUE(view.IconOptions()->AutoArrange());
    EXPECT_FALSE(view.CanChangeOrder());
    EXPECT_FALSE(view.AcceptDropFiles());
    EXPECT_EQ(view.IconMargins()->Left(), 0);
    EXPECT_EQ(view.LargeImages(), view.ThumbImages());
}

TEST_F(PhotoViewTest, AddFileTakesTheNameAndTheFileInformation) {
    const QString photo = Jpeg(QStringLiteral("Holiday.Beach.JPG"), Qt::red);
    TKQPhotoItem* item = view.Items()->AddFile(photo);
    EXPECT_EQ(item->Caption(), QStringLiteral("Holiday.Beach.JPG"));
    EXPECT_EQ(item->FileName(), photo);
    // The extension is the part after the last dot, in lower case and without the dot.
    EXPECT_EQ(item->Ext(), QStringLiteral("jpg"));
    EXPECT_EQ(item->FileSize(), QFileInfo(photo).size());
    // Dates count in days, so the tolerance is one day.
    EXPECT_NEAR(item->FileDate(), Now(), 1.0);
    EXPECT_EQ(item->Attributes() & 0x10, 0);

    // A file that does not exist still becomes an item, with size and date zero. The failure shows
    // only when its thumbnail is built.
    TKQPhotoItem* missing = view.Items()->AddFile(folder.filePath(QStringLiteral("none")));
    EXPECT_EQ(missing->Caption(), QStringLiteral("none"));
    EXPECT_EQ(missing->Ext(), QString());
    EXPECT_EQ(missing->FileSize(), 0);
    EXPECT_EQ(missing->FileDate(), 0.0);

    TKQPhotoItem* dir = view.Items()->AddFile(folder.path());
    // Bit 0x10 is set for the folder and was clear for the file above.
    EXPECT_NE(dir->Attributes() & 0x10, 0);
    EXPECT_EQ(view.Items()->Count(), 3);
    EXPECT_EQ(view.Items()->GetItem(0), item);
}

TEST_F(PhotoViewTest, FileNamesDifferingInCaseAreDifferentFiles) {
    TKQPhotoItem* item = view.Items()->Add();
    item->SetFileName(QStringLiteral("/p/a.JPG"));
    // A comparison ignoring case would take this for the same name and keep the old one.
    item->SetFileName(QStringLiteral("/p/A.jpg"));
    EXPECT_EQ(item->FileName(), QStringLiteral("/p/A.jpg"));
    EXPECT_EQ(item->Ext(), QStringLiteral("jpg"));
    // The dot belongs to the folder, not to the file name, so there is no extension.
    item->SetFileName(QStringLiteral("/a.b/photo"));
    EXPECT_EQ(item->Ext(), QString());
}

TEST_F(PhotoViewTest, GraphicIsAnOwnedCopyAndAssignCopiesThePhotoFields) {
    TBitmap bitmap;
    bitmap.SetSize(8, 6);
    TKQPhotoItem* item = view.Items()->Add();
    // The item makes its own copy and keeps the class of the graphic, so the caller's bitmap may
    // change or go away.
    item->SetGraphic(&bitmap);
    ASSERT_NE(item->Graphic(), nullptr);
    EXPECT_NE(item->Graphic(), &bitmap);
    EXPECT_NE(dynamic_cast<TBitmap*>(item->Graphic()), nullptr);
    EXPECT_EQ(item->Graphic()->Width(), 8);
    TBitmap empty;
    // A graphic without a size clears the item's graphic instead of storing an empty picture.
    item->SetGraphic(&empty);
    EXPECT_EQ(item->Graphic(), nullptr);

    item->SetGraphic(&bitmap);
    // Needs more than 32 bits, so a copy through a plain int would lose it.
    item->SetUserData(std::int64_t(1) << 40);
    item->SetFileName(QStringLiteral("/x/y.png"));
    item->SetCaption(QStringLiteral("y"));
    item->SetLoadError(true);
    TKQPhotoItem* copy = view.Items()->Add();
    copy->Assign(item);
    EXPECT_EQ(copy->UserData(), std::int64_t(1) << 40);
    EXPECT_EQ(copy->FileName(), QStringLiteral("/x/y.png"));
    EXPECT_EQ(copy->Ext(), QStringLiteral("png"));
    EXPECT_EQ(copy->Caption(), QStringLiteral("y"));
    EXPECT_TRUE(copy->LoadError());
    ASSERT_NE(copy->Graphic(), nullptr);
    // Assign has to copy the graphic as well: two items sharing one would both own it. The id is
    // left out, because it tells items apart.
    EXPECT_NE(copy->Graphic(), item->Graphic());
    EXPECT_NE(copy->Id(), item->Id());
}

TEST_F(PhotoViewTest, ThumbnailsAreTheFilesFittedInTheirBoxes) {
    // Four times as wide as high, so the width limits the scale: 400 x 100 shrinks by ten to 40 x
    // 10 and fills rows 11 to 20 of the box.
    const QString red = Jpeg(QStringLiteral("red.jpg"), Qt::red, QSize(400, 100));
    const QString blue = Jpeg(QStringLiteral("blue.jpg"), Qt::blue, QSize(20, 20));
    TKQPhotoItem* wide = view.Items()->AddFile(red);
    TKQPhotoItem* tall = view.Items()->AddFile(blue);
    Show();
    ASSERT_TRUE(WaitBuilt());
    for (TKQPhotoItem* item : {wide, tall}) {
        EXPECT_FALSE(item->LoadError());
        EXPECT_TRUE(item->Built());
        EXPECT_FALSE(item->NeedsRebuild());
        EXPECT_GE(item->ImageIndex(), 2);
    }
    const QImage w = EntryOf(wide);
    ASSERT_EQ(w.size(), QSize(42, 32));
    // The frame, then the picture scaled down to 40 x 10 centred, the background round it.
    EXPECT_EQ(w.pixel(0, 0) & 0xFFFFFF, 0xCAD4EEu);
    EXPECT_GT(qRed(w.pixel(21, 16)), 200);
    EXPECT_LT(qBlue(w.pixel(21, 16)), 60);
    // Row 5 lies above the picture and inside the frame, so it shows the background.
    EXPECT_EQ(w.pixel(21, 5) & 0xFFFFFF, 0xFFFFFFu);
    // A picture smaller than the box keeps its size, centred: columns 11 to 30.
    const QImage t = EntryOf(tall);
    EXPECT_GT(qBlue(t.pixel(21, 16)), 200);
    EXPECT_EQ(t.pixel(5, 16) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(view.Items()->Count(), 2);
}

TEST_F(PhotoViewTest, UnreadableFilesShowTheErrorEntryOrTheirIcon) {
    const QString gone = Jpeg(QStringLiteral("gone.jpg"), Qt::green);
    struct Case {
        QString path;
        bool loadError;
    };
    const Case cases[] = {
        {folder.filePath(QStringLiteral("missing.jpg")), true},
        {folder.path(), true},
        {gone, true},  // deleted before its thumbnail is built
        {Text(QStringLiteral("notes.jpg"), "plain text, not a picture\n"), false},
    };
    for (const Case& c : cases) view.Items()->AddFile(c.path);
    // Removed after AddFile has read its size and date but before the first paint, so the failure
    // comes from the build itself.
    QFile::remove(gone);
    Show();
    ASSERT_TRUE(WaitBuilt());
    ASSERT_GE(view.ThumbImages()->Count(), 2);
    const QImage error = view.ThumbImages()->Image(0);
    const QImage empty = view.ThumbImages()->Image(1);
    EXPECT_NE(error, empty);
    for (int i = 0; i < 4; ++i) {
        TKQPhotoItem* item = view.Items()->GetItem(i);
        EXPECT_EQ(item->LoadError(), cases[i].loadError) << i;
        if (cases[i].loadError) {
            EXPECT_EQ(item->ImageIndex(), 0) << i;
            // A failed item is finished: if it still needed a rebuild, each paint would request it
            // again.
            EXPECT_FALSE(item->NeedsRebuild()) << i;
        } else {
            // The text file's desktop icon, drawn into the box.
            EXPECT_GE(item->ImageIndex(), 2);
            EXPECT_NE(EntryOf(item), empty);
        }
    }
}

TEST_F(PhotoViewTest, SizeChangeRebuildsEveryThumbnailAtTheNewSize) {
    view.OnThumbSizeChange = TNotifyEvent(&sink, &TPhotoSink::SizeChanged);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        view.Items()->AddFile(Jpeg(QString::fromLatin1(name), Qt::darkCyan));
    Show();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_EQ(EntryOf(view.Items()->GetItem(0)).size(), QSize(42, 32));
    // The old thumbnails have the wrong size, so every index drops to -1 at once, before any new
    // picture arrives.
    view.SetThumbnailSize(ts120x90);
    EXPECT_EQ(sink.SizeChanges, 1);
    for (TKQListItem* item : view.Items()->List()) EXPECT_EQ(item->ImageIndex(), -1);
    ASSERT_TRUE(WaitBuilt());
    // Two fixed entries and three thumbnails; entries of the old size must not remain.
    EXPECT_EQ(view.ThumbImages()->Count(), 5);
    for (TKQListItem* item : view.Items()->List()) {
        EXPECT_GE(item->ImageIndex(), 2);
        EXPECT_EQ(EntryOf(item).size(), QSize(122, 92));
        EXPECT_GT(qBlue(Centre(EntryOf(item))), 100);
    }
    // Setting the same size again changes nothing and must not fire the event a second time.
    view.SetThumbnailSize(ts120x90);
    EXPECT_EQ(sink.SizeChanges, 1);
    // The grid follows the box.
    EXPECT_GE(view.ItemSpacing().cx, 122);
}

// Counts the thread's requests and decodes with the tests' decoder.
struct TCountingDecoder {
    std::mutex mutex;
    std::vector<TThumbRequest> requests;
    std::function<TThumbResult(const TThumbRequest&)> Function() {
        // The returned function keeps a pointer to this object, which must therefore outlive the
        // thread's use of it.
        return [this](const TThumbRequest& request) {
            {
                // The lock covers only the list and is released before decoding, so Count and
                // Requests never wait for a picture to finish.
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            return QtDecodeThumb(request);
        };
    }
    int Count() {
        std::lock_guard lock(mutex);
        return int(requests.size());
    }
    std::vector<TThumbRequest> Requests() {
        std::lock_guard lock(mutex);
        // Returns a copy, which the test can read without holding the lock while the thread goes
        // on.
        return requests;
    }
};

TEST_F(PhotoViewTest, QualityChangeRebuildsAtTheSameSize) {
    TCountingDecoder decoder;
    view.Items()->SetDecoder(decoder.Function());
    view.Items()->AddFile(Jpeg(QStringLiteral("a.jpg"), Qt::yellow, QSize(300, 300)));
    view.Items()->AddFile(Jpeg(QStringLiteral("b.jpg"), Qt::yellow, QSize(300, 300)));
    Show();
    ASSERT_TRUE(WaitBuilt());
    const int first = view.Items()->GetItem(0)->ImageIndex();
    ASSERT_EQ(decoder.Count(), 2);
    // Outside the accepted range, so the quality stays 0 and no rebuild starts.
    view.SetThumbQuality(8);  // ignored
    EXPECT_EQ(view.ThumbQuality(), 0);
    view.SetThumbQuality(5);
    // WaitBuilt would return at once here, because the items keep their old index during the
    // rebuild. The decode count and NeedsRebuild show when the new pictures have arrived.
    Pump([&] {
        return decoder.Count() == 4 && !view.Items()->GetItem(0)->NeedsRebuild() &&
               !view.Items()->GetItem(1)->NeedsRebuild();
    });
    const std::vector<TThumbRequest> requests = decoder.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].quality, 5);
    EXPECT_EQ(requests[3].quality, 5);
    EXPECT_EQ(requests[2].size, requests[0].size);
    // The new picture replaces the old one in its entry, so the index stays and the list holds 2 +
    // 2 entries.
    EXPECT_EQ(view.Items()->GetItem(0)->ImageIndex(), first);
    EXPECT_EQ(view.ThumbImages()->Count(), 4);
}

// A paint while a finished picture waits on its way to the view does not ask for it again.
TEST_F(PhotoViewTest, AFinishedPictureOnItsWayIsNotAskedForAgain) {
    std::atomic<int> finished{0};
    TCountingDecoder decoder;
    view.Items()->SetDecoder([&, decode = decoder.Function()](const TThumbRequest& request) {
        TThumbResult result = decode(request);
        // Raised only after decoding, so a count of 2 means that both pictures are finished.
        ++finished;
        return result;
    });
    view.Items()->AddFile(Jpeg(QStringLiteral("a.jpg"), Qt::yellow));
    view.Items()->AddFile(Jpeg(QStringLiteral("b.jpg"), Qt::blue));
    // The thread's results stay queued until CheckSynchronize runs them.
    SetWakeMainThread([] {});
    Show();
    view.Invalidate();
    // Pump cannot be used here: it calls CheckSynchronize, which would deliver the results. This
    // loop handles only Qt's events and leaves them in the queue.
    for (int round = 0; round < 2000 && finished < 2; ++round) {
        QApplication::processEvents();
        std::this_thread::sleep_for(milliseconds(10));
    }
    ASSERT_EQ(finished, 2);
    // The paint under test: neither item has an index yet, but both pictures are already on their
    // way.
    view.Invalidate();
    QApplication::processEvents();
    // Ends the override before WaitBuilt, which then delivers the queued results.
    SetWakeMainThread(nullptr);
    ASSERT_TRUE(WaitBuilt());
    Idle();
    EXPECT_EQ(decoder.Count(), 2);
}

TEST_F(PhotoViewTest, MarginsShrinkThePictureArea) {
    TCountingDecoder decoder;
    view.Items()->SetDecoder(decoder.Function());
    view.OnAfterBuildThumb = TAfterBuildThumbEvent(&sink, &TPhotoSink::AfterBuild);
    view.IconMargins()->SetBounds(3, 2, 5, 4);
    view.Items()->AddFile(Jpeg(QStringLiteral("a.jpg"), Qt::red));
    Show();
    ASSERT_TRUE(WaitBuilt());
    ASSERT_EQ(decoder.Count(), 1);
    // Margins come off the inside of the frame: 3 + 5 from the width and 2 + 4 from the height
    // leave 32 x 24 for the decoder.
    EXPECT_EQ(decoder.Requests()[0].size, QSize(40 - 8, 30 - 6));
    // The handler gets box coordinates, so the one-pixel frame counts too: left 1 + 3 = 4, top 1 +
    // 2 = 3, right 42 - 1 - 5 = 36, bottom 32 - 1 - 4 = 27.
    EXPECT_EQ(sink.LastRect.left, 4);
    EXPECT_EQ(sink.LastRect.top, 3);
    EXPECT_EQ(sink.LastRect.right, 42 - 6);
    EXPECT_EQ(sink.LastRect.bottom, 32 - 5);
}

TEST_F(PhotoViewTest, HandlerDrawnGraphicIsBuiltOnceAndFileAtEveryDisplay) {
    TCountingDecoder decoder;
    view.Items()->SetDecoder(decoder.Function());
    sink.DrawItself = true;
    view.OnBeforeBuildThumb = TBeforeBuildThumbEvent(&sink, &TPhotoSink::BeforeBuild);
    TBitmap bitmap;
    bitmap.SetSize(30, 20);
    TKQPhotoItem* graphic = view.Items()->Add();
    graphic->SetGraphic(&bitmap);
    TKQPhotoItem* file = view.Items()->AddFile(Jpeg(QStringLiteral("f.jpg"), Qt::red));
    Show();
    ASSERT_TRUE(WaitBuilt());
    // Gives a repaint loop the time to show itself before the builds are counted.
    Idle();
    EXPECT_EQ(sink.Builds[graphic->Id()], 1);
    EXPECT_EQ(sink.Builds[file->Id()], 1);
    EXPECT_TRUE(graphic->Built());
    // A file item drawn by the handler is not marked as built although it has an entry. That is
    // why it is built again at each display, while the graphic item is not.
    EXPECT_FALSE(file->Built());
    EXPECT_EQ(Centre(EntryOf(graphic)), qRgb(0, 255, 0));
    EXPECT_EQ(Centre(EntryOf(file)), qRgb(0, 255, 0));
    EXPECT_GE(file->ImageIndex(), 2);
    // Each new display (resize, scroll, show) builds the file item again, not the graphic.
    for (int display = 2; display <= 4; ++display) {
        // The width differs each time (598, 597, 596), so every pass is a real resize and begins a
        // new display.
        view.SetBounds(0, 0, 600 - display, 400);
        view.Invalidate();
        Pump([&] { return sink.Builds[file->Id()] == display; });
        Idle();
        EXPECT_EQ(sink.Builds[file->Id()], display);
        EXPECT_EQ(sink.Builds[graphic->Id()], 1);
    }
}

TEST_F(PhotoViewTest, FileInUseIsTriedOncePerGeneration) {
    // Atomic because the decoder runs on the worker thread while the test reads and changes these
    // values.
    std::atomic<int> calls{0};
    std::atomic<bool> inUse{true};
    view.Items()->SetDecoder([&](const TThumbRequest& request) {
        ++calls;
        if (!inUse) return QtDecodeThumb(request);
        TThumbResult result;
        result.request = request;
        result.status = TThumbStatus::InUse;
        return result;
    });
    TKQPhotoItem* item = view.Items()->AddFile(Jpeg(QStringLiteral("busy.jpg"), Qt::blue));
    // The test moves the generation on itself, in place of the timer.
    view.SetRetryInterval(3600 * 1000);
    Show();
    view.Invalidate();
    // Waits for the pending retry as well as the call, since the call is counted before its result
    // reaches the view.
    ASSERT_TRUE(Pump([&] { return calls == 1 && view.RetryPending(); }));
    // Repaints (the thread's after each batch among them) do not ask again.
    for (int round = 0; round < 5; ++round) {
        view.Invalidate();
        Idle();
    }
    EXPECT_EQ(calls, 1);
    // A busy file is no error: the item gets no entry at all and still needs its build. WaitBuilt
    // would therefore never succeed here.
    EXPECT_EQ(item->ImageIndex(), -1);
    EXPECT_TRUE(item->NeedsRebuild());
    // The retry timer's step: one more try.
    view.RetryDueThumbs();
    ASSERT_TRUE(Pump([&] { return calls == 2; }));
    Idle();
    EXPECT_EQ(calls, 2);
    inUse = false;
    view.RetryDueThumbs();
    ASSERT_TRUE(Pump([&] { return item->ImageIndex() >= 2; }));
    view.Invalidate();
    Idle();
    // Two failed tries and the one that worked; further paints ask for nothing, and no retry is
    // left waiting.
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(view.RetryPending());
}

// Decodes at once, or holds the request for one path until released.
struct TGatedDecoder {
    std::mutex mutex;
    std::condition_variable changed;
    // Set this before installing the decoder, because the thread reads it without taking the lock.
    QString held;
    bool holding = false;
    bool released = false;
    std::atomic<int> done{0};
    std::function<TThumbResult(const TThumbRequest&)> Function() {
        return [this](const TThumbRequest& request) {
            if (request.path == held) {
                std::unique_lock lock(mutex);
                holding = true;
                changed.notify_all();
                // The condition is checked under the lock, so a Release that comes before the wait
                // is not missed. released is never reset, so an object holds its request only
                // once.
                changed.wait(lock, [this] { return released; });
            }
            TThumbResult result = QtDecodeThumb(request);
            ++done;
            return result;
        };
    }
    // Blocks the main thread without handling events. The request must already be on its way, so
    // let a paint run before calling this.
    void WaitHolding() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return holding; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST_F(PhotoViewTest, ItemDeletedWhileItsThumbnailIsBuiltDropsTheResult) {
    TGatedDecoder decoder;
    QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    QStringList paths;
    for (int i = 0; i < 3; ++i) paths << Jpeg(QStringLiteral("%1.jpg").arg(i), colours[i]);
    decoder.held = paths[2];  // the newest request: built first
    view.Items()->SetDecoder(decoder.Function());
    for (const QString& path : paths) view.Items()->AddFile(path);
    Show();
    view.Invalidate();
    // Runs the paint that sends the three requests, which WaitHolding below depends on.
    QApplication::processEvents();
    decoder.WaitHolding();
    // The thread is now stopped inside the decoder for this very item, so its result arrives after
    // the item is gone.
    view.Items()->Delete(2);
    decoder.Release();
    ASSERT_TRUE(WaitBuilt());
    Idle();
    EXPECT_EQ(view.Items()->Count(), 2);
    // Two fixed entries and the two remaining items: the dropped result must not leave an entry
    // behind.
    EXPECT_EQ(view.ThumbImages()->Count(), 4);
    ExpectColour(Centre(EntryOf(view.Items()->GetItem(0))), Qt::red);
    ExpectColour(Centre(EntryOf(view.Items()->GetItem(1))), Qt::green);
}

// Lets finished results wait while the list changes in one of three ways: an item deleted, items
// moved, or all cleared. Each result must then reach the item it was made for, whatever its index
// is now, or be dropped.
TEST_F(PhotoViewTest, ResultsDeliveredAfterDeleteMoveAndClearFindTheirItemsOrNone) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int step = 0; step < 3; ++step) {
        // Declared before the view, so the counter is destroyed after it and outlives the decoder
        // that refers to it.
        std::atomic<int> decoded{0};
        TKQPhotoView photos(nullptr);
        photos.SetParent(&form);
        photos.SetBounds(0, 0, 600, 400);
        photos.Items()->SetDecoder([&](const TThumbRequest& request) {
            TThumbResult result = QtDecodeThumb(request);
            ++decoded;
            return result;
        });
        // Keyed by the item and not by its index, because moving changes the indexes.
        std::map<TKQPhotoItem*, QRgb> expected;
        for (int i = 0; i < 4; ++i) {
            TKQPhotoItem* item = photos.Items()->AddFile(
                Jpeg(QStringLiteral("%1-%2.jpg").arg(step).arg(i), colours[i]));
            expected[item] = colours[i].rgb();
        }
        Show();
        // Paints straight away instead of waiting for the event loop, so the requests go out
        // without the queue being run.
        photos.Repaint();
        // The thread has built everything; nothing has reached the main thread yet.
        while (decoded < 4) std::this_thread::sleep_for(milliseconds(1));
        // The counter rises inside the decoder, before the thread has handed the result over. This
        // pause lets the last one get into the queue.
        std::this_thread::sleep_for(milliseconds(20));
        if (step == 0) {
            // Taken out of the map first, while the pointer still refers to a living item.
            expected.erase(photos.Items()->GetItem(1));
            photos.Items()->Delete(1);
        } else if (step == 1) {
            photos.Items()->Move(0, 3);
            photos.Items()->Move(1, 0);
        } else {
            photos.Items()->Clear();
            expected.clear();
        }
        // After Clear the list is empty and this holds at once; the Idle below then lets late
        // results arrive.
        Pump([&] {
            for (TKQListItem* item : photos.Items()->List())
                if (item->ImageIndex() == -1) return false;
            return true;
        });
        Idle();
        for (TKQListItem* item : photos.Items()->List()) {
            auto* photo = static_cast<TKQPhotoItem*>(item);
            ASSERT_GE(item->ImageIndex(), 2) << step;
            const QRgb centre = Centre(photos.ThumbImages()->Image(item->ImageIndex()));
            const QRgb want = expected[photo];
            EXPECT_NEAR(qRed(centre), qRed(want), 40)
                << step << " " << item->Caption().toStdString();
            EXPECT_NEAR(qGreen(centre), qGreen(want), 40) << step;
            EXPECT_NEAR(qBlue(centre), qBlue(want), 40) << step;
        }
        if (step == 2) {
            // Clear kept the error and the empty entries; the next thumbnail follows them.
            EXPECT_EQ(photos.ThumbImages()->Count(), 2);
            // Clear also ends the thread, so the file added next has to start a new one.
            EXPECT_FALSE(photos.Items()->ThreadRunning());
            TKQPhotoItem* next = photos.Items()->AddFile(Jpeg(QStringLiteral("next.jpg"), Qt::red));
            photos.Invalidate();
            ASSERT_TRUE(Pump([&] { return next->ImageIndex() != -1; }));
            EXPECT_EQ(next->ImageIndex(), 2);
        }
    }
}

// A clock the test moves; the idle wait ends once the time passed its deadline.
class TManualClock : public TThumbClock {
public:
    milliseconds Now() const override { return milliseconds(m_now.load()); }
    // Returns at once, so that no pause the thread takes through the clock slows the tests.
    void Sleep(milliseconds) override {}
    void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                   milliseconds deadline, const std::function<bool()>& done) override {
        // Counted before the first look at the deadline, so a test that sees the count knows the
        // thread has entered its wait.
        ++m_waits;
        while (!done() && Now() < deadline) changed.wait_for(lock, milliseconds(1));
    }
    // Wakes nobody: WaitUntil looks at the time again every millisecond and notices the step by
    // itself.
    void Advance(milliseconds step) { m_now += step.count(); }
    // How often the thread began to wait (its idle deadline then fixed).
    int Waits() const { return m_waits.load(); }

private:
    std::atomic<long long> m_now{0};
    std::atomic<int> m_waits{0};
};

TEST_F(PhotoViewTest, IdleThreadEndsAndALaterRequestStartsANewOne) {
    auto clock = std::make_shared<TManualClock>();
    TCountingDecoder decoder;
    // Installed before the first item, so the thread measures its idle time with this clock from
    // the start.
    view.Items()->SetClock(clock);
    view.Items()->SetDecoder(decoder.Function());
    TKQPhotoItem* item = view.Items()->AddFile(Jpeg(QStringLiteral("a.jpg"), Qt::red));
    Show();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_TRUE(view.Items()->ThreadRunning());
    // The idle time counts from when the thread began to wait, not from the delivery.
    ASSERT_TRUE(Pump([&] { return clock->Waits() > 0; }));
    // One millisecond short of the idle limit of 20000, so the thread must still be running; the
    // next step reaches the limit exactly.
    clock->Advance(milliseconds(19999));
    Idle();
    EXPECT_TRUE(view.Items()->ThreadRunning());
    clock->Advance(milliseconds(1));
    ASSERT_TRUE(Pump([&] { return !view.Items()->ThreadRunning(); }));
    // The item keeps its index while it is rebuilt, so the second decode and NeedsRebuild are what
    // show that the new thread did the work.
    view.InvalidateThumb(item);
    ASSERT_TRUE(Pump([&] { return decoder.Count() == 2 && !item->NeedsRebuild(); }));
    EXPECT_TRUE(view.Items()->ThreadRunning());
}

TEST_F(PhotoViewTest, OtherStylesShowTheFilesDesktopIcons) {
    const QString photo = Jpeg(QStringLiteral("a.jpg"), Qt::red);
    TKQPhotoItem* item = view.Items()->AddFile(photo);
    TKQPhotoItem* missing = view.Items()->AddFile(folder.filePath(QStringLiteral("none.jpg")));
    Show();
    ASSERT_TRUE(WaitBuilt());
    EXPECT_EQ(missing->ImageIndex(), 0);
    view.SetViewStyle(qvsSmallIcon);
    // The qualified call reads the base list view's own style, which the photo view sets to match
    // its own.
    EXPECT_EQ(view.TKQCustomListView::ViewStyle(), vsSmallIcon);
    EXPECT_EQ(view.SmallImages(), SystemIconList(false));
    view.Invalidate();
    // The icon index is filled in after a paint and not by the change of style, hence the
    // invalidate and the wait.
    ASSERT_TRUE(Pump([&] { return item->SmallImageIndex() != -1; }));
    EXPECT_EQ(item->SmallImageIndex(), GetFileSysIconIndex(photo, false));
    EXPECT_FALSE(view.NeedsThumbnail(item));
    // What the rows show: the file's icon, and none for a file that is not there (its thumbnail
    // entry means nothing in the desktop's list).
    TKQLVDispInfo shown;
    view.GetDispInfo(item, shown);
    EXPECT_EQ(shown.Image, item->SmallImageIndex());
    TKQLVDispInfo none;
    view.GetDispInfo(missing, none);
    EXPECT_EQ(none.Image, -1);
    // Takes a style of the base list view as well, and the photo view reports it as its own
    // matching style.
    view.SetViewStyle(vsIcon);
    EXPECT_EQ(view.ViewStyle(), qvsIcon);
    EXPECT_EQ(view.LargeImages(), SystemIconList(true));
    view.Invalidate();
    TKQLVDispInfo large;
    ASSERT_TRUE(Pump([&] {
        view.GetDispInfo(item, large);
        return large.Image == GetFileSysIconIndex(photo, true);
    }));
    // Back in the thumbnail style the view shows thumbnails again.
    view.SetViewStyle(qvsThumbnail);
    // To the base list view the thumbnail style is the icon style with another image list, so both
    // the style and the list have to be switched back.
    EXPECT_EQ(view.TKQCustomListView::ViewStyle(), vsIcon);
    EXPECT_EQ(view.LargeImages(), view.ThumbImages());
    view.Invalidate();
    ASSERT_TRUE(Pump([&] { return item->ImageIndex() >= 2 && !item->NeedsRebuild(); }));
}

TEST_F(PhotoViewTest, SpacingAndLabelsFollowTheBox) {
    view.SetThumbWidth(166);
    view.SetThumbHeight(98);
    view.SetThumbnailSize(tsCustom);
    view.SetHideLabels(true);
    view.SetHorzSpacing(12);
    view.SetVertSpacing(0);
    // The step from item to item is the bordered box plus the spacing: 168 + 12 = 180 across and
    // 100 + 0 down, as hidden labels add no height.
    EXPECT_EQ(view.ItemSpacing().cx, 168 + 12);
    EXPECT_EQ(view.ItemSpacing().cy, 100);
    view.Items()->Add();
    const TRect icon = view.Items()->GetItem(0)->DisplayRect(drIcon);
    // The icon rectangle is four pixels larger than the box in each direction.
    EXPECT_EQ(icon.right - icon.left, 168 + 4);
    EXPECT_EQ(icon.bottom - icon.top, 100 + 4);
    // Without the border the box is two pixels narrower, and the grid must follow at once: 166 +
    // 12 = 178.
    view.SetThumbBorder(false);
    EXPECT_EQ(view.ItemSpacing().cx, 166 + 12);
}

TEST_F(PhotoViewTest, LabelsAreMeasuredAgainInANewFont) {
    view.SetThumbnailSize(ts80x60);
    TKQPhotoItem* item = view.Items()->Add();
    item->SetCaption(QStringLiteral("a caption long enough to wrap under its thumbnail"));
    // Asking for the rectangle makes the view measure the label in the old font, so a size kept
    // from here would show up as a failure below.
    const TRect before = item->DisplayRect(drLabel);
    view.Font()->SetSize(view.Font()->Size() * 2);
    const TRect after = item->DisplayRect(drLabel);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    // A new caption must also lead to a new measurement; otherwise the label would stay as wide as
    // the long text.
    item->SetCaption(QStringLiteral("x"));
    const TRect shorter = item->DisplayRect(drLabel);
    EXPECT_LT(shorter.right - shorter.left, after.right - after.left);
}

TEST_F(PhotoViewTest, ShowHideFiresAfterEveryVisibleChange) {
    view.OnShowHide = TNotifyEvent(&sink, &TPhotoSink::ShowHide);
    Show();
    view.SetVisible(false);
    view.SetVisible(false);
    view.SetVisible(true);
    // Three calls but two changes: hiding a hidden view fires nothing, and neither does showing
    // the form around a view that is already visible.
    EXPECT_EQ(sink.ShowHides, 2);
}

TEST_F(PhotoViewTest, RegisteredForFormFiles) {
    // Form files name their classes as text, so the class must be found by that name before a form
    // holding the view can be loaded.
    EXPECT_NE(GetClass(QStringLiteral("TKQPhotoView")), nullptr);
}

}  // namespace
