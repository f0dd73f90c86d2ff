// The theme boards' thumbnails: files decoded on the worker thread, pixels at hand, and results
// for cells that went meanwhile.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "AppFixture.h"
#include "FakeResources.h"
#include "views/BoardThumbs.h"
#include "views/QuelView.h"

namespace {

constexpr int kWaitMs = 20000;

// The board decoder behind a gate the test opens, counting the decodes on each thread.
struct TGatedDecoder {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = true;
    std::atomic<int> onMainThread{0};
    std::atomic<int> onWorker{0};

    TThumbDecoder Decoder(QThread* mainThread) {
        return [this, mainThread](const TThumbRequest& request) {
            ++(QThread::currentThread() == mainThread ? onMainThread : onWorker);
            std::unique_lock lock(mutex);
            opened.wait(lock, [this] { return open; });
            return DecodeBoardThumb(request);
        };
    }
    void Close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// The bitmap's pixel (B, G, R, A in memory) as 0xAARRGGBB.
std::uint32_t PixelOf(TBitmap* bitmap, int x, int y) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(bitmap->ScanLine(y)) + x * 4, 4);
    return pixel;
}

class BoardThumbsTest : public vcltest::AppTest {
protected:
    BoardThumbsTest() {
        view = new TQuelView(form);
        view->SetParent(form);
        view->SetBounds(0, 0, 800, 400);
        cell = view->AddItem(0);
    }
    ~BoardThumbsTest() override {
        thumbs.reset();
        delete form;
    }

    // A resource that outlives the items made over it.
    coretest::FakeResource& NewResource() { return resources.emplace_back(); }
    // An item over the fake resource, shown by the cell.
    TResourceItem* Show(coretest::FakeResource& resource) {
        item = std::make_unique<TResourceItem>(std::make_unique<TResourceBase>(&resource),
                                               QStringLiteral("theme"));
        cell->Data = item.get();
        return item.get();
    }

    // A picture file, or a file of text, in the scratch folder.
    std::u16string Picture(const char* name, const QImage& picture, const char* format = nullptr) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(picture.save(path, format));
        return path.toStdU16String();
    }
    std::u16string Text(const char* name, const char* text) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName().toStdU16String();
    }

    QTemporaryDir folder;
    std::list<coretest::FakeResource> resources;
    TGatedDecoder gate;
    std::unique_ptr<TBoardThumbs> thumbs =
        std::make_unique<TBoardThumbs>(gate.Decoder(QThread::currentThread()));
    TForm* form = new TForm(nullptr);
    TQuelView* view = nullptr;
    TQuelItem* cell = nullptr;
    std::unique_ptr<TResourceItem> item;
};

struct FileCase {
    const char* name;
    const char* format;
    QColor colour;                // the file's one colour
    QSize size;                   // the file's size
    QSize area;                   // the cell's picture area
    QSize expected;               // the cached thumbnail's size
    std::uint32_t expectedPixel;  // its top-left pixel
};

TEST_F(BoardThumbsTest, FilesAreDecodedOnTheWorkerAndCachedWhenTheyArrive) {
    const FileCase cases[] = {
        {"theme.jpg", "JPG", QColor(0, 0, 255), {160, 120}, {214, 120}, {160, 120}, 0xFF0000FE},
        // A picture with transparency lies over black, as a thumbnail read on the spot does.
        {"half.png", "PNG", QColor(255, 0, 0, 128), {40, 30}, {214, 120}, {40, 30}, 0xFF800000},
        // A picture larger than the area is reduced to fit it.
        {"large.png", "PNG", QColor(0, 255, 0), {428, 240}, {214, 120}, {214, 120}, 0xFF00FF00},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, QImage::Format_ARGB32);
        picture.fill(c.colour);
        coretest::FakeResource& resource = NewResource();
        resource.thumbnail.path = Picture(c.name, picture, c.format);
        TResourceItem* shown = Show(resource);
        gate.Close();
        const int workerDecodes = gate.onWorker;

        // The board's paint gets nothing yet and decodes nothing itself.
        EXPECT_EQ(thumbs->Thumbnail(cell, shown, c.area), nullptr);
        EXPECT_TRUE(thumbs->Pending(shown));
        EXPECT_FALSE(shown->ThumbnailLoaded());
        // Painting again while the decode runs queues nothing more.
        EXPECT_EQ(thumbs->Thumbnail(cell, shown, c.area), nullptr);
        gate.Open();

        ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbs->Pending(shown); }, kWaitMs));
        EXPECT_EQ(gate.onMainThread, 0);
        EXPECT_EQ(gate.onWorker, workerDecodes + 1);
        ASSERT_TRUE(shown->ThumbnailLoaded());
        TBitmap* thumbnail = thumbs->Thumbnail(cell, shown, c.area);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail, shown->GetThumbnail());
        ASSERT_NE(thumbnail->Handle(), nullptr);
        EXPECT_EQ(QSize(thumbnail->Width(), thumbnail->Height()), c.expected);
        const std::uint32_t pixel = PixelOf(thumbnail, 0, 0);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        for (int shift : {0, 8, 16})  // JPEG may move a channel by a step or two
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.expectedPixel >> shift) & 0xFF), 2)
                << std::hex << pixel;
    }
}

TEST_F(BoardThumbsTest, PixelsWithoutAFileAreAtHandAtOnce) {
    coretest::FakeResource& resource = NewResource();
    resource.thumbnail.path = u"";  // no file: the resource's pixels
    TResourceItem* shown = Show(resource);
    TBitmap* thumbnail = thumbs->Thumbnail(cell, shown, QSize(214, 120));
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_NE(thumbnail->Handle(), nullptr);
    EXPECT_EQ(thumbnail->Width(), 1);
    EXPECT_FALSE(thumbs->Pending(shown));
    EXPECT_EQ(gate.onWorker + gate.onMainThread, 0);
}

TEST_F(BoardThumbsTest, AFileTheWorkerCannotReadIsReadAsEver) {
    coretest::FakeResource& resource = NewResource();
    resource.thumbnail.path = Text("broken.jpg", "not a picture");
    TResourceItem* shown = Show(resource);
    EXPECT_EQ(thumbs->Thumbnail(cell, shown, QSize(214, 120)), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbs->Pending(shown); }, kWaitMs));
    // The file gave nothing, so the resource's pixels stand in, as when read on the spot.
    ASSERT_TRUE(shown->ThumbnailLoaded());
    EXPECT_EQ(shown->GetThumbnail()->Width(), 1);
}

TEST_F(BoardThumbsTest, ResultsForCellsThatWentAreDropped) {
    enum class Gone { Cell, Item };
    for (const Gone gone : {Gone::Cell, Gone::Item}) {
        SCOPED_TRACE(gone == Gone::Cell ? "cell freed" : "cell shows another item");
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        coretest::FakeResource& resource = NewResource();
        resource.thumbnail.path = Picture("gone.png", picture);
        TResourceItem* shown = Show(resource);
        gate.Close();
        const int workerDecodes = gate.onWorker;
        EXPECT_EQ(thumbs->Thumbnail(cell, shown, QSize(214, 120)), nullptr);
        if (gone == Gone::Cell) {
            view->Remove(cell);
            cell = nullptr;
        } else {
            cell->Data = nullptr;
        }
        gate.Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !thumbs->Pending(shown); }, kWaitMs));
        EXPECT_EQ(gate.onWorker, workerDecodes + 1);
        EXPECT_FALSE(shown->ThumbnailLoaded());
        if (!cell) cell = view->AddItem(0);
    }
}

}  // namespace
