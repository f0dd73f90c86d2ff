// The web page control against loopback servers: what a page may hold, the size caps of pages
// and images, TLS verification, where clicked links go, and pages given as text.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <map>

#include "AppFixture.h"
#include "HttpFixtures.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "web/KQOleConsts.h"

using httpfixtures::KeptResponse;
using httpfixtures::RequestPath;
using httpfixtures::Response;
using httpfixtures::ServeByRequest;
using testsupport::LoopbackServer;
using testsupport::ServerOptions;

namespace {

// Encodes a plain red picture in memory. The tests recognise an image by its pixel size alone, so
// each picks dimensions that tell its pictures apart.
std::string PngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class WebBrowserTest : public vcltest::AppTest {
protected:
    WebBrowserTest() {
        // Makes the localhost identity pass verification; the self-signed one still fails, which
        // the certificate test relies on.
        m_certificates.TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
        m_browser.SetBounds(0, 0, 300, 200);
        m_browser.OnDocumentComplete = TWebDocumentCompleteEvent(this, &WebBrowserTest::Completed);
        // Clicked addresses are recorded here instead of starting the user's browser.
        m_browser.SetLinkOpener([this](const QString& url) { m_opened << url; });
    }
    // The TLS library stays loaded: the pool's idle workers may keep TLS connections until the
    // program ends.

    void Completed(TObject*, const QString& url) { m_completed << url; }

    // Serves `pages` by path over TLS with the trusted localhost identity (or `identity`).
    std::unique_ptr<LoopbackServer> Serve(std::map<std::string, std::string> pages,
                                          const testsupport::ServerIdentity* identity = nullptr) {
        ServerOptions options;
        options.tls = identity ? *identity : m_certificates.localhost;
        options.maxConnections = 8;
        return std::make_unique<LoopbackServer>(
            ServeByRequest([pages](const std::string& request) {
                // The pages are captured by copy, because requests arrive after Serve has returned
                // and its parameter is gone.
                const auto found = pages.find(RequestPath(request));
                if (found == pages.end()) return Response("404 Not Found", {"Content-Length: 0"});
                return KeptResponse(found->second);
            }),
            options);
    }

    QString Address(const LoopbackServer& server, const std::string& path) const {
        // The address names the host as localhost, since verified TLS checks the certificate
        // against the host name in the address.
        return QString::fromStdString(httpfixtures::Url(server, path, "https", "localhost"));
    }

    // Navigates and waits until the page is shown.
    bool Load(const QString& url) {
        // The count is taken before navigating, so a completion left from an earlier page does not
        // end the wait, and one that comes during Navigate itself is not missed. True means only
        // that loading finished: a refused page also completes, with empty text, so callers must
        // check the text as well.
        const qsizetype before = m_completed.size();
        m_browser.Navigate(url);
        return RunUntil([&] { return m_completed.size() > before; }) &&
               m_browser.ReadyState() == wrsComplete;
    }

    QString Text() const { return m_browser.Viewer().toPlainText(); }
    // Asks the shown document for the picture under its full address. Where there is none, the
    // conversion gives a null image of size 0 by 0, so refusals are tested as a size that differs
    // from the served one.
    QImage Image(const QString& url) const {
        return m_browser.Viewer()
            .document()
            ->resource(QTextDocument::ImageResource, QUrl(url))
            .value<QImage>();
    }

    // The folder must stay declared before the certificates, which take its path when they are
    // constructed; members are built in this order and destroyed in reverse.
    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
    TWebBrowser m_browser{nullptr};
    QStringList m_completed;
    QStringList m_opened;
};

TEST_F(WebBrowserTest, APageIsShownWithItsImagesAndWithoutScriptsFramesObjectsOrFormControls) {
    // Each element to be removed carries its own word, so a failure names the one that got
    // through. The form's tags go but its plain text "Name" stays. The unclosed script has to come
    // last, because it swallows everything up to the end of the text, and "End" would be lost
    // after it.
    const std::string page =
        "<html><body><p>Hello <b>world</b></p><img src=\"pic.png\">"
        "<script>document.write('scripted')</script><SCRIPT src=x.js></SCRIPT>"
        "<iframe src=\"/other\">framed</iframe><object data=x>objected</object>"
        "<embed src=x.swf><form action=/post>Name <input name=n value=typed>"
        "<textarea>texted</textarea><select><option>chosen</option></select>"
        "<button>pressed</button></form><p>End</p><script>unclosed";
    const auto server = Serve({{"/page", page}, {"/pic.png", PngBytes(3, 2)}});
    ASSERT_TRUE(Load(Address(*server, "/page")));
    // One completion is expected for the page as a whole; its image must not add a second.
    EXPECT_EQ(m_completed, QStringList{Address(*server, "/page")});
    const QString text = Text();
    EXPECT_TRUE(text.contains("Hello world")) << text.toStdString();
    EXPECT_TRUE(text.contains("Name")) << text.toStdString();
    EXPECT_TRUE(text.contains("End")) << text.toStdString();
    for (const char* removed :
         {"scripted", "framed", "objected", "typed", "texted", "chosen", "pressed", "unclosed"})
        EXPECT_FALSE(text.contains(removed)) << removed;
    // The page names the image as "pic.png"; finding it here shows that the name was resolved
    // against the page's address.
    EXPECT_EQ(Image(Address(*server, "/pic.png")).size(), QSize(3, 2));
}

// A page or image over its cap is not shown; a page of exactly the cap is.
TEST_F(WebBrowserTest, PagesAndImagesOverTheirCapsAreRefused) {
    // A short text padded with a comment to exactly the cap.
    std::string fullPage = "<p>full</p><!--";
    // The cap is 4 << 20 = 4194304 bytes: the text is padded to 4194301 and the three characters
    // of "-->" fill the rest. "/over" adds one space, which makes 4194305.
    fullPage.resize(std::size_t(TWebBrowser::kMaxPageBytes) - 3, ' ');
    fullPage += "-->";
    std::string bigImage = PngBytes(4, 4);
    // The data still begins with a complete 4 by 4 PNG, so its length, 8388609 bytes against a cap
    // of 8388608, is the reason to refuse it, not a broken picture.
    bigImage.resize(std::size_t(TWebBrowser::kMaxImageBytes) + 1, '\0');
    const auto server = Serve({{"/full", fullPage},
                               {"/over", fullPage + " "},
                               {"/image", "<p>pic</p><img src=big.png><img src=small.png>"},
                               {"/big.png", bigImage},
                               {"/small.png", PngBytes(2, 2)}});
    ASSERT_TRUE(Load(Address(*server, "/full")));
    EXPECT_EQ(Text(), "full");
    ASSERT_TRUE(Load(Address(*server, "/over")));
    EXPECT_EQ(Text(), "");
    ASSERT_TRUE(Load(Address(*server, "/image")));
    EXPECT_TRUE(Text().contains("pic"));
    EXPECT_NE(Image(Address(*server, "/big.png")).size(), QSize(4, 4));
    EXPECT_EQ(Image(Address(*server, "/small.png")).size(), QSize(2, 2));
}

TEST_F(WebBrowserTest, AServerWhoseCertificateIsNotTrustedShowsAnEmptyPage) {
    const auto server = Serve({{"/page", "<p>secret</p>"}}, &m_certificates.selfSigned);
    ASSERT_TRUE(Load(Address(*server, "/page")));
    EXPECT_EQ(Text(), "");
    // Shows that the page was stopped at the TLS handshake and not merely shown empty; more than
    // one attempt is allowed for.
    EXPECT_GE(server->FailedHandshakes(1), 1);
}

// Addresses other than http and https show an empty page without a request.
TEST_F(WebBrowserTest, OnlyWebAddressesAreFetched) {
    for (const char* url : {"about:blank", "ABOUT:BLANK", "file:///etc/hostname",
                            "javascript:alert(1)", "ftp://localhost/x", "not an address"}) {
        // Puts text in the viewer first, so the empty text below must come from the navigation and
        // not from a control that was empty already.
        m_browser.LoadFromText("<p>old</p>");
        ASSERT_TRUE(Load(url)) << url;
        EXPECT_EQ(Text(), "") << url;
    }
}

TEST_F(WebBrowserTest, ClickedLinksOpenOnlyWebAddressesResolvedAgainstThePage) {
    // The page lies in a folder so that the two kinds of relative link differ: "next.html" stays
    // in /dir, while "/top" starts again at the root.
    const auto server = Serve({{"/dir/page", "<a href=next.html>next</a>"}});
    ASSERT_TRUE(Load(Address(*server, "/dir/page")));
    struct Case {
        const char* link;
        QString opened;  // empty: nothing opens
    };
    // Addresses are compared as the opener receives them: the space in the query has become %20
    // and the scheme is in lower case.
    const Case cases[] = {
        {"next.html", Address(*server, "/dir/next.html")},
        {"/top?q=a b", Address(*server, "/top?q=a%20b")},
        {"http://example.org/x", "http://example.org/x"},
        {"HTTPS://example.org/", "https://example.org/"},
        {"file:///etc/passwd", {}},
        {"javascript:alert(1)", {}},
        {"mailto:someone@example.org", {}},
    };
    for (const Case& c : cases) {
        m_opened.clear();
        // Emitting the viewer's signal stands for a click, so the test needs no mouse position or
        // page layout.
        emit m_browser.Viewer().anchorClicked(QUrl(c.link));
        EXPECT_EQ(m_opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.link;
    }
    // A page given as text has no address: relative links go nowhere.
    m_browser.LoadFromText("<a href=next.html>next</a>");
    m_opened.clear();
    emit m_browser.Viewer().anchorClicked(QUrl("next.html"));
    EXPECT_TRUE(m_opened.isEmpty());
}

// Local files are never read, not even as images of a page given as text.
TEST_F(WebBrowserTest, TextIsShownAtOnceWithoutItsScriptsOrLocalFiles) {
    const QString picture = QString::fromStdString((m_scratch.Path() / "local.png").string());
    // A real, readable picture must exist at the path; otherwise the size checks at the end would
    // pass for a file that simply was not there.
    ASSERT_TRUE(QImage::fromData(QByteArray::fromStdString(PngBytes(5, 5))).save(picture));
    const QString local = QUrl::fromLocalFile(picture).toString();
    m_browser.LoadFromText("<h1>Title</h1><script>var x = 1;</script><p>Body</p><img src=\"" +
                           local + "\"><img src=\"" + picture + "\">");
    // Checked without running the event loop: a page given as text is complete, and has been
    // reported once, by the time LoadFromText returns.
    EXPECT_EQ(m_browser.ReadyState(), wrsComplete);
    EXPECT_EQ(m_completed.size(), 1);
    // "Title", the line break and "Body" make 5 + 1 + 4 = 10 characters; whatever the two images
    // add to the text after them is cut off.
    EXPECT_EQ(Text().left(10), "Title\nBody");
    // The same file is tried both as a file address and as a bare path, since either form could
    // lead to a local read.
    EXPECT_NE(Image(local).size(), QSize(5, 5));
    EXPECT_NE(Image(picture).size(), QSize(5, 5));
}

}  // namespace
