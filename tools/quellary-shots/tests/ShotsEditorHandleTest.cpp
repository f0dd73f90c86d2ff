// quellary-shots' crop handles: each of the eight dragged on a large photo moves its edges of the
// crop by the mouse's travel, and no further.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <cmath>

#include "ShotsFixture.h"

namespace {

using namespace shotstest;

// The media editor's view shows a 4000 x 3000 photo at 488 x 366 window pixels: a window pixel
// of travel is 4000 / 488 source pixels of crop.
constexpr double kSourcePerWindowPixel = 4000.0 / 488.0;

// The crop rectangle (left, top, right, bottom) a clip line shows as display=L,T,R,B.
QList<int> DisplayEdges(const QString& clip) {
    QList<int> edges;
    const QString display = clip.section(QStringLiteral(" display="), 1).section(u' ', 0, 0);
    for (const QString& value : display.split(u',')) edges << value.toInt();
    return edges;
}

TEST_F(QuellaryShotsTest, EachCropHandleMovesItsEdgesByTheMousesTravel) {
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(qRgb(40, 120, 200));
    const QString picture = Path(QStringLiteral("large.png"));
    ASSERT_TRUE(photo.save(picture));
    // Each handle pulled inwards; which edges it moves (left, top, right, bottom).
    const struct {
        const char* handle;
        int dx;
        int dy;
        bool moves[4];
    } drags[] = {
        {"br", -80, -60, {false, false, true, true}}, {"tl", 20, 15, {true, true, false, false}},
        {"tm", 0, 15, {false, true, false, false}},   {"tr", -20, 15, {false, true, true, false}},
        {"ml", 20, 0, {true, false, false, false}},   {"mr", -20, 0, {false, false, true, false}},
        {"bl", 20, -15, {true, false, false, true}},  {"bm", 0, -15, {false, false, false, true}},
    };
    QStringList lines{"theme Simple", "files " + picture, "action actAddMedia", "editor crop",
                      "editor ratio free"};
    for (const auto& drag : drags) {
        lines << QStringLiteral("editor handle %1 %2 %3")
                     .arg(QLatin1String(drag.handle))
                     .arg(drag.dx)
                     .arg(drag.dy);
    }
    lines << QStringList{"editor done", "editor ok", "edit 1"};
    const int code = RunScript(lines);
    const std::string all = log.join(u'\n').toStdString();
    ASSERT_EQ(code, 0) << errors.toStdString() << all;
    // The editor's first line, one after each line run; the third is the whole photo.
    const QStringList clips = log.filter(QRegularExpression(QStringLiteral("^clip 1 ")));
    ASSERT_EQ(clips.size(), 3 + int(std::size(drags)) + 1) << all;
    ASSERT_EQ(DisplayEdges(clips[2]), QList<int>({0, 0, 4000, 3000})) << all;
    for (std::size_t i = 0; i < std::size(drags); ++i) {
        const auto& drag = drags[i];
        SCOPED_TRACE(drag.handle);
        const QList<int> before = DisplayEdges(clips[2 + int(i)]);
        const QList<int> after = DisplayEdges(clips[3 + int(i)]);
        for (int edge = 0; edge < 4; ++edge) {
            const int travel = edge % 2 == 0 ? drag.dx : drag.dy;
            const int expected =
                drag.moves[edge] ? int(std::lround(travel * kSourcePerWindowPixel)) : 0;
            EXPECT_NEAR(after[edge] - before[edge], expected, 1)
                << "edge " << edge << ": " << clips[3 + int(i)].toStdString();
        }
    }
    // Done takes the last rectangle as the clip's crop.
    const QList<int> last = DisplayEdges(clips[2 + int(std::size(drags))]);
    EXPECT_TRUE(clips.back().contains(
        QStringLiteral(" crop=%1,%2,%3,%4 ").arg(last[0]).arg(last[1]).arg(last[2]).arg(last[3])))
        << all;
}

}  // namespace
