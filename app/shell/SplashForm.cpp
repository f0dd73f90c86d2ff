/*
 * Shows one splash window and holds the caller until it has painted or a time limit has passed.
 * ShowPainted runs a local event loop that paintEvent ends, and the guarded global pointer lets
 * ShowSplash reuse a living window or make a new one.
 */
#include "shell/SplashForm.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "core/App.h"
#include "core/Global.h"
#include "core/StartupTrace.h"
#include "kqcontrols/KQControlClasses.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/Handles.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmSplash, PUBLISHED_FIELD(imgSplash), PUBLISHED_FIELD(lblVersion),
               PUBLISHED_FIELD(lblCopyright));
PUBLISH_HANDLERS(TfrmSplash, PUBLISHED_HANDLER(SkinFormCreate));

namespace {

// The one splash window (forgotten when something else frees it, such as the application).
QPointer<TfrmSplash> g_splash;

}  // namespace

TfrmSplash::TfrmSplash(TComponent* owner) : TSkinForm(owner) {
    RegisterControlClasses();
}

void TfrmSplash::SkinFormCreate(TObject*) {
    SetWindowRgn(Handle(), CreateRoundRegion(this, 2, 0), true);
    // Translation comes before the two captions are set, so it cannot overwrite them.
    LocalizeForm(this);
    lblVersion->SetCaption(Translate(QStringLiteral("INF_Version")) + App->GetShortVersion());
    lblCopyright->SetCaption(Translate(QStringLiteral("INF_CopyRight")));
}

void TfrmSplash::ShowPainted() {
    Show();
    if (m_painted) return;
    QEventLoop wait;
    // Points at a loop on the stack, so it must be cleared before this method returns; a later
    // paint would otherwise use a dead object.
    m_paintWait = &wait;
    QTimer::singleShot(kPaintWaitMs, &wait, &QEventLoop::quit);
    // User input and socket events wait until the loop ends, while paint and timer events still
    // run.
    wait.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    m_paintWait = nullptr;
}

void TfrmSplash::paintEvent(QPaintEvent* event) {
    TSkinForm::paintEvent(event);
    m_painted = true;
    if (m_paintWait) m_paintWait->quit();
}

void ShowSplash() {
    if (!g_splash) {
        g_splash = CreateSkinned<TfrmSplash>(static_cast<TApplication*>(Application));
        MarkFirstPaint(g_splash, "splash first paint", false);
    }
    Screen->SetCursor(crHourGlass);
    g_splash->ShowPainted();
}

void FreeSplash() {
    // Deleting null does nothing, and the guarded pointer clears itself, so a repeated call is
    // harmless.
    delete g_splash.data();
    Screen->SetCursor(crDefault);
}

TfrmSplash* SplashWindow() {
    return g_splash;
}
