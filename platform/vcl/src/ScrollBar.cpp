/*
 * Wraps a QScrollBar in a control that keeps its own range, position and page size. The bar's user
 * actions become scroll codes in BarAction; Scroll works out the new position, tells OnScroll and
 * then sets it. The control's fields are the authority, and UpdateBar copies them to the bar after
 * a change.
 */
#include <QScrollBar>
#include <algorithm>

#include "vcl/Dispatcher.h"
#include "vcl/StdCtrls.h"

TScrollBar::TScrollBar(TComponent* owner)
    : TWinControl(owner), m_bar(new QScrollBar(Qt::Horizontal, this)) {
    SetTabStop(true);
    connect(m_bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Handlers run inside a Qt slot, and an exception must not travel through Qt's event loop,
        // so it is handed over here.
        try {
            BarAction(action);
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    });
    // Letting go of the slider reports the final position first, then the end of the scrolling.
    connect(m_bar, &QAbstractSlider::sliderReleased, this, [this] {
        try {
            Scroll(scPosition, m_bar->sliderPosition());
            Scroll(scEndScroll);
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    });
    SetBounds(0, 0, 121, 17);
    UpdateBar();
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (m_kind == value) return;
    m_kind = value;
    m_bar->setOrientation(value == sbVertical ? Qt::Vertical : Qt::Horizontal);
    // Width and height change places, so a bar of 121 by 17 becomes 17 by 121. While loading, the
    // bounds are left as they are.
    if (!(ComponentState() & csLoading)) SetBounds(Left(), Top(), Height(), Width());
}

int TScrollBar::LastPosition() const {
    // The position marks the start of the page, so with a maximum of 100 and a page of 10 the last
    // one is 91.
    return m_pageSize > 0 ? m_max - m_pageSize + 1 : m_max;
}

void TScrollBar::SetParams(int position, int min, int max) {
    // Checked before anything is stored, so a refused call leaves the control unchanged.
    if (max < min || (m_pageSize > 0 && max - min + 1 < m_pageSize))
        throw EInvalidOperation("Scroll bar property out of range");
    m_min = min;
    m_max = max;
    const int clamped = std::clamp(position, m_min, std::max(LastPosition(), m_min));
    const bool changed = clamped != m_position;
    m_position = clamped;
    // The bar is brought up to date before Change, so an OnChange handler finds both in step.
    UpdateBar();
    if (changed) Change();
}

void TScrollBar::SetPageSize(int value) {
    value = std::max(value, 0);
    if (value == m_pageSize) return;
    if (value > m_max - m_min + 1) throw EInvalidOperation("Scroll bar property out of range");
    m_pageSize = value;
    // A larger page can push the position back: at 100 in a range of 0 to 100, a page of 10 moves
    // it to 91 and fires OnChange.
    SetParams(m_position, m_min, m_max);
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, int trackPosition) {
    int position = m_position;
    switch (code) {
        case scLineUp:
            position -= m_smallChange;
            break;
        case scLineDown:
            position += m_smallChange;
            break;
        case scPageUp:
            position -= m_largeChange;
            break;
        case scPageDown:
            position += m_largeChange;
            break;
        case scPosition:
        case scTrack:
            position = trackPosition;
            break;
        case scTop:
            position = m_min;
            break;
        case scBottom:
            position = m_max;
            break;
        case scEndScroll:
            break;
    }
    // Steps may overshoot: from 98 with a large change of 10 and a maximum of 100, page down gives
    // 108 and the handler is told 100.
    position = std::clamp(position, m_min, m_max);
    if (OnScroll) OnScroll(this, code, position);
    SetPosition(position);
}

void TScrollBar::BarAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            Scroll(scLineDown);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            Scroll(scLineUp);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            Scroll(scPageDown);
            break;
        case QAbstractSlider::SliderPageStepSub:
            Scroll(scPageUp);
            break;
        case QAbstractSlider::SliderToMinimum:
            Scroll(scTop);
            break;
        case QAbstractSlider::SliderToMaximum:
            Scroll(scBottom);
            break;
        case QAbstractSlider::SliderMove:
            Scroll(scTrack, m_bar->sliderPosition());
            break;
        default:
            return;
    }
    // The bar shows the position the scrolling settled on, not the one it proposed.
    m_bar->setSliderPosition(m_position);
}

void TScrollBar::UpdateBar() {
    const QSignalBlocker blocker(m_bar);
    // The range goes before the value, since Qt would cut a new position to the old range.
    m_bar->setRange(m_min, std::max(LastPosition(), m_min));
    m_bar->setPageStep(std::max(m_pageSize, m_largeChange));
    m_bar->setSingleStep(m_smallChange);
    m_bar->setValue(m_position);
}

void TScrollBar::WMSize(TMessage& message) {
    m_bar->setGeometry(0, 0, Width(), Height());
    TWinControl::Dispatch(message);
}

void TScrollBar::SetLargeChange(int value) {
    m_largeChange = std::max(value, 1);
    UpdateBar();
}

void TScrollBar::SetSmallChange(int value) {
    m_smallChange = std::max(value, 1);
    UpdateBar();
}
