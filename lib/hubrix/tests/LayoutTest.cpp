// Binding groups to items and timing them: captions, pictures with and without the next group's
// "Overtime", frame metadata, the joined background video, preview times, and a relayout that
// changes nothing.
#include <fstream>

#include "HubrixFixture.h"
#include "Layout.h"
#include "TestMedia.h"
#include "overlet/OverletInterfaces.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {
namespace {

using testsupport::QueryAs;

// Frame metadata of group 1, shown from frame `first` to frame `last` at 25 fps.
void WriteMetaData(const fs::path& file, std::uint32_t first, std::uint32_t last) {
    FlgHeader header = NewFlgHeader();
    header.version = FLG_VERSION;
    // Both ends count: frames 100 to 224 give 125 records. The numbers are unsigned, so `first`
    // must not be greater than `last`.
    header.recordCount = last - first + 1;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    for (std::uint32_t frame = first; frame <= last; ++frame) {
        const FlgRecord record = NewFlgRecord(frame, 1, FLG_SHOWN);
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
    }
}

class LayoutTest : public HubrixTest {
protected:
    // The assertion only leaves this helper; the test that called it goes on.
    void Open(const Theme& theme) {
        ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(theme, "Theme").Get()), S_OK);
    }

    // The file name comes from the index, so pictures added at different places are different
    // files.
    CKQClipObj* AddPicture(INT groupIndex, std::size_t index) {
        const ComPtr<IClip> picture = PictureClip("photo" + std::to_string(index) + ".png");
        return InsertItem(new CKQClipObj(picture.Get()), groupIndex, index);
    }

    // The item gets a clone of the placeholder's clip, so it carries a caption of its own while
    // the template group keeps the original for later instances.
    CKQClipObj* AddCaption(INT groupIndex, std::size_t index) {
        const GroupEntry* placeholder = GetContentEntry(*TemplateGroup(groupIndex));
        ComPtr<IClip> copy;
        EXPECT_EQ(placeholder->clip->Clone(copy.Put()), S_OK);
        return InsertItem(new CKQClipObj(copy.Get()), groupIndex, index);
    }

    // Rebind comes first because the timing works from the group each item is bound to. The result
    // is the project's length in milliseconds.
    LONGLONG LayOut() {
        Rebind(Project(), false);
        return ApplyTimings(Project());
    }
};

// All in milliseconds: where the item's group starts on the project's timeline, how far into the
// group the item starts, and how long it plays. Group time plus offset is the clip's position.
struct ItemTiming {
    LONGLONG groupTime;
    LONGLONG offset;
    LONGLONG slotLength;
};

// Checks the stored timing and also that it reached the engine clip: trims as long as the slot,
// the group's index as an attribute, and a place in a track. The size is asserted first because
// the loop indexes both lists.
void ExpectTimings(const std::vector<CKQClipObj*>& items, const std::vector<ItemTiming>& expected) {
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i]->GroupTime(), expected[i].groupTime);
        EXPECT_EQ(items[i]->Offset(), expected[i].offset);
        EXPECT_EQ(items[i]->SlotLength(), expected[i].slotLength);
        IClip* clip = items[i]->EngineClip();
        EXPECT_EQ(TrimOut(clip) - TrimIn(clip), expected[i].slotLength);
        EXPECT_EQ(ClipAttribute(clip, kAttrGroupIndex, -1), items[i]->Group()->groupIndex);
        EXPECT_TRUE(items[i]->IsPlaced());
    }
}

// Two instances of picture group 1 stand between the opening and the closing. The first plays its
// placeholder's 4000 ms plus the 500 ms "Overtime" of the picture group after it, so 4500; it sits
// at 3000 + 500 = 3500.
TEST_F(LayoutTest, CaptionsAndPicturesAreTimedInsideTheirGroups) {
    Open(StandardTheme());
    AddPicture(1, 1);
    AddPicture(1, 2);
    EXPECT_EQ(LayOut(), 3000 + 5000 + 5000 + 3000);
    // Captions play their placeholder's length; a picture followed by another picture group
    // gets that group's "Overtime"; one followed by the closing group (none) gets nothing.
    ExpectTimings(Items(),
                  {{0, 500, 2500}, {3000, 500, 4500}, {8000, 500, 4000}, {13000, 500, 2000}});
    CKQClipObj* picture = Items()[1];
    EXPECT_EQ(picture->Track(), 1);
    EXPECT_EQ(ClipAttribute(picture->EngineClip(), kAttrScale, 0), 90);
    EXPECT_EQ(ClipAttribute(picture->EngineClip(), kAttrCaptionPos, 0), 2);
    LONGLONG position = -1;
    ASSERT_EQ(Track(1)->GetClipTime(picture->EngineClip(), &position), S_OK);
    EXPECT_EQ(position, 3500);
    // The group's own clips were moved with it: the second picture group's background at 8000.
    const ComPtr<IClip> background = GetFirstTrackClip(*Items()[2]->Group());
    ASSERT_EQ(Track(0)->GetClipTime(background.Get(), &position), S_OK);
    EXPECT_EQ(position, 8000);

    // Index 3 is the place just before the closing item, which moves from 13000 to 17000 because
    // the caption group takes 4000 ms.
    AddCaption(2, 3);
    LayOut();
    // The picture before the caption group gets its "Overtime" of 700.
    ExpectTimings(Items(), {{0, 500, 2500},
                            {3000, 500, 4500},
                            {8000, 500, 4700},
                            {13000, 500, 3000},
                            {17000, 500, 2000}});
    // The theme's music is 6000 ms long and the project now 20000. Taking the last clip's position
    // plus its trimmed length checks the end of the music, however many clips cover the time.
    const auto music = ClipsOf(Track(kMusicTrack).Get());
    ASSERT_FALSE(music.empty());
    LONGLONG end = 0;
    Track(kMusicTrack)->GetClipTime(music.back().Get(), &end);
    EXPECT_EQ(end + TrimOut(music.back().Get()) - TrimIn(music.back().Get()), 20000);
}

// An overlay on track 2 that begins 1000 ms before the picture group's background: the group
// runs from the overlay's start to the background's end, so the next group does not overlap it.
TEST_F(LayoutTest, OverlayGroupIsPlacedWholeBeforeTheNextGroup) {
    // In template time the group now runs from 2000 to 8000, so it takes 6000 ms instead of 5000.
    // Placed at 3000, its overlay starts at 3000, its background at 4000 and its picture at 3000 +
    // (3500 - 2000) = 4500; the closing group follows at 9000.
    Theme theme = StandardTheme();
    ThemeClip overlay = Background(1, 1, 2000, 500);
    overlay.track = 2;
    theme.clips.push_back(overlay);
    Open(theme);
    CKQClipObj* picture = AddPicture(1, 1);
    EXPECT_EQ(LayOut(), 3000 + 6000 + 3000);
    ExpectTimings(Items(), {{0, 500, 2500}, {3000, 1500, 4000}, {9000, 500, 2000}});
    LONGLONG position = -1;
    ASSERT_EQ(Track(1)->GetClipTime(picture->EngineClip(), &position), S_OK);
    EXPECT_EQ(position, 4500);
    const auto overlays = ClipsOf(Track(2).Get());
    // Only the instance's overlay is in the track; the template group's own clip is not placed.
    ASSERT_EQ(overlays.size(), 1u);
    ASSERT_EQ(Track(2)->GetClipTime(overlays[0].Get(), &position), S_OK);
    EXPECT_EQ(position, 3000);
    ASSERT_EQ(Track(0)->GetClipTime(GetFirstTrackClip(*picture->Group()).Get(), &position), S_OK);
    EXPECT_EQ(position, 4000);
}

// A group whose template group lost its placeholder and background clip (as a project whose
// files went missing may give): its item keeps its slot, the layout goes round it.
TEST_F(LayoutTest, ItemWithoutTemplatePlaceholderKeepsItsSlot) {
    Open(StandardTheme());
    CKQClipObj* picture = AddPicture(1, 1);
    AddCaption(2, 2);
    // This first layout sets the values that must survive: offset 500, and 4000 + 700 "Overtime"
    // of the caption group = 4700.
    LayOut();
    // The group is only pointed at, so it has to live through the relayout and the checks below.
    ClipGroup empty;
    picture->Group()->source = &empty;
    EXPECT_EQ(m_hubrix->Relayout(), S_OK);
    EXPECT_EQ(picture->Offset(), 500);
    EXPECT_EQ(picture->SlotLength(), 4700);
    LONGLONG preview = 0;
    EXPECT_EQ(picture->GetPreviewTime(&preview), S_OK);
    // The opening item's run ended before the picture; the caption group starts its own.
    const ComPtr<IClip> opening = GetFirstTrackClip(*Items()[0]->Group());
    // Before the source was emptied, all four backgrounds formed one run and the opening's played
    // 0 to 15000. The relayout must therefore cut it back to 3000, not just leave it alone.
    EXPECT_EQ(TrimOut(opening.Get()), 3000);
    const ComPtr<IClip> caption = GetFirstTrackClip(*Items()[2]->Group());
    EXPECT_EQ(TrimIn(caption.Get()), 8000);
    // The caption group and the closing group follow each other in the template, so they form a
    // second run: 8000 to 12000 and 12000 to 15000 become 8000 to 15000.
    EXPECT_EQ(TrimOut(caption.Get()), 15000);
}

// The second picture follows the caption group, so the project also holds a broken background run,
// and the relayout has to arrive at the same joined trims from trims that were already joined.
TEST_F(LayoutTest, RelayoutChangesNothing) {
    Open(StandardTheme());
    AddPicture(1, 1);
    AddCaption(2, 2);
    AddPicture(1, 3);
    LayOut();
    // One row per clip: track, position, trim-in, trim-out and group index, with -1 for clips
    // without group. Rows follow the tracks' own order, so clips that changed places would show as
    // well.
    auto state = [this] {
        std::vector<std::vector<LONGLONG>> clips;
        for (INT index = 0; index < 9; ++index)
            for (const ComPtr<IClip>& clip : ClipsOf(Track(index).Get())) {
                LONGLONG position = 0;
                Track(index)->GetClipTime(clip.Get(), &position);
                clips.push_back({index, position, TrimIn(clip.Get()), TrimOut(clip.Get()),
                                 ClipAttribute(clip.Get(), kAttrGroupIndex, -1)});
            }
        return clips;
    };
    const auto before = state();
    ASSERT_EQ(m_hubrix->Relayout(), S_OK);
    EXPECT_EQ(state(), before);
    // The opening, the closing and the three inserted items have one group each; a relayout must
    // neither add nor drop one.
    EXPECT_EQ(Project().usedGroups.size(), 5u);
}

struct RunCase {
    const char* name;
    std::vector<INT> middle;  // groups of the items between the opening and the closing item
    // Background of each item after the merge: trim-in, trim-out, active.
    std::vector<std::vector<LONGLONG>> backgrounds;
};

class BackgroundRunTest : public LayoutTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(BackgroundRunTest, BackgroundsOfTemplateRunsAreJoined) {
    Open(StandardTheme());
    std::size_t index = 1;
    // Group 2 is the caption group and needs a caption item; the other groups named in the cases
    // take pictures. Counting `index` up keeps the items in the listed order, before the closing
    // item.
    for (INT group : GetParam().middle) {
        if (group == 2)
            AddCaption(group, index);
        else
            AddPicture(group, index);
        ++index;
    }
    LayOut();
    std::vector<std::vector<LONGLONG>> backgrounds;
    for (CKQClipObj* item : Items()) {
        const ComPtr<IClip> own = GetFirstTrackClip(*item->Group());
        backgrounds.push_back({TrimIn(own.Get()), TrimOut(own.Get())});
    }
    ASSERT_EQ(backgrounds.size(), GetParam().backgrounds.size());
    for (std::size_t i = 0; i < backgrounds.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(backgrounds[i][0], GetParam().backgrounds[i][0]);
        EXPECT_EQ(backgrounds[i][1], GetParam().backgrounds[i][1]);
    }
}

// The first background of a run takes over the trim-out of the last, and the others shrink to
// nothing at their own trim-in. In "repeated" the opening and the first picture join to 0-8000;
// the second picture goes back to template time 3000, so it starts a new run, which the caption
// and closing groups extend to 15000.
INSTANTIATE_TEST_SUITE_P(
    Runs, BackgroundRunTest,
    ::testing::Values(
        RunCase{"single", {}, {{0, 3000}, {12000, 15000}}},
        RunCase{"whole", {1, 2}, {{0, 15000}, {3000, 3000}, {8000, 8000}, {12000, 12000}}},
        RunCase{"broken", {1}, {{0, 8000}, {3000, 3000}, {12000, 15000}}},
        RunCase{"repeated",
                {1, 1, 2},
                {{0, 8000}, {3000, 3000}, {3000, 15000}, {8000, 8000}, {12000, 12000}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The opening's background becomes a colour clip, which has no source file. With a picture there,
// the same items would give the "broken" case above, with the opening at 0-8000 and the picture's
// background empty.
TEST_F(LayoutTest, ColourBackgroundStopsTheMerge) {
    Theme theme = StandardTheme();
    theme.clips[0].kind = CLIP_COLOUR;
    theme.clips[0].source.clear();
    Open(theme);
    AddPicture(1, 1);
    LayOut();
    // Nothing was joined: every background keeps its template trims and plays.
    const std::vector<std::vector<LONGLONG>> expected{{0, 3000}, {3000, 8000}, {12000, 15000}};
    for (std::size_t i = 0; i < Items().size(); ++i) {
        const ComPtr<IClip> own = GetFirstTrackClip(*Items()[i]->Group());
        EXPECT_EQ(TrimIn(own.Get()), expected[i][0]);
        EXPECT_EQ(TrimOut(own.Get()), expected[i][1]);
    }
    LONGLONG length = 0;
    Project().timeline->GetLength(&length);
    // 3000 for the opening, 5000 for the picture group and 3000 for the closing.
    EXPECT_EQ(length, 11000);
}

// `seekPos` is in template time and `preview` in project time. They agree while inside the content
// because, with one picture after the opening, group 1 starts at 3000 in both.
struct PreviewCase {
    int seekPos;
    LONGLONG preview;
};

class PreviewTimeTest : public LayoutTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTimeTest, PreviewStaysInsideTheContent) {
    Theme theme = StandardTheme();
    theme.clips[4].attributes.push_back({"SeekPos", GetParam().seekPos});
    // Index 3 is right because GroupIndex, GroupType and Content come before the placeholder's own
    // attributes. Without the erase the theme would carry two SeekPos values.
    theme.clips[4].attributes.erase(theme.clips[4].attributes.begin() + 3);  // the first SeekPos
    Open(theme);
    CKQClipObj* picture = AddPicture(1, 1);
    LayOut();
    LONGLONG preview = 0;
    ASSERT_EQ(picture->GetPreviewTime(&preview), S_OK);
    // The end of the content, 7500, still counts as inside. Anything later gives 7420, 80 ms
    // before the end, however far beyond it lies.
    EXPECT_EQ(preview, GetParam().preview);
}

// The picture's group starts at 3000, its content at 3500 and plays 4000 ms: it ends at 7500.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewTimeTest,
                         ::testing::Values(PreviewCase{5000, 5000}, PreviewCase{7500, 7500},
                                           PreviewCase{7501, 7420}, PreviewCase{9000, 7420}));

// At 25 fps, 75 frames last 3000 ms and 150 frames 6000 ms. A trim-in of 1000 leaves enough for
// the 4000 ms slot and stays; 3000 would need 7000 ms, so the trim-in moves back to about 2000. A
// video shorter than the slot starts at 0.
struct VideoCase {
    const char* name;
    int frames;  // at 25 fps
    LONGLONG trimIn;
    LONGLONG expectedIn;  // -1: the source's length minus the slot
};

class VideoSlotTest : public LayoutTest, public ::testing::WithParamInterface<VideoCase> {};

// The picture slot plays 4000 ms.
TEST_P(VideoSlotTest, VideoIsTrimmedToItsSlotWithItsSound) {
    Open(StandardTheme());
    testmedia::VideoSpec spec;
    spec.frames = GetParam().frames;
    spec.withSound = true;
    const fs::path file = m_scratch / "clip.mp4";
    ASSERT_EQ(testmedia::WriteVideo(file.string(), spec), "");
    ComPtr<IAVFileResource> resource;
    ASSERT_EQ(m_hubrix->MediaFileManager()->CreateFromFile(testsupport::WidePath(file).c_str(),
                                                           resource.Put()),
              S_OK);
    ComPtr<IClip> video;
    ComPtr<IClip> sound;
    const ClipDesc videoDesc{CLIP_VIDEO, resource.Get()};
    const ClipDesc soundDesc{CLIP_SOUND, resource.Get()};
    ASSERT_EQ(m_hubrix->Service()->CreateClip(&videoDesc, video.Put()), S_OK);
    ASSERT_EQ(m_hubrix->Service()->CreateClip(&soundDesc, sound.Put()), S_OK);
    // Only the video gets the trim-in; the layout must bring the sound to the same trims.
    video->SetTrimIn(GetParam().trimIn);
    InsertItem(new CKQClipObj(video.Get(), sound.Get()), 1, 1);
    LayOut();
    LONGLONG expectedIn = GetParam().expectedIn;
    if (expectedIn == -1) {
        // The length is read from the clip because a written file need not last exactly 6000 ms.
        // The check against 1000 makes sure the video really is clearly longer than its slot.
        video->GetSourceLength(&expectedIn);
        expectedIn -= 4000;
        EXPECT_GT(expectedIn, 1000);
    }
    for (IClip* clip : {video.Get(), sound.Get()}) {
        EXPECT_EQ(TrimIn(clip), expectedIn);
        // The trims span the whole slot even for the 3000 ms video, which gets 0 to 4000.
        EXPECT_EQ(TrimOut(clip), expectedIn + 4000);
        EXPECT_EQ(ClipAttribute(clip, kAttrGroupIndex, -1), 1);
        EXPECT_EQ(ClipAttribute(clip, kAttrContent, 0), 1);
    }
    LONGLONG position = -1;
    ASSERT_EQ(Track(kClipSoundTrack)->GetClipTime(sound.Get(), &position), S_OK);
    // Picture and sound lie in different tracks but must start together, at 3000 + 500.
    EXPECT_EQ(position, 3500);
    ASSERT_EQ(Track(1)->GetClipTime(video.Get(), &position), S_OK);
    EXPECT_EQ(position, 3500);
}

INSTANTIATE_TEST_SUITE_P(Videos, VideoSlotTest,
                         ::testing::Values(VideoCase{"ShorterThanItsSlot", 75, 1000, 0},
                                           VideoCase{"LongVideoKeepsItsTrimIn", 150, 1000, 1000},
                                           VideoCase{"LongVideoMovesBack", 150, 3000, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

class MetaDataTimingTest : public LayoutTest {
protected:
    // The metadata file has to be in the theme's folder before Open, because it is loaded with the
    // template. Its records are for id 1, so any other `frameId` gives a placeholder the metadata
    // never shows.
    void OpenWithMetaData(int frameId, std::uint32_t first, std::uint32_t last) {
        Theme theme = StandardTheme();
        theme.timelineAttributes = {{"MetaData", 1}};
        theme.clips[4].attributes.push_back({"FrameID", frameId});
        fs::create_directories(ThemeFolder("Theme"));
        WriteMetaData(ThemeFolder("Theme") / "VideoData.flg", first, last);
        Open(theme);
        ASSERT_TRUE(Project().hasMetaData);
        ASSERT_TRUE(Project().metadata);
    }

    // The first bound frame and the frame after the last one; {-1, -1} stands for a picture
    // without metadata.
    static std::pair<INT, INT> MetaDataFrames(CKQClipObj* item) {
        ComPtr<IMoxResource> resource;
        item->EngineClip()->GetResource(resource.Put());
        ComPtr<ISubPicResource> subPicture =
            QueryAs<ISubPicResource>(resource.Get(), IID_ISubPicResource);
        ComPtr<IMetaDataResource> metadata;
        if (FAILED(subPicture->GetMetaData(metadata.Put())) || !metadata) return {-1, -1};
        INT first = 0;
        INT last = 0;
        metadata->GetFrameOffset(&first);
        metadata->GetEndFrame(&last);
        return {first, last};
    }
};

// Group 1 is shown from frame 100 (4000 ms) to frame 224 (8960 ms to 9000 ms); its background
// plays template time 3000-8000. The item covers the last shown frame to its end, and its clip
// records where its binding starts.
TEST_F(MetaDataTimingTest, ItemFollowedByItsTemplateSuccessorRunsToTheEndOfTheLastShownFrame) {
    OpenWithMetaData(1, 100, 224);
    CKQClipObj* picture = AddPicture(1, 1);
    AddCaption(2, 2);
    LayOut();
    // Frame 100 is at 4000 ms, 1000 after the background's start at 3000. The slot runs to 9000,
    // the end of frame 224, so it lasts 5000, beyond the background's trim-out at 8000. The end
    // frame is exclusive, hence 225.
    EXPECT_EQ(picture->Offset(), 1000);
    EXPECT_EQ(picture->SlotLength(), 5000);
    EXPECT_EQ(MetaDataFrames(picture), std::make_pair(100, 225));
    INT offset = -1;
    EXPECT_EQ(picture->EngineClip()->GetIntAttribute(u"MetaDataOffset", &offset), S_OK);
    EXPECT_EQ(offset, 100);
}

// Neither picture is followed by group 2, its template successor: the first has another picture
// after it, the second the closing. Both therefore stop at the background's 8000: 8000 - 4000 =
// 4000 ms, or 100 frames, so the end frame is 200. As 4000 is also the placeholder's length, the
// offset and the frames show that the metadata was used.
TEST_F(MetaDataTimingTest, LastItemEndsAtItsBackgroundsTrimOut) {
    OpenWithMetaData(1, 100, 224);
    CKQClipObj* first = AddPicture(1, 1);
    CKQClipObj* last = AddPicture(1, 2);
    LayOut();
    for (CKQClipObj* item : {first, last}) {
        EXPECT_EQ(item->Offset(), 1000);
        EXPECT_EQ(item->SlotLength(), 4000) << "clamped to the background's trim-out";
        EXPECT_EQ(MetaDataFrames(item), std::make_pair(100, 200));
    }
}

TEST_F(MetaDataTimingTest, GroupTheMetaDataNeverShowsIsTimedWithoutIt) {
    OpenWithMetaData(7, 100, 224);
    CKQClipObj* picture = AddPicture(1, 1);
    // Metadata the picture had before is taken away, also from the last item.
    ComPtr<IMetaDataResource> earlier;
    ASSERT_EQ(Project().metadata->CreateResource(3, 9, earlier.Put()), S_OK);
    ASSERT_EQ(picture->SubPicture()->SetMetaData(earlier.Get()), S_OK);
    ASSERT_EQ(picture->EngineClip()->SetIntAttribute(u"MetaDataOffset", 3), S_OK);
    // Confirms the old binding is really there, so its absence after the layout proves it was
    // removed.
    ASSERT_EQ(MetaDataFrames(picture), std::make_pair(3, 9));
    LayOut();
    // The placeholder's own timing: it starts 500 into the group and plays 4000, with no
    // "Overtime" because the closing group has none.
    EXPECT_EQ(picture->Offset(), 500);
    EXPECT_EQ(picture->SlotLength(), 4000);
    EXPECT_EQ(MetaDataFrames(picture), std::make_pair(-1, -1));
    // Starts at 0 so that the -1 expected below can only come from the attribute, which must still
    // exist after the layout.
    INT offset = 0;
    EXPECT_EQ(picture->EngineClip()->GetIntAttribute(u"MetaDataOffset", &offset), S_OK);
    EXPECT_EQ(offset, -1) << "the file no longer binds it";
}

}  // namespace
}  // namespace hubrixtest
