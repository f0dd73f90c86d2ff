/*
 * Runs one shared, non-modal progress window, held in g_process. ShowProcess creates it or reuses
 * it, SkinFormCreate disables the owner form, and closing or destroying the window enables that
 * form again. HideProcess closes and frees the window, and TProcessGuard ties the two calls to a
 * scope.
 */
#include "kqcontrols/KQProcessForm.h"

#include <exception>
#include <memory>

#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Events.h"
#include "vcl/Handles.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmProcess, PUBLISHED_FIELD(lblTips), PUBLISHED_FIELD(pbProgress),
               PUBLISHED_FIELD(btnCancel));
PUBLISH_HANDLERS(TfrmProcess, PUBLISHED_HANDLER(SkinFormCreate), PUBLISHED_HANDLER(SkinFormClose),
                 PUBLISHED_HANDLER(btnCancelClick));

namespace {

const QString kEllipsis = QStringLiteral("...");

// The one progress window.
TfrmProcess* g_process = nullptr;

// `text` without its last character (both halves of a surrogate pair).
void ChopLastCharacter(QString& text) {
    const qsizetype size = text.size();
    const bool pair =
        size >= 2 && text[size - 1].isLowSurrogate() && text[size - 2].isHighSurrogate();
    text.chop(pair ? 2 : 1);
}

}  // namespace

QString ShortenText(const QString& text, int limit,
                    const std::function<int(const QString&)>& measure) {
    if (measure(text) <= limit) return text;
    QString kept = text;
    // With 10 pixels a character and a limit of 60, "Loading" (70) shrinks until "Loa..." fits at
    // exactly 60. If nothing fits, the loop ends on an empty text and "..." is returned even when
    // it is wider than the limit.
    while (!kept.isEmpty()) {
        ChopLastCharacter(kept);
        if (measure(kept + kEllipsis) <= limit) break;
    }
    return kept + kEllipsis;
}

TfrmProcess::TfrmProcess(TComponent* owner)
    : TSkinForm(owner), m_ownerForm(dynamic_cast<TCustomForm*>(owner)) {
    RegisterControlClasses();
}

TfrmProcess::~TfrmProcess() {
    if (g_process == this) g_process = nullptr;
    // Qt clears the QPointer only in the owner's QObject destructor, so it can still be set while
    // the owner is being torn down; hence the csDestroying test.
    if (m_ownerForm && !(m_ownerForm->ComponentState() & csDestroying))
        m_ownerForm->SetEnabled(true);
}

void TfrmProcess::SkinFormCreate(TObject*) {
    TranslateForm(this);
    if (!Application->Title().isEmpty()) SetCaption(Application->Title());
    if (m_ownerForm) m_ownerForm->SetEnabled(false);
}

void TfrmProcess::SkinFormClose(TObject*, TCloseAction&) {
    // Judged afresh at each close: 40 of 100 counts as cancelled, 100 of 100 does not.
    m_cancelled = pbProgress->Position() < pbProgress->Max();
    if (!m_ownerForm) return;
    m_ownerForm->SetEnabled(true);
    if (m_ownerForm->Showing()) {
        m_ownerForm->BringToFront();
        SetActiveWindow(m_ownerForm->Handle());
    }
}

void TfrmProcess::btnCancelClick(TObject*) {
    Close();
}

void TfrmProcess::SetPosition(int value) {
    pbProgress->SetPosition(value);
    pbProgress->Invalidate();
}

void TfrmProcess::SetMax(int value) {
    if (value != pbProgress->Max()) pbProgress->SetMax(value);
}

void TfrmProcess::SetText(const QString& value) {
    // The tiny bitmap only supplies a canvas for measuring in the label's font.
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas()->Font().Assign(lblTips->Font());
    // The label's left margin is reserved on both sides: a client width of 300 with Left 12 leaves
    // 276 pixels.
    lblTips->SetCaption(
        ShortenText(value, ClientWidth() - 2 * lblTips->Left(),
                    [&measure](const QString& text) { return measure.Canvas()->TextWidth(text); }));
    lblTips->Invalidate();
}

TfrmProcess* ShowProcess(TCustomForm* owner, const QString& text) {
    if (!g_process) {
        // The owner matters only at creation; a later call with another owner reuses the window
        // and its first owner.
        TComponent* holder = owner;
        if (!holder) holder = static_cast<TApplication*>(Application);
        g_process = CreateSkinned<TfrmProcess>(holder);
    }
    if (!text.isEmpty()) g_process->SetText(text);
    g_process->Show();
    g_process->BringToFront();
    g_process->Update();
    return g_process;
}

void HideProcess() {
    TfrmProcess* window = g_process;
    if (!window) return;
    // Cleared before closing, so code run by Close already finds ProcessWindow() null.
    g_process = nullptr;
    // Freed also when closing fails: the destructor enables the owner.
    const std::unique_ptr<TfrmProcess> freed(window);
    if (window->Visible()) window->Close();
}

TfrmProcess* ProcessWindow() {
    return g_process;
}

TProcessGuard::TProcessGuard(TCustomForm* owner, const QString& text)
    : m_window(ShowProcess(owner, text)) {}

TProcessGuard::~TProcessGuard() {
    // An exception leaving a destructor would end the program, so it is reported here instead.
    try {
        HideProcess();
    } catch (...) {
        ApplicationHandleException(nullptr, std::current_exception());
    }
}
