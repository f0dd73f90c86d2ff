/*
 * Builds the two share addresses for a video and shows the modal dialog whose buttons open them.
 * MakeShareAddresses checks the configured pages and appends the video's address and text, while
 * ShowShareDialog takes two finished addresses and gives them to the form. The form keeps them as
 * plain strings and hands one to the output actions on a click.
 */
#include "output/ui/frmShare.h"

#include <QUrl>
#include <memory>

#include "core/App.h"
#include "core/AppLog.h"
#include "core/LinkMgr.h"
#include "core/SysConfigs.h"
#include "output/ui/OutputActions.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmShare, PUBLISHED_FIELD(lblSuccess), PUBLISHED_FIELD(lblShare),
               PUBLISHED_FIELD(btnFacebook), PUBLISHED_FIELD(btnTwitter));
PUBLISH_HANDLERS(TfrmShare, PUBLISHED_HANDLER(btnFacebookClick),
                 PUBLISHED_HANDLER(btnTwitterClick));

namespace {

// A share page from the settings: an https address with a host, else the default.
QString SharePage(const QString& key, const QString& defaultPage) {
    const QString page = AppConfig.ReadString(QStringLiteral("Share"), key, defaultPage);
    const QUrl address(page, QUrl::StrictMode);
    // An entry with another scheme or without a host fails here, and so would an empty one,
    // because an empty QUrl is not valid.
    if (address.isValid() && address.scheme().toLower() == u"https" && !address.host().isEmpty())
        return page;
    WriteLog(QStringLiteral("TfrmShare: [Share] %1 is not an https address; the default is used")
                 .arg(key),
             llWarning);
    return defaultPage;
}

QString Encoded(const QString& value) {
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing. "a&b" becomes
    // "a%26b" and cannot start a new query parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The page with the query "<urlKey>=<video>&<textKey>=<text>", the values encoded.
QString ShareAddress(const QString& page, const QString& urlKey, const QString& textKey,
                     const QString& videoUrl, const QString& text) {
    // A page that already has a query is extended: "p?a=1" goes on with "&u=", plain "p" with
    // "?u=".
    return page + (page.contains(u'?') ? u'&' : u'?') + urlKey + u'=' + Encoded(videoUrl) + u'&' +
           textKey + u'=' + Encoded(text);
}

}  // namespace

TShareAddresses MakeShareAddresses(const QString& videoUrl, const QString& text) {
    // The order matters: the first address belongs to btnFacebook, the second to btnTwitter.
    return {ShareAddress(SharePage(QStringLiteral("FacebookUrl"), kDefaultFacebookUrl),
                         QStringLiteral("u"), QStringLiteral("t"), videoUrl, text),
            ShareAddress(SharePage(QStringLiteral("TwitterUrl"), kDefaultTwitterUrl),
                         QStringLiteral("url"), QStringLiteral("text"), videoUrl, text)};
}

TfrmShare::TfrmShare(TComponent* owner) : TfrmBase(owner) {}

void TfrmShare::SetAddresses(const QString& firstSite, const QString& secondSite) {
    m_firstSite = firstSite;
    m_secondSite = secondSite;
}

// A share page that cannot be opened is logged by the actions and named in a warning; the dialog
// stays as it is.
void TfrmShare::OpenSharePage(const QString& address) {
    QString reason;
    if (!OutputActions().OpenUrl(address, reason)) WarnUnopenedAddress(Handle(), address, reason);
}

void TfrmShare::btnFacebookClick(TObject*) {
    OpenSharePage(m_firstSite);
    // Sent after the attempt whether or not the page opened, so it counts clicks.
    SendUsageEvent(QStringLiteral("youtube_fb"));
}

void TfrmShare::btnTwitterClick(TObject*) {
    OpenSharePage(m_secondSite);
    SendUsageEvent(QStringLiteral("youtube_t"));
}

bool ShowShareDialog(const QString& firstSite, const QString& secondSite) {
    TComponent* owner = Application->MainForm();
    std::unique_ptr<TfrmShare> dialog(CreateSkinned<TfrmShare>(owner ? owner : Application));
    // Must come before ShowModal, since the click handlers read the stored addresses.
    dialog->SetAddresses(firstSite, secondSite);
    dialog->InitDialog();
    return dialog->ShowModal() == mrOk;
}
