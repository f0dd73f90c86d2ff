// The program's message box: one skinned modal dialog (TfrmMsgBox) in place of the system's,
// driven by the system's message-box flag word so that callers keep its call shape and result
// codes. Bits 0-3 of the flags choose the buttons (MB_OK, MB_OKCANCEL, MB_YESNOCANCEL, MB_YESNO,
// MB_RETRYCANCEL; any other set shows Yes and No), bits 4-7 the icon (Skin/Default/Error.png,
// Question.png, Warning.png, else Information.png in the program folder), bits 8-11 the default
// button. Button captions come from the language file (INF_BtnOK, INF_BtnCancel, INF_BtnYes,
// INF_BtnNo, INF_BtnRetry).
//
// The box sizes itself to its message: a message wider than half the primary screen wraps at
// words, and one that still does not fit (a word too long for the width) is cut into pieces, one
// per line. It can carry a hyperlink line and a "do not show again" check box, unticked at first
// (one answer must not silence every later question unless the user asks for it); NoShow answers
// true when the user ticked the box and the answer is OK or Yes. With the Yes/No set every answer
// but Yes comes back as IDNO.
//
// Its system menu offers only Move and Close.
//
// Keys: the default button has the focus when the box shows; Enter clicks the focused button,
// else the default one; Esc answers Cancel (the Cancel button of Yes/No/Cancel, and also a plain
// OK box), else clicks the second button when it shows. The box is placed in the middle of the
// screen's work area, or, when asked (ShowMessageBoxOverOwner), centred over its owner window.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQImage.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinForm.h"
#include "vcl/Application.h"

// The flags and answers beside the ones Application.h has.
inline constexpr UINT MB_YESNOCANCEL = 0x03;
inline constexpr UINT MB_RETRYCANCEL = 0x05;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr int IDRETRY = 4;

// The box's smallest client width.
inline constexpr int kMessageBoxMinWidth = 245;

class TfrmMsgBox : public TSkinForm {
    Q_OBJECT
public:
    explicit TfrmMsgBox(TComponent* owner);

    // Fills the box from the flags, sizes it and shows it modally; answers the result code.
    int Run();
    // The button the default-button bits of Flags choose (the first when that one is hidden).
    TKQButton* DefaultButton() const;

    QString CaptionText;
    QString MessageText;
    HWND OwnerWindow = nullptr;
    UINT Flags = MB_OK;
    // Centred over OwnerWindow (the active form's monitor without one) instead of the screen.
    bool OverOwner = false;

    // The handlers the form file names.
    void SkinFormCreate(TObject* sender);
    void FormShortCut(TMessage& message, bool& handled);
    void FormShow(TObject* sender);
    void btnAClick(TObject* sender);
    void btnBClick(TObject* sender);
    void btnCClick(TObject* sender);

    TKQLabel* lblText = nullptr;
    TKQLabel* lblURL = nullptr;
    TKQImage* imgIcon = nullptr;
    TKQButton* btnA = nullptr;
    TKQButton* btnB = nullptr;
    TKQButton* btnC = nullptr;
    TKQCheckBox* cbNoShow = nullptr;

protected:
    // The system menu, when it is first made, keeps only Move and Close.
    bool event(QEvent* event) override;

private:
    int ButtonSet() const { return int(Flags & 0x0F); }
    void SetUpButtons();
    void LoadIcon();
    void LayOut();
    void FitText(int limit);
    // The text's extent in the form's font.
    SIZE TextExtent(const QString& text);
};

// The icon file (relative to the program folder) for the icon bits of `flags`.
QString MessageBoxIconFile(UINT flags);

// Cuts `text` into successive pieces of one length: the largest number of UTF-16 units whose
// first piece measures at most `limit` (by `measure`), at least one character; a cut that would
// split a surrogate pair ends its piece before the pair.
QStringList CutIntoPieces(const QString& text, int limit,
                          const std::function<int(const QString&)>& measure);

// Answers for the next boxes, for tests and scripted runs: while answers are queued, each box
// takes the next one and returns it without showing (a "do not show again" box counts as left
// unticked, as it shows), and is recorded with its text, caption and flags. Boxes without a queued
// answer show as usual and are not recorded.
struct TAnsweredMessageBox {
    QString Text;
    QString Caption;
    UINT Flags = 0;
    int Result = 0;
};
void QueueMessageBoxAnswer(int result);
// Drops the queued answers and the record.
void ClearMessageBoxAnswers();
const QList<TAnsweredMessageBox>& AnsweredMessageBoxes();

int ShowMessageBox(HWND owner, const QString& text, const QString& caption, UINT flags);
int ShowAppMessageBox(HWND owner, const QString& text, UINT flags);
// The box centred over its owner window, kept inside the work area.
int ShowMessageBoxOverOwner(HWND owner, const QString& text, const QString& caption, UINT flags);
int ShowMessageBoxNoShow(HWND owner, const QString& text, const QString& caption, UINT flags,
                         bool& noShow);
int ShowAppMessageBoxNoShow(HWND owner, const QString& text, UINT flags, bool& noShow);
int ShowMessageBoxLink(HWND owner, const QString& text, const QString& caption,
                       const QString& linkAddress, const QString& linkText, UINT flags);
int ShowAppMessageBoxLink(HWND owner, const QString& text, const QString& linkAddress,
                          const QString& linkText, UINT flags);
int ShowMessageBoxLinkNoShow(HWND owner, const QString& text, const QString& caption,
                             const QString& linkAddress, const QString& linkText, UINT flags,
                             bool& noShow);
int ShowAppMessageBoxLinkNoShow(HWND owner, const QString& text, const QString& linkAddress,
                                const QString& linkText, UINT flags, bool& noShow);
