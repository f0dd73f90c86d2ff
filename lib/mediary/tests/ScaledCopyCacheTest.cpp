// The cache of scaled copies on its own: what tells one picture's entry from another's, and the
// bound that deletes the least recently used entries first.
#include <map>

#include "MediaryFixtures.h"
#include "ScaledCopyCache.h"

namespace mediarytest {
namespace {

using std::chrono::seconds;

class ScaledCopyCacheTest : public ::testing::Test {
protected:
    // A picture file of `bytes` bytes (only its path, size and time matter here).
    fs::path Picture(const std::string& name, std::size_t bytes = 100) {
        const fs::path file = m_scratch / name;
        testsupport::WriteFileBytes(file, std::string(bytes, 'p'));
        return file;
    }
    CScaledCopyCache::Key KeyOf(CScaledCopyCache& cache, const fs::path& file) {
        return cache.KeyOf(WidePath(file), 1024, 768);
    }
    // Marks the entry of the key as last used that many hours ago.
    void SetUsedAgo(CScaledCopyCache& cache, const CScaledCopyCache::Key& key, int hours) {
        const std::u16string path = cache.Find(key).value().path;
        fs::last_write_time(win::Utf16ToUtf8(path),
                            fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
    fs::path Folder() const { return m_scratch / "cache"; }

    testsupport::ScratchFolder m_scratch;
    OwnedPicture m_copy = NewPicture(10, 10);
};

// Each entry of 10 x 10 takes 454 bytes; the bound holds three.
TEST_F(ScaledCopyCacheTest, BoundDeletesTheLeastRecentlyUsedFirst) {
    constexpr std::uint64_t kEntryBytes = 14 + 40 + 10 * 10 * 4;
    CScaledCopyCache cache(Folder().string(), 3 * kEntryBytes + 100);
    std::map<std::string, CScaledCopyCache::Key> keys;
    int hours = 4;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        keys[name] = KeyOf(cache, Picture(name));
        ASSERT_FALSE(cache.Store(keys[name], 2000, 1500, m_copy.get()).empty()) << name;
        SetUsedAgo(cache, keys[name], --hours);
    }
    // "a" is used again, which makes "b" the least recently used.
    ASSERT_TRUE(cache.Find(keys["a.jpg"]));
    keys["d.jpg"] = KeyOf(cache, Picture("d.jpg"));
    ASSERT_FALSE(cache.Store(keys["d.jpg"], 4000, 3000, m_copy.get()).empty());

    // A cache of a later run reads what this one left.
    CScaledCopyCache later(Folder().string(), 3 * kEntryBytes + 100);
    for (CScaledCopyCache* run : {&cache, &later}) {
        EXPECT_FALSE(run->Find(keys["b.jpg"])) << "the least recently used entry was deleted";
        for (const char* name : {"a.jpg", "c.jpg", "d.jpg"})
            EXPECT_TRUE(run->Find(keys[name])) << name;
    }
    const std::optional<CScaledCopyCache::Entry> entry = later.Find(keys["d.jpg"]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->wholeWidth, 4000);
    EXPECT_EQ(entry->wholeHeight, 3000);
    std::size_t files = 0;
    for (const auto& item : fs::directory_iterator(Folder())) files += item.is_regular_file();
    EXPECT_EQ(files, 3u);
}

// A copy is found only for the same file as it was, scaled for the same box, and not for a
// picture made from it.
TEST_F(ScaledCopyCacheTest, ChangedPictureGetsNoOtherPicturesCopy) {
    CScaledCopyCache cache(Folder().string(), CScaledCopyCache::kDefaultBoundBytes);
    const fs::path file = Picture("photo.jpg");
    const CScaledCopyCache::Key stored = KeyOf(cache, file);
    ASSERT_FALSE(cache.Store(stored, 2000, 1500, m_copy.get()).empty());
    const fs::file_time_type written = fs::last_write_time(file);
    const std::pair<const char*, std::function<CScaledCopyCache::Key()>> cases[] = {
        {"the same file", [&] { return KeyOf(cache, file); }},
        {"a picture made from the copy",
         [&] { return CScaledCopyCache::MadeFrom(KeyOf(cache, file), 1024, 768); }},
        {"another box", [&] { return cache.KeyOf(WidePath(file), 640, 480); }},
        {"another path", [&] { return KeyOf(cache, Picture("other.jpg")); }},
        {"another size",
         [&] {
             testsupport::WriteFileBytes(file, std::string(101, 'p'));
             fs::last_write_time(file, written);
             return KeyOf(cache, file);
         }},
        {"another time",
         [&] {
             testsupport::WriteFileBytes(file, std::string(100, 'p'));
             fs::last_write_time(file, written + seconds(1));
             return KeyOf(cache, file);
         }},
        {"no file", [&] { return KeyOf(cache, m_scratch / "missing.jpg"); }},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(cache.Find(key()).has_value(), std::string(name) == "the same file") << name;
}

}  // namespace
}  // namespace mediarytest
