// Reading and writing SRT files through the library's export.
#include <gtest/gtest.h>

#include "SubtitleTestSupport.h"

using namespace subtitletest;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using Texts = std::vector<std::string>;

namespace {

// The first cue has two text lines and the second has one, so line numbers and cue numbers can be
// told apart.
const std::string kTwoEntries =
    "1\r\n00:00:01,500 --> 00:00:04,000\r\nHello\r\nWorld\r\n\r\n"
    "2\r\n00:00:05,000 --> 00:00:06,250\r\nAgain\r\n\r\n";

// The items of the file at `path` once loaded, saved and loaded again.
std::vector<ItemValue> SavedAndReadAgain(const std::filesystem::path& path) {
    {
        // The inner scope destroys the first object before the file is opened again, so the second
        // one starts from what was saved on disk. The checks are EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        Subtitle subtitle(path);
        EXPECT_EQ(subtitle->Load(), S_OK);
        EXPECT_EQ(subtitle->Save(), S_OK);
    }
    Subtitle reread(path);
    EXPECT_EQ(reread->Load(), S_OK);
    return reread.Items();
}

}  // namespace

TEST(SrtFile, EntryBecomesItemWithOneDefaultRunPerLine) {
    ScratchFolder scratch;
    const auto items = LoadBytes(scratch, "a.srt", kTwoEntries);
    // The size is asserted, not just expected, because the code below indexes the items and would
    // read past the end if one were missing.
    ASSERT_EQ(items.size(), 2u);
    const ItemValue& first = items[0];
    EXPECT_EQ(first.number, 1);
    // Form 0 is the clock form, so start and end are compared as hours, minutes, seconds and
    // fraction.
    EXPECT_EQ(first.timeForm, 0);
    EXPECT_EQ(first.start, Clock(0, 0, 1, 500));
    EXPECT_EQ(first.end, Clock(0, 0, 4, 0));
    EXPECT_EQ(first.LineTexts(), (Texts{"Hello", "World"}));
    // Line numbers start at 1 within the cue, like the cue numbers themselves.
    EXPECT_EQ(first.lineNumbers, (std::vector<INT>{1, 2}));
    for (const auto& line : first.lines) {
        ASSERT_EQ(line.size(), 1u);
        // SRT carries no such styling here, so these are the values the reader fills in. They are
        // written out as literals to make a change of the defaults show up.
        EXPECT_EQ(line[0].face, "Arial");
        EXPECT_EQ(line[0].colour, 255);
        EXPECT_EQ(line[0].size, 30);
        EXPECT_EQ(line[0].flags, 0u);
    }
    EXPECT_EQ(items[1].number, 2);
    EXPECT_EQ(items[1].end, Clock(0, 0, 6, 250));
}

TEST(SrtFile, NumbersCountEntriesAndIgnoreTheIndexDigits) {
    ScratchFolder scratch;
    // The index lines say 7 and 42, yet the items are numbered 1 and 2. Both index lines are still
    // accepted as the start of an entry, although neither matches its position.
    const auto items = LoadBytes(scratch, "a.srt",
                                 "7\n00:00:01,000 --> 00:00:02,000\nA\n\n"
                                 "42\n00:00:03,000 --> 00:00:04,000\nB\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].number, 1);
    EXPECT_EQ(items[1].number, 2);
}

TEST(SrtFile, SpacesInTimingLineAreIgnored) {
    ScratchFolder scratch;
    const auto items =
        LoadBytes(scratch, "a.srt", "1\n00 : 00 : 01 , 500-->00:00:04,000\nHello\n\n");
    ASSERT_EQ(items.size(), 1u);
    // Spaces stand around the colons and the comma while the arrow has none beside it, so "00 : 00
    // : 01 , 500" must read the same as the compact form.
    EXPECT_EQ(items[0].start, Clock(0, 0, 1, 500));
    EXPECT_EQ(items[0].end, Clock(0, 0, 4, 0));
}

// Coordinates some writers put after the end time are ignored, not taken for a broken line.
TEST(SrtFile, TimingLineMayCarryCoordinatesAfterTheEndTime) {
    ScratchFolder scratch;
    // The coordinates contain colons and digits of their own, which must not disturb the positions
    // or values of the end time: it stays 22 seconds and 500. The second entry shows that reading
    // goes on normally afterwards.
    const auto items = LoadBytes(scratch, "a.srt",
                                 "1\n00:00:21,501 --> 00:00:22,500  X1:000 X2:000 Y1:050 Y2:100\n"
                                 "Boxed\n\n2\n00:00:23,000 --> 00:00:24,000\nNext\n\n");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].start, Clock(0, 0, 21, 501));
    EXPECT_EQ(items[0].end, Clock(0, 0, 22, 500));
    EXPECT_EQ(items[0].LineTexts(), Texts{"Boxed"});
    EXPECT_EQ(items[1].LineTexts(), Texts{"Next"});
}

// Entries written without index lines start at their timing lines.
TEST(SrtFile, EntriesWithoutIndexLinesAreKept) {
    ScratchFolder scratch;
    // The first two entries start directly with a timing line and the third has an index line, so
    // both forms must work in one file. The two-line cue checks that a line without a number
    // before it still joins the cue it stands in.
    const auto items = LoadBytes(scratch, "a.srt",
                                 "00:00:01,000 --> 00:00:02,000\nFirst\n\n"
                                 "00:00:03,000 --> 00:00:04,000\nSecond\nline\n\n"
                                 "3\n00:00:05,000 --> 00:00:06,000\nThird\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].LineTexts(), Texts{"First"});
    EXPECT_EQ(items[1].LineTexts(), (Texts{"Second", "line"}));
    EXPECT_EQ(items[1].start, Clock(0, 0, 3, 0));
    EXPECT_EQ(items[2].LineTexts(), Texts{"Third"});
}

// Each override block is removed and the text on both sides of it kept.
TEST(SrtFile, OverrideBlocksAreRemovedKeepingTheTextAroundThem) {
    struct Case {
        const char* text;
        const char* stored;
    };
    // An unmatched brace is text. In "close } then {x} open {" the first '}' has no '{' before it
    // and the last '{' has no '}' after it, so only "{x}" goes, leaving two spaces behind. In "A
    // {x} B" the spaces on both sides stay as well. Angle-bracket tags are not override blocks and
    // pass through unchanged.
    const Case cases[] = {
        {"<b>Hi</b>", "<b>Hi</b>"},
        {"{\\an8}Top", "Top"},
        {"top and horizontally at the left{\\an7}", "top and horizontally at the left"},
        {"horiz{\\an6}ontally", "horizontally"},
        {"{\\i1}a{\\i0}b{\\b1}c", "abc"},
        {"A {x} B", "A  B"},
        {"only { open", "only { open"},
        {"only } close", "only } close"},
        {"close } then {x} open {", "close } then  open {"},
    };
    for (const Case& c : cases) {
        // A folder for each case keeps the files apart although they share one name.
        ScratchFolder scratch;
        const auto items = LoadBytes(
            scratch, "a.srt", std::string("1\n00:00:01,000 --> 00:00:02,000\n") + c.text + "\n\n");
        ASSERT_EQ(items.size(), 1u) << c.text;
        EXPECT_EQ(items[0].LineTexts(), Texts{c.stored}) << c.text;
    }
}

// Without a blank line the next entry's index line ends the entry, in every encoding.
TEST(SrtFile, IndexLineEndsEntryWithoutBlankLine) {
    // "First" is followed at once by the index line "2" and its timing line, with no blank line
    // between. The reader has to see the new entry from those two lines together.
    const std::string text =
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst\r\n"
        "2\r\n00:00:03,000 --> 00:00:04,000\r\nSecond\r\n\r\n";
    struct Case {
        const char* encoding;
        std::string bytes;
    };
    // Both encodings carry the same characters, so a difference in the results could only come
    // from how the text was decoded or split.
    const Case cases[] = {{"UTF-16", Utf16LeFile(text)}, {"UTF-8", text}};
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.srt", c.bytes);
        ASSERT_EQ(items.size(), 2u) << c.encoding;
        EXPECT_EQ(items[0].LineTexts(), Texts{"First"}) << c.encoding;
        EXPECT_EQ(items[1].LineTexts(), Texts{"Second"}) << c.encoding;
        EXPECT_EQ(items[1].start, Clock(0, 0, 3, 0)) << c.encoding;
    }
}

// A text line of digits alone inside an entry is text, not the start of another entry.
TEST(SrtFile, DigitsTextLineSurvivesIndexLineWithoutBlankLine) {
    ScratchFolder scratch;
    // "1999" stands right after a timing line and is followed by "Party", so it stays in the first
    // cue. The "2" after "Party" is the number of the next entry and has a timing line below it,
    // so it ends the cue. Only the second cue is closed by a blank line before the next index
    // line.
    const auto items = LoadBytes(scratch, "a.srt",
                                 "1\n00:00:01,000 --> 00:00:02,000\n1999\nParty\n"
                                 "2\n00:00:03,000 --> 00:00:04,000\nNext\n\n"
                                 "3\n00:00:05,000 --> 00:00:06,000\nLast\n\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].LineTexts(), (Texts{"1999", "Party"}));
    EXPECT_EQ(items[1].LineTexts(), Texts{"Next"});
    EXPECT_EQ(items[2].LineTexts(), Texts{"Last"});
}

// A cue's line that holds just the next entry's number ends the entry only where a timing line
// follows it; otherwise it is the cue's text, and the cues after it are read.
TEST(SrtFile, NextNumberLineStartsAnEntryOnlyBeforeATimingLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Texts> cues;
    };
    const std::string second = "2\n00:00:03,000 --> 00:00:04,000\nNext\n\n";
    // The line "2" is always the number the next entry would have, and only what follows it
    // differs: a blank line, more text, the end of the file or a timing line. Just the last of
    // these starts an entry. Where it is text, " 2 " keeps its surrounding spaces, so the
    // comparison that ignores them must not change what is stored.
    const Case cases[] = {
        {"before a blank line",
         "1\n00:00:01,000 --> 00:00:02,000\nCountdown\n2\n\n" + second,
         {{"Countdown", "2"}, {"Next"}}},
        {"before more text",
         "1\n00:00:01,000 --> 00:00:02,000\nRound\n 2 \nbegins\n\n" + second,
         {{"Round", " 2 ", "begins"}, {"Next"}}},
        {"at the end of the file", "1\n00:00:01,000 --> 00:00:02,000\nRound\n2", {{"Round", "2"}}},
        {"before a timing line",
         "1\n00:00:01,000 --> 00:00:02,000\nFirst\n" + second,
         {{"First"}, {"Next"}}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.srt", c.bytes);
        // Guards the loop below, which uses one index for both the items and the expected cues.
        ASSERT_EQ(items.size(), c.cues.size()) << c.name;
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i].LineTexts(), c.cues[i]) << c.name << ", cue " << i;
    }
}

TEST(SrtFile, BadTimingLineLogsAndKeepsEarlierItems) {
    // Created ahead of the load, so that the message logged while reading is in the text searched
    // at the end.
    TraceCapture trace;
    ScratchFolder scratch;
    // The second entry lacks the arrow. Reading stops there, so the well-formed third entry is not
    // loaded either, while the first one is kept.
    testsupport::WriteFileBytes(scratch / "a.srt",
                                "1\n00:00:01,000 --> 00:00:02,000\nKept\n\n"
                                "2\n00:00:03,000 00:00:04,000\nLost\n\n"
                                "3\n00:00:05,000 --> 00:00:06,000\nAfter\n\n");
    Subtitle subtitle(scratch / "a.srt");
    // A broken timing line is no failure of the load: the result stays S_OK and only the log tells
    // of it.
    EXPECT_EQ(subtitle->Load(), S_OK);
    const auto items = subtitle.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].LineTexts(), Texts{"Kept"});
    EXPECT_NE(trace.Text().find("ERR: Invalid SRT file!!!"), std::string::npos) << trace.Text();
}

// The same file in every encoding a reader may meet, and every line-end convention.
TEST(SrtFile, EncodingsAndLineEndsGiveTheSameItems) {
    // The accented letter is what separates the encodings: two bytes in UTF-8 and one in
    // Windows-1252. Plain ASCII would pass with the wrong 8-bit decoder.
    const std::string lf = "1\n00:00:01,000 --> 00:00:02,000\nCaf\xC3\xA9\nLine two\n\n";
    std::string crlf;
    std::string cr;
    for (char c : lf) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        // A lone CR replaces each LF here, giving the line-end form that has no LF at all.
        cr += c == '\n' ? '\r' : c;
    }
    std::string bigEndian = "\xFE\xFF";
    for (char16_t unit : win::Utf8ToUtf16(lf)) {
        // High byte first, matching the FE FF mark at the start of the string.
        bigEndian += static_cast<char>(unit >> 8);
        bigEndian += static_cast<char>(unit & 0xFF);
    }
    const auto utf32 = [&](bool big) {
        // The explicit length is needed because the marks contain NUL bytes, at which a plain
        // literal would end.
        std::string bytes = big ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
        // Every character of this text fits in one UTF-16 unit, so padding the unit with two zero
        // bytes gives its UTF-32 form. A surrogate pair would not survive this.
        for (char16_t unit : win::Utf8ToUtf16(lf)) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            bytes += big ? std::string{'\0', '\0', high, low} : std::string{low, high, '\0', '\0'};
        }
        return bytes;
    };
    // A lone E9 before a line feed is not valid UTF-8, so the reader has to fall back to a code
    // page for this file.
    const std::string windows1252 = "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\nLine two\n\n";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-8 LF", lf},
        {"UTF-8 CR LF", crlf},
        {"UTF-8 CR", cr},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + lf},
        {"UTF-16LE LF", Utf16LeFile(lf)},
        {"UTF-16LE CR LF", Utf16LeFile(crlf)},
        {"UTF-16BE LF", bigEndian},
        {"UTF-32BE LF", utf32(true)},
        {"UTF-32LE LF", utf32(false)},
        {"Windows-1252", windows1252},
        {"UTF-8 without final line break", lf.substr(0, lf.size() - 2)},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.srt", c.bytes);
        // The final case cuts both closing line feeds, so "Line two" ends at the end of the file
        // and must still count as a line.
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].LineTexts(), (Texts{"Caf\xC3\xA9", "Line two"})) << c.name;
        EXPECT_EQ(items[0].end, Clock(0, 0, 2, 0)) << c.name;
    }
}

// Malformed files load without error and give these items.
TEST(SrtFile, MalformedFilesGiveDocumentedItems) {
    // The start and lines describe the first item only, and mean nothing for cases whose count is
    // 0.
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t count;
        SubtitleClock start;
        Texts lines;
    };
    const std::string tail = "\nText\n\n";
    // Number trouble is tolerated, while a missing separator is not. 99999999999 hours stop at
    // 2147483647, "02,5ms" gives second 2 and fraction 5, and "::," gives zeros because its
    // separators are there. Without the arrow, the comma or a colon there is no item, nor with the
    // comma ahead of the last colon. A file cut after its timing line gives no item, yet a
    // spaces-only text line gives an item without lines.
    const Case cases[] = {
        {"negative hours keep their sign",
         "1\n-01:00:00,000 --> 00:00:01,000" + tail,
         1,
         Clock(-1, 0, 0, 0),
         {"Text"}},
        {"overflowing hours stop at the int32 limit",
         "1\n99999999999:00:00,000 --> 00:00:01,000" + tail,
         1,
         Clock(2147483647, 0, 0, 0),
         {"Text"}},
        {"one-digit seconds",
         "1\n00:00:0,500 --> 00:00:01,000" + tail,
         1,
         Clock(0, 0, 0, 500),
         {"Text"}},
        {"non-digits end a number",
         "1\n00:0x:02,5ms --> 00:00:03,000" + tail,
         1,
         Clock(0, 0, 2, 5),
         {"Text"}},
        {"empty parts are zero", "1\n::, --> 00:00:01,000" + tail, 1, Clock(0, 0, 0, 0), {"Text"}},
        {"no comma", "1\n00:00:01 --> 00:00:02,000" + tail, 0, {}, {}},
        {"one colon", "1\n00:01,000 --> 00:00:02,000" + tail, 0, {}, {}},
        {"no arrow", "1\n00:00:01,000 00:00:02,000" + tail, 0, {}, {}},
        {"comma before the last colon only", "1\n00,0:00:01 --> 00:00:02,000" + tail, 0, {}, {}},
        {"blank line inside text ends the entry",
         "1\n00:00:01,000 --> 00:00:02,000\nBefore\n\nAfter\n\n",
         1,
         Clock(0, 0, 1, 0),
         {"Before"}},
        {"spaces around index lines",
         "  1 \n00:00:01,000 --> 00:00:02,000\nA\n 2 \n"
         "00:00:03,000 --> 00:00:04,000\nB\n\n",
         2,
         Clock(0, 0, 1, 0),
         {"A"}},
        {"text before the first index line is skipped",
         "junk\n\n1\n00:00:01,000 --> 00:00:02,000" + tail,
         1,
         Clock(0, 0, 1, 0),
         {"Text"}},
        {"cut after the index line", "1\n", 0, {}, {}},
        {"cut after the timing line", "1\n00:00:01,000 --> 00:00:02,000\n", 0, {}, {}},
        {"cut inside the text",
         "1\n00:00:01,000 --> 00:00:02,000\nHalf a li",
         1,
         Clock(0, 0, 1, 0),
         {"Half a li"}},
        {"spaces-only text makes no lines",
         "1\n00:00:01,000 --> 00:00:02,000\n   \n\n",
         1,
         Clock(0, 0, 1, 0),
         {}},
        {"empty file", "", 0, {}, {}},
        {"bytes that are no text", std::string("\x00\xFF\x01\n\x80\x81", 6), 0, {}, {}},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto items = LoadBytes(scratch, "a.srt", c.bytes);
        ASSERT_EQ(items.size(), c.count) << c.name;
        // Nothing to compare, and indexing the first item would be out of range.
        if (c.count == 0) continue;
        EXPECT_EQ(items[0].start, c.start) << c.name;
        EXPECT_EQ(items[0].LineTexts(), c.lines) << c.name;
    }
}

TEST(SrtFile, LongLineContinuesOnANewLine) {
    ScratchFolder scratch;
    // 1500 units pass the reader's limit of 1023 per line, so the rest arrives as a second line of
    // 1500 - 1023 = 477. No character is lost at the split.
    const std::string longText(1500, 'x');
    const auto items =
        LoadBytes(scratch, "a.srt", "1\n00:00:01,000 --> 00:00:02,000\n" + longText + "\n\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].LineTexts(), (Texts{std::string(1023, 'x'), std::string(477, 'x')}));
}

TEST(SrtFile, SaveWritesEntriesWithCrLf) {
    ScratchFolder scratch;
    // The input uses bare LF, while the saved file must have CR LF, so the line ends come from the
    // writer and not from the source.
    testsupport::WriteFileBytes(scratch / "in.srt",
                                "1\n09:05:07,120 --> 10:00:00,5\nHello\nWorld\n\n");
    Subtitle subtitle(scratch / "in.srt");
    ASSERT_EQ(subtitle->Load(), S_OK);
    ASSERT_EQ(subtitle->Save(), S_OK);
    // The whole file is compared byte for byte. Hour 9 is padded to "09", but the fraction is
    // written as a plain number: the 5 read from ",5" comes out as ",5" again, not as ",005" or
    // ",500".
    EXPECT_EQ(ReadFileBytes(scratch / "in.srt"),
              "1\r\n09:05:07,120 --> 10:00:00,5\r\nHello\r\nWorld\r\n\r\n");
}

TEST(SrtFile, ReadWriteReadKeepsTextsAndTimes) {
    ScratchFolder scratch;
    // The fraction 045 is read as 45 and saved without its zero, which reads back as 45. The last
    // character needs a surrogate pair in UTF-16 and four bytes in UTF-8, so it checks that the
    // pair stays whole through both conversions. The italic tags are ordinary text.
    const std::string source =
        "1\n00:00:01,500 --> 00:00:04,000\nHello\n<i>World</i>\n\n"
        "2\n01:02:03,045 --> 01:02:04,000\nCaf\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB5\n\n";
    const auto before = LoadBytes(scratch, "a.srt", source);
    // Works on the file that LoadBytes has just written, so this must come after the first set of
    // items was taken; the save overwrites the source.
    const auto after = SavedAndReadAgain(scratch / "a.srt");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].start, before[i].start);
        EXPECT_EQ(after[i].end, before[i].end);
        EXPECT_EQ(after[i].LineTexts(), before[i].LineTexts());
    }
}

// A saved file reads back as the cues it was saved from, also where a cue's lines read like the
// next entry's index line and timing line (the override block keeps the reader from taking them
// for an entry of their own when the file is read first; the writer does the same).
TEST(SrtFile, SavedCuesReadBackAsTheyWere) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // In the file, "{}2" is not a number line, but once the empty block is removed the stored text
    // is "2", with a timing line below it. Saved bare, that pair would read back as a new entry.
    // "::,-->::," counts as a timing line because its separators are present, with all parts zero.
    // The last case has no index line, uses lone CRs and ends without a line break.
    const Case cases[] = {
        {"index and timing lines inside the first cue",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n{}2\n00:00:03,000 --> 00:00:04,000\n\n"
         "2\n00:00:05,000 --> 00:00:06,000\nB\n\n"},
        {"index and timing lines inside the second cue",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
         "2\n00:00:03,000 --> 00:00:04,000\nB\n{} 3\n::,-->::,\nC\n\n"},
        {"a number line that is no index line",
         "1\n00:00:01,000 --> 00:00:02,000\n2\n{}2\n00:00:03,000 --> 00:00:04,000\n\n"},
        {"the fuzzer's input", std::string("::,-->::,\r\x0f\n{}2\r::,-->::,")},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const auto before = LoadBytes(scratch, "a.srt", c.bytes);
        const auto after = SavedAndReadAgain(scratch / "a.srt");
        // An EXPECT followed by a skip, not an ASSERT, so the remaining cases still run. The saved
        // bytes are added to the message, since they show which line was taken for an entry.
        EXPECT_EQ(after.size(), before.size()) << c.name << "\n"
                                               << ReadFileBytes(scratch / "a.srt");
        if (after.size() != before.size()) continue;
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].LineTexts(), before[i].LineTexts()) << c.name << ", cue " << i;
            EXPECT_EQ(after[i].start, before[i].start) << c.name << ", cue " << i;
            EXPECT_EQ(after[i].end, before[i].end) << c.name << ", cue " << i;
        }
    }
}
