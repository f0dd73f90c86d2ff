// Cutting a theme's timeline into clip groups, and opening a theme as a new project.
#include "HubrixFixture.h"
#include "Layout.h"
#include "MediaryFixtures.h"
#include "base/com/Bstr.h"
#include "patternum/Patternum.h"

namespace hubrixtest {
namespace {

using testsupport::WidePath;

// The tests fill this by position, so the order of the fields matters. Start and length are in
// milliseconds on the theme's own timeline, and entries counts the clips gathered into the group
// on all tracks.
struct ExpectedGroup {
    INT groupIndex;
    INT groupType;
    LONGLONG start;
    LONGLONG length;
    INT contentType;
    std::size_t entries;
};

// Besides the listed values this checks the links that hold for each template group: source is
// null, because these groups are not copies of another, and next leads to the following group in
// the list, with null at the end. The size is asserted first so that the loop cannot index past
// the expected values.
void ExpectGroups(const GroupList& groups, const std::vector<ExpectedGroup>& expected) {
    ASSERT_EQ(groups.size(), expected.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE("group at " + std::to_string(i));
        EXPECT_EQ(groups[i]->groupIndex, expected[i].groupIndex);
        EXPECT_EQ(groups[i]->groupType, expected[i].groupType);
        EXPECT_EQ(groups[i]->start, expected[i].start);
        EXPECT_EQ(groups[i]->length, expected[i].length);
        EXPECT_EQ(groups[i]->contentType, expected[i].contentType);
        EXPECT_EQ(groups[i]->entries.size(), expected[i].entries);
        EXPECT_EQ(groups[i]->source, nullptr);
        EXPECT_EQ(groups[i]->next, i + 1 < groups.size() ? groups[i + 1].get() : nullptr);
    }
}

TEST_F(HubrixTest, StandardThemeIsCutIntoSortedGroupsWithItsMusic) {
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    // LoadTemplate fills a state of its own, and the project that is open stays apart from it; the
    // timeline comparison below checks this.
    ProjectState fresh;
    ASSERT_EQ(m_hubrix->LoadTemplate(theme.Get(), fresh), S_OK);
    // Each group has two entries, its background and its placeholder. The groups join without
    // gaps: 3000 + 5000 gives 8000, where the caption group starts, and 8000 + 4000 gives 12000,
    // the start of the closing group.
    ExpectGroups(fresh.templateGroups, {{0, 0, 0, 3000, CLIP_CAPTION, 2},
                                        {1, 1, 3000, 5000, CLIP_PICTURE, 2},
                                        {2, 1, 8000, 4000, CLIP_CAPTION, 2},
                                        {3, 2, 12000, 3000, CLIP_CAPTION, 2}});
    ASSERT_TRUE(fresh.defaultMusic);
    EXPECT_EQ(ClipAttribute(fresh.defaultMusic.Get(), kAttrDefault, 0), 1);
    EXPECT_FALSE(fresh.hasMetaData);
    ASSERT_TRUE(fresh.timeline);
    EXPECT_NE(fresh.timeline.Get(), Project().timeline.Get());
    // The start value -1 keeps a call that writes nothing from passing as an empty timeline.
    LONGLONG length = -1;
    fresh.timeline->GetLength(&length);
    EXPECT_EQ(length, 0) << "the project is built in a new, empty timeline";

    ClipGroup& picture = *fresh.templateGroups[1];
    EXPECT_EQ(GetSeekOffset(picture), 2000);
    EXPECT_EQ(GetContentEntry(picture)->track, 1);
    // Entry starts are times on the theme's timeline, not offsets in the group: the placeholder
    // begins 500 ms after its group, which starts at 3000.
    EXPECT_EQ(GetContentEntry(picture)->start, 3500);
    // A group covers its start but not its end. The picture group runs from 3000 up to 8000, so
    // 7999 still belongs to it and 8000 to the next one.
    EXPECT_EQ(FindGroupAt(fresh.templateGroups, 7999), &picture);
    EXPECT_EQ(FindGroupAt(fresh.templateGroups, 8000), fresh.templateGroups[2].get());
    EXPECT_EQ(NextPoolGroup(fresh.templateGroups, 0), &picture);
    EXPECT_EQ(NextPoolGroup(fresh.templateGroups, 1), &picture) << "wraps round to itself";
    // The caption search wraps in the same way and comes back to the only caption group of type 1.
    EXPECT_EQ(NextCaptionPoolGroup(fresh.templateGroups, 2), fresh.templateGroups[2].get());
    // The searches before and after a group accept only captions that can be repeated. The opening
    // and closing groups hold captions too, yet they give null here.
    EXPECT_EQ(CaptionGroupAfter(fresh.templateGroups, 1), fresh.templateGroups[2].get());
    EXPECT_EQ(CaptionGroupAfter(fresh.templateGroups, 2), nullptr) << "closing group";
    EXPECT_EQ(CaptionGroupBefore(fresh.templateGroups, 3), fresh.templateGroups[2].get());
    EXPECT_EQ(CaptionGroupBefore(fresh.templateGroups, 1), nullptr) << "opening group";
}

// Groups of equal type and start keep the order first met; a group's length runs from its
// smallest start to its largest end, also when a later track lowers the start; only the first
// music clip counts.
TEST_F(HubrixTest, GroupOrderLengthAndMusicFollowTheTimeline) {
    Theme theme;
    theme.clips = {
        Background(0, 0, 1000, 3000),
        Background(5, 1, 4000, 2000),
        Background(4, 1, 4000, 2000),
        Background(9, 2, 6000, 1000),
        PicturePlaceholder(0, 0, 1500, 1000),
        PicturePlaceholder(5, 1, 4000, 1000),
        PicturePlaceholder(4, 1, 4000, 1000),
        PicturePlaceholder(9, 2, 6000, 1000),
        Music(6000),
        Music(6000),
    };
    // This clip belongs to group 0 but sits on track 2 and starts before the group's background.
    // It pulls the start from 1000 down to 0 while the end stays at 1000 + 3000, hence the
    // expected length of 4000 and the third entry.
    ThemeClip overlay = Background(0, 0, 0, 500);
    overlay.track = 2;
    theme.clips.push_back(overlay);
    // Entry 9 is the second music clip. It gets another position and trim so that the final check
    // can tell which clip was taken: 6000 means the first, 1234 would mean this one.
    theme.clips[9].position = 6000;
    theme.clips[9].trimOut = 1234;
    ThemeClip orphan = Background(0, 0, 7000, 500);
    orphan.track = 3;
    // Without attributes the clip names no group and must be left out. Were it counted to group 0,
    // that group would end at 7500 instead of 4000.
    orphan.attributes.clear();
    theme.clips.push_back(orphan);

    ProjectState fresh;
    ASSERT_EQ(m_hubrix->LoadTemplate(WriteTheme(theme, "Order").Get(), fresh), S_OK);
    // Groups 5 and 4 share type 1 and start 4000. Group 5 comes first because its background is
    // met first, which shows that the group index plays no part in the order.
    ExpectGroups(fresh.templateGroups, {{0, 0, 0, 4000, CLIP_PICTURE, 3},
                                        {5, 1, 4000, 2000, CLIP_PICTURE, 2},
                                        {4, 1, 4000, 2000, CLIP_PICTURE, 2},
                                        {9, 2, 6000, 1000, CLIP_PICTURE, 2}});
    ASSERT_TRUE(fresh.defaultMusic);
    EXPECT_EQ(TrimOut(fresh.defaultMusic.Get()), 6000) << "the second music clip is ignored";
}

TEST_F(HubrixTest, ThemeWithoutMusicOpensWithoutMusic) {
    Theme theme = StandardTheme();
    // The music is the last clip of the standard theme, so dropping the last entry leaves the
    // groups as they were.
    theme.clips.pop_back();
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(theme, "Silent").Get()), S_OK);
    EXPECT_FALSE(Project().defaultMusic);
    EXPECT_TRUE(ClipsOf(Track(kMusicTrack).Get()).empty());
    // The music object is handed out even when the project has no music clip, so callers need no
    // null check. Its calls then differ: IsDefault answers 0, GetVolume fails, and FitToLength
    // succeeds without making a clip.
    ComPtr<IKQBkAudioClip> music;
    ASSERT_EQ(m_hubrix->GetBkAudioClip(music.Put()), S_OK);
    ASSERT_TRUE(music);
    // Any value other than 0 or 1 would do here; it proves that the call writes its answer.
    BYTE isDefault = 7;
    EXPECT_EQ(music->IsDefault(&isDefault), S_OK);
    EXPECT_EQ(isDefault, 0);
    INT volume = 0;
    EXPECT_EQ(music->GetVolume(&volume), E_FAIL);
    EXPECT_EQ(music->FitToLength(5000), S_OK);
    EXPECT_TRUE(ClipsOf(Track(kMusicTrack).Get()).empty());
}

TEST_F(HubrixTest, ThemeWithoutReplaceableGroupsOpensWithItsFixedItems) {
    Theme theme;
    theme.clips = {Background(0, 0, 0, 2000), Background(1, 2, 2000, 2000),
                   CaptionPlaceholder(0, 0, 0, 2000), CaptionPlaceholder(1, 2, 2000, 1500),
                   Music(6000)};
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(theme, "Fixed").Get()), S_OK);
    EXPECT_EQ(Project().storyboard.size(), 2u);
    // With no group of type 1 there is nothing to wrap round to, and both searches must end with
    // null.
    EXPECT_EQ(NextPoolGroup(Project().templateGroups, 0), nullptr);
    EXPECT_EQ(NextCaptionPoolGroup(Project().templateGroups, 0), nullptr);
}

TEST_F(HubrixTest, OpenedThemeHoldsItsOpeningAndClosingItemsLaidOut) {
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
    INT count = 0;
    ASSERT_EQ(m_hubrix->GetClipCount(&count), S_OK);
    ASSERT_EQ(count, 2);
    ComPtr<IKQTemplate> current;
    ASSERT_EQ(m_hubrix->GetTemplate(current.Put()), S_OK);
    EXPECT_EQ(current.Get(), theme.Get());

    // The closing group starts at 12000 in the theme but at 3000 in the project: the repeatable
    // groups between it and the opening have no items yet, so it follows directly on the opening's
    // 3000 ms.
    const std::vector<LONGLONG> expectedTimes{0, 3000};
    const std::vector<INT> expectedTypes{0, 2};
    for (INT index = 0; index < count; ++index) {
        ComPtr<IKQClip> item;
        ASSERT_EQ(m_hubrix->GetClip(item.Put(), index), S_OK);
        LONGLONG time = -1;
        INT type = -1;
        INT media = -1;
        item->GetGroupTime(&time);
        item->GetGroupType(&type);
        item->GetMediaType(&media);
        EXPECT_EQ(time, expectedTimes[static_cast<std::size_t>(index)]);
        EXPECT_EQ(type, expectedTypes[static_cast<std::size_t>(index)]);
        EXPECT_EQ(media, CLIP_CAPTION);
    }
    // Backgrounds of both groups on track 0, the two captions on track 4, the music on 7.
    EXPECT_EQ(ClipsOf(Track(0).Get()).size(), 2u);
    EXPECT_EQ(ClipsOf(Track(4).Get()).size(), 2u);
    const auto music = ClipsOf(Track(kMusicTrack).Get());
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(TrimOut(music[0].Get()), 6000) << "fitted to 3000 + 3000";
    LONGLONG length = 0;
    Project().timeline->GetLength(&length);
    EXPECT_EQ(length, 6000);
}

// What a failed open must leave as it was.
struct ProjectSnapshot {
    // The pointers are kept without a reference and serve only for comparison: equal pointers mean
    // the very same timeline, template and items, not just equal content.
    ITimeline* timeline;
    IKQTemplate* theme;
    std::vector<IKQClip*> items;
    std::size_t backgroundClips;
    LONGLONG length;
    // Compares the members in turn, the items one by one, so one check covers the identity of the
    // objects as well as the clip count and the length.
    bool operator==(const ProjectSnapshot&) const = default;
};

// Reads everything through the public interface and lets go of each reference on return, so a
// snapshot keeps nothing alive. It needs a project with a timeline, because the track and length
// calls go through it.
ProjectSnapshot Snapshot(IHubrix* hubrix) {
    ProjectSnapshot snapshot{};
    ComPtr<ITimeline> timeline;
    hubrix->GetTimeline(timeline.Put());
    snapshot.timeline = timeline.Get();
    ComPtr<IKQTemplate> theme;
    hubrix->GetTemplate(theme.Put());
    snapshot.theme = theme.Get();
    INT count = 0;
    hubrix->GetClipCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IKQClip> item;
        hubrix->GetClip(item.Put(), index);
        snapshot.items.push_back(item.Get());
    }
    ComPtr<ITrackList> tracks;
    timeline->GetVideoTracks(tracks.Put());
    ComPtr<ITrack> background;
    tracks->GetTrack(0, background.Put());
    snapshot.backgroundClips = ClipsOf(background.Get()).size();
    timeline->GetLength(&snapshot.length);
    return snapshot;
}

struct BrokenTheme {
    const char* name;
    Theme theme;
    std::string removedFile;  // taken away after the theme is written
};

// Each case spoils the standard theme in one way. The erased positions rely on the order of its
// clips: entry 1 is a track-0 clip and entry 4 a placeholder.
std::vector<BrokenTheme> BrokenThemes() {
    std::vector<BrokenTheme> cases;
    Theme noPlaceholder = StandardTheme();
    noPlaceholder.clips.erase(noPlaceholder.clips.begin() + 4);
    cases.push_back({"group without placeholder", noPlaceholder, {}});
    Theme noBackground = StandardTheme();
    noBackground.clips.erase(noBackground.clips.begin() + 1);
    cases.push_back({"group without track-0 clip", noBackground, {}});
    cases.push_back({"missing placeholder file", StandardTheme(), "Placeholder.png"});
    Theme metaData = StandardTheme();
    // The attribute announces a file that the written theme folder does not contain.
    metaData.timelineAttributes = {{"MetaData", 1}};
    cases.push_back({"MetaData without VideoData.flg", metaData, {}});
    return cases;
}

TEST_F(HubrixTest, FailedOpenKeepsTheOpenProject) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    const ProjectSnapshot before = Snapshot(m_hubrix.Get());
    EXPECT_EQ(m_hubrix->OpenTemplate(nullptr), E_FAIL);
    EXPECT_EQ(Snapshot(m_hubrix.Get()), before);
    int number = 0;
    // The list is a temporary that lives as long as the loop, so the themes can be changed in
    // place. All cases run against the same open project, and one that altered it would also show
    // up in those after it.
    for (BrokenTheme& broken : BrokenThemes()) {
        SCOPED_TRACE(broken.name);
        // Each case gets its own guid by adding the last digit. The number must stay below 10 to
        // keep the guid's length. It is raised only in the next statement, so guid and folder name
        // share it.
        broken.theme.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5F0" + std::to_string(number) + "}";
        const std::string name = "Broken" + std::to_string(number++);
        const ComPtr<IKQTemplate> theme = WriteTheme(broken.theme, name);
        // The file goes after the theme is written, since writing creates it.
        if (!broken.removedFile.empty()) fs::remove(ThemeFolder(name) / broken.removedFile);
        mediarytest::RecordingListener listener;
        ASSERT_EQ(m_hubrix->AddListener(&listener), S_OK);
        EXPECT_EQ(m_hubrix->OpenTemplate(theme.Get()), E_FAIL);
        // The listener lives on the stack of this loop pass and must be taken off before it goes
        // out of scope.
        m_hubrix->RemoveListener(&listener);
        EXPECT_EQ(Snapshot(m_hubrix.Get()), before);
        // Only the missing file is a fault of the folder itself. The checks below name that file
        // and do not apply to the other cases.
        if (broken.removedFile.empty()) continue;
        // The template library refuses the folder, naming the file, before the timeline loads.
        EXPECT_TRUE(listener.codes.empty());
        Bstr file;
        EXPECT_EQ(FindTemplateFault(WidePath(ThemeFolder(name)).c_str(), file.Put()),
                  PATTERNUM_E_NO_SOURCE_FILE);
        EXPECT_EQ(file.Text(), WidePath(ThemeFolder(name) / broken.removedFile));
    }
    // The open project still lays out.
    EXPECT_EQ(m_hubrix->Relayout(), S_OK);
    EXPECT_EQ(Snapshot(m_hubrix.Get()), before);
}

TEST_F(HubrixTest, GarbledTimelineFailsWithoutOpenProject) {
    const ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    // The theme is written whole and its timeline then cut off inside a tag, so the failure comes
    // from reading the timeline. No project was open before, and none may be left half made: no
    // items, and a null template from a call that succeeds.
    testsupport::WriteFileBytes(ThemeFolder("Standard") / "Template.xml", "<TimeLineProgram><Tr");
    EXPECT_EQ(m_hubrix->OpenTemplate(theme.Get()), E_FAIL);
    INT count = -1;
    m_hubrix->GetClipCount(&count);
    EXPECT_EQ(count, 0);
    ComPtr<IKQTemplate> current;
    EXPECT_EQ(m_hubrix->GetTemplate(current.Put()), S_OK);
    EXPECT_FALSE(current);
}

}  // namespace
}  // namespace hubrixtest
