/*
 * Keeps border widths and a caption height, raising OnChanging before the fields are written and
 * OnChange afterwards. SetField and SetAll skip both events when nothing would change; Reset and
 * Assign raise them regardless. A non-zero m_updateCount holds both back.
 */
#include "kqcontrols/KQBaseForm.h"

// ---- TNCMetrics ----

void TNCMetrics::Changing() {
    if (m_updateCount == 0 && OnChanging) OnChanging(this);
}

void TNCMetrics::Changed() {
    if (m_updateCount == 0 && OnChange) OnChange(this);
}

void TNCMetrics::SetField(int& field, int value) {
    if (field == value) return;
    Changing();
    field = value;
    Changed();
}

void TNCMetrics::SetAll(int left, int top, int right, int bottom, int captionHeight) {
    // All five are compared first, so a bulk edit raises one pair of events, or none.
    if (m_left == left && m_top == top && m_right == right && m_bottom == bottom &&
        m_captionHeight == captionHeight)
        return;
    Changing();
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_captionHeight = captionHeight;
    Changed();
}

void TNCMetrics::Reset() {
    Changing();
    m_left = m_top = m_right = m_bottom = kDefaultBorder;
    m_captionHeight = kDefaultCaptionHeight;
    Changed();
}

void TNCMetrics::Assign(const TPersistent* source) {
    const auto* metrics = dynamic_cast<const TNCMetrics*>(source);
    // Another type, or null, is left to the base class.
    if (!metrics) return TPersistent::Assign(source);
    Changing();
    m_left = metrics->m_left;
    m_top = metrics->m_top;
    m_right = metrics->m_right;
    m_bottom = metrics->m_bottom;
    m_captionHeight = metrics->m_captionHeight;
    Changed();
}

TPublishedObject TNCMetrics::Published() {
    return TPublishedObject{&staticMetaObject, this, false, this};
}
