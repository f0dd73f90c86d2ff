// TfrmStart: the welcome window, shown at start-up while the start-up setting asks for it and
// from the Help menu. Its upper part is the introduction's player (a preview player frame with a
// 640 x 360 view), which plays "Welcome.mp4" from the program folder when the window shows, stops
// at its end and leaves double-clicks on the view alone; without that file, or when it does not
// play, the player and its controls are hidden (an empty black player reads as broken). Below
// sit the "do not show it next time" box (only at start-up) and the button that skips the
// introduction. Opened from the menu, the window has no task-bar entry and its button reads
// "OK".
//
// ShowStartDialog writes the start-up setting afterwards: the welcome comes back at the next
// start exactly when the box was offered and left unticked, so opening it from the menu turns the
// start-up welcome off.
#pragma once

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQCheckBox.h"
#include "player/PlayerFrame.h"

class TfrmStart : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmStart(TComponent* owner);

    // Sets the window up for a run at start-up or from the menu.
    void SetAtStartup(bool atStartup);
    // What the start-up setting becomes after the run: the box was shown and not ticked.
    bool ShowNextTime() const;

    // The introduction's file in the program folder.
    static inline const QString kWelcomeFile = QStringLiteral("Welcome.mp4");
    // Where the player frame lies: its view is 640 x 360 inside the frame's margins and above
    // its control bar.
    static constexpr int kPlayerLeft = 2;
    static constexpr int kPlayerTop = 2;
    static constexpr int kPlayerWidth = 652;
    static constexpr int kPlayerHeight = 408;

    TfraPlayer* fraPlayer = nullptr;
    TKQCheckBox* cbNoShow = nullptr;

    // Makes the player frame.
    void InitControls() override;

protected:
    // The window's rounded shape (4 x 4 corners, one pixel in).
    HRGN CreateFormRegion() override;
    // Starts the introduction once the window has painted after it was shown.
    void paintEvent(QPaintEvent* event) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    END_MESSAGE_MAP(TfrmBase)

private:
    // Shown: the player's double-click stays off, and the introduction waits for the window's
    // first paint (opening the video reads the file, which takes seconds on a busy machine; the
    // window shows first).
    void WMAfterShow(TMessage& message);
    // Plays the introduction when it exists; the player shows only while it does.
    void StartIntroduction();

    bool m_introductionPending = false;
};

// Runs the welcome window and writes the start-up setting afterwards. True on OK.
bool ShowStartDialog(bool atStartup);
