/*
 * Draws six landscape pictures with Qt's painter, saves them as JPEG files in a given folder, and
 * returns the text lines of a script that loads them. A table of colours and sun positions drives
 * the drawing: each entry is painted from back to front as sky, sun, two ridges and, for some, a
 * lake. The pictures use fixed formulas and no random input, so each run draws the same scenes.
 * The files are saved before the list is returned, because its "files" line names their paths.
 */
#include "ShotsBook.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace {

constexpr int kPhotoWidth = 1200, kPhotoHeight = 900;

// One drawn landscape: the sky from top to horizon, the sun's place and colour, the two
// ridges' colours and whether a lake mirrors the sky below them.
struct TLandscape {
    QColor skyTop, skyHorizon, sun, farRidge, nearRidge;
    // Shares of the picture's width and height, measured from the top left corner: 0.7 and 0.3 put
    // the sun's centre at pixel (840, 270).
    double sunX, sunY;
    bool lake;
};

// An entry's position sets both its file name and the phase of its ridges, so reordering entries
// changes the shapes as well as the colours. The size must match the rows: a missing row would
// leave a value-initialized entry that is still drawn and saved.
constexpr std::array<TLandscape, 6> kLandscapes{{
    {{40, 90, 170}, {240, 200, 150}, {255, 240, 200}, {90, 110, 140}, {40, 70, 50}, 0.7, 0.3, true},
    {{20, 30, 80}, {250, 130, 80}, {255, 200, 120}, {120, 70, 90}, {50, 30, 50}, 0.3, 0.45, false},
    {{90, 160, 230},
     {200, 230, 250},
     {255, 255, 230},
     {110, 150, 120},
     {60, 120, 60},
     0.2,
     0.2,
     false},
    {{60, 40, 110}, {240, 160, 170}, {255, 220, 200}, {90, 80, 130}, {30, 40, 70}, 0.55, 0.4, true},
    {{120, 170, 210},
     {250, 240, 210},
     {255, 250, 220},
     {170, 150, 110},
     {120, 90, 50},
     0.8,
     0.25,
     false},
    {{10, 60, 120}, {130, 210, 220}, {240, 255, 250}, {60, 120, 130}, {20, 70, 60}, 0.4, 0.3, true},
}};

// A ridge across the picture: a sum of two waves around `base` (share of the height).
QPainterPath Ridge(double base, double height, double phase) {
    // Starts in the bottom left corner so that the closed path encloses everything below the ridge
    // line, ready to be filled.
    QPainterPath path(QPointF(0, kPhotoHeight));
    // The step must divide the width evenly for the last point to fall on the right edge: 1200 /
    // 10 gives 121 points, from 0 to 1200.
    for (int x = 0; x <= kPhotoWidth; x += 10) {
        const double u = double(x) / kPhotoWidth;
        // The weights add up to 1, so the line stays within `height` of `base`: 0.55 and 0.08 keep
        // it between 0.47 and 0.63, pixels 423 to 567. The minus sign makes a positive wave rise,
        // as y grows downwards.
        const double y =
            base - height * (0.6 * std::sin(6.0 * u + phase) + 0.4 * std::sin(17.0 * u + phase));
        path.lineTo(x, y * kPhotoHeight);
    }
    path.lineTo(kPhotoWidth, kPhotoHeight);
    path.closeSubpath();
    return path;
}

QImage Landscape(const TLandscape& look, int number) {
    QImage photo(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient ends at pixel 585; below that the horizon colour continues.
    QLinearGradient sky(0, 0, 0, kPhotoHeight * 0.65);
    sky.setColorAt(0, look.skyTop);
    sky.setColorAt(1, look.skyHorizon);
    // A new QImage holds uninitialized pixels, so this fill must cover the whole picture.
    painter.fillRect(photo.rect(), sky);
    const QPointF sun(look.sunX * kPhotoWidth, look.sunY * kPhotoHeight);
    QRadialGradient glow(sun, kPhotoHeight * 0.25);
    glow.setColorAt(0, look.sun);
    // With a radius of 225 pixels, the sun is a solid disc out to 45 pixels; the stop just after
    // it drops to a translucent halo that fades out at the radius.
    glow.setColorAt(0.2, look.sun);
    glow.setColorAt(0.21, QColor(look.sun.red(), look.sun.green(), look.sun.blue(), 120));
    glow.setColorAt(1, Qt::transparent);
    painter.fillRect(photo.rect(), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.farRidge);
    painter.drawPath(Ridge(0.55, 0.08, number));
    painter.setBrush(look.nearRidge);
    // The near ridge goes over the far one, with a phase of its own so the two don't run parallel:
    // number 3 gives phases 3 and 7.
    painter.drawPath(Ridge(0.68, 0.06, 2.0 * number + 1.0));
    if (look.lake) {
        // The water starts at pixel 675, just below the near ridge's lowest possible point (0.74,
        // pixel 666), so it never cuts into the ridge line.
        QLinearGradient water(0, kPhotoHeight * 0.75, 0, kPhotoHeight);
        water.setColorAt(0, look.skyHorizon.darker(130));
        water.setColorAt(1, look.skyTop.darker(160));
        painter.fillRect(QRectF(0, kPhotoHeight * 0.75, kPhotoWidth, kPhotoHeight * 0.25), water);
    }
    return photo;
}

}  // namespace

QStringList LookBookScript(const QString& scratch) {
    const QDir folder(scratch);
    QStringList photos;
    for (std::size_t i = 0; i < kLandscapes.size(); ++i) {
        // File names count from 1 while the table and the ridge phases count from 0: entry 0
        // becomes photo1.jpg.
        const QString path = folder.filePath(QStringLiteral("photo%1.jpg").arg(i + 1));
        Landscape(kLandscapes[i], int(i)).save(path, "JPG", 90);
        photos << path;
    }
    // Cell 0 is the theme's opening title, cells 1 on the photos. The last lines picture the
    // pages again at a maximized window's size.
    return {QStringLiteral("menu pmFiles"),
            QStringLiteral("menu pmHelp"),
            QStringLiteral("menu system"),
            QStringLiteral("page themes"),
            QStringLiteral("shot page-themes"),
            QStringLiteral("rightclick qvTheme Simple"),
            QStringLiteral("page projects"),
            QStringLiteral("shot page-projects"),
            QStringLiteral("theme Simple"),
            QStringLiteral("files ") + photos.join(u' '),
            QStringLiteral("action actAddMedia"),
            QStringLiteral("thumb 1"),
            QStringLiteral("shot page-make"),
            QStringLiteral("click 1 right"),
            QStringLiteral("music popup"),
            QStringLiteral("music popup"),
            QStringLiteral("editor shot editor"),
            QStringLiteral("editor ok"),
            QStringLiteral("edit 1"),
            QStringLiteral("caption 0"),
            QStringLiteral("textkey Escape"),
            QStringLiteral("box info INF_SelectTheme message-info"),
            QStringLiteral("box warning INF_FileNameInvalid message-warning"),
            QStringLiteral("box error INF_CreateISOFailed message-error"),
            QStringLiteral("box question INF_ProjModified message-question"),
            QStringLiteral("page output"),
            QStringLiteral("folder ") + scratch,
            QStringLiteral("mode youtube"),
            QStringLiteral("mode dvd"),
            QStringLiteral("country 0"),
            QStringLiteral("mode device"),
            QStringLiteral("mode file"),
            QStringLiteral("profile MP4"),
            QStringLiteral("quality std"),
            QStringLiteral("create finish=shutdown shutdown=cancel result=close"),
            QStringLiteral("size 1600 1000"),
            QStringLiteral("page themes"),
            QStringLiteral("shot page-themes"),
            QStringLiteral("page projects"),
            QStringLiteral("shot page-projects"),
            QStringLiteral("page make"),
            QStringLiteral("shot page-make"),
            QStringLiteral("page output"),
            QStringLiteral("mode youtube"),
            QStringLiteral("mode dvd"),
            QStringLiteral("mode device"),
            QStringLiteral("mode file")};
}
