// Adding photos keeps only their thumbnails: after each add no full-size picture stays in memory,
// so the heap grows with the list's thumbnails, not with the photos; and adding a photo costs
// memory in proportion to its scaled copy, not to the photo.
#include <malloc.h>

#include <cstdint>

#include "MediaryTestBase.h"
#include "testsupport/RunProgram.h"

namespace mediarytest {
namespace {

using MemoryTest = MediaryTest;

// Bits written into bytes as deflate packs them: the first bit in the lowest bit of a byte.
class BitWriter {
public:
    // Writes `count` bits of `value`, its lowest bit first (deflate's numbers).
    void Number(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // Writes a Huffman code of `count` bits, its highest bit first.
    void Code(std::uint32_t code, int count) {
        for (int i = count - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    std::string& Bytes() { return m_bytes; }

private:
    void Bit(std::uint32_t bit) {
        if (m_used == 0) m_bytes.push_back(0);
        m_bytes.back() = static_cast<char>(m_bytes.back() | (bit << m_used));
        m_used = (m_used + 1) % 8;
    }
    std::string m_bytes;
    int m_used = 0;
};

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian32(Crc32(type + data));
}

// A width x height 8-bit RGBA PNG of transparent black (every byte of its rows 0): its data is
// one block of deflate's fixed codes, a literal 0 and then copies of 258 bytes from 1 byte back,
// so that a gigabyte of pixels is written at once into a few megabytes.
std::string TransparentPng(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t rowBytes = 1 + std::uint64_t{width} * 4;  // a filter byte and the pixels
    const std::uint64_t total = rowBytes * height;
    BitWriter deflate;
    deflate.Number(1, 1);   // the last block,
    deflate.Number(1, 2);   // of fixed codes
    deflate.Code(0x30, 8);  // literal 0
    for (std::uint64_t copied = 1; copied + 258 <= total; copied += 258) {
        deflate.Code(0xC5, 8);  // length 258 (symbol 285)
        deflate.Code(0, 5);     // distance 1
    }
    for (std::uint64_t left = (total - 1) % 258; left > 0; --left) deflate.Code(0x30, 8);
    deflate.Code(0, 7);  // end of block
    const std::uint32_t adler = static_cast<std::uint32_t>(total % 65521) << 16 | 1;
    const std::string header = BigEndian32(width) + BigEndian32(height) + "\x08\x06" +
                               std::string(3, '\0');  // 8 bits, RGBA, deflate, no interlace
    return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) +
           Chunk("IDAT", "\x78\x01" + deflate.Bytes() + BigEndian32(adler)) + Chunk("IEND", "");
}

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
    testsupport::WriteFileBytes(photo, TransparentPng(16000, 16000));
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
