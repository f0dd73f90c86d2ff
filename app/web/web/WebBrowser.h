// TWebBrowser: the web page control of the comment box and the news page. It shows a page in a
// read-only, script-free text browser without a frame, context menu or drops. Pages and their
// images are fetched over http and https only, through the program's download pool with verified
// TLS; scripts, frames, embedded objects and form controls are removed before the page is shown.
// A clicked link goes to the user's browser when it is an http or https address, else nowhere.
#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

#include "vcl/Controls.h"

class QTextBrowser;
class TWebDocument;
class TWebView;

// procedure (Sender: TObject; const URL: WideString) of object
using TWebDocumentCompleteEvent = TMethodEvent<void(TObject* sender, const QString& url)>;

// Opens a clicked http or https address outside the program.
using TWebLinkOpener = std::function<void(const QString& url)>;

// The document states ReadyState reports.
enum TWebReadyState : int { wrsUninitialized = 0, wrsLoading = 1, wrsComplete = 4 };

// Scripts, frames, embedded objects and form controls taken out of an HTML text (with their
// content where they have any; an element left open runs to the end of the text).
QString RemoveActiveContent(const QString& html);

class TWebBrowser : public TWinControl {
    Q_OBJECT
    Q_PROPERTY(TWebDocumentCompleteEvent OnDocumentComplete MEMBER OnDocumentComplete)
public:
    static constexpr std::int64_t kMaxPageBytes = std::int64_t(4) << 20;
    static constexpr std::int64_t kMaxImageBytes = std::int64_t(8) << 20;

    explicit TWebBrowser(TComponent* owner);
    ~TWebBrowser() override;

    // Loads an http or https page; "about:blank" empties the page, any other address shows an
    // empty page. ReadyState is wrsLoading until the page is shown.
    void Navigate(const QString& url);
    // Shows `html` as a page without an address (its relative links go nowhere).
    void LoadFromText(const QString& html);
    // Drops the page and image downloads still running; the page stays as it is.
    void Stop();
    int ReadyState() const { return m_readyState; }
    // The address of the page shown or being loaded.
    QString LocationURL() const { return m_url.toString(); }

    QTextBrowser& Viewer() const;
    // Replaces how clicked addresses are opened (WideShellExecute's "open" by default).
    void SetLinkOpener(TWebLinkOpener opener) { m_opener = std::move(opener); }

    TWebDocumentCompleteEvent OnDocumentComplete;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    END_MESSAGE_MAP(TWinControl)

private:
    friend class TWebDocument;
    void WMSize(TMessage& message);
    void PageArrived(std::uint64_t generation, bool done, const QByteArray& body,
                     const QString& contentType);
    void ImageArrived(std::uint64_t generation, const QUrl& url, bool done, const QByteArray& body);
    // Fetches the page's http and https images, then shows it.
    void Prepare(const QString& html);
    void Show();
    void LinkClicked(const QUrl& link);
    QVariant Resource(int type, const QUrl& name) const;

    TWebView* m_view;
    QUrl m_url;
    QString m_html;
    QHash<QUrl, QImage> m_images;
    int m_pendingImages = 0;
    int m_readyState = wrsUninitialized;
    std::uint64_t m_generation = 0;
    TWebLinkOpener m_opener;
};

void RegisterWebBrowser();
