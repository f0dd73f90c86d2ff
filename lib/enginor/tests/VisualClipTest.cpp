// Picture and video clips: their sub-pictures, processors, effects and captions, their clones and
// their place in timeline files, and the documented template loaded as the project bridge loads
// it. They need the sub-picture library behind the resource library root.
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "EngineFixture.h"
#include "base/com/Bstr.h"
#include "glyphos/TitleInterfaces.h"
#include "overlet/OverletInterfaces.h"
#include "testsupport/QueryAs.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

// The text of title 0 of a caption's first title item.
std::u16string FirstTitleText(ICaptionResource* caption) {
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;
    // GetTitle reports success as 1, not S_OK, so it is compared with 1 and not passed to FAILED.
    // The tests run left to right, and each call needs the pointer the one before it filled. On
    // failure the caller gets a marker text, which shows up in a comparison, and not a null
    // dereference.
    if (FAILED(caption->GetFirstTitleItem(item.Put())) ||
        FAILED(item->GetTitleManager(titles.Put())) || titles->GetTitle(0, &title) != 1)
        return u"(none)";
    // The return type makes a std::u16string here, while item and titles still hold their objects.
    return title->GetText();
}

// The ASSERT macros need a void function, and they leave only this helper: after a failure here
// the calling test runs on with the title unchanged.
void SetFirstTitleText(ICaptionResource* caption, const std::u16string& text) {
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;
    ASSERT_EQ(caption->GetFirstTitleItem(item.Put()), S_OK);
    ASSERT_EQ(item->GetTitleManager(titles.Put()), S_OK);
    ASSERT_EQ(titles->GetTitle(0, &title), 1);
    title->SetText(text.c_str());
}

class VisualClipTest : public EditEngineTest {
protected:
    void SetUp() override {
        EditEngineTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests below can use
        // sub-pictures without checking again.
        ASSERT_TRUE(SubPicturesAvailable()) << "the root made no sub-picture manager";
    }
};

TEST_F(VisualClipTest, PicturesAndVideosGetASubPictureOfTheirFile) {
    ComPtr<IClip> picture = MediaClip(CLIP_PICTURE, PictureFile("photo.png", 64, 48));
    ComPtr<IClip> video = MediaClip(CLIP_VIDEO, VideoFile("clip.mp4"));
    ComPtr<IClip> silent = MediaClip(CLIP_SOUND, VideoFile("clip.mp4"));
    // Each row gives the clip, its kind, the expected length and the expected frame width and
    // height. The clips are plain pointers, so picture and video must stay in scope for the whole
    // loop. The kind only labels failures.
    const std::tuple<IClip*, INT, LONGLONG, INT, INT> cases[] = {
        {picture.Get(), CLIP_PICTURE, 4000, 64, 48}, {video.Get(), CLIP_VIDEO, 3000, 160, 120}};
    for (const auto& [clip, kind, length, width, height] : cases) {
        ComPtr<IMoxResource> resource;
        ASSERT_EQ(clip->GetResource(resource.Put()), S_OK);
        ComPtr<ISubPicResource> subPicture =
            QueryAs<ISubPicResource>(resource.Get(), IID_ISubPicResource);
        ASSERT_TRUE(subPicture) << kind;
        double x = 0, y = 0;
        subPicture->GetSizeRatio(&x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.0, 1.0));
        LONGLONG out = 0, source = 0;
        clip->GetTrimOut(&out);
        clip->GetSourceLength(&source);
        // The trim-out point of a new clip is the full source length, give or take 50: for the
        // video, 2950 to 3050 passes.
        EXPECT_NEAR(static_cast<double>(out), static_cast<double>(length), 50) << kind;
        EXPECT_NEAR(static_cast<double>(source), static_cast<double>(length), 50) << kind;
        INT frameWidth = 0, frameHeight = 0;
        ComPtr<IVideoClipProcessor> processor =
            QueryAs<IVideoClipProcessor>(clip, IID_IVideoClipProcessor);
        ASSERT_TRUE(processor);
        processor->GetFrameSize(&frameWidth, &frameHeight);
        // With no crop and no frame size set, the processor reports the size of the source
        // picture.
        EXPECT_EQ(std::make_pair(frameWidth, frameHeight), std::make_pair(width, height));
        EXPECT_TRUE(QueryAs<IClipCaption>(clip, IID_IClipCaption));
        // The two processor interfaces exclude each other here: a picture or video clip has the
        // video one and no audio one, and the sound clip below lacks the video one even though it
        // is made from a video file.
        EXPECT_FALSE(QueryAs<IAudioClipProcessor>(clip, IID_IAudioClipProcessor));
    }
    EXPECT_FALSE(QueryAs<IVideoClipProcessor>(silent.Get(), IID_IVideoClipProcessor));
    LONGLONG out = 0;
    silent->GetTrimOut(&out);
    EXPECT_NEAR(static_cast<double>(out), 3000, 50) << "a video without sound makes a silent clip";
}

TEST_F(VisualClipTest, ThumbnailsComeFromTheFileExceptWhileATemplateLoads) {
    ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("photo.png", 64, 48));
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    // The mark is set for the engine, not for this clip, so it has to be cleared again. The check
    // in between is an EXPECT because an ASSERT would return with the mark still on.
    EngSetTemplateLoading(1);
    EXPECT_EQ(clip->GetThumbnail(&header, &bits), E_FAIL);
    EngSetTemplateLoading(0);
    // The refusal above is not remembered: the same clip gives its thumbnail as soon as the mark
    // is cleared. This one is an ASSERT because header is dereferenced next.
    ASSERT_EQ(clip->GetThumbnail(&header, &bits), S_OK);
    ASSERT_TRUE(header && bits);
    EXPECT_GT(header->biWidth, 0);
    // A bitmap's height may be negative, which means its rows run top-down, so only zero is ruled
    // out.
    EXPECT_NE(header->biHeight, 0);
    const BITMAPINFOHEADER* again = nullptr;
    EXPECT_EQ(clip->GetThumbnail(&again, &bits), S_OK);
    EXPECT_EQ(again, header) << "kept by the clip";
    EXPECT_EQ(QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor)->Refresh(), S_OK);
    EXPECT_EQ(clip->GetThumbnail(&header, &bits), S_OK) << "made again after a refresh";
    EXPECT_EQ(clip->GetThumbnail(nullptr, &bits), E_POINTER);
}

TEST_F(VisualClipTest, TheVideoProcessorKeepsWhatItIsGivenWithinItsRanges) {
    ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("photo.png", 64, 48));
    ComPtr<IVideoClipProcessor> processor =
        QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor);
    // Each row is the rectangle given and the one kept, as left, top, right, bottom on a 64 x 48
    // picture. Edges outside the picture are clamped, so -5, -1, 100, 90 becomes 0, 0, 64, 48. A
    // rectangle without width (30 to 30) or with its edges reversed (50 to 20) is kept as four
    // zeros, which is no crop.
    const std::pair<std::array<INT, 4>, std::array<INT, 4>> crops[] = {
        {{4, 2, 60, 40}, {4, 2, 60, 40}},
        {{-5, -1, 100, 90}, {0, 0, 64, 48}},
        {{30, 2, 30, 40}, {0, 0, 0, 0}},
        {{50, 10, 20, 30}, {0, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}}};
    for (const auto& [given, kept] : crops) {
        // An adjusted rectangle still returns S_OK, so a caller learns what was kept only by
        // reading it back.
        EXPECT_EQ(processor->SetCropRect(given[0], given[1], given[2], given[3]), S_OK);
        std::array<INT, 4> crop{};
        processor->GetCropRect(&crop[0], &crop[1], &crop[2], &crop[3]);
        EXPECT_EQ(crop, kept) << given[0] << " " << given[1] << " " << given[2] << " " << given[3];
    }
    INT width = 0, height = 0;
    // Without a frame size of its own the clip takes the crop's: 30 - 10 = 20 wide and 20 - 10 =
    // 10 high.
    processor->SetCropRect(10, 10, 30, 20);
    processor->GetFrameSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(20, 10)) << "the crop's size";
    EXPECT_EQ(processor->SetFrameSize(320, 180), S_OK);
    processor->GetFrameSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(320, 180));
    // A frame size needs both numbers above zero; one good number does not rescue the other.
    EXPECT_EQ(processor->SetFrameSize(-1, 180), E_INVALIDARG);
    EXPECT_EQ(processor->SetFrameSize(320, 0), E_INVALIDARG);
    // Zero for both is the exception: it drops the explicit size, and the frame follows the crop
    // again, 20 x 10.
    EXPECT_EQ(processor->SetFrameSize(0, 0), S_OK);
    processor->GetFrameSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(20, 10));

    INT flip = -1;
    EXPECT_EQ(processor->SetFlip(3), S_OK);
    // 3 is the highest flip accepted, and the refused 4 leaves the stored 3 alone.
    EXPECT_EQ(processor->SetFlip(4), E_INVALIDARG);
    processor->GetFlip(&flip);
    EXPECT_EQ(flip, 3);
    EXPECT_EQ(processor->SetRotation(90, 7, -2), S_OK);
    // The offsets 1, 1 come with a refused angle, so they must not be stored either: the read
    // below still gives 90, 7, -2.
    EXPECT_EQ(processor->SetRotation(180, 1, 1), E_INVALIDARG);
    INT angle = 0, x = 0, y = 0;
    processor->GetRotation(&angle, &x, &y);
    EXPECT_EQ(std::make_tuple(angle, x, y), std::make_tuple(90, 7, -2));
    EXPECT_EQ(processor->SetRenderMode(4), S_OK);
    EXPECT_EQ(processor->Refresh(), S_OK);
}

// The bridge hands one caption object to every photo: each clip keeps a caption of its own.
TEST_F(VisualClipTest, OneCaptionOnTwoClipsGivesTwoObjects) {
    ComPtr<ICaptionResource> shared = CaptionTemplate(0);
    ComPtr<IClip> first = MediaClip(CLIP_PICTURE, PictureFile("one.png"));
    ComPtr<IClip> second = MediaClip(CLIP_PICTURE, PictureFile("two.png"));
    ComPtr<IClipCaption> firstCaption = QueryAs<IClipCaption>(first.Get(), IID_IClipCaption);
    ComPtr<IClipCaption> secondCaption = QueryAs<IClipCaption>(second.Get(), IID_IClipCaption);
    ComPtr<ICaptionResource> none;
    // A clip without a caption answers E_FAIL and leaves the pointer empty, so callers must check
    // before they use it.
    EXPECT_EQ(firstCaption->GetCaption(none.Put()), E_FAIL);
    EXPECT_FALSE(none);
    ASSERT_EQ(firstCaption->SetCaption(shared.Get()), S_OK);
    ASSERT_EQ(secondCaption->SetCaption(shared.Get()), S_OK);
    ComPtr<ICaptionResource> a, b, again;
    firstCaption->GetCaption(a.Put());
    secondCaption->GetCaption(b.Put());
    firstCaption->GetCaption(again.Put());
    // SetCaption stores a copy: neither clip's caption is the shared object, nor are the two the
    // same. GetCaption then hands out the stored object itself, so the edit below changes the
    // first clip directly.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_NE(a.Get(), shared.Get());
    EXPECT_EQ(a.Get(), again.Get()) << "the clip's own caption, edited in place";
    // The text is taken before the edit, so the checks hold whatever wording the caption template
    // has.
    const std::u16string before = FirstTitleText(b.Get());
    SetFirstTitleText(a.Get(), u"only the first");
    EXPECT_EQ(FirstTitleText(b.Get()), before);
    EXPECT_EQ(FirstTitleText(shared.Get()), before);
    // Null removes the caption, and the clip answers as it did before one was set.
    EXPECT_EQ(firstCaption->SetCaption(nullptr), S_OK);
    EXPECT_EQ(firstCaption->GetCaption(none.Put()), E_FAIL);

    ComPtr<IEffectResource> sepia = Effect(1);
    ComPtr<IEffectResource> effect;
    EXPECT_EQ(firstCaption->GetEffect(effect.Put()), E_FAIL);
    EXPECT_EQ(firstCaption->SetEffect(sepia.Get()), S_OK);
    EXPECT_EQ(firstCaption->GetEffect(effect.Put()), S_OK);
    // Unlike a caption, an effect is kept by reference: the clip returns the very object it was
    // given.
    EXPECT_EQ(effect.Get(), sepia.Get());
    EXPECT_EQ(firstCaption->SetEffect(nullptr), S_OK);
    EXPECT_EQ(firstCaption->GetEffect(effect.Put()), E_FAIL);
    // The pointer held the effect before this failing call and is empty after it, so no stale
    // effect is left to be used by mistake.
    EXPECT_FALSE(effect);
}

TEST_F(VisualClipTest, AClonedPictureHasItsOwnSubPictureAndCaptionWithTheSameSettings) {
    ComPtr<IClip> clip = MediaClip(CLIP_PICTURE, PictureFile("photo.png", 64, 48));
    ComPtr<IVideoClipProcessor> processor =
        QueryAs<IVideoClipProcessor>(clip.Get(), IID_IVideoClipProcessor);
    processor->SetCropRect(2, 2, 40, 30);
    processor->SetRotation(270, 1, 2);
    ComPtr<IClipCaption> caption = QueryAs<IClipCaption>(clip.Get(), IID_IClipCaption);
    // The temporary caption is released at the end of this statement, as is the effect on the next
    // line, so the clip must hold what it needs by itself.
    caption->SetCaption(CaptionTemplate(0).Get());
    caption->SetEffect(Effect(2).Get());
    ComPtr<IMoxResource> resource;
    clip->GetResource(resource.Put());
    // This flip is set on the sub-picture and not through the processor's SetFlip, so it reaches
    // the copy only if the resource's own state is carried over.
    QueryAs<ISubPicResource>(resource.Get(), IID_ISubPicResource)->SetFlipMode(2);

    ComPtr<IClip> copy;
    ASSERT_EQ(clip->Clone(copy.Put()), S_OK);
    ComPtr<IMoxResource> copiedResource;
    copy->GetResource(copiedResource.Put());
    EXPECT_NE(copiedResource.Get(), resource.Get());
    INT mode = 0;
    QueryAs<ISubPicResource>(copiedResource.Get(), IID_ISubPicResource)->GetFlipMode(&mode);
    EXPECT_EQ(mode, 2) << "loaded from the original's description";
    ComPtr<IVideoClipProcessor> copiedProcessor =
        QueryAs<IVideoClipProcessor>(copy.Get(), IID_IVideoClipProcessor);
    std::array<INT, 4> crop{};
    copiedProcessor->GetCropRect(&crop[0], &crop[1], &crop[2], &crop[3]);
    // The extra parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    EXPECT_EQ(crop, (std::array<INT, 4>{2, 2, 40, 30}));
    ComPtr<IClipCaption> copiedCaption = QueryAs<IClipCaption>(copy.Get(), IID_IClipCaption);
    ComPtr<ICaptionResource> mine, theirs;
    caption->GetCaption(mine.Put());
    copiedCaption->GetCaption(theirs.Put());
    // Checked on its own because a missing copy would also differ from the original and pass the
    // next line.
    EXPECT_TRUE(theirs);
    EXPECT_NE(mine.Get(), theirs.Get());
    ComPtr<IEffectResource> effect;
    EXPECT_EQ(copiedCaption->GetEffect(effect.Put()), S_OK);
}

TEST_F(VisualClipTest, SaveLoadSaveGivesTheSameBytesWithPicturesAndVideos) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<IClip> picture = MediaClip(CLIP_PICTURE, PictureFile("photo.jpg", 64, 48));
    QueryAs<IVideoClipProcessor>(picture.Get(), IID_IVideoClipProcessor)->SetCropRect(1, 2, 30, 40);
    QueryAs<IClipCaption>(picture.Get(), IID_IClipCaption)->SetCaption(CaptionTemplate(0).Get());
    QueryAs<IClipCaption>(picture.Get(), IID_IClipCaption)->SetEffect(Effect(3).Get());
    picture->SetIntAttribute(u"Content", 1);
    ComPtr<IMoxResource> subPicture;
    picture->GetResource(subPicture.Put());
    // A value set on the sub-picture after loading, read back at the end of the test to show that
    // it went through the file.
    QueryAs<ISubPicResource>(subPicture.Get(), IID_ISubPicResource)->SetFlipMode(2);
    Track(timeline.Get(), 1)->InsertClip(picture.Get(), 1000);
    ComPtr<IClip> video = MediaClip(CLIP_VIDEO, VideoFile("clip.mp4", true));
    Track(timeline.Get(), 0)->InsertClip(video.Get(), 0);
    ComPtr<IClip> sound = MediaClip(CLIP_SOUND, VideoFile("clip.mp4", true));
    Track(timeline.Get(), 8)->InsertClip(sound.Get(), 0);
    Track(timeline.Get(), 4)->InsertClip(CaptionClip(1).Get(), 500);

    const std::string saved = SavedBytes(timeline.Get(), "first.xml");
    // Equal bytes alone would not show a part that both saves leave out, so the first save is
    // searched for each kind of content set above.
    for (const char* element :
         {"<Video CropL=\"1\" CropT=\"2\" CropR=\"30\" CropB=\"40\"", "<Effect Id=\"",
          "<SubPicResource", "<AttachedCaption>\r\n<CaptionResource>", "</AttachedCaption>",
          "<Source>"})
        EXPECT_NE(saved.find(element), std::string::npos) << element;
    ComPtr<ITimeline> again = NewTimeline();
    ComPtr<ISerialize> serialize = QueryAs<ISerialize>(again.Get(), IID_ISerialize);
    ASSERT_EQ(serialize->LoadFromFile(WidePath(m_scratch / "first.xml").c_str()), S_OK);
    // The second save comes from a timeline built only from the first file, so anything written
    // but not read back makes the bytes differ.
    EXPECT_EQ(SavedBytes(again.Get(), "second.xml"), saved);
    ComPtr<IMoxResource> loaded;
    ClipsOf(Track(again.Get(), 1).Get()).at(0)->GetResource(loaded.Put());
    INT mode = 0;
    QueryAs<ISubPicResource>(loaded.Get(), IID_ISubPicResource)->GetFlipMode(&mode);
    EXPECT_EQ(mode, 2) << "the sub-picture is loaded from its description";
}

// The example of docs/timeline-format.md, in a template folder with its media, loaded between
// the two marks of a template load with a listener that counts events, then cut into groups.
TEST_F(VisualClipTest, TheDocumentedTemplateLoadsAsTheBridgeLoadsIt) {
    std::ifstream page(QUELLARY_SOURCE_FOLDER "/docs/timeline-format.md");
    std::stringstream text;
    text << page.rdbuf();
    const std::string marker = "<!-- example: Template.xml -->\n```xml\n";
    // If the page could not be opened, the text is empty and the marker is not found, so the next
    // line stops the test.
    const std::size_t start = text.str().find(marker);
    ASSERT_NE(start, std::string::npos);
    // The search starts behind the marker because the marker itself contains the three backticks.
    // With the marker at 100 and its length of 38, an end at 500 gives 362 characters from
    // position 138.
    const std::size_t end = text.str().find("```", start + marker.size());
    const std::string example =
        text.str().substr(start + marker.size(), end - start - marker.size());
    // The folder has to exist before the template is written and the media are moved into it.
    fs::create_directories(m_scratch / "Theme");
    WriteFileBytes(m_scratch / "Theme/Template.xml", example);
    fs::rename(VideoFile("Background.mp4"), m_scratch / "Theme/Background.mp4");
    fs::rename(PictureFile("Placeholder.jpg"), m_scratch / "Theme/Placeholder.jpg");
    fs::rename(SoundFile("Music.wav", 15000), m_scratch / "Theme/Music.wav");

    mediarytest::RecordingListener counter;
    ComPtr<ITimeline> timeline = NewTimeline();
    EngSetTemplateLoading(1);
    {
        // The inner block ends the listening before the template mark is cleared, so only events
        // during the load are counted.
        ScopedListener listening(m_service.Get(), counter);
        EXPECT_EQ(QueryAs<ISerialize>(timeline.Get(), IID_ISerialize)
                      ->LoadFromFile(WidePath(m_scratch / "Theme/Template.xml").c_str()),
                  S_OK);
    }
    EngSetTemplateLoading(0);
    EXPECT_TRUE(counter.codes.empty());

    // Groups by GroupIndex over every track but the music: type, the content's kind, a clip on
    // track 0.
    struct Group {
        INT type = -1;
        INT contentKind = 0;
        bool background = false;
    };
    std::map<INT, Group> groups;
    const std::vector<ComPtr<ITrack>> tracks = TracksOf(timeline.Get());
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        // Track 7 holds the music, which is checked separately below; its clip would otherwise be
        // entered in the groups.
        if (index == 7) continue;
        for (const ComPtr<IClip>& clip : ClipsOf(tracks[index].Get())) {
            // Declared inside the loop so that one clip's attributes cannot carry over to the
            // next.
            INT group = -1, type = -1, content = 0;
            clip->GetIntAttribute(u"GroupIndex", &group);
            clip->GetIntAttribute(u"GroupType", &type);
            clip->GetIntAttribute(u"Content", &content);
            groups[group].type = type;
            // A group has several clips, but only one with a nonzero Content decides its kind; the
            // others, such as the background, leave it unchanged.
            if (content) groups[group].contentKind = clip->GetMediaType();
            if (index == 0) groups[group].background = true;
        }
    }
    // Checked before the loop below because operator[] would quietly add a missing group with
    // default values.
    ASSERT_EQ(groups.size(), 4u);
    // In order of GroupIndex: the expected GroupType and the media type of the content clip.
    // Groups 1 and 2 share type 1 but differ in content, a picture and a caption.
    const std::pair<INT, INT> kinds[] = {
        {0, CLIP_CAPTION}, {1, CLIP_PICTURE}, {1, CLIP_CAPTION}, {2, CLIP_CAPTION}};
    for (INT index = 0; index < 4; ++index) {
        EXPECT_EQ(groups[index].type, kinds[index].first) << index;
        EXPECT_EQ(groups[index].contentKind, kinds[index].second) << index;
        EXPECT_TRUE(groups[index].background) << index;
    }
    const std::vector<ComPtr<IClip>> music = ClipsOf(tracks[7].Get());
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->GetMediaType(), CLIP_SOUND);

    ComPtr<IMoxResource> opening;
    // at(0) throws on an empty track, so a missing clip fails the test and does not read past the
    // end.
    ClipsOf(tracks[4].Get()).at(0)->GetResource(opening.Put());
    EXPECT_EQ(FirstTitleText(QueryAs<ICaptionResource>(opening.Get(), IID_ICaptionResource).Get()),
              u"Our Holiday");
    ComPtr<ICaptionResource> attached;
    // This caption hangs on the photo clip of track 1, while the opening one above is the resource
    // of a clip of its own on track 4.
    QueryAs<IClipCaption>(ClipsOf(tracks[1].Get()).at(0).Get(), IID_IClipCaption)
        ->GetCaption(attached.Put());
    ASSERT_TRUE(attached);
    EXPECT_EQ(FirstTitleText(attached.Get()), u"Your photo");

    const std::string saved = SavedBytes(timeline.Get(), "project.xml");
    EXPECT_NE(saved.find("<Source>" + (m_scratch / "Theme/Music.wav").string() + "</Source>"),
              std::string::npos)
        << "|? names are the template folder's";
}

}  // namespace
}  // namespace enginortest
