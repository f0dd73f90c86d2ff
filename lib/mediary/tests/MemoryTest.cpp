// Adding photos keeps only their thumbnails: after each add no full-size picture stays in memory,
// so the heap grows with the list's thumbnails, not with the photos; and adding a photo costs
// memory in proportion to its scaled copy, not to the photo.
#include <malloc.h>

#include <cstdint>

#include "MediaryTestBase.h"
#include "testsupport/HugePng.h"
#include "testsupport/RunProgram.h"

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

// A 16000 x 16000 RGBA PNG (a gigabyte of pixels from a few megabytes) is added as a reviewer
// would with the tool, in a process of its own whose peak memory the system counts: reduced
// while it is read, the photo costs memory for its 1024-wide copy, far below the 400 MB it may.
TEST_F(MemoryTest, AHugePngIsAddedInMemoryForItsScaledCopy) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#endif
    const fs::path photo = m_scratch / "bomb16k-rgba.png";
    testsupport::WriteFileBytes(photo, testsupport::TransparentPng(16000, 16000));
    const fs::path output = m_scratch / "out.txt";
    const fs::path errors = m_scratch / "errors.txt";
    const pid_t tool = testsupport::StartProgram(
        MEDIARY_TOOL, {"add", (m_resource / "AVFileResource.xml").string(), photo.string()}, output,
        errors);
    long peakKilobytes = 0;
    ASSERT_EQ(testsupport::WaitForProgram(tool, peakKilobytes), 0)
        << testsupport::ReadFileBytes(errors);
    EXPECT_LT(peakKilobytes, 400 * 1024) << "KiB at the peak";
    EXPECT_EQ(SavedFiles().size(), 1u) << "its scaled copy";
    ASSERT_EQ(testsupport::RunProgram(MEDIARY_TOOL, {"list", m_resource.string()}, output), 0);
    EXPECT_NE(testsupport::ReadFileBytes(output).find("16000x16000"), std::string::npos)
        << testsupport::ReadFileBytes(output);
}

}  // namespace
}  // namespace mediarytest
