// Adding the user's files, inserting captions, moving and deleting marked items.
#include <algorithm>

#include "StoryboardFixture.h"
#include "TestMedia.h"
#include "base/com/Bstr.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {
namespace {

using testsupport::WidePath;
using testsupport::WriteFileBytes;
using Words = std::vector<std::string>;

// Opening, picture group 1 and closing, without a caption pool: captions cannot be inserted.
Theme ThemeWithoutCaptionPool() {
    Theme theme;
    // The group indexes jump from 1 to 3. Index 2, which the standard theme uses for its caption
    // pool, is left out, while the backgrounds still follow each other without a gap: 0 to 3000,
    // to 8000, to 11000.
    theme.clips = {Background(0, 0, 0, 3000),           Background(1, 1, 3000, 5000),
                   Background(3, 2, 8000, 3000),        PicturePlaceholder(1, 1, 3500, 4000),
                   CaptionPlaceholder(0, 0, 500, 2500), CaptionPlaceholder(3, 2, 8500, 2000)};
    return theme;
}

Theme ThemeWithoutPool() {
    Theme theme;
    // Only the opening and the closing group, so there is no group a picture or an inserted
    // caption could be cloned from.
    theme.clips = {Background(0, 0, 0, 3000), Background(3, 2, 3000, 3000),
                   CaptionPlaceholder(0, 0, 500, 2500), CaptionPlaceholder(3, 2, 3500, 2000)};
    return theme;
}

TEST_F(StoryboardTest, FilesAddedAtOneIndexKeepTheirOrderWithCaptionsAfterEach) {
    OpenStandard();
    const FileList list = AddPictures({"a.png", "b.png", "c.png"}, 1);
    EXPECT_EQ(Describe(), (Words{"opening", "a.png", "caption", "b.png", "caption", "c.png",
                                 "caption", "closing"}));
    // Walking the list backwards is what keeps the order: c.png goes in at 1, then b.png at 1
    // pushes it back, then a.png pushes both.
    EXPECT_EQ(list.asked, (std::vector<INT>{2, 1, 0})) << "the last file is asked for first";
    // Progress is a running count that starts at 0, not the index of the file. The indexes run 2,
    // 1, 0 while the progress runs 0, 1, 2.
    EXPECT_EQ(list.progress, (std::vector<INT>{0, 1, 2}));
    EXPECT_TRUE(list.failed.empty());
    EXPECT_EQ(MarkedIndexes(), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "what was added";
    ExpectLaidOut();
    // The pictures sit at the odd positions, each followed by its caption.
    for (int media : {1, 3, 5}) {
        CKQClipObj* item = Items()[static_cast<std::size_t>(media)];
        EXPECT_EQ(item->Group()->groupIndex, 1);
        EXPECT_EQ(ClipAttribute(item->EngineClip(), kAttrContent, 0), 1);
        // 4000 is the picture's own length and 700 the overtime, so the slot is 4700. The video
        // test below expects the same number as its trim end.
        EXPECT_EQ(item->SlotLength(), 4000 + 700) << "the next group's overtime is added";
    }
}

TEST_F(StoryboardTest, IndexesOutsideTheStoryboardAddAtTheEnds) {
    OpenStandard();
    // An index below 0 is taken as the front and one past the end as the back, so AddMediaFiles
    // does not refuse them. InsertTextClip, in contrast, fails on indexes outside its range.
    AddPictures({"front.png"}, -5);
    AddPictures({"back.png"}, 99);
    // Neither gets a caption: the opening caption follows the first, nothing follows the last.
    EXPECT_EQ(Describe(), (Words{"front.png", "opening", "closing", "back.png"}));
    ExpectLaidOut();
}

TEST_F(StoryboardTest, VideoBringsItsSoundOnTheClipSoundTrack) {
    OpenStandard();
    const fs::path video = m_scratch / "short.mp4";
    testmedia::VideoSpec spec;
    spec.frames = 25;  // 1 s, shorter than its 4.7 s slot
    spec.withSound = true;
    ASSERT_EQ(testmedia::WriteVideo(video.string(), spec), "");
    FileList list({WidePath(video)});
    ASSERT_EQ(m_hubrix->AddMediaFiles(&list, 1), S_OK);
    ASSERT_EQ(Describe(), (Words{"opening", "short.mp4", "caption", "closing"}));
    CKQClipObj* item = Items()[1];
    ASSERT_TRUE(item->AudioClip());
    EXPECT_EQ(item->EngineClip()->GetMediaType(), CLIP_VIDEO);
    const std::vector<ComPtr<IClip>> sounds = ClipsOf(Track(kClipSoundTrack).Get());
    // The captions and the opening and closing items bring no sound, so the video's clip is the
    // only one on this track.
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].Get(), item->AudioClip());
    EXPECT_EQ(TrimIn(item->EngineClip()), 0);
    EXPECT_EQ(TrimOut(item->EngineClip()), 4700) << "plays its slot past its end";
    EXPECT_EQ(TrimOut(item->AudioClip()), 4700);
    // The two start values differ, so if neither GetClipTime call wrote a time, the comparison
    // below would fail instead of passing by accident.
    LONGLONG videoAt = -1;
    LONGLONG soundAt = -2;
    Track(item->Track())->GetClipTime(item->EngineClip(), &videoAt);
    Track(kClipSoundTrack)->GetClipTime(item->AudioClip(), &soundAt);
    EXPECT_EQ(videoAt, soundAt);
}

TEST_F(StoryboardTest, FilesThatAreNoPictureOrVideoAreReportedAndSkipped) {
    OpenStandard();
    const fs::path broken = m_scratch / "broken.png";
    // The extension promises a picture but the content is text, so the refusal has to come from
    // reading the file. The sound file below is the other case: readable media, but of a kind the
    // storyboard does not take.
    WriteFileBytes(broken, "not a picture at all");
    const fs::path song = m_scratch / "song.wav";
    testmedia::SoundSpec spec;
    spec.samples = 4410;
    ASSERT_EQ(testmedia::WriteSound(song.string(), spec), "");
    FileList list(
        {WidePath(broken), WidePath(PictureFile("good.png")), WidePath(song), std::nullopt});
    ASSERT_EQ(m_hubrix->AddMediaFiles(&list, 1), S_OK);
    // The list is handled from its end, so the failures arrive as entry 3 (none), entry 2 (the
    // sound) and entry 0 (the broken picture).
    EXPECT_EQ(list.failed, (std::vector<std::optional<std::u16string>>{std::nullopt, WidePath(song),
                                                                       WidePath(broken)}))
        << "a list entry of none is reported as none";
    // A refused file counts as handled too: four entries give four reports although only one
    // picture was added.
    EXPECT_EQ(list.progress, (std::vector<INT>{0, 1, 2, 3}));
    EXPECT_EQ(Describe(), (Words{"opening", "good.png", "caption", "closing"}));
    ExpectLaidOut();
}

// Nothing added leaves the project as it was and answers S_FALSE: every file refused, or the
// add cancelled before the first file.
TEST_F(StoryboardTest, AnAddThatTakesNoFileAnswersFalseAndChangesNothing) {
    OpenStandard();
    // Puts a picture and its marks in place first, so that there is a state which a failed add
    // could damage. An add that succeeds moves the marks to what it added, hence the comparison of
    // marks as well as words.
    AddPictures({"a.png"}, 1);
    const fs::path broken = m_scratch / "broken.png";
    WriteFileBytes(broken, "not a picture at all");
    const std::vector<int> marked = MarkedIndexes();
    const Words before = Describe();
    FileList refused({WidePath(broken), WidePath(m_scratch / "missing.png")});
    EXPECT_EQ(m_hubrix->AddMediaFiles(&refused, 1), S_FALSE);
    EXPECT_EQ(refused.failed.size(), 2u);
    FileList cancelled({WidePath(PictureFile("b.png"))});
    // Zero makes the list answer cancelled before any progress was reported, which is why the
    // progress record has to stay empty.
    cancelled.cancelAfter = 0;
    EXPECT_EQ(m_hubrix->AddMediaFiles(&cancelled, 1), S_FALSE);
    EXPECT_TRUE(cancelled.progress.empty());
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(MarkedIndexes(), marked);
    ExpectLaidOut();
}

TEST_F(StoryboardTest, CancelStopsAfterTheFirstHandledFile) {
    OpenStandard();
    std::vector<std::optional<std::u16string>> names;
    for (const char* name : {"a.png", "b.png", "c.png"})
        names.emplace_back(WidePath(PictureFile(name)));
    FileList list(names);
    // The list answers cancelled once one progress report is in. Handling starts with index 2, so
    // c.png is added, 0 is reported, and b.png and a.png are left out.
    list.cancelAfter = 1;
    ASSERT_EQ(m_hubrix->AddMediaFiles(&list, 1), S_OK);
    EXPECT_EQ(list.progress, (std::vector<INT>{0}));
    EXPECT_EQ(Describe(), (Words{"opening", "c.png", "caption", "closing"}))
        << "the last file is handled first; its caption group is still added";
    ExpectLaidOut();
}

TEST_F(StoryboardTest, ThemeWithoutReplaceableGroupTakesNoFile) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(ThemeWithoutPool(), "Bare").Get()), S_OK);
    FileList list({WidePath(PictureFile("a.png")), WidePath(PictureFile("b.png"))});
    EXPECT_EQ(m_hubrix->AddMediaFiles(&list, 1), S_FALSE) << "nothing added";
    EXPECT_EQ(list.failed.size(), 2u);
    EXPECT_EQ(Describe(), (Words{"opening", "closing"}));
    // Just the groups of the opening and closing items: a file that finds no group must not leave
    // a used group behind, or groups and items would no longer pair up.
    EXPECT_EQ(Project().usedGroups.size(), 2u);
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), 0u) << "no picture went into a track";
    ExpectLaidOut();
}

TEST_F(StoryboardTest, TextClipGoesAfterTheItemBeforeTheIndex) {
    OpenStandard();
    AddPictures({"a.png"}, 1);
    // The add left its own items marked. Clearing them makes sure that the mark found at 1 later
    // comes from InsertTextClip.
    MarkOnly({});
    const INT count = static_cast<INT>(Items().size());
    // Index 0 would put a caption before the opening item and is refused. With four items, count +
    // 1 is 5, which lies beyond the end.
    EXPECT_EQ(m_hubrix->InsertTextClip(0, 0), E_FAIL);
    EXPECT_EQ(m_hubrix->InsertTextClip(0, count + 1), E_FAIL);
    EXPECT_EQ(Describe(), (Words{"opening", "a.png", "caption", "closing"}));
    ASSERT_EQ(m_hubrix->InsertTextClip(0, 1), S_OK);
    EXPECT_EQ(Describe(), (Words{"opening", "caption", "a.png", "caption", "closing"}));
    EXPECT_EQ(MarkedIndexes(), (std::vector<int>{1}));
    // The item's group is a clone, so the pool it was made from is reached through source.
    EXPECT_EQ(Items()[1]->Group()->source->groupIndex, 2) << "the template's caption pool";
    ExpectLaidOut();
}

TEST_F(StoryboardTest, TextClipWithoutCaptionPoolChangesNothing) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(ThemeWithoutCaptionPool(), "NoCaptions").Get()),
              S_OK);
    AddPictures({"a.png"}, 1);
    const Words before = Describe();
    // The call has to find a caption group before it touches the storyboard, because a failure
    // must leave items and groups matched.
    EXPECT_EQ(m_hubrix->InsertTextClip(0, 1), E_FAIL);
    EXPECT_EQ(Describe(), before);
    ExpectLaidOut();
}

// One removal: the indexes marked beforehand, the expected result, the words left, and the marks
// expected afterwards. Indexes in markedAfter refer to the shortened storyboard.
struct RemoveCase {
    const char* name;
    std::vector<int> marked;
    HRESULT result;
    Words after;
    std::vector<int> markedAfter;
};

class RemoveTest : public StoryboardTest, public ::testing::WithParamInterface<RemoveCase> {};

// The project: opening, a, caption, b, caption, c, caption, closing.
TEST_P(RemoveTest, KeepsEveryItemBoundAndTheGroupsCumulative) {
    const RemoveCase& c = GetParam();
    OpenStandard();
    AddPictures({"a.png", "b.png", "c.png"}, 1);
    MarkOnly(c.marked);
    EXPECT_EQ(m_hubrix->RemoveMarkedClips(), c.result);
    EXPECT_EQ(Describe(), c.after);
    EXPECT_EQ(MarkedIndexes(), c.markedAfter);
    ExpectLaidOut();
    // Describe gives media items as file names and caption items as bare words, so the .png ending
    // tells them apart. After FirstPhoto seven words remain, two of them pictures: two clips on
    // track 1, five on track 4 and seven backgrounds. The opening and closing items count as
    // caption items.
    const auto media = static_cast<std::size_t>(
        std::count_if(c.after.begin(), c.after.end(),
                      [](const std::string& word) { return word.ends_with(".png"); }));
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), media) << "one picture per media item";
    EXPECT_EQ(ClipsOf(Track(4).Get()).size(), c.after.size() - media) << "one per caption item";
    EXPECT_EQ(ClipsOf(Track(kBackgroundTrack).Get()).size(), c.after.size()) << "one per group";
}

// The positions used by the cases below: 0 is the opening, 1, 3 and 5 are the pictures, 2, 4 and 6
// their captions, and 7 is the closing.
const Words kFull{"opening", "a.png", "caption", "b.png", "caption", "c.png", "caption", "closing"};

// The opening and closing items are never removed. Marking just one of them gives S_FALSE, while
// no mark at all gives S_OK. After a removal the mark goes to the item now standing where the
// first removed one stood, or to the one before it if that is the closing item. In
// PhotosThenTheClosingItem, position 5 has become the closing item, so 4 is marked, and the
// closing item keeps its own mark, now at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveTest,
    ::testing::Values(
        RemoveCase{"NothingMarked", {}, S_OK, kFull, {}},
        RemoveCase{"OpeningMarked", {0}, S_FALSE, kFull, {0}},
        RemoveCase{"ClosingMarked", {7}, S_FALSE, kFull, {7}},
        RemoveCase{"FirstPhoto",
                   {1},
                   S_OK,
                   {"opening", "caption", "b.png", "caption", "c.png", "caption", "closing"},
                   {1}},
        RemoveCase{"ACaption",
                   {4},
                   S_OK,
                   {"opening", "a.png", "caption", "b.png", "c.png", "caption", "closing"},
                   {4}},
        RemoveCase{"EveryPhoto",
                   {1, 3, 5},
                   S_OK,
                   {"opening", "caption", "caption", "caption", "closing"},
                   {1}},
        RemoveCase{"PhotosThenTheClosingItem",
                   {5, 6, 7},
                   S_OK,
                   {"opening", "a.png", "caption", "b.png", "caption", "closing"},
                   {4, 5}},
        RemoveCase{"EverythingReplaceable", {1, 2, 3, 4, 5, 6}, S_OK, {"opening", "closing"}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryboardTest, DeletingTheOnlyMediaItemMarksTheOpeningItem) {
    OpenStandard();
    AddPictures({"a.png"}, 1);
    MarkOnly({1, 2});
    ASSERT_EQ(m_hubrix->RemoveMarkedClips(), S_OK);
    EXPECT_EQ(Describe(), (Words{"opening", "closing"}));
    // The place of the first removed item is now taken by the closing item, so the mark falls back
    // to the one before it, here the opening.
    EXPECT_EQ(MarkedIndexes(), (std::vector<int>{0}));
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), 0u);
    EXPECT_EQ(Project().usedGroups.size(), 2u);
    ExpectLaidOut();
}

// The target index counts positions before the move, marked items included, and the marked items
// land in front of the item that stood there. Moving 1 to 7 therefore puts a.png directly before
// the closing item, at 6 in the new order.
struct MoveCase {
    const char* name;
    std::vector<int> marked;
    INT to;
    HRESULT result;
    Words after;
};

class MoveTest : public StoryboardTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, KeepsEveryItemBoundAndTheGroupsCumulative) {
    const MoveCase& c = GetParam();
    OpenStandard();
    AddPictures({"a.png", "b.png", "c.png"}, 1);
    MarkOnly(c.marked);
    // Remembers item and group pairs before the move. IsCaption holds for the opening and closing
    // items too, so they are checked as well. Pictures are left out: for them the test asks only
    // for a valid layout, not for the same group.
    std::vector<std::pair<CKQClipObj*, const ClipGroup*>> captions;
    for (CKQClipObj* item : Items())
        if (item->IsCaption()) captions.emplace_back(item, item->Group());
    EXPECT_EQ(m_hubrix->MoveMarkedClips(c.to), c.result);
    EXPECT_EQ(Describe(), c.after);
    ExpectLaidOut();
    for (const auto& [caption, group] : captions)
        EXPECT_EQ(caption->Group(), group) << "a caption keeps its group wherever it goes";
}

// Targets 0 and 8 are refused with S_FALSE, since nothing may go before the opening or after the
// closing item. When the target is itself marked, the next unmarked item takes its role: with 1
// and 3 marked and target 3, both pictures land before the caption at 4, in their old order. With
// 1 and 7 marked, only a.png moves and the closing item stays last.
INSTANTIATE_TEST_SUITE_P(Cases, MoveTest,
                         ::testing::Values(MoveCase{"ToTheOpening", {5}, 0, S_FALSE, kFull},
                                           MoveCase{"ToTheLastIndex", {5}, 8, S_FALSE, kFull},
                                           MoveCase{"NothingMarked", {}, 3, S_FALSE, kFull},
                                           MoveCase{"LastPhotoToTheFront",
                                                    {5},
                                                    1,
                                                    S_OK,
                                                    {"opening", "c.png", "a.png", "caption",
                                                     "b.png", "caption", "caption", "closing"}},
                                           MoveCase{"FirstPhotoBeforeTheClosing",
                                                    {1},
                                                    7,
                                                    S_OK,
                                                    {"opening", "caption", "b.png", "caption",
                                                     "c.png", "caption", "a.png", "closing"}},
                                           MoveCase{"TargetMarkedRunsOnToTheNextUnmarked",
                                                    {1, 3},
                                                    3,
                                                    S_OK,
                                                    {"opening", "caption", "a.png", "b.png",
                                                     "caption", "c.png", "caption", "closing"}},
                                           MoveCase{"MarkOnTheLastItemIsIgnored",
                                                    {1, 7},
                                                    5,
                                                    S_OK,
                                                    {"opening", "caption", "b.png", "caption",
                                                     "a.png", "c.png", "caption", "closing"}},
                                           MoveCase{"CaptionToTheFront",
                                                    {6},
                                                    1,
                                                    S_OK,
                                                    {"opening", "caption", "a.png", "caption",
                                                     "b.png", "caption", "c.png", "closing"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryboardTest, MovedCaptionTakesItsGroup) {
    OpenStandard();
    AddPictures({"a.png", "b.png"}, 1);  // opening, a, caption, b, caption, closing
    // Index 4 is the caption that follows b.png. The pointer is kept so that the check after the
    // move is about the same object, which the words alone could not show, as both captions read
    // alike.
    CKQClipObj* caption = Items()[4];
    const ClipGroup* group = caption->Group();
    MarkOnly({4});
    ASSERT_EQ(m_hubrix->MoveMarkedClips(1), S_OK);
    EXPECT_EQ(Items()[1], caption);
    EXPECT_EQ(caption->Group(), group) << "the caption's group moved with it";
    // At position 1 the caption has only the opening before it, so its group has to start exactly
    // where the opening's group ends. The group is the same, but its time was worked out anew.
    EXPECT_EQ(caption->GroupTime(), Items()[0]->Group()->length);
    ExpectLaidOut();
}

}  // namespace
}  // namespace hubrixtest
