// The caption plug-in loader: what it loads, what it refuses and that a refusal says why and
// leaves the plug-in it had open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "captionfx/CaptionPlugin.h"
#include "testsupport/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A copy of the fake plug-in in a folder of the test's own with the given permissions.
fs::path PluginCopy(const testsupport::ScratchFolder& scratch, fs::perms folderMode) {
    const fs::path folder = scratch / "plugins";
    fs::create_directory(folder);
    const fs::path plugin = folder / "Fake.so";
    fs::copy_file(FAKE_CAPTION_PLUGIN, plugin);
    fs::permissions(plugin, fs::perms(0755));
    fs::permissions(folder, folderMode);
    return plugin;
}

}  // namespace

TEST(CaptionPlugin, OpensAPluginOnlyThisUserCouldHaveWritten) {
    testsupport::ScratchFolder scratch;
    CCaptionPlugin plugin;
    ASSERT_TRUE(plugin.Open(PluginCopy(scratch, fs::perms(0755)))) << plugin.Error();
    EXPECT_EQ(std::string(plugin.Type()), "fake type");
    ASSERT_EQ(plugin.Records().size(), 1u);
    EXPECT_NE(plugin.Find(u"Nothing"), nullptr);
    EXPECT_TRUE(plugin.Error().empty());
}

TEST(CaptionPlugin, RefusalsSayWhyAndKeepTheOpenPlugin) {
    testsupport::ScratchFolder trusted, shared;
    CCaptionPlugin plugin;
    ASSERT_TRUE(plugin.Open(PluginCopy(trusted, fs::perms(0755)))) << plugin.Error();
    const struct {
        const char* label;
        std::string path;
        const char* reason;
    } cases[] = {
        {"world-writable folder", PluginCopy(shared, fs::perms(0777)),
         "may be changed by other users"},
        {"relative path", "plugins/Fake.so", "not an absolute path"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(plugin.Open(c.path)) << c.label;
        EXPECT_NE(plugin.Error().find(c.reason), std::string::npos)
            << c.label << ": " << plugin.Error();
        EXPECT_EQ(std::string(plugin.Type()), "fake type") << c.label;
        EXPECT_EQ(plugin.Records().size(), 1u) << c.label;
    }
}
