// The render pool's shared work and the row bands of whole-frame pixel loops: items run once
// each, also from a pool thread and when one fails; how rows split, and that banded clearing,
// copying and planar conversion give the bytes of the single calls.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "CanvasBands.h"

namespace {

// A 32-bit picture of noise, so a band out of place shows.
OwnedPicture NoisePicture(INT width, INT height) {
    OwnedPicture picture = NewPicture(width, height);
    std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
    BYTE* bytes = PixBits(picture.get());
    for (INT at = 0; at < PixByteSize(picture.get()); ++at) bytes[at] = static_cast<BYTE>(random());
    return picture;
}

std::vector<BYTE> BytesOf(PixImage* picture) {
    return {PixBits(picture), PixBits(picture) + PixByteSize(picture)};
}

// Planes of a picture's size in one block: Y, then U, then V, strides a little wider.
struct Planes {
    Planes(INT width, INT height)
        : yStride(width + 3),
          chromaStride((width + 1) / 2 + 5),
          bytes(static_cast<std::size_t>(yStride * height + 2 * chromaStride * ((height + 1) / 2)),
                0xAB) {
        frame.y = bytes.data();
        frame.u = frame.y + yStride * height;
        frame.v = frame.u + chromaStride * ((height + 1) / 2);
        frame.yStride = yStride;
        frame.uStride = frame.vStride = chromaStride;
    }
    INT yStride, chromaStride;
    std::vector<BYTE> bytes;
    PlanarFrame frame{};
};

TEST(CanvasBandsTest, BandsCoverEveryRowOnceFromAlignedStarts) {
    struct Case {
        int threads, rows, alignment, bands;
    };
    for (const Case& c :
         {Case{1, 720, 2, 1}, Case{4, 720, 2, 4}, Case{8, 1080, 2, 8}, Case{8, 251, 2, 7},
          Case{3, 100, 1, 3}, Case{8, 40, 2, 1}, Case{5, 333, 2, 5}}) {
        RenderPool pool(c.threads);
        const int count = pool.BandCount(c.rows, c.alignment);
        EXPECT_EQ(count, c.bands) << c.rows << " rows on " << c.threads;
        int next = 0;
        for (int index = 0; index < count; ++index) {
            const RowBand band = BandOf(c.rows, count, index, c.alignment);
            EXPECT_EQ(band.index, index);
            EXPECT_EQ(band.first, next) << "band " << index << " of " << c.rows << " rows";
            EXPECT_EQ(band.first % c.alignment, 0);
            EXPECT_GT(band.end, band.first);
            next = band.end;
        }
        EXPECT_EQ(next, c.rows);

        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(c.rows));
        pool.RunInBands(c.rows, c.alignment, [&](RowBand band) {
            for (int row = band.first; row < band.end; ++row) ++seen[static_cast<std::size_t>(row)];
        });
        for (int row = 0; row < c.rows; ++row)
            EXPECT_EQ(seen[static_cast<std::size_t>(row)], 1) << "row " << row;
    }
}

TEST(CanvasBandsTest, EachItemRunsOnceAlsoFromAPoolThreadAndAFailureComesBackAfterAll) {
    const std::thread::id caller = std::this_thread::get_id();
    for (int threads : {1, 2, 8}) {
        RenderPool pool(threads);
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<std::atomic<int>> runs(20);
        pool.RunEach(20, [&](int item) { ++runs[static_cast<std::size_t>(item)]; });
        for (const auto& count : runs) EXPECT_EQ(count, 1);

        // A frame rendered ahead runs on a pool thread and shares its work out from there; every
        // thread of the pool may be doing so at once.
        std::vector<std::atomic<int>> nested(static_cast<std::size_t>(threads * 6));
        std::atomic<int> outer{0};
        for (int task = 0; task < threads; ++task)
            pool.Submit([&, task] {
                pool.RunEach(
                    6, [&](int item) { ++nested[static_cast<std::size_t>(task * 6 + item)]; });
                ++outer;
            });
        while (outer < threads) std::this_thread::yield();
        for (const auto& count : nested) EXPECT_EQ(count, 1);

        // Alone, the items and bands run on the calling thread, in order.
        {
            const RenderPool::RunAlone alone;
            std::vector<int> order;
            pool.RunEach(5, [&](int item) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                order.push_back(item);
            });
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
            EXPECT_EQ(pool.BandCount(1080, 2), 1);
            pool.RunInBands(1080, 2, [&](RowBand band) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(band.end - band.first, 1080);
            });
        }
        EXPECT_EQ(pool.BandCount(1080, 2), threads) << "alone ends with its scope";

        std::atomic<int> ran{0};
        EXPECT_THROW(pool.RunEach(9,
                                  [&](int item) {
                                      ++ran;
                                      if (item == 4) throw std::runtime_error("item 4");
                                  }),
                     std::runtime_error);
        EXPECT_EQ(ran, 9) << "the other items still run";
    }
}

// The background pool's thread runs at the lowest priority; the normal pool's keep the
// process's.
TEST(CanvasBandsTest, TheBackgroundPoolRunsAtTheLowestPriority) {
    const auto niceOfATask = [](RenderPool& pool) {
        std::promise<int> nice;
        pool.Submit(
            [&] { nice.set_value(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))); });
        return nice.get_future().get();
    };
    RenderPool normal(1);
    RenderPool background(1, RenderPool::Priority::Background);
    EXPECT_EQ(niceOfATask(normal), getpriority(PRIO_PROCESS, 0));
    EXPECT_EQ(niceOfATask(background), 19);
    EXPECT_EQ(niceOfATask(RenderPool::Background()), 19);
}

TEST(CanvasBandsTest, BandedLoopsGiveTheBytesOfTheSingleCalls) {
    for (const auto& [width, height] :
         {std::pair{333, 251}, std::pair{64, 36}, std::pair{1280, 720}}) {
        OwnedPicture canvas = NoisePicture(width, height);
        Planes whole(width, height);
        ASSERT_TRUE(PixToYuv420(whole.frame.y, whole.frame.yStride, whole.frame.u,
                                whole.frame.uStride, whole.frame.v, whole.frame.vStride,
                                canvas.get()));
        OwnedPicture filled = NewPicture(width, height);
        ASSERT_TRUE(PixFill(filled.get(), 0xFF102030));

        for (int threads : {1, 3, 8}) {
            RenderPool pool(threads);
            SCOPED_TRACE(testing::Message() << width << "x" << height << " on " << threads);
            Planes banded(width, height);
            ASSERT_TRUE(ConvertToPlanar(pool, canvas.get(), banded.frame));
            EXPECT_TRUE(banded.bytes == whole.bytes);

            OwnedPicture copy = NewPicture(17, 5);  // resized to the canvas's
            ASSERT_TRUE(CopyCanvas(pool, copy, canvas.get()));
            ASSERT_EQ(PixWidth(copy.get()), width);
            EXPECT_TRUE(BytesOf(copy.get()) == BytesOf(canvas.get()));

            OwnedPicture target = NoisePicture(width, height);
            ASSERT_TRUE(FillCanvas(pool, target.get(), 0xFF102030));
            EXPECT_TRUE(BytesOf(target.get()) == BytesOf(filled.get()));
        }
    }
}

}  // namespace
