// The skinned controls in every scene of the scene table, brought into their states by input,
// against the skin generator's expected pictures outside the text they drew; their text by its
// invariants: inside the reported rectangles, in the state's font colour, a shadow one pixel
// right and down, an ellipsis within the control.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include "AppFixture.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/scenes/KQControlScenes.h"
#include "vcl/Forms.h"

namespace {

using kqscenes::TSceneCell;
using kqscenes::TSceneShot;

// Smoothed text: its most saturated pixel comes this close to its colour.
constexpr int kTextTolerance = 16;

// The default skin's caption colours of button faces: enabled and disabled.
constexpr QRgb kFaceText = qRgb(0x1D, 0x26, 0x33);
constexpr QRgb kFaceTextDisabled = qRgb(0x62, 0x6B, 0x78);

QRgb RgbOf(TColor colour) {
    const COLORREF rgb = ColorToRGB(colour);
    return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// The colour a cell's text is drawn in.
QRgb TextColourOf(const TSceneCell& cell) {
    const bool disabled = cell.state == u"disabled";
    if (cell.className == u"TKQButton" || cell.className == u"TKQSkinButton")
        return disabled ? kFaceTextDisabled : kFaceText;
    if (disabled) return RgbOf(clBtnShadow);
    if (cell.Setting(QStringLiteral("IsHyperLink")) == u"True") {
        const TKQLabel defaults(nullptr);
        return RgbOf(cell.state == u"hot" ? defaults.ActiveFontColor()
                                          : defaults.InactiveFontColor());
    }
    return RgbOf(clWindowText);
}

bool InsideAny(const std::vector<QRect>& rects, QPoint at) {
    return std::any_of(rects.begin(), rects.end(),
                       [at](const QRect& rect) { return rect.contains(at); });
}

// What the picture shows beyond its oracle: the pixels that differ outside and inside the text
// rectangles, and the changed pixel nearest to the text colour.
struct TComparison {
    int outside = 0;
    int inside = 0;
    int nearest = 255;
};

TComparison Compare(const TSceneShot& shot, const QImage& oracle, QRgb textColour) {
    TComparison result;
    for (int y = 0; y < oracle.height(); ++y) {
        for (int x = 0; x < oracle.width(); ++x) {
            const QRgb pixel = shot.picture.pixel(x, y);
            if (pixel == oracle.pixel(x, y)) continue;
            if (!InsideAny(shot.textRects, QPoint(x, y))) {
                ++result.outside;
                continue;
            }
            ++result.inside;
            result.nearest = std::min(result.nearest, Distance(pixel, textColour));
        }
    }
    return result;
}

// Shadow pixels (those nearest the shadow colour) that have no text ink one pixel up and left.
int StrayShadowPixels(const TSceneShot& shot, const QImage& oracle, QRgb shadow, int& found) {
    int stray = 0;
    found = 0;
    for (int y = 0; y < oracle.height(); ++y) {
        for (int x = 0; x < oracle.width(); ++x) {
            if (Distance(shot.picture.pixel(x, y), shadow) > kTextTolerance) continue;
            ++found;
            if (x == 0 || y == 0 || shot.picture.pixel(x - 1, y - 1) == oracle.pixel(x - 1, y - 1))
                ++stray;
        }
    }
    return stray;
}

class ControlScenesTest : public vcltest::AppTest {
protected:
    ControlScenesTest() {
        // The editor's file holds the trim bar's item.
        SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("Main.xml"),
                                      QStringLiteral("Editor.xml")});
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
        form->SetBounds(40, 40, 240, 140);
        form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    ~ControlScenesTest() override {
        delete form;
        FreeAnimatorClock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QImage OracleOf(const TSceneCell& cell) {
        return QImage(QStringLiteral(SCENE_ORACLES "/") + cell.FileName())
            .convertToFormat(QImage::Format_RGB888);
    }

    TForm* form = new TForm(nullptr);
};

TEST_F(ControlScenesTest, EverySceneMatchesItsOracleOutsideItsText) {
    for (const TSceneCell& cell : kqscenes::SceneCells()) {
        SCOPED_TRACE(cell.Label().toStdString());
        const QImage oracle = OracleOf(cell);
        ASSERT_FALSE(oracle.isNull()) << "no expected picture";
        const TSceneShot shot = kqscenes::ShootScene(*form, cell);
        ASSERT_TRUE(shot.Ok()) << shot.error.toStdString();
        ASSERT_EQ(shot.picture.size(), oracle.size());
        const QRgb textColour = TextColourOf(cell);
        const TComparison comparison = Compare(shot, oracle, textColour);
        EXPECT_EQ(comparison.outside, 0);
        if (cell.Setting(QStringLiteral("Caption")).isEmpty()) {
            EXPECT_TRUE(shot.textRects.empty());
            EXPECT_EQ(comparison.inside, 0);
            continue;
        }
        EXPECT_GT(comparison.inside, 0) << "no text drawn";
        EXPECT_LE(comparison.nearest, kTextTolerance) << "text not in the state's colour";
        for (const QRect& rect : shot.textRects) {
            if (cell.Setting(QStringLiteral("EllipsisPosition")).isEmpty()) continue;
            // The shortened text ends inside the control (its shadow pixel may pass the edge).
            EXPECT_LE(rect.right(), cell.size.width()) << "ellipsis text too wide";
        }
        const QString shadowName = cell.Setting(QStringLiteral("ShadowFontColor"));
        if (!shadowName.isEmpty()) {
            int found = 0;
            const int stray = StrayShadowPixels(shot, oracle, RgbOf(clSilver), found);
            EXPECT_GT(found, 0) << "no shadow drawn";
            EXPECT_EQ(stray, 0) << "shadow pixels not one pixel right and down of the text";
        }
    }
}

// A scene shot twice gives the same picture: the driver leaves nothing behind that changes the
// next cell (mouse buttons, focus, a running fade, a list left down).
TEST_F(ControlScenesTest, ShootingIsRepeatable) {
    for (const TSceneCell& cell : kqscenes::SceneCells()) {
        if (!cell.state.endsWith(u"pressed") && !cell.state.endsWith(u"hot") &&
            cell.state != u"dropped")
            continue;
        SCOPED_TRACE(cell.Label().toStdString());
        const TSceneShot first = kqscenes::ShootScene(*form, cell);
        const TSceneShot second = kqscenes::ShootScene(*form, cell);
        ASSERT_TRUE(first.Ok() && second.Ok());
        EXPECT_EQ(first.picture, second.picture);
    }
}

}  // namespace
