// The fixture of the tests that use the library through its export: a scratch folder with a
// resource folder and settings, the library's trace lines in a file, and the process-wide
// manager (each test runs in its own process, so each has a fresh one).
#pragma once

#include "MediaryFixtures.h"
#include "mediary/Mediary.h"

namespace mediarytest {

// A scratch folder, a resource folder "Resource/" in it with a settings file whose image-save
// folder is "ImageSaved/" in the scratch folder, the user's cache folder ($XDG_CACHE_HOME) in
// "cache/", the library's trace lines sent to "trace.txt", and the process-wide manager,
// initialised with the resource folder unless the test does that.
class MediaryTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The process-wide manager, initialised with the resource folder when asked.
    ComPtr<IAVFileResourceMgr> Manager();
    void InitializeManager();
    // A new resource for a file, failing the test when it cannot be made.
    ComPtr<IAVFileResource> Open(const fs::path& path);
    // The result of CreateFromFile, and the resource in `resource`.
    HRESULT TryOpen(const fs::path& path, ComPtr<IAVFileResource>& resource);

    std::string Trace() const;
    // The folder of the cache of scaled copies.
    fs::path Saved() const { return m_scratch / "cache" / "Quellary" / "ScaledPictures"; }
    // Files in the cache of scaled copies.
    std::vector<fs::path> SavedFiles() const;

    testsupport::ScratchFolder m_scratch;
    fs::path m_resource;
    MediaSettings m_settings;
    bool m_initializeInSetUp = true;  // tests of initialising itself do it themselves
};

}  // namespace mediarytest
