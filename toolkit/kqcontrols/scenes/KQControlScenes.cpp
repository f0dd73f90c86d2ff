// The scene driver: builds a cell's control from its class name and settings, brings it into its
// state by input through the form's window and shoots it.
#include "kqcontrols/scenes/KQControlScenes.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <functional>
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
#include "kqcontrols/KQListBox.h"
#include "kqcontrols/KQNCScrollBar.h"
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

// What driving a cell's state leaves to the shooting: a shot due while the state's input is
// still being handled, and the button left held down (where it went down).
struct TDriveContext {
    std::function<void()> shootInLoop;
    QPointer<QWidget> held;
    QPoint heldAt;

    // Lets a held button up where it went down.
    void Release() {
        if (held) QTest::mouseRelease(held, Qt::LeftButton, {}, heldAt);
        held = nullptr;
    }
};

// Presses the left button at `at` in `widget` and keeps it down. A control that holds the press
// in a loop of its own until the button comes up (the scroll bar's thumb drag) is shot from
// inside that loop: a zero-time timer armed before the press finds the press still running,
// shoots and lets the button up there. A press that returns at once leaves the timer nothing to
// do.
void PressHeld(QWidget* widget, QPoint at, TDriveContext& context) {
    struct TPress {
        bool returned = false;
        TDriveContext* context = nullptr;
    };
    const auto press = std::make_shared<TPress>(TPress{false, &context});
    context.held = widget;
    context.heldAt = at;
    QTimer::singleShot(0, widget, [press] {
        if (press->returned) return;
        press->context->shootInLoop();
        press->context->Release();
    });
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    press->returned = true;
}

// The states of a window bar's parts, "PART-hot" and "PART-pressed": the mouse over the middle
// of the part (pressed there); "up" is the vertical bar's first arrow, "thumb" its thumb, "grip"
// the size grip.
bool DriveWindowBar(TControl& control, const TSceneCell& cell, TDriveContext& context) {
    auto* list = dynamic_cast<TKQListBox*>(&control);
    TSkinScrollBar* bar = list ? list->ScrollBar()->Bar(SB_VERT) : nullptr;
    const QString part = cell.state.section(QLatin1Char('-'), 0, 0);
    const QString action = cell.state.section(QLatin1Char('-'), 1);
    if (!bar || (action != u"hot" && action != u"pressed")) return false;
    const TScrollBarParts parts = ScrollBarParts(bar->Metrics(), true, bar->Thickness());
    QWidget* target = bar;
    QPoint at;
    const auto middle = [](const TScrollRect& rect) {
        return QPoint((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
    };
    if (part == u"up") {
        at = middle(parts.FirstArrow);
    } else if (part == u"thumb") {
        at = middle(parts.Thumb);
    } else if (part == u"grip" && list->ScrollBar()->SizeGrip()) {
        target = list->ScrollBar()->SizeGrip();
        at = target->rect().center();
    } else {
        return false;
    }
    QTest::mouseMove(target, at);
    if (action == u"pressed") PressHeld(target, at, context);
    return true;
}

// Brings the control into the cell's state; false for a state the driver does not know.
bool Drive(TControl& control, const TSceneCell& cell, TDriveContext& context) {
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
        PressHeld(target.widget, target.at, context);
        // An exclusive button stays down after a click: released, and the mouse gone.
        if (cell.Setting(QStringLiteral("Exclusive")) == u"True") {
            context.Release();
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
    return DriveWindowBar(control, cell, context);
}

// The control's picture once its state has settled, with its text rectangles.
TSceneShot Shoot(TForm& form, TControl& control, const TSceneCell& cell) {
    // The first paint learns the state; the fades it starts then run to their end.
    Application->ProcessMessages();
    FormPicture(form);
    TSteppedClock::Settle();
    TSceneShot shot;
    const QImage whole = FormPicture(form);
    shot.picture = whole.copy(QRect(QPoint(control.Left(), control.Top()), cell.size));
    shot.textRects = TextRectsOf(control);
    return shot;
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
    std::optional<TSceneShot> shotInLoop;
    TDriveContext context;
    context.shootInLoop = [&] { shotInLoop = Shoot(form, *control, cell); };
    if (!Drive(*control, cell, context)) {
        context.Release();
        shot.error = QStringLiteral("unknown state %1").arg(cell.state);
        return shot;
    }
    shot = shotInLoop ? *shotInLoop : Shoot(form, *control, cell);
    auto* combo = dynamic_cast<TComboBox*>(control.get());
    if (combo) combo->SetDroppedDown(false);
    context.Release();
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
