// Fitting the background music to the project's length.
#include "BkAudioClipObj.h"
#include "HubrixFixture.h"
#include "TestMedia.h"

namespace hubrixtest {
namespace {

// Gives the music object project lengths and compares what it lays on the music track: position,
// trims and fades of the pieces in order. The table cases share one parametrised test, which
// applies a case's lengths in turn and looks at the track after the last. The single tests below
// cover a fresh music object, a source too short to repeat, an emptied track and the volume of
// pieces added later.
struct Piece {
    LONGLONG position;
    LONGLONG trimIn;
    LONGLONG trimOut;
    INT fadeIn;
    INT fadeOut;
    bool operator==(const Piece&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Piece& p) {
    return out << "[at " << p.position << ", " << p.trimIn << ".." << p.trimOut << ", fades "
               << p.fadeIn << "/" << p.fadeOut << "]";
}

std::vector<Piece> Pieces(ITrack* track) {
    std::vector<Piece> pieces;
    for (const ComPtr<IClip>& clip : ClipsOf(track)) {
        // Starts zeroed, so a clip that offers no IAudioClipProcessor is listed with fades of 0.
        Piece piece{};
        track->GetClipTime(clip.Get(), &piece.position);
        piece.trimIn = TrimIn(clip.Get());
        piece.trimOut = TrimOut(clip.Get());
        ComPtr<IAudioClipProcessor> sound;
        clip->QueryInterface(IID_IAudioClipProcessor, sound.PutVoid());
        if (sound) sound->GetFades(&piece.fadeIn, &piece.fadeOut);
        pieces.push_back(piece);
    }
    return pieces;
}

struct FitCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    std::vector<LONGLONG> lengths;  // given one after the other
    std::vector<Piece> pieces;
};

class FitToLengthTest : public HubrixTest, public ::testing::WithParamInterface<FitCase> {};

// The theme's music plays 6000 ms.
TEST_P(FitToLengthTest, MusicIsRepeatedAndTrimmedToTheLength) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    ComPtr<IKQBkAudioClip> music;
    ASSERT_EQ(m_hubrix->GetBkAudioClip(music.Put()), S_OK);
    for (LONGLONG length : GetParam().lengths) EXPECT_EQ(music->FitToLength(length), S_OK);
    EXPECT_EQ(Pieces(Track(kMusicTrack).Get()), GetParam().pieces);
}

// Full pieces of 6000 are laid end to end and the last is cut to what remains: 15000 gives 6000 +
// 6000 + 3000. A piece on its own fades 1000 at both ends; in a row the first has no fade in, a
// middle one no fade out, and the last has both. A length of 0 keeps one piece of no length, and
// -1 fits to the length given before.
INSTANTIATE_TEST_SUITE_P(
    Lengths, FitToLengthTest,
    ::testing::Values(
        FitCase{"MusicLongerThanProject", {4000}, {{0, 0, 4000, 1000, 1000}}},
        FitCase{"ProjectTwoAndAHalfTimesTheMusic",
                {15000},
                {{0, 0, 6000, 0, 1000}, {6000, 0, 6000, 1000, 0}, {12000, 0, 3000, 1000, 1000}}},
        FitCase{"ExactlyTwice", {12000}, {{0, 0, 6000, 0, 1000}, {6000, 0, 6000, 1000, 1000}}},
        FitCase{"ExactlyOnce", {6000}, {{0, 0, 6000, 1000, 1000}}},
        FitCase{"Nothing", {0}, {{0, 0, 0, 1000, 1000}}},
        FitCase{"StoredLengthAgain",
                {15000, -1},
                {{0, 0, 6000, 0, 1000}, {6000, 0, 6000, 1000, 0}, {12000, 0, 3000, 1000, 1000}}},
        FitCase{"ShrunkFromThreePieces", {15000, 4000}, {{0, 0, 4000, 1000, 1000}}},
        FitCase{"ShrunkFromThreeToTwo",
                {15000, 7000},
                {{0, 0, 6000, 0, 1000}, {6000, 0, 1000, 1000, 1000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HubrixTest, NewMusicObjectFitsTheStoredLengthOfNothing) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    // Built by hand so that it has been given no length yet; -1 then falls back to 0 and leaves a
    // single empty piece.
    ComPtr<CKQBkAudioClipObj> music(
        new CKQBkAudioClipObj(Project().defaultMusic.Get(), Track(kMusicTrack).Get(),
                              Track(kSecondMusicTrack).Get(), m_hubrix->Service()));
    EXPECT_EQ(music->FitToLength(-1), S_OK);
    EXPECT_EQ(Pieces(Track(kMusicTrack).Get()), (std::vector<Piece>{{0, 0, 0, 1000, 1000}}));
}

// Music whose source lasts less than a millisecond cannot be repeated: only the first piece stays.
TEST_F(HubrixTest, MusicWithoutLengthKeepsOnePiece) {
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    testmedia::SoundSpec spec;
    spec.channels = 1;
    spec.rate = 8000;
    // One sample at 8000 a second lasts an eighth of a millisecond, which comes out as 0 in whole
    // milliseconds. The file is replaced after WriteTheme has written the theme and before it is
    // opened.
    spec.samples = 1;
    ASSERT_EQ(testmedia::WriteSound((ThemeFolder("Standard") / "Music.wav").string(), spec), "");
    ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
    LONGLONG sourceLength = -1;
    Project().defaultMusic->GetSourceLength(&sourceLength);
    ASSERT_EQ(sourceLength, 0);
    ComPtr<IKQBkAudioClip> music;
    m_hubrix->GetBkAudioClip(music.Put());
    EXPECT_EQ(music->FitToLength(5000), S_OK);
    // Pieces of length 0 would never fill the 5000 asked for. The one that stays has the fades of
    // the first in a row, not those of a piece on its own.
    EXPECT_EQ(Pieces(Track(kMusicTrack).Get()), (std::vector<Piece>{{0, 0, 0, 0, 1000}}));
}

TEST_F(HubrixTest, EmptiedMusicTrackGetsTheDefaultMusicBack) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    for (const ComPtr<IClip>& clip : ClipsOf(Track(kMusicTrack).Get()))
        Track(kMusicTrack)->RemoveClip(clip.Get());
    ComPtr<IKQBkAudioClip> music;
    m_hubrix->GetBkAudioClip(music.Put());
    BYTE isDefault = 1;
    EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
    EXPECT_EQ(isDefault, 0);
    // An empty track does not count as default music; fitting it to a length puts the default
    // music back, here cut from 6000 to 5000.
    EXPECT_EQ(music->FitToLength(5000), S_OK);
    EXPECT_EQ(Pieces(Track(kMusicTrack).Get()), (std::vector<Piece>{{0, 0, 5000, 1000, 1000}}));
    EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
    EXPECT_EQ(isDefault, 1);
}

TEST_F(HubrixTest, VolumeGoesToEveryMusicClip) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    ComPtr<IKQBkAudioClip> music;
    m_hubrix->GetBkAudioClip(music.Put());
    EXPECT_EQ(music->FitToLength(15000), S_OK);
    EXPECT_EQ(music->SetVolume(40), S_OK);
    for (const ComPtr<IClip>& clip : ClipsOf(Track(kMusicTrack).Get())) {
        ComPtr<IAudioClipProcessor> sound;
        clip->QueryInterface(IID_IAudioClipProcessor, sound.PutVoid());
        INT volume = 0;
        sound->GetVolume(&volume);
        EXPECT_EQ(volume, 40);
    }
    INT volume = 0;
    EXPECT_EQ(music->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, 40);
    // A new layout keeps the volume on the pieces it adds.
    EXPECT_EQ(music->FitToLength(20000), S_OK);
    // 20000 needs a fourth piece, 3 * 6000 + 2000, which must come with the volume set before it
    // existed.
    for (const ComPtr<IClip>& clip : ClipsOf(Track(kMusicTrack).Get())) {
        ComPtr<IAudioClipProcessor> sound;
        clip->QueryInterface(IID_IAudioClipProcessor, sound.PutVoid());
        sound->GetVolume(&volume);
        EXPECT_EQ(volume, 40);
    }
    // Asking for an interface the object lacks answers E_FAIL and leaves the result null; a null
    // place for the result answers E_FAIL too.
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(music->QueryInterface(IID_IKQClip, unknown.PutVoid()), E_FAIL);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(music->QueryInterface(IID_IKQBkAudioClip, nullptr), E_FAIL);
}

}  // namespace
}  // namespace hubrixtest
