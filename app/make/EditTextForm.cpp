/*
 * Lets the user type the texts of one clip's caption in a balloon with an edit line per title.
 * ShowTextEditor makes the form, Setup fills and places it, and from then on beTextChange writes a
 * change straight into the title and refreshes what shows it, so closing has nothing to commit or
 * roll back. A line's place in m_lines, its tag and its title index are the same number, and the
 * handlers rely on that. Hiding drops the extra lines and the borrowed clip, player and board
 * pointers, and deactivation releases the form.
 */
#include "make/EditTextForm.h"

#include <QPointer>
#include <QTimer>
#include <utility>

#include "core/Global.h"
#include "core/KQClip.h"
#include "core/StallWatch.h"
#include "enginor/EngineInterfaces.h"
#include "hubrix/Hubrix.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/MakeRules.h"
#include "make/QuelBoard.h"
#include "player/PlayerFrame.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

PUBLISH_FIELDS(TfrmEditText, PUBLISHED_FIELD(pnlEditText), PUBLISHED_FIELD(lblText),
               PUBLISHED_FIELD(beText), PUBLISHED_FIELD(lblCharCount), PUBLISHED_FIELD(btnOk));
PUBLISH_HANDLERS(TfrmEditText, PUBLISHED_HANDLER(FormCreate), PUBLISHED_HANDLER(FormShortCut),
                 PUBLISHED_HANDLER(FormHide), PUBLISHED_HANDLER(FormDeactivate),
                 PUBLISHED_HANDLER(beTextChange), PUBLISHED_HANDLER(beTextEnter),
                 PUBLISHED_HANDLER(beTextButtonClick), PUBLISHED_HANDLER(btnOkClick));

namespace {

// The edit line starts this far right of its label and ends this far from the right edge.
constexpr int kLabelGap = 6;
constexpr int kRightMargin = 10;

}  // namespace

TfrmEditText::TfrmEditText(TComponent* owner) : TSkinForm(owner) {
    RegisterControlClasses();
}

TfrmEditText::~TfrmEditText() = default;

void TfrmEditText::FormCreate(TObject*) {
    TranslateForm(this);
    m_lines.push_back({lblText, beText});
    beText->SetTag(0);
}

// AddLine only appends, so m_lines must hold just the first line on entry: FormCreate leaves it
// so, and FreeExtraLines brings it back to that.
void TfrmEditText::Setup(TfraPlayer* player, TKQClip* clip, TQuelBoard* board, int limit, int x,
                         int y) {
    m_player = player;
    m_clip = clip;
    m_board = board;
    m_limit = limit;
    TCaptionClip* caption = clip ? clip->CaptionPart() : nullptr;
    const int count = caption ? caption->GetTitleCount() : 0;
    const QString text = Translate(QStringLiteral("INF_Text"));
    // A single title gets the bare word and a colon; with several the first is numbered 1, and
    // AddLine goes on with 2.
    lblText->SetCaption(count > 1 ? text + QStringLiteral(" 1:") : text + u':');
    // Placed after the caption is set, since the label's width decides where the edit begins. A
    // label at 10 that is 40 wide puts the edit at 56; in a client width of 300 it is then 234
    // wide and ends at 290.
    beText->SetLeft(lblText->Left() + lblText->Width() + kLabelGap);
    beText->SetWidth(ClientWidth() - kRightMargin - beText->Left());
    beText->SetMaxLength(limit);
    {
        // The lines show the titles as they are: nothing is written back while they fill.
        const TNotifyEvent change = std::exchange(beText->OnChange, TNotifyEvent());
        beText->SetText(count > 0 ? caption->GetTitle(0)->GetText() : QString());
        beText->OnChange = change;
    }
    SetHeight(count > 1 ? count * kLineStep + kExtraHeight : kSingleLineHeight);
    // AddLine copies position, size and handlers from beText, so it has to run after beText is
    // placed and has its OnChange back.
    for (int index = 1; index < count; ++index) AddLine(index);
    // Called by hand so that the count and the selection are right for the first line without
    // waiting for a focus event.
    beTextEnter(beText);
    // The mask is cut from the client size, so it comes after the height for all lines is set.
    UpdateFormRegion(true);
    // The one-pixel rectangle at the anchor point picks the work area the balloon is placed in.
    const QPoint at = TextEditorPosition(QPoint(x, y), QSize(Width(), Height()),
                                         clip && clip->GetGroupType() == GROUP_REPLACEABLE,
                                         Screen->WorkAreaOf(TRect{x, y, x + 1, y + 1}));
    SetBounds(at.x(), at.y(), Width(), Height());
}

// The index counts from 0 and the label from 1: index 2 reads 3 and sits two line steps below the
// first line. m_clip must have a caption part with a title at that index, which Setup's loop over
// the title count ensures.
void TfrmEditText::AddLine(int index) {
    TCaptionClip* caption = m_clip->CaptionPart();
    auto* label = new TKQLabel(this);
    label->SetParent(pnlEditText);
    label->Font()->Assign(lblText->Font());
    label->SetTransparent(true);
    label->SetCaption(Translate(QStringLiteral("INF_Text")) + u' ' + QString::number(index + 1) +
                      u':');
    label->SetLeft(lblText->Left());
    label->SetTop(lblText->Top() + kLineStep * index);
    auto* edit = new TKQButtonEdit(this);
    edit->SetParent(pnlEditText);
    edit->SetSkinName(beText->SkinName());
    edit->Font()->Assign(beText->Font());
    edit->SetButtonWidth(beText->ButtonWidth());
    edit->SetBounds(beText->Left(), beText->Top() + kLineStep * index, beText->Width(),
                    beText->Height());
    edit->SetMaxLength(m_limit);
    edit->SetTabOrder(index);
    edit->SetTag(index);
    edit->SetText(caption->GetTitle(index)->GetText());
    // Hooked up only after SetText, so filling the line does not write the title back or refresh
    // the clip.
    edit->OnChange = beText->OnChange;
    edit->OnEnter = beText->OnEnter;
    edit->OnButtonClick = beText->OnButtonClick;
    m_lines.push_back({label, edit});
}

void TfrmEditText::UpdateFormRegion(bool redraw) {
    setMask(MakeTextEditorRegion(ClientWidth(), ClientHeight()));
    if (redraw) Invalidate();
}

// An index outside the lines gives null rather than a failure.
TKQButtonEdit* TfrmEditText::Line(int index) const {
    return index >= 0 && index < LineCount() ? m_lines[std::size_t(index)].Edit : nullptr;
}

TKQLabel* TfrmEditText::LineLabel(int index) const {
    return index >= 0 && index < LineCount() ? m_lines[std::size_t(index)].Label : nullptr;
}

void TfrmEditText::FreeExtraLines() {
    // A key or click of an extra line may be what hides the balloon: the lines go once that
    // event is done (from the event loop; a queued call on the main thread would run at once).
    while (m_lines.size() > 1) {
        const TLine line = m_lines.back();
        m_lines.pop_back();
        line.Label->SetVisible(false);
        line.Edit->SetVisible(false);
        // The line lives on until the event loop runs, so its handler is taken off now and a late
        // change cannot reach the caption.
        line.Edit->OnChange = {};
        // With the form as context the call is dropped if the form goes first, and the QPointers
        // read null for a control already deleted, so neither is deleted twice.
        QTimer::singleShot(
            0, this,
            [label = QPointer<TKQLabel>(line.Label), edit = QPointer<TKQButtonEdit>(line.Edit)] {
                delete label.data();
                delete edit.data();
            });
    }
}

void TfrmEditText::ShowCount(const TKQButtonEdit* edit) {
    lblCharCount->SetCaption(
        Format(Translate(QStringLiteral("INF_CharCount")), {int(edit->Text().size()), m_limit}));
}

// The title is written first, because the refreshes after it draw from the caption. An index with
// no title is skipped, but the count is still shown.
void TfrmEditText::beTextChange(TObject* sender) {
    const TStallScope stall("type caption");
    auto* edit = dynamic_cast<TKQButtonEdit*>(sender);
    if (!edit) return;
    TCaptionClip* caption = m_clip ? m_clip->CaptionPart() : nullptr;
    const int index = edit->Tag();
    if (caption && index >= 0 && index < caption->GetTitleCount())
        caption->GetTitle(index)->SetText(edit->Text());
    ShowCount(edit);
    // Only a picture clip is refreshed itself here; the thumbnail, storyboard and preview follow
    // for other kinds too.
    if (m_clip && m_clip->GetMediaType() == CLIP_PICTURE) m_clip->RefreshClip();
    // The cell's picture shows the titles too (a caption cell's, a picture's drawn into it).
    if (m_clip) m_clip->RefreshThumbnail();
    if (m_board) m_board->Repaint();
    if (m_player && m_player->MediaPlayer()) m_player->MediaPlayer()->RefreshFrame();
}

void TfrmEditText::beTextEnter(TObject* sender) {
    auto* edit = dynamic_cast<TKQButtonEdit*>(sender);
    if (!edit) return;
    ShowCount(edit);
    edit->SelectAll();
}

// Clearing goes through SetText with OnChange in place, so the emptied title takes the same path
// as typed text.
void TfrmEditText::beTextButtonClick(TObject* sender) {
    if (auto* edit = dynamic_cast<TKQButtonEdit*>(sender)) edit->SetText(QString());
}

void TfrmEditText::btnOkClick(TObject*) {
    Hide();
}

// Return and Escape do the same thing, since the text is already in the caption. Other keys leave
// handled untouched and go on to the edit.
void TfrmEditText::FormShortCut(TMessage& message, bool& handled) {
    if (message.WParam != VK_RETURN && message.WParam != VK_ESCAPE) return;
    Hide();
    handled = true;
}

void TfrmEditText::FormHide(TObject*) {
    FreeExtraLines();
    // The clips may go once the balloon is hidden (a storyboard rebuild closes it first).
    m_clip = nullptr;
    m_player = nullptr;
    m_board = nullptr;
}

// Release instead of delete: the form is still inside its own event here, and the VCL rule is that
// Release lets pending handlers finish before the form is freed.
void TfrmEditText::FormDeactivate(TObject*) {
    Release();
}

// A clip without a caption part or without titles opens nothing. The editor is filled and placed
// before Show, and no pointer to it is kept here, as it releases itself on deactivation.
void ShowTextEditor(TfraPlayer* player, TKQClip* clip, TQuelBoard* board, int limit, int x, int y) {
    TCaptionClip* caption = clip ? clip->CaptionPart() : nullptr;
    if (!caption || caption->GetTitleCount() < 1) return;
    auto* editor = CreateSkinned<TfrmEditText>(Application);
    editor->Setup(player, clip, board, limit, x, y);
    editor->Show();
    editor->BringToFront();
}
