// The program's web links: the address of every named web page and the openers that show one in
// the user's browser. An address is the customization's value for the current language when it
// has one, else the maker's redirect page with the page's code. Main-thread only.
#pragma once

#include <QString>

#include <span>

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

// Opens an address in the user's browser: false for an empty one; an address without ":" gets
// "http://" in front. Only http and https addresses are opened (through WideShellExecute).
bool OpenUrl(const QString& address);
// The same as OpenUrl: there is no separate browser window to open here, so `toolbar` has no use.
bool OpenUrlInBrowserWindow(const QString& address, bool toolbar);

bool OpenFacebookPage();
bool OpenHelpOnlinePage();
bool OpenReviewPage();
bool OpenSocialPage();
bool OpenSupportPage();
bool OpenThemePage();
bool OpenTwitterPage();

// Every page by its customization key's name, for listing.
struct TWebLink {
    const char* name;
    QString (*address)();
};
std::span<const TWebLink> WebLinks();
