/*
 * Supplies the addresses of the program's web pages and opens addresses or other targets through
 * the system's opener. A page getter returns the configured value, or a redirect address built
 * from the product number and a short code when that value is empty. OpenUrl completes an address
 * and passes it to ShellOpen, which logs a failure and fills in a translated reason;
 * WarnUnopenedAddress can show that reason to the user. WebLinks pairs setting names with their
 * getters for callers that go through all the pages.
 */
#include "core/LinkMgr.h"

#include <array>

#include "core/AppLog.h"
#include "core/ZEBCustomizationClient.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

constexpr int kShowNormal = 1;
// The opener's answers that are no success (WideShellExecute).
constexpr std::intptr_t kTargetMissing = 2;
constexpr std::intptr_t kTargetRefused = 5;

// What went wrong, for the log.
QString OpenFailure(std::intptr_t answer) {
    if (answer == kTargetMissing) return QStringLiteral("it does not exist");
    if (answer == kTargetRefused) return QStringLiteral("it is no web address or absolute path");
    return QStringLiteral("xdg-open could not be started");
}

const QString& RedirectPage() {
    static const QString page = QStringLiteral("https://www.quellary.example/go.php");
    return page;
}

// A standard key's value, or the redirect address when it is empty.
QString OrRedirect(const QString& value, const char* code) {
    return value.isEmpty() ? GetRedirectUrl(QLatin1String(code)) : value;
}

// Any string key's value (GetValue), or the redirect address when it is empty.
QString ValueOrRedirect(const char* key, const char* code) {
    return OrRedirect(TZEBCustomize::GetValue(QLatin1String(key)), code);
}

}  // namespace

QString GetRedirectUrl(const QString& code) {
    // The code is appended without percent-encoding, so it must already be fit for a query. With
    // dh the address ends in the product number followed by &m=dh.
    return RedirectPage() + QStringLiteral("?pid=") + QString::number(kProductIdentifier) +
           QStringLiteral("&m=") + code;
}

QString GetFacebookPageUrl() {
    return ValueOrRedirect("FacebookPage", "c3");
}
QString GetHelpOnlinePageUrl() {
    return OrRedirect(TZEBCustomize::Keys().HelpOnlinePage, "do");
}
QString GetHomePageUrl() {
    return OrRedirect(TZEBCustomize::Keys().HomePage, "dh");
}
QString GetProductPageUrl() {
    return OrRedirect(TZEBCustomize::Keys().ProductPage, "dp");
}
QString GetReviewPageUrl() {
    return ValueOrRedirect("ReviewPage", "wr");
}
QString GetSocialPageUrl() {
    return ValueOrRedirect("SocialPage", "sc");
}
QString GetSupportPageUrl() {
    return OrRedirect(TZEBCustomize::Keys().SupportPage, "ds");
}
QString GetThemePageUrl() {
    return ValueOrRedirect("ThemePage", "c1");
}
QString GetTwitterPageUrl() {
    return ValueOrRedirect("TwitterPage", "c4");
}

bool ShellOpen(const QString& target, QString& reason) {
    const std::intptr_t answer =
        WideShellExecute(0, QStringLiteral("open"), target, QString(), QString(), kShowNormal);
    // Answers above 32 mean success, as with ShellExecute: 33 passes, while 2, 5 and 32 fail. On
    // success the reason is left as it was.
    if (answer > 32) return true;
    reason = GetLangText(answer == kTargetMissing ? QStringLiteral("INF_OpenTargetMissing")
                                                  : QStringLiteral("INF_OpenerMissing"));
    WriteLog(QStringLiteral("Cannot open \"%1\" (answer %2): %3")
                 .arg(target)
                 .arg(answer)
                 .arg(OpenFailure(answer)),
             llWarning);
    return false;
}

bool OpenUrl(const QString& address, QString& reason) {
    // The reason stays untouched here, so a caller can hold a failure without a reason;
    // WarnUnopenedAddress then shows its first sentence alone.
    if (address.isEmpty()) return false;
    // A colon anywhere counts as a scheme being present: mailto:ann is passed on as it is, while
    // host/page gets the http prefix.
    const QString full =
        address.contains(QLatin1Char(':')) ? address : QStringLiteral("http://") + address;
    return ShellOpen(full, reason);
}

bool OpenUrlInBrowserWindow(const QString& address, bool /*toolbar*/, QString& reason) {
    return OpenUrl(address, reason);
}

void WarnUnopenedAddress(HWND owner, const QString& address, const QString& reason) {
    const QString text = FormatLangText(QStringLiteral("INF_CantOpenAddress"), {address});
    ShowAppMessageBox(owner, reason.isEmpty() ? text : text + u'\n' + reason,
                      MB_OK | MB_ICONWARNING);
}

std::span<const TWebLink> WebLinks() {
    // Static storage is required, because the returned span only points at the array. The entries
    // hold functions, not addresses, so a changed setting shows at the next call.
    static constexpr std::array<TWebLink, 9> links = {{
        {"FacebookPage", GetFacebookPageUrl},
        {"HelpOnlinePage", GetHelpOnlinePageUrl},
        {"HomePage", GetHomePageUrl},
        {"ProductPage", GetProductPageUrl},
        {"ReviewPage", GetReviewPageUrl},
        {"SocialPage", GetSocialPageUrl},
        {"SupportPage", GetSupportPageUrl},
        {"ThemePage", GetThemePageUrl},
        {"TwitterPage", GetTwitterPageUrl},
    }};
    return links;
}
