/*
 * Builds a cookie's header text, copies cookies, and finds or appends them in a domain's list.
 */
#include "jqcontrols/Cookie.h"

#include "AsciiText.h"

std::string TCookie::CookieText() const {
    return Name + "=" + Value + "; ";
}

void TCookie::AssignTo(TPersistent* destination) const {
    // The cast also gives null for a null destination, which then takes the base class path.
    auto* target = dynamic_cast<TCookie*>(destination);
    if (!target) {
        TPersistent::AssignTo(destination);
        return;
    }
    target->Name = Name;
    target->Value = Value;
    target->Path = Path;
    target->Domain = Domain;
    target->Expires = Expires;
    target->Secure = Secure;
}

TCookie* TCookieCollection::FindCookie(std::string_view name) const {
    for (const auto& cookie : m_items) {
        if (SameTextAscii(cookie->Name, name)) return cookie.get();
    }
    return nullptr;
}

// Does not look for an existing name, so callers search first. The reference outlives later
// additions because the list holds pointers.
TCookie& TCookieCollection::AddCookie(const std::string& domain, const std::string& name) {
    auto cookie = std::make_unique<TCookie>();
    cookie->Domain = domain;
    cookie->Name = name;
    m_items.push_back(std::move(cookie));
    return *m_items.back();
}
