/*
 * Small helpers that take an online reply's XML apart: they visit its item nodes, read trimmed
 * child values, blank out addresses that IsOnlineAddressAllowed refuses, and turn text into
 * request addresses and ids.
 */
#include "theme/OnlineReply.h"

#include <QUrl>
#include <charconv>

#include "core/OnlineService.h"
#include "kqcontrols/XmlElements.h"

void ForEachReplyItem(IXMLNode* root, const std::function<void(IXMLNode* item)>& visit) {
    ForEachElement(root, [&visit](IXMLNode* child) {
        if (SameText(child->NodeName(), QStringLiteral("item"))) visit(child);
    });
}

QString ReplyText(IXMLNode* node, const QString& name) {
    return node->ChildValue(name).trimmed();
}

QString FetchableAddress(const QString& address) {
    return IsOnlineAddressAllowed(address) ? address : QString();
}

QString ReplyAddress(IXMLNode* node, const QString& name) {
    return FetchableAddress(ReplyText(node, name));
}

std::string RequestAddress(const QString& address) {
    return QUrl(address).toString(QUrl::FullyEncoded).toStdString();
}

// The whole text must be one decimal number that fits 32 bits, a minus sign allowed: "-7" gives
// -7, while "", "+7", "12x" and "2147483648" return false and leave value as it was.
bool ParseDecimalId(const QString& text, std::int32_t& value) {
    const QByteArray digits = text.toLatin1();
    if (digits.isEmpty() || text.size() != digits.size()) return false;
    const char* end = digits.constData() + digits.size();
    std::int32_t parsed = 0;
    const auto [stop, error] = std::from_chars(digits.constData(), end, parsed, 10);
    if (error != std::errc() || stop != end) return false;
    value = parsed;
    return true;
}
