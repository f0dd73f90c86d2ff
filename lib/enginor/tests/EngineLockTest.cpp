// The service's lock and revision count, seen from inside: listeners run without the lock, and
// every change, and only a change, counts a revision.
#include <thread>
#include <tuple>

#include "EditServiceObj.h"
#include "EngineFixture.h"
#include "TimelineObj.h"
#include "testsupport/QueryAs.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;

CEngineShared& SharedOf(IEditService* service) {
    return *static_cast<CEditServiceObj*>(service)->Shared();
}

// Tries the service's lock from another thread while it handles an event.
class LockProbe final : public IEventListener {
public:
    explicit LockProbe(CEngineShared& shared) : m_shared(shared) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle* source, EventRecord*) override {
        this->source = source;
        std::thread other([&] {
            if (m_shared.lock.try_lock()) {
                ++freeCalls;
                m_shared.lock.unlock();
            }
        });
        other.join();
        ++calls;
        return S_OK;
    }
    int calls = 0;
    int freeCalls = 0;
    IEventHandle* source = nullptr;

private:
    CEngineShared& m_shared;
};

TEST_F(EditEngineTest, ListenersRunWithoutTheServicesLock) {
    LockProbe probe(SharedOf(m_service.Get()));
    m_service->AddListener(&probe);
    const std::string text =
        "<TimeLineProgram><Track Index=\"7\"><Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" "
        "TrimOut=\"1\"><Source>gone.wav</Source></Clip></Track></TimeLineProgram>";
    EXPECT_EQ(LoadText(NewTimeline().Get(), "gone.xml", text), S_FALSE);
    m_service->RemoveListener(&probe);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.freeCalls, 1);
    EXPECT_EQ(probe.source, QueryAs<IEventHandle>(m_service.Get(), IID_IEventHandle).Get())
        << "the service is the events' source";
}

TEST_F(EditEngineTest, TheOutputFormatStartsAt640x360AndKeepsOnlyWhatItTakes) {
    ComPtr<ITimeline> timeline = NewTimeline();
    const auto format = [&] {
        const OutputFormat kept = static_cast<CTimelineObj*>(timeline.Get())->GetOutputFormat();
        return std::make_tuple(kept.mode, kept.width, kept.height);
    };
    EXPECT_EQ(format(), std::make_tuple(1, 640, 360));
    EXPECT_EQ(timeline->SetOutputFormat(1, 1280, 720), S_OK);
    EXPECT_EQ(format(), std::make_tuple(1, 1280, 720));
    EXPECT_EQ(timeline->SetOutputFormat(1, 1280, 5000), E_INVALIDARG);
    EXPECT_EQ(format(), std::make_tuple(1, 1280, 720));
}

TEST_F(EditEngineTest, EveryChangeAndOnlyAChangeCountsARevision) {
    const std::atomic<std::uint64_t>& revision = SharedOf(m_service.Get()).revision;
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<ITrack> track = Track(timeline.Get(), 4);
    ComPtr<IClip> clip = CaptionClip();
    const auto changes = [&](auto&& call) {
        const std::uint64_t before = revision.load();
        call();
        return revision.load() - before;
    };
    LONGLONG position = 0;
    INT value = 0;
    EXPECT_EQ(changes([&] { track->InsertClip(clip.Get(), 10); }), 1u);
    EXPECT_EQ(changes([&] { track->MoveClip(clip.Get(), 20); }), 1u);
    EXPECT_EQ(changes([&] { clip->SetTrimOut(3000); }), 1u);
    EXPECT_EQ(changes([&] { clip->SetIntAttribute(u"ID", 1); }), 1u);
    EXPECT_EQ(changes([&] { timeline->SetIntAttribute(u"MetaData", 1); }), 1u);
    EXPECT_EQ(changes([&] { timeline->SetOutputFormat(1, 1280, 720); }), 1u);
    EXPECT_EQ(changes([&] { clip->SetTrimIn(5000); }), 0u) << "refused";
    EXPECT_EQ(changes([&] { timeline->SetOutputFormat(3, 1280, 720); }), 0u) << "refused";
    EXPECT_EQ(changes([&] {
                  track->GetClipTime(clip.Get(), &position);
                  clip->GetIntAttribute(u"ID", &value);
                  timeline->GetLength(&position);
              }),
              0u);
    EXPECT_EQ(changes([&] { track->RemoveClip(clip.Get()); }), 1u);
}

}  // namespace
}  // namespace enginortest
