// The update service's reply: the offered setup program (its address, the confirmation text kept
// after a download, and the setup's SHA-256 digest and signature as the service gives them) and
// the what's-new entries in the order the service lists them, the newest first. The what's-new
// page built from it escapes every text of the reply.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct IXMLDocument;

// One what's-new entry: a version and its text, lines separated by line breaks.
class TUpdateVersionItem {
public:
    QString Version;
    QString Text;
};

// The entries of a reply, owned, in the reply's order.
class TUpdateVersionList {
public:
    int Count() const { return int(m_items.size()); }
    const TUpdateVersionItem& Items(int index) const { return *m_items.at(std::size_t(index)); }
    TUpdateVersionItem& Add(const QString& version, const QString& text);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TUpdateVersionItem>> m_items;
};

// The most entries a reply keeps; the rest are dropped.
inline constexpr int kMaxUpdateVersions = 200;

class TUpdateResponse {
public:
    // Reads the children of the root element (any name): ExeUrl, Confirm, ExeSha256,
    // ExeSignature and the WhatNews entries; other nodes are ignored. False, with the reply
    // cleared, when there is no document or it has no root element.
    bool LoadFromDocument(IXMLDocument* document);
    // The same over the bytes of a reply (UTF-8 unless a mark or the declaration says
    // otherwise); false, cleared, for data that does not parse.
    bool LoadFromData(const QByteArray& data);
    void Clear();

    // The Version of the first entry; empty without entries.
    QString LatestVersion() const;

    TUpdateVersionList Versions;
    QString ExeUrl;
    QString Confirm;
    QString ExeSha256;
    QString ExeSignature;
};

// The what's-new part of the update page: a heading, then per entry the version and a list of
// its non-blank lines. The version and every line are escaped.
QString WhatsNewHtml(const TUpdateVersionList& versions);
// The body of the page offering an update: the offer (one or several new versions) in bold,
// then the what's-new part.
QString UpdateOfferHtml(const TUpdateResponse& response);
// Text made safe inside HTML: "&", "<", ">", the double quote and the apostrophe as entities.
QString HtmlText(const QString& text);
