// The progress window ("Loading..."): a small skinned window with a line of text, a progress bar
// with its percentage and a Cancel button, shown while media are added. At most one exists; the
// program reaches it through ShowProcess and HideProcess.
//
// While it exists it keeps its owner form disabled, so the user cannot start other work; the
// caller runs its loop, moves the bar (SetPosition, SetMax, SetText) and checks Cancelled, which
// turns true when the window is closed (Cancel, Esc, the close button) before the bar reached its
// maximum. Closing the window enables the owner again and brings it to the front.
//
// A caller holds a TProcessGuard for the time the window shows: its destructor hides the window,
// so an exception that leaves the caller's scope cannot leave the owner disabled. The window's
// destructor enables its owner as well, and a window freed by its owner (the owner's own
// destruction) is forgotten, so a later ShowProcess makes a new one.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQSkinForm.h"

class TfrmProcess : public TSkinForm {
    Q_OBJECT
public:
    explicit TfrmProcess(TComponent* owner);
    // Enables the owner form (unless it is being destroyed itself) and forgets the window.
    ~TfrmProcess() override;

    // The bar's position, clamped to its Min..Max. The bar and the tip line repaint when the
    // loop next runs, once for all the reports that came meanwhile.
    void SetPosition(int value);
    // A different maximum for the bar.
    void SetMax(int value);
    // The tip line; a text too wide for the window ends in "..." (see ShortenText).
    void SetText(const QString& value);
    // Whether the window was closed before the bar reached its maximum.
    bool Cancelled() const { return m_cancelled; }
    // The form the window keeps disabled (null when it had none or it was freed).
    TCustomForm* OwnerForm() const { return m_ownerForm; }

    // The handlers the form file names.
    void SkinFormCreate(TObject* sender);
    void SkinFormClose(TObject* sender, TCloseAction& action);
    void btnCancelClick(TObject* sender);

    TKQLabel* lblTips = nullptr;
    TKQProgressBar* pbProgress = nullptr;
    TKQButton* btnCancel = nullptr;

private:
    QPointer<TCustomForm> m_ownerForm;
    bool m_cancelled = false;
};

// `text` as it fits into `limit` pixels by `measure`: whole when it fits, else cut at its end
// (never inside a surrogate pair) until the rest and "..." fit, followed by "...".
QString ShortenText(const QString& text, int limit,
                    const std::function<int(const QString&)>& measure);

// Makes the progress window on first use (owned by `owner`, or by the application without one),
// sets its tip line to `text` unless that is empty, shows it without a modal loop and paints it
// at once. Answers the window.
TfrmProcess* ShowProcess(TCustomForm* owner, const QString& text);
// Closes the window when it shows, frees it and forgets it; nothing without one.
void HideProcess();
// The progress window, or null.
TfrmProcess* ProcessWindow();

// Shows the progress window for the guard's life and hides it when the guard ends, also when an
// exception ends it.
class TProcessGuard {
public:
    TProcessGuard(TCustomForm* owner, const QString& text);
    ~TProcessGuard();
    TProcessGuard(const TProcessGuard&) = delete;
    TProcessGuard& operator=(const TProcessGuard&) = delete;

    // The window; null once something else freed it.
    TfrmProcess* Window() const { return m_window; }
    TfrmProcess* operator->() const { return m_window; }

private:
    QPointer<TfrmProcess> m_window;
};
