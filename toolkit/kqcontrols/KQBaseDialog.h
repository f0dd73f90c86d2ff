// TfrmBase: the base of the program's modal dialogs. Its built-in layout (TfrmBase.xfm) gives a
// skinned single-border dialog with an OK and a Cancel button at the bottom right; a concrete
// dialog adds its own form file level and overrides the three hooks.
//
// Life of a dialog: the caller makes it (CreateSkinned reads its form files), its OnCreate
// handler makes it double-buffered, makes its labels transparent, translates it, runs
// InitControls and lets a radio button that gets the focus while unchecked check itself; the
// caller (or the dialog's show routine) runs InitDialog and shows it modally; on show the dialog
// posts WM_AFTERSHOW to itself (work that needs the window on screen goes in its handler); OK
// runs DoOK (here: the OK result), Cancel, Esc and the close button give Cancel.
//
// Keys: Enter clicks btnOk while it is visible and enabled, unless the focus is in an editable
// memo (which keeps Enter for its line breaks); Esc on a modal dialog gives Cancel; F1 does
// nothing. Minimizing the dialog minimizes the whole application.
#pragma once

#include <cstdint>

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQSkinForm.h"

// Posted by a dialog to itself when it is shown (a window message, family mfWindow; no
// parameters).
inline constexpr UINT WM_AFTERSHOW = 1726;

class TfrmBase : public TSkinForm {
    Q_OBJECT
public:
    explicit TfrmBase(TComponent* owner);
    // Runs OnDestroy while the dialog is still whole (its handler is a method of this class),
    // instead of the platform form's destructor.
    ~TfrmBase() override;

    // Hooks for the concrete dialogs, in this order.
    // Fills the dialog after creation, before it shows; empty here.
    virtual void InitDialog();
    // The OK action: here the OK result; dialogs validate and store, and set the result.
    virtual void DoOK();
    // Run by the create handler after translation; empty here.
    virtual void InitControls();

    // The handlers the form file names.
    void SkinFormCreate(TObject* sender);
    void SkinFormDestroy(TObject* sender);
    bool SkinFormHelp(WORD command, std::intptr_t data, bool& callHelp);
    void SkinFormShortCut(TMessage& message, bool& handled);
    void SkinFormShow(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);

    TKQButton* btnOk = nullptr;
    TKQButton* btnCancel = nullptr;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SYSCOMMAND, mfWindow, WMSysCommand)
    END_MESSAGE_MAP(TSkinForm)

private:
    void WMSysCommand(TMessage& message);
    // A radio button that gets the focus while unchecked checks itself.
    void RadioButtonEnter(TObject* sender);
};

// The control of `form` that has the keyboard focus; the form's ActiveControl when the focus is
// not on the form.
TWinControl* FocusedControlOf(TCustomForm* form);
// Whether `control` is a memo that takes Enter as a line break (an editable one).
bool IsEditableMemo(TControl* control);
