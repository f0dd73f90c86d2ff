#include "SrtFile.h"

#include <string>

#include "SubtitleText.h"
#include "base/com/FixedText.h"
#include "journa/Journa.h"
#include "win/codepage.h"

namespace {

constexpr std::size_t kMaxEntryTextUnits = 4095;

// One or more decimal digits and nothing else but spaces around them.
bool IsIndexLine(std::u16string_view line) {
    line = TrimSpaces(line);
    if (line.empty()) return false;
    for (char16_t unit : line) {
        if (unit < u'0' || unit > u'9') return false;
    }
    return true;
}

// "hours:minutes:seconds,fraction" with spaces already removed: at least two ':' and a ',' after
// the last one.
bool ParseClock(std::u16string_view text, SubtitleClock& clock) {
    const std::size_t firstColon = text.find(u':');
    const std::size_t lastColon = text.rfind(u':');
    if (firstColon == std::u16string_view::npos || firstColon == lastColon) return false;
    const std::size_t comma = text.find(u',', lastColon);
    if (comma == std::u16string_view::npos) return false;
    clock = ReadClockParts(text, firstColon, lastColon, comma, text.size());
    return true;
}

// The end time at the start of `text`: digits, separators and spaces up to the first other
// character. Some writers put position coordinates after it ("00:00:22,500  X1:000 X2:000").
std::u16string_view EndTimeText(std::u16string_view text) {
    const std::size_t end = text.find_first_not_of(u"0123456789:,. \t");
    return text.substr(0, end);
}

// "start --> end", anything after the end time ignored; spaces anywhere are ignored.
bool ParseTimingLine(std::u16string_view line, SubtitleItemDraft& item) {
    const std::size_t arrow = line.find(u"-->");
    if (arrow == std::u16string_view::npos) return false;
    return ParseClock(RemoveSpaces(line.substr(0, arrow)), item.start) &&
           ParseClock(RemoveSpaces(EndTimeText(line.substr(arrow + 3))), item.end);
}

bool IsTimingLine(std::u16string_view line) {
    SubtitleItemDraft item;
    return ParseTimingLine(line, item);
}

// Whether `line` and the line after it, inside an entry, are the next entry's index line and
// timing line: an entry written without the blank line that should end it.
bool StartsNextEntry(std::u16string_view line, std::u16string_view following,
                     std::u16string_view nextIndex) {
    return TrimSpaces(line) == nextIndex && IsTimingLine(following);
}

SubtitleRun DefaultRun(std::u16string_view text) {
    SubtitleRun run{};
    StoreFixedText(text, run.text, kSubtitleRunTextUnits);
    StoreFixedText(u"Arial", run.faceName, kSubtitleFaceUnits);
    run.colour = 255;
    run.size = 30;
    return run;
}

void AppendLimited(std::u16string& text, std::u16string_view more) {
    const std::size_t room = kMaxEntryTextUnits - std::min(text.size(), kMaxEntryTextUnits);
    text.append(more.substr(0, win::CutLength(more, room)));
}

// Every stretch of text between line breaks becomes a line of one run; stretches of nothing but
// spaces make no line.
std::vector<SubtitleLineDraft> EntryTextToLines(std::u16string_view entryText) {
    const std::u16string text = WithoutOverrideBlocks(entryText);
    std::vector<SubtitleLineDraft> lines;
    for (std::u16string_view stretch : VisibleLines(text)) {
        SubtitleLineDraft line;
        line.lineNumber = static_cast<INT>(lines.size()) + 1;
        line.runs.push_back(DefaultRun(stretch));
        lines.push_back(std::move(line));
    }
    return lines;
}

// The lines an item is written as: one per run, a line break inside a run starting a new line;
// a blank line would end the entry early on reading, so blank pieces are left out.
std::vector<std::u16string_view> TextLines(const SubtitleItem& item) {
    std::vector<std::u16string_view> lines;
    for (INT l = 0; l < item.lines.count; ++l) {
        const SubtitleBlock& block = item.lines.items[l];
        for (INT r = 0; r < block.runs.count; ++r) {
            const SubtitleRun& run = block.runs.items[r];
            for (std::u16string_view piece :
                 VisibleLines(FixedTextView(run.text, kSubtitleRunTextUnits)))
                lines.push_back(piece);
        }
    }
    return lines;
}

std::u16string NumberText(INT number) {
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void CSrtFile::ReadItems() {
    std::u16string line;
    if (!ReadTextLine(line)) return;
    for (INT number = 1;; ++number) {
        // An entry starts at its index line, or at its timing line where the writer left the
        // index out.
        while (!IsIndexLine(line) && !IsTimingLine(line)) {
            if (!ReadTextLine(line)) return;
        }
        SubtitleItemDraft item;
        item.number = number;
        if (IsIndexLine(line) && !ReadTextLine(line)) return;
        if (!ParseTimingLine(line, item)) {
            WriteTrace(u"ERR: Invalid SRT file!!!");
            return;
        }
        if (!ReadTextLine(line)) return;
        std::u16string text;
        AppendLimited(text, line);
        // An entry ends at a blank line, or without one at the next entry's index line followed
        // by its timing line, which then start the next round. A line of the next number that no
        // timing line follows is the cue's own text.
        const std::u16string nextIndex = NumberText(number + 1);
        bool more = ReadTextLine(line);
        bool nextEntryStarted = false;
        while (more && !IsBlank(line)) {
            std::u16string following;
            more = ReadTextLine(following);
            if (more && StartsNextEntry(line, following, nextIndex)) {
                line = std::move(following);
                nextEntryStarted = true;
                break;
            }
            AppendLimited(text, u"\n");
            AppendLimited(text, line);
            line = std::move(following);
        }
        item.lines = EntryTextToLines(text);
        if (!AppendItem(std::move(item))) return;
        if (!nextEntryStarted && !ReadTextLine(line)) return;
    }
}

void CSrtFile::WriteItems() {
    for (INT i = 0; i < Items().Count(); ++i) {
        const SubtitleItem& item = *Items().At(i);
        WriteTextLine(NumberText(item.number));
        WriteTextLine(FormatClock(ItemStartClock(item, 1000), u',') + u" --> " +
                      FormatClock(ItemEndClock(item, 1000), u','));
        const std::vector<std::u16string_view> lines = TextLines(item);
        // The reader numbers the entries it reads from 1 on, whatever their index lines say.
        const std::u16string nextIndex = NumberText(i + 2);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            // A line of the next entry's number before a line shaped like a timing line would
            // start an entry of its own on reading: an empty override block, which the reader
            // removes, keeps it the cue's text.
            const bool escaped =
                l > 0 && l + 1 < lines.size() && StartsNextEntry(lines[l], lines[l + 1], nextIndex);
            WriteTextLine(escaped ? u"{}" + std::u16string(lines[l]) : std::u16string(lines[l]));
        }
        WriteTextLine(u"");
    }
}
