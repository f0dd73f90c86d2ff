/*
 * Checks which server addresses the online code accepts, which request it builds from them and
 * where its cache lies. Most stored settings are written through AppConfig and read back by the
 * address functions, while the cache test drives the process environment instead. The address
 * checks themselves need no settings, so they run without the settings fixture.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "ConfigTestSupport.h"
#include "core/OnlineService.h"

namespace {

using OnlineService = configtest::SettingsTest;

TEST_F(OnlineService, ServiceUrlFromSettingsElseDefault) {
    struct Case {
        const char* stored;  // nullptr: no setting
        const char* expected;
    };
    // The null case has to come first: nothing clears ServiceUrl between rounds, so a later one
    // would still see the value stored before it.
    const Case cases[] = {
        {nullptr, "https://www.quellary.example"},
        {"https://themes.example.org/", "https://themes.example.org"},
        {"http://127.0.0.1:8443", "http://127.0.0.1:8443"},
        {"http://themes.example.org", "https://www.quellary.example"},
        {"ftp://themes.example.org", "https://www.quellary.example"},
        {"", "https://www.quellary.example"},
    };
    for (const Case& c : cases) {
        if (c.stored) AppConfig.WriteString("Online", "ServiceUrl", c.stored);
        EXPECT_EQ(OnlineServiceUrl().toStdString(), c.expected) << (c.stored ? c.stored : "none");
    }
}

TEST_F(OnlineService, ListRequestCarriesProductAndCategory) {
    AppConfig.WriteString("Online", "ServiceUrl", "https://s.example");
    EXPECT_EQ(OnlineListUrl(kThemeListCategory).toStdString(),
              "https://s.example/interface.php?m=online_res&mode=res_list&product_id=1001"
              "&type_id=27&category_id=93");
    EXPECT_TRUE(OnlineListUrl(kSampleListCategory).endsWith("&category_id=95"));
}

// The host is compared as a whole: 127.0.0.1.example merely begins like a loopback address and is
// refused over http.
TEST(OnlineAddress, OnlyHttpsOrLoopbackHttp) {
    const std::pair<const char*, bool> cases[] = {
        {"https://a.example/x.jpg", true},
        {"HTTPS://a.example/x.jpg", true},
        {"http://127.0.0.1:9/x", true},
        {"http://[::1]:9/x", true},
        {"http://localhost/x", true},
        {"http://a.example/x.jpg", false},
        {"http://127.0.0.1.example/x", false},
        {"https://user:pw@a.example/x", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
        {"", false},
        {"/local/path.zip", false},
    };
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(IsOnlineAddressAllowed(address), allowed) << address;
    // Loopback is judged by the host, so https does not change the answer.
    EXPECT_TRUE(IsLoopbackAddress("https://127.0.0.1:4443/"));
    EXPECT_FALSE(IsLoopbackAddress("https://www.quellary.example/"));
}

TEST(OnlineCache, FollowsXdgCacheHome) {
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/tmp/cache-of-test/");
    EXPECT_EQ(OnlineCacheRoot().toStdString(), "/tmp/cache-of-test/Quellary/Cache/");
    // The XDG rules have relative paths ignored, so the folder falls back to .cache in the home.
    qputenv("XDG_CACHE_HOME", "relative");
    EXPECT_EQ(UserCacheFolder(), QDir::homePath() + "/.cache/Quellary");
    qputenv("XDG_CACHE_HOME", saved);
}

}  // namespace
