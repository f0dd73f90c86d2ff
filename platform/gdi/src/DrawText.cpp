// DrawText: prefixes, line breaks, word breaks, end ellipses, alignment and DT_CALCRECT.
#include "Text.h"

#include <algorithm>

namespace gdi {
namespace {

// A line to draw: its characters and the indexes of those a prefix underlines.
struct TextLine {
    // Text and marks travel together: each entry in `underlined` is an index into this very
    // `text`, so whatever cuts or rebuilds the text has to shift or drop the marks too. Mid does
    // that for cuts.
    QString text;
    std::vector<int> underlined;

    // A negative length runs to the end of the text. Marks outside [from, end) are dropped and the
    // rest are counted from the new start: with a mark at 5, Mid(4, 3) yields a mark at 1.
    TextLine Mid(qsizetype from, qsizetype length = -1) const {
        TextLine part{text.mid(from, length), {}};
        const qsizetype end = length < 0 ? text.size() : from + length;
        for (const int index : underlined)
            if (index >= from && index < end) part.underlined.push_back(int(index - from));
        return part;
    }
};

// Drops the "&" of each prefix: "&x" underlines x, "&&" stands for "&".
TextLine WithoutPrefixes(const QString& text, bool underline) {
    TextLine line;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'&' && index + 1 < text.size()) {
            ++index;
            // The mark is the length of the output so far, which is where the next character
            // lands. In "a&bc" the b is at 2 in the input but is marked as 1.
            if (text[index] != u'&' && underline) line.underlined.push_back(int(line.text.size()));
        } else if (text[index] == u'&') {
            continue;  // a lone "&" at the end draws nothing
        }
        line.text += text[index];
    }
    return line;
}

std::vector<TextLine> SplitParagraphs(const TextLine& all) {
    std::vector<TextLine> lines;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the final paragraph is stored as
    // well. Empty text therefore gives one empty line, and a text ending in a line break gives an
    // empty line after it.
    for (qsizetype index = 0; index <= all.text.size(); ++index) {
        const bool end = index == all.text.size();
        if (!end && all.text[index] != u'\r' && all.text[index] != u'\n') continue;
        lines.push_back(all.Mid(start, index - start));
        // "\r\n" counts as one break. For "a\r\nb" the "\r" at 1 closes "a", index skips to 2 and
        // the next paragraph starts at 3.
        if (!end && all.text[index] == u'\r' && index + 1 < all.text.size() &&
            all.text[index + 1] == u'\n') {
            ++index;
        }
        start = index + 1;
    }
    return lines;
}

// Breaks a paragraph before each word that would pass `width`; the space at a break is dropped.
// A word wider than `width` keeps a line of its own.
std::vector<TextLine> BreakWords(const TextLine& paragraph, const TextFont& font, int width) {
    std::vector<TextLine> lines;
    qsizetype start = 0;
    while (true) {
        qsizetype lastFit = -1;  // the end of the longest run of whole words that fits
        qsizetype index = start;
        while (index <= paragraph.text.size()) {
            const bool end = index == paragraph.text.size();
            if (end || paragraph.text[index] == u' ') {
                // Measured from the line's start at each space and at the end. The lastFit test
                // lets the first word through however wide it is, so each pass consumes text. If
                // five characters fit, "aa bb cc" records 2, then 5, stops at 8 and yields "aa
                // bb".
                if (font.Width(paragraph.text.mid(start, index - start)) > width && lastFit >= 0)
                    break;
                lastFit = index;
                if (end) break;
            }
            ++index;
        }
        if (lastFit < 0) lastFit = paragraph.text.size();
        lines.push_back(paragraph.Mid(start, lastFit - start));
        if (lastFit >= paragraph.text.size()) return lines;
        // Steps over the space at the break. If that space was the last character, start equals
        // the text's size and the next pass adds an empty line.
        start = lastFit + 1;
    }
}

// Shortens a line wider than `width` to its longest start that fits with "..." after it.
TextLine WithEndEllipsis(const TextLine& line, const TextFont& font, int width) {
    if (font.Width(line.text) <= width) return line;
    const QString dots = QStringLiteral("...");
    // Drops one character at a time and measures the start together with the dots. If not even the
    // dots fit, kept ends at 0 and they are returned alone, wider than `width`.
    qsizetype kept = line.text.size();
    while (kept > 0 && font.Width(line.text.left(kept) + dots) > width) --kept;
    // Mid also discards the marks of characters that were cut, so no underline lands on the dots.
    TextLine shortened = line.Mid(0, kept);
    shortened.text += dots;
    return shortened;
}

std::vector<TextLine> LayOut(const QString& text, const TextFont& font, int width, UINT format) {
    // Prefixes go first, so that the widths measured for word breaks and ellipses don't count an
    // "&" that is never drawn.
    const TextLine all = (format & DT_NOPREFIX) != 0
                             ? TextLine{text, {}}
                             : WithoutPrefixes(text, (format & DT_HIDEPREFIX) == 0);
    std::vector<TextLine> lines;
    for (const TextLine& paragraph :
         (format & DT_SINGLELINE) != 0 ? std::vector<TextLine>{all} : SplitParagraphs(all)) {
        // DT_SINGLELINE overrides DT_WORDBREAK, and it has already bypassed SplitParagraphs, so
        // line break characters stay in the text.
        if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) {
            lines.push_back(paragraph);
            continue;
        }
        for (TextLine& line : BreakWords(paragraph, font, width)) lines.push_back(std::move(line));
    }
    // Runs after word breaking and on every line, which also shortens a single word that
    // BreakWords left too wide.
    if ((format & DT_END_ELLIPSIS) != 0) {
        for (TextLine& line : lines) line = WithEndEllipsis(line, font, width);
    }
    return lines;
}

// DT_CENTER wins over DT_RIGHT. A line wider than the rectangle starts left of it in both cases:
// with room 10 and width 15, centring gives left - 2, as the division truncates toward zero.
int LineLeft(const RECT& rect, int lineWidth, UINT format) {
    const int room = rect.right - rect.left;
    if ((format & DT_CENTER) != 0) return rect.left + (room - lineWidth) / 2;
    if ((format & DT_RIGHT) != 0) return rect.right - lineWidth;
    return rect.left;
}

// Vertical alignment applies to DT_SINGLELINE alone; other text starts at the top. DT_VCENTER wins
// over DT_BOTTOM.
int TextTop(const RECT& rect, int textHeight, UINT format) {
    if ((format & DT_SINGLELINE) == 0) return rect.top;
    if ((format & DT_VCENTER) != 0) return rect.top + (rect.bottom - rect.top - textHeight) / 2;
    if ((format & DT_BOTTOM) != 0) return rect.bottom - textHeight;
    return rect.top;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

int DrawText(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    const std::optional<TextFont> font = FontOf(dc);
    const std::optional<QString> string = TextOf(text, count);
    if (surface.bitmap == nullptr || !font || !string || rect == nullptr) return 0;
    const std::vector<TextLine> lines = LayOut(*string, *font, rect->right - rect->left, format);
    const int height = int(lines.size()) * font->Height();
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const TextLine& line : lines) widest = std::max(widest, font->Width(line.text));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    // Layout stays in logical coordinates; subtracting the window origin turns a position into a
    // pixel.
    const QPoint origin(surface.state->origin.x, surface.state->origin.y);
    const std::optional<QRect> bounds =
        (format & DT_NOCLIP) != 0
            ? std::nullopt
            : std::optional<QRect>(QRect(QPoint(rect->left, rect->top) - origin,
                                         QPoint(rect->right - 1, rect->bottom - 1) - origin));
    int top = TextTop(*rect, height, format);
    for (const TextLine& line : lines) {
        const int width = font->Width(line.text);
        const QPoint cell = QPoint(LineLeft(*rect, width, format), top) - origin;
        // The background covers just this line's own cell and must come before the glyphs, or it
        // would paint over them.
        if (surface.state->bkMode == OPAQUE)
            FillBackground(surface, QRect(cell.x(), cell.y(), width, font->Height()), bounds);
        DrawLine(surface, *font, cell.x(), cell.y(), line.text, bounds, line.underlined);
        top += font->Height();
    }
    return height;
}
