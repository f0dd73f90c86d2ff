// TfrmShare: the dialog the progress window shows after an upload, offering to post the video's
// address on the two social sites. Each site's button opens that site's share page in the
// browser (OutputActions().OpenUrl), or says why it could not in a warning box, and sends its
// usage event ("youtube_fb", "youtube_t"); the dialog stays open until OK.
//
// MakeShareAddresses builds the two share pages' addresses: the first site's "u=<video>&t=<text>",
// the second's "url=<video>&text=<text>", both values percent-encoded (RFC 3986: all but letters,
// digits and "-._~"), on the pages [Share] FacebookUrl and TwitterUrl of the program's settings
// name; a setting that is not an https address with a host gives way to its default.
#pragma once

#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQSkinButton.h"

class TfrmShare : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmShare(TComponent* owner);

    // The share pages' addresses the two buttons open.
    void SetAddresses(const QString& firstSite, const QString& secondSite);

    // The handlers the form file names.
    void btnFacebookClick(TObject* sender);
    void btnTwitterClick(TObject* sender);

    TKQLabel* lblSuccess = nullptr;
    TKQLabel* lblShare = nullptr;
    TKQSkinButton* btnFacebook = nullptr;
    TKQSkinButton* btnTwitter = nullptr;

private:
    void OpenSharePage(const QString& address);

    QString m_firstSite;
    QString m_secondSite;
};

struct TShareAddresses {
    QString FirstSite;   // the first social site's share page with the video
    QString SecondSite;  // the second's
};

// The share pages' defaults, and the settings that replace them.
inline const QString kDefaultFacebookUrl = QStringLiteral("https://www.facebook.com/sharer.php");
inline const QString kDefaultTwitterUrl = QStringLiteral("https://twitter.com/intent/tweet");

// The two share addresses of `videoUrl` with `text` (the progress window passes the language
// text "INF_YouTubeShareText").
TShareAddresses MakeShareAddresses(const QString& videoUrl, const QString& text);

// Runs the share dialog over the main form with the two share addresses; true on OK.
bool ShowShareDialog(const QString& firstSite, const QString& secondSite);
