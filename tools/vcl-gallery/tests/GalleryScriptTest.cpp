/*
 * Checks the gallery's script parser from both ends: what a good line turns into, and what a bad
 * one is told. ParseScriptLine takes one line and its number and gives a command, an empty result
 * when the line holds none, or an EScriptError. ParseScript runs over a whole text and does its
 * own line counting. Most checks are tables whose rows go through one loop, so a new command or
 * message needs only a new row.
 */
#include <gtest/gtest.h>

#include "GalleryScript.h"
#include "vcl/Graphics.h"
#include "vcltest/QtPrinters.h"

namespace {

TEST(GalleryScriptTest, LinesBecomeCommandsWithTheirNamesNumbersAndProperties) {
    struct Case {
        const char* line;
        TScriptVerb verb;
        QStringList names;
        std::vector<int> numbers;
    };
    // Colours are compared as numbers, whichever way the script spells them. A TColor keeps blue
    // in its third byte and red in its lowest, so $00FF0000 equals clBlue and plain 255 (0x0000FF)
    // equals clRed. The first paint row also starts with spaces, which must not count as an
    // argument.
    const Case cases[] = {
        {"form 320 200", TScriptVerb::Form, {}, {320, 200}},
        {"  paint pbx fill 0 0 10 10 clRed",
         TScriptVerb::PaintFill,
         {"pbx"},
         {0, 0, 10, 10, clRed}},
        {"paint pbx rect 1 2 3 4 $00FF0000 255",
         TScriptVerb::PaintRect,
         {"pbx"},
         {1, 2, 3, 4, clBlue, clRed}},
        {"accept pnlTarget pnlSource", TScriptVerb::Accept, {"pnlTarget", "pnlSource"}, {}},
        {"dragstart pnlSource", TScriptVerb::DragStart, {"pnlSource"}, {}},
        {"resize 400 300", TScriptVerb::Resize, {}, {400, 300}},
        {"top pnlA 0", TScriptVerb::Top, {"pnlA"}, {0}},
        {"bounds", TScriptVerb::Bounds, {}, {}},
        {"bounds pnlA", TScriptVerb::Bounds, {"pnlA"}, {}},
        {"click btnOK", TScriptVerb::Click, {"btnOK"}, {}},
        {"pressmove pnlA -3 7", TScriptVerb::PressMove, {"pnlA"}, {-3, 7}},
        {"drag a b", TScriptVerb::Drag, {"a", "b"}, {}},
        {"dragesc a b", TScriptVerb::DragEsc, {"a", "b"}, {}},
        {"hover lbl 600", TScriptVerb::Hover, {"lbl"}, {600}},
        {"modal", TScriptVerb::Modal, {}, {}},
        {"modalsync", TScriptVerb::ModalSync, {}, {}},
        {"postfreed", TScriptVerb::PostFreed, {}, {}},
        {"timer 20 3", TScriptVerb::Timer, {}, {20, 3}},
    };
    for (const Case& c : cases) {
        // The rows share the same checks below, so the trace is what tells which script line
        // failed.
        SCOPED_TRACE(c.line);
        const auto command = ParseScriptLine(QString::fromLatin1(c.line), 7);
        // An ASSERT, because the checks below dereference the optional; it leaves the test at
        // once, so later rows are not run after such a failure.
        ASSERT_TRUE(command.has_value());
        EXPECT_EQ(command->Verb, c.verb);
        // The 7 handed in above must come back unchanged: a single line cannot know its own
        // position.
        EXPECT_EQ(command->Line, 7);
        EXPECT_EQ(command->Names, c.names);
        EXPECT_EQ(command->Numbers, c.numbers);
        EXPECT_TRUE(command->Properties.empty());
    }
}

TEST(GalleryScriptTest, AControlLineKeepsItsPropertiesInOrderWithQuotedSpaces) {
    // The double space inside the Caption shows that a quoted value is neither split nor squeezed,
    // and Hint="" must yield a property with an empty value instead of being dropped.
    const auto command = ParseScriptLine(
        R"(control TPanel pnlA frmGallery Caption="Two  words" Align=alTop Font.Style=[fsBold] Hint="")",
        3);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->Verb, TScriptVerb::Control);
    EXPECT_EQ(command->Names, (QStringList{"TPanel", "pnlA", "frmGallery"}));
    // Must hold before the loop, which indexes four entries without a check of its own.
    ASSERT_EQ(command->Properties.size(), 4u);
    const std::pair<const char*, const char*> expected[] = {
        {"Caption", "Two  words"}, {"Align", "alTop"}, {"Font.Style", "[fsBold]"}, {"Hint", ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        // A dotted path such as Font.Style stays one string; the parser does not take it apart.
        EXPECT_EQ(command->Properties[i].Path, expected[i].first);
        EXPECT_EQ(command->Properties[i].Value, expected[i].second);
    }
    // Without properties a control line is complete too.
    ASSERT_TRUE(ParseScriptLine("control TButton b f", 1).has_value());
}

TEST(GalleryScriptTest, BlankLinesAndCommentsHoldNoCommand) {
    // Such lines give an empty optional and no exception, which keeps them apart from bad lines.
    // Spaces before the # do not stop it from starting a comment.
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment"}) {
        EXPECT_FALSE(ParseScriptLine(QString::fromLatin1(line), 1).has_value()) << line;
    }
}

TEST(GalleryScriptTest, BadLinesNameTheirLineAndWhatIsWrong) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Messages are compared whole, so rewording one in the parser means changing its row here.
    // Command names are case sensitive: "Form" is unknown. 99999999999 does not fit an int and is
    // reported as no whole number, while 5000 is read and then refused by the 1 to 4096 range.
    // Likewise -1 is read as a number before the range turns it down.
    const Case cases[] = {
        {"jump 3", "line 4: unknown command 'jump'"},
        {"Form 3 4", "line 4: unknown command 'Form'"},
        {"form 3", "line 4: expected 'form W H'"},
        {"form 3 4 5", "line 4: expected 'form W H'"},
        {"form 3 wide", "line 4: H must be a whole number, not 'wide'"},
        {"form 3.5 4", "line 4: W must be a whole number, not '3.5'"},
        {"resize 99999999999 1", "line 4: W must be a whole number, not '99999999999'"},
        {"paint p fill 0 0 1 1 clPuce", "line 4: COLOR must be a colour, not 'clPuce'"},
        {"paint p rect 0 0 1 1 clRed",
         "line 4: expected 'paint NAME fill L T R B COLOR' or "
         "'paint NAME rect L T R B PEN BRUSH'"},
        {"paint p fill 0 0 1 1",
         "line 4: expected 'paint NAME fill L T R B COLOR' or "
         "'paint NAME rect L T R B PEN BRUSH'"},
        {"bounds a b", "line 4: expected 'bounds' or 'bounds NAME'"},
        {"control TPanel p", "line 4: expected 'control CLASS NAME PARENT PROPS'"},
        {"control TPanel p f Caption", "line 4: 'Caption' is not Property=Value"},
        {"control TPanel p f =x", "line 4: '=x' is not Property=Value"},
        {R"(control TPanel p f Caption="open)", "line 4: a quote is left open"},
        {"modal now", "line 4: expected 'modal'"},
        {"form 0 10", "line 4: W must be from 1 to 4096, not 0"},
        {"resize 10 5000", "line 4: H must be from 1 to 4096, not 5000"},
        {"hover a -1", "line 4: MS must be from 0 to 60000, not -1"},
        {"timer 10 -2", "line 4: N must be from 0 to 10000, not -2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            ParseScriptLine(QString::fromLatin1(c.line), 4);
            // ADD_FAILURE records the miss and lets the loop go on to the next row; FAIL would
            // leave the test here.
            ADD_FAILURE() << "no error";
        } catch (const EScriptError& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(GalleryScriptTest, AScriptNumbersItsLinesFromOneAndStopsAtTheFirstBadOne) {
    const auto commands = ParseScript("# gallery\nform 10 10\n\nclick a\r\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Line, 2);
    EXPECT_EQ(commands[1].Line, 4);
    EXPECT_EQ(commands[1].Names, QStringList{"a"});  // the CR of a CR LF line is no part of it
    try {
        ParseScript("form 10 10\nclick\nfly\n");
        FAIL() << "no error";
    } catch (const EScriptError& error) {
        EXPECT_EQ(error.Message(), "line 2: expected 'click NAME'");
    }
}

}  // namespace
