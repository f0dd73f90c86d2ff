/*
 * Gives dialogs their common set-up, key handling and closing. Enter becomes a click on btnOk, and
 * btnOkClick goes through the virtual DoOK, so an override can withhold the result. Cancelling
 * sets mrCancel directly, with no hook in between.
 */
#include "kqcontrols/KQBaseDialog.h"

#include <exception>

#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmBase, PUBLISHED_FIELD(btnOk), PUBLISHED_FIELD(btnCancel));
PUBLISH_HANDLERS(TfrmBase, PUBLISHED_HANDLER(SkinFormCreate), PUBLISHED_HANDLER(SkinFormDestroy),
                 PUBLISHED_HANDLER(SkinFormHelp), PUBLISHED_HANDLER(SkinFormShortCut),
                 PUBLISHED_HANDLER(SkinFormShow), PUBLISHED_HANDLER(btnOkClick),
                 PUBLISHED_HANDLER(btnCancelClick));

TWinControl* FocusedControlOf(TCustomForm* form) {
    TWinControl* focused = FindFocusedControl();
    return focused && GetParentForm(focused) == form ? focused : form->ActiveControl();
}

bool IsEditableMemo(TControl* control) {
    auto* memo = dynamic_cast<TMemo*>(control);
    return memo && !memo->ReadOnly();
}

TfrmBase::TfrmBase(TComponent* owner) : TSkinForm(owner) {
    RegisterControlClasses();
}

TfrmBase::~TfrmBase() {
    try {
        // An exception leaving a destructor would end the program, so a failing handler is
        // reported here and destruction goes on.
        DoDestroy();
    } catch (...) {
        ApplicationHandleException(this, std::current_exception());
    }
    // Cleared so that the base destructors cannot call a handler of this class once its part of
    // the object is gone.
    OnDestroy = {};
}

void TfrmBase::InitDialog() {}

void TfrmBase::DoOK() {
    SetModalResult(mrOk);
}

void TfrmBase::InitControls() {}

void TfrmBase::SkinFormCreate(TObject*) {
    SetDoubleBuffered(true);
    MakeLabelsTransparent(this);
    TranslateForm(this);
    InitControls();
    // Runs after InitControls, so radio buttons that an override creates there with this form as
    // owner are hooked too; any OnEnter they already had is replaced.
    for (std::int32_t i = 0; i < ComponentCount(); ++i) {
        if (auto* radio = dynamic_cast<TKQRadioButton*>(Components(i)))
            radio->OnEnter = TNotifyEvent(this, &TfrmBase::RadioButtonEnter);
    }
}

void TfrmBase::SkinFormDestroy(TObject*) {}

bool TfrmBase::SkinFormHelp(WORD, std::intptr_t, bool& callHelp) {
    callHelp = false;
    return false;
}

void TfrmBase::SkinFormShortCut(TMessage& message, bool& handled) {
    if (message.WParam == VK_RETURN) {
        // Returning without setting handled leaves Enter to its normal processing.
        if (!btnOk || !btnOk->Visible() || !btnOk->Enabled()) return;
        if (IsEditableMemo(FocusedControlOf(this))) return;
        btnOk->Click();
        handled = true;
    } else if (message.WParam == VK_ESCAPE && (FormState() & fsModal)) {
        SetModalResult(mrCancel);
        handled = true;
    }
}

void TfrmBase::SkinFormShow(TObject*) {
    // Posted rather than sent, so the handler runs from the message loop after this show event has
    // returned.
    PostMessage(Handle(), WM_AFTERSHOW, 0, 0);
}

void TfrmBase::btnOkClick(TObject*) {
    DoOK();
}

void TfrmBase::btnCancelClick(TObject*) {
    SetModalResult(mrCancel);
}

void TfrmBase::WMSysCommand(TMessage& message) {
    // The low four bits can carry extra data, so they are masked off: 0xF022 still compares as
    // 0xF020, SC_MINIMIZE.
    if ((message.WParam & 0xFFF0) == SC_MINIMIZE) {
        Application->Minimize();
        message.Result = 0;
        return;
    }
    TSkinForm::Dispatch(message);
}

void TfrmBase::RadioButtonEnter(TObject* sender) {
    auto* radio = dynamic_cast<TKQRadioButton*>(sender);
    if (radio && !radio->Checked()) radio->Click();
}
