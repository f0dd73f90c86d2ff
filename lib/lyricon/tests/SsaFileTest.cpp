// Reading and writing SSA/ASS files.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "SsaFile.h"
#include "SubtitleTestSupport.h"

using namespace subtitletest;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using Texts = std::vector<std::string>;

namespace {

// The section ends in a single line feed, so further sections can be appended directly. Its one
// style gives Arial, size 20 and the decimal colour 255.
const std::string kStylesV4Plus =
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,20,255,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1\n";

const std::string kEventsFormat =
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// The text follows exactly nine commas, because it is the tenth column and may hold commas itself.
// The times are inserted as given, so tests can pass malformed ones.
std::string Dialogue(const std::string& text, const std::string& start = "0:00:01.50",
                     const std::string& end = "0:00:03.00") {
    return "Dialogue: 0," + start + "," + end + ",Default,,0000,0000,0000,," + text + "\n";
}

// `style` is one or more Style lines separated by line feeds, without a final one; the blank line
// added here closes it before the events section.
std::string FileWithStyle(const std::string& style, const std::string& events) {
    return "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n" +
           style + "\n\n" + kEventsFormat + events;
}

// The file read by the SSA/ASS class itself, for what the interface does not show.
std::unique_ptr<CSsaFile> ReadCore(const std::string& bytes) {
    // The content comes from `bytes`, so no scratch file is needed. The result of LoadFromBytes is
    // not checked, so the caller has to test what was parsed.
    auto file = std::make_unique<CSsaFile>(u"core.ass");
    file->LoadFromBytes(bytes);
    return file;
}

}  // namespace

TEST(SsaFile, DialogueLineGivesTimesLinesAndRuns) {
    ScratchFolder scratch;
    const auto items = LoadBytes(scratch, "a.ass",
                                 "[Script Info]\nTitle: Test\n\n" + kStylesV4Plus + "\n" +
                                     kEventsFormat + Dialogue("Hello\\NWorld"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].timeForm, 0);
    // The digits after the point are kept as a whole number: ".50" becomes 50.
    EXPECT_EQ(items[0].start, Clock(0, 0, 1, 50));
    EXPECT_EQ(items[0].end, Clock(0, 0, 3, 0));
    EXPECT_EQ(items[0].LineTexts(), (Texts{"Hello", "World"}));
    EXPECT_EQ(items[0].lineNumbers, (std::vector<INT>{0, 0}));
    EXPECT_EQ(items[0].lines[0][0].face, "Arial");
    EXPECT_EQ(items[0].lines[0][0].size, 20);
    EXPECT_EQ(items[0].lines[0][0].colour, 255);
}

// Reset codes split the runs; every other override block is dropped, the text around it kept.
TEST(SsaFile, EventTextSplitsIntoRunsAtResetCodes) {
    struct Case {
        const char* text;
        Texts lines;
    };
    // In the expected texts each string is a line and a bar separates runs. In
    // "{\an8}One\N{\i1}Two{\r}Three", \N starts a line, {\r} starts a run and the other two blocks
    // vanish. A brace that is not closed stays as text, outer blanks and a carriage return are
    // trimmed, and an empty text still gives one empty line.
    const Case cases[] = {
        {"{\\b1}Bold{\\r}Plain", {"Bold|Plain"}},
        {"  padded text \r", {"padded text"}},
        {"{\\an8}One\\N{\\i1}Two{\\r}Three", {"One", "Two|Three"}},
        {"a, b, c", {"a, b, c"}},
        {"no {close", {"no {close"}},
        {"mid{\\i1}word and {\\kf45}kara{\\kf20}oke{\\r}next", {"midword and karaoke|next"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items =
            LoadBytes(scratch, "a.ass", kStylesV4Plus + kEventsFormat + Dialogue(c.text));
        ASSERT_EQ(items.size(), 1u) << c.text;
        EXPECT_EQ(items[0].LineTexts(), c.lines) << c.text;
    }
}

TEST(SsaFile, SectionHeadersMatchWithoutSpacesAndWithCase) {
    struct Case {
        const char* header;
        bool startsStyles;
    };
    // Spaces are ignored, so "[ V4 + Styles ]" matches, but letter case counts. Under "[v4+
    // styles]" the Style line is not taken, though the events after it still load.
    const Case cases[] = {
        {"[V4+ Styles]", true},
        {"[ V4 + Styles ]", true},
        {"[V4 Styles]", true},
        {"[v4+ styles]", false},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.ssa",
                                     std::string(c.header) +
                                         "\nStyle: Main,Verdana,18,0,0,0,0,0,0,0,0,100,100,0,0,1,"
                                         "2,2,2,10,10,10,1\n\n" +
                                         kEventsFormat + Dialogue("Hi"));
        ASSERT_EQ(items.size(), 1u) << c.header;
        // Face and size are the second and third columns in both style layouts, so one Style line
        // serves both headers. Without a style, runs get an empty face and size 0.
        EXPECT_EQ(items[0].lines[0][0].face, c.startsStyles ? "Verdana" : "") << c.header;
        EXPECT_EQ(items[0].lines[0][0].size, c.startsStyles ? 18 : 0) << c.header;
    }
}

TEST(SsaFile, FirstStyleStylesEveryRun) {
    ScratchFolder scratch;
    // The event names Quiet, which is defined second, yet its run must look like Loud: the first
    // style in the file applies, whatever the event's style column says.
    const auto items = LoadBytes(
        scratch, "a.ass",
        FileWithStyle("Style: Loud,Times New Roman,28,&H0000FF,0,0,0,-1,-1,-1,0,100,100,0,0,1,2,"
                      "2,2,10,10,10,1\nStyle: Quiet,Arial,10,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,"
                      "10,10,10,1",
                      "Dialogue: 0,0:00:01.00,0:00:02.00,Quiet,,0000,0000,0000,,Text\n"));
    ASSERT_EQ(items.size(), 1u);
    const RunValue& run = items[0].lines[0][0];
    EXPECT_EQ(run.face, "Times New Roman");
    EXPECT_EQ(run.size, 28);
    EXPECT_EQ(run.colour, 0x0000FF);
    EXPECT_EQ(run.flags, SUBTITLE_STYLE_BOLD | SUBTITLE_STYLE_ITALIC | SUBTITLE_STYLE_UNDERLINE);
}

TEST(SsaFile, ColoursReadAsHexadecimalOrDecimal) {
    struct Case {
        const char* field;
        INT colour;
    };
    // A leading &H or &h marks hexadecimal, and a closing ampersand is tolerated. Only the low 24
    // bits are kept, so &H80112233 loses its top byte and gives 0x112233. A prefix with no digits
    // gives 0.
    const Case cases[] = {
        {"&H0000FF", 0x0000FF},
        {"&H00FFFFFF", 0xFFFFFF},
        {"&H80112233", 0x112233},
        {"&h00abcdef&", 0xABCDEF},
        {"16777215", 0xFFFFFF},
        {"255", 255},
        {"&H", 0},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items =
            LoadBytes(scratch, "a.ass",
                      FileWithStyle(std::string("Style: Default,Arial,20,") + c.field +
                                        ",0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1",
                                    Dialogue("x")));
        ASSERT_EQ(items.size(), 1u) << c.field;
        EXPECT_EQ(items[0].lines[0][0].colour, c.colour) << c.field;
    }
}

TEST(SsaFile, BothStyleLayoutsFillTheirFields) {
    const auto older = ReadCore(
        "[V4 Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, TertiaryColour, "
        "BackColour, Bold, Italic, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
        "MarginV, AlphaLevel, Encoding\n"
        "Style: Old,Arial,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n");
    // Keeps the header and Format line but cuts off the Arial style, leaving New as the only one.
    // Its line has 23 numbers for 21 columns, so 22 and 23 must be ignored.
    const auto newer = ReadCore(kStylesV4Plus.substr(0, kStylesV4Plus.find("Style:")) +
                                "Style: New,Arial,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
                                "19,20,21,22,23\n");
    ASSERT_EQ(older->Styles().size(), 1u);
    ASSERT_EQ(newer->Styles().size(), 1u);
    // The input values count up from 1, so each number tells which column it came from. The older
    // layout lacks underline, strikeout, both scales, spacing and angle: positions 7 to 12 stay 0
    // and its border style, 8, lands at position 13. The newer one lacks the alpha level, so
    // position 20 stays 0 and the encoding, 21, follows it.
    const INT expectedOlder[] = {1, 2, 3, 4, 5,  6,  7,  0,  0,  0,  0,
                                 0, 0, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const INT expectedNewer[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                 12, 13, 14, 15, 16, 17, 18, 19, 20, 0,  21};
    // Both tables have 22 entries; if FieldCount grows, they must grow with it, or the loop reads
    // past their ends.
    for (int i = 0; i < SsaStyle::FieldCount; ++i) {
        EXPECT_EQ(older->Styles()[0].fields[i], expectedOlder[i]) << "older field " << i;
        EXPECT_EQ(newer->Styles()[0].fields[i], expectedNewer[i]) << "newer field " << i;
    }
}

TEST(SsaFile, ScriptInfoKeepsValuesAsWritten) {
    const auto file = ReadCore(
        "[Script Info]\nTitle: My Holiday Movie\nOriginal Script: Ann Lee\n"
        "Update Details: none yet\nScriptType: v4.00+\nCollisions: Normal\nPlayResX: 640\n"
        "PlayResY: 480\nPlayDepth: 0\nTimer: 100.0000\n\n" +
        kStylesV4Plus);
    const SsaScriptInfo& info = file->ScriptInfo();
    EXPECT_EQ(win::Utf16ToUtf8(info.title), "My Holiday Movie");
    EXPECT_EQ(win::Utf16ToUtf8(info.originalScript), "Ann Lee");
    EXPECT_EQ(win::Utf16ToUtf8(info.updateDetails), "none yet");
    EXPECT_EQ(win::Utf16ToUtf8(info.scriptType), "v4.00+");
    EXPECT_EQ(win::Utf16ToUtf8(info.collisions), "Normal");
    EXPECT_EQ(info.playResX, 640);
    EXPECT_EQ(info.playResY, 480);
    EXPECT_DOUBLE_EQ(info.timer, 100.0);
    EXPECT_EQ(file->Styles().size(), 1u);
}

// Events are found whatever comes before them.
TEST(SsaFile, EventsAreReadAfterAnyHeaderVariant) {
    struct Case {
        const char* name;
        std::string bytes;
        Texts first;
    };
    // In the last case an unfinished Comment line stands inside the events section. It must not
    // become an item, or it would take index 0 instead of "One".
    const Case cases[] = {
        {"events right after script info",
         "[Script Info]\nTitle: x\n\n" + kEventsFormat + Dialogue("One"),
         {"One"}},
        {"no script info", kStylesV4Plus + kEventsFormat + Dialogue("One"), {"One"}},
        {"events section without a format line",
         "[Events]\n" + Dialogue("One") + Dialogue("Two"),
         {"One"}},
        {"comments and unknown sections",
         "; comment\n[Fonts]\nfontname: x\n" + kEventsFormat + "Comment: 0,0:00:00.00\n" +
             Dialogue("One"),
         {"One"}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.ass", c.bytes);
        ASSERT_FALSE(items.empty()) << c.name;
        EXPECT_EQ(items[0].LineTexts(), c.first) << c.name;
    }
}

TEST(SsaFile, MalformedEventsGiveDocumentedItems) {
    // Has to exist before the first load, so that messages traced during parsing are captured for
    // the check at the end.
    TraceCapture trace;
    struct Case {
        const char* name;
        std::string line;
        SubtitleClock start;
        Texts lines;
    };
    // A bad field does not discard the event. A time missing its point gives an all-zero clock.
    // The hour part 1234567890123 is cut to 123456789, and nine digits always fit a 32-bit INT.
    // With fewer than nine commas there is no text column, so the item gets one empty line but
    // keeps a start time that was present.
    const Case cases[] = {
        {"time without separators",
         Dialogue("A", "0:00:01", "0:00:02.00"),
         Clock(0, 0, 0, 0),
         {"A"}},
        {"negative time", Dialogue("A", "-1:00:01.00", "0:00:02.00"), Clock(-1, 0, 1, 0), {"A"}},
        {"long time parts are cut to nine characters",
         Dialogue("A", "1234567890123:0:0.0", "0:00:02.00"),
         Clock(123456789, 0, 0, 0),
         {"A"}},
        {"fewer than nine commas",
         "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Text\n",
         Clock(0, 0, 1, 0),
         {""}},
        {"no commas at all", "Dialogue: nothing\n", Clock(0, 0, 0, 0), {""}},
        {"spaces inside times",
         Dialogue("A", " 0 : 00 : 04 . 25 ", "0:00:05.00"),
         Clock(0, 0, 4, 25),
         {"A"}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.ass", kEventsFormat + c.line);
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].start, c.start) << c.name;
        EXPECT_EQ(items[0].LineTexts(), c.lines) << c.name;
    }
    EXPECT_NE(trace.Text().find("ERR: Invalid SSA file!!!"), std::string::npos);
}

TEST(SsaFile, MalformedFilesLoadWithoutItems) {
    // The byte string needs its explicit length, because a plain C string would end before the
    // zero byte; it is a UTF-16 byte order mark and half a code unit. The last case has all nine
    // commas, so it is ignored only for standing outside an events section.
    const std::string cases[] = {
        "",
        "[Events]",
        "[Script Info]\n[V4+ Styles]\nStyle:\nStyle: ,\nFormat:\n",
        std::string("\xFF\xFE\x00", 3),
        "Dialogue: 0,0:00:01.00,0:00:02.00,,,,,,,outside the events section\n",
    };
    for (const std::string& bytes : cases) {
        ScratchFolder scratch;
        EXPECT_TRUE(LoadBytes(scratch, "a.ass", bytes).empty()) << bytes;
    }
}

TEST(SsaFile, EventNumbersContinueAcrossLoads) {
    ScratchFolder scratch;
    const std::string bytes = kEventsFormat + Dialogue("A") + Dialogue("B");
    const auto first = LoadBytes(scratch, "a.ass", bytes);
    const auto second = LoadBytes(scratch, "b.ass", bytes);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // Earlier tests in the same process may have used up numbers, so only distances are checked:
    // if the first load gives n and n+1, the second must give n+2 and n+3.
    EXPECT_EQ(first[1].number, first[0].number + 1);
    EXPECT_EQ(second[0].number, first[1].number + 1);
    EXPECT_EQ(second[1].number, first[1].number + 2);
}

TEST(SsaFile, LoadsOnSeveralThreadsNeverShareANumber) {
    ScratchFolder scratch;
    std::string bytes = kEventsFormat;
    for (int i = 0; i < 500; ++i) bytes += Dialogue("e");
    testsupport::WriteFileBytes(scratch / "a.ass", bytes);
    constexpr int kThreads = 4;
    // Sized up front so that each thread fills its own element and the vector does not reallocate,
    // which makes a lock unnecessary.
    std::vector<std::vector<ItemValue>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            Subtitle subtitle(scratch / "a.ass");
            subtitle->Load();
            results[t] = subtitle.Items();
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The set drops repeats, so a number handed out twice would leave fewer than 4 * 500 = 2000
    // entries. Threads may interleave their numbers.
    std::set<INT> numbers;
    for (const auto& items : results) {
        EXPECT_EQ(items.size(), 500u);
        for (const ItemValue& item : items) numbers.insert(item.number);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kThreads * 500));
}

TEST(SsaFile, SaveWritesTheFixedHeaderAndOneEventPerItem) {
    ScratchFolder scratch;
    testsupport::WriteFileBytes(
        scratch / "a.ass",
        kEventsFormat + Dialogue("{\\b1}Bold{\\r}Plain\\NNext", "9:05:07.120", "10:00:00.5"));
    Subtitle subtitle(scratch / "a.ass");
    ASSERT_EQ(subtitle->Load(), S_OK);
    ASSERT_EQ(subtitle->Save(), S_OK);
    // The header and style do not come from the input, which has neither. In the event, hour 9 is
    // padded to 09 while the fractions 120 and 5 stay as read, {\b1} is gone, and {\r} follows
    // each run, even the last of a line. Trailing spaces after some header names count in the
    // comparison.
    const std::string expected =
        "[Script Info]\r\n:MoxPlatform2.0 Edit\r\n: Written by the Quellary subtitle library\r\n"
        "\r\nTitle:\r\nOriginal Script:\r\nOriginal Translation: \r\nOriginal Timing:\r\n"
        "Original Editing: \r\nScript Updated By: \r\nUpdate Details: \r\nScriptType: \r\n"
        "Collisions: Normal\r\nPlayResX: 640\r\nPlayResY: 480\r\nTimer: 100.0000\r\n"
        "Synch Point: \r\nWrapStyle: 0\r\nScaledBorderAndShadow: no\r\n\r\n[V4+ Styles]\r\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        "BorderStyle,Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
        "Style: Default,Arial,24,&H0000FF,&H00FFFFFF,&H00FFFFFF,&H00C0C0C0,-1,0,0,0,100,100,0,0,"
        "1,2,3,2,20,20,20,1\r\n\r\n[Events]\r\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
        "Dialogue: 0,09:05:07.120,10:00:00.5,Default,,0000,0000,0000,,"
        "Bold{\\r}Plain{\\r}\\NNext{\\r}\r\n";
    EXPECT_EQ(ReadFileBytes(scratch / "a.ass"), expected);
}

TEST(SsaFile, ReadWriteReadKeepsTextsAndTimesAndTakesTheWrittenStyle) {
    ScratchFolder scratch;
    const std::string source =
        FileWithStyle("Style: Default,Verdana,12,0,0,0,0,0,0,0,0,100,100,0,0,1,2,2,2,10,10,10,1",
                      Dialogue("{\\b1}Bold{\\r}Plain\\NCaf\xC3\xA9 \xF0\x9F\x8E\xB5") +
                          Dialogue("Second", "1:02:03.04", "1:02:05.99"));
    const auto before = LoadBytes(scratch, "a.ass", source);
    {
        Subtitle subtitle(scratch / "a.ass");
        ASSERT_EQ(subtitle->Load(), S_OK);
        ASSERT_EQ(subtitle->Save(), S_OK);
    }
    const auto after = LoadBytes(scratch, "b.ass", ReadFileBytes(scratch / "a.ass"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        // A time's spelling may change but not its value: "1:02:03.04" is read as fraction 4,
        // written as "01:02:03.4" and read as 4 again.
        EXPECT_EQ(after[i].start, before[i].start);
        EXPECT_EQ(after[i].end, before[i].end);
        // Save puts {\r} after the last run too; reading must not turn that into an extra empty
        // run.
        EXPECT_EQ(after[i].LineTexts(), before[i].LineTexts());
        EXPECT_GT(after[i].number, before.back().number);
        for (const auto& line : after[i].lines) {
            for (const RunValue& run : line) {
                // The source style was Verdana 12 without bold. Save writes its own style instead,
                // and the second read applies that one.
                EXPECT_EQ(run.face, "Arial");
                EXPECT_EQ(run.size, 24);
                EXPECT_EQ(run.colour, 0x0000FF);
                EXPECT_EQ(run.flags, SUBTITLE_STYLE_BOLD);
            }
        }
    }
}
