// Title layout: character positions, line stacking and alignment, border and shadow room, with
// exact pixel sizes. At Size 30 in Liberation Sans (the face "Arial" stands for) 'A' and 'B'
// advance 16 pixels and the ascent is 23; at Size 60 'l' advances 10.
#include <gtest/gtest.h>

#include "TestFonts.h"
#include "VanTitle.h"

using glyphostest::Font;

namespace {

struct Size {
    // Starting at -1 makes a GetSize that reports success without writing its results fail the
    // comparison.
    INT width = -1, height = -1;
    bool operator==(const Size&) const = default;
};

Size SizeOf(CVanTitle& title) {
    Size size;
    EXPECT_EQ(title.GetSize(&size.width, &size.height), 1);
    return size;
}

// A distance of 0 takes away the room a title with text otherwise reserves for its default shadow,
// so the expected sizes hold characters alone. A failed ASSERT leaves this helper, not the calling
// test.
void NoShadowRoom(CVanTitle& title) {
    const TitleShadow none{0, 0, 255, 0, 0, 0};
    ASSERT_EQ(title.SetShadow(&none), 1);
}

}  // namespace

TEST(TitleLayout, NewTitleIsOneEmptyLineOfTheDefaultSize) {
    CVanTitle title;
    // Without characters no shadow room is added: the height is 30, not the 32 that a title with
    // text gets.
    EXPECT_EQ(SizeOf(title), (Size{0, 30}));
    EXPECT_EQ(title.GetLineCount(), 1);
}

TEST(TitleLayout, DefaultShadowAddsRoomEvenWhenOff) {
    CVanTitle title;
    title.SetText(u"A");
    // Direction 3 at distance 3: trunc(3 / 1.414) = 2 each way.
    EXPECT_EQ(SizeOf(title), (Size{16 + 2, 30 + 2}));
    EXPECT_EQ(SizeOf(title), (Size{16 + 2, 30 + 2})) << "a second layout gives the same";
}

TEST(TitleLayout, ShadowRoomFollowsTheDirection) {
    struct Case {
        INT direction, distance, extraWidth, extraHeight;
    };
    // Even directions put the whole distance on one axis, height for 0 and 4, width for 2 and 6.
    // Odd ones divide it by 1.414 and truncate: 10 gives 7 on both axes, 2 gives 1. Direction 9 is
    // outside 0 to 7 and adds nothing.
    const Case cases[] = {{0, 5, 0, 5}, {2, 5, 5, 0},  {4, 7, 0, 7}, {6, 4, 4, 0},
                          {1, 3, 2, 2}, {3, 10, 7, 7}, {5, 2, 1, 1}, {9, 5, 0, 0}};
    for (const Case& c : cases) {
        CVanTitle title;
        title.SetText(u"A");
        const TitleShadow shadow{0, 0, 255, 0, c.distance, c.direction};
        ASSERT_EQ(title.SetShadow(&shadow), 1);
        EXPECT_EQ(SizeOf(title), (Size{16 + c.extraWidth, 30 + c.extraHeight}))
            << "direction " << c.direction;
    }
}

TEST(TitleLayout, CharactersStepByAdvanceAndRowSpace) {
    CVanTitle title;
    title.SetText(u"AB");
    NoShadowRoom(title);
    ASSERT_EQ(title.SetRowSpace(5), 1);
    // The last character adds its image width, not its advance and spacing.
    EXPECT_EQ(SizeOf(title), (Size{16 + 5 + 16, 30}));
    // The row space is a gap between neighbours on one line: 16 of advance plus 5 gives 21.
    EXPECT_EQ(title.CharacterAt(0, 1)->x, 21);
    EXPECT_EQ(title.CharacterAt(0, 1)->y, 0);
    EXPECT_EQ(title.CharacterAt(0, 1)->width, 16);
    EXPECT_EQ(title.CharacterAt(0, 1)->height, 30);
}

TEST(TitleLayout, CharactersThatDoNotMeasureTakeNoRoom) {
    CVanTitle title;
    title.SetText(u"A\tB");
    NoShadowRoom(title);
    EXPECT_EQ(SizeOf(title), (Size{32, 30}));
    // The tab keeps its index, so 'B' is character 2, yet it starts right after the 16 pixels of
    // 'A'.
    EXPECT_EQ(title.CharacterAt(0, 2)->x, 16);
}

TEST(TitleLayout, LinesStackWithTheirSpacingAndAlign) {
    CVanTitle title;
    // The line end after "BB" opens no third line, so the height counts two lines and one gap of
    // 4.
    title.SetText(u"A\nBB\n");
    NoShadowRoom(title);
    ASSERT_EQ(title.SetLineSpace(4), 1);
    EXPECT_EQ(SizeOf(title), (Size{32, 30 + 4 + 30}));
    EXPECT_EQ(title.CharacterAt(1, 0)->y, 34);

    struct Case {
        INT align, x;
    };
    // The widest line, "BB", is 32 pixels and 'A' is 16, which leaves 16 free. Align 0 puts 'A' at
    // the left, 1 moves it by the full 16 to the right edge, 2 by half of that, 8, to the centre.
    // "BB" has no free room and stays at 0.
    for (const Case& c : {Case{0, 0}, Case{1, 16}, Case{2, 8}}) {
        ASSERT_EQ(title.SetAlignAt(0, c.align), 1);
        // The positions are results of a layout, so one has to run between changing the alignment
        // and reading x.
        title.Layout();
        EXPECT_EQ(title.CharacterAt(0, 0)->x, c.x) << "align " << c.align;
        EXPECT_EQ(title.CharacterAt(1, 0)->x, 0);
    }
}

TEST(TitleLayout, EmptyLinesTakeTheDefaultSize) {
    CVanTitle title;
    title.SetText(u"A\n\nB");
    NoShadowRoom(title);
    EXPECT_EQ(SizeOf(title), (Size{16, 90}));
    // The empty middle line still takes 30 pixels, so the third line starts at 2 x 30.
    EXPECT_EQ(title.CharacterAt(2, 0)->y, 60);
}

TEST(TitleLayout, SmallerCharactersSitOnTheLargerOnesBaseline) {
    CVanTitle title;
    title.SetText(u"lA");
    NoShadowRoom(title);
    const TitleFont large = Font(u"Liberation Sans", 60);
    ASSERT_EQ(title.SetCharFont(0, 0, &large), 1);
    EXPECT_EQ(SizeOf(title), (Size{10 + 16, 60}));
    EXPECT_EQ(title.CharacterAt(0, 0)->y, 0);
    // (line height - h) x ascent / h = (60 - 30) x 23 / 30.
    EXPECT_EQ(title.CharacterAt(0, 1)->y, 23);
    EXPECT_EQ(title.CharacterAt(0, 1)->x, 10);
}

TEST(TitleLayout, BorderWidensAndHeightensEachCharacter) {
    CVanTitle title;
    title.SetText(u"AB");
    NoShadowRoom(title);
    const TitleBorder border{1, 3, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};
    ASSERT_EQ(title.SetBorder(&border), 1);
    // A border of 3 is added on both sides of a character: 16 + 6 = 22 wide and 30 + 6 = 36 high.
    EXPECT_EQ(SizeOf(title), (Size{22 + 22, 36}));
    EXPECT_EQ(title.CharacterAt(0, 1)->x, 22);
    EXPECT_EQ(title.CharacterAt(0, 1)->width, 22);

    const TitleBorder off{0, 3, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};
    ASSERT_EQ(title.SetCharBorder(0, 0, &off), 1);
    EXPECT_EQ(SizeOf(title), (Size{16 + 22, 36}));
    // (36 - 30) x 23 / 30 for the character without its border.
    EXPECT_EQ(title.CharacterAt(0, 0)->y, 4);
}
