#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kqcontrols/KQThumbThread.h"
#include "vcl/Dispatcher.h"

namespace {

using std::chrono::milliseconds;

// Pumps the main thread's queue until `done` answers true (at most about 10 s).
template <class Done>
bool PumpUntil(Done done) {
    for (int round = 0; round < 1000 && !done(); ++round) CheckSynchronize(milliseconds(10));
    return done();
}

// Fine stripes of black and white, one pixel each: scaling tells averaging from sampling.
QImage Stripes(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    return picture;
}

class ThumbFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString File(const char* name) const { return m_folder.filePath(QString::fromUtf8(name)); }
    QString Picture(const char* name, const QImage& picture, const char* format = nullptr) const {
        const QString path = File(name);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }
    QString Text(const char* name, const char* text) const {
        QFile file(File(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    QTemporaryDir m_folder;
};

using DecodeThumbTest = ThumbFiles;

TEST_F(DecodeThumbTest, FitsThePlacedSizeKeepingTheAspect) {
    const QString wide = Picture("wide.png", Stripes(400, 300));
    const QString tall = Picture("tall.bmp", Stripes(30, 300));
    const QString photo = Picture("photo.jpg", Stripes(1600, 1200), "JPG");
    const struct {
        QString path;
        QSize box;
        QSize placed;
        QSize full;
    } cases[] = {
        {wide, {100, 100}, {100, 75}, {400, 300}},
        {wide, {120, 90}, {120, 90}, {400, 300}},
        {tall, {100, 100}, {10, 100}, {30, 300}},
        {photo, {160, 120}, {160, 120}, {1600, 1200}},  // decoded reduced, then fitted
        {photo, {40, 100}, {40, 30}, {1600, 1200}},
    };
    for (const auto& c : cases) {
        for (int quality = 0; quality <= 7; ++quality) {
            const TThumbResult result = DecodeThumb({7, c.path, c.box, quality});
            ASSERT_EQ(result.status, TThumbStatus::Decoded) << c.path.toStdString();
            EXPECT_EQ(result.picture.size(), c.placed) << c.path.toStdString() << " q" << quality;
            EXPECT_EQ(result.fullSize, c.full);
            EXPECT_EQ(result.request.id, 7);
        }
    }
}

// A JPEG file of the picture carrying an EXIF orientation (6: to be turned a quarter clockwise).
QString ExifJpeg(const QString& path, const QImage& picture, quint16 orientation) {
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG");
    }
    // APP1: "Exif", a little-endian TIFF header and one IFD entry (0x0112, SHORT, 1, value).
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif.append(char(orientation & 0xFF)).append(char(orientation >> 8)).append(QByteArray(6, 0));
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8))
        .append(char((exif.size() + 2) & 0xFF))
        .append(exif);
    jpeg.insert(2, segment);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    return path;
}

TEST_F(DecodeThumbTest, JpegsComeUpright) {
    QImage picture(400, 300, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, 0xFF000000);  // black top-left
    const TThumbResult result =
        DecodeThumb({1, ExifJpeg(File("turned.jpg"), picture, 6), {100, 100}, 2});
    ASSERT_EQ(result.status, TThumbStatus::Decoded);
    EXPECT_EQ(result.fullSize, QSize(300, 400));
    ASSERT_EQ(result.picture.size(), QSize(75, 100));
    // Turned a quarter clockwise, the black corner is at the top right.
    EXPECT_LT(qGreen(result.picture.pixel(70, 5)), 40);
    EXPECT_GT(qGreen(result.picture.pixel(5, 5)), 215);
}

TEST_F(DecodeThumbTest, QualityChoosesNearestOrAveraging) {
    const QString path = Picture("stripes.png", Stripes(400, 300));
    // Count the pixels that are neither black nor white.
    const auto greys = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const int level = qGreen(picture.pixel(x, y));
                count += level > 8 && level < 247;
            }
        return count;
    };
    const int pixels = 100 * 75;
    EXPECT_EQ(greys(DecodeThumb({1, path, {100, 75}, 5}).picture), 0);  // nearest: pure levels
    for (int quality : {2, 4, 6, 7}) {
        const QImage picture = DecodeThumb({1, path, {100, 75}, quality}).picture;
        EXPECT_EQ(greys(picture), pixels) << quality;  // halved by averages: all mid grey
        EXPECT_NEAR(qGreen(picture.pixel(50, 37)), 128, 2) << quality;
    }
}

TEST_F(DecodeThumbTest, NeverEnlarges) {
    QImage small(40, 30, QImage::Format_ARGB32);
    small.fill(QColor(10, 200, 30));
    small.setPixel(0, 0, 0xFFFF0000);  // the top-left pixel stays at the top left
    const QString path = Picture("small.png", small);
    for (int quality : {0, 2, 5}) {
        const TThumbResult result = DecodeThumb({1, path, {160, 120}, quality});
        ASSERT_EQ(result.status, TThumbStatus::Decoded);
        EXPECT_EQ(result.picture, small) << quality;
    }
}

TEST_F(DecodeThumbTest, IconFilesLoadTheirLargestPicture) {
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(0, 0, 255));
    const QString path = Picture("app.ico", icon, "ICO");
    const TThumbResult result = DecodeThumb({1, path, {32, 32}, 0});
    ASSERT_EQ(result.status, TThumbStatus::Decoded);
    EXPECT_EQ(result.fullSize, QSize(64, 64));
    EXPECT_EQ(result.picture.size(), QSize(32, 32));
    EXPECT_EQ(result.picture.pixel(16, 16), 0xFF0000FFu);
}

TEST_F(DecodeThumbTest, FilesThatGiveNoPicture) {
    const QString png = Picture("real.png", Stripes(20, 20));
    QFile::copy(png, File("drawing.wmf"));
    QFile::copy(png, File("scan.jp2"));
    ASSERT_TRUE(QDir().mkpath(File("folder.jpg")));
    const struct {
        QString path;
        QSize box;
        TThumbStatus status;
    } cases[] = {
        {File("gone.jpg"), {80, 60}, TThumbStatus::Missing},
        {File("folder.jpg"), {80, 60}, TThumbStatus::Missing},
        {QString(), {80, 60}, TThumbStatus::Missing},
        {Text("notes.jpg", "Not a picture at all.\n"), {80, 60}, TThumbStatus::Refused},
        {Text("empty.png", ""), {80, 60}, TThumbStatus::Refused},
        {File("drawing.wmf"), {80, 60}, TThumbStatus::Refused},  // kinds the decoder leaves
        {File("scan.jp2"), {80, 60}, TThumbStatus::Refused},
        {png, {0, 60}, TThumbStatus::Refused},
    };
    for (const auto& c : cases) {
        const TThumbResult result = DecodeThumb({3, c.path, c.box, 0});
        EXPECT_EQ(result.status, c.status) << c.path.toStdString();
        EXPECT_TRUE(result.picture.isNull());
    }
}

// A clock the test moves: sleeps are recorded (and held while the gate is closed), the idle wait
// ends when the test has moved the time past its deadline.
class TestClock : public TThumbClock {
public:
    milliseconds Now() const override { return milliseconds(m_now.load()); }
    void Sleep(milliseconds delay) override {
        std::unique_lock lock(m_gateMutex);
        m_sleeps.push_back(delay);
        m_gateChanged.wait(lock, [this] { return m_open; });
    }
    void WaitUntil(std::condition_variable& changed, std::unique_lock<std::mutex>& lock,
                   milliseconds deadline, const std::function<bool()>& done) override {
        m_lastWait = (deadline - Now()).count();
        ++m_waits;
        changed.wait(lock, [&] {
            ++m_checks;
            return done() || Now() >= deadline;
        });
    }
    void Advance(milliseconds step) { m_now += step.count(); }
    void SetGate(bool open) {
        {
            std::lock_guard lock(m_gateMutex);
            m_open = open;
        }
        m_gateChanged.notify_all();
    }
    std::vector<milliseconds> Sleeps() {
        std::lock_guard lock(m_gateMutex);
        return m_sleeps;
    }
    std::atomic<long long> m_lastWait{0};
    std::atomic<int> m_waits{0};   // idle waits begun (their deadlines are set)
    std::atomic<int> m_checks{0};  // looks at the time and the queue while waiting

private:
    std::atomic<long long> m_now{1000};
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    std::vector<milliseconds> m_sleeps;
    bool m_open = true;
};

class ThumbThreadTest : public ThumbFiles {
protected:
    void SetUp() override {
        ThumbFiles::SetUp();
        m_clock = std::make_shared<TestClock>();
    }
    std::unique_ptr<TThumbThread> MakeThread() {
        return std::make_unique<TThumbThread>(
            [this](const TThumbResult& result) { m_results.push_back(result); },
            [this] { ++m_drained; }, m_clock);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const TThumbResult& result : m_results) ids.push_back(result.request.id);
        return ids;
    }

    std::shared_ptr<TestClock> m_clock;
    std::vector<TThumbResult> m_results;
    int m_drained = 0;
};

TEST_F(ThumbThreadTest, NewestRequestFirstAfterTheStartDelay) {
    const QString a = Picture("a.png", Stripes(40, 30));
    const QString b = Picture("b.png", Stripes(80, 60));
    auto thread = MakeThread();
    m_clock->SetGate(false);  // requests pile up during the start delay
    for (int id : {1, 2, 3, 4}) ASSERT_TRUE(thread->Add({id, a, {20, 20}, 0}));
    thread->Remove(3);
    ASSERT_TRUE(thread->Add({1, b, {40, 40}, 0}));  // replaces the queued request in its place
    m_clock->SetGate(true);
    ASSERT_TRUE(PumpUntil([&] { return m_drained > 0; }));
    EXPECT_EQ(Ids(), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(m_results.back().request.path, b);
    EXPECT_EQ(m_results.back().picture.size(), QSize(40, 30));
    EXPECT_EQ(m_results.front().picture.size(), QSize(20, 15));
    EXPECT_EQ(m_clock->Sleeps(), std::vector<milliseconds>{TThumbThread::kStartDelay});
}

TEST_F(ThumbThreadTest, EndsAfterTwentySecondsIdleAndWakesBeforeThat) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = MakeThread();
    ASSERT_TRUE(thread->Add({1, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 1 && m_clock->m_waits == 1; }));
    EXPECT_TRUE(thread->Idle());
    EXPECT_EQ(m_clock->m_lastWait, TThumbThread::kIdleEnd.count());

    // A request within the idle time wakes the same thread.
    m_clock->Advance(milliseconds(15000));
    ASSERT_TRUE(thread->Add({2, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 2 && m_clock->m_waits == 2; }));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_clock->Sleeps().size(), 2u);

    // Just short of the idle time it keeps waiting; at the idle time it ends.
    m_clock->Advance(milliseconds(19999));
    const int checks = m_clock->m_checks;
    thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return m_clock->m_checks > checks; }));
    EXPECT_FALSE(thread->Finished());
    EXPECT_TRUE(thread->Idle());
    m_clock->Advance(milliseconds(1));
    thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
    EXPECT_FALSE(thread->Add({3, path, {20, 20}, 0}));
}

// The owner's side of a thread that frees itself: it forgets the thread when told it ends.
struct Owner {
    TThumbThread* thread = nullptr;
    void Terminated(TObject*) { thread = nullptr; }
};

TEST_F(ThumbThreadTest, AThreadThatFreesItselfIsForgottenOnTheMainThread) {
    const QString path = Picture("a.png", Stripes(40, 30));
    Owner owner;
    owner.thread = MakeThread().release();
    owner.thread->OnTerminate = TNotifyEvent(&owner, &Owner::Terminated);
    owner.thread->SetFreeOnTerminate(true);
    ASSERT_TRUE(owner.thread->Add({1, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return m_drained == 1 && m_clock->m_waits == 1; }));
    m_clock->Advance(TThumbThread::kIdleEnd);
    owner.thread->TimeChanged();
    ASSERT_TRUE(PumpUntil([&] { return owner.thread == nullptr; }));
    EXPECT_EQ(Ids(), std::vector<int>{1});
}

// A build that holds until the thread is told to end.
class HeldThread : public TThumbThread {
public:
    using TThumbThread::TThumbThread;
    std::atomic<int> m_builds{0};

protected:
    TThumbResult Build(const TThumbRequest& request) override {
        ++m_builds;
        while (!Terminated()) std::this_thread::yield();
        return TThumbThread::Build(request);
    }
};

TEST_F(ThumbThreadTest, StopWhileBuildingDeliversNothingMore) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = std::make_unique<HeldThread>(
        [this](const TThumbResult& result) { m_results.push_back(result); }, nullptr, m_clock);
    for (int id : {1, 2, 3}) ASSERT_TRUE(thread->Add({id, path, {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return thread->m_builds == 1; }));
    thread->Stop();
    EXPECT_TRUE(thread->Finished());
    EXPECT_EQ(thread->m_builds, 1);
    EXPECT_FALSE(thread->Add({4, path, {20, 20}, 0}));
    thread.reset();
    CheckSynchronize();
    EXPECT_TRUE(m_results.empty());
}

// A build that fails.
class FailingThread : public TThumbThread {
public:
    using TThumbThread::TThumbThread;

protected:
    TThumbResult Build(const TThumbRequest&) override { throw std::runtime_error("no memory"); }
};

TEST_F(ThumbThreadTest, AFailedBuildEndsTheThreadThroughTheApplicationsHandler) {
    std::atomic<int> handled{0};
    SetApplicationExceptionHandler([&handled](TObject*, std::exception_ptr) { ++handled; });
    auto thread = std::make_unique<FailingThread>(
        [this](const TThumbResult& result) { m_results.push_back(result); }, nullptr, m_clock);
    ASSERT_TRUE(thread->Add({1, File("a.png"), {20, 20}, 0}));
    ASSERT_TRUE(PumpUntil([&] { return thread->Finished(); }));
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(thread->Add({2, File("a.png"), {20, 20}, 0}));
    EXPECT_TRUE(m_results.empty());
}

TEST_F(ThumbThreadTest, ResultsQueuedForTheMainThreadAreDroppedWithTheThread) {
    const QString path = Picture("a.png", Stripes(40, 30));
    auto thread = MakeThread();
    for (int id : {1, 2}) ASSERT_TRUE(thread->Add({id, path, {20, 20}, 0}));
    // The results wait in the main thread's queue, which is not run before the thread goes.
    for (int round = 0; round < 10000 && m_clock->m_waits == 0; ++round)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(m_clock->m_waits, 1);
    thread.reset();
    CheckSynchronize();
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(m_drained, 0);
}

}  // namespace
