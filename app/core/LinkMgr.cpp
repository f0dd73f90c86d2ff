#include "core/LinkMgr.h"

#include <array>

#include "core/ZEBCustomizationClient.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

constexpr int kShowNormal = 1;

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

bool OpenUrl(const QString& address) {
    if (address.isEmpty()) return false;
    const QString full =
        address.contains(QLatin1Char(':')) ? address : QStringLiteral("http://") + address;
    return WideShellExecute(0, QStringLiteral("open"), full, QString(), QString(), kShowNormal) >
           32;
}

bool OpenUrlInBrowserWindow(const QString& address, bool /*toolbar*/) {
    return OpenUrl(address);
}

bool OpenFacebookPage() {
    return OpenUrl(GetFacebookPageUrl());
}
bool OpenHelpOnlinePage() {
    return OpenUrl(GetHelpOnlinePageUrl());
}
bool OpenReviewPage() {
    return OpenUrl(GetReviewPageUrl());
}
bool OpenSocialPage() {
    return OpenUrl(GetSocialPageUrl());
}
bool OpenSupportPage() {
    return OpenUrl(GetSupportPageUrl());
}
bool OpenThemePage() {
    return OpenUrl(GetThemePageUrl());
}
bool OpenTwitterPage() {
    return OpenUrl(GetTwitterPageUrl());
}

std::span<const TWebLink> WebLinks() {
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
