// The protocol's requests sent as they are built to the fake video site over TLS: the sign-in
// form with a password full of form syntax, the entry and headers the upload service checks, a
// session broken after some bytes, the range query, the resumed PUTs of chunks and the player
// address.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "SendoraTestSupport.h"
#include "YouTubeHelper.h"
#include "jqcontrols/HttpExchange.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

namespace {

// Status stays 0 when the request could not be sent, a value no HTTP answer uses, so a caller can
// tell the two apart.
struct Answer {
    int status = 0;
    std::string location;
    std::string range;
    std::string body;
};

Answer Send(const RequestHead& head, std::string_view body) {
    THttpExchange exchange;
    // The connection goes to the bare host and port, while Begin gets the authority, which keeps
    // IPv6 brackets and a port other than the default.
    exchange.Connection().SetHost(head.address.host);
    exchange.Connection().SetPort(std::to_string(head.address.port));
    exchange.Connection().SetUseTLS(head.address.secure);
    Answer answer;
    // An empty body skips Write, as in the range query with its length of 0. The early return
    // leaves every field of the answer at its default.
    if (!exchange.Begin(head.verb, head.address.authority, head.address.path, head.headers,
                        head.length) ||
        (!body.empty() && !exchange.Write(body)))
        return answer;
    answer.status = exchange.Finish();
    answer.location = exchange.Header("location");
    answer.range = exchange.Header("range");
    exchange.ReadBody(answer.body, 65536);
    return answer;
}

class YouTubeHelperSiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_certificates.TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
    }
    void TearDown() override { UnloadSSLFunctions(); }

    // Must stay declared before m_certificates, whose initializer calls m_scratch.Path(); members
    // are built in this order and destroyed in reverse.
    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
};

TEST_F(YouTubeHelperSiteTest, SignInUploadBreakResumeAndFinish) {
    testsupport::FakeVideoSiteOptions options;
    options.dropAfter = 1000;
    testsupport::FakeVideoSite site(m_certificates, options);
    const auto login = ParseSiteAddress(site.LoginUrl());
    const auto upload = ParseSiteAddress(site.UploadUrl());
    ASSERT_TRUE(login && upload);
    CYouTubeHelper helper(u"Quellary Test", u"fake-developer-key", *login, *upload);

    // The form is built first because the request head must state its exact size.
    const std::string form = helper.MakeLoginForm(u"tester@example.com", u"p&ss=w+rd");
    const Answer signedIn = Send(helper.LoginRequest(form.size()), form);
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    ASSERT_EQ(helper.GetAuthTokenFromData(signedIn.body), 0);
    EXPECT_EQ(helper.SiteUser(), u"questtester");

    const std::u16string path = u"/home/me/Videos/holiday film.mp4";
    const std::string video(3000, 'v');
    const std::string entry = CYouTubeHelper::MakeMetaDataXml(
        {u"Tom & Jerry's 1<2", u"A \"quoted\" > line", u"cat, mouse", u"Film", true});
    const Answer opened = Send(helper.UploadUrlRequest(path, entry.size()), entry);
    ASSERT_EQ(opened.status, 200) << opened.body;
    // Path and size are recorded before the address is set; CanResumeUpload later compares against
    // both.
    helper.BeginNewUpload(path, video.size());
    ASSERT_TRUE(helper.SetUploadAddress(opened.location)) << opened.location;
    ASSERT_EQ(site.Videos().size(), 1u);
    const testsupport::SiteVideo described = site.Videos()[0];
    EXPECT_EQ(described.title, "Tom & Jerry's 1<2");
    EXPECT_EQ(described.description, "A \"quoted\" > line");
    EXPECT_EQ(described.category, "Film");
    EXPECT_TRUE(described.isPrivate);
    EXPECT_EQ(described.slug, "holiday film.mp4");

    // Before any video byte is sent, 308 already means that the session is open and incomplete.
    EXPECT_EQ(Send(helper.RangeQueryRequest(), "").status, 308);
    Send(helper.UploadRequest(0, video.size()), video);  // broken by the site after 1000 bytes
    ASSERT_TRUE(helper.CanResumeUpload(path, video.size()));
    const Answer held = Send(helper.RangeQueryRequest(), "");
    ASSERT_EQ(held.status, 308);
    std::uint32_t start = 0;
    // The site kept bytes 0 to 999, so sending goes on at 1000.
    ASSERT_TRUE(CYouTubeHelper::ResumePositionFromRange(held.range, video.size(), start));
    EXPECT_EQ(start, 1000u);
    // This chunk covers bytes 1000 to 1999 of 3000, so the site answers 308 again rather than 201.
    const Answer chunk =
        Send(helper.UploadRequest(start, 1000), std::string_view(video).substr(start, 1000));
    ASSERT_EQ(chunk.status, 308);
    EXPECT_EQ(chunk.range, "bytes=0-1999");
    // The range bytes=0-1999 names the last byte held, so the next one is 2000. The final 1000
    // bytes end at 2999 and complete the file, which turns the answer into 201 with the entry as
    // its body.
    start = 2000;
    const Answer created =
        Send(helper.UploadRequest(start, 1000), std::string_view(video).substr(start));
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(CYouTubeHelper::GetPlayerUrl(created.body),
              "https://" + site.Authority() + "/watch?v=" + site.Videos()[0].id);
    // The 1000 bytes kept from the broken PUT and two chunks of 1000 make up the whole video.
    EXPECT_EQ(site.Videos()[0].bytes, video);
}

}  // namespace
