// Adding photos keeps only their thumbnails: after each add no full-size picture stays in memory,
// so the heap grows with the list's thumbnails, not with the photos.
#include <malloc.h>

#include "MediaryTestBase.h"

namespace mediarytest {
namespace {

using MemoryTest = MediaryTest;

// Bytes the allocator has handed out and not had back.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(MemoryTest, AddingPhotosKeepsOnlyTheirThumbnails) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator does not report to mallinfo2";
#endif
    // 2400 x 1800 photos decode to 17 MB each; with a saved size of 640 x 480 the first add
    // writes a scaled copy into the cache and every later one reads it back.
    m_settings.savedWidth = 640;
    m_settings.savedHeight = 480;
    WriteSettings(m_resource, m_settings);
    InitializeManager();
    const fs::path photo = m_scratch / "photo.jpg";
    WritePicture(photo, 2400, 1800, [](int x, int y) { return Pixel{BYTE(x), BYTE(y), 60, 255}; });
    ComPtr<IAVFileResourceMgr> manager = Manager();
    auto add = [&] {
        ComPtr<IAVFileResource> resource = Open(photo);
        ASSERT_TRUE(resource);
        manager->Add(resource.Get());
    };
    add();
    const std::size_t afterFirst = HeapInUse();
    constexpr int kMoreAdds = 20;
    for (int index = 0; index < kMoreAdds; ++index) add();
    const std::size_t perAdd = (HeapInUse() - afterFirst) / kMoreAdds;
    // Two thumbnails of 160 x 120 and 96 x 72 at 4 bytes: 104 KB, plus the resource itself.
    EXPECT_LT(perAdd, 256u * 1024) << "bytes kept per photo";
    EXPECT_EQ(SavedFiles().size(), 1u);
}

}  // namespace
}  // namespace mediarytest
