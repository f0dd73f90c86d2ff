/*
 * Shows the message boxes of the update, with a translated caption that follows from the icon in
 * the flags. UpdateMessageBoxModal also picks an owner and gives the focus back afterwards.
 */
#include "update/UpdateMessages.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Forms.h"

namespace {

// Cuts the button bits away: MB_YESNO | MB_ICONQUESTION is 0x24, and masked it is 0x20, which
// matches the question case.
constexpr UINT kIconBits = 0xF0;

}  // namespace

QString UpdateMessageCaption(UINT flags) {
    switch (flags & kIconBits) {
        case MB_ICONWARNING:
            return GetLangTextDef(QStringLiteral("INF_UpdateCaptionWarning"),
                                  QStringLiteral("Warning"));
        case MB_ICONERROR:
            return GetLangTextDef(QStringLiteral("INF_UpdateCaptionError"),
                                  QStringLiteral("Error"));
        case MB_ICONQUESTION:
            return GetLangTextDef(QStringLiteral("INF_UpdateCaptionConfirm"),
                                  QStringLiteral("Confirm"));
        // Also taken when the flags name no icon.
        default:
            return GetLangTextDef(QStringLiteral("INF_UpdateCaptionInformation"),
                                  QStringLiteral("Information"));
    }
}

int UpdateMessageBox(TWinControl* owner, const QString& text, UINT flags) {
    return ShowMessageBoxOverOwner(owner ? owner->Handle() : nullptr, text,
                                   UpdateMessageCaption(flags), flags);
}

int UpdateMessageBoxModal(const QString& text, UINT flags) {
    TCustomForm* owner = Screen->ActiveForm();
    // A hidden active form cannot carry the box, so the main form takes over.
    if (!owner || !owner->Showing()) owner = Application->MainForm();
    // Noted before the box takes the focus. The guarded pointer turns null if the widget is
    // destroyed while the box is open.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const int result = UpdateMessageBox(owner, text, flags);
    if (focus) focus->setFocus();
    return result;
}
