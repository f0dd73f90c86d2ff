#include "MediaryTestBase.h"

#include <cstdlib>

namespace mediarytest {

void MediaryTest::SetUp() {
    setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_scratch / "cache").c_str(), 1);
    m_resource = m_scratch / "Resource";
    fs::create_directories(m_resource);
    m_settings.imageSavePath = (m_scratch / "ImageSaved").string() + "/";
    WriteSettings(m_resource, m_settings);
    if (m_initializeInSetUp) InitializeManager();
}

ComPtr<IAVFileResourceMgr> MediaryTest::Manager() {
    ComPtr<IMoxResourceMgr> manager;
    EXPECT_EQ(CreateAVFileResourceMgrInstance(manager.PutVoid()), S_OK);
    return QueryAs<IAVFileResourceMgr>(manager.Get(), IID_IAVFileResourceMgr);
}

void MediaryTest::InitializeManager() {
    ASSERT_EQ(Manager()->Initialize(WidePath(m_resource.string() + "/").c_str()), S_OK);
}

HRESULT MediaryTest::TryOpen(const fs::path& path, ComPtr<IAVFileResource>& resource) {
    return Manager()->CreateFromFile(WidePath(path).c_str(), resource.Put());
}

ComPtr<IAVFileResource> MediaryTest::Open(const fs::path& path) {
    ComPtr<IAVFileResource> resource;
    EXPECT_EQ(TryOpen(path, resource), S_OK) << path;
    return resource;
}

std::string MediaryTest::Trace() const {
    return testsupport::ReadFileBytes(m_scratch / "trace.txt");
}

std::vector<fs::path> MediaryTest::SavedFiles() const {
    std::vector<fs::path> files;
    if (fs::is_directory(Saved()))
        for (const auto& entry : fs::directory_iterator(Saved())) files.push_back(entry.path());
    return files;
}

}  // namespace mediarytest
