// TCookie and TCookieCollection: the cookies the process-wide jar (CookieManager.h) keeps for one
// domain, in the order they were first stored.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/DateTime.h"
#include "vcl/Object.h"

class TCookie : public TPersistent {
public:
    static constexpr double kNoExpiry = -1;

    std::string Name;
    std::string Value;  // as received, never decoded
    std::string Path;
    std::string Domain;             // lower case, without a leading dot
    TDateTime Expires = kNoExpiry;  // local date-time
    bool Secure = false;            // sent only with https requests

    // "name=value; ": the pair exactly as the server set it.
    std::string CookieText() const;

protected:
    // Copies every field into another TCookie; other targets as TPersistent does.
    void AssignTo(TPersistent* destination) const override;
};

// A collection of the platform would hold the items; this list keeps the same order and
// ownership.
class TCookieCollection : public TObject {
public:
    using Items = std::vector<std::unique_ptr<TCookie>>;

    // The first cookie whose name equals `name` without regard to ASCII case.
    TCookie* FindCookie(std::string_view name) const;
    TCookie& AddCookie(const std::string& domain, const std::string& name);
    // Deletes every cookie for which `expired` is true.
    template <typename Predicate>
    void DeleteIf(Predicate expired) {
        std::erase_if(m_items, [&](const std::unique_ptr<TCookie>& c) { return expired(*c); });
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    Items::const_iterator begin() const { return m_items.begin(); }
    Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
};
