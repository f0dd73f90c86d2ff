/*
 * Lets the burner ask its questions in message boxes. BindBurnerPrompt installs a function that
 * translates the key, picks an owner window, shows the box and maps its result back to the
 * burner's own answers.
 */
#include "shell/BurnerPrompt.h"

#include "core/Global.h"
#include "kqcontrols/KQMessageBox.h"
#include "shell/MainForm.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"

UINT BurnPromptFlags(TBurnPromptButtons buttons, TBurnPromptIcon icon) {
    const UINT buttonBits = buttons == TBurnPromptButtons::YesNo ? MB_YESNO : MB_RETRYCANCEL;
    // An icon that is neither Exclamation nor Question keeps the information sign.
    UINT iconBits = MB_ICONINFORMATION;
    if (icon == TBurnPromptIcon::Exclamation) iconBits = MB_ICONWARNING;
    if (icon == TBurnPromptIcon::Question) iconBits = MB_ICONQUESTION;
    return buttonBits | iconBits;
}

// Whatever is not IDYES or IDRETRY counts as the refusal, so a result of 0 gives No or Cancel.
TBurnPromptAnswer BurnPromptAnswer(TBurnPromptButtons buttons, int result) {
    if (buttons == TBurnPromptButtons::YesNo)
        return result == IDYES ? TBurnPromptAnswer::Yes : TBurnPromptAnswer::No;
    return result == IDRETRY ? TBurnPromptAnswer::Retry : TBurnPromptAnswer::Cancel;
}

// Tries the given window, then the active window while a modal form is open, so that the box lies
// over that form, and last the main form. The result may be null.
HWND BurnPromptOwner(HWND ownerWindow) {
    if (IsWindow(ownerWindow)) return ownerWindow;
    if (AnyModalFormOpen()) {
        if (const HWND active = GetActiveWindow()) return active;
    }
    TCustomForm* mainForm = Application->MainForm();
    return mainForm ? mainForm->Handle() : nullptr;
}

TBurnPrompt MessageBoxPrompt(const TJQBurner& burner, TMessageBoxFunction box) {
    // The burner is captured by reference, so it must outlive the prompt; its OwnerWindow is read
    // afresh for each question.
    return [&burner, box = std::move(box)](const QString& key, TBurnPromptButtons buttons,
                                           TBurnPromptIcon icon) {
        const QString text = Translate(key);
        // A key without a translation is shown itself rather than an empty box.
        const int result = box(BurnPromptOwner(burner.OwnerWindow), text.isEmpty() ? key : text,
                               BurnPromptFlags(buttons, icon));
        return BurnPromptAnswer(buttons, result);
    };
}

void BindBurnerPrompt(TJQBurner& burner) {
    burner.Prompt = MessageBoxPrompt(burner, ShowAppMessageBox);
}
