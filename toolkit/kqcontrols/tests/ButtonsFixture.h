// What the skinned button tests share: the default skin loaded into the engine, a form shown on
// the offscreen screen, the animation clock stepped by hand (fades run to their end), a
// control's painted pixels, and the expected pictures of skin parts and states.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/Forms.h"

namespace buttonstest {

using stocktest::TPixels;

inline std::uint64_t g_now = 0;

inline std::uint64_t FakeNow() {
    return g_now;
}

inline void UseSkinFolder(const QString& folder) {
    SkinEngine()->SetPreloadList({QStringLiteral("Controls.xml")});
    SkinEngine()->SetSkinFolder(folder);
    SkinEngine()->Reload();
}

// A control's picture as a 24-bit image, the way the window system shows it.
inline QImage Shot(TWinControl& control) {
    TPixels pixels(control.Width(), control.Height());
    control.PaintTo(pixels.DC(), 0, 0);
    QImage image(control.Width(), control.Height(), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const COLORREF color = pixels.At(x, y);
            image.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
        }
    return image;
}

// The expected picture of a part's state at a size, from the oracle index ("Item(N) state WxH
// file", cases without options only).
inline std::optional<QImage> Oracle(const QString& skinName, int state, int width, int height) {
    const QString folder = QStringLiteral(ORACLE_FOLDER);
    QFile index(folder + QStringLiteral("/index.txt"));
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    QTextStream lines(&index);
    while (!lines.atEnd()) {
        const QStringList fields = lines.readLine().split(u' ', Qt::SkipEmptyParts);
        if (fields.size() != 4) continue;
        if (fields[0] == skinName && fields[1] == QString::number(state) && fields[2] == size)
            return QImage(folder + u'/' + fields[3]).convertToFormat(QImage::Format_RGB888);
    }
    return std::nullopt;
}

// The pixels at which two pictures of one size differ, outside `skip`.
inline int Differences(const QImage& a, const QImage& b, const QRect& skip = QRect(),
                       QPoint offset = QPoint(0, 0)) {
    int count = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const QPoint at = QPoint(x, y) + offset;
            if (skip.contains(at)) continue;
            if (a.pixel(at) != b.pixel(x, y)) ++count;
        }
    return count;
}

inline QRect ToQRect(const TRect& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// What a caption changes in a control's picture: `with` and `without` are the pictures painted
// with and without it.
struct TTextMarks {
    int changed = 0;    // pixels the caption changed
    int outside = 0;    // ... of them outside its rectangle
    int nearest = 255;  // the smallest largest-channel distance of a changed pixel to the colour
};

inline TTextMarks MarksOf(const QImage& with, const QImage& without, const QRect& rect,
                          QRgb color) {
    TTextMarks marks;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb pixel = with.pixel(x, y);
            if (pixel == without.pixel(x, y)) continue;
            ++marks.changed;
            if (!rect.contains(x, y)) ++marks.outside;
            const int distance = std::max({std::abs(qRed(pixel) - qRed(color)),
                                           std::abs(qGreen(pixel) - qGreen(color)),
                                           std::abs(qBlue(pixel) - qBlue(color))});
            marks.nearest = std::min(marks.nearest, distance);
        }
    return marks;
}

// What a caption's shadow changes: `shadowed` and `plain` are the pictures painted with and
// without the shadow, `bare` without caption. `outside` counts the shadow pixels that lie not one
// pixel right and down of a caption pixel.
inline TTextMarks ShadowMarksOf(const QImage& shadowed, const QImage& plain, const QImage& bare,
                                QRgb color) {
    TTextMarks marks;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb pixel = shadowed.pixel(x, y);
            if (pixel == plain.pixel(x, y)) continue;
            ++marks.changed;
            if (x == 0 || y == 0 || plain.pixel(x - 1, y - 1) == bare.pixel(x - 1, y - 1))
                ++marks.outside;
            const int distance = std::max({std::abs(qRed(pixel) - qRed(color)),
                                           std::abs(qGreen(pixel) - qGreen(color)),
                                           std::abs(qBlue(pixel) - qBlue(color))});
            marks.nearest = std::min(marks.nearest, distance);
        }
    return marks;
}

// Names of the controls whose OnClick fired, in order.
struct TClicks {
    std::vector<std::string> seen;
    void Click(TObject* sender) {
        seen.push_back(static_cast<TComponent*>(sender)->Name().toStdString());
    }
    void Attach(TControl& control) { control.OnClick = TNotifyEvent(this, &TClicks::Click); }
};

class ButtonsTest : public vcltest::AppTest {
protected:
    ButtonsTest() {
        g_now = 100000;
        SetSkinTickSource(&FakeNow);
        UseSkinFolder(QStringLiteral(SKIN_FOLDER));
        form->SetBounds(50, 50, 320, 200);
        form->SetColor(clWhite);
    }
    ~ButtonsTest() override {
        delete form;
        FreeAnimatorClock();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetSkinTickSource(nullptr);
    }

    template <class T>
    T* Make(const char* name, int left, int top, TWinControl* parent = nullptr) {
        auto* control = new T(form);
        control->SetName(QString::fromLatin1(name));
        control->SetParent(parent ? parent : form);
        control->SetLeft(left);
        control->SetTop(top);
        return control;
    }

    void ShowForm() {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    // Steps the animation clock by `ticks` ticks.
    static void Tick(int ticks) {
        for (int tick = 0; tick < ticks; ++tick) {
            g_now += TSkinAnimatorClock::kTickInterval;
            if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
            Application->ProcessMessages();
        }
    }
    // Runs every fade to its end (an even count, so two-frame loops are back at their start).
    static void Settle() { Tick(16); }

    // The control's picture once its fades have ended (the first paint learns the state).
    static QImage SettledShot(TWinControl& control) {
        Shot(control);
        Settle();
        return Shot(control);
    }

    // The control's settled picture and the same without its caption (painted first, so the
    // control's last paint is the one with the caption).
    static std::pair<QImage, QImage> ShotsWithAndWithoutCaption(TWinControl& control) {
        const QString caption = control.Caption();
        control.SetCaption(QString());
        const QImage without = SettledShot(control);
        control.SetCaption(caption);
        return {SettledShot(control), without};
    }

    TForm* form = new TForm(nullptr);
};

}  // namespace buttonstest
