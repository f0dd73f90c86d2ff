// What the engine's tests share: a scratch folder with a copy of the shipped resource folder, the
// resource library root initialised over it (the caption manager comes from there), media files
// made on demand, and helpers over the engine's interfaces. Each test runs in a process of its
// own, so each starts with fresh process-wide managers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MediaryFixtures.h"
#include "base/com/ComPtr.h"
#include "enginor/Enginor.h"
#include "fxomat/EffectInterfaces.h"
#include "mediary/Mediary.h"
#include "scrivel/CaptionInterfaces.h"
#include "testsupport/ScratchFolder.h"

namespace enginortest {

namespace fs = std::filesystem;

// Slot results of every track of a timeline, in index order.
std::vector<ComPtr<ITrack>> TracksOf(ITimeline* timeline);

// The clips of a track in order.
std::vector<ComPtr<IClip>> ClipsOf(ITrack* track);

// The effect manager's effect at `index` (1 is the sepia).
ComPtr<IEffectResource> Effect(INT index);

// Whether the resource library root holds a sub-picture manager: picture and video clips cannot
// be made without one.
bool SubPicturesAvailable();

class EditEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ComPtr<ITimeline> NewTimeline();
    ComPtr<ITrack> Track(ITimeline* timeline, INT index);

    // Media files in the scratch folder, made once per name.
    fs::path SoundFile(const std::string& name, int milliseconds = 3000);
    fs::path PictureFile(const std::string& name, int width = 64, int height = 48);
    fs::path VideoFile(const std::string& name, bool withSound = false);

    ComPtr<IAVFileResource> MediaResource(const fs::path& file);
    // The caption manager's template at `index`.
    ComPtr<ICaptionResource> CaptionTemplate(INT index = 0);

    // A clip over a file or a caption; fails the test when it cannot be made.
    ComPtr<IClip> MediaClip(INT kind, const fs::path& file);
    ComPtr<IClip> CaptionClip(INT index = 0);
    HRESULT TryCreate(INT kind, IMoxResource* resource, ComPtr<IClip>& clip);

    // The timeline saved to `name` in the scratch folder, and the file's bytes.
    std::string SavedBytes(ITimeline* timeline, const std::string& name);
    HRESULT LoadText(ITimeline* timeline, const std::string& name, const std::string& text);

    testsupport::ScratchFolder m_scratch;
    ComPtr<IEditService> m_service;
};

// Adds itself to a service's listeners for its life.
class ScopedListener {
public:
    ScopedListener(IEditService* service, mediarytest::RecordingListener& listener)
        : m_service(service), m_listener(listener) {
        m_service->AddListener(&m_listener);
    }
    ~ScopedListener() { m_service->RemoveListener(&m_listener); }
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;

private:
    IEditService* m_service;
    mediarytest::RecordingListener& m_listener;
};

}  // namespace enginortest
