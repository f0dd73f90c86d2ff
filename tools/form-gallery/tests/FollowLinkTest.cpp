// form-gallery's `follow` on a page served from 127.0.0.1: each link is clicked on its own text,
// a link of one character at the end of the page as well as a longer one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/LoopbackServer.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Content-Length is counted from the body's bytes, so the served pages can change without touching
// the header.
std::string PageResponse(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(FormGalleryFollow, ClicksEachLinkOnItsTextWhateverItsLength) {
    // The handler waits for the blank line that ends the request's header before it sends the
    // page.
    testsupport::LoopbackServer server(
        testsupport::Script()
            .ReceiveUntil("\r\n\r\n")
            .Send(PageResponse("<html><body><a href=\"http://127.0.0.1:1/a\">abs</a> "
                               "<a href=\"next.html\">n</a></body></html>"))
            .Handler());
    const testsupport::ScratchFolder scratch;
    const std::string page = "http://127.0.0.1:" + server.Port() + "/page.html";
    testsupport::WriteFileBytes(scratch / "follow.fgs",
                                "browse " + page + "\nfollow 0\nfollow 1\n");
    const std::filesystem::path log = scratch / "follow.log";
    // The program must exit with 0 before the log is searched; on failure the log's text is
    // printed with the assertion.
    ASSERT_EQ(
        testsupport::RunProgram(
            FORM_GALLERY, {"--script", (scratch / "follow.fgs").string(), "--log", log.string()},
            scratch / "output"),
        0)
        << testsupport::ReadFileBytes(log);
    const std::string lines = testsupport::ReadFileBytes(log);
    EXPECT_NE(lines.find("browser ready=4 text=abs n\n"), std::string::npos) << lines;
    // Link 0 is already absolute, so the address in the page and the one opened are the same text.
    EXPECT_NE(lines.find("follow 0 url=http://127.0.0.1:1/a opened=http://127.0.0.1:1/a\n"),
              std::string::npos)
        << lines;
    // Link 1 is relative: next.html is resolved against /page.html on the server's port, which
    // changes its last part to /next.html. Its text is the single character n.
    EXPECT_NE(lines.find("follow 1 url=next.html opened=http://127.0.0.1:" + server.Port() +
                         "/next.html\n"),
              std::string::npos)
        << lines;
}

}  // namespace
