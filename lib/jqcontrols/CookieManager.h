// TCookieManager: the program's one in-memory cookie jar, shared by every download thread, filled
// from Set-Cookie headers and read for every request's Cookie header; never saved.
//
// Matching follows RFC 6265: a cookie goes to a host that equals its domain or ends in "." and
// its domain (IP addresses only to themselves), on request paths that begin with its path, and a
// secure cookie only with https. A server may set a Domain only when its own host lies in it. A
// cookie without a Path attribute gets the folder of the request that set it.
//
// Every operation takes the jar's one re-entrant lock. FindOrAddCookie and FindDomain answer
// objects inside the jar: hold Lock() while using them.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "jqcontrols/Cookie.h"
#include "vcl/Object.h"

class TCookieManager : public TObject {
public:
    // The longest value stored; a longer one drops the cookie.
    static constexpr std::size_t kMaxValueLength = 4096;

    // Stores the cookie of one Set-Cookie value that `host` (the request's Host header: the
    // host, and ":" with the port when the URL names one) sent for a request of `requestPath`.
    // False when the cookie is refused or dropped.
    bool SetCookie(std::string_view host, std::string_view text,
                   std::string_view requestPath = "/");
    // The Cookie header value for a request to `host` and `path`; `https` admits secure cookies.
    std::string GetCookies(std::string_view host, std::string_view path, bool https);

    TCookie& FindOrAddCookie(const std::string& domain, const std::string& name);
    TCookieCollection* FindDomain(std::string_view domain);
    void DeleteExpired();
    void Clear();

    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_lock); }

private:
    std::recursive_mutex m_lock;
    std::map<std::string, TCookieCollection> m_domains;  // keys in lower case, sorted
};

// The process-wide jar, made (under a lock) by the first caller.
TCookieManager& GetCookieManager();
