// The edit service, its timelines and tracks, and the clips with their processors, through the
// interfaces.
#include <array>
#include <tuple>

#include "EngineFixture.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;
using testsupport::WidePath;

TEST_F(EditEngineTest, ExportsRefuseNullAndTheServiceAnswersItsInterfaces) {
    EXPECT_EQ(EngCreateEditService(nullptr), E_POINTER);
    EXPECT_EQ(EngSetTemplateLoading(1), S_OK);
    EXPECT_EQ(EngSetTemplateLoading(0), S_OK);
    EXPECT_TRUE(QueryAs<IEventHandle>(m_service.Get(), IID_IEventHandle));
    EXPECT_EQ(m_service->GetTimeline(nullptr), E_POINTER);
    EXPECT_EQ(m_service->CreateClip(nullptr, nullptr), E_POINTER);
    // A null listener is answered with E_FAIL, unlike the null out-pointers above, which give
    // E_POINTER.
    EXPECT_EQ(m_service->AddListener(nullptr), E_FAIL);
}

TEST_F(EditEngineTest, EveryTimelineIsNewWithNineTracksInTwoLists) {
    ComPtr<ITimeline> first = NewTimeline();
    ComPtr<ITimeline> second = NewTimeline();
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(QueryAs<ISerialize>(first.Get(), IID_ISerialize));

    // The order is that of TracksOf, video list before audio list. The other tests pick tracks by
    // these positions: 4 and 5 are the caption tracks, 6 and 7 the music tracks.
    const std::array<INT, 9> types = {TRACK_BACKGROUND, TRACK_PICTURE, TRACK_PICTURE,
                                      TRACK_PICTURE,    TRACK_CAPTION, TRACK_CAPTION,
                                      TRACK_MUSIC,      TRACK_MUSIC,   TRACK_CLIP_SOUND};
    const std::vector<ComPtr<ITrack>> tracks = TracksOf(first.Get());
    ASSERT_EQ(tracks.size(), types.size());
    for (std::size_t index = 0; index < types.size(); ++index) {
        EXPECT_EQ(tracks[index]->GetType(), types[index]) << index;
        EXPECT_TRUE(ClipsOf(tracks[index].Get()).empty());
    }
    // Starting from -1 shows that GetLength really writes the 0 of an empty timeline.
    LONGLONG length = -1;
    EXPECT_EQ(first->GetLength(&length), S_OK);
    EXPECT_EQ(length, 0);

    ComPtr<ITrackList> audio;
    ASSERT_EQ(first->GetAudioTracks(audio.Put()), S_OK);
    // A marker address that is compared but never dereferenced. It shows that a refused GetTrack
    // leaves the caller's pointer as it was and does not even set it to null.
    auto* untouched = reinterpret_cast<ITrack*>(0x1234);
    // One below the first index and one past the last, as the audio list holds three tracks.
    for (INT index : {-1, 3}) {
        ITrack* out = untouched;
        EXPECT_EQ(audio->GetTrack(index, &out), E_INVALIDARG) << index;
        EXPECT_EQ(out, untouched);
    }
    EXPECT_EQ(audio->Reserved3(), E_NOTIMPL);
    EXPECT_EQ(first->GetVideoStream(nullptr), E_POINTER);
}

TEST_F(EditEngineTest, ATrackKeepsItsTimelineAlive) {
    // The timeline's only named reference here is a temporary that goes at the end of this
    // statement. The insertion below therefore works only if the track itself holds on to its
    // timeline.
    ComPtr<ITrack> music = Track(NewTimeline().Get(), 7);
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, SoundFile("tone.wav"));
    EXPECT_EQ(music->InsertClip(clip.Get(), 0), S_OK);
    EXPECT_EQ(ClipsOf(music.Get()).size(), 1u);
}

TEST_F(EditEngineTest, OutputFormatTakesModeOneAndSidesOf16To4096) {
    ComPtr<ITimeline> timeline = NewTimeline();
    // Both limits are inclusive: 16 and 4096 pass while 15 and 4097 fail. The refused sizes are
    // tried on the width and on the height, and modes 0 and 2 are refused with a size that mode 1
    // accepts.
    const std::tuple<INT, INT, INT, HRESULT> cases[] = {
        {1, 640, 360, S_OK},         {1, 16, 4096, S_OK},        {2, 640, 360, E_INVALIDARG},
        {0, 640, 360, E_INVALIDARG}, {1, 15, 360, E_INVALIDARG}, {1, 640, 4097, E_INVALIDARG},
        {1, -640, 360, E_INVALIDARG}};
    for (const auto& [mode, width, height, result] : cases)
        EXPECT_EQ(timeline->SetOutputFormat(mode, width, height), result)
            << mode << " " << width << " x " << height;
}

// Which clips each kind is made over, and what a new clip holds.
TEST_F(EditEngineTest, CreateClipTakesOnlyResourcesThatSuitTheKind) {
    ComPtr<IAVFileResource> sound = MediaResource(SoundFile("tone.wav", 2500));
    ComPtr<IAVFileResource> picture = MediaResource(PictureFile("photo.png"));
    ComPtr<IMoxResource> caption = QueryAs<IMoxResource>(CaptionTemplate().Get(), IID_IMoxResource);
    // A resource of the wrong sort is E_INVALIDARG, whereas a missing one is E_POINTER. A colour
    // clip given a sound file is refused as well, so a surplus resource is not simply ignored.
    const std::tuple<INT, IMoxResource*, HRESULT> refused[] = {
        {CLIP_PICTURE, sound.Get(), E_INVALIDARG},
        {CLIP_VIDEO, sound.Get(), E_INVALIDARG},
        {CLIP_SOUND, picture.Get(), E_INVALIDARG},
        {CLIP_CAPTION, sound.Get(), E_INVALIDARG},
        {CLIP_SOUND, caption.Get(), E_INVALIDARG},
        {CLIP_COLOUR, sound.Get(), E_INVALIDARG},
        {2, sound.Get(), E_INVALIDARG},
        {CLIP_SOUND, nullptr, E_POINTER}};
    for (const auto& [kind, resource, result] : refused) {
        ComPtr<IClip> clip;
        EXPECT_EQ(TryCreate(kind, resource, clip), result) << kind;
        // A refusal must also leave the out-pointer empty, so that a caller testing only the
        // pointer sees no clip.
        EXPECT_FALSE(clip);
    }

    ComPtr<IClip> tone;
    ASSERT_EQ(TryCreate(CLIP_SOUND, sound.Get(), tone), S_OK);
    ComPtr<IClip> title;
    ASSERT_EQ(TryCreate(CLIP_CAPTION, caption.Get(), title), S_OK);
    // A new clip spans its whole source: trim-in is 0 and trim-out equals the source length, which
    // is 4000 ms for this caption template.
    const std::tuple<IClip*, INT, LONGLONG, LONGLONG> made[] = {
        {tone.Get(), CLIP_SOUND, 2500, 2500}, {title.Get(), CLIP_CAPTION, 4000, 4000}};
    for (const auto& [clip, kind, trimOut, sourceLength] : made) {
        LONGLONG in = -1, out = -1, length = -1;
        EXPECT_EQ(clip->GetMediaType(), kind);
        clip->GetTrimIn(&in);
        clip->GetTrimOut(&out);
        clip->GetSourceLength(&length);
        EXPECT_EQ(in, 0) << kind;
        // Lengths may differ by up to 30 ms, so anything from 2470 to 2530 passes for the tone.
        EXPECT_NEAR(static_cast<double>(out), static_cast<double>(trimOut), 30) << kind;
        EXPECT_NEAR(static_cast<double>(length), static_cast<double>(sourceLength), 30) << kind;
    }
    ComPtr<ITimeline> timeline = NewTimeline();
    // InsertClip refuses a clip that is already in a track, so its success shows that a new clip
    // starts outside them all.
    EXPECT_EQ(Track(timeline.Get(), 7)->InsertClip(tone.Get(), 0), S_OK) << "in no track";
    LONGLONG length = 0;
    timeline->GetLength(&length);
    // Inactive clips do not count towards the length, so a length near 2500 shows that the new
    // clip starts active.
    EXPECT_NEAR(static_cast<double>(length), 2500, 30) << "active";
}

TEST_F(EditEngineTest, ACaptionClipKeepsItsOwnCloneAndAnswersItAsItsResource) {
    ComPtr<ICaptionResource> model = CaptionTemplate();
    ComPtr<IClip> clip = CaptionClip();
    ComPtr<IMoxResource> resource;
    ASSERT_EQ(clip->GetResource(resource.Put()), S_OK);
    ComPtr<ICaptionResource> own = QueryAs<ICaptionResource>(resource.Get(), IID_ICaptionResource);
    ASSERT_TRUE(own);
    // Different pointers show that the clip holds an object of its own, and the equal GUIDs below
    // show that this object still names the template it was cloned from.
    EXPECT_NE(own.Get(), model.Get());
    Bstr ownGuid, modelGuid;
    own->GetGUID(ownGuid.Put());
    model->GetGUID(modelGuid.Put());
    EXPECT_EQ(ownGuid.Text(), modelGuid.Text());

    // A caption clip offers neither the sound nor the picture processor, so code that walks mixed
    // tracks has to expect an empty result from these queries.
    EXPECT_FALSE(QueryAs<IAudioClipProcessor>(clip.Get(), IID_IAudioClipProcessor));
    EXPECT_FALSE(QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor));
    EXPECT_FALSE(QueryAs<IClipCaption>(clip.Get(), IID_IClipCaption));
}

TEST_F(EditEngineTest, ASoundClipAnswersItsFileAndTheAudioProcessor) {
    const fs::path file = SoundFile("tone.wav");
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, file);
    ComPtr<IMoxResource> resource;
    ASSERT_EQ(clip->GetResource(resource.Put()), S_OK);
    Bstr path;
    QueryAs<IAVFileResource>(resource.Get(), IID_IAVFileResource)->GetFilePath(path.Put());
    EXPECT_EQ(path.Text(), WidePath(file));

    ComPtr<IAudioClipProcessor> audio =
        QueryAs<IAudioClipProcessor>(clip.Get(), IID_IAudioClipProcessor);
    ASSERT_TRUE(audio);
    EXPECT_FALSE(QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor));

    INT volume = -1;
    EXPECT_EQ(audio->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, 100);
    // Volume is clamped to 0..100 and the call still returns S_OK: -5 is kept as 0 and 250 as 100.
    // A caller learns of the change only by reading the value back.
    const std::pair<INT, INT> volumes[] = {{40, 40}, {-5, 0}, {250, 100}, {0, 0}};
    for (const auto& [given, kept] : volumes) {
        EXPECT_EQ(audio->SetVolume(given), S_OK);
        audio->GetVolume(&volume);
        EXPECT_EQ(volume, kept) << given;
    }
    // Each fade is clamped at 0 on its own: (-1, 20) becomes (0, 20), so one negative value does
    // not spoil the other.
    const std::tuple<INT, INT, INT, INT> fades[] = {
        {1000, 500, 1000, 500}, {-1, 20, 0, 20}, {30, -7, 30, 0}};
    for (const auto& [in, out, keptIn, keptOut] : fades) {
        INT fadeIn = -1, fadeOut = -1;
        EXPECT_EQ(audio->SetFades(in, out), S_OK);
        EXPECT_EQ(audio->GetFades(&fadeIn, &fadeOut), S_OK);
        EXPECT_EQ(std::make_pair(fadeIn, fadeOut), std::make_pair(keptIn, keptOut));
    }
    EXPECT_EQ(audio->GetFades(nullptr, &volume), E_POINTER);
}

// Trims stay 0 <= trim-in <= trim-out; the background music is laid out by trim-out k + 100,
// trim-in k, trim-out k + r, which works from anywhere to anywhere.
TEST_F(EditEngineTest, TrimsRefuseValuesThatWouldCrossAndTakeTheMusicLayoutOrder) {
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, SoundFile("tone.wav", 1000));
    // Reads both trims after each step, so a step that moved the wrong one, or changed something
    // while being refused, shows up.
    const auto trims = [&] {
        LONGLONG in = -1, out = -1;
        clip->GetTrimIn(&in);
        clip->GetTrimOut(&out);
        return std::make_pair(in, out);
    };
    // Fixes the starting trim-out at exactly 1000, since the length measured from the file may be
    // a few milliseconds off.
    ASSERT_EQ(clip->SetTrimOut(1000), S_OK);
    // Each row holds whether trim-in is set, the value, the result and the pair (trim-in,
    // trim-out) expected afterwards. The rows build on one another, so inserting or reordering one
    // changes what the later rows start from.
    const std::tuple<bool, LONGLONG, HRESULT, std::pair<LONGLONG, LONGLONG>> steps[] = {
        {true, 1001, E_INVALIDARG, {0, 1000}},  // trim-in past trim-out
        {true, -1, E_INVALIDARG, {0, 1000}},
        {false, 1000000, S_OK, {0, 1000000}},       // no upper bound
        {true, 1000000, S_OK, {1000000, 1000000}},  // zero length
        {false, 999999, E_INVALIDARG, {1000000, 1000000}},
        {false, 5100, E_INVALIDARG, {1000000, 1000000}},
        {true, 0, S_OK, {0, 1000000}},
        // k = 5000, r = 2000: trim-out k + 100, trim-in k, trim-out k + r.
        {false, 5100, S_OK, {0, 5100}},
        {true, 5000, S_OK, {5000, 5100}},
        {false, 7000, S_OK, {5000, 7000}},
        // and back to k = 0, r = 300
        {false, 100, E_INVALIDARG, {5000, 7000}},
    };
    for (const auto& [in, value, result, kept] : steps) {
        EXPECT_EQ(in ? clip->SetTrimIn(value) : clip->SetTrimOut(value), result)
            << (in ? "trim-in " : "trim-out ") << value;
        EXPECT_EQ(trims(), kept) << value;
    }
    EXPECT_EQ(clip->GetTrimIn(nullptr), E_POINTER);
}

TEST_F(EditEngineTest, AttributesKeepExactNamesAndLeaveAbsentValuesAlone) {
    ComPtr<IClip> clip = CaptionClip();
    ComPtr<ITimeline> timeline = NewTimeline();
    // The lambda is generic because clips and timelines offer the same two attribute calls, and
    // both must follow the same rules.
    const auto check = [](auto* object) {
        const auto set = [&](LPCWSTR name, INT value) {
            return object->SetIntAttribute(name, value);
        };
        const auto get = [&](LPCWSTR name, INT* value) {
            return object->GetIntAttribute(name, value);
        };
        EXPECT_EQ(set(u"GroupIndex", 3), S_OK);
        // A second set under the same name replaces the value, so the read further down expects -4
        // and not 3.
        EXPECT_EQ(set(u"GroupIndex", -4), S_OK);
        INT value = 77;
        // Names are case-sensitive, and an absent one gives S_FALSE. That is a success code, so
        // SUCCEEDED alone cannot tell a missing attribute from a found one; the untouched 77 shows
        // why callers can preset a default.
        EXPECT_EQ(get(u"groupindex", &value), S_FALSE);
        EXPECT_EQ(value, 77);
        EXPECT_EQ(get(u"GroupIndex", &value), S_OK);
        EXPECT_EQ(value, -4);
        EXPECT_EQ(set(nullptr, 1), E_POINTER);
        // An empty name is refused with the same code as a null one.
        EXPECT_EQ(set(u"", 1), E_POINTER);
        EXPECT_EQ(get(u"GroupIndex", nullptr), E_POINTER);
    };
    check(clip.Get());
    check(timeline.Get());
}

TEST_F(EditEngineTest, ClipsAreOrderedByPositionAnInsertedOrMovedOneAfterEqualPositions) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<ITrack> track = Track(timeline.Get(), 4);
    std::vector<ComPtr<IClip>> clips;
    for (int index = 0; index < 4; ++index) clips.push_back(CaptionClip());
    // The raw pointers serve only for comparison; the clips vector keeps the objects alive.
    const auto order = [&] {
        std::vector<IClip*> positions;
        for (const ComPtr<IClip>& clip : ClipsOf(track.Get())) positions.push_back(clip.Get());
        return positions;
    };
    EXPECT_EQ(track->InsertClip(clips[0].Get(), 100), S_OK);
    EXPECT_EQ(track->InsertClip(clips[1].Get(), 0), S_OK);
    EXPECT_EQ(track->InsertClip(clips[2].Get(), 100), S_OK);
    // Clips 0 and 2 share position 100, and clip 2 follows because it was inserted later. Clip 1
    // leads through its position 0, although it was inserted second.
    EXPECT_EQ(order(), (std::vector<IClip*>{clips[1].Get(), clips[0].Get(), clips[2].Get()}));
    EXPECT_EQ(track->MoveClip(clips[1].Get(), 100), S_OK);
    EXPECT_EQ(order(), (std::vector<IClip*>{clips[0].Get(), clips[2].Get(), clips[1].Get()}));
    // Clip 2 is moved to the position it already has, yet it goes behind clip 1. A move counts as
    // taking the clip out and inserting it again, even when the number stays the same.
    EXPECT_EQ(track->MoveClip(clips[2].Get(), 100), S_OK);
    EXPECT_EQ(order(), (std::vector<IClip*>{clips[0].Get(), clips[1].Get(), clips[2].Get()}));
    LONGLONG position = -1;
    EXPECT_EQ(track->GetClipTime(clips[1].Get(), &position), S_OK);
    EXPECT_EQ(position, 100);

    // A clip in a track goes into no other; clips not here are refused.
    EXPECT_EQ(track->InsertClip(clips[0].Get(), 5), E_FAIL);
    // Being in a track blocks the insertion whether the target is the same track, another track of
    // the timeline or a track of another timeline.
    EXPECT_EQ(Track(timeline.Get(), 5)->InsertClip(clips[0].Get(), 5), E_FAIL);
    EXPECT_EQ(Track(NewTimeline().Get(), 4)->InsertClip(clips[0].Get(), 5), E_FAIL);
    EXPECT_EQ(track->RemoveClip(clips[3].Get()), E_FAIL);
    EXPECT_EQ(track->MoveClip(clips[3].Get(), 0), E_FAIL);
    EXPECT_EQ(track->GetClipTime(clips[3].Get(), &position), E_FAIL);
    // Clip 3 is in no track, so the negative position is the only thing wrong with this call. The
    // clip stays free for the check against the other service below.
    EXPECT_EQ(track->InsertClip(clips[3].Get(), -1), E_INVALIDARG);
    EXPECT_EQ(track->MoveClip(clips[0].Get(), -1), E_INVALIDARG);
    auto* untouched = reinterpret_cast<IClip*>(0x1234);
    IClip* out = untouched;
    // Three clips are in the track, so index 3 is one past the end, and the marker must survive
    // the refusal.
    EXPECT_EQ(track->GetClip(3, &out), E_INVALIDARG);
    EXPECT_EQ(out, untouched);

    // A clip of another service is not one of this timeline's.
    ComPtr<IEditService> other;
    ASSERT_EQ(EngCreateEditService(other.Put()), S_OK);
    ComPtr<ITimeline> foreign;
    other->GetTimeline(foreign.Put());
    // The clip is free and the position valid, so E_INVALIDARG comes from the clip belonging to
    // another service. A clip that is merely taken would give E_FAIL.
    EXPECT_EQ(Track(foreign.Get(), 4)->InsertClip(clips[3].Get(), 0), E_INVALIDARG);

    EXPECT_EQ(track->RemoveClip(clips[0].Get()), S_OK);
    EXPECT_EQ(order(), (std::vector<IClip*>{clips[1].Get(), clips[2].Get()}));
    // Track 5 refused this same clip while it was still in track 4, so removal is what frees it.
    EXPECT_EQ(Track(timeline.Get(), 5)->InsertClip(clips[0].Get(), 0), S_OK) << "removed: free";
}

TEST_F(EditEngineTest, LengthIsTheEndOfTheLastActiveClip) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<IClip> early = CaptionClip();
    ComPtr<IClip> late = CaptionClip();
    Track(timeline.Get(), 4)->InsertClip(early.Get(), 1000);
    Track(timeline.Get(), 5)->InsertClip(late.Get(), 3000);
    // Trim-in shortens the clip from the front without moving its position, so its end falls from
    // 7000 to 6500.
    late->SetTrimIn(500);
    LONGLONG length = 0;
    timeline->GetLength(&length);
    EXPECT_EQ(length, 3000 + 4000 - 500);
    EXPECT_EQ(late->SetActive(0), S_OK);
    timeline->GetLength(&length);
    // With the late clip inactive, the early one decides the length: 1000 + 4000 = 5000.
    EXPECT_EQ(length, 1000 + 4000);
    // The flag takes 0 here but not 2, so it is not read as a plain nonzero test.
    EXPECT_EQ(late->SetActive(2), E_INVALIDARG);
    EXPECT_EQ(early->SetActive(0), S_OK);
    timeline->GetLength(&length);
    EXPECT_EQ(length, 0);
}

TEST_F(EditEngineTest, CloneCarriesEverySettingWithItsOwnCaptionAndIsInNoTrack) {
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, SoundFile("tone.wav", 2000));
    // The values set from here on differ from those of a new clip, such as volume 35 against 100,
    // so a clone that merely started afresh would fail the checks.
    clip->SetIntAttribute(u"Default", 1);
    clip->SetIntAttribute(u"ID", 4);
    clip->SetTrimOut(1500);
    clip->SetTrimIn(200);
    clip->SetActive(0);
    ComPtr<IAudioClipProcessor> audio =
        QueryAs<IAudioClipProcessor>(clip.Get(), IID_IAudioClipProcessor);
    audio->SetVolume(35);
    audio->SetFades(1000, 250);
    ComPtr<ITimeline> timeline = NewTimeline();
    // The original is placed in a track before cloning, which lets the test see whether that
    // membership is copied along.
    Track(timeline.Get(), 7)->InsertClip(clip.Get(), 0);

    ComPtr<IClip> copy;
    ASSERT_EQ(clip->Clone(copy.Put()), S_OK);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), clip.Get());
    INT value = 0;
    copy->GetIntAttribute(u"ID", &value);
    EXPECT_EQ(value, 4);
    LONGLONG in = 0, out = 0;
    copy->GetTrimIn(&in);
    copy->GetTrimOut(&out);
    EXPECT_EQ(std::make_pair(in, out), std::make_pair(LONGLONG{200}, LONGLONG{1500}));
    INT volume = 0, fadeIn = 0, fadeOut = 0;
    ComPtr<IAudioClipProcessor> copied =
        QueryAs<IAudioClipProcessor>(copy.Get(), IID_IAudioClipProcessor);
    copied->GetVolume(&volume);
    copied->GetFades(&fadeIn, &fadeOut);
    EXPECT_EQ(std::make_tuple(volume, fadeIn, fadeOut), std::make_tuple(35, 1000, 250));
    // The original still sits in track 7. The copy could not be inserted here if the clone had
    // taken over its place in a track.
    EXPECT_EQ(Track(timeline.Get(), 6)->InsertClip(copy.Get(), 0), S_OK) << "in no track";
    LONGLONG length = -1;
    timeline->GetLength(&length);
    // Both clips are now in tracks, and an active one would give 1500 - 200 = 1300. A length of 0
    // shows that the copy took over the inactive state.
    EXPECT_EQ(length, 0) << "inactive, as the original";

    ComPtr<IClip> title = CaptionClip();
    ComPtr<IClip> titleCopy;
    ASSERT_EQ(title->Clone(titleCopy.Put()), S_OK);
    ComPtr<IMoxResource> own, copiedOwn;
    title->GetResource(own.Put());
    titleCopy->GetResource(copiedOwn.Put());
    // Two captions sharing one resource object would change together, so the clone must have its
    // own.
    EXPECT_NE(own.Get(), copiedOwn.Get());
}

}  // namespace
}  // namespace enginortest
