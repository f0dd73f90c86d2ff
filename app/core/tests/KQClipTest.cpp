// The clip wrappers over a shipped theme's project: item queries, the thumbnail requests, marks,
// the caption's blank-and-restore with its messages, the music and an item's sound.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ProjectFixture.h"
#include "core/KQProj.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

namespace {

using coretest::ProjectFixture;

// The main form, counting the project-changed messages it receives.
class TCountingForm : public TForm {
public:
    using TForm::TForm;
    int changes = 0;

protected:
    // Counts the message and still passes it on, so the form handles it as usual.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_PROJECTCHANGED) ++changes;
        TForm::WndProc(message);
    }
};

// Opens theme projects through the fixture and finds items on their storyboard. The finders give a
// new wrapper owned by the caller, or null, so a test has to check the pointer before using it.
class KQClipTest : public ProjectFixture {
protected:
    // A theme project with the photo added; the item of the photo.
    std::unique_ptr<TKQClip> PhotoItem(TKQProj& project, const QString& photo) {
        // The photo is inserted at the closing index and then looked up by its source file, so
        // callers don't depend on where it ended up.
        ComPtr<TAddClipsParams> list(new TAddClipsParams({photo}));
        EXPECT_TRUE(project.AddMediaFiles(list.Get(), project.GetClosingIndex()));
        return PhotoItemOf(project, photo);
    }
    // Each call makes another wrapper, which lets a test see whether a state belongs to the item
    // or just to one wrapper.
    static std::unique_ptr<TKQClip> PhotoItemOf(TKQProj& project, const QString& photo) {
        for (int index = 0; index < project.GetClipCount(); ++index)
            if (auto clip = project.GetClip(index); clip->GetSourceFile() == photo) return clip;
        ADD_FAILURE() << "the photo is not on the storyboard";
        return {};
    }
    // The first item with a caption that has titles.
    static std::unique_ptr<TKQClip> CaptionItem(TKQProj& project) {
        // CaptionPart is null for items that aren't captions, so it is tested before the titles
        // are counted. Nothing found is no failure here; the caller asserts it.
        for (int index = 0; index < project.GetClipCount(); ++index) {
            auto clip = project.GetClip(index);
            if (clip->CaptionPart() && clip->CaptionPart()->GetTitleCount() > 0) return clip;
        }
        return {};
    }
    TCountingForm* MainForm() {
        TCountingForm* form = nullptr;
        Application->CreateForm(form);
        return form;
    }
    // The messages are posted, not sent, so they have to be pumped before the count is right. The
    // count runs on from the form's creation and is never reset.
    int Changes(TCountingForm* form) {
        Application->ProcessMessages();
        return form->changes;
    }
};

TEST_F(KQClipTest, APhotoItemAnswersFromItsItemAndEngineClip) {
    const auto project = ThemeProject();
    const QString photo = Photo("photo.png");
    const auto clip = PhotoItem(*project, photo);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetMediaType(), CLIP_PICTURE);
    EXPECT_EQ(clip->GetGroupType(), GROUP_REPLACEABLE);
    EXPECT_GT(clip->GetSlotLength(), 0);
    EXPECT_GE(clip->GetPreviewTime(), 0);
    const LONGLONG duration = clip->GetDuration();
    EXPECT_GT(duration, 0);
    // Moving the trim after the first GetDuration shows that the wrapper keeps the value it read;
    // a later change in the engine doesn't reach it.
    clip->EngineClip()->SetTrimOut(duration + 1000);
    EXPECT_EQ(clip->GetDuration(), duration) << "the duration is read once";
    EXPECT_EQ(clip->AudioPart(), nullptr);
    EXPECT_TRUE(clip->RefreshClip());
    // Going back to true after false shows that a mark can be cleared and set again. It is stored
    // with the item, since another wrapper sees it as well.
    for (bool marked : {true, false, true}) {
        clip->SetMarked(marked);
        EXPECT_EQ(clip->IsMarked(), marked);
        EXPECT_EQ(PhotoItemOf(*project, photo)->IsMarked(), marked)
            << "a fresh wrapper of the same item";
    }
}

// The handler's argument tells the two kinds of request apart: false when GetThumbnail finds
// nothing current, true when RefreshThumbnail declares the stored one outdated.
TEST(KQClip, AMissingThumbnailIsAskedForAndARefreshShowsTheOldOneUntilTheNewOneArrives) {
    TKQClip clip(nullptr);
    std::vector<bool> asked;
    EXPECT_EQ(clip.GetThumbnail(), nullptr) << "nobody to ask";
    clip.OnThumbnailWanted = [&](bool outdated) { asked.push_back(outdated); };
    EXPECT_EQ(clip.GetThumbnail(), nullptr);
    EXPECT_EQ(asked, std::vector<bool>{false});

    auto stored = std::make_unique<TBitmap>();
    // The clip takes over the bitmap; the plain pointer is kept only to recognize it later.
    TBitmap* thumbnail = stored.get();
    clip.SetThumbnail(std::move(stored));
    EXPECT_EQ(clip.GetThumbnail(), thumbnail);
    EXPECT_EQ(asked.size(), 1u) << "a stored thumbnail is not asked for";

    clip.RefreshThumbnail();
    EXPECT_TRUE(clip.ThumbnailOutdated());
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EXPECT_EQ(clip.GetThumbnail(), thumbnail) << "shown until the new one arrives";
    EXPECT_EQ(asked, (std::vector<bool>{false, true, false})) << "and asked for again meanwhile";
    // Taking an outdated thumbnail gives null and also ends the outdated state, so the next
    // RefreshThumbnail starts afresh.
    EXPECT_EQ(clip.TakeThumbnail(), nullptr) << "an old one is not handed over";
    EXPECT_FALSE(clip.ThumbnailOutdated());

    clip.RefreshThumbnail();
    // A new bitmap clears the outdated mark, so this one can be taken. Taking it moves ownership
    // out and leaves the clip without a thumbnail.
    clip.SetThumbnail(std::make_unique<TBitmap>());
    EXPECT_FALSE(clip.ThumbnailOutdated());
    EXPECT_NE(clip.TakeThumbnail(), nullptr);
    EXPECT_EQ(clip.Thumbnail(), nullptr);
}

// Each wrapper must bear a null item and answer with fixed values. They differ by type: a sound
// without a clip has volume 100, music without one has 0.
TEST_F(KQClipTest, AWrapperOverNothingAnswersItsDefaults) {
    TKQClip clip(nullptr);
    EXPECT_EQ(clip.GetMediaType(), CLIP_PICTURE);
    EXPECT_TRUE(clip.GetSourceFile().isEmpty());
    EXPECT_EQ(clip.GetSlotLength(), 0);
    EXPECT_EQ(clip.GetPreviewTime(), 0);
    EXPECT_EQ(clip.GetDuration(), 0);
    EXPECT_FALSE(clip.IsMarked());
    EXPECT_FALSE(clip.RefreshClip());
    EXPECT_EQ(clip.AudioPart(), nullptr);
    EXPECT_EQ(clip.CaptionPart(), nullptr);

    TCaptionClip caption(nullptr);
    EXPECT_EQ(caption.GetTitleCount(), 0);
    EXPECT_TRUE(caption.AllTextsEmpty());
    TAudioClip sound(nullptr);
    EXPECT_EQ(sound.GetVolume(), 100);
    EXPECT_FALSE(sound.GetStream());
    TCaptionTitle title(nullptr);
    EXPECT_FALSE(title.HasTitle());
    EXPECT_TRUE(title.GetText().isEmpty());
    TBkAudioClip music(nullptr, nullptr);
    EXPECT_EQ(music.GetVolume(), 0);
    EXPECT_TRUE(music.GetMusicFile().isEmpty());
    EXPECT_FALSE(music.SetMusicFile("/x.mp3"));
    // Nothing to compare afterwards; the call just has to do nothing when there is no music.
    music.SetVolume(30);
}

// BlankTexts saves the texts only if none are saved yet. Otherwise the second call would save the
// empty ones over the real ones, and RestoreTexts would bring back nothing.
TEST_F(KQClipTest, BlankingTwiceKeepsTheFirstTextsAndRestoringBringsThemBackUnmarked) {
    // The form is made before any text changes, so that it is there to receive the messages.
    TCountingForm* form = MainForm();
    const auto project = ThemeProject();
    const auto clip = CaptionItem(*project);
    ASSERT_TRUE(clip) << "the theme has captions with titles";
    EXPECT_EQ(clip->GetMediaType(), CLIP_CAPTION);
    EXPECT_FALSE(clip->RefreshClip()) << "a caption has no picture processor";
    TCaptionClip* caption = clip->CaptionPart();
    QStringList texts;
    for (int index = 0; index < caption->GetTitleCount(); ++index)
        texts << caption->GetTitle(index)->GetText();
    ASSERT_FALSE(caption->AllTextsEmpty());

    // Texts hidden for a while and put back are no change of the project.
    caption->BlankTexts();
    EXPECT_TRUE(caption->AllTextsEmpty());
    caption->BlankTexts();
    caption->RestoreTexts();
    for (int index = 0; index < caption->GetTitleCount(); ++index)
        EXPECT_EQ(caption->GetTitle(index)->GetText(), texts[index]);
    EXPECT_EQ(Changes(form), 0);
    caption->GetTitle(0)->SetText("edited");
    EXPECT_EQ(Changes(form), 1) << "an edited text posts";
    caption->GetTitle(0)->SetText("edited");
    EXPECT_EQ(Changes(form), 1) << "an equal text posts nothing";
    // The first restore used up the saved texts, so this one does nothing; if they were still kept
    // it would overwrite the edit.
    caption->RestoreTexts();
    EXPECT_EQ(caption->GetTitle(0)->GetText(), "edited") << "nothing saved any more";
    EXPECT_FALSE(caption->HasSavedTexts());
}

TEST_F(KQClipTest, AnEqualMusicVolumeLeavesTheProjectUnmodified) {
    const auto project = ThemeProject();
    // Saving gives an unmodified project to start from, so the checks below see only what the
    // volume calls do.
    ASSERT_TRUE(project->SaveToFile(Scratch("music.vxp")));
    TBkAudioClip* music = project->BkAudio();
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->GetMusicFile().isEmpty());
    const INT volume = music->GetVolume();
    music->SetVolume(volume);
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(Posts(), 0);
    // Picks a volume that surely differs from the current one: 50 if it is 40, otherwise 40.
    music->SetVolume(volume == 40 ? 50 : 40);
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(music->GetVolume(), volume == 40 ? 50 : 40);
}

// A picture can't serve as music, so SetMusicFile returns false and must leave file name and
// modified state alone.
TEST_F(KQClipTest, ARefusedMusicFileChangesNothingAndTheThemesMusicComesBack) {
    const auto project = ThemeProject();
    ASSERT_TRUE(project->SaveToFile(Scratch("music.vxp")));
    TBkAudioClip* music = project->BkAudio();
    ASSERT_NE(music, nullptr);
    const QString themeMusic = music->GetMusicFile();
    const QString notSound = Photo("still.png");
    EXPECT_FALSE(music->SetMusicFile(notSound));
    EXPECT_FALSE(project->IsModified());
    EXPECT_EQ(music->GetMusicFile(), themeMusic);
    // RestoreDefault counts as a change even though the theme's music is already in place. The
    // single post at the end is therefore its own, and the refused file posted none.
    EXPECT_TRUE(music->RestoreDefault());
    EXPECT_TRUE(project->IsModified());
    EXPECT_EQ(music->GetMusicFile(), themeMusic);
    EXPECT_EQ(Posts(), 1);
}

TEST_F(KQClipTest, ASoundClipGivesItsStreamVolumeAndTrims) {
    const auto project = ThemeProject();
    ComPtr<ITimeline> timeline;
    ComPtr<ITrackList> audio;
    ComPtr<ITrack> track;
    ComPtr<IClip> piece;
    // Each step needs the pointer from the one before, so the chain stops at the first failure
    // instead of calling through null.
    ASSERT_EQ(ProjectBridge()->GetTimeline(timeline.Put()), S_OK);
    ASSERT_EQ(timeline->GetAudioTracks(audio.Put()), S_OK);
    ASSERT_EQ(audio->GetTrack(1, track.Put()), S_OK);
    ASSERT_EQ(track->GetClip(0, piece.Put()), S_OK);
    TAudioClip sound(piece.Get());
    EXPECT_GT(sound.SourceLength(), 0);
    sound.SetVolume(35);
    EXPECT_EQ(sound.GetVolume(), 35);
    sound.SetTrimIn(100);
    sound.SetTrimOut(sound.SourceLength());
    LONGLONG trimIn = 0, trimOut = 0;
    // The trims are read back from the engine's clip itself, which shows that the wrapper passes
    // them on and doesn't just remember them.
    piece->GetTrimIn(&trimIn);
    piece->GetTrimOut(&trimOut);
    EXPECT_EQ(trimIn, 100);
    EXPECT_EQ(trimOut, sound.SourceLength());
    const ComPtr<IMediaStream> stream = sound.GetStream();
    ASSERT_TRUE(stream);
    EXPECT_DOUBLE_EQ(stream->Position(), 0.0);
}

}  // namespace
