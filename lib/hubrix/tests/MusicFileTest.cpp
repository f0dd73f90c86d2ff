// Choosing the music file, going back to the template's music and refusing files without sound.
#include "HubrixFixture.h"
#include "MediaryFixtures.h"
#include "TestMedia.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {
namespace {

using testsupport::WidePath;
using testsupport::WriteFileBytes;

// Writes themes and short sound files into the scratch folder, opens a theme and drives the
// background music through the object that GetBkAudioClip hands out. The checks go two ways: the
// music object's own answers (file, default flag, volume) and the clips that lie on the music
// track, which Spans boils down to position and played length. Where a call must leave the music
// alone, clip pointers from before and after it are compared. The theme has to be open before the
// music object is asked for, and after a change of theme it is asked for again.
struct Span {
    LONGLONG position;
    LONGLONG length;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& span) {
    return out << "[" << span.position << " +" << span.length << "]";
}

// A clip's played length is its trim out less its trim in, not the length of its source: a song of
// 2500 ms trimmed to 0..1000 and placed at 5000 gives {5000, 1000}.
std::vector<Span> Spans(ITrack* track) {
    std::vector<Span> spans;
    for (const ComPtr<IClip>& clip : ClipsOf(track)) {
        Span span{0, TrimOut(clip.Get()) - TrimIn(clip.Get())};
        track->GetClipTime(clip.Get(), &span.position);
        spans.push_back(span);
    }
    return spans;
}

Theme ThemeWithoutMusic() {
    Theme theme = StandardTheme();
    std::erase_if(theme.clips, [](const ThemeClip& clip) { return clip.kind == CLIP_SOUND; });
    return theme;
}

class MusicFileTest : public HubrixTest {
protected:
    // The folder name is fixed, so tests find the theme's own music under ThemeFolder("Theme").
    // The checks are EXPECT because the ASSERT macros return without a value and do not compile in
    // a function that returns one.
    ComPtr<IKQBkAudioClip> OpenMusic(const Theme& theme) {
        EXPECT_EQ(m_hubrix->OpenTemplate(WriteTheme(theme, "Theme").Get()), S_OK);
        ComPtr<IKQBkAudioClip> music;
        EXPECT_EQ(m_hubrix->GetBkAudioClip(music.Put()), S_OK);
        return music;
    }

    fs::path Song(const std::string& name, int milliseconds) {
        const fs::path file = m_scratch / name;
        testmedia::SoundSpec spec;
        spec.channels = 1;
        spec.rate = 8000;
        spec.samples = spec.rate * milliseconds / 1000;
        EXPECT_EQ(testmedia::WriteSound(file.string(), spec), "");
        return file;
    }

    std::u16string MusicFile(IKQBkAudioClip* music) {
        Bstr path;
        EXPECT_EQ(music->GetMusicFile(path.Put()), S_OK);
        return path.Text();
    }

    BYTE IsDefault(IKQBkAudioClip* music) {
        // Starts as neither 0 nor 1, so a call that succeeds without writing the flag fails the
        // caller's comparison.
        BYTE isDefault = 0xFF;
        EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
        return isDefault;
    }
};

// The project of the opening and closing items plays 6000 ms.
TEST_F(MusicFileTest, ChosenMusicAndTheDefaultAgainFitTheProject) {
    ComPtr<IKQBkAudioClip> music = OpenMusic(StandardTheme());
    EXPECT_EQ(MusicFile(music.Get()), WidePath(ThemeFolder("Theme") / "Music.wav"));
    EXPECT_EQ(IsDefault(music.Get()), 1);

    const fs::path song = Song("song.wav", 2500);
    ASSERT_EQ(music->SetMusicFile(WidePath(song).c_str()), S_OK);
    EXPECT_EQ(MusicFile(music.Get()), WidePath(song));
    EXPECT_EQ(IsDefault(music.Get()), 0);
    // The song repeats from its start until the 6000 ms are full: 2500 + 2500 leaves 1000, so the
    // third piece is cut there.
    EXPECT_EQ(Spans(Track(kMusicTrack).Get()),
              (std::vector<Span>{{0, 2500}, {2500, 2500}, {5000, 1000}}));

    EXPECT_EQ(music->RestoreDefault(), S_OK);
    EXPECT_EQ(IsDefault(music.Get()), 1);
    EXPECT_EQ(MusicFile(music.Get()), WidePath(ThemeFolder("Theme") / "Music.wav"));
    EXPECT_EQ(Spans(Track(kMusicTrack).Get()), (std::vector<Span>{{0, 6000}}));
    // Holding references keeps the old clips alive, so a newly made clip cannot turn up at the
    // same address and pass for the old one.
    const std::vector<ComPtr<IClip>> before = ClipsOf(Track(kMusicTrack).Get());
    EXPECT_EQ(music->RestoreDefault(), S_OK);
    EXPECT_EQ(ClipsOf(Track(kMusicTrack).Get())[0].Get(), before[0].Get())
        << "the default music stays as it is";
}

TEST_F(MusicFileTest, FilesWithoutSoundAreRefusedAndTheMusicStays) {
    ComPtr<IKQBkAudioClip> music = OpenMusic(StandardTheme());
    const fs::path garbage = m_scratch / "garbage.wav";
    WriteFileBytes(garbage, "RIFF? no");
    const fs::path picture = m_scratch / "picture.png";
    mediarytest::WriteSolidPicture(picture, 32, 18, {1, 2, 3, 255});
    const std::vector<ComPtr<IClip>> before = ClipsOf(Track(kMusicTrack).Get());
    // The three fail in different ways: bytes that are no sound, a real picture, and no file at
    // all. After each the track must start with the same clip object, not an equal new one.
    for (const fs::path& file : {garbage, picture, m_scratch / "absent.wav"}) {
        EXPECT_EQ(music->SetMusicFile(WidePath(file).c_str()), E_FAIL) << file;
        const std::vector<ComPtr<IClip>> after = ClipsOf(Track(kMusicTrack).Get());
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[0].Get(), before[0].Get());
    }
    EXPECT_EQ(music->SetMusicFile(nullptr), E_FAIL);
    EXPECT_EQ(IsDefault(music.Get()), 1);
}

TEST_F(MusicFileTest, WithoutDefaultMusicTheChosenMusicStays) {
    ComPtr<IKQBkAudioClip> music = OpenMusic(ThemeWithoutMusic());
    // A junk pointer shows that the failing call clears its result. It is held in a plain BSTR,
    // which frees nothing should the junk stay.
    BSTR path = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(music->GetMusicFile(&path), E_FAIL) << "no music";
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(music->RestoreDefault(), S_FALSE);
    EXPECT_TRUE(ClipsOf(Track(kMusicTrack).Get()).empty());

    const fs::path song = Song("song.wav", 10000);
    ASSERT_EQ(music->SetMusicFile(WidePath(song).c_str()), S_OK);
    EXPECT_EQ(Spans(Track(kMusicTrack).Get()), (std::vector<Span>{{0, 6000}}))
        << "laid out over the project's length, not over the empty track's";
    EXPECT_EQ(music->RestoreDefault(), S_FALSE);
    EXPECT_EQ(MusicFile(music.Get()), WidePath(song));
}

// A change of theme keeps the music the user chose and plays the new theme's music in place of
// the old theme's (or of none).
TEST_F(MusicFileTest, AThemeChangeKeepsOnlyTheMusicTheUserChose) {
    struct Case {
        const char* name;
        bool oldHasMusic;
        bool userChoosesSong;
        bool newHasMusic;
        const char* expected;  // "song", "new" (the new theme's music) or "none"
    };
    const Case cases[] = {
        {"user's music", true, true, true, "song"},
        {"user's music, new theme without", true, true, false, "song"},
        {"old theme's music", true, false, true, "new"},
        {"old theme's music, new theme without", true, false, false, "none"},
        {"no music", false, false, true, "new"},
    };
    const fs::path song = Song("song.wav", 2500);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One digit completes the 12 digits of the GUID's last group, which holds for up to nine
        // cases. The digit before it, 2 or 1, keeps the old and the new theme apart, as the folder
        // names do.
        const std::string suffix = std::to_string(++number);
        Theme first = c.oldHasMusic ? StandardTheme() : ThemeWithoutMusic();
        first.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E2" + suffix + "}";
        ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(first, "Old" + suffix).Get()), S_OK);
        ComPtr<IKQBkAudioClip> old;
        ASSERT_EQ(m_hubrix->GetBkAudioClip(old.Put()), S_OK);
        if (c.userChoosesSong) {
            ASSERT_EQ(old->SetMusicFile(WidePath(song).c_str()), S_OK);
            ASSERT_EQ(old->SetVolume(30), S_OK);
        }
        Theme other = c.newHasMusic ? StandardTheme() : ThemeWithoutMusic();
        other.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E1" + suffix + "}";
        ASSERT_EQ(m_hubrix->ChangeTemplate(WriteTheme(other, "New" + suffix).Get()), S_OK);

        ComPtr<IKQBkAudioClip> music;
        ASSERT_EQ(m_hubrix->GetBkAudioClip(music.Put()), S_OK);
        const std::string expected = c.expected;
        // With no music there is no file, flag or volume to compare, so this case ends at the
        // empty track.
        if (expected == "none") {
            EXPECT_TRUE(ClipsOf(Track(kMusicTrack).Get()).empty());
            continue;
        }
        const fs::path file = expected == "song" ? song : ThemeFolder("New" + suffix) / "Music.wav";
        EXPECT_EQ(MusicFile(music.Get()), WidePath(file));
        EXPECT_EQ(IsDefault(music.Get()), expected == "new" ? 1 : 0);
        INT volume = -1;
        music->GetVolume(&volume);
        if (expected == "song") {
            EXPECT_EQ(volume, 30) << "its volume goes along";
        }
        const std::vector<Span> spans = Spans(Track(kMusicTrack).Get());
        ASSERT_FALSE(spans.empty());
        // Comparing the end of the last piece suits both kinds of music: the song ends with 5000 +
        // 1000, the theme's music with 0 + 6000.
        EXPECT_EQ(spans.back().position + spans.back().length, 6000)
            << "laid out over the new project";
    }
}

}  // namespace
}  // namespace hubrixtest
