// Adding media files on the add workers against adding them one after another: the same progress,
// failures, storyboard and project file, whatever the worker count, with a cancel anywhere and a
// file that fails in the middle of the batch.
#include <stdlib.h>

#include <algorithm>
#include <set>

#include "MediaryFixtures.h"
#include "StoryboardFixture.h"
#include "TestMedia.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WidePath;
using testsupport::WriteFileBytes;
using Names = std::vector<std::optional<std::u16string>>;

// What one batch left behind.
struct Outcome {
    std::vector<INT> progress;
    Names failed;
    std::vector<std::string> storyboard;
    std::string project;  // the saved project file
};

class ParallelAddTest : public StoryboardTest {
protected:
    // The scaled copies go to the user's cache folder: one of the test's own.
    void SetUp() override {
        setenv("HOME", (m_scratch / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_scratch / "config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_scratch / "cache").c_str(), 1);
        StoryboardTest::SetUp();
    }
    void TearDown() override {
        unsetenv("QUELLARY_ADD_THREADS");
        StoryboardTest::TearDown();
    }

    // 30 entries: photos of two sizes, half larger than the saved size (so each gets a scaled
    // copy), each painted its own way, with a broken photo, a video, a sound, a missing file, no
    // name and one photo twice among them.
    Names Batch() {
        Names names;
        for (int index = 0; index < 24; ++index) {
            const bool large = index % 2 == 0;
            const fs::path file = m_scratch / ("photo-" + std::to_string(index) + ".jpg");
            if (!fs::exists(file))
                mediarytest::WritePicture(
                    file, large ? 1040 : 320, large ? 780 : 240, [index](int x, int y) {
                        return mediarytest::Pixel{BYTE(x * (index + 1)), BYTE(y * 3 + index),
                                                  BYTE(index * 10), 255};
                    });
            names.emplace_back(WidePath(file));
        }
        const fs::path broken = m_scratch / "broken.jpg";
        WriteFileBytes(broken, "\xFF\xD8\xFF\xE0 not the rest of a photo");
        const fs::path video = m_scratch / "clip.mp4";
        if (!fs::exists(video)) {
            testmedia::VideoSpec spec;
            spec.frames = 10;
            EXPECT_EQ(testmedia::WriteVideo(video.string(), spec), "");
        }
        const fs::path song = m_scratch / "song.wav";
        if (!fs::exists(song)) {
            testmedia::SoundSpec spec;
            spec.samples = 4410;
            EXPECT_EQ(testmedia::WriteSound(song.string(), spec), "");
        }
        names.insert(names.begin() + 3, WidePath(broken));
        names.insert(names.begin() + 10, WidePath(video));
        names.insert(names.begin() + 15, names[5]);  // a large photo twice
        names.insert(names.begin() + 20, WidePath(song));
        names.insert(names.begin() + 25, WidePath(m_scratch / "missing.jpg"));
        names.insert(names.begin() + 27, std::nullopt);
        names.resize(30);
        return names;
    }

    Outcome Add(const Names& names, const char* threads, std::optional<INT> cancelAfter = {}) {
        setenv("QUELLARY_ADD_THREADS", threads, 1);
        if (!m_theme) m_theme = WriteTheme(StandardTheme(), "Standard");
        EXPECT_EQ(m_hubrix->OpenTemplate(m_theme.Get()), S_OK);
        FileList list(names);
        list.cancelAfter = cancelAfter;
        // Cancelled before the first file, nothing is taken: S_FALSE.
        EXPECT_EQ(m_hubrix->AddMediaFiles(&list, 1), cancelAfter == 0 ? S_FALSE : S_OK);
        Outcome outcome{list.progress, list.failed, Describe(), {}};
        const fs::path saved = m_scratch / (std::string("project-") + threads + ".vxp");
        EXPECT_EQ(m_hubrix->SaveProject(WidePath(saved).c_str()), S_OK);
        outcome.project = ReadFileBytes(saved);
        ExpectLaidOut();
        return outcome;
    }

    std::size_t CopiesOnDisk() const {
        const fs::path folder = m_scratch / "cache" / "Quellary" / "ScaledPictures";
        std::error_code error;
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder, error))
            count += entry.is_regular_file();
        return count;
    }

    ComPtr<IKQTemplate> m_theme;

    static void ExpectSame(const Outcome& parallel, const Outcome& sequential,
                           const std::string& what) {
        EXPECT_EQ(parallel.progress, sequential.progress) << what;
        EXPECT_EQ(parallel.failed, sequential.failed) << what;
        EXPECT_EQ(parallel.storyboard, sequential.storyboard) << what;
        // The first difference only: a project file is long.
        const auto [differs, _] = std::ranges::mismatch(parallel.project, sequential.project);
        const std::size_t at = static_cast<std::size_t>(differs - parallel.project.begin());
        EXPECT_EQ(parallel.project.size(), sequential.project.size()) << what;
        EXPECT_EQ(parallel.project.substr(at, 200), sequential.project.substr(at, 200))
            << what << ", the project files differ from byte " << at;
    }
};

TEST_F(ParallelAddTest, WorkersGiveWhatOneAfterAnotherGives) {
    const Names names = Batch();
    const Outcome sequential = Add(names, "1");
    EXPECT_EQ(sequential.progress.size(), 30u);
    EXPECT_EQ(sequential.failed,
              (Names{std::nullopt, WidePath(m_scratch / "missing.jpg"),
                     WidePath(m_scratch / "song.wav"), WidePath(m_scratch / "broken.jpg")}))
        << "the last file is handled first";
    EXPECT_EQ(std::count(sequential.storyboard.begin(), sequential.storyboard.end(), "photo-4.jpg"),
              2);
    EXPECT_EQ(std::count(sequential.storyboard.begin(), sequential.storyboard.end(), "clip.mp4"),
              1);
    EXPECT_EQ(CopiesOnDisk(), 12u) << "12 large photos, one of them twice: one copy each";
    for (const char* threads : {"2", "3", "8"})
        ExpectSame(Add(names, threads), sequential, threads);
    EXPECT_EQ(CopiesOnDisk(), 12u) << "adding the photos again used their copies";
}

TEST_F(ParallelAddTest, CancelKeepsOnlyTheFilesTakenBeforeIt) {
    const Names names = Batch();
    for (const INT cancelAfter : {0, 1, 13, 29}) {
        const Outcome sequential = Add(names, "1", cancelAfter);
        EXPECT_EQ(sequential.progress.size(), static_cast<std::size_t>(cancelAfter));
        ExpectSame(Add(names, "8", cancelAfter), sequential,
                   "cancel after " + std::to_string(cancelAfter));
    }
}

// A photo whose data ends half way fails while it decodes among photos that succeed around it:
// it is reported in its place and leaves no scaled copy behind.
TEST_F(ParallelAddTest, PhotoFailingMidBatchIsReportedInItsPlace) {
    Names names = Batch();
    const fs::path truncated = m_scratch / "truncated.jpg";
    const std::string whole = ReadFileBytes(m_scratch / "photo-0.jpg");
    WriteFileBytes(truncated, whole.substr(0, whole.size() / 2));
    names[12] = WidePath(truncated);
    const Outcome sequential = Add(names, "1");
    const Outcome parallel = Add(names, "8");
    ExpectSame(parallel, sequential, "8 workers");
    ASSERT_EQ(parallel.failed.size(), 5u);
    EXPECT_EQ(parallel.failed[3], WidePath(truncated)) << "after the files behind it in the list";
    EXPECT_EQ(std::count(parallel.storyboard.begin(), parallel.storyboard.end(), "truncated.jpg"),
              0);
    EXPECT_EQ(CopiesOnDisk(), 11u) << "the 11 large photos left but the truncated one";
}

}  // namespace
}  // namespace hubrixtest
