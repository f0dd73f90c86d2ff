// The theme page's sample videos: an installed theme's own video, else the one the web service
// names for it, in the sample window.
#include "core/Global.h"
#include "kqcontrols/KQMessageBox.h"
#include "theme/PopupPlayer.h"
#include "theme/SampleMgr.h"
#include "theme/ThemeMgr.h"
#include "theme/ThemePage.h"
#include "vcl/ActnList.h"

// Finds a theme's sample video, plays it, and then follows up according to the board it was
// started from. The installed board uses the file in the theme's own folder, and otherwise the
// address comes from the sample list, with no player shown if neither exists. When the player
// returns true, an installed theme leads on to the next step and an online one offers its
// download.
void TfraTheme::PlaySample(TQuelView* board, TQuelItem* shown) {
    TResourceItem* item = ResourceOf(shown);
    if (!item) return;
    QString video;
    if (TKQTemplateResource* theme = ThemeOf(item); board == qvTheme && theme) {
        video = theme->GetFolder();
        if (!video.endsWith(u'/')) video += u'/';
        video += QStringLiteral("Video.wmv");
    } else if (const TSampleItem* sample = m_sampleMgr->FindItem(item->Id)) {
        video = sample->Src;
    } else {
        return;
    }
    // The manager's entry is preferred for id and title, with the resource item as fallback.
    const TThemeItem* online = m_themeMgr->FindItem(item->Id);
    const std::int32_t zebId = online ? online->ZebId : item->ZebID;
    const QString title =
        online ? online->Alias : (item->Resource() ? item->Resource()->GetName() : QString());
    const QString downloadFolder = online ? online->GetCacheFolder() : QString();
    if (!ShowSamplePlayer(zebId, title, video, downloadFolder)) return;
    if (board == qvTheme) {
        actNextBtn->Execute();
        return;
    }
    if (ShowAppMessageBox(Handle(), Translate(QStringLiteral("INF_ThemeNoDownload")),
                          MB_OKCANCEL | MB_ICONWARNING) == IDOK)
        actDownload->Execute();
}
