/*
 * Checks which shared libraries the loader accepts and which reason it gives for a refusal. Module
 * files are tested in a scratch folder whose modes and owner the tests change, since the decision
 * depends on who could have written the file or its folder. The later tests cover lookup by name,
 * in the program folder and among the system's libraries. Refusals are recognised by a fragment of
 * the error text, so rewording those messages affects the tests.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/com/ModuleLoader.h"
#include "journa/Journa.h"
#include "testsupport/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// A copy of a loadable module in a folder of the test's own.
class ModuleFolder {
public:
    // m_folder is built from m_scratch and m_module from m_folder, so the members must stay
    // declared in that order.
    ModuleFolder() : m_folder(m_scratch / "modules"), m_module(m_folder / "Probe.so") {
        fs::create_directory(m_folder);
        // The mode is set explicitly because a new folder's mode depends on the umask: with 0002
        // it would be 0775, which the loader refuses as group-writable.
        fs::permissions(m_folder, fs::perms(0755));
        fs::copy_file(ENTRY_PROBE_PATH, m_module);
        fs::permissions(m_module, fs::perms(0755));
    }
    const fs::path& Folder() const { return m_folder; }
    const fs::path& Module() const { return m_module; }
    const testsupport::ScratchFolder& Scratch() const { return m_scratch; }

private:
    testsupport::ScratchFolder m_scratch;
    fs::path m_folder;
    fs::path m_module;
};

}  // namespace

TEST(ModuleLoader, LoadsAModuleOnlyThisUserCouldHaveWritten) {
    ModuleFolder modules;
    std::string error;
    void* module = LoadModule(modules.Module(), error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_NE(::dlsym(module, "EntryProbeAttachCount"), nullptr);
    ::dlclose(module);
}

TEST(ModuleLoader, RefusesWhatOthersCouldHaveChanged) {
    struct Case {
        const char* label;
        fs::perms folderMode;
        fs::perms fileMode;
    };
    const Case cases[] = {
        {"world-writable folder", fs::perms(0777), fs::perms(0755)},
        {"group-writable folder", fs::perms(0775), fs::perms(0755)},
        {"world-writable file", fs::perms(0755), fs::perms(0757)},
        {"group-writable file", fs::perms(0755), fs::perms(0775)},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one case's modes from causing the refusal expected in
        // the next.
        ModuleFolder modules;
        fs::permissions(modules.Folder(), c.folderMode);
        fs::permissions(modules.Module(), c.fileMode);
        std::string error;
        EXPECT_EQ(LoadModule(modules.Module(), error), nullptr) << c.label;
        EXPECT_NE(error.find("other users"), std::string::npos) << c.label << ": " << error;
    }
}

TEST(ModuleLoader, ALinkDoesNotLeadAroundTheCheck) {
    ModuleFolder modules;
    // The real module lies in a folder open to all, while the link to it lies in one with mode
    // 0755. Judging only the link's own folder would accept the module, so the loader has to look
    // at where the link leads.
    fs::permissions(modules.Folder(), fs::perms(0777));
    const fs::path trusted = modules.Scratch() / "trusted";
    fs::create_directory(trusted);
    fs::permissions(trusted, fs::perms(0755));
    fs::create_symlink(modules.Module(), trusted / "Probe.so");
    std::string error;
    EXPECT_EQ(LoadModule(trusted / "Probe.so", error), nullptr);
    EXPECT_NE(error.find("other users"), std::string::npos) << error;
}

TEST(ModuleLoader, RefusesRelativeMissingAndForeignModules) {
    ModuleFolder modules;
    std::string error;
    EXPECT_EQ(LoadModule("modules/Probe.so", error), nullptr);
    EXPECT_NE(error.find("absolute"), std::string::npos) << error;
    EXPECT_EQ(LoadModule(modules.Folder() / "Missing.so", error), nullptr);
    EXPECT_FALSE(error.empty());
    // The folder exists and its path is absolute, so this gets past those checks and is refused
    // for its file type.
    EXPECT_EQ(LoadModule(modules.Folder(), error), nullptr);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // Giving a file to another user needs root, so this part is skipped otherwise. The mode stays
    // 0755, which leaves the owner as the only reason to refuse.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(modules.Module().c_str(), 65534, 65534), 0);
        EXPECT_EQ(LoadModule(modules.Module(), error), nullptr);
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
    }
}

// Libraries loaded at their first use come from the program folder, the folder of the system's
// libraries, even for a program (as this test) that lies elsewhere; a library that is missing
// or lacks the export gives null.
TEST(ModuleLoader, LoadsALibraryOfTheProgramFolderAtItsFirstUse) {
    const fs::path folder = ProgramFolder();
    EXPECT_TRUE(fs::exists(folder / "libJourna.so")) << folder;
    // The test binary lies outside the program folder, so an answer taken from the running
    // executable's own path would fail here.
    EXPECT_NE(folder, fs::read_symlink("/proc/self/exe").parent_path());

    using WriteTraceFunction = decltype(&WriteTrace);
    // Equal addresses show that the lookup reached the copy this test is linked with; a second
    // loaded copy would have its own address.
    EXPECT_EQ(ProgramLibraryExport<WriteTraceFunction>("libJourna.so", "WriteTrace"), &WriteTrace)
        << "the library already loaded is the one used";
    EXPECT_EQ(ProgramLibraryExport<WriteTraceFunction>("libMissing.so", "WriteTrace"), nullptr);
    EXPECT_EQ(ProgramLibraryExport<WriteTraceFunction>("libJourna.so", "NoSuchExport"), nullptr);
}

// A system library is named by its soname and found where the program's own libraries are; a
// path, an empty name or a missing library gives null and says why.
TEST(ModuleLoader, LoadsASystemLibraryByItsNameOnly) {
    struct Case {
        const char* name;
        bool loads;
        const char* reason;  // what the error says when it does not load
    };
    const Case cases[] = {
        {"libz.so.1", true, ""},
        {"/lib/x86_64-linux-gnu/libz.so.1", false, "not a library name"},
        {"../libz.so.1", false, "not a library name"},
        {"", false, "not a library name"},
        {"libNoSuchLibrary.so.9", false, "libNoSuchLibrary.so.9"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Names containing a slash are refused even where the path may lead to a real library,
        // while a well-formed but unknown name reaches the lookup and is repeated in the error.
        void* library = LoadSystemLibrary(c.name, error);
        EXPECT_EQ(library != nullptr, c.loads) << c.name << ": " << error;
        if (library) {
            EXPECT_NE(::dlsym(library, "zlibVersion"), nullptr) << c.name;
            ::dlclose(library);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        }
    }
    std::string error;
    EXPECT_EQ(LoadSystemLibrary(nullptr, error), nullptr);
    EXPECT_FALSE(error.empty());
}
