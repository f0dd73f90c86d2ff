// The photo view beside Qt's QListView in icon mode over a QStandardItemModel, offscreen at
// 1280 x 720, on the shipped default skin:
// - scrolling 2,000 stored 160 x 120 thumbnails one row a step, each step repainted at once:
//   goal at least 60 repaints a second and at least Qt's rate (at most 1.0 times its time);
// - filling the view from 500 generated 12-megapixel JPEGs: the photo view's thumbnail thread
//   decodes, the main thread draws and stores; beside QImageReader::setScaledSize on one
//   QThreadPool thread whose pictures the main thread sets as the QListView's icons. Goal: at most
//   1.0 times Qt's time, and the longest stall of the main thread (the largest gap between the
//   ticks of a 5 ms timer) under 16 ms. The counters give both, and the machine's core count.
//
// The 500 files are 10 distinct camera-like photos (4000 x 3000, quality 95) under 50 names
// each (hard links): every file is decoded whole each time, the disk holds 10 of them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <thread>

#include "BenchSupport.h"
#include "SkinBenchScope.h"
#include "kqcontrols/KQPhotoView.h"
#include "vcl/Dispatcher.h"
#include "views/ThumbDecoder.h"

namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
constexpr int kStoredThumbs = 2000;
constexpr int kPhotos = 500;
constexpr int kDistinctPhotos = 10;
constexpr QSize kThumb(160, 120);

using bench::Skin;
using bench::WaitForExposure;

QString Caption(int index) {
    return QStringLiteral("Photo %1.jpg").arg(index, 4, 10, QLatin1Char('0'));
}

// A stored thumbnail: a framed box of a colour that changes from item to item.
QImage StoredThumb(int index, QSize box) {
    QImage picture(box, QImage::Format_ARGB32);
    picture.fill(QColor(0xCA, 0xD4, 0xEE));
    QPainter painter(&picture);
    painter.fillRect(1, 1, box.width() - 2, box.height() - 2,
                     QColor::fromHsv((index * 37) % 360, 160, 200));
    return picture;
}

// A form filled by a photo view of 160 x 120 thumbnails.
struct TPhotoForm {
    TForm form{nullptr};
    TKQPhotoView* view = new TKQPhotoView(&form);
    TPhotoForm() {
        form.SetBounds(0, 0, kViewWidth, kViewHeight);
        view->SetBounds(0, 0, kViewWidth, kViewHeight);
        view->SetParent(&form);
        view->SetThumbnailSize(ts160x120);
        view->Items()->SetDecoder(DecodeThumb);
    }
};

// ---- scrolling stored thumbnails ----

void PhotoViewScroll(benchmark::State& state) {
    Skin();
    TPhotoForm photos;
    TForm& form = photos.form;
    TKQPhotoView* view = photos.view;
    view->Items()->BeginUpdate();
    for (int index = 0; index < kStoredThumbs; ++index) {
        TKQPhotoItem* item = view->Items()->Add();
        item->SetCaption(Caption(index));
        const TSize box = view->GetThumbSize();
        item->SetImageIndex(
            view->ThumbImages()->AddImage(StoredThumb(index, QSize(box.cx, box.cy))));
    }
    view->Items()->EndUpdate();
    form.Show();
    WaitForExposure(form);
    view->Repaint();
    const int row = view->ItemSpacing().cy;
    for (auto _ : state) {
        if (!view->Scroll(0, row)) view->Scroll(0, -view->ViewOrigin().y());
        view->Repaint();
    }
    bench::RepaintRate(state);
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(PhotoViewScroll)->Name("ThumbScroll2000x160x120/ours")->UseRealTime();

// A QListView in icon mode showing the model's items in the photo view's grid.
struct TQtThumbList {
    QWidget form;
    QStandardItemModel model;
    QListView* list = new QListView(&form);

    TQtThumbList(QSize icon, QSize grid) {
        form.setGeometry(0, 0, kViewWidth, kViewHeight);
        list->setGeometry(0, 0, kViewWidth, kViewHeight);
        list->setViewMode(QListView::IconMode);
        list->setMovement(QListView::Static);
        list->setResizeMode(QListView::Adjust);
        list->setUniformItemSizes(true);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setIconSize(icon);
        list->setGridSize(grid);
        list->setModel(&model);
    }
};

void QtListViewScroll(benchmark::State& state) {
    const QSize box(kThumb.width() + 2, kThumb.height() + 2);
    // The photo view's default grid for the box: 22 wider, two label lines and 6 higher.
    TQtThumbList qt(box, QSize(box.width() + 22, box.height() + 6 + 2 * 16));
    for (int index = 0; index < kStoredThumbs; ++index) {
        auto* item =
            new QStandardItem(QIcon(QPixmap::fromImage(StoredThumb(index, box))), Caption(index));
        item->setEditable(false);
        qt.model.appendRow(item);
    }
    qt.form.show();
    WaitForExposure(qt.form);
    bench::ItemViewScrolls(state, *qt.list, *qt.list->verticalScrollBar(),
                           qt.list->gridSize().height());
    bench::Anchor(state, "QListView");
}
BENCHMARK(QtListViewScroll)->Name("ThumbScroll2000x160x120/anchor")->UseRealTime();

// ---- filling from 12-megapixel photos ----

// The 500 files, made once for the run.
struct TPhotoFolder {
    QTemporaryDir folder;
    QStringList paths;
    TPhotoFolder() {
        for (int photo = 0; photo < kDistinctPhotos; ++photo) {
            const QString original = folder.filePath(QStringLiteral("source%1.jpg").arg(photo));
            OwnedPicture picture = bench::CameraLikePhoto(4000, 3000, unsigned(photo + 1));
            bench::WriteJpeg(original.toStdString(), picture.get(), 95);
        }
        for (int index = 0; index < kPhotos; ++index) {
            const QString source =
                folder.filePath(QStringLiteral("source%1.jpg").arg(index % kDistinctPhotos));
            const QString path = folder.filePath(Caption(index));
            if (link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) !=
                0)
                QFile::copy(source, path);
            paths << path;
        }
    }
};

TPhotoFolder& Photos() {
    static TPhotoFolder photos;
    return photos;
}

// Ticks every 5 ms while it lives and keeps the largest gap between ticks.
struct TStallMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    TStallMeter() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    double LongestMs() const { return double(longest) / 1e6; }
};

// Runs the main thread (the dispatcher's queue and Qt's events) until `done`.
template <class Done>
void RunUntil(Done done) {
    while (!done()) {
        CheckSynchronize(std::chrono::milliseconds(1));
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Counters(benchmark::State& state, double longestStall) {
    state.counters["stall_ms"] = longestStall;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void PhotoViewFill(benchmark::State& state) {
    Skin();
    const QStringList& paths = Photos().paths;
    double longestStall = 0;
    for (auto _ : state) {
        TPhotoForm photos;
        TForm& form = photos.form;
        TKQPhotoView* view = photos.view;
        for (const QString& path : paths) view->Items()->AddFile(path);
        form.Show();
        WaitForExposure(form);
        QElapsedTimer elapsed;
        elapsed.start();
        TStallMeter stalls;
        // Every item asks, as each does once it is scrolled into view.
        for (TKQListItem* item : view->Items()->List()) view->GetImageIndex(item);
        RunUntil([&] {
            return std::all_of(view->Items()->List().begin(), view->Items()->List().end(),
                               [](TKQListItem* item) { return item->ImageIndex() >= 2; });
        });
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        longestStall = std::max(longestStall, stalls.LongestMs());
        view->Items()->StopThread();
    }
    Counters(state, longestStall);
    bench::GoalRatio(state, 1.0);
}
BENCHMARK(PhotoViewFill)
    ->Name("ThumbFill500x12MP/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void QtListViewFill(benchmark::State& state) {
    const QStringList& paths = Photos().paths;
    const QSize box(kThumb.width() + 2, kThumb.height() + 2);
    double longestStall = 0;
    for (auto _ : state) {
        TQtThumbList qt(box, QSize(box.width() + 22, box.height() + 6 + 2 * 16));
        for (const QString& path : paths) {
            auto* item = new QStandardItem(path.mid(path.lastIndexOf(u'/') + 1));
            item->setEditable(false);
            qt.model.appendRow(item);
        }
        qt.form.show();
        WaitForExposure(qt.form);
        QElapsedTimer elapsed;
        elapsed.start();
        TStallMeter stalls;
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        std::atomic<int> delivered{0};
        QObject receiver;
        pool.start([&] {
            for (int index = 0; index < paths.size(); ++index) {
                QImageReader reader(paths[index]);
                reader.setScaledSize(reader.size().scaled(kThumb, Qt::KeepAspectRatio));
                const QImage picture = reader.read();
                QMetaObject::invokeMethod(
                    &receiver,
                    [&qt, &delivered, index, picture] {
                        qt.model.item(index)->setIcon(QIcon(QPixmap::fromImage(picture)));
                        ++delivered;
                    },
                    Qt::QueuedConnection);
            }
        });
        RunUntil([&] { return delivered == paths.size(); });
        state.SetIterationTime(double(elapsed.nsecsElapsed()) / 1e9);
        longestStall = std::max(longestStall, stalls.LongestMs());
        pool.waitForDone();
    }
    Counters(state, longestStall);
    bench::Anchor(state, "QImageReader+QListView");
}
BENCHMARK(QtListViewFill)
    ->Name("ThumbFill500x12MP/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
