// The control gallery's lines: its own commands with their words, the widget gallery's lines
// passed on, and the key words read as keys or as text.
#include "ControlScript.h"

#include <gtest/gtest.h>

namespace {

// Checks the parsing of control gallery lines at three levels: whole lines into a verb with its
// words, refused lines into an error, and key words into strokes. Each test walks a table and
// names the current entry through SCOPED_TRACE, so a failure tells which entry it came from. In
// this first test the line number 4 is passed in and must come back with the words, quoted words
// must arrive as one name, and properties are compared by count, not by content. The widget
// gallery's lines, such as form and control, must come back under the verb Gallery with their
// words already split.
TEST(ControlScript, ReadsItsOwnCommandsAndPassesTheOthersOn) {
    struct TLineCase {
        const char* line;
        TControlVerb verb;
        QStringList names;
        std::vector<int> numbers;
        int properties;
    };
    const TLineCase cases[] = {
        {"key btnGo Ctrl+Return", TControlVerb::Key, {"btnGo", "Ctrl+Return"}, {}, 0},
        {"key edtName \"two words\"", TControlVerb::Key, {"edtName", "two words"}, {}, 0},
        {"press btnGo", TControlVerb::Press, {"btnGo"}, {}, 0},
        {"release btnGo 30 -4", TControlVerb::Release, {"btnGo"}, {30, -4}, 0},
        {"move btnGo -50 0", TControlVerb::Move, {"btnGo"}, {-50, 0}, 0},
        {"hold btnUp 700", TControlVerb::Hold, {"btnUp"}, {700}, 0},
        {"hold btnUp 700 2 3", TControlVerb::Hold, {"btnUp"}, {700, 2, 3}, 0},
        {"set lblLink IsHyperLink=True OnClick=log", TControlVerb::Set, {"lblLink"}, {}, 2},
        {"get chkA Checked Font.Style",
         TControlVerb::Get,
         {"chkA", "Checked", "Font.Style"},
         {},
         0},
        {"deactivate", TControlVerb::Deactivate, {}, {}, 0},
        {"fill lstCountries 40", TControlVerb::Fill, {"lstCountries"}, {40}, 0},
        {"parts lstItems", TControlVerb::Parts, {"lstItems"}, {}, 0},
        {"layout qvThemes", TControlVerb::Layout, {"qvThemes"}, {}, 0},
        {"form 200 100", TControlVerb::Gallery, {}, {200, 100}, 0},
        {"control TKQButton btnGo frmGallery Caption=Go",
         TControlVerb::Gallery,
         {"TKQButton", "btnGo", "frmGallery"},
         {},
         1},
    };
    for (const TLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<TControlCommand> command = ParseControlLine(c.line, 4);
        // The command is dereferenced below, so an empty result has to end the test here; the
        // entries after it are then not run.
        ASSERT_TRUE(command);
        EXPECT_EQ(command->Verb, c.verb);
        EXPECT_EQ(command->Words.Line, 4);
        EXPECT_EQ(command->Words.Names, c.names);
        EXPECT_EQ(command->Words.Numbers, c.numbers);
        EXPECT_EQ(int(command->Words.Properties.size()), c.properties);
    }
    // The comment and the blank line yield no command, which leaves form and deactivate: 2.
    EXPECT_EQ(ParseControlScript("# comment\n\nform 10 10\ndeactivate\n").size(), 2u);
}

TEST(ControlScript, RefusesBadLinesNamingThem) {
    // The table mixes missing words, words too many, text where a number belongs, a property
    // without "=", an unknown verb and numbers out of range: 700 is accepted by hold above but
    // 70000 is not, and 40 by fill but 20000 is not.
    const char* const bad[] = {
        "key btnGo",        "press btnGo 3", "move btnGo",          "hold btnUp soon",
        "hold btnUp 70000", "set lblLink",   "set lblLink Caption", "get chkA",
        "deactivate now",   "wiggle btnGo",  "fill lstA",           "fill lstA many",
        "fill lstA 20000",  "parts",         "parts lstItems 3",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // A line that parses without throwing would pass unnoticed, so the statement after the
        // call records a failure.
        try {
            ParseControlLine(line, 7);
            ADD_FAILURE() << "accepted";
        } catch (const EScriptError& error) {
            // The 7 is the number passed to ParseControlLine, so the message must carry the
            // caller's line number.
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("line 7: ")))
                << error.Message().toStdString();
        }
    }
}

TEST(ControlScript, KeyWordsNameKeysWithModifiersOrElseAreText) {
    struct TKeyCase {
        const char* word;
        bool key;
        Qt::Key code;
        Qt::KeyboardModifiers modifiers;
    };
    // A lone "c" is text, but with a modifier the same letter is a key: "Alt+c" gives Key_C. Named
    // keys such as Return need no modifier.
    const TKeyCase cases[] = {
        {"Return", true, Qt::Key_Return, {}},
        {"Ctrl+Return", true, Qt::Key_Return, Qt::ControlModifier},
        {"Alt+c", true, Qt::Key_C, Qt::AltModifier},
        {"Escape", true, Qt::Key_Escape, {}},
        {"Shift+Tab", true, Qt::Key_Tab, Qt::ShiftModifier},
        {"Space", true, Qt::Key_Space, {}},
        {"c", false, Qt::Key_unknown, {}},
        {"hello", false, Qt::Key_unknown, {}},
        {"Hello world", false, Qt::Key_unknown, {}},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.word);
        const std::optional<TKeyStroke> stroke = ParseKeyStroke(QString::fromLatin1(c.word));
        ASSERT_EQ(stroke.has_value(), c.key);
        // For text there is no stroke to look into; the code and modifiers in those entries just
        // fill the struct and are not compared.
        if (!stroke) continue;
        EXPECT_EQ(stroke->Key, c.code);
        EXPECT_EQ(stroke->Modifiers, c.modifiers);
    }
}

}  // namespace
