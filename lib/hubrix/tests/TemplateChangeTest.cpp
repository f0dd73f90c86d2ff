// Changing the open project's theme: the media keep their order, only the edited caption texts
// are carried, surplus captions come before the closing item, and a theme that does not load
// leaves the project as it was.
#include "CaptionWalk.h"
#include "StoryboardFixture.h"
#include "TemplateChange.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Words = std::vector<std::string>;

// The texts come in the order the walk meets the titles, so an index into the result is the same k
// that SetTitleTextAt takes.
std::vector<std::u16string> TitleTexts(CKQClipObj* item) {
    std::vector<std::u16string> texts;
    CaptionWalk walk(CaptionOfClip(item->EngineClip()).Get());
    while (walk.Next()) texts.push_back(TitleText(walk.Current()));
    return texts;
}

// A caption without titles gives the marker text, so the comparison fails with a readable message
// instead of indexing an empty vector.
std::u16string FirstTitleText(CKQClipObj* item) {
    const std::vector<std::u16string> texts = TitleTexts(item);
    return texts.empty() ? u"(no title)" : texts[0];
}

// A fresh walk stands before the first title, so reaching title k takes k + 1 steps: k = 1 calls
// Next twice. A failed ASSERT leaves only this helper; the calling test records the failure and
// runs on.
void SetTitleTextAt(CKQClipObj* item, int k, const std::u16string& text) {
    CaptionWalk walk(CaptionOfClip(item->EngineClip()).Get());
    for (int step = 0; step <= k; ++step) ASSERT_TRUE(walk.Next()) << "no title " << k;
    ASSERT_TRUE(SetTitleText(walk.Current(), text));
}

void SetFirstTitleText(CKQClipObj* item, const std::u16string& text) {
    SetTitleTextAt(item, 0, text);
}

// Opening, two picture groups, a caption after the second, closing; its captions read "New".
Theme ShortTheme() {
    Theme theme;
    theme.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E02}";
    // The numbers are group index, group type, start and length in milliseconds. Type 0 opens,
    // type 2 closes and type 1 may be repeated for media. Group 3 is of type 1 but has a caption
    // placeholder and no picture, which makes it the one caption group the media can use.
    theme.clips = {Background(0, 0, 0, 2000),
                   Background(1, 1, 2000, 3000),
                   Background(2, 1, 5000, 3000),
                   Background(3, 1, 8000, 2000),
                   Background(4, 2, 10000, 2000),
                   PicturePlaceholder(1, 1, 2000, 3000),
                   PicturePlaceholder(2, 1, 5000, 3000),
                   CaptionPlaceholder(0, 0, 0, 2000),
                   CaptionPlaceholder(3, 1, 8000, 2000),
                   CaptionPlaceholder(4, 2, 10000, 2000)};
    return theme;
}

class TemplateChangeTest : public StoryboardTest {
protected:
    // The theme is written first and its timeline file edited afterwards, so the edit has to be
    // done before the theme is passed to ChangeTemplate. The new text "New" lets a test tell a
    // caption filled from this theme from one that kept its old text.
    ComPtr<IKQTemplate> WriteShortTheme() {
        ComPtr<IKQTemplate> theme = WriteTheme(ShortTheme(), "Short");
        const fs::path timeline = ThemeFolder("Short") / "Template.xml";
        std::string text = ReadFileBytes(timeline);
        // The angle brackets limit the match to a text that is exactly "Title". The search resumes
        // at the replaced spot, where ">New<" cannot match again, so the loop ends.
        for (std::size_t at = text.find(">Title<"); at != std::string::npos;
             at = text.find(">Title<", at))
            text.replace(at, 7, ">New<");
        WriteFileBytes(timeline, text);
        return theme;
    }
};

TEST_F(TemplateChangeTest, ChangingToTheCurrentTemplateChangesNothing) {
    ComPtr<IKQTemplate> theme = WriteTheme(StandardTheme(), "Standard");
    ASSERT_EQ(m_hubrix->OpenTemplate(theme.Get()), S_OK);
    AddPictures({"a.png"}, 1);
    const std::vector<CKQClipObj*> items = Items();
    // S_FALSE is a success code that tells "nothing to do" apart from a change that was carried
    // out.
    EXPECT_EQ(m_hubrix->ChangeTemplate(theme.Get()), S_FALSE);
    EXPECT_EQ(Items(), items);
    // Items 1 and 2 are the added picture and the caption that came with it. A real change clears
    // the marks, so finding them here shows that no rebuild ran.
    EXPECT_EQ(MarkedIndexes(), (std::vector<int>{1, 2})) << "not even the marks change";
}

TEST_F(TemplateChangeTest, TemplateThatDoesNotLoadKeepsTheProject) {
    OpenStandard();
    AddPictures({"a.png", "b.png"}, 1);
    Theme broken;
    broken.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E03}";
    broken.clips = {Background(0, 0, 0, 2000)};  // a group without placeholder
    // The description catches a changed order or content, while the item pointers catch a
    // storyboard rebuilt with equal content in new objects.
    const Words before = Describe();
    const std::vector<CKQClipObj*> items = Items();
    ComPtr<IKQTemplate> current;
    m_hubrix->GetTemplate(current.Put());

    EXPECT_EQ(m_hubrix->ChangeTemplate(WriteTheme(broken, "Broken").Get()), E_FAIL);
    EXPECT_EQ(Describe(), before);
    EXPECT_EQ(Items(), items);
    ComPtr<IKQTemplate> after;
    m_hubrix->GetTemplate(after.Put());
    EXPECT_EQ(after.Get(), current.Get());
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), 2u) << "the pictures stay in their tracks";
    ExpectLaidOut();
}

TEST_F(TemplateChangeTest, MediaKeepTheirOrderAndOnlyEditedTitlesAreCarried) {
    OpenStandard();
    AddPictures({"a.png", "b.png", "c.png"}, 1);
    // opening, a, caption, b, caption, c, caption, closing
    std::vector<CKQClipObj*> old = Items();
    // Edited are the opening, the caption after b and the closing item. The captions after a and c
    // stay untouched, so the test can tell carried text from template text.
    SetFirstTitleText(old[0], u"Our trip");
    SetFirstTitleText(old[4], u"Second day");
    SetFirstTitleText(old[7], u"The end");
    ComPtr<IKQTemplate> theme = WriteShortTheme();

    ASSERT_EQ(m_hubrix->ChangeTemplate(theme.Get()), S_OK);
    // The new theme has one caption group after the second picture group; the two captions left
    // over come before the closing item.
    EXPECT_EQ(Describe(), (Words{"opening", "a.png", "b.png", "caption", "c.png", "caption",
                                 "caption", "closing"}));
    const std::vector<CKQClipObj*> items = Items();
    // The same item objects move into the new storyboard, so pointers are compared: a, b and c
    // stood at 1, 3 and 5 and now stand at 1, 2 and 4.
    EXPECT_EQ(items[1], old[1]);
    EXPECT_EQ(items[2], old[3]);
    EXPECT_EQ(items[4], old[5]);
    EXPECT_EQ(FirstTitleText(items[0]), u"Our trip");
    EXPECT_EQ(FirstTitleText(items[3]), u"New") << "the first caption was never edited";
    // The three old captions fill the new places in order: old 2 goes to 3, old 4 to 5 and old 6
    // to 6. Only old 4 was edited, so only place 5 shows carried text.
    EXPECT_EQ(FirstTitleText(items[5]), u"Second day");
    EXPECT_EQ(FirstTitleText(items[6]), u"New");
    EXPECT_EQ(FirstTitleText(items[7]), u"The end");
    EXPECT_TRUE(MarkedIndexes().empty());
    ComPtr<IKQTemplate> current;
    m_hubrix->GetTemplate(current.Put());
    EXPECT_EQ(current.Get(), theme.Get());
    EXPECT_EQ(ClipsOf(Track(1).Get()).size(), 3u) << "each picture once, in the new timeline";
    ExpectLaidOut();
    // The source link leads from an item's own group to the template group it was made from. With
    // two picture groups, the third picture wraps round to group 1.
    const std::vector<int> groups{items[1]->Group()->source->groupIndex,
                                  items[2]->Group()->source->groupIndex,
                                  items[4]->Group()->source->groupIndex};
    EXPECT_EQ(groups, (std::vector<int>{1, 2, 1})) << "the new media groups in template order";
}

TEST_F(TemplateChangeTest, OnlyTheEditedSecondTitleIsCarried) {
    OpenStandard();
    CKQClipObj* opening = Items()[0];
    ASSERT_GE(TitleTexts(opening).size(), 2u) << "the shipped opening caption has two titles";
    // Read before the edit, because it later serves as the expected second title of the closing
    // caption.
    const std::u16string shipped = TitleTexts(opening)[1];
    SetTitleTextAt(opening, 1, u"Summer at the lake");
    ASSERT_EQ(m_hubrix->ChangeTemplate(WriteShortTheme().Get()), S_OK);
    const std::vector<std::u16string> texts = TitleTexts(Items()[0]);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"New") << "the unedited first title shows the new template's text";
    EXPECT_EQ(texts[1], u"Summer at the lake");
    EXPECT_EQ(TitleTexts(Items().back())[1], shipped) << "the closing caption was not edited";
}

// Bit k of the mask stands for title k, so an edited title 0 gives 1 and an edited title 1 gives
// 2. Each computation starts afresh: after title 0 is restored and title 1 edited the mask is 2,
// not 3. It must be computed again after a text is set, before it is read.
TEST_F(TemplateChangeTest, EditedMaskMarksTheTitlesThatDiffer) {
    OpenStandard();
    CKQClipObj* opening = Items()[0];
    ComputeEditedMask(*opening);
    EXPECT_EQ(opening->EditedMask(), 0);
    SetFirstTitleText(opening, u"title");  // differs in case only
    ComputeEditedMask(*opening);
    EXPECT_EQ(opening->EditedMask(), 1);
    SetFirstTitleText(opening, u"Title");
    SetTitleTextAt(opening, 1, u"Another line");
    ComputeEditedMask(*opening);
    EXPECT_EQ(opening->EditedMask(), 2) << "title 0 is back to the template's text";
}

}  // namespace
}  // namespace hubrixtest
