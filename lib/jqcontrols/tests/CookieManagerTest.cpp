// The cookie jar: what is stored, what is refused, and which requests get which cookies.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HttpDates.h"

namespace {

// Feeds Set-Cookie values to a TCookieManager and compares the Cookie header text it builds, order
// included. Most tests build a jar of their own, call SetCookie with a host, a value and sometimes
// the request path, then ask GetCookies with a host, a path and the https flag. FindDomain and
// FindCookie look beneath the header, which alone cannot tell a refused cookie from one merely
// held back. The last test touches only the shared jar, and compares nothing but its address.
TEST(CookieJar, SendsCookiesOnlyToTheirDomainAndItsSubdomains) {
    TCookieManager jar;
    ASSERT_TRUE(jar.SetCookie("www.example.com", "site=1; Domain=example.com; Path=/"));
    ASSERT_TRUE(jar.SetCookie("www.example.com", "host=2; Path=/"));
    struct Case {
        const char* host;
        const char* header;
    };
    const Case cases[] = {
        {"example.com", "site=1"},
        {"www.example.com", "site=1; host=2"},
        {"WWW.Example.COM:8080", "site=1; host=2"},
        {"a.www.example.com", "site=1; host=2"},
        {"badexample.com", ""},
        {"example.com.evil.net", ""},
        {"www.example.co", ""},
        {"com", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(jar.GetCookies(c.host, "/", false), c.header);
    }
}

TEST(CookieJar, RefusesDomainsTheServerDoesNotLieIn) {
    TCookieManager jar;
    EXPECT_FALSE(jar.SetCookie("evil.net", "a=1; Domain=example.com; Path=/"));
    EXPECT_FALSE(jar.SetCookie("example.com", "a=1; Domain=www.example.com; Path=/"));
    EXPECT_FALSE(jar.SetCookie("notexample.com", "a=1; Domain=example.com; Path=/"));
    EXPECT_FALSE(jar.SetCookie("127.0.0.1", "a=1; Domain=0.0.1; Path=/"));
    // A null answer shows that a refusal leaves no empty domain entry behind.
    EXPECT_EQ(jar.FindDomain("example.com"), nullptr);
    EXPECT_EQ(jar.FindDomain("www.example.com"), nullptr);
    EXPECT_EQ(jar.FindDomain("0.0.1"), nullptr);
    EXPECT_EQ(jar.GetCookies("example.com", "/", true), "");
}

TEST(CookieJar, LeadingDotIsIgnoredAndAddressesMatchOnlyThemselves) {
    TCookieManager jar;
    ASSERT_TRUE(jar.SetCookie("shop.example.com", "a=1; domain=.Example.com; path=/"));
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "a=1");
    ASSERT_TRUE(jar.SetCookie("127.0.0.1:8080", "ip=1; Path=/"));
    ASSERT_TRUE(jar.SetCookie("[::1]:8080", "v6=1; Path=/"));
    EXPECT_EQ(jar.GetCookies("127.0.0.1", "/", false), "ip=1");
    // This ends in ".127.0.0.1", so plain suffix matching would take it for a subdomain.
    EXPECT_EQ(jar.GetCookies("10.127.0.0.1", "/", false), "");
    EXPECT_EQ(jar.GetCookies("[::1]", "/x", false), "v6=1");
}

TEST(CookieJar, SecureCookiesGoOnlyWithHttps) {
    TCookieManager jar;
    ASSERT_TRUE(jar.SetCookie("example.com", "plain=1; Path=/"));
    ASSERT_TRUE(jar.SetCookie("example.com", "token=2; Path=/; SECURE"));
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "plain=1");
    EXPECT_EQ(jar.GetCookies("example.com", "/", true), "plain=1; token=2");
}

TEST(CookieJar, PathsDefaultToTheFolderOfTheSettingRequest) {
    TCookieManager jar;
    // The default path is /themes/list: the query goes first, or the slash in x=/y would count as
    // the last one.
    ASSERT_TRUE(jar.SetCookie("example.com", "folder=1", "/themes/list/page.xml?x=/y"));
    ASSERT_TRUE(jar.SetCookie("example.com", "root=1", "/index.xml"));
    ASSERT_TRUE(jar.SetCookie("example.com", "everywhere=1; Path=/"));
    // A Path without a leading slash is sent under /themes and not at /; the folder of the setting
    // request comes to the same path.
    ASSERT_TRUE(jar.SetCookie("example.com", "relative=1; Path=themes", "/themes/a"));
    struct Case {
        const char* path;
        const char* header;
    };
    const Case cases[] = {
        {"/themes/list/other.xml", "folder=1; root=1; everywhere=1; relative=1"},
        {"/THEMES/LIST/x", "folder=1; root=1; everywhere=1; relative=1"},
        {"/themes/x", "root=1; everywhere=1; relative=1"},
        {"/", "root=1; everywhere=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(jar.GetCookies("example.com", c.path, false), c.header);
    }
    TCookieCollection* cookies = jar.FindDomain("EXAMPLE.com");
    ASSERT_NE(cookies, nullptr);
    EXPECT_EQ(cookies->FindCookie("FOLDER")->Path, "/themes/list");
}

TEST(CookieJar, ValuesGoBackExactlyAsSet) {
    TCookieManager jar;
    // Only the first = splits name from value, and the blanks around both are dropped.
    ASSERT_TRUE(jar.SetCookie("example.com", " sid = a=b/c+d%2F ; Path=/"));
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "sid=a=b/c+d%2F");
}

TEST(CookieJar, ValueLengthLimitKeepsWhatWasStored) {
    TCookieManager jar;
    const std::string longest(TCookieManager::kMaxValueLength, 'v');
    ASSERT_TRUE(jar.SetCookie("example.com", "big=" + longest + "; Path=/"));
    // One byte over the limit: the call fails and the earlier value stays in place.
    EXPECT_FALSE(jar.SetCookie("example.com", "big=" + longest + "w; Path=/"));
    EXPECT_FALSE(jar.SetCookie("example.com", "other=" + longest + "w; Path=/"));
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "big=" + longest);
}

TEST(CookieJar, RefusesBytesThatWouldBreakTheHeader) {
    TCookieManager jar;
    EXPECT_FALSE(jar.SetCookie("example.com", "a=1\r\nX-Injected: 1; Path=/"));
    EXPECT_FALSE(jar.SetCookie("example.com", "a\tb=1; Path=/"));
    EXPECT_EQ(jar.FindDomain("example.com"), nullptr);
}

TEST(CookieJar, ExpiredCookiesAreStoredThenDroppedBeforeTheNextHeader) {
    TCookieManager jar;
    ASSERT_TRUE(
        jar.SetCookie("example.com", "old=1; Path=/; Expires=Sun, 06 Nov 1994 08:49:37 GMT"));
    ASSERT_TRUE(jar.SetCookie("example.com", "bad=1; Path=/; expires=not a date"));
    ASSERT_TRUE(jar.SetCookie("example.com", "session=1; Path=/"));
    ASSERT_TRUE(jar.SetCookie("example.com",
                              "later=1; Path=/; expires=" + FormatHttpDate(LocalToGMT(Now()) + 1)));
    // Storing drops nothing, so all four are counted; GetCookies then removes the past date and
    // the unreadable one, leaving two.
    ASSERT_EQ(jar.FindDomain("example.com")->Count(), 4);
    EXPECT_EQ(jar.FindDomain("example.com")->FindCookie("session")->Expires, TCookie::kNoExpiry);
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "session=1; later=1");
    EXPECT_EQ(jar.FindDomain("example.com")->Count(), 2);
}

TEST(CookieJar, UpdatesKeepTheFirstStoredOrder) {
    TCookieManager jar;
    ASSERT_TRUE(jar.SetCookie("example.com", "b=1; Path=/"));
    ASSERT_TRUE(jar.SetCookie("example.com", "a=1; Path=/"));
    // Names match without regard to case: the value changes, while the place and the spelling "b"
    // stay as first stored.
    ASSERT_TRUE(jar.SetCookie("example.com", "B=2; Path=/"));
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "b=2; a=1");
    jar.Clear();
    EXPECT_EQ(jar.GetCookies("example.com", "/", false), "");
}

TEST(CookieJar, OneJarForEveryThread) {
    std::vector<TCookieManager*> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own slot of a vector sized beforehand, so the slots need no lock.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &GetCookieManager(); });
    for (auto& thread : threads) thread.join();
    for (TCookieManager* jar : seen) EXPECT_EQ(jar, &GetCookieManager());
}

}  // namespace
