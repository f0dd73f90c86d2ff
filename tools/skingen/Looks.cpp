/*
 * Paints the pictures of skin parts pixel by pixel and builds the part records that carry the
 * painters. A painter is a closure over its look, colours and mode; called with a sheet, a cell, a
 * state and a frame, it first lays a ground or a frame over the cell and then puts a glyph on top.
 * Glyphs are drawn by QPainter into a separate mask, which PaintGlyph transfers in the wanted
 * colour. The pixel loops write QRgb values straight into scan lines, so a sheet must have a
 * 32-bit format and the cell must lie inside it.
 */
#include "Looks.h"

#include "Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace skingen {

// Colours beyond the number of slots are ignored, and a short list is filled up with its last
// colour: {a, b} reads as a, b, b, b, b for states 0 to 4.
StateColours::StateColours(std::initializer_list<Colour> list) {
    std::size_t index = 0;
    for (const Colour colour : list) {
        if (index < colours.size()) colours[index++] = colour;
    }
    // The test for index > 0 covers an empty list, where there is no previous colour to copy; the
    // slots then keep what they held.
    for (; index < colours.size() && index > 0; ++index) colours[index] = colours[index - 1];
}

Colour StateColours::operator[](int state) const {
    // A state out of range takes the nearest end instead of reading outside the array: -1 gives
    // state 0, 7 gives state 4.
    return colours[std::size_t(std::clamp(state, 0, 4))];
}

namespace {

// The pixel's alpha comes from the argument, not from the colour, so by default the result is
// opaque.
QRgb Argb(Colour colour, int alpha = 255) {
    return qRgba(RedOf(colour), GreenOf(colour), BlueOf(colour), alpha);
}

// The background pixel of a cell in a transparency mode.
QRgb Ground(Mode mode, Colour back) {
    switch (mode) {
        case Mode::Key:
            // The caller's back colour plays no part in the Key and Alpha modes; it counts in the
            // default case alone.
            return Argb(kKeyColour);
        case Mode::Alpha:
            return qRgba(0, 0, 0, 0);
        default:
            // kNoColour marks a caller without a background of its own, who gets the window
            // colour.
            return Argb(back == kNoColour ? palette::kWindow : back);
    }
}

// Outside takes the ground pixel, Border and Inside the look's border and fill colours of the
// state.
enum class Zone { Outside, Border, Inside };

// Where a pixel of a w x h rounded rectangle lies: corners are quarter circles of the radius.
Zone ZoneOf(int x, int y, int w, int h, int radius, int borderWidth) {
    // Distance from the corner circle's centre to the middle of the pixel, or 0 along the straight
    // part. Measuring at the half pixel makes both ends alike: with radius 3, x = 0 and x = w - 1
    // both give 2.5.
    const double cx = x < radius        ? radius - (x + 0.5)
                      : x >= w - radius ? x + 0.5 - (w - radius)
                                        : 0;
    const double cy = y < radius        ? radius - (y + 0.5)
                      : y >= h - radius ? y + 0.5 - (h - radius)
                                        : 0;
    // Both distances are positive in the corner squares alone. With radius 3 and border 1, pixel
    // (0,0) is 3.54 from the centre and so Outside, (1,0) at 2.92 is Border, and (2,2) at 0.71 is
    // Inside. With radius 0 no pixel gets here and the straight test below decides.
    if (cx > 0 && cy > 0) {
        const double distance = std::sqrt(cx * cx + cy * cy);
        if (distance > radius) return Zone::Outside;
        if (distance > radius - borderWidth) return Zone::Border;
        return Zone::Inside;
    }
    if (x < borderWidth || y < borderWidth || x >= w - borderWidth || y >= h - borderWidth)
        return Zone::Border;
    return Zone::Inside;
}

void PaintFrame(QImage& sheet, const QRect& cell, const FrameLook& look, Mode mode, int state) {
    // The shade is a half-transparent row, which needs an alpha channel, so other modes drop it.
    // FramePart repeats this condition for its bottom margin; the two must stay the same.
    const bool shade = look.shade && mode == Mode::Alpha;
    const int w = cell.width();
    // The shade takes the last row of the cell and the frame is drawn one row shorter: a cell 22
    // high holds a frame of 21 rows and the shade in row 21.
    const int h = cell.height() - (shade ? 1 : 0);
    const QRgb outside = Ground(mode, look.outside);
    for (int y = 0; y < cell.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(cell.top() + y)) + cell.left();
        for (int x = 0; x < w; ++x) {
            if (y >= h) {
                // The shade row: under the straight part of the bottom border only.
                const bool under = x >= look.radius && x < w - look.radius;
                row[x] = under ? qRgba(0, 0, 0, palette::kShadeAlpha) : outside;
                continue;
            }
            // Each pixel of the cell gets a value, corners included, so a frame needs no FillCell
            // before it.
            switch (ZoneOf(x, y, w, h, look.radius, look.borderWidth)) {
                case Zone::Outside:
                    row[x] = outside;
                    break;
                case Zone::Border:
                    row[x] = Argb(look.border[state]);
                    break;
                case Zone::Inside:
                    row[x] = Argb(look.fill[state]);
                    break;
            }
        }
    }
}

// Draws a glyph in white on a transparent image of the cell's size; callers map its opaque
// pixels to the glyph colour.
// Below this glyph box, the people and speech bubble signs are drawn cell by cell.
constexpr int kSmallGlyph = 16;

QImage GlyphMask(Glyph glyph, QSize size) {
    // The drawing is not antialiased, so a pixel is either full ink or empty, which the test for
    // alpha 255 in PaintGlyph relies on.
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Source mode replaces pixels instead of blending them. Painting with a transparent brush
    // therefore cuts holes in the ink, as Film, Gear, Disc, People and Bubble do; in the default
    // mode it would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const int side = std::min(size.width(), size.height());
    // Five eighths of the shorter side, rounded, and at least 3: a side of 16 gives 10, 24 gives
    // 15 and 25 gives 16, the first size at which the larger drawings of People, Bubble and Film
    // are used.
    const int g = std::max(3, (side * 5 + 4) / 8);  // the glyph box
    // When the space left over is odd, integer division puts the extra pixel to the right and
    // below.
    const int left = (size.width() - g) / 2;
    const int top = (size.height() - g) / 2;
    const QColor ink(255, 255, 255);
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    // Shapes are given in fractions of the glyph box, (0,0) being its top left and (1,1) its
    // bottom right corner.
    const auto at = [&](double fx, double fy) { return QPointF(left + fx * g, top + fy * g); };
    const auto polygon = [&](std::initializer_list<std::pair<double, double>> points) {
        QPolygonF shape;
        for (const auto& [fx, fy] : points) shape << at(fx, fy);
        p.drawPolygon(shape);
    };
    const auto box = [&](double fx, double fy, double fw, double fh) {
        // toAlignedRect grows the rectangle outwards to whole pixels, so a thin bar cannot vanish
        // at small sizes: one 1.5 pixels high takes at least two rows.
        p.fillRect(QRectF(at(fx, fy), at(fx + fw, fy + fh)).toAlignedRect(), ink);
    };
    // The line width grows with the box but stays at least one pixel: 1 for a box of 10, 2 for a
    // box of 16.
    const int stroke = std::max(1, g / 6);
    const auto line = [&](double x1, double y1, double x2, double y2) {
        p.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawLine(at(x1, y1), at(x2, y2));
        // Back to no pen, or the polygons and ellipses drawn after a line would get an outline and
        // come out fatter.
        p.setPen(Qt::NoPen);
    };
    const auto ring = [&](double fx, double fy, double fw, double fh) {
        // An ellipse with a pen and no brush is hollow. Pen and brush are put back afterwards, as
        // the polygon that follows needs the ink brush.
        p.setPen(QPen(ink, stroke));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(at(fx, fy), at(fx + fw, fy + fh)));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
    };
    // A drawing of ten rows of cells ('#' ink) scaled to the glyph box's height, as wide for its
    // cells as it is high, centred: the signs too small for their shapes' curves.
    const auto cells = [&](const std::array<const char*, 10>& rows) {
        // The first row sets the width for the whole drawing, so the other rows must be just as
        // long.
        const int columns = int(std::char_traits<char>::length(rows[0]));
        // Keeps the drawing's proportions, rounded: six columns in a box of 10 make 6 pixels, in a
        // box of 16 they make 10.
        const int w = std::max(3, (g * columns + 5) / 10);
        const int x0 = (size.width() - w) / 2;
        // Each pixel looks up the character it falls on. As y < g and x < w, the indices stay
        // below 10 and below the column count; in a box of 10 one character is one pixel.
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[std::size_t(y * 10 / g)][x * columns / w] == '#')
                    p.fillRect(x0 + x, top + y, 1, 1, ink);
    };
    // A solid arrow pointing along (dx, dy), drawn row by row so that both sides step alike: an
    // odd base as long as the glyph box, each step towards the tip two pixels shorter, centred
    // in the picture (so an arrow of an odd-sized picture is the mirror image of its opposite).
    const auto arrow = [&](int dx, int dy) {
        // A box of 10 gives a base of 9 and a depth of 5, so the rows are 9, 7, 5, 3 and 1 pixels
        // long. The odd base is what lets the tip end in a single pixel.
        const int base = g % 2 == 1 ? g : g - 1;
        const int depth = (base + 1) / 2;
        // "Across" runs along the base and "along" towards the tip, so width and height change
        // places for the sideways arrows. Exactly one of dx and dy is expected to be nonzero.
        const int across = ((dy != 0 ? size.width() : size.height()) - base) / 2;
        const int along = ((dy != 0 ? size.height() : size.width()) - depth) / 2;
        for (int step = 0; step < depth; ++step) {
            // Step 0 is the base. Down and right start with it at the low coordinate; up and left
            // count backwards so the tip comes first. In a 16 x 16 picture the down arrow has its
            // base in row 5 and its tip in row 9, the up arrow the reverse.
            const int row = along + (dx + dy > 0 ? step : depth - 1 - step);
            const int length = base - 2 * step;
            if (dy != 0)
                p.fillRect(across + step, row, length, 1, ink);
            else
                p.fillRect(row, across + step, 1, length, ink);
        }
    };
    switch (glyph) {
        case Glyph::ArrowUp:
            arrow(0, -1);
            break;
        case Glyph::ArrowDown:
            arrow(0, 1);
            break;
        case Glyph::ArrowLeft:
            arrow(-1, 0);
            break;
        case Glyph::ArrowRight:
            arrow(1, 0);
            break;
        case Glyph::Check:
            line(0.1, 0.55, 0.4, 0.85);
            line(0.4, 0.85, 0.9, 0.2);
            break;
        case Glyph::Dot:
            p.drawEllipse(QRectF(at(0.2, 0.2), at(0.8, 0.8)));
            break;
        case Glyph::Close:
            line(0.15, 0.15, 0.85, 0.85);
            line(0.85, 0.15, 0.15, 0.85);
            break;
        case Glyph::Minimize:
            box(0.1, 0.75, 0.8, 0.15);
            break;
        case Glyph::Maximize:
            box(0.1, 0.1, 0.8, 0.2);
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::NoBrush);
            // A rectangle drawn with a one-pixel pen reaches one pixel further right and down than
            // its size, so it is shrunk by one to end where the filled bar ends.
            p.drawRect(QRectF(at(0.1, 0.1), at(0.9, 0.9)).toAlignedRect().adjusted(0, 0, -1, -1));
            break;
        case Glyph::Restore:
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(at(0.3, 0.05), at(0.95, 0.7)).toAlignedRect().adjusted(0, 0, -1, -1));
            // With the ink brush back, the front window is filled and covers the corner of the
            // back window's outline behind it.
            p.setBrush(ink);
            box(0.05, 0.3, 0.65, 0.15);
            p.drawRect(QRectF(at(0.05, 0.3), at(0.7, 0.95)).toAlignedRect().adjusted(0, 0, -1, -1));
            break;
        case Glyph::Play:
            polygon({{0.2, 0.05}, {0.9, 0.5}, {0.2, 0.95}});
            break;
        case Glyph::Pause:
            box(0.15, 0.1, 0.25, 0.8);
            box(0.6, 0.1, 0.25, 0.8);
            break;
        case Glyph::Stop:
            box(0.15, 0.15, 0.7, 0.7);
            break;
        case Glyph::Plus:
            box(0.42, 0.1, 0.16, 0.8);
            box(0.1, 0.42, 0.8, 0.16);
            break;
        case Glyph::Minus:
            box(0.1, 0.42, 0.8, 0.16);
            break;
        case Glyph::Grip:
        case Glyph::GripRows: {
            // Three one-pixel ridges two pixels apart across the whole picture, one pixel short
            // of its ends: big enough to make out on a thumb.
            const bool rows = glyph == Glyph::GripRows;
            const int across = rows ? size.height() : size.width();
            const int along = rows ? size.width() : size.height();
            // Three ridges and the two gaps between them take 5 pixels: a picture 17 across has
            // its ridges at 6, 8 and 10. The glyph box plays no part here.
            const int first = (across - 5) / 2;
            for (int ridge = 0; ridge < 3; ++ridge) {
                const int offset = first + 2 * ridge;
                if (rows)
                    p.fillRect(1, offset, along - 2, 1, ink);
                else
                    p.fillRect(offset, 1, 1, along - 2, ink);
            }
            break;
        }
        case Glyph::Thumb:
            p.drawRect(QRectF(at(0, 0), at(1, 1)).toAlignedRect());
            break;
        case Glyph::Speaker:
            polygon(
                {{0.05, 0.35}, {0.3, 0.35}, {0.6, 0.05}, {0.6, 0.95}, {0.3, 0.65}, {0.05, 0.65}});
            box(0.75, 0.3, 0.1, 0.4);
            break;
        case Glyph::Mute:
            polygon(
                {{0.05, 0.35}, {0.3, 0.35}, {0.6, 0.05}, {0.6, 0.95}, {0.3, 0.65}, {0.05, 0.65}});
            line(0.72, 0.3, 0.95, 0.7);
            break;
        case Glyph::Prev:
            box(0.1, 0.1, 0.15, 0.8);
            polygon({{0.9, 0.1}, {0.3, 0.5}, {0.9, 0.9}});
            break;
        case Glyph::Next:
            box(0.75, 0.1, 0.15, 0.8);
            polygon({{0.1, 0.1}, {0.7, 0.5}, {0.1, 0.9}});
            break;
        case Glyph::Fullscreen:
            box(0, 0, 0.4, 0.15);
            box(0, 0, 0.15, 0.4);
            box(0.6, 0.85, 0.4, 0.15);
            box(0.85, 0.6, 0.15, 0.4);
            break;
        case Glyph::Rotate:
            ring(0.15, 0.15, 0.7, 0.7);
            polygon({{0.55, 0}, {0.95, 0.2}, {0.55, 0.4}});
            break;
        case Glyph::Trash:
            box(0.1, 0.1, 0.8, 0.12);
            box(0.4, 0, 0.2, 0.1);
            box(0.2, 0.3, 0.6, 0.7);
            break;
        case Glyph::Edit:
            polygon({{0.1, 0.9}, {0.15, 0.65}, {0.7, 0.1}, {0.9, 0.3}, {0.35, 0.85}});
            break;
        case Glyph::Folder:
            box(0.05, 0.15, 0.4, 0.15);
            box(0.05, 0.3, 0.9, 0.55);
            break;
        case Glyph::Music:
            p.drawEllipse(QRectF(at(0.1, 0.65), at(0.45, 0.95)));
            box(0.35, 0.1, 0.1, 0.7);
            polygon({{0.35, 0.1}, {0.9, 0}, {0.9, 0.2}, {0.45, 0.3}});
            break;
        case Glyph::Text:
            box(0.1, 0.1, 0.8, 0.15);
            box(0.42, 0.1, 0.16, 0.8);
            break;
        case Glyph::Photo:
            box(0.05, 0.15, 0.9, 0.7);
            break;
        case Glyph::Film: {
            // A strip of film: perforated edges and two frames (a plain strip when small).
            box(0.15, 0.05, 0.7, 0.9);
            if (g < 16) break;
            // Relies on the Source mode set above: filling with transparent takes ink away.
            const auto clear = [&](double fx, double fy, double fw, double fh) {
                p.fillRect(QRectF(at(fx, fy), at(fx + fw, fy + fh)).toAlignedRect(),
                           Qt::transparent);
            };
            // The holes start at 0.10, 0.27, 0.44, 0.61 and 0.78 of the box; the last ends at
            // 0.88, inside the strip, which ends at 0.95.
            for (int hole = 0; hole < 5; ++hole) {
                clear(0.2, 0.1 + hole * 0.17, 0.07, 0.1);
                clear(0.73, 0.1 + hole * 0.17, 0.07, 0.1);
            }
            clear(0.34, 0.12, 0.32, 0.33);
            clear(0.34, 0.55, 0.32, 0.33);
            break;
        }
        case Glyph::Star:
            polygon({{0.5, 0},
                     {0.62, 0.35},
                     {1, 0.38},
                     {0.7, 0.6},
                     {0.8, 1},
                     {0.5, 0.77},
                     {0.2, 1},
                     {0.3, 0.6},
                     {0, 0.38},
                     {0.38, 0.35}});
            break;
        case Glyph::Gear:
            p.drawEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
            // The transparent brush punches the hole out of the disc drawn just before, so the
            // order of the two ellipses matters.
            p.setBrush(Qt::transparent);
            p.drawEllipse(QRectF(at(0.35, 0.35), at(0.65, 0.65)));
            break;
        case Glyph::Help: {
            // A hook, its stem and the dot.
            static constexpr std::array<const char*, 10> kMark{
                ".####.", "##..##", "##..##", "....##", "...##.",
                "..##..", "..##..", "......", "..##..", "..##.."};
            cells(kMark);
            break;
        }
        case Glyph::Exclamation:
            box(0.4, 0.0, 0.2, 0.6);
            box(0.4, 0.8, 0.2, 0.2);
            break;
        case Glyph::Info:
            box(0.4, 0.0, 0.2, 0.2);
            box(0.4, 0.4, 0.2, 0.6);
            break;
        case Glyph::Menu:
            box(0.1, 0.15, 0.8, 0.12);
            box(0.1, 0.44, 0.8, 0.12);
            box(0.1, 0.73, 0.8, 0.12);
            break;
        case Glyph::Search:
            ring(0.05, 0.05, 0.6, 0.6);
            line(0.6, 0.6, 0.9, 0.9);
            break;
        case Glyph::Back:
            polygon({{0.6, 0.1},
                     {0.2, 0.5},
                     {0.6, 0.9},
                     {0.6, 0.65},
                     {0.9, 0.65},
                     {0.9, 0.35},
                     {0.6, 0.35}});
            break;
        case Glyph::Forward:
            polygon({{0.4, 0.1},
                     {0.8, 0.5},
                     {0.4, 0.9},
                     {0.4, 0.65},
                     {0.1, 0.65},
                     {0.1, 0.35},
                     {0.4, 0.35}});
            break;
        case Glyph::Refresh:
            ring(0.1, 0.1, 0.8, 0.8);
            polygon({{0.5, 0}, {0.8, 0.15}, {0.5, 0.3}});
            break;
        case Glyph::Disc:
            p.drawEllipse(QRectF(at(0, 0), at(1, 1)));
            p.setBrush(Qt::transparent);
            p.drawEllipse(QRectF(at(0.4, 0.4), at(0.6, 0.6)));
            break;
        case Glyph::Upload:
            polygon({{0.5, 0.05},
                     {0.9, 0.45},
                     {0.65, 0.45},
                     {0.65, 0.75},
                     {0.35, 0.75},
                     {0.35, 0.45},
                     {0.1, 0.45}});
            box(0.1, 0.85, 0.8, 0.1);
            break;
        case Glyph::Device:
            box(0.25, 0.05, 0.5, 0.9);
            break;
        case Glyph::People:
            // Two heads and shoulders, the one behind offset up and to the right.
            if (g < kSmallGlyph) {
                // One character per pixel in a box of 10, with a gap of empty cells keeping the
                // two figures apart.
                static constexpr std::array<const char*, 10> kPeople{
                    "......###.", "......###.", ".###..###.", ".###......", ".###.#####",
                    ".....#####", "#####.####", "#####.....", "#####.....", "#####....."};
                cells(kPeople);
                break;
            }
            p.drawEllipse(QRectF(at(0.5, 0.0), at(0.8, 0.3)));
            polygon({{0.4, 0.75}, {0.45, 0.4}, {0.85, 0.4}, {0.95, 0.75}});
            // The front figure's shape is first cut out slightly larger and then drawn in ink,
            // which leaves a thin gap between it and the figure behind. Back figure, cut, front
            // figure: in another order they would merge or the cut would eat the front one.
            p.setBrush(Qt::transparent);
            p.drawEllipse(QRectF(at(0.1, 0.15), at(0.5, 0.55)));
            polygon({{0.0, 1.0}, {0.05, 0.6}, {0.55, 0.6}, {0.6, 1.0}});
            p.setBrush(ink);
            p.drawEllipse(QRectF(at(0.15, 0.2), at(0.45, 0.5)));
            polygon({{0.05, 0.95}, {0.1, 0.65}, {0.5, 0.65}, {0.55, 0.95}});
            break;
        case Glyph::Bubble:
            // A speech bubble with its tail at the bottom left and two lines of text in it.
            if (g < kSmallGlyph) {
                static constexpr std::array<const char*, 10> kBubble{
                    "##########", "##########", "##......##", "##########", "##....####",
                    "##########", "##########", ".###......", ".##.......", ".#........"};
                cells(kBubble);
                break;
            }
            box(0.0, 0.05, 1.0, 0.65);
            // The tail starts at 0.65, above the bubble's lower edge at 0.70, so the two shapes
            // overlap and no seam shows.
            polygon({{0.15, 0.65}, {0.45, 0.65}, {0.1, 1.0}});
            p.fillRect(QRectF(at(0.15, 0.22), at(0.85, 0.32)).toAlignedRect(), Qt::transparent);
            p.fillRect(QRectF(at(0.15, 0.45), at(0.6, 0.55)).toAlignedRect(), Qt::transparent);
            break;
        case Glyph::RotateLeft:
        case Glyph::RotateRight:
        case Glyph::FlipHorz:
        case Glyph::FlipVert:
            // PaintGlyph sends these elsewhere by asking IsSmooth; a further smooth glyph has to
            // be added there as well, or its mask from here stays empty.
            break;  // drawn smooth by SmoothGlyphMask
    }
    p.end();
    return mask;
}

// Chooses the drawing route in PaintGlyph: true means a mask with partial alpha that is blended,
// false a mask of full ink or nothing that is copied.
bool IsSmooth(Glyph glyph) {
    return glyph == Glyph::RotateLeft || glyph == Glyph::RotateRight || glyph == Glyph::FlipHorz ||
           glyph == Glyph::FlipVert;
}

// Draws a smooth glyph antialiased in white on a transparent image of the cell's size: its
// alpha is the glyph's cover of each pixel. The anticlockwise arrow is the clockwise one's
// mirror image and the vertical mirror is the horizontal one turned a quarter about the centre,
// so each pair matches exactly.
QImage SmoothGlyphMask(Glyph glyph, QSize size) {
    // The recursion goes one level deep, as RotateRight is drawn directly below.
    if (glyph == Glyph::RotateLeft)
        return SmoothGlyphMask(Glyph::RotateRight, size).mirrored(true, false);
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink(255, 255, 255);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // Kept as a fraction, unlike the whole-pixel box in GlyphMask, because antialiasing can show
    // parts of a pixel. A side of 20 gives 14.
    const double s = std::min(size.width(), size.height()) * 0.7;  // the glyph box
    if (glyph == Glyph::RotateRight) {
        // Three quarters of a ring, open at the lower right, its arrow head turning downwards.
        const double radius = s * 0.36;
        const double width = std::max(1.5, s * 0.12);
        const double endAngle = -40.0;  // degrees, counterclockwise from three o'clock
        const double startAngle = 205.0;
        const QRectF ring(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        QPainterPath arc;
        arc.arcMoveTo(ring, startAngle);
        // Qt counts angles counterclockwise, so the negative sweep of -40 - 205 = -245 degrees
        // runs clockwise, from the left over the top to the lower right.
        arc.arcTo(ring, startAngle, endAngle - startAngle);
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        const double theta = endAngle * M_PI / 180.0;
        // The sine is subtracted because y grows downwards in the picture while the angle is
        // counted upwards.
        const QPointF end(centre.x() + radius * std::cos(theta),
                          centre.y() - radius * std::sin(theta));
        const QPointF along(std::sin(theta), std::cos(theta));  // the clockwise tangent
        const QPointF across(-along.y(), along.x());
        const double length = s * 0.42;
        const double half = s * 0.27;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The tip lies 0.65 of the head's length beyond the end of the arc and the base 0.35
        // before it, so the head covers the arc's round cap. For s = 14 the head is 5.88 long,
        // 3.82 ahead and 2.06 behind.
        p.drawPolygon(QPolygonF{end + along * (length * 0.65),
                                end - along * (length * 0.35) + across * half,
                                end - along * (length * 0.35) - across * half});
    } else {
        // Across a vertical axis; the vertical mirror turns the painter a quarter first.
        if (glyph == Glyph::FlipVert) {
            // Moving the centre to the origin and back makes the turn happen about the centre; a
            // bare rotate would swing the drawing out of the picture.
            p.translate(centre);
            p.rotate(90);
            p.translate(-centre);
        }
        const double half = s / 2;
        const double gap = std::max(1.5, s * 0.1);
        const double depth = s * 0.36;
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The dashed mirror axis: two pixels of line and one of gap. The last dash is cut so that
        // it does not pass the end of the axis.
        for (double y = centre.y() - half; y < centre.y() + half; y += 3)
            p.drawRect(QRectF(centre.x() - 0.75, y, 1.5, std::min(2.0, centre.y() + half - y)));
        p.drawPolygon(QPolygonF{QPointF(centre.x() - gap - depth, centre.y() - half * 0.8),
                                QPointF(centre.x() - gap, centre.y()),
                                QPointF(centre.x() - gap - depth, centre.y() + half * 0.8)});
        // The mirrored triangle is drawn as an outline: the picture's reflection.
        const double pen = std::max(1.2, s * 0.08);
        p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        // A stroke lies half inside and half outside its path, so the corners are pulled in to
        // keep the outline about as large as the solid triangle opposite.
        const double inset = pen / 2;
        p.drawPolygon(QPolygonF{
            QPointF(centre.x() + gap + depth - inset, centre.y() - half * 0.8 + inset * 1.8),
            QPointF(centre.x() + gap + inset * 1.2, centre.y()),
            QPointF(centre.x() + gap + depth - inset, centre.y() + half * 0.8 - inset * 1.8)});
    }
    p.end();
    return mask;
}

// Puts a glyph over what the cell already holds, so the ground or frame must be painted first.
// Pixels the glyph does not cover stay as they are.
void PaintGlyph(QImage& sheet, const QRect& cell, Glyph glyph, Colour colour) {
    if (IsSmooth(glyph)) {
        // Blend the glyph's cover onto the picture under it; over a transparent ground a pixel
        // is the glyph's when at least half covered, so alpha pictures keep whole alpha values.
        const QImage mask = SmoothGlyphMask(glyph, cell.size());
        for (int y = 0; y < cell.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(cell.top() + y)) + cell.left();
            for (int x = 0; x < cell.width(); ++x) {
                const int cover = qAlpha(from[x]);
                if (cover == 0) continue;
                // With a see-through pixel below there is no colour to mix with, so cover is cut
                // at half: 127 leaves the ground, 128 sets the full glyph colour.
                if (qAlpha(row[x]) != 255) {
                    if (cover >= 128) row[x] = Argb(colour);
                    continue;
                }
                const auto mix = [cover](int under, int over) {
                    // Adding 127 rounds to the nearest value. Over 200 on under 100 with cover 128
                    // gives 38427 / 255 = 150; cover 255 gives exactly the glyph's colour.
                    return (over * cover + under * (255 - cover) + 127) / 255;
                };
                row[x] =
                    qRgba(mix(qRed(row[x]), RedOf(colour)), mix(qGreen(row[x]), GreenOf(colour)),
                          mix(qBlue(row[x]), BlueOf(colour)), 255);
            }
        }
        return;
    }
    const QImage mask = GlyphMask(glyph, cell.size());
    for (int y = 0; y < cell.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(cell.top() + y)) + cell.left();
        for (int x = 0; x < cell.width(); ++x)
            if (qAlpha(from[x]) == 255) row[x] = Argb(colour);
    }
}

// Overwrites the cell, alpha included, without blending, which is how a transparent ground gets
// onto the sheet.
void FillCell(QImage& sheet, const QRect& cell, QRgb pixel) {
    for (int y = 0; y < cell.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(cell.top() + y)) + cell.left();
        std::fill(row, row + cell.width(), pixel);
    }
}

}  // namespace

Painter FramePainter(FrameLook look, Mode mode) {
    // The look is captured by copy, so the painter can be kept and called after the arguments are
    // gone. The unnamed last parameter is the frame, which a still picture ignores.
    return [look, mode](QImage& sheet, const QRect& cell, int state, int) {
        PaintFrame(sheet, cell, look, mode, state);
    };
}

Painter GlyphPainter(Glyph glyph, StateColours colours, Mode mode, Colour back) {
    return [=](QImage& sheet, const QRect& cell, int state, int) {
        // The ground comes first, because PaintGlyph leaves uncovered pixels alone and tests the
        // alpha it finds there.
        FillCell(sheet, cell, Ground(mode, back));
        PaintGlyph(sheet, cell, glyph, colours[state]);
    };
}

Painter FramedGlyphPainter(FrameLook look, Glyph glyph, StateColours glyphColours, Mode mode,
                           bool glyphInAllStates) {
    return [=](QImage& sheet, const QRect& cell, int state, int) {
        PaintFrame(sheet, cell, look, mode, state);
        // The glyph goes over the finished frame, which would otherwise overwrite it. With
        // glyphInAllStates false the frame is all that is painted, whatever the state.
        if (glyphInAllStates) PaintGlyph(sheet, cell, glyph, glyphColours[state]);
    };
}

// Paints a glyph above a row of square marks, one mark per frame, with the mark of the current
// frame lit. The state is ignored. The cell must be higher than the band and at least as wide as
// the row, or marks would land outside it.
Painter BusyPainter(Glyph glyph, Colour glyphColour, Colour back, Colour mark, Colour lit,
                    int frames) {
    constexpr int kBand = 18;  // the marks' band under the glyph
    constexpr int kMark = 6;
    constexpr int kGap = 4;
    return [=](QImage& sheet, const QRect& cell, int, int frame) {
        FillCell(sheet, cell, Ground(Mode::None, back));
        PaintGlyph(sheet, cell.adjusted(0, 0, 0, -kBand), glyph, glyphColour);
        // There is one gap fewer than marks: 8 frames take 8 * 10 - 4 = 76 pixels.
        const int row = frames * (kMark + kGap) - kGap;
        const int left = cell.left() + (cell.width() - row) / 2;
        // QRect::bottom() is the last row inside the cell, hence the + 1. The marks begin 12
        // pixels above the cell's end, with 6 clear pixels over and under them in the band.
        const int top = cell.bottom() + 1 - kBand + (kBand - kMark) / 2;
        for (int k = 0; k < frames; ++k)
            FillCell(sheet, QRect(left + k * (kMark + kGap), top, kMark, kMark),
                     Argb(k == frame ? lit : mark));
    };
}

Painter SolidPainter(StateColours colours) {
    return [colours](QImage& sheet, const QRect& cell, int state, int) {
        FillCell(sheet, cell, Argb(colours[state]));
    };
}

PartSpec FramePart(int id, const QString& name, QSize size, int states, const FrameLook& look,
                   Mode mode) {
    PartSpec part;
    part.id = id;
    part.name = name;
    part.size = size;
    part.states = states;
    part.mode = mode;
    part.fill = Fill::Stretch;
    // The margins must hold the whole corner and the whole border, so that stretching touches
    // straight edges and plain fill alone.
    const int margin = std::max(look.radius, look.borderWidth);
    const int shade = look.shade && mode == Mode::Alpha ? 1 : 0;
    // The shade row adds one at the bottom: radius 3 and border 1 with a shade in Alpha mode give
    // 3, 3, 3, 4.
    part.margins = Margins{margin, margin, margin, margin + shade};
    part.paint = FramePainter(look, mode);
    return part;
}

PartSpec GlyphPart(int id, const QString& name, QSize size, int states, Glyph glyph,
                   const StateColours& colours, Mode mode) {
    PartSpec part;
    part.id = id;
    part.name = name;
    part.size = size;
    part.states = states;
    part.mode = mode;
    // Centred rather than stretched, so the glyph's pixels are not distorted in a larger area.
    part.fill = Fill::Centre;
    part.paint = GlyphPainter(glyph, colours, mode);
    return part;
}

PartSpec SolidPart(int id, const QString& name, QSize size, int states,
                   const StateColours& colours) {
    PartSpec part;
    part.id = id;
    part.name = name;
    part.size = size;
    part.states = states;
    // SolidPainter writes opaque pixels over the whole cell, so no transparency is needed.
    part.mode = Mode::None;
    part.fill = Fill::Stretch;
    part.paint = SolidPainter(colours);
    return part;
}

PartSpec TextPart(int id, const QString& name, int states, const StateColours& text, Colour face,
                  const QString& style) {
    PartSpec part;
    part.id = id;
    part.name = name;
    part.states = states;
    part.textFace = face;
    // Must come after part.states is set, as the number of fonts written depends on it.
    SetStateFonts(part, text, style);
    return part;
}

PartSpec PlacedPart(int id, const QString& name, const Position& position) {
    PartSpec part;
    part.id = id;
    part.name = name;
    part.position = position;
    return part;
}

Font TextFont(Colour colour, const QString& style, int size) {
    // Size 0 stands for the palette's default size; other values are used as given.
    return Font{palette::kFontName, size == 0 ? palette::kFontSize : size, colour, style,
                kNoColour};
}

void SetStateFonts(PartSpec& part, const StateColours& colours, const QString& style) {
    // Grows the list to one entry per state but does not shrink a longer one: 1 state with 3
    // entries keeps 3, and the loop then writes the first. Other fields of existing entries are
    // left alone.
    part.extras.resize(std::size_t(std::max<int>(part.states, int(part.extras.size()))));
    for (int state = 0; state < part.states; ++state)
        part.extras[std::size_t(state)].font = TextFont(colours[state], style);
}

StateColours ButtonFills() {
    using namespace palette;
    // Listed by state index 0 to 4, like the three sets below. State 4 repeats the fill of state
    // 0; ButtonBorders tells the two apart with an accent border.
    return {kFace, kFaceHot, kFacePressed, kFaceDisabled, kFace};
}

StateColours ButtonBorders() {
    using namespace palette;
    return {kBorder, kAccentMuted, kAccent, kShadeLine, kAccent};
}

StateColours GlyphColours() {
    using namespace palette;
    return {kGlyph, kAccentHot, kAccentPressed, kGlyphDisabled, kAccent};
}

StateColours TextColours() {
    using namespace palette;
    return {kText, kText, kText, kTextDisabled, kText};
}

}  // namespace skingen
