/*
 * Turns SSA/ASS text into items and writes items back below a fixed header. ReadItems looks for
 * section headers and hands each section to its own reader; the script info and styles readers put
 * back the header that ends them, so the loop can act on it. The events reader runs to the end of
 * the file, so styles must come before the events to affect them. Runs take their look from the
 * first style held, and m_full ends reading once the list refuses an item. Writing takes only
 * times and run texts from the items.
 */
#include "SsaFile.h"

#include <algorithm>
#include <atomic>

#include "SubtitleText.h"
#include "base/com/FixedText.h"
#include "journa/Journa.h"
#include "win/codepage.h"

namespace {

// Event numbers: shared by every load in the process, whatever thread it runs on.
std::atomic<INT> g_lastEventNumber{0};

constexpr std::size_t kMaxTextUnits = kSubtitleRunTextUnits - 1;
constexpr std::size_t kMaxStyleFieldNameUnits = 49;
constexpr std::size_t kMaxTimeTextUnits = 19;
// Nine decimal digits make at most 999,999,999, which fits an INT.
constexpr std::size_t kMaxTimePartUnits = 9;
constexpr std::size_t kMaxStyleNumbers = 21;
// Name, Fontname and the 16 numeric fields that AddStyle lists as kOlderLayout.
constexpr std::size_t kOlderLayoutFieldNames = 18;
// An event has ten fields with the text last, so nine commas precede the text and later ones
// belong to it.
constexpr std::size_t kEventTextCommas = 9;

// Section headers match with all spaces removed, case-sensitively.
bool IsHeader(std::u16string_view line, std::u16string_view header) {
    return RemoveSpaces(line) == header;
}
bool IsStylesHeader(std::u16string_view line) {
    const std::u16string name = RemoveSpaces(line);
    return name == u"[V4Styles]" || name == u"[V4+Styles]";
}
bool IsEventsHeader(std::u16string_view line) {
    return IsHeader(line, u"[Events]");
}
bool IsDialogueLine(std::u16string_view line) {
    return line.find(u':') != std::u16string_view::npos && line.substr(0, 8) == u"Dialogue";
}

// "Key: value": the key without spaces, the value as written less its outer spaces.
bool SplitKeyValue(std::u16string_view line, std::u16string& key, std::u16string_view& value) {
    // The first colon splits, so "Title: A: B" has the value "A: B". The value is a view into
    // `line` and must be used or copied before that line is read over.
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return false;
    key = RemoveSpaces(line.substr(0, colon));
    value = TrimSpaces(line.substr(colon + 1));
    return true;
}

// Returns views into `text`, with at least one part even for empty text; AddStyle relies on that
// when it takes parts[0]. "a,,b" gives "a", an empty part and "b".
std::vector<std::u16string_view> SplitAt(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::u16string_view::npos) return parts;
        text.remove_prefix(at + separator.size());
    }
}

std::u16string Limited(std::u16string_view text, std::size_t maxUnits) {
    return std::u16string(text.substr(0, win::CutLength(text, maxUnits)));
}

// "hours:minutes:seconds.fraction" with spaces removed.
bool ParseClock(std::u16string_view text, SubtitleClock& clock) {
    const std::u16string compact = RemoveSpaces(text);
    const std::u16string_view view = compact;
    const std::size_t firstColon = view.find(u':');
    if (firstColon == std::u16string_view::npos) return false;
    // Each separator is searched for after the one before it: in "0:01:02.50" they stand at 1, 4
    // and 7, giving 0 hours, 1 minute, 2 seconds and 50 hundredths.
    const std::size_t secondColon = view.find(u':', firstColon + 1);
    if (secondColon == std::u16string_view::npos) return false;
    const std::size_t dot = view.find(u'.', secondColon + 1);
    if (dot == std::u16string_view::npos) return false;
    clock = ReadClockParts(view, firstColon, secondColon, dot, kMaxTimePartUnits);
    return true;
}

SubtitleClock ReadEventClock(std::u16string_view text) {
    SubtitleClock clock{};
    // A missing or malformed time does not drop the event: it is traced and read as zero.
    if (!ParseClock(text.substr(0, kMaxTimeTextUnits), clock)) {
        WriteTrace(u"ERR: Invalid SSA file!!!");
        clock = SubtitleClock{};
    }
    return clock;
}

// A run's text for a dialogue line: every stretch of line breaks inside it becomes "\N".
std::u16string DialogueText(std::u16string_view runText) {
    std::u16string text;
    for (std::size_t i = 0; i < runText.size(); ++i) {
        const bool lineBreak = runText[i] == u'\r' || runText[i] == u'\n';
        if (!lineBreak) {
            text += runText[i];
        } else if (i == 0 || (runText[i - 1] != u'\r' && runText[i - 1] != u'\n')) {
            // A raw line break would end the Dialogue line in the file. Only the first unit of a
            // stretch adds the mark, so both "a\r\nb" and "a\n\nb" become "a\Nb".
            text += u"\\N";
        }
    }
    return text;
}

}  // namespace

void CSsaFile::ReadItems() {
    // An earlier load may have left this set, and the loop would then read nothing.
    m_full = false;
    std::u16string line;
    while (!m_full && ReadTextLine(line)) {
        if (IsHeader(line, u"[ScriptInfo]")) {
            ReadScriptInfo();
        } else if (IsStylesHeader(line)) {
            ReadStyles();
        } else if (IsEventsHeader(line)) {
            ReadEvents();
        }
    }
}

// Runs to the styles or the events header, which it leaves for the section loop.
void CSsaFile::ReadScriptInfo() {
    std::u16string line;
    std::u16string key;
    std::u16string_view value;
    while (ReadTextLine(line)) {
        if (IsStylesHeader(line) || IsEventsHeader(line)) {
            PutBackLine();
            return;
        }
        if (!SplitKeyValue(line, key, value)) continue;
        // The key has lost its spaces, so "Original Script" in the file matches "OriginalScript"
        // here. A repeated key overwrites the earlier value.
        if (key == u"Title") m_scriptInfo.title = Limited(value, kMaxTextUnits);
        if (key == u"OriginalScript") m_scriptInfo.originalScript = Limited(value, kMaxTextUnits);
        if (key == u"UpdateDetails") m_scriptInfo.updateDetails = Limited(value, kMaxTextUnits);
        if (key == u"ScriptType") m_scriptInfo.scriptType = Limited(value, kMaxTextUnits);
        if (key == u"Collisions") m_scriptInfo.collisions = Limited(value, kMaxTextUnits);
        if (key == u"PlayResY") m_scriptInfo.playResY = ReadNumber(value);
        if (key == u"PlayResX") m_scriptInfo.playResX = ReadNumber(value);
        if (key == u"PlayDepth") m_scriptInfo.playDepth = ReadNumber(value);
        if (key == u"Timer") m_scriptInfo.timer = ReadDecimal(value);
    }
}

// Runs to the events header, which it leaves for the section loop.
void CSsaFile::ReadStyles() {
    std::u16string line;
    std::u16string key;
    std::u16string_view value;
    while (ReadTextLine(line)) {
        if (IsEventsHeader(line)) {
            PutBackLine();
            return;
        }
        if (!SplitKeyValue(line, key, value)) continue;
        if (key == u"Format") {
            // A later Format line replaces the names. AddStyle looks only at how many there are,
            // so the Format line has to come before the styles it describes.
            m_styleFieldNames.clear();
            for (std::u16string_view name : SplitAt(value, u","))
                m_styleFieldNames.push_back(Limited(RemoveSpaces(name), kMaxStyleFieldNameUnits));
        } else if (key == u"Style") {
            AddStyle(value);
        }
    }
}

// Assigns values by position, not by the names in the Format line. In "Default,Arial,24" the first
// two parts are the name and the font, and 24 becomes numbers[0], the Fontsize. Fields without a
// number keep what a new SsaStyle holds.
void CSsaFile::AddStyle(std::u16string_view value) {
    const std::vector<std::u16string_view> parts = SplitAt(value, u",");
    SsaStyle style;
    style.name = Limited(TrimSpaces(parts[0]), kMaxTextUnits);
    if (parts.size() > 1) style.fontName = Limited(TrimSpaces(parts[1]), kMaxTextUnits);
    std::vector<INT> numbers;
    for (std::size_t i = 2; i < parts.size() && numbers.size() < kMaxStyleNumbers; ++i)
        numbers.push_back(ReadStyleNumber(TrimSpaces(parts[i])));

    // The older layout has no Underline, StrikeOut, scale, spacing or angle columns but has
    // AlphaLevel. Its eighth number is therefore BorderStyle, where the layout that WriteItems
    // declares has Underline.
    if (m_styleFieldNames.size() == kOlderLayoutFieldNames) {
        static constexpr SsaStyle::Field kOlderLayout[] = {
            SsaStyle::Fontsize,      SsaStyle::PrimaryColour, SsaStyle::SecondaryColour,
            SsaStyle::OutlineColour, SsaStyle::BackColour,    SsaStyle::Bold,
            SsaStyle::Italic,        SsaStyle::BorderStyle,   SsaStyle::Outline,
            SsaStyle::Shadow,        SsaStyle::Alignment,     SsaStyle::MarginL,
            SsaStyle::MarginR,       SsaStyle::MarginV,       SsaStyle::AlphaLevel,
            SsaStyle::Encoding};
        for (std::size_t i = 0; i < numbers.size() && i < std::size(kOlderLayout); ++i)
            style.fields[kOlderLayout[i]] = numbers[i];
    } else {
        // Fontsize to MarginV in order; the 21st number is Encoding, AlphaLevel stays 0.
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // The position doubles as the field number, so the enumerators before AlphaLevel must
            // keep the column order of the file. The cap of 21 numbers stops further columns from
            // overwriting Encoding.
            const std::size_t field =
                i < SsaStyle::AlphaLevel ? i : std::size_t{SsaStyle::Encoding};
            style.fields[field] = numbers[i];
        }
    }
    m_styles.push_back(std::move(style));
}

// Reads the rest of the file: every "Dialogue" line is an event. The first line with ':' is the
// section's "Format" line, unless it is an event itself.
void CSsaFile::ReadEvents() {
    std::u16string line;
    while (ReadTextLine(line)) {
        if (line.find(u':') == std::u16string::npos) continue;
        if (IsDialogueLine(line)) ReadEvent(line);
        // Leaves after the first line with a colon, so that only this one line can be passed over
        // as the Format line.
        break;
    }
    while (!m_full && ReadTextLine(line)) {
        if (IsDialogueLine(line)) ReadEvent(line);
    }
}

void CSsaFile::ReadEvent(std::u16string_view line) {
    std::vector<std::size_t> commas;
    // Stopping at the ninth comma keeps commas in the text: "Dialogue:
    // 0,0:00:01.00,0:00:02.50,Default,,0000,0000,0000,,Hi, you" has the text "Hi, you".
    for (std::size_t i = 0; i < line.size() && commas.size() < kEventTextCommas; ++i) {
        if (line[i] == u',') commas.push_back(i);
    }
    // Field 0 lies between the first and second comma, so it is the start time and field 1 the end
    // time. A field without its closing comma is empty, which ReadEventClock reads as zero.
    const auto field = [&](std::size_t index) -> std::u16string_view {
        if (index + 1 >= commas.size()) return {};
        return line.substr(commas[index] + 1, commas[index + 1] - commas[index] - 1);
    };
    SubtitleItemDraft item;
    // fetch_add returns the old value, hence the 1 added. Numbers run on from file to file and
    // differ between loads on separate threads.
    item.number = g_lastEventNumber.fetch_add(1) + 1;
    item.start = ReadEventClock(field(0));
    item.end = ReadEventClock(field(1));

    std::u16string_view text;
    // With fewer than nine commas the text stays empty, and the event still becomes an item, with
    // one line and no runs.
    if (commas.size() == kEventTextCommas) text = line.substr(commas.back() + 1);
    text = TrimSpaces(text.substr(0, win::CutLength(text, kMaxTextUnits)));
    for (std::u16string_view lineText : SplitAt(text, u"\\N")) {
        SubtitleLineDraft block;
        // "{\\r}" (back to the style) starts a new run; other override blocks are dropped.
        while (!lineText.empty()) {
            // "one{\r}two" finds the mark at 3, makes the run "one", drops 7 units and then makes
            // the run "two". A mark at the very end adds no empty run, so the mark that WriteItems
            // puts after each run reads back as the same number of runs.
            const std::size_t reset = lineText.find(u"{\\r}");
            block.runs.push_back(StyledRun(WithoutOverrideBlocks(lineText.substr(0, reset))));
            lineText.remove_prefix(reset == std::u16string_view::npos ? lineText.size()
                                                                      : reset + 4);
        }
        item.lines.push_back(std::move(block));
    }
    // m_full ends the loops in ReadEvents and ReadItems; the refused item is dropped.
    if (!AppendItem(std::move(item))) m_full = true;
}

SubtitleRun CSsaFile::StyledRun(std::u16string_view text) const {
    SubtitleRun run{};
    StoreFixedText(text, run.text, kSubtitleRunTextUnits);
    // Without a style the run has an empty face name, size 0, colour 0 and no flags.
    if (m_styles.empty()) return run;
    const SsaStyle& style = m_styles.front();
    StoreFixedText(style.fontName, run.faceName, kSubtitleFaceUnits);
    run.size = style.fields[SsaStyle::Fontsize];
    run.colour = style.fields[SsaStyle::PrimaryColour];
    // Only -1 switches a flag on, the value the written Default style has for Bold; 1 counts as
    // off.
    if (style.fields[SsaStyle::Bold] == -1) run.styleFlags |= SUBTITLE_STYLE_BOLD;
    if (style.fields[SsaStyle::Italic] == -1) run.styleFlags |= SUBTITLE_STYLE_ITALIC;
    if (style.fields[SsaStyle::Underline] == -1) run.styleFlags |= SUBTITLE_STYLE_UNDERLINE;
    return run;
}

void CSsaFile::WriteItems() {
    static constexpr const char16_t* kHeader[] = {
        u"[Script Info]",
        u":MoxPlatform2.0 Edit",
        u": Written by the Quellary subtitle library",
        u"",
        u"Title:",
        u"Original Script:",
        u"Original Translation: ",
        u"Original Timing:",
        u"Original Editing: ",
        u"Script Updated By: ",
        u"Update Details: ",
        u"ScriptType: ",
        u"Collisions: Normal",
        u"PlayResX: 640",
        u"PlayResY: 480",
        u"Timer: 100.0000",
        u"Synch Point: ",
        u"WrapStyle: 0",
        u"ScaledBorderAndShadow: no",
        u"",
        u"[V4+ Styles]",
        u"Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
        u"BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
        u"BorderStyle,Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding",
        u"Style: Default,Arial,24,&H0000FF,&H00FFFFFF,&H00FFFFFF,&H00C0C0C0,-1,0,0,0,100,100,0,0,"
        u"1,2,3,2,20,20,20,1",
        u"",
        u"[Events]",
        u"Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text",
    };
    // The Format line that closes the header must agree with the Dialogue lines built below and
    // with kEventTextCommas, by which ReadEvent finds the text.
    for (const char16_t* line : kHeader) WriteTextLine(line);

    for (INT i = 0; i < Items().Count(); ++i) {
        const SubtitleItem& item = *Items().At(i);
        // The 100 asks for hundredths of a second when an item's times are in milliseconds; the
        // SRT writer passes 1000.
        std::u16string line = u"Dialogue: 0," + FormatClock(ItemStartClock(item, 100), u'.') +
                              u"," + FormatClock(ItemEndClock(item, 100), u'.') +
                              u",Default,,0000,0000,0000,,";
        for (INT l = 0; l < item.lines.count; ++l) {
            // The mark goes between lines only, so three lines get two marks and read back as
            // three.
            if (l > 0) line += u"\\N";
            const SubtitleBlock& block = item.lines.items[l];
            for (INT r = 0; r < block.runs.count; ++r) {
                line +=
                    DialogueText(FixedTextView(block.runs.items[r].text, kSubtitleRunTextUnits));
                line += u"{\\r}";
            }
        }
        WriteTextLine(line);
    }
}
