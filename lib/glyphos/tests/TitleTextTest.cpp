// The title's text model: line splitting, character insertion and deletion across lines, the
// records characters take and keep, and what setters refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PixelOperations.h"
#include "StylePool.h"
#include "TestFonts.h"
#include "VanTitle.h"

using glyphostest::Font;

namespace {

// The title's lines as text.
std::vector<std::u16string> Lines(CVanTitle& title) {
    // Line ends do not show up in the result, because the title keeps them as the split between
    // lines and not as characters. If GetChar fails, the test is marked failed and a 0 is added in
    // that place.
    std::vector<std::u16string> lines;
    for (INT line = 0; line < title.GetLineCount(); ++line) {
        std::u16string text;
        for (INT i = 0; i < title.GetCharCount(line); ++i) {
            WCHAR ch = 0;
            EXPECT_EQ(title.GetChar(line, i, &ch), 1);
            text.push_back(ch);
        }
        lines.push_back(text);
    }
    return lines;
}

// Colours carry red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
TitleFill RedFill() {
    return {1, 0x0000FF, 0x0000FF, 0, 255, 0};
}

TitleFill BlueFill() {
    return {1, 0xFF0000, 0xFF0000, 0, 255, 0};
}

// Rendering resets Changed(), which lets a test see whether a later call sets it again. The
// picture itself is thrown away.
void Draw(CVanTitle& title) {
    OwnedPicture canvas = NewPicture(200, 100);
    title.Render(canvas.get(), 0, 0);
}

}  // namespace

TEST(TitleText, BreaksLinesAtEachLineEnd) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    // "\r\n" and "\n\r" each count as one line end, while the same character twice counts as two
    // and leaves an empty line between. A line end at the very end opens no further line, one at
    // the start gives an empty first line, and empty text still has one line.
    const Case cases[] = {
        {u"A\r\nB", {u"A", u"B"}},      {u"A\n\rB", {u"A", u"B"}},
        {u"A\n\nB", {u"A", u"", u"B"}}, {u"A\r\rB", {u"A", u"", u"B"}},
        {u"A\rB", {u"A", u"B"}},        {u"A\r\n", {u"A"}},
        {u"\nA", {u"", u"A"}},          {u"", {u""}},
        {u"A\tB", {u"A\tB"}},
    };
    for (const Case& c : cases) {
        CVanTitle title;
        ASSERT_EQ(title.SetText(c.text.c_str()), 1);
        EXPECT_EQ(Lines(title), c.lines);
        // The stored text keeps its line ends exactly as they were given.
        EXPECT_EQ(std::u16string(title.GetText()), c.text);
    }
    CVanTitle title;
    EXPECT_EQ(title.SetText(nullptr), 0);
}

TEST(TitleText, NewLinesKeepTheFirstLinesSpacingAndAlignment) {
    CVanTitle title;
    title.SetText(u"A");
    title.SetLineSpace(7);
    title.SetAlign(2);
    title.SetText(u"B\nC");
    EXPECT_EQ(title.GetLineSpace(1), 7);
    EXPECT_EQ(title.GetAlign(1), 2);
}

TEST(TitleText, TheSameTextChangesNothing) {
    CVanTitle title;
    title.SetText(u"AB");
    // SetText has marked the title as changed; drawing clears the mark, so the next check sees the
    // effect of the repeated text alone.
    Draw(title);
    ASSERT_FALSE(title.Changed());
    EXPECT_EQ(title.SetText(u"AB"), 1);
    EXPECT_FALSE(title.Changed());
    EXPECT_EQ(title.SetText(u"AC"), 1);
    EXPECT_TRUE(title.Changed());
}

TEST(TitleText, LineFeedSplitsTheLineWithAPlainNewLine) {
    CVanTitle title;
    title.SetText(u"AB");
    title.SetAlign(2);
    title.SetLineSpace(4);
    ASSERT_EQ(title.InsertChar(0, 1, u'\n'), 1);
    EXPECT_EQ(Lines(title), (std::vector<std::u16string>{u"A", u"B"}));
    EXPECT_EQ(title.GetAlign(0), 2);
    EXPECT_EQ(title.GetAlign(1), 0);
    EXPECT_EQ(title.GetLineSpace(1), 0);

    ASSERT_EQ(title.InsertChar(0, 0, u'\n'), 1);
    ASSERT_EQ(title.InsertChar(2, 1, u'\n'), 1);
    EXPECT_EQ(Lines(title), (std::vector<std::u16string>{u"", u"A", u"B", u""}));
    EXPECT_EQ(std::u16string(title.GetText()), u"AB") << "the text is the one last set";
}

TEST(TitleText, InsertedCharactersCopyTheStyleBeforeThem) {
    CVanTitle title;
    title.SetText(u"AB\n\nC");
    const TitleFill red = RedFill(), blue = BlueFill();
    ASSERT_EQ(title.SetCharFill(0, 1, &blue), 1);
    // 'C' is red so that the insertion before it can tell the two neighbours apart: a blue result
    // means the style came from the character before, not the one after.
    ASSERT_EQ(title.SetCharFill(2, 0, &red), 1);
    TitleFill fill{};

    ASSERT_EQ(title.InsertChar(0, 2, u'x'), 1);  // after the blue B
    ASSERT_EQ(title.GetCharFill(0, 2, &fill), 1);
    EXPECT_EQ(std::memcmp(&fill, &blue, sizeof fill), 0);

    ASSERT_EQ(title.InsertChar(2, 0, u'y'), 1);  // first in its line: the last of line 0
    ASSERT_EQ(title.GetCharFill(2, 0, &fill), 1);
    EXPECT_EQ(std::memcmp(&fill, &blue, sizeof fill), 0);

    ASSERT_EQ(title.InsertChar(1, 0, u'z'), 1);  // the empty middle line
    ASSERT_EQ(title.GetCharFill(1, 0, &fill), 1);
    EXPECT_EQ(std::memcmp(&fill, &blue, sizeof fill), 0);

    CVanTitle fresh;
    ASSERT_EQ(fresh.InsertChar(0, 0, u'q'), 1);  // nothing before it: the defaults
    ASSERT_EQ(fresh.GetCharFill(0, 0, &fill), 1);
    EXPECT_EQ(fill.Color1, 255);
    // After one insertion the line holds one character, so position 2 is past its end. Inserting
    // right at the end is allowed, as 'x' at position 2 of "AB" shows above.
    EXPECT_EQ(fresh.InsertChar(0, 2, u'q'), 0);
    EXPECT_EQ(fresh.InsertChar(1, 0, u'q'), 0);
}

TEST(TitleText, DeletingJoinsLinesOrRemovesTheCharacterBefore) {
    CVanTitle title;
    title.SetText(u"ABC\nDE");
    title.SetAlignAt(1, 1);
    // The position is that of a caret: 2 removes the character before it, index 1, which is 'B'.
    ASSERT_EQ(title.DeleteChar(0, 2), 1);
    EXPECT_EQ(Lines(title), (std::vector<std::u16string>{u"AC", u"DE"}));
    ASSERT_EQ(title.DeleteChar(1, 0), 1);
    EXPECT_EQ(Lines(title), (std::vector<std::u16string>{u"ACDE"}));
    EXPECT_EQ(title.GetAlign(0), 0);
    EXPECT_EQ(title.DeleteChar(0, 0), 0) << "nothing before the first position";
    EXPECT_EQ(title.DeleteChar(0, 5), 0);
    EXPECT_EQ(title.DeleteChar(1, 0), 0);
    EXPECT_EQ(Lines(title), (std::vector<std::u16string>{u"ACDE"}));
}

TEST(TitleText, RecordsOutsideTheTitleAreTheDefaults) {
    CVanTitle title;
    title.SetText(u"A");
    TitleFont font{};
    // A position outside the title is no error for the getters: they return 1 and fill in the
    // default record. A null record is refused even at a valid position.
    ASSERT_EQ(title.GetCharFont(5, 0, &font), 1);
    EXPECT_EQ(font.Size, 30);
    EXPECT_EQ(std::u16string(font.FontName), u"Arial");
    TitleShadow shadow{};
    ASSERT_EQ(title.GetCharShadow(0, 9, &shadow), 1);
    EXPECT_EQ(shadow.Direction, 3);
    EXPECT_EQ(shadow.Color, 0x505050);
    TitleBorder border{};
    ASSERT_EQ(title.GetCharBorder(-1, 0, &border), 1);
    EXPECT_EQ(border.Size, 3);
    EXPECT_EQ(title.GetCharBorder(0, 0, nullptr), 0);
}

TEST(TitleText, SettersRefuseWhatWouldBreakTheLayout) {
    CVanTitle title;
    title.SetText(u"AB");
    // Clears the changed mark, so the check after the refused calls proves that none of them
    // touched the title.
    Draw(title);
    const TitleFont unknown = Font(u"No Such Face", 30);
    const TitleFont zero = Font(u"Liberation Sans", 0);
    const TitleFont huge = Font(u"Liberation Sans", 5000);
    TitleFont unterminated = Font(u"Liberation Sans", 30);
    // Fills the whole array, leaving no terminating zero, so the name has no end within the
    // record.
    for (WCHAR& ch : unterminated.FontName) ch = u'x';
    for (const TitleFont& font : {unknown, zero, huge, unterminated}) {
        EXPECT_EQ(title.SetFont(&font), 0);
        EXPECT_EQ(title.SetCharFont(0, 0, &font), 0);
    }
    const TitleBorder negative{1, -2, 0, 0, 0, 255, 0};
    EXPECT_EQ(title.SetBorder(&negative), 0);
    EXPECT_EQ(title.SetCharBorder(0, 1, &negative), 0);
    EXPECT_EQ(title.SetAlign(3), 0);
    EXPECT_EQ(title.SetAlignAt(0, -1), 0);
    EXPECT_EQ(title.SetRowSpace(-1), 0);
    EXPECT_EQ(title.SetLineSpaceAt(4, 2), 0);
    // Position 2 is just past "AB". SetChar replaces an existing character, so it refuses the
    // place where InsertChar would append.
    EXPECT_EQ(title.SetChar(0, 2, u'x'), 0);
    EXPECT_FALSE(title.Changed());
    TitleFont font{};
    ASSERT_EQ(title.GetCharFont(0, 0, &font), 1);
    EXPECT_EQ(std::u16string(font.FontName), u"Arial");

    const TitleFont arial = Font(u"Arial", 40);
    EXPECT_EQ(title.SetFont(&arial), 1) << "a name with a stand-in face";
    EXPECT_TRUE(title.Changed());
}

TEST(TitleText, FontNamesAreStoredZeroFilled) {
    CVanTitle title;
    title.SetText(u"AB");
    TitleFont dirty = Font(u"Liberation Sans", 30);
    // "Liberation Sans" has 15 characters and its zero at index 15, so a '#' at index 20 is
    // invisible when the name is read as text. It would still make two equal fonts differ in a
    // comparison of bytes, so the setter has to clear what follows the name.
    dirty.FontName[20] = u'#';
    ASSERT_EQ(title.SetCharFont(0, 0, &dirty), 1);
    const TitleFont clean = Font(u"Liberation Sans", 30);
    ASSERT_EQ(title.SetCharFont(0, 1, &clean), 1);
    TitleFont first{}, second{};
    title.GetCharFont(0, 0, &first);
    title.GetCharFont(0, 1, &second);
    EXPECT_EQ(std::memcmp(&first, &clean, sizeof clean), 0);
    EXPECT_EQ(std::memcmp(&second, &clean, sizeof clean), 0);
}

TEST(StylePool, SharesEqualRecordsAndReusesUnusedEntries) {
    // Users hold entries by index, with -1 for none. Assign moves an index to the entry that
    // equals the record, adding or reusing an entry when there is no equal one.
    CStylePool<TitleFill> pool;
    INT a = -1, b = -1, c = -1;
    pool.Assign(a, RedFill());
    pool.Assign(b, RedFill());
    EXPECT_EQ(a, b);
    EXPECT_EQ(pool.Size(), 1u);
    pool.Assign(c, BlueFill());
    EXPECT_EQ(pool.Size(), 2u);
    // Once nothing uses the blue entry, a third record takes its place.
    pool.Assign(c, RedFill());
    EXPECT_EQ(c, a);
    INT d = -1;
    TitleFill green{1, 0x00FF00, 0x00FF00, 0, 255, 0};
    pool.Assign(d, green);
    EXPECT_EQ(pool.Size(), 2u);
    EXPECT_EQ(pool.Find(d)->Color1, 0x00FF00);
    // Drop gives up one use and resets the caller's index. The red entry remains in use through b
    // and c.
    pool.Drop(a);
    EXPECT_EQ(a, -1);
    INT e = -1;
    // The pool has two entries, so 7 is out of range and e keeps its -1.
    pool.AssignFrom(e, 7);
    EXPECT_EQ(e, -1) << "a source that names no entry";
    // Shares an entry by its index, without needing the record: e and d now name the same green
    // entry.
    pool.AssignFrom(e, d);
    EXPECT_EQ(e, d);
}
