/*
 * Prepares a running engine for the edit tests and supplies the objects they work on. SetUp gives
 * the test its own resource folder, initialises the resource root and then creates the service;
 * TearDown undoes the last two in reverse. The helpers build on one another: a media file is
 * written to the scratch folder, wrapped as a resource and made into a clip, while captions come
 * from the root's own manager.
 */
#include "EngineFixture.h"

#include <cstdlib>

#include "RootManagers.h"
#include "TestMedia.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "fxomat/Fxomat.h"
#include "testsupport/QueryAs.h"

namespace enginortest {

using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

namespace {

// SetUp and TearDown each ask for the root anew and keep no handle, so they rely on both calls
// reaching the same root.
ComPtr<IMoxResourceLib> Root() {
    ComPtr<IMoxResourceLib> root;
    CreateMoxResourceLibInstance(root.PutVoid());
    return root;
}

}  // namespace

ComPtr<IEffectResource> Effect(INT index) {
    ComPtr<IMoxResourceMgr> manager;
    EXPECT_EQ(CreateEffectMgrInstance(manager.PutVoid()), S_OK);
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(manager->GetResource(index, resource.Put()), S_OK);
    return QueryAs<IEffectResource>(resource.Get(), IID_IEffectResource);
}

std::vector<ComPtr<ITrack>> TracksOf(ITimeline* timeline) {
    std::vector<ComPtr<ITrack>> tracks;
    // Video comes before audio, and this order fixes the positions that Track and the tests count
    // by. Swapping it would silently point them at other tracks.
    for (bool video : {true, false}) {
        ComPtr<ITrackList> list;
        EXPECT_EQ(
            video ? timeline->GetVideoTracks(list.Put()) : timeline->GetAudioTracks(list.Put()),
            S_OK);
        INT count = 0;
        list->GetCount(&count);
        for (INT index = 0; index < count; ++index) {
            ComPtr<ITrack> track;
            EXPECT_EQ(list->GetTrack(index, track.Put()), S_OK);
            tracks.push_back(track);
        }
    }
    return tracks;
}

std::vector<ComPtr<IClip>> ClipsOf(ITrack* track) {
    INT count = 0;
    EXPECT_EQ(track->GetClipCount(&count), S_OK);
    std::vector<ComPtr<IClip>> clips;
    for (INT index = 0; index < count; ++index) {
        ComPtr<IClip> clip;
        EXPECT_EQ(track->GetClip(index, clip.Put()), S_OK);
        clips.push_back(clip);
    }
    return clips;
}

bool SubPicturesAvailable() {
    return static_cast<bool>(RootManager(RESMGR_SUBPICTURES));
}

void EditEngineTest::SetUp() {
    const fs::path shipped = fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource";
    // The root works on a copy in the scratch folder, so what a test changes there does not reach
    // the shipped resources.
    fs::copy(shipped, m_scratch / "Resource", fs::copy_options::recursive);
    // Both variables are set before the root is initialised, and the final 1 replaces a value
    // inherited from the environment.
    setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
    setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
    // Any success code passes here, S_FALSE included, while creating the service must give exactly
    // S_OK.
    ASSERT_GE(Root()->Initialize(), 0);
    ASSERT_EQ(EngCreateEditService(m_service.Put()), S_OK);
}

void EditEngineTest::TearDown() {
    // The service was created on top of the initialised root, so it is released before the root is
    // finalised.
    m_service.Reset();
    Root()->Finalize();
}

ComPtr<ITimeline> EditEngineTest::NewTimeline() {
    ComPtr<ITimeline> timeline;
    EXPECT_EQ(m_service->GetTimeline(timeline.Put()), S_OK);
    return timeline;
}

ComPtr<ITrack> EditEngineTest::Track(ITimeline* timeline, INT index) {
    // An index past the last track throws from at() and fails the test, where plain indexing would
    // read outside the vector.
    return TracksOf(timeline).at(static_cast<std::size_t>(index));
}

fs::path EditEngineTest::SoundFile(const std::string& name, int milliseconds) {
    const fs::path file = m_scratch / name;
    // An existing file is reused whatever its length: asking for "tone.wav" with 2500 ms and later
    // with 1000 ms returns the 2500 ms file both times. Different lengths within one test need
    // different names.
    if (!fs::exists(file)) {
        testmedia::SoundSpec spec;
        // Multiplying before dividing keeps fractions of a second: at a rate of 48000, 250 ms
        // gives 12000 samples, while 250 / 1000 first would give 0.
        spec.samples = spec.rate * milliseconds / 1000;
        EXPECT_EQ(testmedia::WriteSound(file.string(), spec), "");
    }
    return file;
}

fs::path EditEngineTest::PictureFile(const std::string& name, int width, int height) {
    const fs::path file = m_scratch / name;
    if (!fs::exists(file)) mediarytest::WriteSolidPicture(file, width, height, {200, 100, 50, 255});
    return file;
}

fs::path EditEngineTest::VideoFile(const std::string& name, bool withSound) {
    const fs::path file = m_scratch / name;
    // As with sounds, the name alone decides: a second call with another withSound value returns
    // the first file.
    if (!fs::exists(file)) {
        testmedia::VideoSpec spec;
        spec.withSound = withSound;
        EXPECT_EQ(testmedia::WriteVideo(file.string(), spec), "");
    }
    return file;
}

ComPtr<IAVFileResource> EditEngineTest::MediaResource(const fs::path& file) {
    ComPtr<IUnknown> made;
    EXPECT_EQ(CreateAVFileResourceMgrInstance(made.PutVoid()), S_OK);
    ComPtr<IAVFileResourceMgr> manager =
        QueryAs<IAVFileResourceMgr>(made.Get(), IID_IAVFileResourceMgr);
    ComPtr<IAVFileResource> resource;
    EXPECT_EQ(manager->CreateFromFile(WidePath(file).c_str(), resource.Put()), S_OK);
    return resource;
}

ComPtr<ICaptionResource> EditEngineTest::CaptionTemplate(INT index) {
    const ComPtr<IMoxResourceMgr> captions = RootManager(RESMGR_CAPTIONS);
    // Without the manager the failure is recorded and an empty pointer returned, which avoids
    // calling through null on the next step.
    if (!captions) {
        ADD_FAILURE() << "the root holds no caption manager";
        return {};
    }
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(captions->GetResource(index, resource.Put()), S_OK);
    return QueryAs<ICaptionResource>(resource.Get(), IID_ICaptionResource);
}

// Hands back the raw result without checking it, so tests can expect refusals. MediaClip and
// CaptionClip add the check for success.
HRESULT EditEngineTest::TryCreate(INT kind, IMoxResource* resource, ComPtr<IClip>& clip) {
    // The description holds a plain pointer, so the caller must keep the resource alive during the
    // call.
    const ClipDesc desc{kind, resource};
    return m_service->CreateClip(&desc, clip.Put());
}

ComPtr<IClip> EditEngineTest::MediaClip(INT kind, const fs::path& file) {
    ComPtr<IAVFileResource> resource = MediaResource(file);
    ComPtr<IClip> clip;
    EXPECT_EQ(TryCreate(kind, resource.Get(), clip), S_OK) << file;
    return clip;
}

ComPtr<IClip> EditEngineTest::CaptionClip(INT index) {
    ComPtr<IMoxResource> caption =
        QueryAs<IMoxResource>(CaptionTemplate(index).Get(), IID_IMoxResource);
    ComPtr<IClip> clip;
    EXPECT_EQ(TryCreate(CLIP_CAPTION, caption.Get(), clip), S_OK);
    return clip;
}

std::string EditEngineTest::SavedBytes(ITimeline* timeline, const std::string& name) {
    ComPtr<ISerialize> serialize = QueryAs<ISerialize>(timeline, IID_ISerialize);
    EXPECT_EQ(serialize->SaveToFile(WidePath(m_scratch / name).c_str()), S_OK);
    return ReadFileBytes(m_scratch / name);
}

HRESULT EditEngineTest::LoadText(ITimeline* timeline, const std::string& name,
                                 const std::string& text) {
    WriteFileBytes(m_scratch / name, text);
    ComPtr<ISerialize> serialize = QueryAs<ISerialize>(timeline, IID_ISerialize);
    // The load result is returned unchecked, which lets a test feed in malformed text and look at
    // the error. SavedBytes, in contrast, expects saving to succeed.
    return serialize->LoadFromFile(WidePath(m_scratch / name).c_str());
}

}  // namespace enginortest
