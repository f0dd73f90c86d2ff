// TfrmStart: the welcome window, shown at start-up while the start-up setting asks for it and
// from the Help menu. Its upper part is the place of the introduction's player; below it sit the
// "do not show it next time" box (only at start-up) and the button that skips the introduction.
// Opened from the menu, the window has no task-bar entry and its button reads "OK".
//
// ShowStartDialog writes the start-up setting afterwards: the welcome comes back at the next
// start exactly when the box was offered and left unticked, so opening it from the menu turns the
// start-up welcome off.
#pragma once

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQCheckBox.h"
#include "vcl/ExtCtrls.h"

class TfrmStart : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmStart(TComponent* owner);

    // Sets the window up for a run at start-up or from the menu.
    void SetAtStartup(bool atStartup);
    // What the start-up setting becomes after the run: the box was shown and not ticked.
    bool ShowNextTime() const;

    TPanel* pnlPlayerPlace = nullptr;
    TKQCheckBox* cbNoShow = nullptr;

protected:
    // The window's rounded shape (4 x 4 corners, one pixel in).
    HRGN CreateFormRegion() override;
};

// Runs the welcome window and writes the start-up setting afterwards. True on OK.
bool ShowStartDialog(bool atStartup);
