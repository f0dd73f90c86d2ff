// The storyboard's thumbnails over a real project: the engine's picture copied top row first,
// the cells in view queued first and the others dropped, a result for a cell freed by a rebuild
// dropped, a refresh built again through the worker, and the source size of video and picture
// clips.
#include "MakePageFixture.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "TestMedia.h"
#include "core/KQClip.h"
#include "kqcontrols/KQScrollBar.h"
#include "make/ClipThumbs.h"
#include "vcl/Graphics.h"
#include "vcl/Thread.h"

namespace maketest {
namespace {

// Gives the tests a view of the thumbnail worker's two stages: WorkedOff waits until the building
// is done, and Deliver then brings the posted pictures to their cells. A test that skips Deliver
// sees the state between the two.
class ClipThumbsTest : public MakePageTest {
protected:
    TClipThumbs* Thumbs() const { return page->Thumbs(); }
    // Photos enough to fill more than the collapsed storyboard's view.
    QStringList ManyPhotos(int count) {
        QStringList photos;
        for (int i = 0; i < count; ++i) photos << Photo(QStringLiteral("p%1.png").arg(i));
        return photos;
    }
    // Waits (bounded) until the worker has nothing left; what it built is posted, not yet
    // delivered.
    bool WorkedOff() const {
        // 4000 waits of 5 ms give the worker at least 20 s before the test fails instead of
        // hanging.
        for (int i = 0; i < 4000; ++i) {
            if (Thumbs()->Idle()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Lists the ids in board order. The tests compare this with the sorted Queued(), so they count
    // on ids that rise along the board.
    std::vector<std::uint64_t> VisibleIds() const {
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < Board()->Count(); ++i)
            if (Board()->Clips(i)->Visible()) ids.push_back(Board()->Clips(i)->Id());
        return ids;
    }
    // The queued ids in order of id (painting moves each painted cell to the front).
    std::vector<std::uint64_t> Queued() const {
        std::vector<std::uint64_t> ids = Thumbs()->QueuedIds();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static bool HasPicture(TQuelClip* cell) {
        // A cell without a clip and a thumbnail without content both count as having no picture.
        TBitmap* thumbnail = cell->Clip ? cell->Clip->Thumbnail() : nullptr;
        return thumbnail && !thumbnail->Empty();
    }
};

TEST_F(ClipThumbsTest, TheEnginesPictureIsCopiedWithItsTopRowFirst) {
    QImage halves(160, 90, QImage::Format_RGB32);
    halves.fill(QColor(255, 0, 0));
    // Red above row 45 and blue from there on, so a picture copied bottom row first would swap the
    // two colours.
    for (int y = 45; y < 90; ++y)
        for (int x = 0; x < 160; ++x) halves.setPixelColor(x, y, QColor(0, 0, 255));
    const QString photo = Scratch(QStringLiteral("halves.png"));
    ASSERT_TRUE(halves.save(photo));
    OpenProject({photo});
    const int cell = int(CellFiles().indexOf(photo));
    ASSERT_GT(cell, 0);

    const QImage picture = CopyClipThumbnail(Board()->Clips(cell)->Clip->EngineClip());
    // The size must hold before the pixels are read, since rows 5 and 84 are fixed positions in a
    // picture 90 high. Both lie well away from the colour change, and the limits of 200 and 60
    // allow for small colour shifts.
    ASSERT_EQ(picture.size(), QSize(160, 90));
    const QColor top = picture.pixelColor(80, 5);
    const QColor bottom = picture.pixelColor(80, 84);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.blue(), 60);
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red(), 60);
    EXPECT_TRUE(CopyClipThumbnail(nullptr).isNull());
}

TEST_F(ClipThumbsTest, TheCellsInViewAreBuiltFirstAndThoseScrolledAwayAreDropped) {
    // Paused before the project opens, so the queue stays whole until it has been looked at.
    Thumbs()->SetPaused(true);
    OpenProject(ManyPhotos(12));
    const std::vector<std::uint64_t> first = VisibleIds();
    ASSERT_GE(first.size(), 3u);
    // Some cells must lie out of view, or a queue of every cell would pass as well.
    ASSERT_LT(first.size(), std::size_t(Board()->Count()));
    EXPECT_EQ(Queued(), first) << "only the cells in view";

    page->sbQuelBoard->SetPosition(Board()->ContentSize() - Board()->ViewSize());
    const std::vector<std::uint64_t> last = VisibleIds();
    // Unless the scroll changes the cells in view, the next check could pass with the old queue.
    ASSERT_NE(last, first);
    EXPECT_EQ(Queued(), last) << "the cells scrolled away are no longer built";

    Thumbs()->SetPaused(false);
    ASSERT_TRUE(WorkedOff());
    Deliver();
    for (int i = 0; i < Board()->Count(); ++i) {
        TQuelClip* cell = Board()->Clips(i);
        // Cells seen only before the scroll must stay without a picture, which shows that their
        // requests were dropped and not merely put off.
        const bool inView = std::find(last.begin(), last.end(), cell->Id()) != last.end();
        EXPECT_EQ(HasPicture(cell), inView) << "cell " << i;
    }
    TBitmap* photo = Board()->Clips(Board()->Count() - 2)->Clip->Thumbnail();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Width(), 160);
}

TEST_F(ClipThumbsTest, AThumbnailForACellFreedByARebuildIsDropped) {
    OpenProject(ManyPhotos(3));
    ASSERT_TRUE(WorkedOff());
    Deliver();
    const int cell = 1;
    ASSERT_TRUE(HasPicture(Board()->Clips(cell)));
    // The refresh is worked off but not delivered, so a finished picture for this cell is still on
    // its way when the rebuild frees the wrapper.
    Board()->Clips(cell)->Clip->RefreshThumbnail();
    ASSERT_TRUE(WorkedOff());  // its new picture waits for the main thread

    // The pause has to come before the rebuild: with no new pictures being built, one that turned
    // up after Deliver could only be the late result.
    Thumbs()->SetPaused(true);
    page->RebuildStoryboard();  // frees every wrapper
    Deliver();
    for (int i = 0; i < Board()->Count(); ++i)
        EXPECT_EQ(Board()->Clips(i)->Clip->Thumbnail(), nullptr) << "cell " << i;
    // The rebuilt cells have asked again under their own ids, so dropping the late result loses
    // nothing.
    EXPECT_EQ(Queued(), VisibleIds());

    Thumbs()->SetPaused(false);
    ASSERT_TRUE(WorkedOff());
    Deliver();
    EXPECT_TRUE(HasPicture(Board()->Clips(cell)));
}

TEST_F(ClipThumbsTest, ThumbnailsAreBuiltWhileTheAddRuns) {
    Thumbs()->SetPaused(true);
    OpenProject({});
    Deliver();
    // The cells already on the board give up their thumbnails, so a picture counted later was
    // built during the add.
    for (int cell = 0; cell < Board()->Count(); ++cell) Board()->Clips(cell)->Clip->TakeThumbnail();
    int shownDuringAdd = 0;
    page->MediaAdder = [&](TKQProj& target, IAddClipsParams* files, int index) {
        // The first progress report then refreshes the storyboard and lends the worker a turn.
        std::this_thread::sleep_for(std::chrono::milliseconds(TfraMake::kAddRefreshMs + 50));
        const bool added = target.AddMediaFiles(files, index);
        // Polls for up to 400 rounds of 5 ms, about 2 s, and stops at the first picture seen. The
        // adder returns only after that, so the count is taken while the add is still running.
        for (int i = 0; i < 400 && shownDuringAdd == 0; ++i) {
            // The cells are read on the main thread. Synchronize waits for the inner function to
            // finish, so the counter is not touched from two threads at once.
            TThread::Synchronize(nullptr, [&] {
                for (int cell = 0; cell < Board()->Count(); ++cell)
                    if (HasPicture(Board()->Clips(cell))) ++shownDuringAdd;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return added;
    };
    page->AddMediaFiles(ManyPhotos(3));
    EXPECT_GT(shownDuringAdd, 0);
}

TEST_F(ClipThumbsTest, ARefreshBuildsTheThumbnailAgainShowingTheOldOneMeanwhile) {
    OpenProject(ManyPhotos(2));
    ASSERT_TRUE(WorkedOff());
    Deliver();
    TKQClip* clip = Board()->Clips(1)->Clip;
    auto stale = std::make_unique<TBitmap>();
    // A size of 3 x 3 cannot be mistaken for the 160 x 90 of a built thumbnail.
    stale->SetSize(3, 3);
    // The clip takes ownership in the next line, so this pointer serves only to recognise the
    // bitmap and must not be used once the new one is delivered.
    TBitmap* old = stale.get();
    clip->SetThumbnail(std::move(stale));

    clip->RefreshThumbnail();
    // This holds however fast the worker is, because its result is only posted until Deliver runs.
    EXPECT_EQ(clip->Thumbnail(), old);
    ASSERT_TRUE(WorkedOff());
    Deliver();
    ASSERT_NE(clip->Thumbnail(), nullptr);
    EXPECT_FALSE(clip->ThumbnailOutdated());
    EXPECT_EQ(clip->Thumbnail()->Width(), 160);
    EXPECT_EQ(clip->Thumbnail()->Height(), 90);
}

TEST_F(ClipThumbsTest, TheSourceSizeOfVideoAndPictureClips) {
    testmedia::VideoSpec spec;
    spec.width = 176;
    spec.height = 144;
    spec.frames = 10;
    const QString video = Scratch(QStringLiteral("clip.mp4"));
    ASSERT_EQ(testmedia::WriteVideo(video.toStdString(), spec), "");
    const QString photo = Photo(QStringLiteral("photo.png"), 96, 64);
    OpenProject({video, photo});
    // Both sizes differ from the 160 x 90 of a thumbnail, so an answer taken from the thumbnail
    // would fail.
    const struct {
        QString file;
        int width, height;
    } cases[] = {{video, 176, 144}, {photo, 96, 64}};
    for (const auto& c : cases) {
        const int cell = int(CellFiles().indexOf(c.file));
        ASSERT_GT(cell, 0) << c.file.toStdString();
        // Starting from -1 shows whether the call wrote the sizes at all.
        int width = -1;
        int height = -1;
        EXPECT_TRUE(GetClipVideoSize(Board()->Clips(cell)->Clip->EngineClip(), width, height));
        EXPECT_EQ(QSize(width, height), QSize(c.width, c.height)) << c.file.toStdString();
    }
    int width = -1;
    int height = -1;
    // Without a clip the call fails but still sets both sizes to 0, so the -1 values do not
    // survive.
    EXPECT_FALSE(GetClipVideoSize(nullptr, width, height));
    EXPECT_EQ(QSize(width, height), QSize(0, 0));
}

}  // namespace
}  // namespace maketest
