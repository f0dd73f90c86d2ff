// libKinetra.so as the program and the other libraries meet it: its one export, and the motions
// the build ships in the program folder (Resource/Motion, Resource/MoxResourceLib.xml,
// Path/Motion.jpg), read from a copy as a user's resource folder would be.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "MotionFixtures.h"
#include "MotionIndex.h"
#include "kinetra/Kinetra.h"

using namespace motiontest;
namespace fs = std::filesystem;

namespace {

const fs::path kProgramFolder = QUELLARY_PROGRAM_FOLDER;

IMotionResMgr* ExportedManager() {
    void* out = nullptr;
    if (FAILED(CreateMotionResMgrInstance(&out))) return nullptr;
    auto* manager = static_cast<IMoxResourceMgr*>(out);
    IMotionResMgr* motions = nullptr;
    manager->QueryInterface(IID_IMotionResMgr, reinterpret_cast<void**>(&motions));
    manager->Release();
    return motions;
}

// The shipped resource folder copied into a scratch folder, its manager initialised on it.
class ShippedMotions : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(kProgramFolder / "Resource", m_scratch / "Resource", fs::copy_options::recursive);
        m_manager = ExportedManager();
        ASSERT_NE(m_manager, nullptr);
        ASSERT_EQ(m_manager->Initialize(Wide(Root().string()).c_str()), S_OK);
        ASSERT_EQ(m_manager->GetCount(&m_count), S_OK);
    }
    void TearDown() override {
        if (m_manager) m_manager->Release();
    }
    fs::path Root() const { return m_scratch / "Resource" / "Motion"; }

    // Motion `index` as IMotionResource, with a reference.
    IMotionResource* Motion(INT index) {
        IMoxResource* resource = nullptr;
        if (FAILED(m_manager->GetResource(index, &resource))) return nullptr;
        IMotionResource* motion = nullptr;
        resource->QueryInterface(IID_IMotionResource, reinterpret_cast<void**>(&motion));
        resource->Release();
        return motion;
    }

    std::string GuidOf(IMotionResource* motion) {
        BSTR guid = nullptr;
        motion->GetGUID(&guid);
        std::string text = Narrow(guid);
        SysFreeString(guid);
        return text;
    }

    TraceCapture m_trace;  // before the manager reads anything
    testsupport::ScratchFolder m_scratch;
    IMotionResMgr* m_manager = nullptr;
    INT m_count = 0;
};

}  // namespace

TEST(KinetraExport, EveryCallAnswersTheSameManager) {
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
    EXPECT_EQ(trace.Count("Kinetra("), 2);
    EXPECT_EQ(trace.Count("_KinetraLib::CreateMotionResMgrInstance()_Create MotionResMgr Instance "
                          "Succeeded!"),
              2);
}

TEST_F(ShippedMotions, EveryIndexedMotionLoads) {
    EXPECT_GE(m_count, 9);
    EXPECT_EQ(m_trace.Count("Load MotionResource failed"), 0) << m_trace.Text();
    EXPECT_EQ(m_trace.Count("Refused"), 0);
    EXPECT_EQ(m_trace.Count("ResourceLib xml not load"), 0);
    std::set<std::string> aliases, guids;
    for (INT i = 0; i < m_count; ++i) {
        IMotionResource* motion = Motion(i);
        ASSERT_NE(motion, nullptr) << i;
        INT type = -1, keyFrames = 0;
        motion->GetMotionResType(&type);
        motion->GetKeyFrameCount(&keyFrames);
        EXPECT_EQ(type, 0) << i;
        EXPECT_GE(keyFrames, 2) << i;
        BSTR alias = nullptr;
        motion->GetName(&alias);
        aliases.insert(Narrow(alias));
        SysFreeString(alias);
        const std::string guid = GuidOf(motion);
        EXPECT_TRUE(IsMotionGuidText(Wide(guid))) << guid;
        guids.insert(guid);
        motion->Release();
    }
    EXPECT_EQ(aliases.size(), static_cast<std::size_t>(m_count));
    EXPECT_EQ(guids.size(), static_cast<std::size_t>(m_count));
    EXPECT_EQ(guids.count("{74278951-9755-4b83-BA52-6513900D98BF}"), 1u);  // sub-pictures need it
}

TEST_F(ShippedMotions, EveryMotionHasItsThumbnailAtTheSettingsSize) {
    for (INT i = 0; i < m_count; ++i) {
        IMotionResource* motion = Motion(i);
        ASSERT_NE(motion, nullptr);
        IThumbnail* thumbnail = nullptr;
        ASSERT_EQ(motion->GetThumbnail(&thumbnail), S_OK);
        BITMAPINFOHEADER* header = nullptr;
        BYTE* bits = nullptr;
        EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK) << GuidOf(motion);
        INT width = 0, height = 0;
        thumbnail->GetSize(&width, &height);
        EXPECT_EQ(width, 80);
        EXPECT_EQ(height, 60);
        thumbnail->Release();
        motion->Release();
    }
}

// The user list is there and empty, with the picture user motions share.
TEST_F(ShippedMotions, TheUserListIsEmptyAndReadyForUserMotions) {
    IMotionResMgr* manager = m_manager;
    INT shipped = m_count;
    IMotionResource* motion = Motion(0);
    ASSERT_EQ(manager->AddCustomMotion(motion), S_OK);
    motion->Release();
    INT count = 0;
    manager->GetCount(&count);
    EXPECT_EQ(count, shipped + 1);
    IMotionResource* added = Motion(count - 1);
    ASSERT_NE(added, nullptr);
    BSTR alias = nullptr;
    added->GetName(&alias);
    EXPECT_EQ(Narrow(alias), "Custom_0");
    SysFreeString(alias);
    IThumbnail* thumbnail = nullptr;
    ASSERT_EQ(added->GetThumbnail(&thumbnail), S_OK);
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    EXPECT_EQ(thumbnail->GetBitmap(&header, &bits), S_OK);  // custom.jpg
    thumbnail->Release();
    added->Release();
}

// Every shipped pan, zoom and rotation keeps a frame-sized picture covering the whole frame; the
// page tilt, a corner warp, shows the background by design.
TEST_F(ShippedMotions, MovesKeepTheFrameCovered) {
    constexpr INT kFrames = 25;
    const std::string pageTilt = "{14567310-961C-4BBA-9A67-8BAAF84F1691}";
    OwnedPicture picture = SolidImage(192, 108, 0xFFFFFFFF);
    for (INT i = 0; i < m_count; ++i) {
        IMotionResource* motion = Motion(i);
        ASSERT_NE(motion, nullptr);
        const std::string guid = GuidOf(motion);
        for (INT frame = 0; frame < kFrames; ++frame) {
            OwnedPicture target = SolidImage(192, 108, 0xFF000000);
            ASSERT_EQ(motion->DoMotion(target.get(), picture.get(), frame, kFrames), S_OK) << guid;
            if (guid == pageTilt) continue;
            for (const auto& [x, y] : {std::pair{0, 0}, {191, 0}, {0, 107}, {191, 107}, {96, 54}})
                EXPECT_EQ(PixelAt(target.get(), x, y) & 0xFFFFFF, 0xFFFFFFu)
                    << guid << " frame " << frame << " at " << x << "," << y;
        }
        motion->Release();
    }
}

TEST_F(ShippedMotions, ThePreviewStreamPlays) {
    IMotionResource* motion = Motion(1);
    ASSERT_NE(motion, nullptr);
    IMediaStream* stream = nullptr;
    ASSERT_EQ(motion->CreateMediaStream(&stream, nullptr), S_OK);
    MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    EXPECT_GT(sample->planar.width, 0);
    stream->Release();
    motion->Release();
    OwnedPicture picture(PixCreate());
    EXPECT_TRUE(
        PixLoad(picture.get(), Wide((kProgramFolder / "Path" / "Motion.jpg").string()).c_str()));
}
