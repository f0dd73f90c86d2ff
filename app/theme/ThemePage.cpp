/*
 * Runs the page where a theme is picked or a saved project reopened. Two owned resource lists feed
 * three boards: usable themes, themes still to be downloaded, and projects. Each board item points
 * back to its resource through Data, so list entries must outlive those pointers or the pointers
 * be cleared first. Button clicks, double clicks and menus end in the same few methods, which load
 * a theme or project through RunAsync and then ask the main window for the next page. A theme that
 * fails to load moves to the online board; board order is written back on closing.
 */
#include "theme/ThemePage.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "core/App.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/MainWindowMessages.h"
#include "core/MoxResourceLib.h"
#include "core/Notifications.h"
#include "core/OnlineService.h"
#include "core/PathMgr.h"
#include "core/ProjectMgr.h"
#include "core/StallWatch.h"
#include "core/StartupTrace.h"
#include "core/SysConfigs.h"
#include "gdi/Gdi.h"
#include "journa/Journa.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQScrollBar.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/KQWaitForm.h"
#include "theme/SampleMgr.h"
#include "theme/ThemeMgr.h"
#include "theme/package/ThemeAlias.h"
#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/Exceptions.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

PUBLISH_FIELDS(TfraTheme, PUBLISHED_FIELD(pnlBtnBack), PUBLISHED_FIELD(btnTheme),
               PUBLISHED_FIELD(btnProject), PUBLISHED_FIELD(pnlDownBack), PUBLISHED_FIELD(btnDown),
               PUBLISHED_FIELD(imgDown), PUBLISHED_FIELD(lblDown), PUBLISHED_FIELD(ImgBackBar),
               PUBLISHED_FIELD(pnlTheme), PUBLISHED_FIELD(qvTheme), PUBLISHED_FIELD(sbTheme),
               PUBLISHED_FIELD(pnlOnline), PUBLISHED_FIELD(qvOnline), PUBLISHED_FIELD(sbOnline),
               PUBLISHED_FIELD(btnDownloadAll), PUBLISHED_FIELD(btnNext),
               PUBLISHED_FIELD(pnlProject), PUBLISHED_FIELD(qvProject), PUBLISHED_FIELD(sbProject),
               PUBLISHED_FIELD(btnReEdit), PUBLISHED_FIELD(tmrDown), PUBLISHED_FIELD(alTheme),
               PUBLISHED_FIELD(actDownload), PUBLISHED_FIELD(actDownLoadAll),
               PUBLISHED_FIELD(actCancel), PUBLISHED_FIELD(actCancelAll),
               PUBLISHED_FIELD(actOnline), PUBLISHED_FIELD(actUse), PUBLISHED_FIELD(actReEdit),
               PUBLISHED_FIELD(actDelete), PUBLISHED_FIELD(actDeleteAll),
               PUBLISHED_FIELD(actNextBtn), PUBLISHED_FIELD(actReEditBtn), PUBLISHED_FIELD(pmTheme),
               PUBLISHED_FIELD(pmProject), PUBLISHED_FIELD(pmOnline));
PUBLISH_HANDLERS(TfraTheme, PUBLISHED_HANDLER(btnThemeClick), PUBLISHED_HANDLER(btnProjectClick),
                 PUBLISHED_HANDLER(tmrDownTimer), PUBLISHED_HANDLER(actUseExecute),
                 PUBLISHED_HANDLER(actUseUpdate), PUBLISHED_HANDLER(actNextBtnExecute),
                 PUBLISHED_HANDLER(actNextBtnUpdate), PUBLISHED_HANDLER(actOnlineExecute),
                 PUBLISHED_HANDLER(actOnlineUpdate), PUBLISHED_HANDLER(actDownloadExecute),
                 PUBLISHED_HANDLER(actDownloadUpdate), PUBLISHED_HANDLER(actDownLoadAllExecute),
                 PUBLISHED_HANDLER(actDownLoadAllUpdate), PUBLISHED_HANDLER(actCancelExecute),
                 PUBLISHED_HANDLER(actCancelUpdate), PUBLISHED_HANDLER(actCancelAllExecute),
                 PUBLISHED_HANDLER(actCancelAllUpdate), PUBLISHED_HANDLER(actReEditExecute),
                 PUBLISHED_HANDLER(actReEditUpdate), PUBLISHED_HANDLER(actReEditBtnExecute),
                 PUBLISHED_HANDLER(actReEditBtnUpdate), PUBLISHED_HANDLER(actDeleteExecute),
                 PUBLISHED_HANDLER(actDeleteUpdate), PUBLISHED_HANDLER(actDeleteAllExecute),
                 PUBLISHED_HANDLER(actDeleteAllUpdate), PUBLISHED_HANDLER(qvProjectKeyDown));

namespace {

// The skin parts of the item buttons: the centred play sign, the text button, the delete sign.
constexpr int kPlayPart = 1;
constexpr int kTextButtonPart = 2;
constexpr int kDeletePart = 3;
constexpr int kPlaySize = 52;
constexpr WORD kDeleteKey = 46;
// The progress text's colour: pure green.
constexpr TColor kProgressTextColor = TColor(0x0000FF00);

QString KeyText(const char* key) {
    return Translate(QLatin1String(key));
}

// The sub-folders of a folder, in byte order of their names.
QStringList SubFolders(const QString& folder) {
    // Hidden folders are listed too. Comparing UTF-8 bytes keeps the order independent of locale
    // and is case-sensitive: "Zoo" comes before "apple", because Z is 0x5A and a is 0x61.
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

// An empty string comes back as "/", so InitFrame does not pass the data folder through here when
// App is null.
QString WithSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The centred play square inside the picture rectangle of a board's items.
TRect PlayRect(const TQuelView* board) {
    // With a picture 200 wide, (200 - 52) / 2 = 74, so the square covers 74 to 126 from the
    // picture's left edge.
    const int left = board->ThumbLeft() + board->ImageLeft + (board->ImageWidth - kPlaySize) / 2;
    const int top = board->ThumbTop() + board->ImageTop + (board->ImageHeight - kPlaySize) / 2;
    return TRect{left, top, left + kPlaySize, top + kPlaySize};
}

TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, left + width, top + height};
}

}  // namespace

// Turns a theme name into the tail of a usage event name. Lower-casing has to come before the word
// replacement, which matches lower case only: "Mom's Birthday" becomes "mom'sbirthday", then
// "momsbirthday", then "momsdirthday".
QString MakeUsageKey(const QString& name) {
    QString key = name;
    key.remove(u' ');
    key = key.toLower();
    key.remove(u'\'');
    key.remove(u'&');
    key.replace(QStringLiteral("birthday"), QStringLiteral("dirthday"));
    return key;
}

TfraTheme::TfraTheme(TComponent* owner) : TfraBase(owner) {
    RegisterControlClasses();
    RegisterQuelView();
}

TfraTheme::~TfraTheme() {
    // The order is read from the boards, so this must happen while both the boards and the lists
    // are alive, and before SaveConfig writes it.
    if (m_themeList && qvTheme) RenumberThemes();
    if (m_projectList) m_projectList->Renumber();
    SaveConfig();
    // The stager and the manager first: their workers' reports name resource items.
    m_stager.reset();
    m_themeMgr.reset();
    m_sampleMgr.reset();
    m_thumbs.reset();
    // Boards keep pointers to the resource items: they forget them before the lists go.
    for (TQuelView* board : {qvTheme, qvOnline, qvProject}) {
        if (!board) continue;
        for (int i = 0; i < board->Count(); ++i) board->Items(i)->Data = nullptr;
    }
    m_themeList.reset();
    m_projectList.reset();
    m_config.reset();
}

// ---- set-up ----

void TfraTheme::InitFrame() {
    // The order of the steps matters. The lists are filled and registered with the config before
    // it is loaded, and each list is sorted before its board is filled, because boards take their
    // items in list order.
    TfraBase::InitFrame();
    BindBoardEvents();
    CreateOnlineItems();
    m_themeList = std::make_unique<TResourceList>(QStringLiteral("ThemeResourceList"));
    AddThemes();
    MarkStartup("themes listed");
    m_projectList = std::make_unique<TResourceList>(QStringLiteral("ProjectResourceList"));
    AddProjects();
    const QString dataFolder = App ? WithSlash(App->DataFolder) : QString();
    m_config = std::make_unique<TResourceConfig>(dataFolder + QStringLiteral("ResourceConfig.xml"));
    m_config->AddList(m_themeList.get());
    m_config->AddList(m_projectList.get());
    if (App) m_config->LoadFromFile();
    m_themeList->Sort();
    FillThemeBoards();
    FillOnlineItems();
    m_projectList->Sort();
    FillProjectBoard();
    btnThemeClick(btnTheme);
    // The setting defaults to true, so the first run clears it and just places the panel in the
    // state the button's Tag holds. Later runs execute the action instead, which flips that state
    // and slides the panel.
    if (AppConfig.ReadBool(QStringLiteral("System"), QStringLiteral("AutoExpand"), true)) {
        AppConfig.WriteBool(QStringLiteral("System"), QStringLiteral("AutoExpand"), false);
        PlaceOnlinePanel();
    } else {
        actOnline->Execute();
    }
    alTheme->UpdateActions();
}

// The two theme boards share their drawing, part, hint and visibility handlers, which tell the
// boards apart by sender where it matters. The board handlers bound here are absent from the
// published list; qvProjectKeyDown is in that list instead.
void TfraTheme::BindBoardEvents() {
    for (TQuelView* board : {qvTheme, qvOnline}) {
        board->OnDrawItem = TQuelDrawItemEvent(this, &TfraTheme::qvThemeDrawItem);
        board->OnItemBtnPartId = TQuelItemBtnPartIdEvent(this, &TfraTheme::qvThemeItemBtnPartId);
        board->OnItemBtnShowHint = TQuelItemBtnTextEvent(this, &TfraTheme::qvThemeItemBtnShowHint);
        board->OnItemBtnVisible = TQuelItemBtnVisibleEvent(this, &TfraTheme::qvThemeItemBtnVisible);
    }
    qvTheme->OnItemBtnClk = TQuelItemBtnClkEvent(this, &TfraTheme::qvThemeItemBtnClk);
    qvTheme->OnItemBtnDrawText = TQuelItemBtnTextEvent(this, &TfraTheme::qvThemeItemBtnDrawText);
    qvTheme->OnItemDblClick = TQuelItemEvent(this, &TfraTheme::qvThemeDblClick);
    qvTheme->OnResize = TNotifyEvent(this, &TfraTheme::qvThemeResize);
    qvOnline->OnItemBtnClk = TQuelItemBtnClkEvent(this, &TfraTheme::qvOnlineItemBtnClk);
    qvOnline->OnItemBtnDrawText = TQuelItemBtnTextEvent(this, &TfraTheme::qvOnlineItemBtnDrawText);
    qvProject->OnDrawItem = TQuelDrawItemEvent(this, &TfraTheme::qvProjectDrawItem);
    qvProject->OnItemBtnClk = TQuelItemBtnClkEvent(this, &TfraTheme::qvProjectItemBtnClk);
    qvProject->OnItemBtnPartId = TQuelItemBtnPartIdEvent(this, &TfraTheme::qvProjectItemBtnPartId);
    qvProject->OnItemBtnShowHint =
        TQuelItemBtnTextEvent(this, &TfraTheme::qvProjectItemBtnShowHint);
    qvProject->OnItemBtnDrawText =
        TQuelItemBtnTextEvent(this, &TfraTheme::qvProjectItemBtnDrawText);
    qvProject->OnItemDblClick = TQuelItemEvent(this, &TfraTheme::qvProjectDblClick);
}

void TfraTheme::AddThemes() {
    TKQTemplateMgr* templates = ResourceLib ? ResourceLib->TemplateMgr() : nullptr;
    if (!templates) return;
    // The shipped themes first, then those installed from the online service: the folders of
    // both are registered so that downloaded themes come back after a restart. A folder the
    // manager lists already is refused by it and changes nothing.
    QStringList roots;
    if (App) roots << App->ProgramFolder + QStringLiteral("Templates/");
    if (App && App->PathMgr) roots << WithSlash(App->PathMgr->GetTemplatesPath());
    for (const QString& root : roots) {
        for (const QString& name : SubFolders(root)) templates->AddTemplateFolder(root + name);
    }
    // Walks what the manager now holds, from both roots. A resource with an empty id, or an id
    // already listed, is dropped here and freed by its unique_ptr, so each id appears once in the
    // list.
    for (INT i = 0; i < templates->GetCount(); ++i) {
        std::unique_ptr<TResourceBase> resource = templates->GetResource(i);
        if (!resource) continue;
        const QString id = resource->GetId();
        if (id.isEmpty() || m_themeList->IndexOf(id) >= 0) continue;
        TResourceItem* item =
            m_themeList->Add(std::make_unique<TResourceItem>(std::move(resource), id));
        // Below zero means no download is under way: the online board then draws no progress and
        // offers the download button. Zero already counts as downloading.
        item->Progress = -1;
    }
}

void TfraTheme::AddProjects() {
    if (!SavedProjectsMgr) return;
    for (int i = 0; i < SavedProjectsMgr->GetCount(); ++i) {
        std::unique_ptr<TKQProjectResource> project = SavedProjectsMgr->GetProject(i);
        // The id is read before the move, which leaves project empty. For projects the id is the
        // file path, which reopening and deletion later compare with the open project's path.
        const QString id = project->GetId();
        m_projectList->Add(std::make_unique<TResourceItem>(std::move(project), id));
    }
}

// Splits one list over two boards: a valid theme goes to the installed board, and anything else,
// including an entry that is no template resource, goes to the online one. The updates are
// bracketed so that the boards take the whole batch at once.
void TfraTheme::FillThemeBoards() {
    qvTheme->BeginUpdate();
    qvOnline->BeginUpdate();
    for (TResourceItem* item : *m_themeList) {
        TKQTemplateResource* theme = ThemeOf(item);
        if (theme && theme->IsValid())
            AddThemeItem(item);
        else
            AddOnlineItem(item);
    }
    qvOnline->EndUpdate();
    qvTheme->EndUpdate();
}

void TfraTheme::FillProjectBoard() {
    qvProject->BeginUpdate();
    for (TResourceItem* item : *m_projectList) AddProjectItem(item);
    qvProject->EndUpdate();
}

TQuelItem* TfraTheme::AddThemeItem(TResourceItem* item) {
    TKQTemplateResource* theme = ThemeOf(item);
    TQuelItem* added = qvTheme->AddItem(theme ? theme->GetTemplateType() : 0);
    added->SetCaption(DisplayName(item));
    added->Data = item;
    AddThemeButtons(qvTheme, added);
    return added;
}

TQuelItem* TfraTheme::AddOnlineItem(TResourceItem* item) {
    TKQTemplateResource* theme = ThemeOf(item);
    TQuelItem* added = qvOnline->AddItem(theme ? theme->GetTemplateType() : 0);
    added->SetHint(DisplayName(item));
    added->Data = item;
    AddThemeButtons(qvOnline, added);
    return added;
}

// Button rectangles are relative to the item and start 2 pixels below the picture. With a picture
// 200 wide, the use button starts at 130 and ends at 201; the download button runs from -1 to 201.
// Both therefore reach one pixel past the picture's right edge.
void TfraTheme::AddThemeButtons(TQuelView* board, TQuelItem* item) {
    const int imageLeft = board->ThumbLeft() + board->ImageLeft;
    const int belowImage = board->ThumbTop() + board->ImageTop + board->ImageHeight + 2;
    if (board == qvTheme)
        item->AddButton(Bounds(imageLeft + board->ImageWidth - 70, belowImage, 71, 22),
                        kThemeUseBtn);
    else
        item->AddButton(Bounds(imageLeft - 1, belowImage, board->ImageWidth + 2, 21),
                        kOnlineDownloadBtn);
    item->AddButton(PlayRect(board), kThemePlayBtn);
}

TQuelItem* TfraTheme::AddProjectItem(TResourceItem* item) {
    TQuelItem* added = qvProject->AddItem(0);
    added->SetCaption(item->Resource() ? item->Resource()->GetName() : QString());
    added->Data = item;
    const TQuelView* board = qvProject;
    const int belowImage = board->ThumbTop() + board->ImageTop + board->ImageHeight + 2;
    added->AddButton(
        Bounds(board->ThumbLeft() + board->ImageLeft + board->ImageWidth - 50, belowImage, 51, 22),
        kProjectReEditBtn);
    // Sits in the top right corner of the whole thumbnail area, not of the picture: its right edge
    // is ThumbLeft + ThumbWidth.
    added->AddButton(Bounds(board->ThumbLeft() + board->ThumbWidth - 23, board->ThumbTop(), 23, 23),
                     kProjectDeleteBtn);
    return added;
}

// ---- lookups ----

TKQTemplateResource* TfraTheme::ThemeOf(const TResourceItem* item) {
    // Gives null both for a null item and for a resource of another type, so callers can pass what
    // they have and test only the result.
    return item ? dynamic_cast<TKQTemplateResource*>(item->Resource()) : nullptr;
}

QString TfraTheme::DisplayName(const TResourceItem* item) {
    TKQTemplateResource* theme = ThemeOf(item);
    if (!theme) return {};
    return theme->GetDisplayName(App ? App->GetDefLanguage() : QString());
}

TResourceItem* TfraTheme::ResourceOf(const TQuelItem* item) {
    // Data is untyped, so this cast relies on nothing but a TResourceItem ever being stored there.
    // It is null once the project behind an item has been deleted, and callers must allow for
    // that.
    return item ? static_cast<TResourceItem*>(item->Data) : nullptr;
}

TResourceItem* TfraTheme::SelectedResource(TQuelView* board) {
    return ResourceOf(board->Selected());
}

// Compares pointers, not ids, and returns null when the resource is not on this board, as for a
// theme that already sits on the other one.
TQuelItem* TfraTheme::FindBoardItem(TQuelView* board, const TResourceItem* item) {
    for (int i = board->Count() - 1; i >= 0; --i) {
        if (board->Items(i)->Data == item) return board->Items(i);
    }
    return nullptr;
}

bool TfraTheme::OnlineExpanded() const {
    return btnDown->Tag() == 1;
}

// The timer runs only while the panel moves, so its enabled state doubles as the sliding flag.
bool TfraTheme::OnlineSliding() const {
    return tmrDown->Enabled();
}

HWND TfraTheme::MainWindow() const {
    TCustomForm* form = Application ? Application->MainForm() : nullptr;
    return form ? form->Handle() : nullptr;
}

// Gives both theme boards one continuous numbering, installed themes first. With 5 installed
// themes, the online item at index 2 gets 5 + 2 = 7. An item without a resource is skipped, but
// its number stays used.
void TfraTheme::RenumberThemes() {
    const int installed = qvTheme->Count();
    for (int i = 0; i < installed; ++i) {
        if (TResourceItem* item = ResourceOf(qvTheme->Items(i))) item->OrderId = i;
    }
    for (int i = 0; i < qvOnline->Count(); ++i) {
        if (TResourceItem* item = ResourceOf(qvOnline->Items(i))) item->OrderId = installed + i;
    }
}

void TfraTheme::SaveConfig() {
    if (m_config && App) m_config->SaveToFile();
}

// ---- page switch, online panel ----

void TfraTheme::SetPage(int page) {
    m_page = page;
    btnTheme->SetDown(page == 0);
    btnProject->SetDown(page == 1);
    (page == 0 ? btnTheme : btnProject)->BringToFront();
    pnlTheme->SetVisible(page == 0);
    pnlDownBack->SetVisible(page == 0);
    pnlProject->SetVisible(page == 1);
    TCustomForm* form = GetParentForm(this);
    TQuelView* board = page == 0 ? qvTheme : qvProject;
    // InitFrame comes through here too, possibly before the form is visible, when focus cannot be
    // taken. FrameShow calls again with the same page, which sets the focus then.
    if (form && form->Visible() && board->CanFocus()) board->SetFocus();
}

void TfraTheme::btnThemeClick(TObject*) {
    SetPage(0);
}

void TfraTheme::btnProjectClick(TObject*) {
    SetPage(1);
}

int TfraTheme::OnlineEndTop() const {
    // The panel is moved up rather than shrunk. If it is 600 high and 30 pixels are to stay in
    // view, the collapsed top is 30 - 600 = -570.
    return OnlineExpanded() ? 0 : kOnlineCollapsedShown - pnlOnline->Height();
}

// Puts the panel at the right edge and straight at its end position, without sliding. When a
// resize does this during a slide, the next timer tick finds the panel already at its end and
// stops the timer.
void TfraTheme::PlaceOnlinePanel() {
    pnlOnline->SetBounds(qvTheme->ClientWidth() - pnlOnline->Width(), 0, pnlOnline->Width(),
                         qvTheme->Height());
    pnlOnline->SetTop(OnlineEndTop());
    KeepCardsClear();
}

// While the panel is open or moving, its full width is reserved; once it is collapsed and still,
// only the strip left in view is. So on collapsing, the cards get the width back only after the
// slide has finished.
void TfraTheme::KeepCardsClear() {
    const bool beside = OnlineExpanded() || OnlineSliding();
    qvTheme->SetReserve(beside ? pnlOnline->Width() : 0, beside ? 0 : kOnlineCollapsedShown);
}

void TfraTheme::qvThemeResize(TObject*) {
    PlaceOnlinePanel();
}

void TfraTheme::actOnlineExecute(TObject*) {
    const bool expand = !OnlineExpanded();
    btnDown->SetTag(expand ? 1 : 0);
    btnDown->SetGlyphSkinName(expand ? QStringLiteral("btnUpSign") : QStringLiteral("btnDownSign"));
    // The timer must be on before KeepCardsClear, which counts a running slide as taking up the
    // side. The Tag set above gives the timer its direction.
    tmrDown->SetEnabled(true);
    KeepCardsClear();
}

void TfraTheme::actOnlineUpdate(TObject*) {
    const int count = qvOnline->Count();
    lblDown->SetCaption(QString::number(count));
    lblDown->SetVisible(count > 0);
    imgDown->SetVisible(count > 0);
}

// Moves the panel one step and never past its end. Collapsing towards -570 from -550 with a step
// of 40 gives max(-590, -570) = -570, so the equality test below is certain to be met.
void TfraTheme::tmrDownTimer(TObject*) {
    const int end = OnlineEndTop();
    int top = pnlOnline->Top();
    top = OnlineExpanded() ? std::min(top + kOnlineSlideStep, end)
                           : std::max(top - kOnlineSlideStep, end);
    // Updates are held back while the panel moves; turning them on again makes Qt repaint the
    // board once, with the panel in its new place.
    qvTheme->setUpdatesEnabled(false);
    pnlOnline->SetTop(top);
    qvTheme->setUpdatesEnabled(true);
    if (top != end) return;
    // Switched off before KeepCardsClear, which would otherwise still see a slide and keep the
    // width reserved.
    tmrDown->SetEnabled(false);
    KeepCardsClear();
}

// ---- board events ----

bool TfraTheme::DrawThumbnail(TQuelItem* item, TResourceItem* resource, const TRect& rect) {
    TBitmap* thumbnail =
        m_thumbs->Thumbnail(item, resource, QSize(rect.right - rect.left, rect.bottom - rect.top));
    // Without a usable bitmap nothing is drawn, and the caller learns it from the result.
    if (!thumbnail || !thumbnail->Handle()) return false;
    item->Canvas()->StretchDraw(rect, thumbnail);
    return true;
}

void TfraTheme::qvThemeDrawItem(TObject* sender, TQuelItem* item, const TRect& rect) {
    TResourceItem* resource = ResourceOf(item);
    if (!resource) return;
    TCanvas* canvas = item->Canvas();
    if (DrawThumbnail(item, resource, rect)) MarkStartup("thumbnails");
    // Only the online board shows progress, on top of the thumbnail drawn above.
    if (sender != qvOnline || resource->Progress < 0) return;
    item->DrawProgress(canvas, rect, resource->Progress);
    canvas->Font().SetStyle(TFontStyles{});
    canvas->Font().SetColor(kProgressTextColor);
    HDC dc = canvas->Handle();
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, canvas->Font().Handle());
    SetTextColor(dc, COLORREF(kProgressTextColor));
    RECT box{rect.left, rect.top, rect.right, rect.bottom};
    // The string stays in a local because DrawText reads its buffer. A progress of 7 is written
    // with two leading spaces, "  7%", and 130 is clamped to "100%".
    const std::u16string text =
        QString::asprintf("%3d%%", std::clamp(resource->Progress, 0, 100)).toStdU16String();
    DrawText(dc, reinterpret_cast<const WCHAR*>(text.c_str()), int(text.size()), &box,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TfraTheme::qvThemeItemBtnPartId(TObject*, TQuelItem*, int& partId, int tag) {
    partId = tag == kThemePlayBtn ? kPlayPart : kTextButtonPart;
}

void TfraTheme::qvThemeItemBtnShowHint(TObject*, TQuelItem*, QString& hint, int tag) {
    if (tag == kThemePlayBtn) hint = KeyText("INF_PlayBtn");
}

// On the online board the play sign is hidden while the item downloads. Other buttons leave
// visible as the board set it.
void TfraTheme::qvThemeItemBtnVisible(TObject* sender, TQuelItem* item, bool& visible, int tag) {
    if (tag != kThemePlayBtn) return;
    const TResourceItem* resource = ResourceOf(item);
    visible = sender == qvTheme || (resource && resource->Progress < 0);
}

void TfraTheme::qvThemeItemBtnDrawText(TObject*, TQuelItem*, QString& text, int tag) {
    if (tag == kThemeUseBtn) text = KeyText("INF_ItemUseBtn");
}

void TfraTheme::qvOnlineItemBtnDrawText(TObject*, TQuelItem* item, QString& text, int tag) {
    if (tag != kOnlineDownloadBtn) return;
    const TResourceItem* resource = ResourceOf(item);
    text = resource && resource->Progress >= 0 ? KeyText("INF_ItemStopBtn")
                                               : KeyText("INF_ItemDownBtn");
}

void TfraTheme::qvThemeItemBtnClk(TObject*, TQuelItem* item, int tag) {
    if (tag == kThemeUseBtn) {
        // The action works on the board's selected item, not on the item passed here. The play
        // button below does use the passed item.
        actNextBtn->Execute();
    } else if (tag == kThemePlayBtn) {
        PlaySample(qvTheme, item);
    }
}

void TfraTheme::qvOnlineItemBtnClk(TObject*, TQuelItem* item, int tag) {
    if (tag == kOnlineDownloadBtn) {
        ToggleDownload(item);
    } else if (tag == kThemePlayBtn) {
        PlaySample(qvOnline, item);
    }
}

void TfraTheme::qvThemeDblClick(TObject*, TQuelItem*) {
    actNextBtn->Execute();
}

void TfraTheme::qvProjectDrawItem(TObject*, TQuelItem* item, const TRect& rect) {
    TResourceItem* resource = ResourceOf(item);
    if (!resource) return;
    DrawThumbnail(item, resource, rect);
}

void TfraTheme::qvProjectItemBtnClk(TObject*, TQuelItem* item, int tag) {
    if (tag == kProjectReEditBtn) {
        actReEditBtn->Execute();
    } else if (tag == kProjectDeleteBtn) {
        DeleteProjectItem(item);
    }
}

void TfraTheme::qvProjectItemBtnPartId(TObject*, TQuelItem*, int& partId, int tag) {
    partId = tag == kProjectDeleteBtn ? kDeletePart : kTextButtonPart;
}

void TfraTheme::qvProjectItemBtnShowHint(TObject*, TQuelItem*, QString& hint, int tag) {
    if (tag == kProjectDeleteBtn) hint = KeyText("INF_ItemDelBtn");
}

void TfraTheme::qvProjectItemBtnDrawText(TObject*, TQuelItem*, QString& text, int tag) {
    if (tag == kProjectReEditBtn) text = KeyText("INF_ItemReeditBtn");
}

void TfraTheme::qvProjectDblClick(TObject*, TQuelItem*) {
    actReEditBtn->Execute();
}

void TfraTheme::qvProjectKeyDown(TObject*, WORD& key, TShiftState) {
    if (key != kDeleteKey) return;
    if (TQuelItem* item = qvProject->Selected()) DeleteProjectItem(item);
}

// Raises the board's own click event, so a call from code takes the same path as a real click. A
// board without a handler ignores it.
void TfraTheme::ClickItemButton(TQuelView* board, TQuelItem* item, int tag) {
    if (board->OnItemBtnClk) board->OnItemBtnClk(board, item, tag);
}

// ---- using a theme ----

void TfraTheme::ShowMakePage() {
    HWND window = MainWindow();
    if (!window) return;
    // SendMessage returns only when the main window has handled the message, so the window takes
    // no input in the meantime. It has to be enabled again on every way out, hence the catch that
    // rethrows; otherwise an exception would leave the window dead to the user.
    EnableWindow(window, false);
    try {
        SendMessage(window, WM_SHOWMAKEPAGE, 0, 0);
    } catch (...) {
        EnableWindow(window, true);
        throw;
    }
    EnableWindow(window, true);
}

// Returns whether the project now has this theme. A project that already uses it is left alone and
// counts as success; one with another theme has it changed, and an empty one opens it. The lambdas
// capture copies of the two pointers, not this.
bool TfraTheme::UseTheme(TResourceItem* item) {
    TKQTemplateResource* theme = ThemeOf(item);
    TKQProj* project = m_project;
    if (!theme || !project) return false;
    if (project->HasTemplate()) {
        if (SameTemplateGuid(item->Id.toStdString(), project->GetTemplateGuid().toStdString()))
            return true;
        return RunAsync([project, theme] { return project->ChangeTemplate(theme); });
    }
    return RunAsync([project, theme] { return project->OpenTemplate(theme); });
}

void TfraTheme::UseSelectedTheme() {
    const TStallScope stall("choose theme");
    // With no theme selected the make page opens directly. actNextBtnUpdate allows that only when
    // the project already has a template.
    if (TQuelItem* selected = qvTheme->Selected()) {
        TResourceItem* item = ResourceOf(selected);
        if (!UseTheme(item)) {
            ShowAppMessageBox(Handle(), KeyText("INF_ThemeInvalid"), MB_OK | MB_ICONWARNING);
            // The call may come from a handler of this very item, so its removal is posted instead
            // of done at once. The resource stays in the theme list and gets a new item on the
            // online board, where it can be downloaded again.
            qvTheme->PostDelete(Handle(), selected);
            qvOnline->BeginUpdate();
            AddOnlineItem(item);
            qvOnline->EndUpdate();
            if (HWND window = MainWindow()) SendMessage(window, WM_NEWPROJECT, 0, 0);
            return;
        }
        SendUsageEvent(QStringLiteral("tut_") + MakeUsageKey(item->Resource()->GetName()));
    }
    ShowMakePage();
}

void TfraTheme::actNextBtnExecute(TObject*) {
    UseSelectedTheme();
}

void TfraTheme::actNextBtnUpdate(TObject*) {
    // Wider than the test in actUseUpdate: a selected theme need not be valid, and a project with
    // a template is enough without a selection.
    actNextBtn->SetEnabled(qvTheme->Selected() || (m_project && m_project->HasTemplate()));
}

void TfraTheme::actUseExecute(TObject*) {
    UseSelectedTheme();
}

void TfraTheme::actUseUpdate(TObject*) {
    const TKQTemplateResource* theme = ThemeOf(SelectedResource(qvTheme));
    actUse->SetEnabled(theme && const_cast<TKQTemplateResource*>(theme)->IsValid());
}

// Moves the open project's theme from the installed board to the online one after a failed load.
// It does nothing when no listed theme has the project's GUID or when that theme is not on the
// installed board.
void TfraTheme::DemoteProjectTheme() {
    if (!m_project) return;
    const std::string guid = m_project->GetTemplateGuid().toStdString();
    TResourceItem* demoted = nullptr;
    for (TResourceItem* item : *m_themeList) {
        if (SameTemplateGuid(item->Id.toStdString(), guid)) {
            demoted = item;
            break;
        }
    }
    TQuelItem* shown = demoted ? FindBoardItem(qvTheme, demoted) : nullptr;
    if (!shown) return;
    qvTheme->BeginUpdate();
    // Removed directly, not posted as in UseSelectedTheme: the item taken off belongs to the theme
    // board, while this runs on behalf of a project.
    qvTheme->Remove(shown);
    qvTheme->EndUpdate();
    qvOnline->BeginUpdate();
    AddOnlineItem(demoted);
    qvOnline->EndUpdate();
}

// ---- saved projects ----

bool TfraTheme::LoadProject(const QString& path) {
    SendUsageEvent(QStringLiteral("reedit1"));
    // Reads m_project without a test; ReEditSelectedProject returns early when it is null, before
    // calling this.
    TKQProj* project = m_project;
    if (!RunAsync([project, path] { return project->LoadFromFile(path); })) {
        ShowAppMessageBox(Handle(), project->LoadRefusal(), MB_OK | MB_ICONWARNING);
        DemoteProjectTheme();
        return false;
    }
    // A load that succeeded can still have left parts out, so the user is told before the page
    // changes.
    ShowWhatTheLoadLeftOut(Handle(), *project);
    return true;
}

void TfraTheme::ReEditSelectedProject() {
    const TStallScope stall("open project");
    if (!m_project) return;
    // Three cases: with no template in the project, the file is loaded at once; with another
    // project open, the main window is asked first, and a non-zero answer ends the whole action;
    // when the selected project is the open one, nothing is loaded and the page is just shown.
    // Without a selection the current project is shown as well.
    if (const TResourceItem* item = SelectedResource(qvProject)) {
        const QString path = item->Id;
        if (!m_project->HasTemplate()) {
            if (!LoadProject(path)) return;
        } else if (path != m_project->Path()) {
            HWND window = MainWindow();
            if (window && SendMessage(window, WM_NEWPROJECT, 0, 0) != 0) return;
            if (!LoadProject(path)) return;
        }
    }
    ShowMakePage();
}

void TfraTheme::actReEditBtnExecute(TObject*) {
    ReEditSelectedProject();
}

void TfraTheme::actReEditBtnUpdate(TObject*) {
    actReEditBtn->SetEnabled(qvProject->Selected() || (m_project && m_project->HasTemplate()));
}

void TfraTheme::actReEditExecute(TObject*) {
    ReEditSelectedProject();
}

void TfraTheme::actReEditUpdate(TObject*) {
    actReEdit->SetEnabled(qvProject->Selected() != nullptr);
}

bool TfraTheme::ConfirmDeleteProject() {
    // With the confirmation switched off in the settings, deletion goes ahead without a question.
    if (!GetConfirmDelProj()) return true;
    bool noShow = false;
    const int answer = ShowAppMessageBoxNoShow(Handle(), KeyText("INF_ConfirmDelProj"),
                                               MB_YESNO | MB_ICONQUESTION, noShow);
    SetConfirmDelProj(!noShow);
    return answer == IDYES;
}

void TfraTheme::DeleteProjectItem(TQuelItem* item) {
    if (!m_deletingAll && !ConfirmDeleteProject()) return;
    DeleteProject(item);
}

// Deletes without asking; the question belongs to the callers, so that deleting everything asks
// once. The project being edited is refused with a message and stays on the board.
void TfraTheme::DeleteProject(TQuelItem* item) {
    TResourceItem* resource = ResourceOf(item);
    if (!resource) return;
    if (m_project && resource->Id == m_project->Path()) {
        ShowAppMessageBox(Handle(), KeyText("INF_ProjectEditing"), MB_OK | MB_ICONWARNING);
        return;
    }
    if (auto* project = dynamic_cast<TKQProjectResource*>(resource->Resource());
        project && SavedProjectsMgr) {
        try {
            // A failure here is only traced: the entry still leaves the list and the board below.
            SavedProjectsMgr->DeleteProject(project);
        } catch (const Exception& error) {
            WriteTrace(u"[Theme] the saved project was not listed: %s",
                       reinterpret_cast<const char16_t*>(error.Message().utf16()));
        }
    }
    // The board item goes once the current handler has returned; until then it shows nothing.
    item->Data = nullptr;
    // The resource must not be touched after this call. Renumbering and saving follow it, so the
    // saved list no longer holds the entry.
    resource->Delete();
    m_projectList->Renumber();
    SaveConfig();
    qvProject->PostDelete(Handle(), item);
}

void TfraTheme::actDeleteExecute(TObject*) {
    if (TQuelItem* item = qvProject->Selected()) DeleteProjectItem(item);
}

void TfraTheme::actDeleteUpdate(TObject*) {
    actDelete->SetEnabled(qvProject->Selected() != nullptr);
}

void TfraTheme::actDeleteAllExecute(TObject*) {
    if (!ConfirmDeleteProject()) return;
    m_deletingAll = true;
    // Runs from the last item down, so an item going away cannot shift those still to be visited.
    // If the open project is among them, it alone is refused and the others still go.
    for (int i = qvProject->Count() - 1; i >= 0; --i) DeleteProject(qvProject->Items(i));
    m_deletingAll = false;
}

void TfraTheme::actDeleteAllUpdate(TObject*) {
    actDeleteAll->SetEnabled(qvProject->Count() > 0);
}

// ---- messages ----

void TfraTheme::WMItemNotify(TMessage& message) {
    // The value from the message is only compared until it matches one of the page's boards, so a
    // pointer to anything else is never followed. This is the receiving end of PostDelete, which
    // was given this frame's handle.
    auto* board = reinterpret_cast<TQuelView*>(message.WParam);
    if (board == qvTheme || board == qvOnline || board == qvProject)
        board->DeletePosted(message.LParam);
}

void TfraTheme::WMLanguageChanged(TMessage& message) {
    TfraBase::Dispatch(message);
    if (message.WParam != 0) return;
    // Theme names depend on the language, so they are fetched again: as captions on the installed
    // board and as hints on the online one. Project names come from the projects themselves and
    // stay.
    for (int i = 0; i < qvTheme->Count(); ++i)
        qvTheme->Items(i)->SetCaption(DisplayName(ResourceOf(qvTheme->Items(i))));
    for (int i = 0; i < qvOnline->Count(); ++i)
        qvOnline->Items(i)->SetHint(DisplayName(ResourceOf(qvOnline->Items(i))));
}

void TfraTheme::FrameShow() {
    TfraBase::FrameShow();
    // Each showing of the page asks for both online lists again. The replies arrive later through
    // the managers' events, so the page is shown without waiting for them.
    if (m_sampleMgr) m_sampleMgr->Refresh();
    if (m_themeMgr) m_themeMgr->Refresh();
    SetPage(m_page);
}
