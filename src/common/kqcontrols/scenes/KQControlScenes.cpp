// The scene driver: builds a cell's control from its class name and settings, brings it into its
// state by input through the form's window and shoots it.
#include "kqcontrols/scenes/KQControlScenes.h"

#include <QTest>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <optional>

#include "gdi/Gdi.h"
#include "kqcontrols/KQAssociateSkinButton.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQGroupBox.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinButton.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StdCtrls.h"

namespace kqscenes {

namespace {

// Where the control sits on the form, and the room kept around it.
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kRoom = 40;

// The stepped clock the fades run on while a scene is shot.
std::uint64_t g_now = 1000000;
std::uint64_t SceneNow() {
    return g_now;
}

class TSteppedClock {
public:
    TSteppedClock() { SetSkinTickSource(&SceneNow); }
    ~TSteppedClock() { SetSkinTickSource(nullptr); }
    TSteppedClock(const TSteppedClock&) = delete;
    TSteppedClock& operator=(const TSteppedClock&) = delete;

    // Runs every fade to its end: an even number of ticks, so that two-frame loops are back at
    // their start.
    static void Settle() {
        for (int tick = 0; tick < 16; ++tick) {
            g_now += TSkinAnimatorClock::kTickInterval;
            if (TSkinAnimatorClock* clock = AnimatorClock()) clock->Tick();
            Application->ProcessMessages();
        }
    }
};

// The widget that receives input at the control's centre, and that point in its coordinates:
// a windowed control itself, a graphic control's parent.
struct TInputTarget {
    QWidget* widget;
    QPoint at;
};

TInputTarget TargetOf(TControl& control) {
    const QPoint centre(control.Width() / 2, control.Height() / 2);
    if (dynamic_cast<TWinControl*>(&control)) return {&control, centre};
    return {control.Parent(), QPoint(control.Left(), control.Top()) + centre};
}

// A point of a control in its form's window.
struct TWindowPoint {
    QWindow* window;
    QPoint at;
};

TWindowPoint WindowPointOf(QWidget& control, QPoint at) {
    return {control.window()->windowHandle(), control.mapTo(control.window(), at)};
}

// The picture of the form's client area, as its window shows it.
QImage FormPicture(TForm& form) {
    const int width = form.ClientWidth();
    const int height = form.ClientHeight();
    void* bits = nullptr;
    HBITMAP section = CreateTopDownSection32(width, height, &bits);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, section);
    form.PaintTo(dc, 0, 0);
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF colour = GetPixel(dc, x, y);
            picture.setPixel(x, y, qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        }
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(section);
    return picture;
}

QRect ToQRect(const TRect& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

// The rectangles the control's last paint put text into, widened by the shadow's pixel where
// the control reports the text alone (the group box's caption has no shadow).
std::vector<QRect> TextRectsOf(TControl& control) {
    std::vector<QRect> rects;
    const auto addText = [&rects](const TRect& rect, int shadow = 0) {
        if (rect.right > rect.left && rect.bottom > rect.top)
            rects.push_back(ToQRect(rect).adjusted(0, 0, shadow, shadow));
    };
    const auto addShadowed = [&addText](const TRect& rect) { addText(rect, 1); };
    if (auto* button = dynamic_cast<TKQCustomButton*>(&control))
        addShadowed(button->LastCaptionRect());
    else if (auto* check = dynamic_cast<TKQCheckControl*>(&control))
        addShadowed(check->LastCaptionRect());
    else if (auto* skinButton = dynamic_cast<TKQSkinButton*>(&control))
        addShadowed(skinButton->LastCaptionRect());
    else if (auto* associate = dynamic_cast<TAssociateSkinButton*>(&control))
        addShadowed(associate->LastCaptionRect());
    else if (auto* group = dynamic_cast<TKQCustomGroupBox*>(&control))
        addText(group->LastCaptionRect());
    else if (auto* label = dynamic_cast<TKQLabel*>(&control))
        for (const TRect& rect : label->LastTextRects()) rects.push_back(ToQRect(rect));
    return rects;
}

// The button of a control that has one inside its face (button edit, combo box).
std::optional<TRect> ButtonRectOf(TControl& control) {
    if (auto* buttonEdit = dynamic_cast<TKQCustomButtonEdit*>(&control))
        return buttonEdit->GetButtonRect();
    if (auto* combo = dynamic_cast<TKQCustomComboBox*>(&control)) return combo->GetButtonRect();
    return std::nullopt;
}

// Applies the cell's settings; false (with the reason) when one fails.
bool ApplySettings(TControl& control, const TSceneCell& cell, QString& error) {
    for (const TSceneSetting& setting : cell.settings) {
        try {
            SetPropertyText(PublishedOf(&control), setting.name, setting.value);
        } catch (const Exception& failure) {
            error = QStringLiteral("%1=%2: %3").arg(setting.name, setting.value, failure.Message());
            return false;
        }
    }
    return true;
}

// Brings the control into the cell's state; false for a state the driver does not know.
bool Drive(TControl& control, const TSceneCell& cell) {
    const TInputTarget target = TargetOf(control);
    const QString& state = cell.state;
    if (state == u"normal" || state == u"up" || state == u"idle") return true;
    // A button edit's or combo box's button: the mouse over its middle, and pressed there (which
    // drops a combo box's list down).
    const std::optional<TRect> button = ButtonRectOf(control);
    if (button && (state == u"button-hot" || state == u"button-pressed" || state == u"dropped")) {
        const QPoint at((button->left + button->right) / 2, (button->top + button->bottom) / 2);
        if (dynamic_cast<TComboBox*>(&control)) {
            // The combo box's Qt editor covers it: the input goes through the form's window to
            // the widget under the point, as a click does.
            const TWindowPoint point = WindowPointOf(control, at);
            QTest::mouseMove(point.window, point.at);
            if (state != u"button-hot")
                QTest::mousePress(point.window, Qt::LeftButton, {}, point.at);
            return true;
        }
        QTest::mouseMove(&control, at);
        if (state != u"button-hot") QTest::mousePress(&control, Qt::LeftButton, {}, at);
        return true;
    }
    if (state == u"hot") {
        QTest::mouseMove(target.widget, target.at);
        return true;
    }
    if (state == u"pressed" || state == u"down") {
        QTest::mouseMove(target.widget, target.at);
        QTest::mousePress(target.widget, Qt::LeftButton, {}, target.at);
        // An exclusive button stays down after a click: released, and the mouse gone.
        if (cell.Setting(QStringLiteral("Exclusive")) == u"True") {
            QTest::mouseRelease(target.widget, Qt::LeftButton, {}, target.at);
            QTest::mouseMove(control.Parent(), QPoint(0, 0));
        }
        return true;
    }
    if (state == u"focused") {
        if (auto* windowed = dynamic_cast<TWinControl*>(&control)) windowed->SetFocus();
        return true;
    }
    if (state == u"disabled") {
        control.SetEnabled(false);
        return true;
    }
    if (state == u"default") {
        SetPropertyText(PublishedOf(&control), QStringLiteral("Default"), QStringLiteral("True"));
        return true;
    }
    return false;
}

}  // namespace

TSceneShot ShootScene(TForm& form, const TSceneCell& cell) {
    RegisterControlClasses();
    TSceneShot shot;
    const TPersistentClass* found = GetClass(cell.className);
    if (!found || !found->Create) {
        shot.error = QStringLiteral("no control class %1").arg(cell.className);
        return shot;
    }
    TSteppedClock clock;
    form.SetColor(
        TColor(RGB(qRed(cell.parentColour), qGreen(cell.parentColour), qBlue(cell.parentColour))));
    if (form.ClientWidth() < kLeft + cell.size.width() + kRoom)
        form.SetClientWidth(kLeft + cell.size.width() + kRoom);
    if (form.ClientHeight() < kTop + cell.size.height() + kRoom)
        form.SetClientHeight(kTop + cell.size.height() + kRoom);
    // The focus rests on a control of its own, away from the scene's, unless the state takes it.
    auto focusHolder = std::make_unique<TEdit>(&form);
    focusHolder->SetParent(&form);
    focusHolder->SetBounds(form.ClientWidth() - 12, form.ClientHeight() - 12, 10, 10);
    std::unique_ptr<TControl> control(dynamic_cast<TControl*>(found->Create(&form)));
    if (!control) {
        shot.error = QStringLiteral("%1 is no control").arg(cell.className);
        return shot;
    }
    control->SetParent(&form);
    if (auto* pages = dynamic_cast<TKQPageControl*>(control.get()))
        for (int page = 0; page < kScenePages; ++page)
            (new TKQTabSheet(pages))->SetPageControl(pages);
    if (!ApplySettings(*control, cell, shot.error)) return shot;
    control->SetBounds(kLeft, kTop, cell.size.width(), cell.size.height());
    Application->ProcessMessages();
    if (focusHolder->CanFocus()) focusHolder->SetFocus();
    // The mouse starts away from the control.
    QTest::mouseMove(&form, QPoint(form.ClientWidth() - 2, 2));
    TSteppedClock::Settle();
    if (!Drive(*control, cell)) {
        shot.error = QStringLiteral("unknown state %1").arg(cell.state);
        return shot;
    }
    // The first paint learns the state; the fades it starts then run to their end.
    Application->ProcessMessages();
    FormPicture(form);
    TSteppedClock::Settle();
    const QImage whole = FormPicture(form);
    shot.picture = whole.copy(QRect(QPoint(control->Left(), control->Top()), cell.size));
    shot.textRects = TextRectsOf(*control);
    auto* combo = dynamic_cast<TComboBox*>(control.get());
    if (combo) combo->SetDroppedDown(false);
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        const TInputTarget target = TargetOf(*control);
        if (combo) {
            const TWindowPoint point = WindowPointOf(*combo, target.at);
            QTest::mouseRelease(point.window, Qt::LeftButton, {}, point.at);
        } else {
            QTest::mouseRelease(target.widget, Qt::LeftButton, {}, target.at);
        }
    }
    const QPoint away(form.ClientWidth() - 2, 2);
    QTest::mouseMove(&form, away);
    // The window too sees the mouse leave (it drops a move to where it saw the mouse last).
    if (combo) {
        const TWindowPoint point = WindowPointOf(form, away);
        QTest::mouseMove(point.window, point.at);
    }
    Application->ProcessMessages();
    return shot;
}

}  // namespace kqscenes
