/*
 * Shows the modal About box, from ShowAboutDialog, which creates the form and waits for its modal
 * result, to the links that open in the browser. FormCreate sets the font, translates, fills in
 * the texts and only then stacks the links, since each is placed from the bounds of the label
 * above it. Return, Escape and the close handler all end the dialog with mrOk.
 */
#include "shell/AboutForm.h"

#include <memory>

#include "core/App.h"
#include "core/Global.h"
#include "core/LinkMgr.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

PUBLISH_FIELDS(TfrmAbout, PUBLISHED_FIELD(imgAbout), PUBLISHED_FIELD(lblVersion),
               PUBLISHED_FIELD(lblDesc), PUBLISHED_FIELD(lblMore), PUBLISHED_FIELD(lblHomePage),
               PUBLISHED_FIELD(lblProduct), PUBLISHED_FIELD(lblCopyright));
PUBLISH_HANDLERS(TfrmAbout, PUBLISHED_HANDLER(FormCreate), PUBLISHED_HANDLER(FormShortCut),
                 PUBLISHED_HANDLER(CloseClick), PUBLISHED_HANDLER(LinkClick));

namespace {

// The description's font height for Japanese, whose glyphs need more than the default.
constexpr int kJapaneseDescHeight = -11;

// False when no language is current, so the description then keeps its default font height.
bool CurrentLanguageIs(const QString& id) {
    const TLanguageItem* current = LanguageMgr()->Current();
    return current && SameText(current->Id(), id);
}

// Moves `control` to `gap` pixels below `above`.
void PlaceBelow(TControl* control, const TControl* above, int gap) {
    // For example, a label at 40 with a height of 26 and a gap of 8 puts the control at 74.
    control->SetTop(above->Top() + above->Height() + gap);
}

}  // namespace

TfrmAbout::TfrmAbout(TComponent* owner) : TSkinForm(owner) {
    RegisterControlClasses();
}

void TfrmAbout::FormCreate(TObject*) {
    if (CurrentLanguageIs(QStringLiteral("JPN"))) lblDesc->Font()->SetHeight(kJapaneseDescHeight);
    TranslateForm(this);
    FillTexts();
    PlaceLinks();
}

void TfrmAbout::FillTexts() {
    lblVersion->SetCaption(GetLangText(QStringLiteral("INF_Version")) + App->GetShortVersion());
    lblCopyright->SetCaption(GetLangText(QStringLiteral("INF_CopyRight")));
    lblHomePage->SetHyperLink(GetHomePageUrl());
    lblProduct->SetHyperLink(GetProductPageUrl());
}

void TfrmAbout::PlaceLinks() {
    // The order runs from top to bottom: each later call measures from the label that the call
    // before it has just moved.
    PlaceBelow(lblMore, lblDesc, kAboutMoreGap);
    PlaceBelow(lblHomePage, lblMore, kAboutHomePageGap);
    PlaceBelow(lblProduct, lblHomePage, kAboutProductGap);
}

void TfrmAbout::FormShortCut(TMessage& message, bool& handled) {
    // Other keys leave `handled` as it was, so they go on to their usual handling.
    if (message.WParam != VK_RETURN && message.WParam != VK_ESCAPE) return;
    SetModalResult(mrOk);
    handled = true;
}

void TfrmAbout::CloseClick(TObject*) {
    SetModalResult(mrOk);
}

void TfrmAbout::LinkClick(TObject* sender) {
    // The cast is unchecked, so this handler may be wired to TKQLabel controls only.
    const QString address = static_cast<TKQLabel*>(sender)->HyperLink();
    QString reason;
    if (!OpenUrl(address, reason)) WarnUnopenedAddress(Handle(), address, reason);
}

HRGN TfrmAbout::CreateFormRegion() {
    return CreateRoundRegion(Width(), Height(), 2, 0);
}

bool ShowAboutDialog(TCustomForm* owner) {
    // Without an owner the main form takes its place, and without a main form the application
    // object does.
    TComponent* parent = owner ? static_cast<TComponent*>(owner) : Application->MainForm();
    std::unique_ptr<TfrmAbout> dialog(CreateSkinned<TfrmAbout>(parent ? parent : Application));
    return dialog->ShowModal() == mrOk;
}
