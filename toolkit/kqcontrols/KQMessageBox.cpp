/*
 * Shows a modal message box built from a flag word and returns the answer. The free functions at
 * the end differ only in what they hand to RunMessageBox, which either takes a queued answer
 * without making a form, or creates a TfrmMsgBox, fills its fields and calls Run. Run sets the
 * captions and button visibility first, because LayOut measures the visible controls to size the
 * form and place the buttons. The button handlers then set the modal result that Run hands back.
 * The queue of answers and the record of answered boxes are static lists shared by all callers.
 */
#include "kqcontrols/KQMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <algorithm>
#include <exception>
#include <memory>

#include "journa/Journa.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmMsgBox, PUBLISHED_FIELD(lblText), PUBLISHED_FIELD(lblURL),
               PUBLISHED_FIELD(imgIcon), PUBLISHED_FIELD(btnA), PUBLISHED_FIELD(btnB),
               PUBLISHED_FIELD(btnC), PUBLISHED_FIELD(cbNoShow));
// The form file refers to these handlers by name, so renaming one here means changing the form
// file too.
PUBLISH_HANDLERS(TfrmMsgBox, PUBLISHED_HANDLER(SkinFormCreate), PUBLISHED_HANDLER(FormShortCut),
                 PUBLISHED_HANDLER(FormShow), PUBLISHED_HANDLER(btnAClick),
                 PUBLISHED_HANDLER(btnBClick), PUBLISHED_HANDLER(btnCClick));

namespace {

// Buttons and their results per button set.
bool OkCancelSet(int set) {
    // For these sets the second button means Cancel; 1 and 5 show it, 0 hides it.
    return set == 0 || set == 1 || set == 5;
}

// Must agree with the captions SetUpButtons gives: a set outside 0, 1 and 5, such as 2, is
// labelled Yes and so has to answer IDYES.
int ResultOfA(int set) {
    if (set == 0 || set == 1) return IDOK;
    return set == 5 ? IDRETRY : IDYES;
}

int ResultOfB(int set) {
    return OkCancelSet(set) ? IDCANCEL : IDNO;
}

// The units of the character that starts at `index`: 2 for a surrogate pair, else 1.
int CharUnits(const QString& text, int index) {
    // The bounds test comes first, so a high surrogate that ends the text counts as one unit.
    return index + 1 < text.size() && text[index].isHighSurrogate() &&
                   text[index + 1].isLowSurrogate()
               ? 2
               : 1;
}

}  // namespace

QString MessageBoxIconFile(UINT flags) {
    // The mask drops the button and default-button bits: flags 0x124 give 0x20, the question icon.
    switch (flags & 0xF0) {
        case 0x10:
            return QStringLiteral("Skin/Default/Error.png");
        case 0x20:
            return QStringLiteral("Skin/Default/Question.png");
        case 0x30:
            return QStringLiteral("Skin/Default/Warning.png");
        default:
            return QStringLiteral("Skin/Default/Information.png");
    }
}

QStringList CutIntoPieces(const QString& text, int limit,
                          const std::function<int(const QString&)>& measure) {
    QStringList pieces;
    int length = 0;
    // Grows a prefix of the text one character at a time and stops at the first that measures too
    // wide. The test on length lets the first character through whatever its width, so for
    // non-empty text the length is at least 1 and the cutting loop moves on. Empty text gives an
    // empty list.
    for (int i = 0; i < text.size();) {
        const int next = i + CharUnits(text, i);
        if (length > 0 && measure(text.left(next)) > limit) break;
        length = next;
        i = next;
    }
    for (int start = 0; start < text.size();) {
        int end = std::min<int>(start + length, text.size());
        // With a length of 2, "abc" followed by a surrogate pair is cut as "ab", "c", pair: the
        // second cut would fall inside the pair, so it moves back by one. With a length of 1,
        // moving back would leave an empty piece and an endless loop, so the piece takes the whole
        // pair instead.
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            end = end - 1 > start ? end - 1 : end + 1;
        pieces << text.mid(start, end - start);
        start = end;
    }
    return pieces;
}

TfrmMsgBox::TfrmMsgBox(TComponent* owner) : TSkinForm(owner) {
    RegisterControlClasses();
}

bool TfrmMsgBox::event(QEvent* event) {
    if (event->type() == QEvent::ChildPolished) {
        // Waits for ChildPolished because a child is not yet fully constructed when ChildAdded
        // arrives, and the cast to QMenu would fail then.
        if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child());
            menu && menu == SystemMenu()) {
            // actions() returns a separate list, so removing from the menu does not disturb the
            // loop. An action without command data reads as 0 and is removed too.
            for (QAction* action : menu->actions()) {
                const WPARAM command = WPARAM(action->data().toULongLong());
                if (command != SC_MOVE && command != SC_CLOSE) menu->removeAction(action);
            }
        }
    }
    return TSkinForm::event(event);
}

void TfrmMsgBox::SkinFormCreate(TObject*) {
    TranslateForm(this);
}

// Depends on the buttons' visibility, so it gives the right answer only after SetUpButtons has
// shown and hidden them. For example, MB_YESNO with MB_DEFBUTTON3 picks the hidden btnC and falls
// back to btnA.
TKQButton* TfrmMsgBox::DefaultButton() const {
    TKQButton* chosen = btnA;
    if ((Flags & 0xF00) == MB_DEFBUTTON2) chosen = btnB;
    if ((Flags & 0xF00) == MB_DEFBUTTON3) chosen = btnC;
    return chosen->Visible() ? chosen : btnA;
}

void TfrmMsgBox::FormShortCut(TMessage& message, bool& handled) {
    if (message.WParam == VK_RETURN) {
        TKQButton* target = DefaultButton();
        TWinControl* focused = FocusedControlOf(this);
        for (TKQButton* button : {btnA, btnB, btnC}) {
            if (button->Visible() && focused == button) target = button;
        }
        target->Click();
        handled = true;
    } else if (message.WParam == VK_ESCAPE) {
        // A plain OK box hides btnC, so its handler is called directly. Such a box therefore
        // returns IDCANCEL on Esc, not IDOK.
        if (btnC->Visible() || ButtonSet() == 0) {
            btnCClick(btnC);
        } else if (btnB->Visible()) {
            btnB->Click();
        }
        handled = true;
    }
}

void TfrmMsgBox::FormShow(TObject*) {
    SetActiveControl(DefaultButton());
    BringToFront();
}

void TfrmMsgBox::btnAClick(TObject*) {
    SetModalResult(ResultOfA(ButtonSet()));
}

void TfrmMsgBox::btnBClick(TObject*) {
    SetModalResult(ResultOfB(ButtonSet()));
}

void TfrmMsgBox::btnCClick(TObject*) {
    SetModalResult(IDCANCEL);
}

void TfrmMsgBox::SetUpButtons() {
    const int set = ButtonSet();
    // Visibility is set before anything else because DefaultButton, called at the end, reads it.
    btnC->SetVisible(set == 3);
    btnB->SetVisible(set != 0);
    if (OkCancelSet(set)) {
        btnA->SetCaption(
            GetLangText(set == 5 ? QStringLiteral("INF_BtnRetry") : QStringLiteral("INF_BtnOK")));
        btnB->SetCaption(GetLangText(QStringLiteral("INF_BtnCancel")));
    } else {
        btnA->SetCaption(GetLangText(QStringLiteral("INF_BtnYes")));
        btnB->SetCaption(GetLangText(QStringLiteral("INF_BtnNo")));
    }
    btnC->SetCaption(GetLangText(QStringLiteral("INF_BtnCancel")));
    DefaultButton()->SetDefault(true);
}

void TfrmMsgBox::LoadIcon() {
    QApplication::beep();
    const QString path = QCoreApplication::applicationDirPath() + u'/' + MessageBoxIconFile(Flags);
    // A missing or unreadable icon never stops the message: the box still shows, and a failed load
    // is only traced.
    if (!QFileInfo::exists(path)) return;
    try {
        imgIcon->Picture()->LoadFromFile(path);
    } catch (const std::exception& error) {
        WriteTrace(u"[MsgBox] icon %s not loaded: %s",
                   reinterpret_cast<const char16_t*>(path.utf16()),
                   reinterpret_cast<const char16_t*>(QString::fromUtf8(error.what()).utf16()));
    }
}

// Measures the text as a single line, so cy is the height of one line however many breaks the text
// has; LayOut relies on this to recognise a one-line message. The old font is selected back before
// the DC is deleted, since the form's font must not stay selected in it.
SIZE TfrmMsgBox::TextExtent(const QString& text) {
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, Font()->Handle());
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, reinterpret_cast<const WCHAR*>(text.utf16()), int(text.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size;
}

// A message wider than the limit wraps at words; one that still does not fit is cut by hand
// into pieces that do, one per line.
void TfrmMsgBox::FitText(int limit) {
    if (lblText->Width() <= limit) return;
    lblText->SetWordWrap(true);
    lblText->SetWidth(limit);
    if (lblText->Width() <= limit) return;
    const QStringList pieces = CutIntoPieces(
        lblText->Caption(), limit, [this](const QString& text) { return TextExtent(text).cx; });
    lblText->SetCaption(pieces.join(u'\n') + u'\n');
    lblText->SetWidth(limit);
}

// Works from top to bottom: text, link, check box, then the client size, then the buttons, each
// step using the positions set before it. The text label is moved relative to its current Top, so
// a second call on the same box would shift it again.
void TfrmMsgBox::LayOut() {
    FitText(Screen->Width() / 2);
    if (TextExtent(lblText->Caption()).cy == lblText->Height()) {
        lblText->SetTop(lblText->Top() + 8);
    } else if (lblText->Height() >= imgIcon->Height()) {
        lblText->SetTop(lblText->Top() - 4);
    }
    TControl* last = lblText;
    if (lblURL->Visible()) {
        lblURL->SetTop(lblText->Top() + lblText->Height() + 6);
        last = lblURL;
    }
    if (cbNoShow->Visible()) {
        cbNoShow->SetWidth(TextExtent(cbNoShow->Caption()).cx + 18);
        if (lblURL->Visible()) {
            cbNoShow->SetTop(lblURL->Top() + lblURL->Height() + 18);
        } else {
            // Without a link the check box keeps its designed place unless the text comes too
            // close: a label ending at 60 puts it at 72 or lower.
            cbNoShow->SetTop(std::max(cbNoShow->Top(), lblText->Top() + lblText->Height() + 12));
        }
        last = cbNoShow;
    }

    int width = kMessageBoxMinWidth;
    for (TControl* control : {static_cast<TControl*>(lblText), static_cast<TControl*>(lblURL),
                              static_cast<TControl*>(cbNoShow)}) {
        if (control->Visible()) width = std::max(width, control->Left() + control->Width() + 12);
    }
    int buttons = 0;
    int buttonsWidth = 0;
    for (TKQButton* button : {btnA, btnB, btnC}) {
        if (!button->Visible()) continue;
        // Three buttons 75 wide add up to 75 + 81 + 81 = 237, and the 22 added below makes the
        // form at least 259 wide, above the minimum of 245.
        buttonsWidth += (buttons > 0 ? 6 : 0) + button->Width();
        ++buttons;
    }
    width = std::max(width, buttonsWidth + 22);
    const int height =
        std::max(last->Top() + last->Height() + 6 + 36, imgIcon->Top() + imgIcon->Height() + 45);
    SetClientWidth(width);
    SetClientHeight(height);

    const int w = btnA->Width();
    for (TKQButton* button : {btnB, btnC}) button->SetWidth(w);
    if (buttons == 3) {
        // Centres btnB and sets the others 6 pixels to either side. With w = 75 and width = 259,
        // btnC goes to 173, btnB to 92 and btnA to 11.
        btnC->SetLeft(w + (width - w) / 2 + 6);
        btnB->SetLeft(btnC->Left() - 6 - w);
        btnA->SetLeft(btnB->Left() - 6 - w);
    } else if (buttons == 2) {
        // The 6-pixel gap straddles the middle: for width 245 and w = 75, btnB starts at 125 and
        // btnA at 44.
        btnB->SetLeft(width / 2 + 3);
        btnA->SetLeft(btnB->Left() - 6 - w);
    } else {
        btnA->SetLeft((width - w) / 2);
    }
}

int TfrmMsgBox::Run() {
    SetCaption(CaptionText);
    LoadIcon();
    lblText->SetCaption(MessageText.trimmed());
    SetUpButtons();
    LayOut();
    if (OverOwner) {
        // Centring needs the final size, so it follows LayOut; poDesigned keeps the form's own
        // positioning from replacing it.
        SetPosition(poDesigned);
        CenterWindow(OwnerWindow, Handle());
    }
    if (TWinControl* owner = FindControl(OwnerWindow)) owner->window()->activateWindow();
    const int result = ShowModal();
    // Only set 4 is folded to Yes or No; other sets return the modal result as it is, so IDCANCEL
    // stays distinct for Yes/No/Cancel.
    return ButtonSet() == 4 && result != IDYES ? IDNO : result;
}

namespace {

struct TLink {
    QString Address;
    QString Text;
};

QList<int>& QueuedAnswers() {
    static QList<int> answers;
    return answers;
}

QList<TAnsweredMessageBox>& AnsweredBoxes() {
    static QList<TAnsweredMessageBox> boxes;
    return boxes;
}

// A null link or noShow leaves that line of the box hidden. The value behind noShow is overwritten
// on both paths, so what the caller had in it is lost.
int RunMessageBox(HWND owner, const QString& text, const QString& caption, UINT flags,
                  const TLink* link, bool* noShow, bool overOwner = false) {
    if (!QueuedAnswers().isEmpty()) {
        const int result = QueuedAnswers().takeFirst();
        AnsweredBoxes().append({text, caption, flags, result});
        if (noShow) *noShow = false;
        return result;
    }
    std::unique_ptr<TfrmMsgBox> box(CreateSkinned<TfrmMsgBox>(Application));
    box->CaptionText = caption;
    box->MessageText = text;
    box->OwnerWindow = owner;
    box->Flags = flags;
    box->OverOwner = overOwner;
    if (link) {
        box->lblURL->SetCaption(link->Text);
        box->lblURL->SetHyperLink(link->Address);
        box->lblURL->SetVisible(true);
    }
    if (noShow) box->cbNoShow->SetVisible(true);
    const int result = box->Run();
    // Read while the box still exists, as it is destroyed on return. A ticked box answered with
    // No, Cancel or Retry gives false.
    if (noShow) *noShow = box->cbNoShow->Checked() && (result == IDOK || result == IDYES);
    return result;
}

}  // namespace

// Answers are used first in, first out. The value is not checked against the box's buttons and
// bypasses the folding to IDNO in Run.
void QueueMessageBoxAnswer(int result) {
    QueuedAnswers().append(result);
}

void ClearMessageBoxAnswers() {
    QueuedAnswers().clear();
    AnsweredBoxes().clear();
}

// The reference is to the live list: later answered boxes add to it and ClearMessageBoxAnswers
// empties it, so copy it to keep a snapshot.
const QList<TAnsweredMessageBox>& AnsweredMessageBoxes() {
    return AnsweredBoxes();
}

int ShowMessageBox(HWND owner, const QString& text, const QString& caption, UINT flags) {
    return RunMessageBox(owner, text, caption, flags, nullptr, nullptr);
}

int ShowAppMessageBox(HWND owner, const QString& text, UINT flags) {
    return ShowMessageBox(owner, text, Application->Title(), flags);
}

int ShowMessageBoxOverOwner(HWND owner, const QString& text, const QString& caption, UINT flags) {
    return RunMessageBox(owner, text, caption, flags, nullptr, nullptr, true);
}

int ShowMessageBoxNoShow(HWND owner, const QString& text, const QString& caption, UINT flags,
                         bool& noShow) {
    return RunMessageBox(owner, text, caption, flags, nullptr, &noShow);
}

int ShowAppMessageBoxNoShow(HWND owner, const QString& text, UINT flags, bool& noShow) {
    return ShowMessageBoxNoShow(owner, text, Application->Title(), flags, noShow);
}

int ShowMessageBoxLink(HWND owner, const QString& text, const QString& caption,
                       const QString& linkAddress, const QString& linkText, UINT flags) {
    // The link can live on the stack because RunMessageBox returns only after the modal box has
    // closed.
    const TLink link{linkAddress, linkText};
    return RunMessageBox(owner, text, caption, flags, &link, nullptr);
}

int ShowAppMessageBoxLink(HWND owner, const QString& text, const QString& linkAddress,
                          const QString& linkText, UINT flags) {
    return ShowMessageBoxLink(owner, text, Application->Title(), linkAddress, linkText, flags);
}

int ShowMessageBoxLinkNoShow(HWND owner, const QString& text, const QString& caption,
                             const QString& linkAddress, const QString& linkText, UINT flags,
                             bool& noShow) {
    const TLink link{linkAddress, linkText};
    return RunMessageBox(owner, text, caption, flags, &link, &noShow);
}

int ShowAppMessageBoxLinkNoShow(HWND owner, const QString& text, const QString& linkAddress,
                                const QString& linkText, UINT flags, bool& noShow) {
    return ShowMessageBoxLinkNoShow(owner, text, Application->Title(), linkAddress, linkText, flags,
                                    noShow);
}
