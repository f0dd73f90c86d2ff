// A cache folder that cannot be written breaks nothing. The scaled copies of large pictures (a
// theme's pictures, a person's photos) are kept in the user's cache folder ($XDG_CACHE_HOME);
// where that folder is on a full disk, read-only, or left to another owner, each tool that opens
// a theme or a project makes the copies in memory instead and does its work: a new project is
// made from the theme (project-tool and quellary-core, which speaks for the window), the project
// opens, renders and plays. The log names the cache folder and why it cannot be written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pixara/Pixara.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Command;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;
const fs::path kTheme = kProgram / "Templates" / "Simple";

class FullCacheTest : public ::testing::Test {
protected:
    FullCacheTest() {
        fs::create_directories(m_scratch / "out");
        testsupport::UseHomeBelow(m_scratch.Path());
        setenv("QUELLARY_INI", (m_scratch / "Quellary.ini").c_str(), 1);
        setenv("QUELLARY_TRACE", Trace().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUELLARY_AUDIO", "null", 1);
        // A photo larger than the saved size (1024 x 768), which needs a scaled copy.
        const OwnedPicture photo = NewPicture(2000, 1500);
        EXPECT_TRUE(photo && PixFill(photo.get(), 0xFF3060A0) &&
                    PixSave(photo.get(), testsupport::WidePath(Photo()).c_str()));
    }
    ~FullCacheTest() override {
        std::error_code ignored;
        fs::permissions(Cache(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    fs::path Cache() const { return m_scratch / "cache"; }
    fs::path Photo() const { return m_scratch / "photo.png"; }
    fs::path Out(const std::string& name) const { return m_scratch / "out" / name; }
    fs::path Trace() const { return m_scratch / "trace.txt"; }

    // The tool's exit code; what it said in `m_said`.
    int Run(const Command& command) {
        const int code = testsupport::WaitForProgram(testsupport::StartProgram(
            command.program, command.arguments, m_scratch / "run.out", m_scratch / "run.err"));
        m_said = testsupport::ReadFileBytes(m_scratch / "run.err") +
                 testsupport::ReadFileBytes(m_scratch / "run.out");
        return code;
    }

    testsupport::ScratchFolder m_scratch;
    std::string m_said;
};

// How the cache folder cannot be written, and the cause the log names. The full disk is met by
// every tool; the others, which take the same way, by the first alone (a new project, which opens
// the theme and the photo).
struct Setting {
    const char* name;
    bool everyTool;
    std::function<bool()> available;
    std::function<Command(const fs::path& cache, const Command&)> wrap;
    std::function<std::string(const fs::path& copies)> cause;
};

TEST_F(FullCacheTest, ThemesAndProjectsWorkWithoutTheirCache) {
    const fs::path copies = Cache() / "Quellary" / "ScaledPictures";
    const std::vector<Setting> settings{
        {"a full disk", true, testsupport::CanMakeFullDisk, testsupport::OnFullDisk,
         [](const fs::path& folder) {
             return "(the disk holding " + folder.string() + " is full)";
         }},
        {"a read-only folder", false, testsupport::CanMakeReadOnlyFolder,
         testsupport::OnReadOnlyFolder,
         [](const fs::path& folder) {
             return "(the folder " + folder.string() + " is read-only)";
         }},
        {"another owner's folder", false, testsupport::CanDropPrivilege,
         [](const fs::path& cache, const Command& command) {
             fs::permissions(cache, fs::perms::owner_write, fs::perm_options::remove);
             return testsupport::WithoutPrivilege(command);
         },
         [](const fs::path& folder) {
             return "(you may not write into the folder " + folder.string() + ")";
         }},
    };
    const std::string project = Out("n.vxp").string();
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs{
        {"project-tool", {"new", kTheme.string(), Photo().string(), "-o", project}},
        {"quellary-core",
         {"project", "--theme", kTheme.string(), "--photos", Photo().string(), "-o",
          Out("c.vxp").string()}},
        {"project-tool", {"info", project}},
        {"quellary-core", {"open", project}},
        {"quellary-render",
         {project, "--size", "320x240", "--fps", "1", "--range", "0:1", "-o",
          Out("o.mp4").string()}},
        {"quellary-play", {"--frames", "1", project}},
    };
    bool skipped = false;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        if (!setting.available()) {
            skipped = true;
            continue;
        }
        fs::remove_all(m_scratch / "out");
        fs::create_directories(m_scratch / "out");
        fs::remove(Trace());
        for (std::size_t at = 0; at < (setting.everyTool ? runs.size() : 1); ++at) {
            const auto& [tool, arguments] = runs[at];
            EXPECT_EQ(Run(setting.wrap(Cache(), {kProgram / tool, arguments})), 0)
                << tool << " " << arguments.front() << ": " << m_said;
        }
        EXPECT_TRUE(fs::is_regular_file(Out("n.vxp")));
        if (setting.everyTool) {
            EXPECT_TRUE(fs::is_regular_file(Out("c.vxp")));
            EXPECT_TRUE(fs::is_regular_file(Out("o.mp4")));
        }
        const std::string trace = testsupport::ReadFileBytes(Trace());
        EXPECT_NE(trace.find("the scaled copy of " + Photo().string() +
                             " cannot be written into the cache folder " + copies.string() + " " +
                             setting.cause(copies)),
                  std::string::npos)
            << trace;
        EXPECT_FALSE(fs::exists(copies)) << "nothing was kept";
        fs::permissions(Cache(), fs::perms::owner_all, fs::perm_options::add);
    }
    if (skipped) GTEST_SKIP() << "this system lets the tools run in no namespace of their own";
}

}  // namespace
