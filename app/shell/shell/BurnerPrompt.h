// The disc burner's questions as the program asks them: the skinned message box with the
// application's title, the text of the question's key in the current language (the key itself
// when no language has it), the question's buttons and icon as the box's flags, and the owner the
// burner's boxes have: its OwnerWindow when that is a window, otherwise the active window while a
// modal window is up, otherwise the main window. The start-up binds the process-wide burner's
// Prompt here.
#pragma once

#include <QString>
#include <functional>

#include "output/Burner.h"
#include "vcl/Handles.h"

// A message box: (owner, text, flags) -> the button pressed (IDOK, IDCANCEL, IDRETRY, IDYES,
// IDNO).
using TMessageBoxFunction = std::function<int(HWND owner, const QString& text, UINT flags)>;

// The box flags of a question: its buttons in the low four bits, its icon in bits 4 to 7.
UINT BurnPromptFlags(TBurnPromptButtons buttons, TBurnPromptIcon icon);
// The answer of the button the box answered. A Retry and Cancel box answers Retry only for
// IDRETRY, a Yes and No box Yes only for IDYES; anything else (the box closed) is Cancel or No.
TBurnPromptAnswer BurnPromptAnswer(TBurnPromptButtons buttons, int result);
// The owner of the burner's boxes for its OwnerWindow.
HWND BurnPromptOwner(HWND ownerWindow);
// A prompt for `burner` that asks through `box`; the owner is chosen when each question is asked.
// The burner must outlive the prompt (it is the burner's own Prompt).
TBurnPrompt MessageBoxPrompt(const TJQBurner& burner, TMessageBoxFunction box);
// Binds the burner's Prompt to the skinned message box (ShowAppMessageBox).
void BindBurnerPrompt(TJQBurner& burner);
