/*
 * Starts an update check, either asked for by the user or automatic. PlanUpdateCheck decides from
 * the settings; the outcome is a message, a new TUpdateMainForm that sends the request, or
 * nothing. The result is true in each case, so it tells a caller nothing.
 */
#include "update/LiveUpdate.h"

#include <QCoreApplication>

#include "core/Global.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "update/UpdateCheck.h"
#include "update/UpdateMainForm.h"
#include "update/UpdateMessages.h"
#include "vcl/DateTime.h"

bool CheckLiveUpdate(TApplication* application, bool manual, const QString& productId,
                     const QString& third) {
    return CheckLiveUpdateEx(application, manual, productId,
                             GetFileVersionText(QCoreApplication::applicationFilePath()), third);
}

bool CheckLiveUpdateEx(TApplication* application, bool manual, const QString& productId,
                       const QString& version, const QString& third) {
    const TConfig& config = UpdateConfig();
    // Read once, so the time judged for being due is the time recorded.
    const TDateTime now = Now();
    const TUpdateCheckPlan plan = PlanUpdateCheck(config, manual, productId, version, third, now);
    if (plan.Action == TUpdateCheckAction::Fail) {
        const bool missing = plan.MessageKey == QLatin1String("INF_LiveUpdateNotConfigured");
        UpdateMessageBox(nullptr, GetLangText(plan.MessageKey),
                         MB_OK | (missing ? MB_ICONINFORMATION : MB_ICONERROR));
    } else if (plan.Action == TUpdateCheckAction::Request) {
        // The constructor of the window overwrites the pointer to the current one, so the old
        // window has to go first.
        FreeUpdateMainForm();
        TUpdateMainForm* window = CreateSkinned<TUpdateMainForm>(application);
        if (manual) {
            window->Show();
            window->Update();
        } else {
            window->HandleNeeded();
        }
        window->Start(manual, plan.Url, version);
    }
    // Also set when an automatic check fails on a bad address, which limits that message to once
    // per period.
    if (plan.RecordCheckTime) RecordUpdateCheckTime(config, now);
    return true;
}
