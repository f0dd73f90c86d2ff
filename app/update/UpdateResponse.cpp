/*
 * Turns an update server's XML reply into a TUpdateResponse and renders the record as HTML for the
 * offer shown to the user. LoadFromData parses the bytes and hands the document to
 * LoadFromDocument, which empties the record before filling it from the root's child elements.
 * UpdateOfferHtml then puts the question in front of the version list that WhatsNewHtml builds.
 * Reply texts and language texts pass through HtmlText on their way into the markup, so new output
 * has to do the same.
 */
#include "update/UpdateResponse.h"

#include <QRegularExpression>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/KQXmlText.h"
#include "kqcontrols/KQxmldom.h"
#include "kqcontrols/LanguageMgr.h"

// The list owns the item through its unique_ptr, so the returned reference stays valid when
// m_items grows, until the item itself is removed.
TUpdateVersionItem& TUpdateVersionList::Add(const QString& version, const QString& text) {
    auto item = std::make_unique<TUpdateVersionItem>();
    item->Version = version;
    item->Text = text;
    m_items.push_back(std::move(item));
    return *m_items.back();
}

namespace {

// Nodes before the root, such as the XML declaration or comments, are passed over. A document
// without an element gives a null pointer.
XmlPtr<IXMLNode> RootElement(IXMLDocument* document) {
    for (XmlPtr<IXMLNode> node = document->FirstChild(); node; node = node->NextSibling())
        if (node->NodeType() == ELEMENT_NODE) return node;
    return {};
}

void ReadEntries(IXMLNode* whatNews, TUpdateVersionList& versions) {
    for (XmlPtr<IXMLNode> entry = whatNews->FirstChild(); entry; entry = entry->NextSibling()) {
        if (entry->NodeType() != ELEMENT_NODE) continue;
        // The limit is tested against the whole list, so several WhatNews elements share it and
        // entries beyond it are dropped without failing the load.
        if (versions.Count() >= kMaxUpdateVersions) return;
        versions.Add(entry->ChildValue(QStringLiteral("Version")),
                     entry->ChildValue(QStringLiteral("Text")));
    }
}

}  // namespace

// Succeeds as soon as a root element exists, whatever its name: <Update/> loads as an empty reply,
// so callers must expect empty fields. Clearing comes first so that a failed load leaves no values
// of an earlier reply.
bool TUpdateResponse::LoadFromDocument(IXMLDocument* document) {
    Clear();
    const XmlPtr<IXMLNode> root = document ? RootElement(document) : XmlPtr<IXMLNode>();
    if (!root) return false;
    for (XmlPtr<IXMLNode> node = root->FirstChild(); node; node = node->NextSibling()) {
        if (node->NodeType() != ELEMENT_NODE) continue;
        const QString name = node->NodeName();
        if (name == QLatin1String("ExeUrl"))
            ExeUrl = node->Text();
        else if (name == QLatin1String("Confirm"))
            Confirm = node->Text();
        else if (name == QLatin1String("ExeSha256"))
            ExeSha256 = node->Text();
        else if (name == QLatin1String("ExeSignature"))
            ExeSignature = node->Text();
        else if (name == QLatin1String("WhatNews"))
            ReadEntries(node.Get(), Versions);
    }
    return true;
}

bool TUpdateResponse::LoadFromData(const QByteArray& data) {
    const XmlPtr<IXMLDocument> document = XMLDocumentFromUTF8(data);
    const XmlPtr<IXMLParseError> error = document->ParseError();
    if (error && error->ErrorCode() != 0) {
        // LoadFromDocument is not reached on a parse error, so the old values have to be dropped
        // here.
        Clear();
        return false;
    }
    return LoadFromDocument(document.Get());
}

void TUpdateResponse::Clear() {
    Versions.Clear();
    ExeUrl.clear();
    Confirm.clear();
    ExeSha256.clear();
    ExeSignature.clear();
}

// Takes the first entry of the reply as the latest without comparing versions, so the result
// depends on the server's order.
QString TUpdateResponse::LatestVersion() const {
    return Versions.Count() > 0 ? Versions.Items(0).Version : QString();
}

QString HtmlText(const QString& text) {
    return XMLEscapeText(text, true);
}

QString WhatsNewHtml(const TUpdateVersionList& versions) {
    const QString versionWord =
        HtmlText(GetLangTextDef(QStringLiteral("INF_UpdateVersion"), QStringLiteral("Version")));
    QString html = QStringLiteral("<h5><b>%1:</b><br></h5>")
                       .arg(HtmlText(GetLangTextDef(QStringLiteral("INF_WhatsNew"),
                                                    QStringLiteral("What's new"))));
    // The pair \r\n stands first so that it counts as one break. "a\r\n\r\nb" splits into "a", ""
    // and "b", and the blank one gives no list item.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (int i = 0; i < versions.Count(); ++i) {
        const TUpdateVersionItem& item = versions.Items(i);
        QString lines;
        for (const QString& line : item.Text.split(lineBreak)) {
            if (!line.trimmed().isEmpty())
                lines += QStringLiteral("<li>") + HtmlText(line) + QStringLiteral("</li>");
        }
        html += QStringLiteral("<h5>") + versionWord + u' ' + HtmlText(item.Version) +
                QStringLiteral(":</h5><ul>") + lines + QStringLiteral("</ul>");
    }
    return html;
}

QString UpdateOfferHtml(const TUpdateResponse& response) {
    QString offer;
    if (response.Versions.Count() > 1)
        offer = GetLangTextDef(QStringLiteral("INF_UpdateNewVersions"),
                               QStringLiteral("New versions are available. You can update to the "
                                              "latest one. Would you like to update now?"));
    // Also reached when the text for several versions comes back empty.
    if (offer.isEmpty())
        offer = GetLangTextDef(
            QStringLiteral("INF_UpdateNewVersion"),
            QStringLiteral("A new version is available. Would you like to update now?"));
    return QStringLiteral("<p><b>") + HtmlText(offer) + QStringLiteral("</b></p>") +
           WhatsNewHtml(response.Versions);
}
