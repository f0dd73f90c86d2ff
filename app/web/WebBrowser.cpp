/*
 * Shows web pages in a text viewer that loads nothing by itself. A load starts in Navigate, which
 * downloads the page, or in LoadFromText, which is given it; Prepare then strips active elements
 * and requests the images, and Show sets the document once every image has answered. Stop begins
 * each load by raising m_generation, and results that carry an older number are dropped. Clicked
 * links go to m_opener and never replace the page in the viewer.
 */
#include "web/WebBrowser.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "journa/Journa.h"
#include "jqcontrols/HttpThreadPool.h"
#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/ClassRegistry.h"

namespace {

constexpr int kShowNormal = 1;

// The one test that page, image and link addresses all pass. A host is required, so relative
// names, file: and data: addresses fail.
bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

void Trace(const char16_t* what, const QString& url) {
    WriteTrace(u"[WebBrowser] %s: %s", what, reinterpret_cast<const char16_t*>(url.utf16()));
}

// One download of the page or of one of its images: the decoded body, at most `limit` bytes,
// handed to `arrived` on the main thread unless the task was cancelled.
class TWebFetchTask : public THttpTask {
public:
    using Arrived = std::function<void(bool done, const QByteArray& body, const QString& type)>;

    TWebFetchTask(const QUrl& url, std::int64_t limit, TObject* owner, Arrived arrived)
        : THttpTask(url.toString(QUrl::FullyEncoded).toStdString(), {}, new TAnsiStringStream, {},
                    owner),
          m_limit(limit),
          m_arrived(std::move(arrived)) {
        OwnsStream = true;
    }

    bool Execute(THTTPClient& client) override {
        // The limit belongs to the client, so it is put back after this request.
        const std::int64_t saved = client.MaxBodySize;
        client.MaxBodySize = m_limit;
        bool done = THttpTask::Execute(client);
        client.MaxBodySize = saved;
        // An error page such as a 404 counts as a failure, even though it has a body.
        done = done && client.StatusCode >= 200 && client.StatusCode < 300;
        const QByteArray body =
            done ? static_cast<TAnsiStringStream*>(Stream)->DataString() : QByteArray();
        const QString type =
            QString::fromStdString(client.Headers().FindHeader("Content-Type", ':'));
        // The lambda borrows these locals by reference, so it has to run before Execute returns.
        DeliverOnMainThread([&] { m_arrived(done, body, type); });
        return done;
    }

private:
    std::int64_t m_limit;
    Arrived m_arrived;
};

// Page text in the charset its Content-Type names, else as its byte-order mark or meta tag
// says, else UTF-8.
QString DecodePage(const QByteArray& body, const QString& contentType) {
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        // A charset name that Qt does not know falls through to detection from the body.
        if (decoder.isValid()) return decoder.decode(body);
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    return decoder.decode(body);
}

// A document that loads nothing: used to read the image names of a page before anything of it
// is fetched.
class TResourceFreeDocument : public QTextDocument {
public:
    TResourceFreeDocument() {
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Lists the page's web images in order of first appearance, each once. An image is a text fragment
// with an image format, so the walk goes through the fragments of every block. With an empty base,
// relative names stay relative and are left out.
QList<QUrl> ImageAddresses(const QString& html, const QUrl& base) {
    TResourceFreeDocument document;
    document.setHtml(html);
    QList<QUrl> images;
    QSet<QUrl> seen;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QUrl url = base.resolved(QUrl(format.toImageFormat().name()));
            if (IsWebScheme(url) && !seen.contains(url)) {
                seen.insert(url);
                images << url;
            }
        }
    }
    return images;
}

}  // namespace

// The browser's document: it loads nothing itself (a plain document reads local files) and
// takes every resource from the control.
class TWebDocument : public QTextDocument {
public:
    TWebDocument(const TWebBrowser& owner, QObject* parent)
        : QTextDocument(parent), m_owner(owner) {
        setResourceProvider([](const QUrl&) { return QVariant(); });
    }

protected:
    // Layout asks here for each image by the name in the HTML, and the control answers from what
    // it has already downloaded.
    QVariant loadResource(int type, const QUrl& name) override {
        return m_owner.Resource(type, name);
    }

private:
    const TWebBrowser& m_owner;
};

class TWebView : public QTextBrowser {
public:
    explicit TWebView(TWebBrowser& owner) : QTextBrowser(&owner) {
        setDocument(new TWebDocument(owner, this));
        setFrameShape(QFrame::NoFrame);
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        // The viewer then only emits anchorClicked, and TWebBrowser decides what a link does.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAcceptDrops(false);
    }
};

// Works in two passes: elements with their content, then leftover single tags.
// "a<script>x</script>b<input>" becomes "ab". An element that is never closed takes the rest of
// the text with it, while a form loses only its tags and keeps its text.
QString RemoveActiveContent(const QString& html) {
    static const QRegularExpression containers(
        QStringLiteral("<(script|iframe|object|applet|button|select|textarea|noembed)\\b.*?"
                       "(</\\1\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(
        QStringLiteral("</?(script|iframe|object|applet|button|select|textarea|noembed|embed|"
                       "input|option|form|param|frame|frameset|keygen)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    // Has to come first: with the tags gone, a script's source would remain as visible text.
    text.remove(containers);
    text.remove(tags);
    return text;
}

TWebBrowser::TWebBrowser(TComponent* owner) : TWinControl(owner), m_view(new TWebView(*this)) {
    // By default a link is handed to the system's own handler for its address.
    m_opener = [](const QString& url) {
        WideShellExecute(0, QStringLiteral("open"), url, {}, {}, kShowNormal);
    };
    connect(m_view, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { LinkClicked(link); });
    // Focus given to the control goes to the viewer, so that keys scroll the page.
    setFocusProxy(m_view);
}

TWebBrowser::~TWebBrowser() {
    // The download callbacks capture this object, so they are cancelled before it goes.
    Stop();
}

QTextBrowser& TWebBrowser::Viewer() const {
    return *m_view;
}

// Cancels this control's downloads; the new generation number also rejects a result already on its
// way. The page on view and m_readyState stay as they were.
void TWebBrowser::Stop() {
    ++m_generation;
    m_pendingImages = 0;
    GetHttpThreadPool().CancelOwner(this);
}

void TWebBrowser::Navigate(const QString& url) {
    Stop();
    m_url = QUrl(url);
    // Cleared before anything can fail, so a refused address or a failed download shows an empty
    // page, not the previous one.
    m_html.clear();
    m_images.clear();
    // This path and the refusal below complete at once: OnDocumentComplete runs before Navigate
    // returns.
    if (url.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) return Show();
    if (!IsWebScheme(m_url)) {
        Trace(u"refused address", url);
        return Show();
    }
    m_readyState = wrsLoading;
    const std::uint64_t generation = m_generation;
    GetHttpThreadPool().AddTask(new TWebFetchTask(
        m_url, kMaxPageBytes, this,
        [this, generation](bool done, const QByteArray& body, const QString& type) {
            PageArrived(generation, done, body, type);
        }));
}

void TWebBrowser::LoadFromText(const QString& html) {
    Stop();
    // Without a page address, only images and links with full web addresses work.
    m_url = QUrl();
    m_images.clear();
    Prepare(html);
}

void TWebBrowser::PageArrived(std::uint64_t generation, bool done, const QByteArray& body,
                              const QString& contentType) {
    if (generation != m_generation) return;
    if (!done) {
        Trace(u"could not load", m_url.toString());
        return Show();
    }
    Prepare(DecodePage(body, contentType));
}

void TWebBrowser::Prepare(const QString& html) {
    m_readyState = wrsLoading;
    // Stripped before the image search, so images inside removed elements are not fetched.
    m_html = RemoveActiveContent(html);
    const QList<QUrl> images = ImageAddresses(m_html, m_url);
    if (images.isEmpty()) return Show();
    // Set before the first task is queued, because each arrival counts it down.
    m_pendingImages = int(images.size());
    const std::uint64_t generation = m_generation;
    for (const QUrl& image : images) {
        GetHttpThreadPool().AddTask(new TWebFetchTask(
            image, kMaxImageBytes, this,
            [this, generation, image](bool done, const QByteArray& body, const QString&) {
                ImageArrived(generation, image, done, body);
            }));
    }
}

// A failed or unreadable image counts as answered too. With three images and one failure the count
// still goes 3, 2, 1, 0 and the page shows with two pictures.
void TWebBrowser::ImageArrived(std::uint64_t generation, const QUrl& url, bool done,
                               const QByteArray& body) {
    if (generation != m_generation) return;
    QImage image;
    if (done) image = QImage::fromData(body);
    if (image.isNull()) {
        Trace(u"could not load image", url.toString());
    } else {
        m_images.insert(url, image);
    }
    if (--m_pendingImages == 0) Show();
}

// The base address and m_images must be ready before setHtml, since laying out the text asks
// Resource for the pictures. The state is set before the event, so a handler finds the page
// complete.
void TWebBrowser::Show() {
    m_view->document()->setBaseUrl(m_url);
    m_view->setHtml(m_html);
    m_readyState = wrsComplete;
    if (OnDocumentComplete) OnDocumentComplete(this, m_url.toString());
}

// Images the page did not get are shown as one transparent pixel: without an image, Qt's text
// layout would read the image's name as a local file.
QVariant TWebBrowser::Resource(int type, const QUrl& name) const {
    if (type != QTextDocument::ImageResource) return {};
    // Resolved against m_url just as in ImageAddresses, so the name leads to the same key the
    // image was stored under.
    const auto found = m_images.constFind(m_url.resolved(name));
    if (found != m_images.cend()) return *found;
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

// Relative links are resolved against the page first; other schemes, such as mailto:, are ignored.
void TWebBrowser::LinkClicked(const QUrl& link) {
    const QUrl target = m_url.resolved(link);
    if (IsWebScheme(target) && m_opener) m_opener(target.toString(QUrl::FullyEncoded));
}

void TWebBrowser::WMSize(TMessage& message) {
    // The viewer is a child widget and is fitted to the control's new size here.
    m_view->setGeometry(0, 0, Width(), Height());
    TWinControl::Dispatch(message);
}

void RegisterWebBrowser() {
    RegisterClass(ClassOf<TWebBrowser>());
}
