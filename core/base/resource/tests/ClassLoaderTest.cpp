// The class loader: the class table, loading the module beside the table, and the default table
// beside the library rather than in the current folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ClassLoaderProbe.h"
#include "base/com/Guid.h"
#include "base/resource/ClassLoader.h"
#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

namespace {

std::string Text(REFCLSID clsid) {
    // GuidToString gives UTF-16, while the table is written as bytes.
    return win::Utf16ToUtf8(GuidToString(clsid));
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Writes a class table with the given CLSID lines and makes it the loader's table.
std::filesystem::path UseTable(const ScratchFolder& scratch, const std::string& entries) {
    const auto table = scratch / "macoscom.xml";
    WriteFileBytes(table, "<?xml version=\"1.0\"?>\r\n<Root>\r\n" + entries + "</Root>\r\n");
    // The path stays set in the loader after this call, so each test sets the table it needs
    // before looking a class up.
    SetClassTablePath(table.c_str());
    return table;
}

std::string Entry(const std::string& id, const std::string& module) {
    // Both values go in unescaped, so they must not contain quotes or XML markup characters.
    return "<CLSID id=\"" + id + "\" path=\"" + module + "\"/>\r\n";
}

// Returns -1 when the object does not offer IProbeValue. It releases only the reference it
// obtained itself; the caller keeps its own.
INT ValueOf(IUnknown* object) {
    IProbeValue* probe = nullptr;
    if (FAILED(object->QueryInterface(IID_IProbeValue, reinterpret_cast<void**>(&probe))))
        return -1;
    const INT value = probe->GetValue();
    probe->Release();
    return value;
}

}  // namespace

TEST(ClassLoader, CreatesAnObjectNamedInLowerCase) {
    ScratchFolder scratch;
    // The table holds the identifier in lower case, so finding the class shows that letter case
    // does not matter.
    UseTable(scratch, Entry(Lower(Text(CLSID_ClassLoaderProbe)), CLASS_LOADER_PROBE_PATH));
    WCHAR module[kClassModulePathCapacity];
    ASSERT_TRUE(FindClassModule(CLSID_ClassLoaderProbe, module));
    EXPECT_EQ(std::u16string(module), win::Utf8ToUtf16(CLASS_LOADER_PROBE_PATH));
    IProbeValue* probe = nullptr;
    ASSERT_EQ(CreateFromClassTable(CLSID_ClassLoaderProbe, nullptr, IID_IProbeValue,
                                   reinterpret_cast<void**>(&probe)),
              S_OK);
    EXPECT_EQ(ValueOf(probe), 42);
    probe->Release();
}

TEST(ClassLoader, FallsBackToTheModuleBesideTheTable) {
    ScratchFolder scratch;
    const auto beside = scratch / "Probe.so";
    // The copy has the name in which all the paths below end, so it can stand in for them.
    std::filesystem::copy_file(CLASS_LOADER_PROBE_PATH, beside);
    // The last case has backslashes only, so the file name Probe.so must be found after a
    // backslash as well as after a slash.
    const struct {
        const char* label;
        std::string module;
    } cases[] = {
        {"missing folder", "/no/such/folder/Probe.so"},
        {"relative path", "Probe.so"},
        {"stored with backslashes", "C:\\Program Files\\Probe.so"},
    };
    for (const auto& c : cases) {
        UseTable(scratch, Entry(Text(CLSID_ClassLoaderProbe), c.module));
        IUnknown* object = nullptr;
        ASSERT_EQ(CreateFromClassTable(CLSID_ClassLoaderProbe, nullptr, IID_IUnknown,
                                       reinterpret_cast<void**>(&object)),
                  S_OK)
            << c.label;
        // Creation asked only for IUnknown; reading 42 shows that the object really came from the
        // probe module.
        EXPECT_EQ(ValueOf(object), 42) << c.label;
        object->Release();
    }
}

TEST(ClassLoader, RefusalsAbortOrPassTheFactorysAnswerOn) {
    ScratchFolder scratch;
    // The file exists but is no shared library, so this case gets past finding the file and fails
    // on loading it.
    WriteFileBytes(scratch / "NotALibrary.so", "plain text");
    const std::string probe = Text(CLSID_ClassLoaderProbe);
    const std::string stranger = Text(CLSID_ClassLoaderStranger);
    // Failures in the loader itself give E_ABORT, while an answer from the module or its factory
    // comes through as it is. In the second case the incomplete entry comes first and a complete
    // one for the same class follows, which must not be reached. The long path has 301 characters.
    const struct {
        const char* label;
        std::string entries;
        CLSID clsid;
        // The last case passes a mere address, not a COM object: the probe's factory tests it for
        // null and never calls through it.
        IUnknown* outer;
        HRESULT result;
    } cases[] = {
        {"unknown class", Entry(stranger, CLASS_LOADER_PROBE_PATH), CLSID_ClassLoaderProbe, nullptr,
         E_ABORT},
        {"entry with one attribute ends the search",
         "<CLSID id=\"" + probe + "\"/>\r\n" + Entry(probe, CLASS_LOADER_PROBE_PATH),
         CLSID_ClassLoaderProbe, nullptr, E_ABORT},
        {"module that is no library", Entry(probe, (scratch / "NotALibrary.so").string()),
         CLSID_ClassLoaderProbe, nullptr, E_ABORT},
        {"module path too long", Entry(probe, "/" + std::string(300, 'm')), CLSID_ClassLoaderProbe,
         nullptr, E_ABORT},
        {"factory refuses the class", Entry(stranger, CLASS_LOADER_PROBE_PATH),
         CLSID_ClassLoaderStranger, nullptr, PROBE_CLASS_NOT_AVAILABLE},
        {"creation refuses an outer object", Entry(probe, CLASS_LOADER_PROBE_PATH),
         CLSID_ClassLoaderProbe, reinterpret_cast<IUnknown*>(&scratch), E_INVALIDARG},
    };
    for (const auto& c : cases) {
        UseTable(scratch, c.entries);
        // Starts out non-null so that the check below proves the call itself clears the output on
        // failure.
        void* object = &scratch;
        EXPECT_EQ(CreateFromClassTable(c.clsid, c.outer, IID_IUnknown, &object), c.result)
            << c.label;
        EXPECT_EQ(object, nullptr) << c.label;
    }
    // A table that does not exist gives the same result as a class that is not listed.
    SetClassTablePath((scratch / "missing.xml").c_str());
    void* object = nullptr;
    EXPECT_EQ(CreateFromClassTable(CLSID_ClassLoaderProbe, nullptr, IID_IUnknown, &object),
              E_ABORT);
}

TEST(ClassLoader, RefusesAModuleInAFolderOthersCanWrite) {
    // The two cases differ only in the folder's mode, so the different results must come from it.
    const struct {
        const char* label;
        std::filesystem::perms folderMode;
        HRESULT result;
    } cases[] = {
        {"folder only its owner writes", std::filesystem::perms(0755), S_OK},
        {"world-writable folder", std::filesystem::perms(0777), E_ABORT},
    };
    for (const auto& c : cases) {
        // The table lies elsewhere and has no module beside it to fall back on.
        ScratchFolder scratch;
        const auto shared = scratch / "shared";
        std::filesystem::create_directory(shared);
        std::filesystem::copy_file(CLASS_LOADER_PROBE_PATH, shared / "Probe.so");
        // The module's own mode is fixed, so that it cannot influence the result.
        std::filesystem::permissions(shared / "Probe.so", std::filesystem::perms(0755));
        // Set explicitly because the mode given by create_directory is narrowed by the umask,
        // which would usually strip the write bits of 0777.
        std::filesystem::permissions(shared, c.folderMode);
        UseTable(scratch, Entry(Text(CLSID_ClassLoaderProbe), (shared / "Probe.so").string()));
        IUnknown* object = nullptr;
        EXPECT_EQ(CreateFromClassTable(CLSID_ClassLoaderProbe, nullptr, IID_IUnknown,
                                       reinterpret_cast<void**>(&object)),
                  c.result)
            << c.label;
        // The refused case leaves object null, so there is nothing to release.
        if (object) object->Release();
    }
}

TEST(ClassLoader, DefaultTableIsNeverReadFromTheCurrentFolder) {
    ScratchFolder scratch;
    // A complete, usable entry: if the current folder were consulted, the lookup below would
    // succeed and the test would fail.
    WriteFileBytes(
        scratch / "macoscom.xml",
        "<Root>" + Entry(Text(CLSID_ClassLoaderProbe), CLASS_LOADER_PROBE_PATH) + "</Root>");
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
    // Null selects the default table and drops the path left by an earlier test.
    SetClassTablePath(nullptr);
    WCHAR module[kClassModulePathCapacity];
    // EXPECT rather than ASSERT lets the test go on and restore the current folder even when this
    // check fails.
    EXPECT_FALSE(FindClassModule(CLSID_ClassLoaderProbe, module));
    std::filesystem::current_path(previous);
}
