/*
 * Holds a title as lines of characters, lays them out and draws them with shadow, border and fill.
 * SetText splits a string into lines and feeds it through InsertChar, and the edit and style
 * methods then change single characters, lines or the whole title. Each character holds indexes
 * into four shared style pools, whose use counts have to follow every character added or removed.
 * Edits set m_changed; Layout recomputes positions and size while it is set, and Render clears it
 * after drawing. The public methods take m_lock and call each other while holding it, so the lock
 * has to be one that a thread can take again.
 */
#include "VanTitle.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "CharacterImages.h"
#include "Glyphos.h"
#include "base/com/Guid.h"
#include "win/guard.h"

namespace {

// A border adds twice its size to a cell, so at most 2048 to the INT sums in MeasureLine.
constexpr INT kMaxBorderSize = 1024;
constexpr INT kMaxSpace = 65535;
constexpr INT kMaxShadowDistance = 65535;

constexpr TitleFill kDefaultFill{1, 255, 255, 0, 255, 0};
constexpr TitleShadow kDefaultShadow{0, 0x505050, 255, 3, 3, 3};
constexpr TitleBorder kDefaultBorder{0, 3, 0xFFFFFF, 0xFFFFFF, 0, 255, 0};

// Layout sums are made in 64 bits and pinned here, so that an extreme position stays at the edge
// of the INT range instead of wrapping to the other side: 3000000000 becomes 2147483647.
INT Saturate(std::int64_t value) {
    return static_cast<INT>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// A font record as it is stored: its name zero after the terminator, so that equal fonts are
// equal byte for byte. False for a name without a terminator, a face the font library does not
// know, or a Size that gives no cell.
bool CleanFont(const TitleFont& font, TitleFont* clean) {
    if (font.Size < 1 || font.Size > kMaxFontSize) return false;
    const WCHAR* end = std::find(std::begin(font.FontName), std::end(font.FontName), u'\0');
    if (end == std::end(font.FontName)) return false;
    // The whole record is cleared, not the name alone, because CStylePool compares records with
    // memcmp and would see stray bytes anywhere in them as a difference.
    std::memset(clean, 0, sizeof *clean);
    clean->Size = font.Size;
    clean->Bold = font.Bold;
    clean->Italic = font.Italic;
    std::copy(std::begin(font.FontName), end, clean->FontName);
    CGlyphos* library = CGlyphos::ForTitles();
    // Without a font library no font is accepted, so SetFont and SetCharFont then answer 0 and the
    // styles stay as they were.
    return library && library->FindFace(clean->FontName, std::size(clean->FontName)) >= 0;
}

// A border whose size leaves the character a cell and keeps its pictures of sane size.
bool UsableBorder(const TitleBorder& border) {
    return border.Size >= 0 && border.Size <= kMaxBorderSize;
}

bool UsableShadow(const TitleShadow& shadow) {
    return shadow.Distance >= -kMaxShadowDistance && shadow.Distance <= kMaxShadowDistance;
}

bool UsableSpace(INT space) {
    return space >= 0 && space <= kMaxSpace;
}

bool UsableAlign(INT align) {
    return align >= 0 && align <= 2;
}

// Starts from a zeroed record, so the name is zero after its five letters just as CleanFont leaves
// it, and a caller who sets the same font explicitly shares the pool entry.
TitleFont DefaultFont() {
    TitleFont font{};
    font.Size = 30;
    std::copy_n(u"Arial", 5, font.FontName);
    return font;
}

// Whether a picture of width x height drawn with its first pixel at (x, y) covers a pixel of a
// target of targetWidth x targetHeight.
bool Overlaps(std::int64_t x, std::int64_t y, INT width, INT height, INT targetWidth,
              INT targetHeight) {
    // The far edges are exclusive: a picture 10 wide at x = -10 ends at column -1 and is not seen,
    // while at x = -9 its last column shows. The 64-bit position keeps x + width from overflowing.
    return x < targetWidth && y < targetHeight && x + width > 0 && y + height > 0;
}

// Answers 0 and leaves `out` alone when a pool has no such record, which lets the getters pass on
// the result of CStylePool::Find unchecked.
template <class Record>
INT CopyRecord(const Record* record, Record* out, INT result) {
    if (!record) return 0;
    *out = *record;
    return result;
}

}  // namespace

// A title starts with one empty line and keeps at least one: SetText puts a single line back
// before it splits, and DeleteChar refuses to join the first line upwards. SetText relies on this
// when it reads m_lines.front().
CVanTitle::CVanTitle()
    : m_defaultFont(DefaultFont()),
      m_defaultFill(kDefaultFill),
      m_defaultShadow(kDefaultShadow),
      m_defaultBorder(kDefaultBorder),
      m_lines(1) {}

HRESULT CVanTitle::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IUnknown) || IsSameGuid(iid, IID_ITitle)) {
        *out = static_cast<ITitle*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The pointer leads into the line's vector and holds only until characters or lines are inserted
// or removed. Null for a line or index out of range.
CVanTitle::Character* CVanTitle::Find(INT line, INT index) {
    if (line < 0 || line >= GetLineCount()) return nullptr;
    auto& characters = m_lines[static_cast<std::size_t>(line)].characters;
    if (index < 0 || index >= static_cast<INT>(characters.size())) return nullptr;
    return &characters[static_cast<std::size_t>(index)];
}

// Uses the bounds checks of Find, which is not const; the cast changes nothing in the title. No
// lock is held once this returns, so the pointer is good only while nobody edits the title.
const CVanTitle::Character* CVanTitle::CharacterAt(INT line, INT index) const {
    return const_cast<CVanTitle*>(this)->Find(line, index);
}

// MeasureLine and Render dereference the results of Find on the pools without a further test, so
// they have to skip a character that fails here.
bool CVanTitle::HasAllRecords(const Character& c) const {
    return m_fonts.Find(c.font) && m_fills.Find(c.fill) && m_shadows.Find(c.shadow) &&
           m_borders.Find(c.border);
}

void CVanTitle::AssignDefaults(Character& c) {
    m_fonts.Assign(c.font, m_defaultFont);
    m_fills.Assign(c.fill, m_defaultFill);
    m_shadows.Assign(c.shadow, m_defaultShadow);
    m_borders.Assign(c.border, m_defaultBorder);
}

// Needed once for each character that leaves the title. Copying or moving a Character does not
// touch the use counts, so a character erased without this would keep its pool entries occupied
// for good. Drop sets each index to -1, which makes a second call harmless.
void CVanTitle::DropRecords(Character& c) {
    m_fonts.Drop(c.font);
    m_fills.Drop(c.fill);
    m_shadows.Drop(c.shadow);
    m_borders.Drop(c.border);
}

INT CVanTitle::SetText(const WCHAR* text) {
    const std::lock_guard lock(m_lock);
    return win::GuardedCall(0, [&] {
        if (!text) return 0;
        // Compares with the string last set, not with the characters: InsertChar, DeleteChar and
        // SetChar leave m_text alone, so setting the same string again keeps their edits and all
        // single-character styles.
        if (m_text == text) return 1;
        m_text = text;
        m_changed = 1;

        // Spacing and alignment of the first line are saved before the lines are thrown away and
        // then given to every new line; values set for other lines alone are lost.
        const INT lineSpace = m_lines.front().lineSpace;
        const INT align = m_lines.front().align;
        // Frees the pool entries before the characters vanish. With none left to copy from, the
        // first new character takes the title's defaults and the rest copy it, so styles of single
        // characters do not survive a new text.
        for (Line& line : m_lines)
            for (Character& c : line.characters) DropRecords(c);
        m_lines.assign(1, Line{});
        m_lines.front().lineSpace = lineSpace;
        m_lines.front().align = align;

        // CR LF and LF CR are one break; LF LF and CR CR are two. A trailing break opens no line.
        const std::u16string_view all(m_text);
        std::size_t p = 0;
        INT lineIndex = 0;
        while (p < all.size()) {
            std::size_t end = all.find_first_of(u"\r\n", p);
            const std::size_t stop = end == std::u16string_view::npos ? all.size() : end;
            // A line is added only once text or another break follows the last break, which is why
            // a trailing break adds none.
            if (lineIndex >= GetLineCount()) {
                Line line;
                line.lineSpace = lineSpace;
                line.align = align;
                m_lines.push_back(std::move(line));
            }
            for (std::size_t j = p; j < stop; ++j)
                InsertChar(lineIndex, static_cast<INT>(j - p), all[j]);
            if (end == std::u16string_view::npos) break;
            p = end + 1;
            if (p < all.size() && all[p] != all[end] && (all[p] == u'\r' || all[p] == u'\n')) ++p;
            ++lineIndex;
        }
        return 1;
    });
}

template <class Record>
INT CVanTitle::StyleEveryCharacter(CStylePool<Record>& pool, INT Character::*slot,
                                   Record& titleDefault, const Record& record) {
    // Uses move over one character at a time. With three characters on entry 0 and a new record,
    // the counts of entries 0 and 1 go from 3 and none to 2 and 1, 1 and 2, then 0 and 3; entry 0
    // is then free for the next new record.
    for (Line& line : m_lines)
        for (Character& c : line.characters) pool.Assign(c.*slot, record);
    // The default is what InsertChar gives a character that has none before it to copy, and what
    // the style getters answer for a place without a character. It is replaced only after every
    // character has the record.
    titleDefault = record;
    m_changed = 1;
    return 1;
}

// Leaves the title's default alone, but a character inserted right after this one copies the new
// style from it.
template <class Record>
INT CVanTitle::StyleCharacter(Character& character, CStylePool<Record>& pool, INT Character::*slot,
                              const Record& record) {
    pool.Assign(character.*slot, record);
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetFont(const TitleFont* font) {
    const std::lock_guard lock(m_lock);
    return win::GuardedCall(0, [&] {
        TitleFont clean;
        if (!font || !CleanFont(*font, &clean)) return 0;
        return StyleEveryCharacter(m_fonts, &Character::font, m_defaultFont, clean);
    });
}

INT CVanTitle::SetFill(const TitleFill* fill) {
    const std::lock_guard lock(m_lock);
    if (!fill) return 0;
    return win::GuardedCall(
        0, [&] { return StyleEveryCharacter(m_fills, &Character::fill, m_defaultFill, *fill); });
}

INT CVanTitle::SetShadow(const TitleShadow* shadow) {
    const std::lock_guard lock(m_lock);
    if (!shadow || !UsableShadow(*shadow)) return 0;
    return win::GuardedCall(0, [&] {
        return StyleEveryCharacter(m_shadows, &Character::shadow, m_defaultShadow, *shadow);
    });
}

INT CVanTitle::SetBorder(const TitleBorder* border) {
    const std::lock_guard lock(m_lock);
    if (!border || !UsableBorder(*border)) return 0;
    return win::GuardedCall(0, [&] {
        return StyleEveryCharacter(m_borders, &Character::border, m_defaultBorder, *border);
    });
}

// Sets the horizontal gap after each character now in the title. No default is kept and InsertChar
// does not copy the gap, so characters inserted later, including all those of a new text, do not
// get it.
INT CVanTitle::SetRowSpace(INT space) {
    const std::lock_guard lock(m_lock);
    if (!UsableSpace(space)) return 0;
    for (Line& line : m_lines)
        for (Character& c : line.characters) c.rowSpace = space;
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetLineSpace(INT space) {
    const std::lock_guard lock(m_lock);
    if (!UsableSpace(space)) return 0;
    for (Line& line : m_lines) line.lineSpace = space;
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetAlign(INT align) {
    const std::lock_guard lock(m_lock);
    if (!UsableAlign(align)) return 0;
    for (Line& line : m_lines) line.align = align;
    m_changed = 1;
    return 1;
}

// Replaces the code alone and keeps the style. A line break given here is stored like any other
// code and does not split the line, and GetText goes on answering the old string.
INT CVanTitle::SetChar(INT line, INT index, INT code) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c) return 0;
    c->code = code;
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetCharRowSpace(INT line, INT index, INT space) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c || !UsableSpace(space)) return 0;
    c->rowSpace = space;
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetCharFont(INT line, INT index, const TitleFont* font) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c || !font) return 0;
    return win::GuardedCall(0, [&] {
        TitleFont clean;
        if (!CleanFont(*font, &clean)) return 0;
        return StyleCharacter(*c, m_fonts, &Character::font, clean);
    });
}

INT CVanTitle::SetCharFill(INT line, INT index, const TitleFill* fill) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c || !fill) return 0;
    return win::GuardedCall(0,
                            [&] { return StyleCharacter(*c, m_fills, &Character::fill, *fill); });
}

INT CVanTitle::SetCharShadow(INT line, INT index, const TitleShadow* shadow) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c || !shadow || !UsableShadow(*shadow)) return 0;
    return win::GuardedCall(
        0, [&] { return StyleCharacter(*c, m_shadows, &Character::shadow, *shadow); });
}

INT CVanTitle::SetCharBorder(INT line, INT index, const TitleBorder* border) {
    const std::lock_guard lock(m_lock);
    Character* c = Find(line, index);
    if (!c || !border || !UsableBorder(*border)) return 0;
    return win::GuardedCall(
        0, [&] { return StyleCharacter(*c, m_borders, &Character::border, *border); });
}

INT CVanTitle::SetLineSpaceAt(INT line, INT space) {
    const std::lock_guard lock(m_lock);
    if (line < 0 || line >= GetLineCount() || !UsableSpace(space)) return 0;
    m_lines[static_cast<std::size_t>(line)].lineSpace = space;
    m_changed = 1;
    return 1;
}

INT CVanTitle::SetAlignAt(INT line, INT align) {
    const std::lock_guard lock(m_lock);
    if (line < 0 || line >= GetLineCount() || !UsableAlign(align)) return 0;
    m_lines[static_cast<std::size_t>(line)].align = align;
    m_changed = 1;
    return 1;
}

// The caller has checked line and pos. No character is created or dropped, so the pools' use
// counts stay right.
void CVanTitle::SplitLine(INT line, INT pos) {
    Line& source = m_lines[static_cast<std::size_t>(line)];
    Line fresh;
    const auto at = m_lines.begin() + line;
    // At the start of a line an empty line goes in before it, so the characters stay in their own
    // Line and keep its spacing and alignment.
    if (pos == 0) {
        m_lines.insert(at, std::move(fresh));
        return;
    }
    // Splitting "abc" at 1 leaves "a" and moves "bc" to a new line below, which has the initial
    // spacing and alignment of a Line, not those of the source. The characters have to move before
    // the insert into m_lines, which invalidates `source`.
    fresh.characters.assign(std::make_move_iterator(source.characters.begin() + pos),
                            std::make_move_iterator(source.characters.end()));
    source.characters.erase(source.characters.begin() + pos, source.characters.end());
    m_lines.insert(at + 1, std::move(fresh));
}

INT CVanTitle::InsertChar(INT line, INT pos, WCHAR ch) {
    const std::lock_guard lock(m_lock);
    return win::GuardedCall(0, [&] {
        // A position equal to the character count is allowed and appends.
        if (line < 0 || line >= GetLineCount() || pos < 0 || pos > GetCharCount(line)) return 0;
        // Only LF splits; a CR passed here becomes a character. SetText cuts out both before it
        // calls this method.
        if (ch == u'\n') {
            SplitLine(line, pos);
            m_changed = 1;
            return 1;
        }
        // The new character copies the style of the one before it: in its line, else the last
        // character of the nearest line above that has one, else the title's defaults.
        const Character* source = nullptr;
        if (pos > 0) {
            source = Find(line, pos - 1);
        } else {
            for (INT above = line - 1; above >= 0 && !source; --above)
                if (GetCharCount(above) > 0) source = Find(above, GetCharCount(above) - 1);
        }
        Character c;
        c.code = ch;
        // AssignFrom adds a use for the new character, so that each entry's count stays equal to
        // the number of characters that hold it.
        if (source) {
            const Character from = *source;
            m_fonts.AssignFrom(c.font, from.font);
            m_fills.AssignFrom(c.fill, from.fill);
            m_shadows.AssignFrom(c.shadow, from.shadow);
            m_borders.AssignFrom(c.border, from.border);
        } else {
            AssignDefaults(c);
        }
        auto& characters = m_lines[static_cast<std::size_t>(line)].characters;
        // The insert may move the line's characters in memory, so `source` must not be used after
        // it.
        characters.insert(characters.begin() + pos, c);
        m_changed = 1;
        return 1;
    });
}

// Works like a backspace at a caret: the character before pos goes, so pos 2 in "abc" removes "b"
// and pos 3 removes "c". At pos 0 the break before the line goes instead.
INT CVanTitle::DeleteChar(INT line, INT pos) {
    const std::lock_guard lock(m_lock);
    return win::GuardedCall(0, [&] {
        if (line < 0 || line >= GetLineCount() || pos < 0 || pos > GetCharCount(line)) return 0;
        if (pos == 0) {
            // Joins the line to the end of the one above; the first line has nothing above it.
            if (line == 0) return 0;
            auto& above = m_lines[static_cast<std::size_t>(line - 1)].characters;
            auto& moved = m_lines[static_cast<std::size_t>(line)].characters;
            // The characters take their pool indexes with them and the old line is erased without
            // DropRecords, so each use is still counted once. The joined line keeps the spacing
            // and alignment of the upper one.
            above.insert(above.end(), moved.begin(), moved.end());
            m_lines.erase(m_lines.begin() + line);
        } else {
            auto& characters = m_lines[static_cast<std::size_t>(line)].characters;
            DropRecords(characters[static_cast<std::size_t>(pos - 1)]);
            characters.erase(characters.begin() + (pos - 1));
        }
        m_changed = 1;
        return 1;
    });
}

INT CVanTitle::GetChar(INT line, INT index, WCHAR* out) {
    const std::lock_guard lock(m_lock);
    const Character* c = Find(line, index);
    if (!c || !out) return 0;
    *out = static_cast<WCHAR>(c->code);
    return 1;
}

INT CVanTitle::GetCharRowSpace(INT line, INT index, INT* out) {
    const std::lock_guard lock(m_lock);
    const Character* c = Find(line, index);
    if (!c || !out) return 0;
    *out = c->rowSpace;
    return 1;
}

INT CVanTitle::GetCharFont(INT line, INT index, TitleFont* out) {
    const std::lock_guard lock(m_lock);
    if (!out) return 0;
    const Character* c = Find(line, index);
    // A place without a character answers the title's default and 1, so a caller can read the
    // defaults even from an empty title; the other style getters do the same. SetCharFont answers
    // 0 for such a place.
    if (!c) return CopyRecord(&m_defaultFont, out, 1);
    return CopyRecord(m_fonts.Find(c->font), out, 1);
}

INT CVanTitle::GetCharFill(INT line, INT index, TitleFill* out) {
    const std::lock_guard lock(m_lock);
    if (!out) return 0;
    const Character* c = Find(line, index);
    if (!c) return CopyRecord(&m_defaultFill, out, 1);
    return CopyRecord(m_fills.Find(c->fill), out, 1);
}

INT CVanTitle::GetCharShadow(INT line, INT index, TitleShadow* out) {
    const std::lock_guard lock(m_lock);
    if (!out) return 0;
    const Character* c = Find(line, index);
    if (!c) return CopyRecord(&m_defaultShadow, out, 1);
    return CopyRecord(m_shadows.Find(c->shadow), out, 1);
}

INT CVanTitle::GetCharBorder(INT line, INT index, TitleBorder* out) {
    const std::lock_guard lock(m_lock);
    if (!out) return 0;
    const Character* c = Find(line, index);
    if (!c) return CopyRecord(&m_defaultBorder, out, 1);
    return CopyRecord(m_borders.Find(c->border), out, 1);
}

// A missing line answers 0, which is also a valid spacing; only GetLineCount tells the two apart.
INT CVanTitle::GetLineSpace(INT line) {
    const std::lock_guard lock(m_lock);
    if (line < 0 || line >= GetLineCount()) return 0;
    return m_lines[static_cast<std::size_t>(line)].lineSpace;
}

INT CVanTitle::GetAlign(INT line) {
    const std::lock_guard lock(m_lock);
    if (line < 0 || line >= GetLineCount()) return 0;
    return m_lines[static_cast<std::size_t>(line)].align;
}

INT CVanTitle::GetLineCount() {
    const std::lock_guard lock(m_lock);
    return static_cast<INT>(m_lines.size());
}

INT CVanTitle::GetCharCount(INT line) {
    const std::lock_guard lock(m_lock);
    if (line < 0 || line >= GetLineCount()) return 0;
    return static_cast<INT>(m_lines[static_cast<std::size_t>(line)].characters.size());
}

// Works in two passes, because a character's vertical place depends on the tallest cell of the
// line. The positions it leaves count from the line's own corner; Layout moves them to their place
// in the title.
void CVanTitle::MeasureLine(Line& line) {
    if (line.characters.empty()) {
        line.width = 0;
        // An empty line still takes the height of the title's default font, so blank lines keep
        // their room.
        line.height = m_defaultFont.Size;
        return;
    }
    CGlyphos* library = CGlyphos::ForTitles();
    struct Measure {
        bool measured = false;
        GlyphMetrics metrics{};
    };
    std::vector<Measure> measures(line.characters.size());
    INT lineHeight = 0;
    for (std::size_t i = 0; i < line.characters.size(); ++i) {
        const Character& c = line.characters[i];
        if (!library || !HasAllRecords(c)) continue;
        Measure& m = measures[i];
        // Passes no picture, since only the metrics are wanted here.
        m.measured = library->DrawGlyph(nullptr, static_cast<WCHAR>(c.code), m_fonts.Find(c.font),
                                        &m.metrics) != 0;
        if (!m.measured) continue;
        const TitleBorder& border = *m_borders.Find(c.border);
        // The border surrounds the glyph, so the cell grows on both sides but the ascent only at
        // the top: with size 3, a height of 30 and an ascent of 24 become 36 and 27.
        if (border.Enable) {
            m.metrics.advance += 2 * border.Size;
            m.metrics.height += 2 * border.Size;
            m.metrics.width += 2 * border.Size;
            m.metrics.ascent += border.Size;
        }
        lineHeight = std::max(lineHeight, m.metrics.height);
    }

    std::int64_t x = 0;
    for (std::size_t i = 0; i < line.characters.size(); ++i) {
        Character& c = line.characters[i];
        const Measure& m = measures[i];
        const bool last = i + 1 == line.characters.size();
        if (m.measured) {
            const INT h = m.metrics.height;
            c.x = Saturate(x);
            c.y =
                static_cast<INT>(static_cast<std::int64_t>(lineHeight - h) * m.metrics.ascent / h);
            c.width = m.metrics.width;
            c.height = h;
        }
        // The last character counts with its width and no gap, so that the line ends where its
        // cell does. Three characters with advance 10, width 9 and gap 2 stand at 0, 12 and 24,
        // and the line is 33 wide.
        if (last)
            x += m.measured ? m.metrics.width : 0;
        else
            x += (m.measured ? m.metrics.advance : 0) + c.rowSpace;
    }
    line.width = Saturate(x);
    line.height = lineHeight;
}

INT CVanTitle::Layout() {
    const std::lock_guard lock(m_lock);
    return win::GuardedCall(0, [&] {
        // Render clears m_changed, not this method, so until the title is drawn each call lays it
        // out again. That gives the same result, because MeasureLine first sets the positions of
        // measured characters back to line coordinates.
        if (!m_changed) return 1;
        std::int64_t width = 0, height = 0;
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            Line& line = m_lines[i];
            MeasureLine(line);
            line.y = Saturate(height);
            width = std::max<std::int64_t>(width, line.width);
            // Line spacing lies between lines and not below the last: two lines of height 30 with
            // spacing 5 start at 0 and 35 and make 65.
            height += line.height + (i + 1 < m_lines.size() ? line.lineSpace : 0);
        }
        INT extraWidth = 0, extraHeight = 0;
        // Alignment needs the widest line, hence a second loop. In a title 100 wide, a line of 60
        // starts at 40 when align is 1, at 20 when it is 2 and otherwise at 0.
        for (Line& line : m_lines) {
            if (line.align == 1)
                line.x = Saturate(width - line.width);
            else if (line.align == 2)
                line.x = Saturate((width - line.width) / 2);
            else
                line.x = 0;
            for (Character& c : line.characters) {
                c.x = Saturate(std::int64_t{c.x} + line.x);
                c.y = Saturate(std::int64_t{c.y} + line.y);
                const TitleShadow* shadow = m_shadows.Find(c.shadow);
                if (!shadow) continue;
                INT dx = 0, dy = 0;
                ShadowOffset(*shadow, &dx, &dy);
                // The largest offset on each axis, whatever its sign, is added once to the whole
                // title: shadows at (3, 3) and (-5, 1) add 5 to the width and 3 to the height.
                extraWidth = std::max(extraWidth, std::abs(dx));
                extraHeight = std::max(extraHeight, std::abs(dy));
            }
        }
        m_width = Saturate(width + extraWidth);
        m_height = Saturate(height + extraHeight);
        return 1;
    });
}

// Lays the title out first if it has changed, so the size matches the latest edits without a
// Render. Either pointer may be null.
INT CVanTitle::GetSize(INT* width, INT* height) {
    const std::lock_guard lock(m_lock);
    Layout();
    if (width) *width = m_width;
    if (height) *height = m_height;
    return 1;
}

// The pointer leads into m_text and ends with the next SetText that brings a different string; the
// lock is no longer held when the caller reads it.
const WCHAR* CVanTitle::GetText() {
    const std::lock_guard lock(m_lock);
    return m_text.c_str();
}

void CVanTitle::Render(PixImage* image, INT x, INT y) {
    const std::lock_guard lock(m_lock);
    win::GuardedCall([&] {
        if (!image) return;
        Layout();
        CGlyphos* library = CGlyphos::ForTitles();
        // One picture serves every glyph in turn and holds only the last one drawn, so `draw` has
        // to succeed right before a shadow or character picture is made from it.
        OwnedPicture glyph(PixCreate());
        if (!library || !glyph) return;
        const auto draw = [&](const Character& c) {
            return library->DrawGlyph(glyph.get(), static_cast<WCHAR>(c.code), m_fonts.Find(c.font),
                                      nullptr) != 0 &&
                   PixWidth(glyph.get()) > 0;
        };
        // A character's pictures (its shadow's too) are as large as its laid-out cell, border
        // included: those that would fall wholly outside the target are not made at all, so a
        // title far larger than its target costs what the target shows of it.
        const INT targetWidth = PixWidth(image), targetHeight = PixHeight(image);
        // Sums in 64 bits, because the title's position may be any INT. A shadow is tested at its
        // own offset, so it can show while its character lies outside the target, and the other
        // way round.
        const auto shows = [&](const Character& c, INT dx, INT dy) {
            return Overlaps(std::int64_t{x} + c.x + dx, std::int64_t{y} + c.y + dy, c.width,
                            c.height, targetWidth, targetHeight);
        };

        // Every shadow first, so that no shadow falls on a neighbouring character.
        for (const Line& line : m_lines) {
            for (const Character& c : line.characters) {
                if (!HasAllRecords(c)) continue;
                const TitleShadow& shadow = *m_shadows.Find(c.shadow);
                if (!shadow.Enable || shadow.Alpha <= 0) continue;
                INT dx = 0, dy = 0;
                ShadowOffset(shadow, &dx, &dy);
                // The cheap overlap test stands first, so that no glyph is drawn for a shadow
                // nobody sees.
                if (!shows(c, dx, dy) || !draw(c)) continue;
                OwnedPicture picture =
                    MakeShadowImage(glyph.get(), shadow, *m_borders.Find(c.border));
                if (!picture) continue;
                BlendOver(image, Saturate(std::int64_t{x} + c.x + dx),
                          Saturate(std::int64_t{y} + c.y + dy), picture.get());
            }
        }
        for (const Line& line : m_lines) {
            for (const Character& c : line.characters) {
                // The glyph is drawn a second time, because after the shadow pass the shared
                // picture holds some other character.
                if (!HasAllRecords(c) || !shows(c, 0, 0) || !draw(c)) continue;
                OwnedPicture picture = MakeCharacterImage(glyph.get(), *m_fills.Find(c.fill),
                                                          *m_borders.Find(c.border));
                if (picture)
                    BlendOver(image, Saturate(std::int64_t{x} + c.x),
                              Saturate(std::int64_t{y} + c.y), picture.get());
            }
        }
        // Not reached when the font library or the glyph picture is missing, so the title stays
        // marked as changed and a later Render lays it out anew.
        m_changed = 0;
    });
}
