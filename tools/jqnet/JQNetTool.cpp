// jqnet: the main program's network transport from the command line.
//
//   jqnet selftest                  starts loopback servers with a fresh test authority and runs
//                                   each transport step against them (nothing leaves the machine)
//   jqnet url <url>                 how ParseURL splits a URL
//   jqnet date <text>               how an HTTP date reads, in GMT and local time
//   jqnet cookie <url> <set-cookie>... [--for <url>]
//                                   stores Set-Cookie values as sent by <url> and prints the
//                                   Cookie header a request to the --for URL (default <url>) gets
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HttpDates.h"
#include "jqcontrols/HttpText.h"
#include "jqcontrols/KQTCPClient.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestProxies.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;

// Returns 2, so a bad command line can be told from a command that ran and failed, which gives 1.
int Usage() {
    std::fputs(
        "usage: jqnet selftest\n"
        "       jqnet url <url>\n"
        "       jqnet date <text>\n"
        "       jqnet cookie <url> <set-cookie>... [--for <url>]\n",
        stderr);
    return 2;
}

// The chain stops at the first step that fails, so a refused connection sends nothing. Greeter
// waits for "hello" with CRLF, so SendText has to supply the line end, and ReadLn has to drop the
// one after "welcome" for the comparison to hold.
bool Greeted(TKQTCPClient& client) {
    std::string line;
    return client.Connect() && client.SendText("hello") > 0 && client.ReadLn(line, 5000) &&
           line == "welcome";
}

// The server side of Greeted: the two texts must be changed together. HoldOpen comes after the
// reply, so the script does not end by closing at once.
Script Greeter() {
    return Script().ReceiveUntil("hello\r\n").Send("welcome\r\n").HoldOpen();
}

// Connects to a loopback server (plain, or TLS with `identity`) under `host`, through `proxy`.
bool Exchange(const char* host, const ServerIdentity* identity, const TKQProxyInfo& proxy = {}) {
    // Each exchange has its own server, declared before the client so that the client is destroyed
    // first. A null identity leaves tls empty and the server plain; the same pointer decides
    // SetUseTLS below, which keeps both ends in agreement.
    LoopbackServer server(Greeter().Handler(),
                          ServerOptions{.ipv6 = false,
                                        .maxConnections = 1,
                                        .tls = identity ? std::optional(*identity) : std::nullopt});
    // ProxySettings is shared by the whole program and must be set before Greeted connects. It is
    // assigned even for the default argument, so a step without a proxy does not inherit the one
    // from the step before.
    ProxySettings = proxy;
    TKQTCPClient client;
    client.SetHost(host);
    client.SetPort(server.Port());
    client.SetUseTLS(identity != nullptr);
    return Greeted(client);
}

// Kind 1 goes with the HTTP CONNECT proxies of this test and kind 2 with the SOCKS5 one. Without a
// user and password both stay empty, as the 407 step needs.
TKQProxyInfo ProxyAt(std::uint8_t kind, const LoopbackServer& proxy, std::string user = {},
                     std::string password = {}) {
    return TKQProxyInfo{kind, proxy.Host(), proxy.Port(), std::move(user), std::move(password), {}};
}

int SelfTest() {
    toolsupport::ScratchFolder scratch("jqnet");
    if (scratch.Path().empty()) return 1;
    const testsupport::TestCertificates certificates(scratch.Path());
    // Has to precede the steps: "TLS accepted" counts on the test authority being trusted, while
    // "unknown CA refused" uses a certificate from another issuer.
    certificates.TrustTestAuthority();
    const testsupport::ProxyCredentials login{"jqnet", "selftest"};
    // The proxies and certificates are locals of this function because the steps capture them by
    // reference; they must outlive the loop that runs the steps.
    LoopbackServer connectProxy(testsupport::HttpConnectProxy());
    LoopbackServer guardedProxy(testsupport::HttpConnectProxy(login));
    LoopbackServer socksProxy(
        testsupport::Socks5Proxy(testsupport::Socks5Behaviour{.required = login}));

    struct Step {
        const char* name;
        bool expected;
        std::function<bool()> run;
    };
    // A step passes when its result equals the expected one, not when it connects. "expired
    // refused" expects false: Exchange returns false, the two match, and the line reads "ok".
    const std::vector<Step> steps = {
        {"plain connect", true, [] { return Exchange("127.0.0.1", nullptr); }},
        {"TLS accepted", true, [&] { return Exchange("localhost", &certificates.localhost); }},
        {"wrong host refused", false,
         [&] { return Exchange("localhost", &certificates.otherName); }},
        {"unknown CA refused", false,
         [&] { return Exchange("localhost", &certificates.unknownIssuer); }},
        {"expired refused", false, [&] { return Exchange("localhost", &certificates.expired); }},
        {"CONNECT tunnel", true,
         [&] { return Exchange("127.0.0.1", nullptr, ProxyAt(1, connectProxy)); }},
        {"SOCKS5 with credentials", true,
         [&] {
             return Exchange("127.0.0.1", nullptr,
                             ProxyAt(2, socksProxy, login.userName, login.password));
         }},
        {"proxy 407 refused", false,
         [&] { return Exchange("127.0.0.1", nullptr, ProxyAt(1, guardedProxy)); }},
    };
    int failures = 0;
    for (const Step& step : steps) {
        bool outcome;
        try {
            outcome = step.run();
        } catch (const std::exception& error) {
            std::printf("       %s raised: %s\n", step.name, error.what());
            // An exception fails the step whichever result it expected. With expected false the
            // outcome becomes true, so the comparison below prints FAIL instead of taking the
            // exception for a refusal.
            outcome = !step.expected;
            ++failures;
        }
        const bool passed = outcome == step.expected;
        if (!passed) ++failures;
        std::printf("%-4s %s\n", passed ? "ok" : "FAIL", step.name);
    }
    // Clears the shared setting, which may still hold the address of a proxy that ends with this
    // function.
    ProxySettings = TKQProxyInfo{};
    return failures == 0 ? 0 : 1;
}

// Also the error path of ShowCookies, which calls it with a URL that ParseURL has just refused, to
// get the message and the exit status 1.
int ShowUrl(const std::string& url) {
    TParsedURL parts;
    if (!ParseURL(url, parts)) {
        std::printf("not an http or https URL: %s\n", url.c_str());
        return 1;
    }
    std::printf("authority %s\nhost      %s\nport      %s\npath      %s\n", parts.authority.c_str(),
                parts.host.c_str(), parts.port.c_str(), parts.path.c_str());
    return 0;
}

int ShowDate(const std::string& text) {
    // ParseHttpDate works on a copy and leaves in it the text printed below as the zone; the
    // untouched argument is still needed for the message and for HttpDateToLocal.
    std::string rest = text;
    const double date = ParseHttpDate(rest);
    // Zero is the parser's answer for text that is not a date.
    if (date == 0) {
        std::printf("not a date: %s\n", text.c_str());
        return 1;
    }
    const double local = HttpDateToLocal(text);
    std::printf("as written %.8f (%s), zone text \"%s\"\n", date, FormatHttpDate(date).c_str(),
                rest.c_str());
    std::printf("local      %.8f (GMT: %s)\n", local, LocalToHttpDate(local).c_str());
    return 0;
}

// The first argument is the URL that sets the cookies and, until a --for replaces it, also the one
// that requests them. The caller must pass at least that one.
int ShowCookies(const std::vector<std::string>& arguments) {
    std::string requestUrl = arguments[0];
    TParsedURL setter;
    if (!ParseURL(arguments[0], setter)) return ShowUrl(arguments[0]);
    TCookieManager jar;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // May stand anywhere among the cookies; its value is skipped as a cookie, and the last
        // --for wins.
        if (arguments[i] == "--for" && i + 1 < arguments.size()) {
            requestUrl = arguments[++i];
            continue;
        }
        // Stored under the setting URL's authority and path, whatever --for names. A refused
        // cookie is reported and the loop goes on.
        const bool stored = jar.SetCookie(setter.authority, arguments[i], setter.path);
        std::printf("%-7s %s\n", stored ? "stored" : "refused", arguments[i].c_str());
    }
    TParsedURL request;
    if (!ParseURL(requestUrl, request)) return ShowUrl(requestUrl);
    // The scheme is read from the URL text and handed to GetCookies beside the authority and path.
    const bool https = requestUrl.rfind("https:", 0) == 0;
    std::printf("Cookie: %s\n", jar.GetCookies(request.authority, request.path, https).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return Usage();
    const std::string& command = arguments[0];
    if (command == "selftest" && arguments.size() == 1) return SelfTest();
    if (command == "url" && arguments.size() == 2) return ShowUrl(arguments[1]);
    if (command == "date" && arguments.size() == 2) return ShowDate(arguments[1]);
    // Three words at least: the command, the URL and one more; the command word is dropped before
    // the call.
    if (command == "cookie" && arguments.size() >= 3) {
        return ShowCookies({arguments.begin() + 1, arguments.end()});
    }
    return Usage();
}
