// TMarqueeProgressBar: the update window's progress bar. It is the skinned bar drawn over its
// parent's background, and while it runs as a marquee (waiting for an answer of unknown length)
// a filled block slides across the empty track, one step every 10 ms, starting again at the
// left once it has left the bar.
#pragma once

#include <memory>

#include "kqcontrols/KQProgressBar.h"

class TTimer;

class TMarqueeProgressBar : public TKQProgressBar {
    Q_OBJECT
public:
    static constexpr int kStepMilliseconds = 10;

    explicit TMarqueeProgressBar(TComponent* owner);
    ~TMarqueeProgressBar() override;

    bool Marquee() const;
    // Starts or stops the sliding block; stopping shows the bar at its position again.
    void SetMarquee(bool value);
    // The block's left edge, relative to the bar's left (negative while it enters).
    int MarqueeOffset() const { return m_offset - BlockWidth(); }
    // Moves the block one step (the timer's work).
    void StepMarquee();
    // The part as the skinned bar takes it; the bar stays transparent whatever the part is.
    void LoadSkin() override;

protected:
    void Paint() override;

private:
    void MarqueeTimer(TObject* sender);
    int BlockWidth() const;

    std::unique_ptr<TTimer> m_timer;
    int m_offset = 0;
};

// Makes the bar known to form files.
void RegisterMarqueeProgressBar();
