/*
 * Shows a list of error texts as one numbered text in a modal dialog, under a heading and with an
 * optional support link. ShowErrorList creates the dialog, hands it the texts and caption key, and
 * calls InitDialog before showing it. The link's address comes from a provider function set
 * beforehand and shared by all dialogs.
 */
#include "kqcontrols/KQErrorInfo.h"

#include <memory>
#include <utility>

#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmErrorInfo, PUBLISHED_FIELD(lblErrorInfo), PUBLISHED_FIELD(lblURL),
               PUBLISHED_FIELD(meoErrorInfo));

namespace {

// The heading's margin on the right, and the gap between the heading and the memo.
constexpr int kHeadingRightMargin = 18;
constexpr int kMemoGap = 6;

std::function<QString()>& SupportPageProvider() {
    static std::function<QString()> provider;
    return provider;
}

// Blanks and line breaks: every character up to the space, as the platform's Trim takes them.
bool IsBlank(QChar character) {
    return character.unicode() <= u' ';
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.mid(first, last - first);
}

}  // namespace

QString NumberedErrorText(const QStringList& texts) {
    QString text;
    // The text is inserted after the number, so a "%1" inside it stays as written. Two texts "a"
    // and "b" give "1. a", a line break and "2. b"; the last break is trimmed, and an empty list
    // gives an empty text.
    for (qsizetype i = 0; i < texts.size(); ++i)
        text += QStringLiteral("%1. %2\r\n").arg(i + 1).arg(texts[i]);
    return TrimBlanks(text);
}

TfrmErrorInfo::TfrmErrorInfo(TComponent* owner) : TfrmBase(owner) {
    RegisterKQMemo();
}

void TfrmErrorInfo::InitDialog() {
    // With no provider the address is empty and the link is hidden.
    const QString address = SupportPageProvider() ? SupportPageProvider()() : QString();
    lblURL->SetHyperLink(address);
    lblURL->SetVisible(!address.isEmpty());
    lblErrorInfo->SetCaption(GetLangText(CaptionKey));
    meoErrorInfo->SetText(NumberedErrorText(Texts));

    if (ClientWidth() < lblErrorInfo->Width() + kHeadingRightMargin)
        SetClientWidth(lblErrorInfo->Width() + kHeadingRightMargin);
    const int memoTop = lblErrorInfo->Top() + lblErrorInfo->Height() + kMemoGap;
    // The memo moves down only if the heading reaches it, and its bottom edge stays put. A heading
    // at 12 and 40 high puts the limit at 58, so a memo at 50 moves by 8 and loses 8 in height.
    if (meoErrorInfo->Top() < memoTop) {
        const int shift = memoTop - meoErrorInfo->Top();
        meoErrorInfo->SetBounds(meoErrorInfo->Left(), memoTop, meoErrorInfo->Width(),
                                meoErrorInfo->Height() - shift);
    }
}

bool ShowErrorList(const QStringList& texts, const QString& captionKey) {
    std::unique_ptr<TfrmErrorInfo> dialog(CreateSkinned<TfrmErrorInfo>(Application));
    dialog->Texts = texts;
    dialog->CaptionKey = captionKey;
    dialog->InitDialog();
    return dialog->ShowModal() == mrOk;
}

void SetSupportPageProvider(std::function<QString()> provider) {
    SupportPageProvider() = std::move(provider);
}
