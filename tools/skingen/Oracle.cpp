/*
 * Renders skin parts in plain pixel arithmetic and saves the results as reference pictures, with
 * an index of the options behind each one. OracleCases turns a layout into a list of draws, and
 * WriteOracles renders them in that order and writes the index last. For one draw, DrawPartInto
 * settles the state, frame and target rectangle, DrawNineSlice splits that rectangle into cells,
 * and DrawStretch fills a cell's pixels with what Sample reads. Pixels are handled as 32-bit
 * words, so a picture must be in ARGB32 before RawAt touches it; SourceOf sees to that for the
 * sheets. The cases point into the layout, which must outlive them.
 */
#include "Oracle.h"

#include "kqcontrols/SkinGeometry.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <functional>

namespace skingen {

namespace {

using Raw = std::uint32_t;  // a pixel as the program holds it: B, G, R, A bytes in memory

// One axis of a stretch: the source columns [first, end) a destination column reads. Shrinking
// in a context of the combining mode (a new context's default) reads every source column whose
// ((2sx + 1) * dw) div (2sw) is the destination column and ANDs them; otherwise the column
// ((2dx + 1) * sw) div (2dw) is picked.
struct Span {
    int first;
    int end;
};

// Rounds up for a positive denominator. Integer division truncates towards zero, so a negative
// numerator is already rounded up and only a positive remainder adds one: 10 / 4 gives 3, while -2
// / 4 stays 0.
std::int64_t CeilDiv(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    return quotient * denominator < numerator ? quotient + 1 : quotient;
}

// Both lengths must be positive. The products are taken in 64 bits so that long axes cannot
// overflow an int.
Span SpanFor(int index, int destLength, int sourceLength, bool combining) {
    const std::int64_t dx = index;
    const std::int64_t dw = destLength;
    const std::int64_t sw = sourceLength;
    // Inverts the rule above to get the span's bounds. Neighbouring spans share a bound, so they
    // cover the source without gap or overlap, and a span holds at least one column because sw >
    // dw. For 3 columns into 2, the spans are [0, 1) and [1, 3).
    if (combining && sw > dw)
        return Span{int(CeilDiv(2 * sw * dx - dw, 2 * dw)),
                    int(CeilDiv(2 * sw * (dx + 1) - dw, 2 * dw))};
    // Takes the source column under the middle of the destination column, so the result stays
    // below sw. For 3 columns into 2 it picks 0 and 2, and column 1 is not read.
    const int picked = int(((2 * dx + 1) * sw) / (2 * dw));
    return Span{picked, picked + 1};
}

// Neither overload checks its coordinates; callers keep x and y inside the picture.
Raw RawAt(const QImage& picture, int x, int y) {
    return reinterpret_cast<const Raw*>(picture.constScanLine(y))[x];
}
// The writable scanLine detaches a QImage that shares its data, so writing here does not change
// other copies of the picture.
Raw& RawAt(QImage& picture, int x, int y) {
    return reinterpret_cast<Raw*>(picture.scanLine(y))[x];
}

// The source value a destination pixel (dx, dy) of a dw x dh stretch of `source` reads; the
// spans are cut to the picture (not to the rectangle), and nothing is read when they are empty.
// Read from a copy of the rectangle (`copied`), pixels beyond the picture are 0.
std::optional<Raw> Sample(const QImage& picture, const QRect& source, int dx, int dy, int dw,
                          int dh, bool combining, const std::function<Raw(Raw)>& prepare,
                          bool copied = false) {
    // This path yields a value for any source and destination of positive size, since the spans
    // are not cut and cannot be empty. The keyed draw relies on that when it dereferences the
    // result unchecked.
    if (copied) {
        const Span columns = SpanFor(dx, dw, source.width(), combining);
        const Span rows = SpanFor(dy, dh, source.height(), combining);
        // All ones is the neutral value of AND, so a span of a single pixel returns that pixel
        // unchanged.
        Raw combined = ~Raw(0);
        for (int y = rows.first + source.top(); y < rows.end + source.top(); ++y) {
            for (int x = columns.first + source.left(); x < columns.end + source.left(); ++x) {
                const bool inside = x >= 0 && y >= 0 && x < picture.width() && y < picture.height();
                combined &= prepare(inside ? RawAt(picture, x, y) : 0u);
            }
        }
        return combined;
    }
    // Moves a span from rectangle to picture coordinates, then clamps it. A span wholly outside
    // the picture collapses to an empty one.
    const auto cut = [](Span span, int offset, int limit) {
        return Span{std::clamp(span.first + offset, 0, limit),
                    std::clamp(span.end + offset, 0, limit)};
    };
    const Span columns =
        cut(SpanFor(dx, dw, source.width(), combining), source.left(), picture.width());
    const Span rows =
        cut(SpanFor(dy, dh, source.height(), combining), source.top(), picture.height());
    // The caller leaves the destination pixel as it is when it gets no value.
    if (columns.first >= columns.end || rows.first >= rows.end) return std::nullopt;
    Raw combined = ~Raw(0);
    for (int y = rows.first; y < rows.end; ++y)
        for (int x = columns.first; x < columns.end; ++x) combined &= prepare(RawAt(picture, x, y));
    return combined;
}

// The do-nothing `prepare`, for reads that want the stored pixel.
Raw Keep(Raw raw) {
    return raw;
}

// The program's blend of one pixel with per-pixel alpha: transparent pixels leave the
// destination, opaque ones replace it, others mix each byte as (F * a + D * (256 - a) + 128) >> 8.
Raw Blend(Raw source, Raw dest) {
    const unsigned alpha = source >> 24;
    if (alpha == 0) return dest;
    if (alpha == 255) return source;
    Raw result = 0;
    // The alpha byte is mixed like the colours. With alpha 128, a colour byte of 200 over 255
    // gives (25600 + 32640 + 128) >> 8 = 228, and the alpha byte over 255 becomes 192. The weights
    // add up to 256, so a byte cannot exceed 255.
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned f = (source >> shift) & 0xFF;
        const unsigned d = (dest >> shift) & 0xFF;
        result |= Raw(((f * alpha + d * (256 - alpha) + 128) >> 8) & 0xFF) << shift;
    }
    return result;
}

struct Target {
    QImage& picture;
    // Right and bottom are exclusive. Without a value only the picture's own bounds limit drawing.
    std::optional<std::array<int, 4>> clip;  // left, top, right, bottom in picture coordinates
    // Must be asked before RawAt is used on the target, because it is the bounds check for that
    // access.
    bool Visible(int x, int y) const {
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return false;
        return !clip || (x >= (*clip)[0] && y >= (*clip)[1] && x < (*clip)[2] && y < (*clip)[3]);
    }
};

// Draws one stretch of the source rectangle into the destination rectangle by mode.
void DrawStretch(Target& target, const QRect& dest, const QImage& picture, const QRect& source,
                 Mode mode) {
    // Empty rectangles have to stop here, as the lengths become divisors in SpanFor.
    if (dest.width() <= 0 || dest.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return;
    const Raw key = kKeyColour;
    // Swaps the lowest and third bytes, because the key colour has its red byte lowest and a pixel
    // has blue there: 0x112233 becomes 0x332211.
    const auto rgbKey = Raw((key & 0xFF) << 16 | (key & 0xFF00) | ((key >> 16) & 0xFF));
    // Key pixels turn into 0 so that the OR in the keyed draw adds nothing for them. The alpha
    // byte is dropped in both outcomes.
    const auto keyOut = [rgbKey](Raw raw) {
        return (raw & 0xFFFFFF) == rgbKey ? 0u : raw & 0xFFFFFF;
    };
    for (int dy = 0; dy < dest.height(); ++dy) {
        for (int dx = 0; dx < dest.width(); ++dx) {
            const int x = dest.left() + dx;
            const int y = dest.top() + dy;
            // Clipping skips pixels but does not change the stretch: dx and dy still count from
            // the full destination, so a clipped draw matches the same area of an unclipped one.
            if (!target.Visible(x, y)) continue;
            Raw& pixel = RawAt(target.picture, x, y);
            const std::optional<Raw> picked =
                Sample(picture, source, dx, dy, dest.width(), dest.height(), false, Keep);
            switch (mode) {
                case Mode::None:
                    if (picked) pixel = *picked;
                    break;
                case Mode::Key: {
                    // The keyed copy: a mask sampled from the picture, the picture's colours
                    // with the key made black and combined by AND when shrinking; the target
                    // keeps its pixels under the mask and takes the colours elsewhere.
                    const std::optional<Raw> mask = Sample(picture, source, dx, dy, dest.width(),
                                                           dest.height(), false, Keep, true);
                    // ANDing with a blackened key pixel gives 0, which shows at edges when
                    // shrinking. For 3 columns into 2 with column 1 in the key colour and column 2
                    // not, destination column 1 takes its mask from column 2, so it is opaque, but
                    // its colour combines both and comes out black.
                    const std::optional<Raw> colour = Sample(picture, source, dx, dy, dest.width(),
                                                             dest.height(), true, keyOut, true);
                    const bool transparent = (*mask & 0xFFFFFF) == rgbKey;
                    // The column and row the mask picks lie within the combined spans, so where
                    // the mask is transparent the colour is 0 and the target's own colour survives
                    // the OR. The top byte is left at 0.
                    pixel = ((transparent ? pixel & 0xFFFFFF : 0u) | *colour) & 0xFFFFFF;
                    break;
                }
                case Mode::Alpha:
                    if (picked) pixel = Blend(*picked, pixel);
                    break;
            }
        }
    }
}

// The order changes here: TSkinMargins is filled as left, right, top, bottom, so its initialiser
// must not be rearranged to the clip's left, top, right, bottom.
TSkinMargins SkinMarginsOf(const Margins& margins) {
    return TSkinMargins{margins.left, margins.right, margins.top, margins.bottom};
}

// The nine-slice draw of a source rectangle into a target rectangle.
void DrawNineSlice(Target& target, const QRect& rect, const QImage& picture, const QRect& source,
                   const Margins& margins, Mode mode, int pieces) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    // Only the plain draw takes this shortcut; a selection of pieces goes through the slices even
    // without margins.
    if (pieces == 0 && margins.Empty()) {
        // The whole source into the whole target, which no clip narrows.
        Target whole{target.picture, std::nullopt};
        DrawStretch(whole, rect, picture, source, mode);
        return;
    }
    const TSkinMargins m = SkinMarginsOf(margins);
    const TSkinSlice slice =
        SkinSlice(rect.width(), rect.height(), source.width(), source.height(), m, m, pieces);
    // Cells are relative to the two rectangles, so their origins are added back on both sides.
    for (const TSkinCell& cell : SkinCells(rect.width(), rect.height(), slice, pieces, int(mode))) {
        const auto& [x, y, w, h] = cell.dest;
        const auto& [sx, sy, sw, sh] = cell.source;
        DrawStretch(target, QRect(rect.left() + x, rect.top() + y, w, h), picture,
                    QRect(source.left() + sx, source.top() + sy, sw, sh), mode);
    }
}

// The grey copy of the automatic disabled state: alpha pictures keep their alpha and grey every
// pixel; others grey every pixel but those of the copy's bottom-left colour.
QImage GreyCopy(const QImage& picture, const QRect& source, Mode mode) {
    QImage copy = picture.copy(source);
    // Read before the loop, which may overwrite that corner. When the corner holds the key colour,
    // the key pixels stay untouched and DrawStretch still recognises them.
    const Raw keep = RawAt(copy, 0, copy.height() - 1) & 0xFFFFFF;
    for (int y = 0; y < copy.height(); ++y) {
        for (int x = 0; x < copy.width(); ++x) {
            Raw& pixel = RawAt(copy, x, y);
            if (mode != Mode::Alpha && (pixel & 0xFFFFFF) == keep) continue;
            const unsigned red = (pixel >> 16) & 0xFF;
            const unsigned green = (pixel >> 8) & 0xFF;
            const unsigned blue = pixel & 0xFF;
            // The weights add up to 256, so white stays 255 and black 0; pure red becomes (77 *
            // 255 + 128) >> 8 = 77.
            const unsigned grey = (77 * red + 150 * green + 29 * blue + 128) >> 8;
            pixel = (pixel & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
        }
    }
    return copy;
}

// The first matching flag wins: disabled, then pressed, hot and focused. The indices follow the
// state order of StateColours, and the result may exceed the states a part has, which DrawPartInto
// handles.
int StateIndexFor(const RenderOptions& options) {
    if (!options.enabled) return 3;
    if (options.pressed) return 2;
    if (options.hot) return 1;
    if (options.focused) return 4;
    return 0;
}

QString Flags(const RenderOptions& o) {
    QStringList flags;
    if (!o.enabled) flags << QStringLiteral("--enabled 0");
    if (o.hot) flags << QStringLiteral("--hot");
    if (o.pressed) flags << QStringLiteral("--pressed");
    if (o.focused) flags << QStringLiteral("--focused");
    if (o.frame != 0) flags << QStringLiteral("--frame %1").arg(o.frame);
    if (o.pieces != 0) flags << QStringLiteral("--pieces %1").arg(o.pieces);
    // Written as left, top, right, bottom with exclusive ends, the form the clip is stored in.
    if (o.clip) {
        const auto& [left, top, right, bottom] = *o.clip;
        flags << QStringLiteral("--clip %1,%2,%3,%4").arg(left).arg(top).arg(right).arg(bottom);
    }
    if (o.centre) flags << QStringLiteral("--centre");
    if (o.noShrink) flags << QStringLiteral("--noshrink");
    return flags.join(' ');
}

}  // namespace

// A hot draw of part 2 of an item X could read "X(2) - 20x10 X/2_5.png --hot". The dash stands for
// a negative state, meaning the flags choose it, and part id 0 is written as the bare item name.
QString OracleCase::Line() const {
    const PartSpec& part = item->spec->parts[std::size_t(partIndex)];
    const QString name = part.id == 0 ? item->spec->name
                                      : QStringLiteral("%1(%2)").arg(item->spec->name).arg(part.id);
    QString line =
        QStringLiteral("%1 %2 %3x%4 %5")
            .arg(name, options.state < 0 ? QStringLiteral("-") : QString::number(options.state))
            .arg(size.width())
            .arg(size.height())
            .arg(file);
    const QString flags = Flags(options);
    if (!flags.isEmpty()) line += ' ' + flags;
    return line;
}

QImage SourceOf(const SkinLayout& layout, const QString& sheet) {
    QImage picture = layout.sheets.at(sheet).convertToFormat(QImage::Format_ARGB32);
    // Alpha sheets need their top byte for Blend. Other sheets have it cleared, so opaque draws
    // copy pixels with a zero top byte.
    if (layout.sheetModes.at(sheet) == Mode::Alpha) return picture;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) RawAt(picture, x, y) &= 0xFFFFFF;
    return picture;
}

void DrawPartInto(const SkinLayout& layout, QImage& canvas, const QRect& area,
                  const ItemLayout& item, int partIndex, const RenderOptions& o) {
    const PartSpec& part = item.spec->parts[std::size_t(partIndex)];
    const PartLayout& placed = item.parts[std::size_t(partIndex)];
    QImage picture = SourceOf(layout, placed.image);
    int state = o.state;
    bool grey = false;
    // A negative state is worked out from the flags. If the part lacks that state, state 0 is
    // drawn instead, greyed only when disabled: with three states, disabled (3) gives a grey state
    // 0, while focused (4) gives the plain one. A state given explicitly is not checked against
    // the part's count.
    if (state < 0) {
        state = StateIndexFor(o);
        if (state >= part.states) {
            grey = !o.enabled;
            state = 0;
        }
    }
    QRect source = placed.StateRect(part, state);
    // Animation frames lie side by side, to the right of the state's first one. A frame number out
    // of range draws frame 0.
    if (part.frames > 1 && o.frame > 0 && o.frame < part.frames)
        source.translate(o.frame * source.width(), 0);
    if (grey) {
        picture = GreyCopy(picture, source, part.mode);
        // The grey copy holds just the source rectangle, so the source now starts at its origin.
        source = QRect(QPoint(0, 0), source.size());
    }
    const int width = area.width();
    const int height = area.height();
    QRect rect = area;
    if (o.centre || part.fill == Fill::Centre) {
        const int w = part.size.width();
        const int h = part.size.height();
        if (width >= w && height >= h) {
            // In the default rounding mode nearbyint sends halves to the even neighbour: a surplus
            // of 5 gives an offset of 2 and one of 7 gives 4. Plain integer division would give 3
            // for the latter.
            rect = QRect(int(std::nearbyint((width - w) / 2.0)),
                         int(std::nearbyint((height - h) / 2.0)), w, h);
        } else if (!o.noShrink) {
            // An area too small in either direction gets the part shrunk to fit inside a one-pixel
            // rim.
            rect = QRect(1, 1, width - 2, height - 2);
        } else {
            // A null rectangle means nothing is drawn and the canvas keeps its pixels.
            rect = QRect();
        }
        if (!rect.isNull()) rect.translate(area.topLeft());
    }
    // The clip is in canvas coordinates and is not shifted by the area's position.
    Target target{canvas, o.clip};
    if (!rect.isNull())
        DrawNineSlice(target, rect, picture, source, part.margins, part.mode, o.pieces);
}

QImage Render(const SkinLayout& layout, const OracleCase& oracle) {
    QImage canvas(oracle.size, QImage::Format_ARGB32);
    canvas.fill(QColor(255, 255, 255));
    DrawPartInto(layout, canvas, QRect(QPoint(0, 0), oracle.size), *oracle.item, oracle.partIndex,
                 oracle.options);
    // The draw modes leave different top bytes in the canvas; the target format has no alpha
    // channel, so they do not reach the result.
    return canvas.convertToFormat(QImage::Format_RGB888);
}

std::vector<OracleCase> OracleCases(const SkinLayout& layout) {
    std::vector<OracleCase> cases;
    for (const ItemLayout& item : layout.items) {
        // Lives outside the part loop so that the series of single pieces is made once per item,
        // for its first framed part.
        bool piecesShown = false;
        for (std::size_t index = 0; index < item.parts.size(); ++index) {
            const PartSpec& part = item.spec->parts[index];
            if (part.size.isEmpty() || part.states == 0) continue;
            int count = 0;
            const auto add = [&](QSize size, RenderOptions options) {
                // Sizes derived from margins can drop to zero or below; such cases are left out
                // and use up no file number.
                if (size.width() < 1 || size.height() < 1) return;
                OracleCase oracle{
                    &item, int(index), size, options,
                    QStringLiteral("%1/%2_%3.png").arg(item.spec->name).arg(part.id).arg(count++)};
                cases.push_back(oracle);
            };
            const QSize natural = part.size;
            const QSize larger = natural + QSize(13, 9);
            const bool framed = !part.margins.Empty() && part.fill == Fill::Stretch;
            for (int state = 0; state < part.states; ++state) {
                RenderOptions options;
                options.state = state;
                add(natural, options);
                if (part.fill == Fill::Stretch) add(larger, options);
            }
            RenderOptions first;
            first.state = 0;
            if (framed) {
                // One pixel less than the margins need in both directions, so the corners cannot
                // keep their full size: margins of 3 all round give 5x5.
                add(QSize(part.margins.left + part.margins.right - 1,
                          part.margins.top + part.margins.bottom - 1),
                    first);
                // Here only the height is too small for the margins, while the width still leaves
                // room to stretch.
                add(QSize(larger.width(), part.margins.top + part.margins.bottom - 2), first);
                RenderOptions clipped = first;
                // Cuts a different amount from each side: 2 left, 3 top, 4 right and 2 bottom. A
                // 20x10 part drawn at 33x19 is clipped to {2, 3, 29, 17}.
                clipped.clip = std::array<int, 4>{2, 3, larger.width() - 4, larger.height() - 2};
                add(larger, clipped);
                RenderOptions centred = first;
                centred.centre = true;
                // The odd surplus of 5 in height exercises the rounding of halves in DrawPartInto.
                add(natural + QSize(6, 5), centred);
                if (!piecesShown) {
                    piecesShown = true;
                    for (int pieces = 1; pieces <= 8; ++pieces) {
                        RenderOptions selected = first;
                        selected.pieces = pieces;
                        add(larger, selected);
                    }
                }
            }
            if (part.fill == Fill::Centre) {
                add(natural + QSize(7, 4), first);
                // Too small for the part, so it shrinks: a 16x16 part in 13x13 is drawn as 11x11
                // at (1, 1). The noShrink case below leaves the canvas white.
                add(natural - QSize(3, 3), first);
                RenderOptions kept = first;
                kept.noShrink = true;
                add(natural - QSize(3, 3), kept);
            }
            // Starts at 1 because frame 0 is what the state loop already draws.
            for (int frame = 1; frame < part.frames; ++frame) {
                RenderOptions framed = first;
                framed.frame = frame;
                add(natural, framed);
            }
            // No state is set, so RenderOptions' default applies; the flags choose the state only
            // if that default is negative.
            RenderOptions chosen;
            for (auto flag :
                 {&RenderOptions::hot, &RenderOptions::pressed, &RenderOptions::focused}) {
                RenderOptions options = chosen;
                options.*flag = true;
                if (part.states > 1) add(natural, options);
            }
            RenderOptions disabled = chosen;
            disabled.enabled = false;
            // Added for single-state parts too, since a missing disabled state is drawn as a grey
            // copy and so differs from the normal one.
            add(natural, disabled);
        }
    }
    return cases;
}

// Stops at the first failed write and names the file in `error`, which is left alone on success.
// Pictures written before the failure stay in the folder.
bool WriteOracles(const SkinLayout& layout, const QString& folder, QString& error) {
    QString index;
    for (const OracleCase& oracle : OracleCases(layout)) {
        if (!WriteFileBytes(folder + '/' + oracle.file, Png(Render(layout, oracle), false))) {
            error = QStringLiteral("cannot write %1").arg(oracle.file);
            return false;
        }
        index += oracle.Line() + '\n';
    }
    // Written after the pictures, so a run that fails on a picture does not write an index.
    if (!WriteFileBytes(folder + QStringLiteral("/index.txt"), index.toUtf8())) {
        error = QStringLiteral("cannot write index.txt");
        return false;
    }
    return true;
}

}  // namespace skingen
