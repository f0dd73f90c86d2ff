// HTML into the web page control: a body text placed into a whole page (UTF-16 with its
// byte-order mark, a Unicode content type, the body in 9-point type) and shown in a TWebBrowser.
#pragma once

#include <QByteArray>
#include <QString>

#include "win/comlite.h"

class TWebBrowser;

// The page around `body`, each line ended by CR LF, as UTF-16 little-endian bytes beginning
// with the byte-order mark.
QByteArray UpdatePageBytes(const QString& body);
// Shows the page around `body` in the browser; E_POINTER without a browser.
HRESULT ShowHtmlBody(TWebBrowser* browser, const QString& body);
