// What the theme and sample managers share in reading the web service's list replies: the
// "item" elements of a reply, child texts, addresses that may be fetched, decimal ids and the
// look-up of an item by its key.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "kqcontrols/KQxmldom.h"
#include "vcl/List.h"
#include "vcl/SysUtils.h"

// The most bytes a list or detail reply (and the reply to a download notice) may have.
inline constexpr std::int64_t kMaxOnlineReplyBytes = std::int64_t(1) << 20;

// Calls `visit` with each element child of `root` named "item" (ASCII case ignored).
void ForEachReplyItem(IXMLNode* root, const std::function<void(IXMLNode* item)>& visit);
// The text of the child element of that name (ASCII case ignored), without surrounding white
// space; empty when there is none.
QString ReplyText(IXMLNode* node, const QString& name);
// The same for an address: empty unless it may be fetched (IsOnlineAddressAllowed).
QString ReplyAddress(IXMLNode* node, const QString& name);
// Whether an address may be fetched; the address itself, else empty.
QString FetchableAddress(const QString& address);
// An address as a request names it (percent-encoded UTF-8).
std::string RequestAddress(const QString& address);
// A decimal integer of 32 bits with an optional "-", nothing else; false for any other text.
bool ParseDecimalId(const QString& text, std::int32_t& value);

// The first item whose Key equals `key` without regard to ASCII case; null when none.
template <class T>
T* FindItemByKey(const TObjList<T>& items, const QString& key) {
    for (std::int32_t index = 0; index < items.Count(); ++index) {
        T* item = items[index];
        if (SameText(item->Key, key)) return item;
    }
    return nullptr;
}
