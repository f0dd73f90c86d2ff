// The upload protocol's texts: the sign-in form and answer, the Atom entry, the Slug, the
// addresses the library sends to, the session's requests and the final answer's player address.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "SendoraTestSupport.h"
#include "SiteAddress.h"
#include "UploaderUtilities.h"
#include "YouTubeHelper.h"

using namespace sendora_test;

namespace {

// Ends inside an open media:group, so a test that wants a complete entry must add the closing
// media:group and entry tags itself. Used alone, it serves as an answer that has no player
// element.
const std::string kEntryHead =
    "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
    "xmlns:media='http://search.yahoo.com/mrss/' "
    "xmlns:yt='http://gdata.youtube.com/schemas/2007'><media:group>";

// Parses an address that a test takes for granted. EXPECT is used because the ASSERT macros return
// without a value and so cannot stand in a function that returns one; value_or then keeps a failed
// parse from reading an empty optional.
SiteAddress Address(std::string_view url) {
    std::optional<SiteAddress> address = ParseSiteAddress(url);
    EXPECT_TRUE(address) << url;
    return address.value_or(SiteAddress{});
}

// Gives a helper that holds the token TOKEN1 and the user joe, the state that upload requests and
// the resume check depend on. The upload address has port 8443, so tests can see a port other than
// the default carried into the Host header.
CYouTubeHelper SignedInHelper() {
    CYouTubeHelper helper(
        u"Quellary", u"dev-key", Address("https://login.example/youtube/accounts/ClientLogin"),
        Address("https://upload.example:8443/resumable/feeds/api/users/default/uploads"));
    EXPECT_EQ(helper.GetAuthTokenFromData("Auth=TOKEN1\nYouTubeUser=joe\n"), 0);
    return helper;
}

bool AnyLogLineHolds(const std::u16string& text) {
    for (const std::u16string& line : Log().LogLines()) {
        if (line.find(text) != std::u16string::npos) return true;
    }
    return false;
}

TEST(YouTubeHelperSignIn, FormValuesAreFormEncodedUtf8) {
    // The upload address may stay empty here, since only the sign-in form and the sign-in request
    // are built.
    CYouTubeHelper helper(u"My App", u"dev-key",
                          Address("https://login.example/youtube/accounts/ClientLogin"), {});
    // A space becomes a plus sign, so a real plus must be sent as %2B, and the & and = in the
    // password are escaped so that they don't split the form. The accented letter is first turned
    // into its two UTF-8 bytes, giving %C3%A9.
    EXPECT_EQ(helper.MakeLoginForm(u"tester@example.com", u"p&ss=w+rd \u00e9"),
              "Email=tester%40example.com&Passwd=p%26ss%3Dw%2Brd+%C3%A9&service=youtube&source=My+"
              "App");
    // The length is taken as given and not worked out from a form. Port 443 is the default for
    // https and is therefore left out of Host.
    const RequestHead head = helper.LoginRequest(42);
    EXPECT_EQ(head.verb, "POST");
    EXPECT_EQ(head.address.path, "/youtube/accounts/ClientLogin");
    EXPECT_EQ(head.length, 42);
    EXPECT_EQ(head.headers,
              (THttpHeaderList{{"Host", "login.example"},
                               {"Content-Type", "application/x-www-form-urlencoded"}}));
}

TEST(YouTubeHelperSignIn, TokenAndUserComeFromTheirLines) {
    struct Case {
        std::string answer;
        int result;
        const char16_t* token;
        const char16_t* user;
    };
    // Success needs a valid token and a valid user after it. A name counts only at the start of a
    // line, so xAuth=FAKE is passed over. The user is looked for after the token's line, which is
    // why the swapped order fails. A token already found is kept when the user is missing or bad.
    // Empty values, control characters and a stray 0xff byte are refused, while CRLF, LF or the
    // end of the text may close a line.
    const Case cases[] = {
        {"SID=s1\nLSID=l1\nAuth=TOK-1\nYouTubeUser=joe\n", 0, u"TOK-1", u"joe"},
        {"SID=s1\nLSID=l1\nAuth=TOK-1\nYouTubeUser=joe", 0, u"TOK-1", u"joe"},
        {"SID=s1\r\nLSID=l1\r\nAuth=TOK-1\r\nYouTubeUser=joe\r\n", 0, u"TOK-1", u"joe"},
        {"LSID=xAuth=FAKE\nAuth=TOK-1\nYouTubeUser=joe", 0, u"TOK-1", u"joe"},
        {"SID=s1\nYouTubeUser=joe\n", -1, u"", u""},
        {"Error=BadAuthentication\n", -1, u"", u""},
        {"Auth=TOK-1\n", -1, u"TOK-1", u""},
        {"Auth=TOK-1", -1, u"TOK-1", u""},
        {"YouTubeUser=joe\nAuth=TOK-1\n", -1, u"TOK-1", u""},
        {"Auth=\nYouTubeUser=joe\n", -1, u"", u""},
        {"Auth=TO\x01K\nYouTubeUser=joe\n", -1, u"", u""},
        {"Auth=TOK-1\nYouTubeUser=jo\te\n", -1, u"TOK-1", u""},
        {"Auth=TOK\xff\nYouTubeUser=joe\n", -1, u"", u""},
    };
    ASSERT_TRUE(SetLogFunction(RecordLogLine));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Log().Clear();
        // A new helper for each case keeps the token and user of an earlier answer from showing up
        // in the next check.
        CYouTubeHelper helper(u"Quellary", u"dev-key", {}, {});
        EXPECT_EQ(helper.GetAuthTokenFromData(cases[i].answer), cases[i].result) << "case " << i;
        EXPECT_EQ(helper.Token(), cases[i].token) << "case " << i;
        EXPECT_EQ(helper.SiteUser(), cases[i].user) << "case " << i;
        // A failed answer is logged once, even if both values are missing, and a good one not at
        // all.
        EXPECT_EQ(Log().LogLines().size(), cases[i].result == 0 ? 0u : 1u) << "case " << i;
        // The accepted tokens in the table all start with TOK, so this search would find one that
        // had slipped into a log message.
        EXPECT_FALSE(AnyLogLineHolds(u"TOK")) << "case " << i;
    }
    Log().Clear();
    CYouTubeHelper helper(u"Quellary", u"dev-key", {}, {});
    // With neither value present the token is reported, as it is looked for first. The second
    // answer has a token and so gets as far as the message about the user.
    helper.GetAuthTokenFromData("SID=s1\n");
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::GetAuthTokenFromData",
                             u"Failed to get token from response."));
    helper.GetAuthTokenFromData("Auth=TOK\n");
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::GetAuthTokenFromData",
                             u"Failed to get YouTube user name from response."));
}

TEST(YouTubeHelperSignIn, TracedAnswerHidesEverySecretValue) {
    // Names stay readable and values are masked, apart from YouTubeUser and Error, which help in
    // reading a trace. A line without an equals sign is masked whole, because it can't be told
    // what it holds. Line ends, empty lines and a missing final line end come through unchanged.
    EXPECT_EQ(CYouTubeHelper::TraceableLoginAnswer(
                  "SID=s1\r\nLSID=l1\r\nAuth=TOKEN\r\nYouTubeUser=joe\r\n"),
              "SID=***\r\nLSID=***\r\nAuth=***\r\nYouTubeUser=joe\r\n");
    EXPECT_EQ(CYouTubeHelper::TraceableLoginAnswer("Auth=TOKEN\nstray secret\n\nError=Bad"),
              "Auth=***\n***\n\nError=Bad");
}

TEST(YouTubeHelperEntry, FullAndMinimalEntriesFollowTheLayout) {
    const UploadEntryInfo full{u"Tom & Jerry's 1<2", u"Say \"hi\" > bye", u"cat, caf\u00e9",
                               u"Film & TV", true};
    EXPECT_EQ(CYouTubeHelper::MakeMetaDataXml(full),
              kEntryHead +
                  "<media:title type='plain'>Tom &amp; Jerry&apos;s 1&lt;2</media:title>"
                  "<media:description type='plain'>Say &quot;hi&quot; &gt; bye</media:description>"
                  "<media:category scheme='http://gdata.youtube.com/schemas/2007/categories.cat'>"
                  "Film &amp; TV</media:category><media:keywords>cat, caf\xc3\xa9</media:keywords>"
                  "<yt:private/></media:group></entry>");
    // Empty description and keywords still produce their elements with nothing inside. Only
    // yt:private depends on the flag: its presence alone marks the video private, so it must be
    // absent here.
    const UploadEntryInfo minimal{u"T", u"", u"", u"Music", false};
    EXPECT_EQ(CYouTubeHelper::MakeMetaDataXml(minimal),
              kEntryHead +
                  "<media:title type='plain'>T</media:title>"
                  "<media:description type='plain'></media:description>"
                  "<media:category scheme='http://gdata.youtube.com/schemas/2007/categories.cat'>"
                  "Music</media:category><media:keywords></media:keywords>"
                  "</media:group></entry>");
}

TEST(YouTubeHelperEntry, EntryPastSixtyFourKibibytesIsRefused) {
    ASSERT_TRUE(SetLogFunction(RecordLogLine));
    UploadEntryInfo info{u"T", u"", u"", u"Music", false};
    // Measured with an empty description, this is the size of everything around it. Each x adds
    // exactly one byte, with no escaping or multi-byte encoding, so filling up the difference
    // lands on the limit to the byte.
    const std::size_t overhead = CYouTubeHelper::MakeMetaDataXml(info).size();
    info.strDesc.assign(CYouTubeHelper::kMaxEntryBytes - overhead, u'x');
    EXPECT_EQ(CYouTubeHelper::MakeMetaDataXml(info).size(), CYouTubeHelper::kMaxEntryBytes);
    Log().Clear();
    // One byte past the limit, 65537 against 65536, turns the result into an empty string instead
    // of a shortened entry. Callers must check for that before they send.
    info.strDesc += u'x';
    EXPECT_EQ(CYouTubeHelper::MakeMetaDataXml(info), "");
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::MakeMetaDataXml",
                             u"The video's meta data takes 65537 bytes, more than the site takes "
                             u"(65536)."));
}

TEST(YouTubeHelperUpload, SlugIsTheFileNameWithUnsafeBytesEncoded) {
    struct Case {
        const char16_t* path;
        const char* slug;
    };
    // Both slash and backslash end a folder name, whichever comes last. The percent sign is itself
    // encoded, so 100% becomes 100%25 and can be decoded without doubt. CR and LF become %0D%0A,
    // which keeps a file name from starting a new header line, while spaces and colons stay as
    // they are.
    const Case cases[] = {
        {u"/home/me/Videos/holiday film.mp4", "holiday film.mp4"},
        {u"C:\\Videos\\holiday.mp4", "holiday.mp4"},
        {u"/a\\b/c.mp4", "c.mp4"},
        {u"plain.mp4", "plain.mp4"},
        {u"/v/100%.mp4", "100%25.mp4"},
        {u"/v/caf\u00e9.mp4", "caf%C3%A9.mp4"},
        {u"/v/a\r\nX: y.mp4", "a%0D%0AX: y.mp4"},
    };
    for (const Case& c : cases) EXPECT_EQ(CYouTubeHelper::SlugFromPath(c.path), c.slug);
}

TEST(YouTubeHelperUpload, UploadServiceRequestCarriesTokenKeyAndSlug) {
    const CYouTubeHelper helper = SignedInHelper();
    const RequestHead head = helper.UploadUrlRequest(u"/v/clip.mp4", 512);
    EXPECT_EQ(head.verb, "POST");
    EXPECT_EQ(head.address.port, 8443);
    EXPECT_EQ(head.address.path, "/resumable/feeds/api/users/default/uploads");
    EXPECT_EQ(head.length, 512);
    // The whole list is compared, so an extra header fails as well as a missing one. The token
    // comes from the answer fed in by SignedInHelper, and Slug holds the file name without its
    // folder.
    EXPECT_EQ(head.headers,
              (THttpHeaderList{{"Host", "upload.example:8443"},
                               {"Authorization", "GoogleLogin auth=TOKEN1"},
                               {"GData-Version", "2"},
                               {"X-GData-Key", "key=dev-key"},
                               {"Content-Type", "application/atom+xml; charset=UTF-8"},
                               {"Slug", "clip.mp4"}}));
}

TEST(YouTubeHelperSession, LocationsAreParsedOrRefused) {
    struct Case {
        const char* url;
        const char* host;
        std::uint16_t port;
        const char* authority;
        const char* path;
        bool secure;
    };
    // For IPv6 the host loses its brackets, as needed for connecting, while the authority keeps
    // them for the Host header. The query stays part of the path. A port equal to the scheme's
    // default, 443 or 80, is filled in but left out of the authority.
    const Case accepted[] = {
        {"https://upload.example:8443/upload/session/QV1?upload_id=QV1&kind=video",
         "upload.example", 8443, "upload.example:8443",
         "/upload/session/QV1?upload_id=QV1&kind=video", true},
        {"https://[::1]:40124/s?x=1", "::1", 40124, "[::1]:40124", "/s?x=1", true},
        {"HTTPS://upload.example/s", "upload.example", 443, "upload.example", "/s", true},
        {"http://127.0.0.1:8080/s", "127.0.0.1", 8080, "127.0.0.1:8080", "/s", false},
        {"http://localhost/s", "localhost", 80, "localhost", "/s", false},
    };
    for (const Case& c : accepted) {
        const std::optional<SiteAddress> address = ParseSiteAddress(c.url);
        ASSERT_TRUE(address) << c.url;
        EXPECT_EQ(address->host, c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->authority, c.authority);
        EXPECT_EQ(address->path, c.path);
        EXPECT_EQ(address->secure, c.secure);
    }
    // Plain http is accepted for loopback only, and 127.example is a name, not a loopback address.
    // A host and a path are both required. A port must be a number from 1 to 65535, so 0, 99999, x
    // and an empty one fail. User names, an unclosed bracket, spaces and line breaks are refused
    // too; a line break in the path would otherwise end up in the request head.
    const char* refused[] = {
        "http://upload.example/s",
        "http://127.example/s",
        "ftp://upload.example/s",
        "https://",
        "https:///s",
        "https://upload.example",
        "https://upload.example?x=1",
        "https://upload.example:0/s",
        "https://upload.example:99999/s",
        "https://upload.example:x/s",
        "https://upload.example:/s",
        "https://user@upload.example/s",
        "https://[::1/s",
        "https://upload.example/a b",
        "https://upload.example/s\r\nX: y",
        "garbage",
        "",
    };
    for (const char* url : refused) EXPECT_FALSE(ParseSiteAddress(url)) << url;
}

TEST(YouTubeHelperSession, SessionResumesOnlyForTheSameUserFileAndAddress) {
    CYouTubeHelper helper = SignedInHelper();
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/clip.mp4", 10000));
    helper.BeginNewUpload(u"/v/clip.mp4", 10000);
    // Beginning an upload is not enough: there is nothing to resume until the site's session
    // address has been accepted.
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/clip.mp4", 10000));
    // A refused address must leave the helper without a session, as the next check confirms.
    EXPECT_FALSE(helper.SetUploadAddress("http://upload.example/s/1"));
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/clip.mp4", 10000));
    ASSERT_TRUE(helper.SetUploadAddress("https://[::1]:4000/s/1?upload_id=1"));
    EXPECT_TRUE(helper.CanResumeUpload(u"/v/clip.mp4", 10000));
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/other.mp4", 10000));
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/clip.mp4", 10001));
    // Signing in as another user ends the match, although path, size and session address are
    // unchanged.
    EXPECT_EQ(helper.GetAuthTokenFromData("Auth=T2\nYouTubeUser=ann\n"), 0);
    EXPECT_FALSE(helper.CanResumeUpload(u"/v/clip.mp4", 10000));
}

TEST(YouTubeHelperSession, RangeQueryAndPutHeads) {
    CYouTubeHelper helper = SignedInHelper();
    helper.BeginNewUpload(u"/v/clip.mp4", 10000);
    ASSERT_TRUE(helper.SetUploadAddress("https://[::1]:4000/s/1?upload_id=1"));
    const RequestHead query = helper.RangeQueryRequest();
    EXPECT_EQ(query.verb, "PUT");
    EXPECT_EQ(query.address.host, "::1");
    EXPECT_EQ(query.address.path, "/s/1?upload_id=1");
    EXPECT_EQ(query.length, 0);
    // The range with two stars sends no bytes and asks how much the site holds.
    EXPECT_EQ(query.headers,
              (THttpHeaderList{{"Host", "[::1]:4000"}, {"Content-Range", "bytes */*"}}));
    // A PUT that covers the whole file from byte 0 needs no Content-Range.
    const RequestHead whole = helper.UploadRequest(0, 10000);
    EXPECT_EQ(whole.length, 10000);
    EXPECT_EQ(whole.headers, (THttpHeaderList{{"Host", "[::1]:4000"},
                                              {"Content-Type", "application/octet-stream"}}));
    // The last position is inclusive: 4096 + 5904 - 1 = 9999, followed by the full size of 10000.
    const RequestHead rest = helper.UploadRequest(4096, 5904);
    EXPECT_EQ(rest.length, 5904);
    EXPECT_EQ(rest.headers, (THttpHeaderList{{"Host", "[::1]:4000"},
                                             {"Content-Type", "application/octet-stream"},
                                             {"Content-Range", "bytes 4096-9999/10000"}}));
    // Starting at 0 is not what decides: this piece stops at 4095, short of the end, so it must
    // carry a range.
    const RequestHead first = helper.UploadRequest(0, 4096);
    EXPECT_EQ(first.length, 4096);
    EXPECT_EQ(first.headers.back(),
              (std::pair<std::string, std::string>{"Content-Range", "bytes 0-4095/10000"}));
}

TEST(YouTubeHelperSession, RangeGivesTheByteAfterTheLastOneHeld) {
    struct Case {
        const char* range;
        std::optional<std::uint32_t> start;
    };
    // The header names the last byte held, so the start is one more: 0-999 gives 1000. For a file
    // of 10000 bytes, 0-9999 leaves nothing to send and is refused. The value 18446744073709551615
    // is the largest 64-bit number, where adding one would wrap to 0, and the next case doesn't
    // fit in 64 bits at all. A range must begin at byte 0, since a gap at the front could not be
    // resumed.
    const Case cases[] = {
        {"bytes=0-999", 1000},
        {"bytes=0-0", 1},
        {"bytes=0-9998", 9999},
        {"bytes=0-9999", std::nullopt},
        {"bytes=0-18446744073709551615", std::nullopt},
        {"bytes=0-99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"bytes=0-", std::nullopt},
        {"bytes=5-999", std::nullopt},
        {"bytes=0-12x", std::nullopt},
        {"bytes=0--1", std::nullopt},
        {"items=0-999", std::nullopt},
    };
    for (const Case& c : cases) {
        // The 7 is a marker: after a refused range it must still be there, which shows that start
        // is written only on success.
        std::uint32_t start = 7;
        const bool found = CYouTubeHelper::ResumePositionFromRange(c.range, 10000, start);
        EXPECT_EQ(found, c.start.has_value()) << c.range;
        EXPECT_EQ(start, c.start.value_or(7)) << c.range;
    }
}

TEST(YouTubeHelperSession, PlayerAddressComesFromTheFinalEntry) {
    ASSERT_TRUE(SetLogFunction(RecordLogLine));
    const std::string created =
        kEntryHead + "<media:player url='https://127.0.0.1:4000/watch?v=QV0001&amp;f=1'/>" +
        "<yt:videoid>QV0001</yt:videoid></media:group></entry>";
    // The address sits in an XML attribute, so its &amp; has to come back as a plain ampersand.
    EXPECT_EQ(CYouTubeHelper::GetPlayerUrl(created), "https://127.0.0.1:4000/watch?v=QV0001&f=1");
    Log().Clear();
    EXPECT_EQ(CYouTubeHelper::GetPlayerUrl(kEntryHead), "");
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::GetPlayerUrl", u"Can't find url."));
    // A url value whose closing quote is missing gives an empty string, not the part that did
    // arrive.
    EXPECT_EQ(CYouTubeHelper::GetPlayerUrl("<media:player url='https://h/watch"), "");
}

}  // namespace
