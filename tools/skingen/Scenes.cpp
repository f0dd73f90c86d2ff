#include "Scenes.h"

#include "Oracle.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "fontaliases/FontAliases.h"

namespace skingen {

namespace {

using kqscenes::TSceneCell;

const ItemLayout* ItemNamed(const SkinLayout& layout, const QString& name) {
    for (const ItemLayout& item : layout.items)
        if (item.spec->name.compare(name, Qt::CaseInsensitive) == 0) return &item;
    return nullptr;
}

// A skin name "Item" or "Item(N)": the item and the index of its part N (0 without a number).
struct TPartRef {
    const ItemLayout* item = nullptr;
    int index = -1;
    explicit operator bool() const { return item && index >= 0; }
    const PartSpec& Spec() const { return item->spec->parts[std::size_t(index)]; }
};

TPartRef PartNamed(const SkinLayout& layout, const QString& skinName, int defaultId = 0) {
    static const QRegularExpression pattern(QStringLiteral("^([^()]+)(?:\\((\\d+)\\))?$"));
    const QRegularExpressionMatch match = pattern.match(skinName);
    TPartRef ref;
    if (!match.hasMatch()) return ref;
    ref.item = ItemNamed(layout, match.captured(1));
    const int id = match.captured(2).isEmpty() ? defaultId : match.captured(2).toInt();
    if (!ref.item) return ref;
    for (std::size_t index = 0; index < ref.item->spec->parts.size(); ++index)
        if (ref.item->spec->parts[index].id == id) ref.index = int(index);
    return ref;
}

// The flags a scene state stands for: hot = mouse over, pressed = held under the mouse
// (or down while the mouse is gone), focused (a Default button looks focused), disabled.
RenderOptions FlagsOf(const TSceneCell& cell, bool focusCounts) {
    RenderOptions options;
    const QString& state = cell.state;
    if (state == u"hot") options.hot = true;
    if (state == u"pressed" || (state == u"down" && cell.scene != u"exclusive")) {
        options.hot = true;
        options.pressed = true;
    }
    if (state == u"down" && cell.scene == u"exclusive") options.pressed = true;
    if ((state == u"focused" || state == u"default") && focusCounts) options.focused = true;
    if (state == u"disabled") options.enabled = false;
    return options;
}

// A part's state drawn at its natural size with its top-left corner at `at`.
void DrawNatural(const SkinLayout& layout, QImage& canvas, QPoint at, const TPartRef& part,
                 const RenderOptions& options) {
    DrawPartInto(layout, canvas, QRect(at, part.Spec().size), *part.item, part.index, options);
}

// The natural size centred in a width x height rectangle, divisions rounding towards zero.
QPoint Centred(QSize natural, QSize size, int offset = 0) {
    return QPoint((size.width() - natural.width()) / 2 + offset,
                  (size.height() - natural.height()) / 2 + offset);
}

QRect Whole(const TSceneCell& cell) {
    return QRect(QPoint(0, 0), cell.size);
}

// The push button: its face stretched over the whole button; a glyph part without caption at
// its natural size in the middle, one pixel right and down while pressed.
bool PushButton(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef face =
        PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("Button")));
    if (!face) return false;
    const RenderOptions flags = FlagsOf(cell, true);
    DrawPartInto(layout, canvas, Whole(cell), *face.item, face.index, flags);
    const QString glyphName = cell.Setting(QStringLiteral("GlyphSkinName"));
    if (glyphName.isEmpty()) return true;
    if (!cell.Setting(QStringLiteral("Caption")).isEmpty()) return false;
    const TPartRef glyph = PartNamed(layout, glyphName);
    if (!glyph) return false;
    DrawNatural(layout, canvas, Centred(glyph.Spec().size, cell.size, flags.pressed ? 1 : 0), glyph,
                flags);
    return true;
}

// Check box and radio button: the mark (part 0 checked, part 1 unchecked) at its natural size
// at the left, centred vertically; focus does not change it.
bool CheckMark(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell,
               const QString& itemName) {
    const bool checked = cell.Setting(QStringLiteral("Checked")) == u"True";
    const TPartRef mark =
        PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), itemName), checked ? 0 : 1);
    if (!mark) return false;
    const QSize natural = mark.Spec().size;
    DrawNatural(layout, canvas, QPoint(0, (cell.size.height() - natural.height()) / 2), mark,
                FlagsOf(cell, false));
    return true;
}

// The skin button: its main part stretched over the button when the part stretches, else at
// its natural size in the middle; focus never shows.
bool SkinButton(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef main = PartNamed(layout, cell.Setting(QStringLiteral("SkinName")));
    if (!main || !cell.Setting(QStringLiteral("GlyphSkinName")).isEmpty()) return false;
    const RenderOptions flags = FlagsOf(cell, false);
    if (main.Spec().fill == Fill::Stretch)
        DrawPartInto(layout, canvas, Whole(cell), *main.item, main.index, flags);
    else
        DrawNatural(layout, canvas, Centred(main.Spec().size, cell.size), main, flags);
    return true;
}

// The associate button: its part over the whole button.
bool AssociateButton(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef part = PartNamed(layout, cell.Setting(QStringLiteral("SkinName")));
    if (!part) return false;
    DrawPartInto(layout, canvas, Whole(cell), *part.item, part.index, FlagsOf(cell, false));
    return true;
}

// Panel and group box: state 0 (the panel) or the state of the flags (the group box, no
// caption) over the whole control.
bool Panel(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell,
           const QString& itemName, bool stateByFlags) {
    const TPartRef part = PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), itemName));
    if (!part || !cell.Setting(QStringLiteral("Caption")).isEmpty()) return false;
    RenderOptions options = FlagsOf(cell, false);
    if (!stateByFlags) {
        options = RenderOptions();
        options.state = 0;
    }
    DrawPartInto(layout, canvas, Whole(cell), *part.item, part.index, options);
    return true;
}

// The group box with a caption: the caption (in the control's font, which the default skin's
// group frame leaves as a new control's 8-point "MS Sans Serif", measured as the text engine
// does: the stand-in face at 11 pixels, ascent plus descent high) sits 8 pixels from the left
// on the top edge; the frame of the flags' state starts at half its height and leaves out the
// caption widened by 2 pixels on both sides. The scenes' group box is transparent: the parent
// shows above the frame and around the caption (an opaque one shows its own colour there).
bool CaptionedGroupBox(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef part =
        PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("GroupBox")));
    if (!part || part.Spec().font || !part.Spec().extras.empty() ||
        cell.Setting(QStringLiteral("Transparent")) != u"True") {
        return false;
    }
    const std::string face = "MS Sans Serif";
    const std::string_view standIn = FaceForAlias(face);
    QFont font(QString::fromUtf8(standIn.empty() ? face.data() : standIn.data(),
                                 qsizetype(standIn.empty() ? face.size() : standIn.size())));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QString caption = cell.Setting(QStringLiteral("Caption"));
    const int width = metrics.horizontalAdvance(caption);
    const int height = metrics.ascent() + metrics.descent();
    QImage framed = canvas.copy();
    const QRect frame(QPoint(0, height / 2), QPoint(cell.size.width() - 1, cell.size.height() - 1));
    DrawPartInto(layout, framed, frame, *part.item, part.index, FlagsOf(cell, false));
    const QRect cut(QPoint(8 - 2, 0), QPoint(8 + width + 2 - 1, height - 1));
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = 0; x <= frame.right(); ++x)
            if (!cut.contains(x, y)) canvas.setPixel(x, y, framed.pixel(x, y));
    return true;
}

// The skin image: state 0 repeated over the whole control for a tiled part; over the whole
// control when it stretches (the part's fill, unless Stretch is turned off afterwards), else at its
// natural size, centred for a centred part or while Center is on (the default), else at the top
// left.
bool SkinImage(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef part = PartNamed(layout, cell.Setting(QStringLiteral("SkinName")));
    if (!part) return false;
    RenderOptions first;
    first.state = 0;
    const Fill fill = part.Spec().fill;
    if (fill == Fill::Tile) {
        // Whole pictures side by side from the top left corner, cut off at the edges.
        const QSize natural = part.Spec().size;
        QImage tile(natural, QImage::Format_ARGB32);
        tile.fill(QColor::fromRgb(cell.parentColour));
        DrawPartInto(layout, tile, QRect(QPoint(0, 0), natural), *part.item, part.index, first);
        for (int y = 0; y < cell.size.height(); ++y)
            for (int x = 0; x < cell.size.width(); ++x)
                canvas.setPixel(x, y, tile.pixel(x % natural.width(), y % natural.height()));
        return true;
    }
    if (fill != Fill::Stretch && fill != Fill::Centre) return false;
    const bool stretch =
        fill == Fill::Stretch && cell.Setting(QStringLiteral("Stretch")) != u"False";
    const bool centre = fill == Fill::Centre || cell.Setting(QStringLiteral("Center")) != u"False";
    if (stretch)
        DrawPartInto(layout, canvas, Whole(cell), *part.item, part.index, first);
    else
        DrawNatural(layout, canvas, centre ? Centred(part.Spec().size, cell.size) : QPoint(0, 0),
                    part, first);
    return true;
}

// The index of the part with id `id` in an item, or -1.
int IndexOfPartId(const ItemLayout& item, int id) {
    for (std::size_t index = 0; index < item.spec->parts.size(); ++index)
        if (item.spec->parts[index].id == id) return int(index);
    return -1;
}

// What a skinned bar shows besides its track: the flags of each arrow button (its glyph takes the
// same) and of the thumb (its grip too), the thumb's span along the bar when it is shown, and
// whether an arrow glyph larger than its square is fitted into it (the window bars) or left at
// its natural size.
struct TBarLook {
    RenderOptions firstArrow;
    RenderOptions secondArrow;
    RenderOptions thumb;
    bool thumbShown = false;
    int thumbStart = 0;
    int thumbSize = 0;
    bool shrinkGlyphs = false;
};

// A bar of the "ScrollBar" item over `bar` with 16-pixel arrows: the track part (state 0) over
// the whole bar, each arrow button in its end square with its glyph centred, then the thumb with
// its grip centred at natural size. The parts of a vertical bar are the ids from 7 on.
bool DrawBar(const SkinLayout& layout, QImage& canvas, const ItemLayout& item, const QRect& bar,
             bool vertical, const TBarLook& look) {
    const int length = vertical ? bar.height() : bar.width();
    const int first = vertical ? 7 : 0;
    const auto span = [&](int start, int end) {
        return vertical ? QRect(bar.left(), bar.top() + start, bar.width(), end - start)
                        : QRect(bar.left() + start, bar.top(), end - start, bar.height());
    };
    const auto draw = [&](int role, const QRect& area, RenderOptions options, bool centred,
                          bool noShrink) {
        const int index = IndexOfPartId(item, first + role);
        if (index < 0) return false;
        options.centre = centred;
        options.noShrink = noShrink;
        DrawPartInto(layout, canvas, area, item, index, options);
        return true;
    };
    RenderOptions track;
    track.state = 0;
    const QRect firstSquare = span(0, 16);
    const QRect secondSquare = span(length - 16, length);
    const bool fixedGlyphs = !look.shrinkGlyphs;
    if (!draw(3, bar, track, false, false) ||
        !draw(0, firstSquare, look.firstArrow, false, false) ||
        !draw(4, firstSquare, look.firstArrow, true, fixedGlyphs) ||
        !draw(2, secondSquare, look.secondArrow, false, false) ||
        !draw(5, secondSquare, look.secondArrow, true, fixedGlyphs))
        return false;
    if (!look.thumbShown) return true;
    const QRect thumb = span(look.thumbStart, look.thumbStart + look.thumbSize);
    return draw(1, thumb, look.thumb, false, false) && draw(6, thumb, look.thumb, true, true);
}

// The scroll bar: the scenes' geometry by hand, with 16-pixel arrows: a 121-pixel bar at 50 of
// 0..100 has a track of 89 and the system thumb of 16 at 16 + MulDiv(50, 89 - 16, 101) = 16 + 36,
// under the centre the mouse goes to; a 32-pixel bar has no track and its centre on the second
// arrow. The part under the mouse takes the cell's hot and pressed flags (a press on the thumb
// holds it while the drag runs); a disabled bar draws no thumb.
bool ScrollBar(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const ItemLayout* item =
        ItemNamed(layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("ScrollBar")));
    if (!item) return false;
    const bool vertical = cell.Setting(QStringLiteral("Kind")) == u"sbVertical";
    const int length = vertical ? cell.size.height() : cell.size.width();
    const bool withThumb = length == 121 && cell.Setting(QStringLiteral("Position")) == u"50";
    if (!withThumb && (length != 32 || !cell.Setting(QStringLiteral("Position")).isEmpty()))
        return false;
    const RenderOptions flags = FlagsOf(cell, false);
    TBarLook look;
    look.firstArrow.enabled = flags.enabled;
    look.secondArrow = withThumb ? look.firstArrow : flags;
    look.thumb = flags;
    look.thumbShown = withThumb && flags.enabled;
    look.thumbStart = 16 + 36;
    look.thumbSize = 16;
    return DrawBar(layout, canvas, *item, Whole(cell), vertical, look);
}

// The list box (Ctl3D on, bsSingle, the window colour): its client area (the control less its
// window bars) framed by the classic sunken edge, a ring in the button shadow and highlight
// colours round one in the dark shadow and light 3-D colours (top and left rows in the first
// colour, right and bottom rows in the second, which takes the corners it shares), then the
// window colour; its rows are empty. Its window bars are the skinned ones: the vertical bar 16
// pixels wide at the right, as high as the client area; the horizontal one 16 pixels high below
// it, as wide as the client area; where both show, the "SizeGrid" background (part 0, not hot)
// fills the square where they meet, without the glyph (the corner is not the form's).
//
// The scenes are 90 x 100 with 10 rows of 16, each bar with its thumb at the top of its track:
// - "filled": the client is 74 x 100, (100 - 4) / 16 = 6 rows shown, a page of 6 over 0..9; the
//   vertical track is 100 - 2 * 16 = 68, the thumb max(16, Round(6 * 68 / 10)) = 41 long;
// - "grip" (AddSizeGrid): as "filled", but the grip takes the bar's last 16 x 16 square, with its
//   glyph (part 1, state 0) at natural size in its bottom-right corner: the bar is 84 long, its
//   track 52 and its thumb max(16, Round(6 * 52 / 10)) = 31; the grip is hot under the mouse;
// - "wide" (ScrollWidth 150): the rows are 74 - 4 = 70 wide, so the horizontal bar shows and the
//   client is 74 x 84: (84 - 4) / 16 = 5 rows shown; the vertical track 84 - 32 = 52 with a
//   thumb of max(16, Round(5 * 52 / 10)) = 26; the horizontal track 74 - 32 = 42 with a page of
//   70 over 0..149, its thumb max(16, Round(70 * 42 / 150)) = 20.
// The states name the vertical bar's part under the mouse ("up" the first arrow, "thumb",
// "grip") and whether it is pressed; the part is hot (and pressed).
bool ListBox(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const ItemLayout* item = ItemNamed(layout, QStringLiteral("ScrollBar"));
    const TPartRef grip = PartNamed(layout, QStringLiteral("SizeGrid"));
    const TPartRef gripGlyph = PartNamed(layout, QStringLiteral("SizeGrid(1)"));
    const bool wide = cell.scene == u"wide";
    const bool withGrip = cell.scene == u"grip";
    if (!item || !grip || !gripGlyph || (!wide && !withGrip && cell.scene != u"filled") ||
        cell.size != QSize(90, 100) || cell.Setting(QStringLiteral("ItemHeight")) != u"16" ||
        cell.Setting(QStringLiteral("Items.Strings")) != QString(10, u'\n') ||
        cell.Setting(QStringLiteral("ScrollWidth"), QStringLiteral("0")) !=
            (wide ? u"150" : u"0") ||
        cell.Setting(QStringLiteral("ScrollBar.AddSizeGrid"), QStringLiteral("False")) !=
            (withGrip ? u"True" : u"False"))
        return false;
    const QRect client(0, 0, 74, wide ? 84 : 100);
    const auto ring = [&canvas](const QRect& rect, QRgb topLeft, QRgb bottomRight) {
        QPainter painter(&canvas);
        painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), topLeft);
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), topLeft);
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), bottomRight);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), bottomRight);
    };
    ring(client, qRgb(128, 128, 128), qRgb(255, 255, 255));
    ring(client.adjusted(1, 1, -1, -1), qRgb(64, 64, 64), qRgb(212, 208, 200));
    QPainter(&canvas).fillRect(client.adjusted(2, 2, -2, -2), qRgb(255, 255, 255));
    const QString part = cell.state.section(QLatin1Char('-'), 0, 0);
    const QString action = cell.state.section(QLatin1Char('-'), 1);
    RenderOptions under;
    under.hot = !action.isEmpty();
    under.pressed = action == u"pressed";
    TBarLook vertical;
    vertical.shrinkGlyphs = true;
    if (part == u"up") vertical.firstArrow = under;
    if (part == u"thumb") vertical.thumb = under;
    vertical.thumbShown = true;
    vertical.thumbStart = 16;
    vertical.thumbSize = wide ? 26 : withGrip ? 31 : 41;
    const int barLength = withGrip ? 84 : client.height();
    if (!DrawBar(layout, canvas, *item, QRect(74, 0, 16, barLength), true, vertical)) return false;
    if (withGrip) {
        RenderOptions back;
        back.hot = part == u"grip";
        DrawPartInto(layout, canvas, QRect(74, 84, 16, 16), *grip.item, grip.index, back);
        RenderOptions first;
        first.state = 0;
        const QSize natural = gripGlyph.Spec().size;
        DrawNatural(layout, canvas, QPoint(90, 100) - QPoint(natural.width(), natural.height()),
                    gripGlyph, first);
        return true;
    }
    if (!wide) return true;
    TBarLook horizontal;
    horizontal.shrinkGlyphs = true;
    horizontal.thumbShown = true;
    horizontal.thumbStart = 16;
    horizontal.thumbSize = 20;
    if (!DrawBar(layout, canvas, *item, QRect(0, 84, 74, 16), false, horizontal)) return false;
    DrawPartInto(layout, canvas, QRect(74, 84, 16, 16), *grip.item, grip.index, RenderOptions());
    return true;
}

// n / d rounded to the nearest, halves to even (d > 0, n >= 0).
int RoundedQuotient(qint64 n, qint64 d) {
    qint64 quotient = n / d;
    const qint64 twice = 2 * (n % d);
    if (twice > d || (twice == d && quotient % 2 != 0)) ++quotient;
    return int(quotient);
}

// The video track bar: the track part's (0) rectangle is the control inset by
// its Position's X and X2, from Y over its Height; state 1 (played) covers it up to
// X + Round(track width * (Position - Min) / (Max - Min)), state 0 the rest. Ticks (red only)
// run above the track from row 0 over Y - 1 rows at X + Trunc((i - Min) * (width - X - X2 - 1)
// / (Max - Min)) for every multiple i of TickStep. A sliding part (the thumb, part 1, for
// Position; the cut buttons, parts 2 and 3, for CutStartPos and CutEndPos) is its Position's
// Width x Height at X + Round((value - Min) * (width - Width - X - X2) / (Max - Min)), Y.
// Without cuts the thumb takes the state of the flags; with them the mouse is over the cut
// start (the scenes put it under the middle), which takes the flags, the thumb and the cut end
// only Enabled, and the cut line (the default blue) runs on the end button's middle row from
// the start button's right to the end button's left.
bool VideoTrackBar(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const ItemLayout* item = ItemNamed(
        layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("VideoTrackBar")));
    const bool cuts = cell.Setting(QStringLiteral("ShowCuts")) == u"True";
    if (!item || item->spec->parts.size() < (cuts ? 4u : 2u)) return false;
    const PartSpec& trackSpec = item->spec->parts[0];
    const PartSpec& thumbSpec = item->spec->parts[1];
    if (!trackSpec.position || !thumbSpec.position || trackSpec.states < 2 ||
        !trackSpec.extras.empty())
        return false;
    const int min = cell.Setting(QStringLiteral("Min"), QStringLiteral("0")).toInt();
    const int max = cell.Setting(QStringLiteral("Max"), QStringLiteral("100")).toInt();
    const int position = cell.Setting(QStringLiteral("Position"), QStringLiteral("0")).toInt();
    if (max <= min || position < min || position > max) return false;
    const int width = cell.size.width();
    const int height = cell.size.height();
    const Position& track = *trackSpec.position;
    const int trackBottom = track.height > 0 ? track.y + track.height : height;
    const QRect trackRect(QPoint(track.x, track.y), QPoint(width - track.x2 - 1, trackBottom - 1));
    const int split =
        trackRect.left() + RoundedQuotient(qint64(trackRect.width()) * (position - min), max - min);
    RenderOptions played;
    played.state = 1;
    played.clip = std::array<int, 4>{trackRect.left(), 0, split, height};
    DrawPartInto(layout, canvas, trackRect, *item, 0, played);
    RenderOptions unplayed;
    unplayed.state = 0;
    unplayed.clip = std::array<int, 4>{split, 0, width, height};
    DrawPartInto(layout, canvas, trackRect, *item, 0, unplayed);
    if (cell.Setting(QStringLiteral("ShowTicks")) == u"True") {
        const int step = cell.Setting(QStringLiteral("TickStep"), QStringLiteral("1")).toInt();
        if (cell.Setting(QStringLiteral("TickColor")) != u"clRed" || track.y <= 1 || step < 1)
            return false;
        for (int value = min; value <= max; ++value) {
            if (value % step != 0) continue;
            const int x = track.x + (value - min) * (width - track.x - track.x2 - 1) / (max - min);
            for (int y = 0; y < track.y - 1; ++y) canvas.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    const auto slidingRect = [&](int index, int value) {
        const Position& part = *item->spec->parts[std::size_t(index)].position;
        const int left =
            part.x + RoundedQuotient(qint64(value - min) * (width - part.width - part.x - part.x2),
                                     max - min);
        return QRect(left, part.y, part.width, part.height);
    };
    const RenderOptions flags = FlagsOf(cell, false);
    RenderOptions enabledOnly;
    enabledOnly.enabled = flags.enabled;
    DrawPartInto(layout, canvas, slidingRect(1, position), *item, 1, cuts ? enabledOnly : flags);
    if (!cuts) return true;
    const int cutStart = cell.Setting(QStringLiteral("CutStartPos"), QStringLiteral("0")).toInt();
    const int cutEnd = cell.Setting(QStringLiteral("CutEndPos"), QStringLiteral("0")).toInt();
    if (!item->spec->parts[2].position || !item->spec->parts[3].position || cutStart < min ||
        cutEnd > max || cutStart > cutEnd ||
        !cell.Setting(QStringLiteral("CutRangeColor")).isEmpty())
        return false;
    const QRect start = slidingRect(2, cutStart);
    const QRect end = slidingRect(3, cutEnd);
    DrawPartInto(layout, canvas, start, *item, 2, flags);
    DrawPartInto(layout, canvas, end, *item, 3, enabledOnly);
    if (cutStart == min && cutEnd == max) return true;
    const int row = start.top() + end.height() / 2;
    for (int x = start.left() + end.width(); x < end.left(); ++x)
        canvas.setPixel(x, row, qRgb(0, 0, 255));
    return true;
}

// The page control (layout A: the frame is part id 0 with at most two states, the tab id 1),
// with the scene's kScenePages pages and no captions: tab i at (2 + i * TabWidth, 2) of TabWidth
// by TabHeight, drawn widened to (left - 2, top - 2, right - 2, bottom + 2) in state 2 when
// selected, 1 under the control's centre in the hot state, else 0, after the frame. The frame is
// the client below the tab row, one pixel in (from 2 + TabHeight + 1), state 0, leaving out the
// selected tab's widened rectangle.
bool PageControl(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const QString itemName = cell.Setting(QStringLiteral("SkinName"), QStringLiteral("TabControl"));
    const TPartRef frame = PartNamed(layout, itemName, 0);
    const TPartRef tab = PartNamed(layout, itemName, 1);
    bool widthOk = false, heightOk = false, indexOk = false;
    const int w = cell.Setting(QStringLiteral("TabWidth")).toInt(&widthOk);
    const int h = cell.Setting(QStringLiteral("TabHeight")).toInt(&heightOk);
    const int selected = cell.Setting(QStringLiteral("TabIndex")).toInt(&indexOk);
    if (!frame || !tab || frame.index != 0 || frame.Spec().states > 2 || !widthOk || !heightOk ||
        !indexOk || w <= 0 || h <= 0 || cell.Setting(QStringLiteral("TabPosition")).size() > 0) {
        return false;
    }
    const auto tabRect = [&](int i) { return QRect(2 + i * w, 2, w, h); };
    const auto widened = [&](int i) { return tabRect(i).adjusted(-2, -2, -2, 2); };
    int hot = -1;
    const QPoint centre(cell.size.width() / 2, cell.size.height() / 2);
    for (int i = 0; i < kqscenes::kScenePages; ++i)
        if (cell.state == u"hot" && tabRect(i).contains(centre)) hot = i;
    RenderOptions first;
    first.state = 0;
    QImage framed = canvas.copy();
    const QRect pane(QPoint(0, 2 + h + 1), QPoint(cell.size.width() - 1, cell.size.height() - 1));
    if (pane.height() >= 3) DrawPartInto(layout, framed, pane, *frame.item, frame.index, first);
    const QRect cut = widened(selected);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (!cut.contains(x, y)) canvas.setPixel(x, y, framed.pixel(x, y));
    for (int i = 0; i < kqscenes::kScenePages; ++i) {
        RenderOptions options;
        options.state = i == selected ? 2 : i == hot ? 1 : 0;
        DrawPartInto(layout, canvas, widened(i), *tab.item, tab.index, options);
    }
    return true;
}

// The one-line fields (layout A): the frame part (id 0) of the flags' state over the whole
// field, hot and pressed by the mouse over and pressed in the editor (the middle of the field);
// focused (also by a press), the editor (inside the 2-pixel border, left of the button) in the
// window colour, without a caret (pictures of editors show none). A
// button edit's button part (id 1) fills its rectangle (Width - 20, 2)-(Width - 2, Height - 2),
// hot and pressed in the button states, with the glyph part (id 2) of the same flags at its
// natural size in the middle (left rounding towards zero, never left of the rectangle).
bool Field(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell,
           const QString& itemName, bool withButton) {
    const TPartRef frame = PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), itemName), 0);
    if (!frame || !cell.settings.empty()) return false;
    const bool onButton = cell.state.startsWith(u"button-");
    DrawPartInto(layout, canvas, Whole(cell), *frame.item, frame.index,
                 onButton ? RenderOptions() : FlagsOf(cell, false));
    const int buttonWidth = withButton ? 20 : 0;
    const int width = cell.size.width();
    const int height = cell.size.height();
    if (cell.state == u"focused" || cell.state.endsWith(u"pressed")) {
        QPainter painter(&canvas);
        painter.fillRect(QRect(QPoint(2, 2), QPoint(width - 3 - buttonWidth, height - 3)),
                         Qt::white);
    }
    if (!withButton) return true;
    const TPartRef button = PartNamed(layout, frame.item->spec->name + QStringLiteral("(1)"));
    const TPartRef glyph = PartNamed(layout, frame.item->spec->name + QStringLiteral("(2)"));
    if (!button || !glyph) return false;
    RenderOptions flags;
    flags.enabled = cell.state != u"disabled";
    flags.hot = onButton;
    flags.pressed = cell.state == u"button-pressed";
    const QRect rect(QPoint(width - 20, 2), QPoint(width - 3, height - 3));
    DrawPartInto(layout, canvas, rect, *button.item, button.index, flags);
    const QSize natural = glyph.Spec().size;
    const QPoint at(rect.left() + std::max(0, (rect.width() - natural.width()) / 2),
                    rect.top() + (rect.height() - natural.height()) / 2);
    DrawNatural(layout, canvas, at, glyph, flags);
    return true;
}

// The combo box over its skin item in layout A (frame id 0, button id 1, glyph id 2) or, when
// the item's first part is a "Button" of more than two states and its third has fewer than
// three or is named "Frame", layout B (button 0, glyph 1, frame 2). Every part takes the state
// of (enabled, hot = the mouse over the button, pressed = the list down); focus changes none.
// The frame covers the control; the button fills (Width - 19, 2)-(Width - 2, Height - 2) (the
// right SM_CXHSCROLL pixels inside the 2-pixel edge, one wider to the left), the glyph sits at
// its natural size in its middle (left rounding towards zero, never left of the button). The
// editable style's editor lies at (3, 3)-(Width - 19, Height - 3) in the window colour; a
// focused list style shows the focus rectangle round (2, 2)-(Width - 18, Height - 2): every
// pixel of that frame whose x + y is even inverted.
bool ComboBox(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const ItemLayout* item =
        ItemNamed(layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("ComboBox")));
    if (!item || item->spec->parts.size() < 3) return false;
    const auto& parts = item->spec->parts;
    const bool buttonFirst = parts[0].states > 2 && parts[0].name.compare(QStringLiteral("Button"),
                                                                          Qt::CaseInsensitive) == 0;
    const bool layoutB =
        buttonFirst && (parts[2].states < 3 ||
                        parts[2].name.compare(QStringLiteral("Frame"), Qt::CaseInsensitive) == 0);
    const int frame = IndexOfPartId(*item, layoutB ? 2 : 0);
    const int button = IndexOfPartId(*item, layoutB ? 0 : 1);
    const int glyph = IndexOfPartId(*item, layoutB ? 1 : 2);
    const QString style = cell.Setting(QStringLiteral("Style"), QStringLiteral("csDropDown"));
    if (frame < 0 || button < 0 || glyph < 0 ||
        (style != u"csDropDown" && style != u"csDropDownList") ||
        !cell.Setting(QStringLiteral("ItemIndex")).isEmpty() ||
        !cell.Setting(QStringLiteral("Text")).isEmpty())
        return false;
    RenderOptions flags;
    flags.enabled = cell.state != u"disabled";
    flags.hot = cell.state == u"button-hot" || cell.state == u"dropped";
    flags.pressed = cell.state == u"dropped";
    const int width = cell.size.width();
    const int height = cell.size.height();
    DrawPartInto(layout, canvas, Whole(cell), *item, frame, flags);
    const QRect buttonRect(QPoint(width - 19, 2), QPoint(width - 3, height - 3));
    DrawPartInto(layout, canvas, buttonRect, *item, button, flags);
    const QSize natural = parts[std::size_t(glyph)].size;
    const QPoint at(buttonRect.left() + std::max(0, (buttonRect.width() - natural.width()) / 2),
                    buttonRect.top() + (buttonRect.height() - natural.height()) / 2);
    DrawPartInto(layout, canvas, QRect(at, natural), *item, glyph, flags);
    if (style == u"csDropDown") {
        QPainter(&canvas).fillRect(QRect(QPoint(3, 3), QPoint(width - 20, height - 4)), Qt::white);
        return true;
    }
    if (cell.state != u"focused") return true;
    const QRect focus(QPoint(2, 2), QPoint(width - 19, height - 3));
    for (int y = focus.top(); y <= focus.bottom(); ++y) {
        for (int x = focus.left(); x <= focus.right(); ++x) {
            const bool edge =
                y == focus.top() || y == focus.bottom() || x == focus.left() || x == focus.right();
            if (edge && (x + y) % 2 == 0) canvas.setPixel(x, y, ~canvas.pixel(x, y) | 0xFF000000u);
        }
    }
    return true;
}

// The progress bar: its part's state 1 (filled) over the whole bar left of the split, state 0
// (empty) right of it, the split at Round(width * (Position - Min) / (Max - Min)), halves to even
// (the default skin's part leaves no inner spaces); what the keyed parts leave shows the parent.
bool ProgressBar(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const TPartRef part =
        PartNamed(layout, cell.Setting(QStringLiteral("SkinName"), QStringLiteral("ProgressBar")));
    if (!part || part.Spec().states < 2 || cell.Setting(QStringLiteral("ShowPercent")) == u"True")
        return false;
    for (const StateExtras& extras : part.Spec().extras)
        if (!extras.spaces.Empty()) return false;
    const int min = cell.Setting(QStringLiteral("Min"), QStringLiteral("0")).toInt();
    const int max = cell.Setting(QStringLiteral("Max"), QStringLiteral("100")).toInt();
    const int position = cell.Setting(QStringLiteral("Position"), QStringLiteral("0")).toInt();
    if (max <= min || position < min || position > max) return false;
    const int width = cell.size.width();
    const int split = RoundedQuotient(qint64(width) * (position - min), max - min);
    RenderOptions filled;
    filled.state = 1;
    filled.clip = std::array<int, 4>{0, 0, split, cell.size.height()};
    DrawPartInto(layout, canvas, Whole(cell), *part.item, part.index, filled);
    RenderOptions empty;
    empty.state = 0;
    empty.clip = std::array<int, 4>{split, 0, width, cell.size.height()};
    DrawPartInto(layout, canvas, Whole(cell), *part.item, part.index, empty);
    return true;
}

// A window's skinned bar over `bar` ("ScrollBar" item, parts by id, the vertical ones from 7):
// the track (state 0) over the whole bar, the arrow buttons in the end squares of `arrow`
// pixels with their glyphs centred, enabled only when the bar scrolls; a scrolling bar's thumb
// (its start and length along the bar) with its grip centred at natural size.
bool WindowBar(const SkinLayout& layout, QImage& canvas, const QRect& bar, bool vertical, int arrow,
               std::optional<std::pair<int, int>> thumb) {
    const ItemLayout* item = ItemNamed(layout, QStringLiteral("ScrollBar"));
    if (!item) return false;
    const auto span = [&](int start, int end) {
        return vertical ? QRect(bar.left(), bar.top() + start, bar.width(), end - start)
                        : QRect(bar.left() + start, bar.top(), end - start, bar.height());
    };
    const int length = vertical ? bar.height() : bar.width();
    RenderOptions look;
    look.enabled = thumb.has_value();
    const auto draw = [&](int role, const QRect& area, RenderOptions options, bool centred) {
        const int index = IndexOfPartId(*item, (vertical ? 7 : 0) + role);
        if (index < 0) return false;
        options.centre = centred;
        DrawPartInto(layout, canvas, area, *item, index, options);
        return true;
    };
    RenderOptions track;
    track.state = 0;
    const QRect first = span(0, arrow);
    const QRect second = span(length - arrow, length);
    if (!draw(3, bar, track, false) || !draw(0, first, look, false) ||
        !draw(4, first, look, true) || !draw(2, second, look, false) ||
        !draw(5, second, look, true))
        return false;
    if (!thumb) return true;
    const QRect body = span(thumb->first, thumb->first + thumb->second);
    RenderOptions grip;
    grip.noShrink = true;
    return draw(1, body, RenderOptions(), false) && draw(6, body, grip, true);
}

// The classic sunken edge of a 3D control: the outer ring dark grey at the top and left and
// white at the bottom and right, the inner ring (64, 64, 64) and (212, 208, 200); the bottom and
// right lines take the corners they share with the top and left ones.
void SunkenEdge(QImage& canvas, QRect box) {
    const std::pair<QRgb, QRgb> rings[] = {{qRgb(128, 128, 128), qRgb(255, 255, 255)},
                                           {qRgb(64, 64, 64), qRgb(212, 208, 200)}};
    for (const auto& [topLeft, bottomRight] : rings) {
        for (int x = box.left(); x < box.right(); ++x) canvas.setPixel(x, box.top(), topLeft);
        for (int y = box.top(); y < box.bottom(); ++y) canvas.setPixel(box.left(), y, topLeft);
        for (int x = box.left(); x <= box.right(); ++x)
            canvas.setPixel(x, box.bottom(), bottomRight);
        for (int y = box.top(); y <= box.bottom(); ++y)
            canvas.setPixel(box.right(), y, bottomRight);
        box.adjust(1, 1, -1, -1);
    }
}

// The memo (Ctl3D, the default): the sunken edge, inside it the text area in the window
// colour and its bars, 16 pixels thick along the right and bottom inside the edge, with 16-pixel
// arrows. The scenes' lines are many and empty: the vertical bar scrolls with the thumb at the
// top at its least length of 16 (a page of under ten lines among a hundred), the horizontal one
// (no text to be wide) does not. Where both meet, the size grip shows its background (part 0,
// state 0) without the glyph (no AddSizeGrid, not in a form's corner).
bool Memo(const SkinLayout& layout, QImage& canvas, const TSceneCell& cell) {
    const QString bars = cell.Setting(QStringLiteral("ScrollBars"));
    const bool both = bars == u"ssBoth";
    const ItemLayout* grip = ItemNamed(layout, QStringLiteral("SizeGrid"));
    if ((bars != u"ssVertical" && !both) ||
        cell.Setting(QStringLiteral("Lines.Strings")).size() < 100 || cell.size.height() > 120 ||
        !grip)
        return false;
    const int width = cell.size.width();
    const int height = cell.size.height();
    QPainter(&canvas).fillRect(Whole(cell), Qt::white);
    SunkenEdge(canvas, Whole(cell));
    constexpr int kBar = 16;
    const int barsBottom = height - 2 - (both ? kBar : 0);
    const QRect vertical(QPoint(width - 2 - kBar, 2), QPoint(width - 3, barsBottom - 1));
    if (!WindowBar(layout, canvas, vertical, true, kBar, std::pair{kBar, kBar})) return false;
    if (!both) return true;
    const QRect horizontal(QPoint(2, height - 2 - kBar), QPoint(width - 3 - kBar, height - 3));
    if (!WindowBar(layout, canvas, horizontal, false, kBar, std::nullopt)) return false;
    RenderOptions back;
    back.state = 0;
    DrawPartInto(layout, canvas, QRect(vertical.left(), horizontal.top(), kBar, kBar), *grip, 0,
                 back);
    return true;
}

}  // namespace

QImage SceneOracle(const SkinLayout& layout, const TSceneCell& cell) {
    QImage canvas(cell.size, QImage::Format_ARGB32);
    canvas.fill(QColor::fromRgb(cell.parentColour));
    const QString& name = cell.className;
    bool drawn = false;
    if (name == u"TKQButton")
        drawn = PushButton(layout, canvas, cell);
    else if (name == u"TKQCheckBox")
        drawn = CheckMark(layout, canvas, cell, QStringLiteral("CheckBox"));
    else if (name == u"TKQRadioButton")
        drawn = CheckMark(layout, canvas, cell, QStringLiteral("RadioButton"));
    else if (name == u"TKQSkinButton")
        drawn = SkinButton(layout, canvas, cell);
    else if (name == u"TAssociateSkinButton")
        drawn = AssociateButton(layout, canvas, cell);
    else if (name == u"TKQPanel")
        drawn = Panel(layout, canvas, cell, QStringLiteral("Panel"), false);
    else if (name == u"TKQGroupBox" && !cell.Setting(QStringLiteral("Caption")).isEmpty())
        drawn = CaptionedGroupBox(layout, canvas, cell);
    else if (name == u"TKQGroupBox")
        drawn = Panel(layout, canvas, cell, QStringLiteral("GroupBox"), true);
    else if (name == u"TKQSkinImage")
        drawn = SkinImage(layout, canvas, cell);
    else if (name == u"TKQPageControl")
        drawn = PageControl(layout, canvas, cell);
    else if (name == u"TKQLabel")
        drawn = true;  // text on the parent's colour
    else if (name == u"TKQScrollBar")
        drawn = ScrollBar(layout, canvas, cell);
    else if (name == u"TKQListBox")
        drawn = ListBox(layout, canvas, cell);
    else if (name == u"TKQVideoTrackBar")
        drawn = VideoTrackBar(layout, canvas, cell);
    else if (name == u"TKQEdit")
        drawn = Field(layout, canvas, cell, QStringLiteral("Edit"), false);
    else if (name == u"TKQButtonEdit")
        drawn = Field(layout, canvas, cell, QStringLiteral("ButtonEdit"), true);
    else if (name == u"TKQComboBox")
        drawn = ComboBox(layout, canvas, cell);
    else if (name == u"TKQProgressBar" || name == u"TKQProgressBar2")
        drawn = ProgressBar(layout, canvas, cell);
    else if (name == u"TKQMemo")
        drawn = Memo(layout, canvas, cell);
    if (!drawn) return QImage();
    return canvas.convertToFormat(QImage::Format_RGB888);
}

bool WriteSceneOracles(const SkinLayout& layout, const QString& folder, QString& error) {
    QString index;
    for (const TSceneCell& cell : kqscenes::SceneCells()) {
        const QImage picture = SceneOracle(layout, cell);
        if (picture.isNull()) continue;
        if (!WriteFileBytes(folder + '/' + cell.FileName(), Png(picture, false))) {
            error = QStringLiteral("cannot write %1").arg(cell.FileName());
            return false;
        }
        index += cell.Label() + ' ' + cell.FileName() + '\n';
    }
    if (!WriteFileBytes(folder + QStringLiteral("/index.txt"), index.toUtf8())) {
        error = QStringLiteral("cannot write index.txt");
        return false;
    }
    return true;
}

}  // namespace skingen
