// libKinetra.so as the program and the other libraries meet it: its one export, and the motions
// the build ships in the program folder (Resource/Motion, Resource/MoxResourceLib.xml,
// Path/Motion.jpg), read from a copy as a user's resource folder would be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "MotionFixtures.h"
#include "MotionIndex.h"
#include "kinetra/Kinetra.h"
#include "testsupport/QueryAs.h"

using namespace motiontest;
namespace fs = std::filesystem;

namespace {

const fs::path kProgramFolder = QUELLARY_PROGRAM_FOLDER;

ComPtr<IMotionResMgr> ExportedManager() {
    ComPtr<IMoxResourceMgr> manager;
    ComPtr<IMotionResMgr> motions;
    if (SUCCEEDED(CreateMotionResMgrInstance(manager.PutVoid())))
        manager.As(IID_IMotionResMgr, motions);
    return motions;
}

// The shipped resource folder copied into a scratch folder, its manager initialised on it.
class ShippedMotions : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(kProgramFolder / "Resource", m_scratch / "Resource", fs::copy_options::recursive);
        m_manager = ExportedManager();
        ASSERT_TRUE(m_manager);
        ASSERT_EQ(m_manager->Initialize(Wide(Root().string()).c_str()), S_OK);
        ASSERT_EQ(m_manager->GetCount(&m_count), S_OK);
    }
    fs::path Root() const { return m_scratch / "Resource" / "Motion"; }

    // Motion `index` as IMotionResource, or none.
    ComPtr<IMotionResource> Motion(INT index) {
        ComPtr<IMoxResource> resource;
        m_manager->GetResource(index, resource.Put());
        return testsupport::QueryAs<IMotionResource>(resource.Get(), IID_IMotionResource);
    }

    std::string GuidOf(const ComPtr<IMotionResource>& motion) {
        Bstr guid;
        motion->GetGUID(guid.Put());
        return Narrow(guid);
    }

    TraceCapture m_trace;  // before the manager reads anything
    testsupport::ScratchFolder m_scratch;
    ComPtr<IMotionResMgr> m_manager;
    INT m_count = 0;
};

}  // namespace

// Every hand-out of the manager is traced at the debug level only: a day of work no longer
// fills the trace log with it.
TEST(KinetraExport, EveryCallAnswersTheSameManager) {
    for (const char* debug : {"", "1"}) {
        SCOPED_TRACE(debug);
        setenv("QUELLARY_TRACE_DEBUG", debug, 1);
        TraceCapture trace;
        EXPECT_EQ(CreateMotionResMgrInstance(nullptr), E_POINTER);
        void* first = nullptr;
        void* second = nullptr;
        ASSERT_EQ(CreateMotionResMgrInstance(&first), S_OK);
        static_cast<IUnknown*>(first)->Release();
        // Every caller has released it: the library's own reference keeps it alive.
        ASSERT_EQ(CreateMotionResMgrInstance(&second), S_OK);
        EXPECT_EQ(first, second);
        INT type = -1;
        EXPECT_EQ(static_cast<IMoxResourceMgr*>(second)->GetType(&type), S_OK);
        EXPECT_EQ(type, 4);
        static_cast<IUnknown*>(second)->Release();
        const int lines = *debug ? 2 : 0;
        EXPECT_EQ(trace.Count("Kinetra("), lines);
        EXPECT_EQ(trace.Count("_KinetraLib::CreateMotionResMgrInstance()_Create MotionResMgr "
                              "Instance Succeeded!"),
                  lines);
    }
    unsetenv("QUELLARY_TRACE_DEBUG");
}

TEST_F(ShippedMotions, EveryIndexedMotionLoads) {
    EXPECT_GE(m_count, 9);
    EXPECT_EQ(m_trace.Count("Load MotionResource failed"), 0) << m_trace.Text();
    EXPECT_EQ(m_trace.Count("Refused"), 0);
    EXPECT_EQ(m_trace.Count("ResourceLib xml not load"), 0);
    std::set<std::string> aliases, guids;
    for (INT i = 0; i < m_count; ++i) {
        const ComPtr<IMotionResource> motion = Motion(i);
        ASSERT_TRUE(motion) << i;
        INT type = -1, keyFrames = 0;
        motion->GetMotionResType(&type);
        motion->GetKeyFrameCount(&keyFrames);
        EXPECT_EQ(type, 0) << i;
        EXPECT_GE(keyFrames, 2) << i;
        Bstr alias;
        motion->GetName(alias.Put());
        aliases.insert(Narrow(alias));
        const std::string guid = GuidOf(motion);
        EXPECT_TRUE(IsMotionGuidText(Wide(guid))) << guid;
        guids.insert(guid);
    }
    EXPECT_EQ(aliases.size(), static_cast<std::size_t>(m_count));
    EXPECT_EQ(guids.size(), static_cast<std::size_t>(m_count));
    EXPECT_EQ(guids.count("{74278951-9755-4b83-BA52-6513900D98BF}"), 1u);  // sub-pictures need it
}

TEST_F(ShippedMotions, EveryMotionHasItsThumbnailAtTheSettingsSize) {
    for (INT i = 0; i < m_count; ++i) {
        const ComPtr<IMotionResource> motion = Motion(i);
        ASSERT_TRUE(motion);
        ComPtr<IThumbnail> thumbnail;
        ASSERT_EQ(motion->GetThumbnail(thumbnail.Put()), S_OK);
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK) << GuidOf(motion);
        INT width = 0, height = 0;
        thumbnail->GetSize(&width, &height);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 60);
    }
}

// The user list is there and empty, with the picture user motions share.
TEST_F(ShippedMotions, TheUserListIsEmptyAndReadyForUserMotions) {
    const INT shipped = m_count;
    ASSERT_EQ(m_manager->AddCustomMotion(Motion(0).Get()), S_OK);
    INT count = 0;
    m_manager->GetCount(&count);
    EXPECT_EQ(count, shipped + 1);
    const ComPtr<IMotionResource> added = Motion(count - 1);
    ASSERT_TRUE(added);
    Bstr alias;
    added->GetName(alias.Put());
    EXPECT_EQ(Narrow(alias), "Custom_0");
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(added->GetThumbnail(thumbnail.Put()), S_OK);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);  // custom.jpg
}

// Every shipped pan, zoom and rotation keeps a frame-sized picture covering the whole frame; the
// page tilt, a corner warp, shows the background by design.
TEST_F(ShippedMotions, MovesKeepTheFrameCovered) {
    constexpr INT kFrames = 25;
    const std::string pageTilt = "{14567310-961C-4BBA-9A67-8BAAF84F1691}";
    OwnedPicture picture = SolidImage(192, 108, 0xFFFFFFFF);
    for (INT i = 0; i < m_count; ++i) {
        const ComPtr<IMotionResource> motion = Motion(i);
        ASSERT_TRUE(motion);
        const std::string guid = GuidOf(motion);
        for (INT frame = 0; frame < kFrames; ++frame) {
            OwnedPicture target = SolidImage(192, 108, 0xFF000000);
            ASSERT_EQ(motion->DoMotion(target.get(), picture.get(), frame, kFrames), S_OK) << guid;
            if (guid == pageTilt) continue;
            for (const auto& [x, y] : {std::pair{0, 0}, {191, 0}, {0, 107}, {191, 107}, {96, 54}})
                EXPECT_EQ(PixelAt(target.get(), x, y) & 0xFFFFFF, 0xFFFFFFu)
                    << guid << " frame " << frame << " at " << x << "," << y;
        }
    }
}

TEST_F(ShippedMotions, ThePreviewStreamPlays) {
    const ComPtr<IMotionResource> motion = Motion(1);
    ASSERT_TRUE(motion);
    ComPtr<IMediaStream> stream;
    ASSERT_EQ(motion->CreateMediaStream(stream.Put(), nullptr), S_OK);
    MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_GT(sample->planar.width, 0);
    OwnedPicture picture(PixCreate());
    EXPECT_TRUE(
        PixLoad(picture.get(), Wide((kProgramFolder / "Path" / "Motion.jpg").string()).c_str()));
}
