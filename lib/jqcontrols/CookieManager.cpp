/*
 * Stores the cookies servers set and builds the Cookie header for later requests. SetCookie splits
 * the header text, checks it against the host that sent it and stores the result under its domain;
 * GetCookies drops expired cookies, then collects those whose domain, path and secure flag fit the
 * request. Host names are brought to lower case without a port before they are compared. The
 * domain map is shared by all callers and is touched only under m_lock, which must allow a second
 * lock by the same thread, as SetCookie holds it while calling FindOrAddCookie.
 */
#include "jqcontrols/CookieManager.h"

#include <arpa/inet.h>

#include <vector>

#include "AsciiText.h"
#include "jqcontrols/HttpDates.h"
#include "jqcontrols/HttpText.h"

namespace {

bool IsIpLiteral(const std::string& host) {
    // Sixteen bytes hold an IPv6 address, the larger of the two forms.
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The host of a Host header value, lower case, without its port ("[::1]:8080" gives "::1").
std::string HostWithoutPort(std::string_view authority) {
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        return LowerAscii(authority.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    // Only a single colon separates a port. An IPv6 address without brackets has several and is
    // kept whole.
    const std::size_t colon = authority.find(':');
    const bool oneColon = colon != std::string_view::npos && authority.rfind(':') == colon;
    return LowerAscii(oneColon ? authority.substr(0, colon) : authority);
}

// RFC 6265 domain-match of a lower-case host and a lower-case domain without a leading dot.
bool DomainMatches(const std::string& host, const std::string& domain) {
    if (domain.empty()) return false;
    if (host == domain) return true;
    // An IP address matches only itself, since its parts are not nested like the labels of a name.
    if (IsIpLiteral(host) || IsIpLiteral(domain) || host.size() <= domain.size()) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// The request path (without its query) up to its last "/" ("/" when that leaves nothing).
std::string DefaultPath(std::string_view requestPath) {
    // The query goes first so that a slash inside it does not count: "/a/b?x=/c" becomes "/a/b"
    // and then "/a".
    requestPath = requestPath.substr(0, requestPath.find('?'));
    const std::size_t slash = requestPath.rfind('/');
    if (requestPath.empty() || requestPath.front() != '/' || slash == 0) return "/";
    return std::string(requestPath.substr(0, slash));
}

struct CookieFields {
    std::string name, value, domain, path, expires;
    bool secure = false;
};

// Splits a Set-Cookie value into its fields; the attribute values still as written.
bool ReadCookieFields(std::string_view text, CookieFields& fields) {
    std::vector<std::string> pieces;
    std::string rest(text);
    while (!rest.empty()) pieces.push_back(FetchToken(rest, ";", true));
    if (pieces.empty()) return false;
    std::string first = pieces.front();
    fields.name = Trim(FetchToken(first, "=", true));
    fields.value = Trim(first);
    // Attributes not listed here are ignored, and one given twice keeps its last value.
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string piece = pieces[i];
        const std::string attribute = Trim(FetchToken(piece, "=", true));
        const std::string value = Trim(piece);
        if (SameTextAscii(attribute, "domain")) {
            fields.domain = value;
        } else if (SameTextAscii(attribute, "path")) {
            fields.path = value;
        } else if (SameTextAscii(attribute, "expires")) {
            fields.expires = value;
        } else if (SameTextAscii(Trim(pieces[i]), "secure")) {
            fields.secure = true;
        }
    }
    return true;
}

}  // namespace

bool TCookieManager::SetCookie(std::string_view host, std::string_view text,
                               std::string_view requestPath) {
    CookieFields fields;
    if (!ReadCookieFields(text, fields)) return false;
    if (fields.value.size() > kMaxValueLength) return false;
    // A control byte would break the Cookie header the value is sent back in.
    if (HasControlCharacter(fields.name) || HasControlCharacter(fields.value)) return false;
    // All checks come before the lock and the store, so a refused cookie leaves the jar as it was.
    const std::string requestHost = HostWithoutPort(host);
    std::string domain = LowerAscii(fields.domain);
    if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    if (domain.empty()) {
        domain = requestHost;
    } else if (!DomainMatches(requestHost, domain)) {
        return false;  // a server may not set cookies for a domain it does not lie in
    }
    if (domain.empty()) return false;
    std::lock_guard lock(m_lock);
    // Domain and name identify a cookie, so setting the same name again overwrites the stored
    // value, path and secure flag in place.
    TCookie& cookie = FindOrAddCookie(domain, fields.name);
    cookie.Value = fields.value;
    cookie.Path =
        fields.path.empty() || fields.path.front() != '/' ? DefaultPath(requestPath) : fields.path;
    cookie.Secure = fields.secure;
    if (!fields.expires.empty()) cookie.Expires = HttpDateToLocal(fields.expires);
    return true;
}

std::string TCookieManager::GetCookies(std::string_view host, std::string_view path, bool https) {
    DeleteExpired();
    const std::string requestHost = HostWithoutPort(host);
    const std::string requestPath = LowerAscii(path);
    std::string header;
    std::lock_guard lock(m_lock);
    // Every stored domain is tried, because a request also gets the cookies of the parent domains
    // it lies in.
    for (const auto& [domain, cookies] : m_domains) {
        if (!DomainMatches(requestHost, domain)) continue;
        for (const auto& cookie : cookies) {
            if (cookie->Secure && !https) continue;
            // Both paths are in lower case here, and the cookie's path must be a prefix of the
            // requested one.
            if (requestPath.rfind(LowerAscii(cookie->Path), 0) != 0) continue;
            header += cookie->CookieText();
        }
    }
    while (!header.empty() && static_cast<unsigned char>(header.back()) < 33) header.pop_back();
    // Each pair ends in "; ". The blank is stripped above and the semicolon here, so "a=1; b=2; "
    // becomes "a=1; b=2".
    if (!header.empty() && header.back() == ';') header.pop_back();
    return header;
}

TCookie& TCookieManager::FindOrAddCookie(const std::string& domain, const std::string& name) {
    std::lock_guard lock(m_lock);
    TCookieCollection& cookies = m_domains[LowerAscii(domain)];
    if (TCookie* found = cookies.FindCookie(name)) return *found;
    return cookies.AddCookie(LowerAscii(domain), name);
}

// Gives null for a domain not in the jar and, unlike FindOrAddCookie, adds no entry for it.
TCookieCollection* TCookieManager::FindDomain(std::string_view domain) {
    std::lock_guard lock(m_lock);
    const auto found = m_domains.find(LowerAscii(domain));
    return found == m_domains.end() ? nullptr : &found->second;
}

void TCookieManager::DeleteExpired() {
    const TDateTime now = Now();
    std::lock_guard lock(m_lock);
    for (auto& [domain, cookies] : m_domains) {
        cookies.DeleteIf([now](const TCookie& cookie) {
            // The marker for no expiry is -1, which lies before the present time, so without the
            // first test those cookies would be deleted as expired.
            return cookie.Expires != TCookie::kNoExpiry && cookie.Expires < now;
        });
    }
}

void TCookieManager::Clear() {
    std::lock_guard lock(m_lock);
    m_domains.clear();
}

TCookieManager& GetCookieManager() {
    // A function-local static is made exactly once even when threads arrive together.
    static TCookieManager jar;
    return jar;
}
