/*
 * Places a hint window inside the desktop and brings it in with a short fade or slide, or at once.
 * ActivateHint sets the text, shifts the rectangle, picks the animation from the time since the
 * last hide and the text's length, and only then shows the window. The time comes from hideEvent,
 * so hints following each other quickly appear without animation. Animate works through the
 * window's opacity and mask, both of which are reset at its start and at its end.
 */
#include "kqcontrols/KQHintWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantAnimation>

#include "kqcontrols/KQBaseForm.h"
#include "kqcontrols/KQWindowSystem.h"
#include "vcl/SysUtils.h"

TKQHintWindow::TKQHintWindow(TComponent* owner) : THintWindow(owner) {}

TKQHintWindow::~TKQHintWindow() = default;

void TKQHintWindow::CMTextChanged(TMessage& message) {
    THintWindow::Dispatch(message);
    // SetCaption inside ActivateHint lands here too; the flag keeps this from resizing a window
    // whose bounds are about to come from the given rectangle.
    if (m_activating) return;
    const QSize text = fontMetrics().size(0, Caption());
    SetBounds(Left(), Top(), text.width() + 6, text.height() + 4);
}

void TKQHintWindow::ActivateHint(const TRect& rect, const QString& hint) {
    m_activating = true;
    SetCaption(hint);
    m_activating = false;
    TRect bounds = rect;
    bounds.bottom += 4;
    const QRect desktop = QGuiApplication::primaryScreen()
                              ? QGuiApplication::primaryScreen()->virtualGeometry()
                              : QRect();
    const auto shift = [&bounds](int dx, int dy) {
        bounds.left += dx;
        bounds.right += dx;
        bounds.top += dy;
        bounds.bottom += dy;
    };
    const int deskRight = desktop.x() + desktop.width();
    const int deskBottom = desktop.y() + desktop.height();
    // Right and bottom are corrected first, left and top last, so a hint larger than the desktop
    // still shows its beginning. With the desktop ending at 1920, a hint from 1900 to 2000 moves
    // by -80 to 1820.
    if (bounds.bottom > deskBottom) shift(0, deskBottom - bounds.bottom);
    if (bounds.right > deskRight) shift(deskRight - bounds.right, 0);
    if (bounds.left < desktop.x()) shift(desktop.x() - bounds.left, 0);
    if (bounds.top < desktop.y()) shift(0, desktop.y() - bounds.top);
    SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);

    // The first hint has no hide time to compare with, so m_everHidden makes it count as quiet.
    const bool quiet = !m_everHidden || GetTickCount64() - m_lastHide >= std::uint64_t(kQuietTime);
    m_lastAnimation = saNone;
    if (quiet && hint.size() < kMaxAnimatedLength) {
        if (CompositorRunning()) {
            m_lastAnimation = saFade;
        } else {
            m_lastAnimation = QCursor::pos().y() > bounds.top ? saSlideUp : saSlideDown;
        }
    }
    // Comes after SetBounds, as the mask is cut from the window's final width and height.
    Animate(m_lastAnimation);
    SetVisible(true);
    raise();
    Invalidate();
}

// Fades the window in, or uncovers it from its top edge down (from its bottom edge up).
void TKQHintWindow::Animate(TShowAnimation animation) {
    // An animation stopped halfway does not emit finished, so its mask and opacity must be undone
    // by hand before the next one.
    if (m_animation) m_animation->stop();
    clearMask();
    setWindowOpacity(1.0);
    if (animation == saNone) return;
    const auto step = [this, animation](double progress) {
        if (animation == saFade) return setWindowOpacity(progress);
        // At least one row stays, because Qt takes an empty mask as no mask and would show the
        // whole window. At height 20 and progress 0.5, ten rows show: from 0 when sliding down,
        // from 10 when sliding up.
        const int shown = std::max(1, int(Height() * progress));
        setMask(QRegion(0, animation == saSlideUp ? Height() - shown : 0, Width(), shown));
    };
    // The first step before the window shows: the animation's own first step comes with its
    // timer, after the window was on screen whole.
    step(0.0);
    auto* running = new QVariantAnimation(this);
    running->setStartValue(0.0);
    running->setEndValue(1.0);
    running->setDuration(kAnimateTime);
    connect(running, &QVariantAnimation::valueChanged, this,
            [step](const QVariant& value) { step(value.toDouble()); });
    connect(running, &QVariantAnimation::finished, this, [this] {
        clearMask();
        setWindowOpacity(1.0);
    });
    m_animation = running;
    // The animation deletes itself when it stops; m_animation is a QPointer and turns null with
    // it, so the next Animate has no dangling pointer.
    running->start(QAbstractAnimation::DeleteWhenStopped);
}

void TKQHintWindow::hideEvent(QHideEvent* event) {
    THintWindow::hideEvent(event);
    m_everHidden = true;
    m_lastHide = GetTickCount64();
}

void InstallFormBase() {
    HintWindowClass = &NewHintWindow<TKQHintWindow>;
}
