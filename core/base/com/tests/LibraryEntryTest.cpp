/*
 * Loads and unloads the probe module, checking that attach ran once although it throws, and that
 * detach ran at dlclose and not before.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testsupport/ScratchFolder.h"

TEST(LibraryEntry, RunsAttachOnLoadAndDetachOnUnloadEvenWhenAttachThrows) {
    testsupport::ScratchFolder scratch;
    const auto mark = scratch / "detached";
    // Detach reads this variable while dlclose runs and creates the named file.
    setenv("ENTRY_PROBE_DETACH_MARK", mark.c_str(), 1);

    void* module = dlopen(ENTRY_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto attachCount = reinterpret_cast<int (*)()>(dlsym(module, "EntryProbeAttachCount"));
    ASSERT_NE(attachCount, nullptr);
    EXPECT_EQ(attachCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(mark));
    ASSERT_EQ(dlclose(module), 0);
    EXPECT_TRUE(std::filesystem::exists(mark));
}
