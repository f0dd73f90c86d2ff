#include "update/WBHelper.h"

#include <QStringDecoder>

#include "web/WebBrowser.h"

QByteArray UpdatePageBytes(const QString& body) {
    const QString page = QChar(0xFEFF) + QStringLiteral("<html>\r\n<head>\r\n") +
                         QStringLiteral(
                             "<meta content=\"text/html; charset=unicode\" "
                             "http-equiv=\"content-type\" />\r\n") +
                         QStringLiteral("<title></title>\r\n</head>\r\n") +
                         QStringLiteral("<body style=\"font-size:9pt\">\r\n") + body +
                         QStringLiteral("</body>\r\n</html>\r\n");
    QByteArray bytes(page.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < page.size(); ++i) {
        const char16_t unit = page[i].unicode();
        bytes[2 * i] = char(unit & 0xFF);
        bytes[2 * i + 1] = char(unit >> 8);
    }
    return bytes;
}

// The page is loaded from its bytes as the browser reads a stream: the decoder takes the
// byte-order mark and leaves the text.
HRESULT ShowHtmlBody(TWebBrowser* browser, const QString& body) {
    if (!browser) return E_POINTER;
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    browser->LoadFromText(decoder(UpdatePageBytes(body)));
    return S_OK;
}
