// Adding photos keeps only their thumbnails: after each add no full-size picture stays in memory,
// so the heap grows with the list's thumbnails, not with the photos; and adding a photo costs
// memory in proportion to its scaled copy, not to the photo (but for a progressive JPEG's
// coefficients).
#include <malloc.h>

#include <cstdint>

#include "MediaryTestBase.h"
#include "testsupport/HugePhotos.h"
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

// Huge photos are added as a reviewer would with the tool, each into a list of its own, in a
// process of its own whose peak memory the system counts. Reduced while they are read, a PNG
// (16000 x 16000 RGBA, a gigabyte of pixels from a few megabytes) and a TIFF of 100 million
// pixels stored in one strip cost memory for their 1024-wide copy; a progressive JPEG's decoder
// holds the coefficients of the whole picture, 3 bytes a pixel at the usual half colour
// resolution: one of 100 million pixels stays within 400 MB. The files are of one colour and
// written byte by byte; the JPEG's decoding (a few seconds on a loaded machine) is most of what
// the test costs.
TEST_F(MemoryTest, HugePhotosAreAddedInMemoryForTheirScaledCopies) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#endif
    const struct {
        const char* name;
        std::string bytes;
        const char* size;
        long mostKilobytes;
    } photos[] = {
        {"bomb16k-rgba.png", testsupport::TransparentPng(16000, 16000), "16000x16000", 400 << 10},
        {"progressive.jpg", testsupport::GreyProgressiveJpeg(10000, 10000), "10000x10000",
         400 << 10},
        {"one-strip.tif", testsupport::GreyTiff(10000, 10000, 10000), "10000x10000", 100 << 10},
    };
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo.name);
        const fs::path file = m_scratch / photo.name;
        const fs::path list = m_scratch / (std::string(photo.name) + "-list");
        testsupport::WriteFileBytes(file, photo.bytes);
        fs::create_directories(list);
        const fs::path output = m_scratch / "out.txt";
        const fs::path errors = m_scratch / "errors.txt";
        const pid_t tool = testsupport::StartProgram(
            MEDIARY_TOOL, {"add", (list / "AVFileResource.xml").string(), file.string()}, output,
            errors);
        long peakKilobytes = 0;
        ASSERT_EQ(testsupport::WaitForProgram(tool, peakKilobytes), 0)
            << testsupport::ReadFileBytes(errors);
        EXPECT_LT(peakKilobytes, photo.mostKilobytes) << "KiB at the peak";
        ASSERT_EQ(testsupport::RunProgram(MEDIARY_TOOL, {"list", list.string()}, output), 0);
        EXPECT_NE(testsupport::ReadFileBytes(output).find(photo.size), std::string::npos)
            << testsupport::ReadFileBytes(output);
        fs::remove(file);
    }
    EXPECT_EQ(SavedFiles().size(), std::size(photos)) << "their scaled copies";
}

}  // namespace
}  // namespace mediarytest
