// DrawText: prefixes, line breaks, word breaks, tab stops, ellipses, alignment and DT_CALCRECT.
#include "Text.h"

#include <algorithm>

namespace gdi {
namespace {

// A line to draw: its characters and the indexes of those a prefix underlines.
struct TextLine {
    QString text;
    std::vector<int> underlined;

    TextLine Mid(qsizetype from, qsizetype length = -1) const {
        TextLine part{text.mid(from, length), {}};
        const qsizetype end = length < 0 ? text.size() : from + length;
        for (const int index : underlined)
            if (index >= from && index < end) part.underlined.push_back(int(index - from));
        return part;
    }
    // This line with `other` after it.
    TextLine Followed(const TextLine& other) const {
        TextLine joined{text + other.text, underlined};
        for (const int index : other.underlined)
            joined.underlined.push_back(int(text.size()) + index);
        return joined;
    }
};

const QString kDots = QStringLiteral("...");

// Widths of text on a line; with tab stops (`tabStop` pixels apart, 0 for none) a tab moves to
// the next stop after the text before it.
struct LineMeasure {
    const TextFont& font;
    int tabStop;

    // Calls visit(piece, left) for each run of text between tabs with its offset on the line;
    // returns the line's width.
    template <typename Visit>
    int ForEachPiece(const TextLine& line, Visit visit) const {
        int left = 0;
        qsizetype start = 0;
        for (qsizetype index = 0; index <= line.text.size(); ++index) {
            const bool end = index == line.text.size();
            if (!end && (tabStop <= 0 || line.text[index] != u'\t')) continue;
            const TextLine piece = line.Mid(start, index - start);
            visit(piece, left);
            left += font.Width(piece.text);
            if (!end) left = (left / tabStop + 1) * tabStop;
            start = index + 1;
        }
        return left;
    }
    int Width(const TextLine& line) const {
        return ForEachPiece(line, [](const TextLine&, int) {});
    }
    int Width(const QString& text) const { return Width(TextLine{text, {}}); }
};

// Drops the "&" of each prefix: "&x" underlines x, "&&" stands for "&".
TextLine WithoutPrefixes(const QString& text, bool underline) {
    TextLine line;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'&' && index + 1 < text.size()) {
            ++index;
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
    for (qsizetype index = 0; index <= all.text.size(); ++index) {
        const bool end = index == all.text.size();
        if (!end && all.text[index] != u'\r' && all.text[index] != u'\n') continue;
        lines.push_back(all.Mid(start, index - start));
        if (!end && all.text[index] == u'\r' && index + 1 < all.text.size() &&
            all.text[index + 1] == u'\n') {
            ++index;
        }
        start = index + 1;
    }
    return lines;
}

// The length of the first of the starts of 64, 256, 1024 ... characters of `text` (the whole
// text last) that is wider than `width`, or -1 when the whole text fits. A text grows no
// narrower as characters follow, so no longer start fits either: the searches for the longest
// start that fits begin there, and a line of any length costs what its box shows of it.
qsizetype FirstStartWiderThan(const QString& text, const LineMeasure& measure, int width) {
    for (qsizetype length = 64;; length *= 4) {
        // A surrogate pair is never cut.
        if (length < text.size() && text[length - 1].isHighSurrogate()) ++length;
        if (length >= text.size()) return measure.Width(text) > width ? text.size() : -1;
        if (measure.Width(text.left(length)) > width) return length;
    }
}

// The number of characters of `text` from `start` on (at least one) that fit in `width`.
qsizetype CharactersThatFit(const QString& text, qsizetype start, qsizetype end,
                            const LineMeasure& measure, int width) {
    qsizetype count = end - start;
    while (count > 1 && measure.Width(text.mid(start, count)) > width) --count;
    return count;
}

// Breaks a paragraph before each word that would pass `width`; the space at a break is dropped.
// A word wider than `width` keeps a line of its own, or, when `split`, is cut after the last
// character that fits.
std::vector<TextLine> BreakWords(const TextLine& paragraph, const LineMeasure& measure, int width,
                                 bool split) {
    const QString& text = paragraph.text;
    std::vector<TextLine> lines;
    qsizetype start = 0;
    while (true) {
        qsizetype lastFit = -1;  // the end of the longest run of whole words that fits
        qsizetype next = -1;     // where the next line starts
        for (qsizetype index = start; index <= text.size(); ++index) {
            const bool end = index == text.size();
            if (!end && text[index] != u' ') continue;
            if (measure.Width(text.mid(start, index - start)) > width) {
                if (lastFit >= 0) break;
                if (split) {
                    lastFit = start + CharactersThatFit(text, start, index, measure, width);
                    next = lastFit;
                    break;
                }
            }
            lastFit = index;
            if (end) break;
        }
        if (lastFit < 0) lastFit = text.size();
        lines.push_back(paragraph.Mid(start, lastFit - start));
        if (lastFit >= text.size()) return lines;
        start = next >= 0 ? next : lastFit + 1;
    }
}

// The line's longest start that fits in `width` with "..." after it.
TextLine WithEndEllipsis(const TextLine& line, const LineMeasure& measure, int width) {
    const qsizetype wider = FirstStartWiderThan(line.text + kDots, measure, width);
    qsizetype kept = wider < 0 ? line.text.size() : std::min(wider, line.text.size());
    while (kept > 0 && measure.Width(line.text.left(kept) + kDots) > width) --kept;
    return line.Mid(0, kept).Followed(TextLine{kDots, {}});
}

// The line up to its last whole word that fits with "..." after it.
TextLine WithWordEllipsis(const TextLine& line, const LineMeasure& measure, int width) {
    // A space beyond the first start wider than the box ends no word that fits.
    const qsizetype wider = FirstStartWiderThan(line.text, measure, width);
    const qsizetype last = wider < 0 ? -1 : std::min(wider, line.text.size() - 1);
    for (qsizetype end = line.text.lastIndexOf(u' ', last); end > 0;
         end = line.text.lastIndexOf(u' ', end - 1)) {
        qsizetype wordEnd = end;
        while (wordEnd > 0 && line.text[wordEnd - 1] == u' ') --wordEnd;
        if (wordEnd > 0 && measure.Width(line.text.left(wordEnd) + kDots) <= width)
            return line.Mid(0, wordEnd).Followed(TextLine{kDots, {}});
    }
    return WithEndEllipsis(line, measure, width);
}

// The line's part from its last path separator on, with "..." in place of as little of the text
// before it as makes the line fit.
TextLine WithPathEllipsis(const TextLine& line, const LineMeasure& measure, int width) {
    const qsizetype last = std::max(line.text.lastIndexOf(u'/'), line.text.lastIndexOf(u'\\'));
    if (last < 0) return WithEndEllipsis(line, measure, width);
    const TextLine dots{kDots, {}};
    const TextLine tail = line.Mid(last);
    for (qsizetype kept = last; kept >= 0; --kept) {
        const TextLine shortened = line.Mid(0, kept).Followed(dots).Followed(tail);
        if (measure.Width(shortened) <= width) return shortened;
    }
    qsizetype from = last;
    while (from < line.text.size() && measure.Width(kDots + line.text.mid(from)) > width) ++from;
    return dots.Followed(line.Mid(from));
}

TextLine WithEllipsis(const TextLine& line, const LineMeasure& measure, int width, UINT format) {
    if (FirstStartWiderThan(line.text, measure, width) < 0) return line;
    if ((format & DT_PATH_ELLIPSIS) != 0) return WithPathEllipsis(line, measure, width);
    if ((format & DT_WORD_ELLIPSIS) != 0) return WithWordEllipsis(line, measure, width);
    if ((format & DT_END_ELLIPSIS) != 0) return WithEndEllipsis(line, measure, width);
    return line;
}

std::vector<TextLine> LayOut(const QString& text, const LineMeasure& measure, int width,
                             UINT format) {
    const TextLine all = (format & DT_NOPREFIX) != 0
                             ? TextLine{text, {}}
                             : WithoutPrefixes(text, (format & DT_HIDEPREFIX) == 0);
    std::vector<TextLine> lines;
    for (const TextLine& paragraph :
         (format & DT_SINGLELINE) != 0 ? std::vector<TextLine>{all} : SplitParagraphs(all)) {
        if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) {
            lines.push_back(paragraph);
            continue;
        }
        for (TextLine& line : BreakWords(paragraph, measure, width, (format & DT_EDITCONTROL) != 0))
            lines.push_back(std::move(line));
    }
    for (TextLine& line : lines) line = WithEllipsis(line, measure, width, format);
    return lines;
}

// DT_TABSTOP's count takes the place of the flags in bits 8 to 15.
UINT FlagsOf(UINT format) {
    return (format & DT_TABSTOP) != 0 ? format & ~0xFF00u : format;
}

// The distance between tab stops in pixels, 0 without DT_EXPANDTABS.
int TabStopOf(const TextFont& font, UINT format) {
    if ((format & DT_EXPANDTABS) == 0) return 0;
    const int characters = (format & DT_TABSTOP) != 0 ? int((format >> 8) & 0xFF) : 8;
    return std::max(1, (characters == 0 ? 8 : characters) * font.metrics.averageCharWidth());
}

int LineLeft(const RECT& rect, int lineWidth, UINT format) {
    const int room = rect.right - rect.left;
    if ((format & DT_CENTER) != 0) return rect.left + (room - lineWidth) / 2;
    if ((format & DT_RIGHT) != 0) return rect.right - lineWidth;
    return rect.left;
}

int TextTop(const RECT& rect, int textHeight, UINT format) {
    if ((format & DT_SINGLELINE) == 0) return rect.top;
    if ((format & DT_VCENTER) != 0) return rect.top + (rect.bottom - rect.top - textHeight) / 2;
    if ((format & DT_BOTTOM) != 0) return rect.bottom - textHeight;
    return rect.top;
}

}  // namespace

std::vector<QString> ShownLines(HDC dc, const QString& text, int width, UINT format) {
    auto guard = LockRegistry();
    const std::optional<TextFont> font = FontOf(dc);
    if (!font) return {};
    const LineMeasure measure{*font, TabStopOf(*font, format)};
    std::vector<QString> shown;
    for (const TextLine& line : LayOut(text, measure, width, FlagsOf(format)))
        shown.push_back(line.text);
    return shown;
}

}  // namespace gdi

using namespace gdi;

int DrawText(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format) {
    auto guard = LockRegistry();
    const Surface surface = SurfaceOf(dc);
    const std::optional<TextFont> font = FontOf(dc);
    const std::optional<QString> string = TextOf(text, count);
    if (surface.bitmap == nullptr || !font || !string || rect == nullptr) return 0;
    const LineMeasure measure{*font, TabStopOf(*font, format)};
    format = FlagsOf(format);
    const std::vector<TextLine> lines = LayOut(*string, measure, rect->right - rect->left, format);
    const int height = int(lines.size()) * font->Height();
    if ((format & DT_CALCRECT) != 0) {
        int widest = 0;
        for (const TextLine& line : lines) widest = std::max(widest, measure.Width(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    const QPoint origin(surface.state->origin.x, surface.state->origin.y);
    const std::optional<QRect> bounds =
        (format & DT_NOCLIP) != 0
            ? std::nullopt
            : std::optional<QRect>(QRect(QPoint(rect->left, rect->top) - origin,
                                         QPoint(rect->right - 1, rect->bottom - 1) - origin));
    int top = TextTop(*rect, height, format);
    for (const TextLine& line : lines) {
        const int width = measure.Width(line);
        const QPoint cell = QPoint(LineLeft(*rect, width, format), top) - origin;
        if (surface.state->bkMode == OPAQUE)
            FillBackground(surface, QRect(cell.x(), cell.y(), width, font->Height()), bounds);
        measure.ForEachPiece(line, [&](const TextLine& piece, int left) {
            DrawLine(surface, *font, cell.x() + left, cell.y(), piece.text, bounds,
                     piece.underlined);
        });
        top += font->Height();
    }
    return height;
}
