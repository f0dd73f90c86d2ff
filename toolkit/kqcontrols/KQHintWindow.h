// TKQHintWindow: the window every hint of the program shows in (InstallFormBase makes it the
// application's hint window class). It is a little taller than the platform's (4 pixels more at
// the bottom), stays inside the desktop, and comes in with a 100 ms animation when the last hint
// went away at least 251 ms before and the text is short: a fade where a compositor blends
// windows, else a slide that uncovers it downwards (upwards when the cursor is below its top).
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "vcl/Application.h"

class QVariantAnimation;

class TKQHintWindow : public THintWindow {
    Q_OBJECT
public:
    enum TShowAnimation { saNone, saFade, saSlideDown, saSlideUp };

    explicit TKQHintWindow(TComponent* owner);
    ~TKQHintWindow() override;

    void ActivateHint(const TRect& rect, const QString& hint) override;
    // The animation the last activation started.
    TShowAnimation LastAnimation() const { return m_lastAnimation; }

    static constexpr int kAnimateTime = 100;
    static constexpr int kQuietTime = 251;
    static constexpr int kMaxAnimatedLength = 100;

protected:
    void hideEvent(QHideEvent* event) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    END_MESSAGE_MAP(THintWindow)

private:
    void CMTextChanged(TMessage& message);
    void Animate(TShowAnimation animation);

    bool m_activating = false;
    bool m_everHidden = false;
    std::uint64_t m_lastHide = 0;
    TShowAnimation m_lastAnimation = saNone;
    QPointer<QVariantAnimation> m_animation;
};
