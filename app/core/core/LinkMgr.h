// The program's web links: the address of every named web page, and the openers that show a page
// in the user's browser or a folder in the file manager and say why when nothing could. An
// address is the customization's value for the current language when it has one, else the
// maker's redirect page with the page's code. Main-thread only.
#pragma once

#include <QString>

#include <span>

#include "vcl/Handles.h"

// The product's numeric identifier in the maker's web services: the redirect pages' "pid" and the
// default of [Product] ProductID.
inline constexpr int kProductIdentifier = 1001;

// The maker's redirect page for a page code: "...go.php?pid=<identifier>&m=<code>".
QString GetRedirectUrl(const QString& code);

QString GetFacebookPageUrl();
QString GetHelpOnlinePageUrl();
QString GetHomePageUrl();
QString GetProductPageUrl();
QString GetReviewPageUrl();
QString GetSocialPageUrl();
QString GetSupportPageUrl();
QString GetThemePageUrl();
QString GetTwitterPageUrl();

// Hands the target (an http or https address, or an existing absolute path) to the desktop's
// opener (WideShellExecute). False when it could not, with the reason in the current language
// ("INF_OpenTargetMissing" for a path that does not exist, else "INF_OpenerMissing"); the run's
// log then names the target and the opener's answer.
bool ShellOpen(const QString& target, QString& reason);
// Opens an address in the user's browser: an address without ":" gets "http://" in front, and
// only http and https addresses are opened (ShellOpen). False with the reason when it could not
// (an empty address is refused without one).
bool OpenUrl(const QString& address, QString& reason);
// The same as OpenUrl: there is no separate browser window to open here, so `toolbar` has no use.
bool OpenUrlInBrowserWindow(const QString& address, bool toolbar, QString& reason);
// The warning box over `owner` saying that the address cannot be opened ("INF_CantOpenAddress"),
// with the reason on a line of its own.
void WarnUnopenedAddress(HWND owner, const QString& address, const QString& reason);

// Every page by its customization key's name, for listing.
struct TWebLink {
    const char* name;
    QString (*address)();
};
std::span<const TWebLink> WebLinks();
