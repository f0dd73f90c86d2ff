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

// Drives a real edit service through its interfaces while reaching behind them, by a static cast
// to the implementing class, for the state it shares: a lock and a revision counter. The cast
// holds only for a service made by this engine. One listener probes the lock from a second thread
// while an event is being delivered. Another case edits, saves and loads on two threads at once,
// and the rest compare the kept output format and the counter before and after single calls.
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
    // The probe lives on the test's stack, so both counts are constant and no release can delete
    // it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle* source, EventRecord*) override {
        this->source = source;
        // The attempt needs another thread: the one delivering the event might itself hold the
        // lock, and trying again from there would prove nothing.
        std::thread other([&] {
            if (m_shared.lock.try_lock()) {
                ++freeCalls;
                m_shared.lock.unlock();
            }
        });
        // Joining before the return keeps the attempt inside the event, and lets the counters be
        // plain integers.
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
    // The named sound file does not exist, so the load succeeds only in part, with S_FALSE, and
    // raises the single event counted below.
    EXPECT_EQ(LoadText(NewTimeline().Get(), "gone.xml", text), S_FALSE);
    // The service holds a pointer to a stack object, so it must be removed before the test ends.
    m_service->RemoveListener(&probe);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.freeCalls, 1);
    EXPECT_EQ(probe.source, QueryAs<IEventHandle>(m_service.Get(), IID_IEventHandle).Get())
        << "the service is the events' source";
}

// One thread edits a timeline while another saves it and loads the files into a second timeline
// of the same service: every file written is whole.
TEST_F(EditEngineTest, ATimelineIsEditedSavedAndLoadedFromTwoThreads) {
    ComPtr<ITimeline> edited = NewTimeline();
    std::vector<ComPtr<IClip>> clips;
    for (int index = 0; index < 4; ++index) {
        clips.push_back(CaptionClip());
        // Clips 0 and 2 go on track 4, at 0 and 2000 ms, and clips 1 and 3 on track 5, at 1000 and
        // 3000 ms.
        Track(edited.Get(), 4 + index % 2)->InsertClip(clips.back().Get(), index * 1000);
    }
    ComPtr<ISerialize> saving = QueryAs<ISerialize>(edited.Get(), IID_ISerialize);
    ComPtr<ITimeline> loaded = NewTimeline();
    ComPtr<ISerialize> loading = QueryAs<ISerialize>(loaded.Get(), IID_ISerialize);
    const std::u16string file = testsupport::WidePath(m_scratch / "shared.xml");
    std::thread editor([&] {
        for (int round = 0; round < 300; ++round) {
            IClip* clip = clips[static_cast<std::size_t>(round % 4)].Get();
            // The parity matches the insertion above, so each move names the track that holds the
            // clip: round 7 takes clip 3, on track 5.
            Track(edited.Get(), 4 + round % 2)->MoveClip(clip, round * 10);
            clip->SetTrimOut(1000 + round);
            clip->SetIntAttribute(u"Round", round);
        }
    });
    int whole = 0;
    for (int round = 0; round < 15; ++round) {
        // Only S_OK counts, so a load that finds something missing does not pass as whole.
        if (saving->SaveToFile(file.c_str()) == S_OK && loading->LoadFromFile(file.c_str()) == S_OK)
            ++whole;
    }
    editor.join();
    EXPECT_EQ(whole, 15);
    std::size_t count = 0;
    for (const ComPtr<ITrack>& track : TracksOf(loaded.Get())) count += ClipsOf(track.Get()).size();
    // Fifteen loads into the same timeline still leave four clips, so a load replaces what was
    // there.
    EXPECT_EQ(count, 4u);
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
    // The refused height must leave the earlier 1280 x 720 in place, not a half-taken format.
    EXPECT_EQ(timeline->SetOutputFormat(1, 1280, 5000), E_INVALIDARG);
    EXPECT_EQ(format(), std::make_tuple(1, 1280, 720));
}

TEST_F(EditEngineTest, EveryChangeAndOnlyAChangeCountsARevision) {
    // A reference to the live counter, so that each later read sees the current value.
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
    // The trim out was set to 3000 above, so a trim in of 5000 would lie past it.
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
