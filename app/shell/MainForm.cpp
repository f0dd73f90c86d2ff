/*
 * Runs the main window: it hosts the pages, hands project work to m_commands and turns menu,
 * button and window messages into calls on them. Pages come from factories and a slot may stay
 * empty, so access to them is checked for null. SkinFormCreate builds the pages and the mask,
 * SkinFormShow starts a new project, and SkinFormDestroy saves the window state and releases what
 * was built. ShowPage carries the project, the guide picture and the follow panel over to the
 * chosen page, while SkinFormResize keeps the pages fitted to the client area.
 */
#include "shell/MainForm.h"

#include <QCursor>
#include <algorithm>
#include <exception>

#include "core/App.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/LinkMgr.h"
#include "core/OperBase.h"
#include "core/StallWatch.h"
#include "core/StartupTrace.h"
#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "shell/AboutForm.h"
#include "shell/MaskForm.h"
#include "shell/SettingsForm.h"
#include "shell/ShellDialogs.h"
#include "shell/StartForm.h"
#include "update/LiveUpdate.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmKQMain, PUBLISHED_FIELD(pbBkgnd), PUBLISHED_FIELD(pbBkgnd2),
               PUBLISHED_FIELD(imgGuide), PUBLISHED_FIELD(imgTitle), PUBLISHED_FIELD(btnClose),
               PUBLISHED_FIELD(btnMax), PUBLISHED_FIELD(btnMin), PUBLISHED_FIELD(btnFile),
               PUBLISHED_FIELD(btnSave), PUBLISHED_FIELD(btnHelp), PUBLISHED_FIELD(pnlWebBack2),
               PUBLISHED_FIELD(lblVisit), PUBLISHED_FIELD(btnFacebook), PUBLISHED_FIELD(btnTwitter),
               PUBLISHED_FIELD(alMain), PUBLISHED_FIELD(actNewProj), PUBLISHED_FIELD(actOpen),
               PUBLISHED_FIELD(actSaveProj), PUBLISHED_FIELD(actSaveAs),
               PUBLISHED_FIELD(actOpenRecent), PUBLISHED_FIELD(actSettings),
               PUBLISHED_FIELD(actExit), PUBLISHED_FIELD(actOnlineHelp),
               PUBLISHED_FIELD(actSupport), PUBLISHED_FIELD(actSocial), PUBLISHED_FIELD(actReview),
               PUBLISHED_FIELD(actWelcome), PUBLISHED_FIELD(actThemePage),
               PUBLISHED_FIELD(actUpdate), PUBLISHED_FIELD(actAbout), PUBLISHED_FIELD(actFacebook),
               PUBLISHED_FIELD(actTwitter), PUBLISHED_FIELD(pmFiles), PUBLISHED_FIELD(miNewProj),
               PUBLISHED_FIELD(miOpen), PUBLISHED_FIELD(miSaveProj), PUBLISHED_FIELD(miSaveAs),
               PUBLISHED_FIELD(miOpenRecent), PUBLISHED_FIELD(miSettings), PUBLISHED_FIELD(miExit),
               PUBLISHED_FIELD(pmHelp), PUBLISHED_FIELD(miOnlineHelp), PUBLISHED_FIELD(miSupport),
               PUBLISHED_FIELD(miSocial), PUBLISHED_FIELD(miReview), PUBLISHED_FIELD(miWelcome),
               PUBLISHED_FIELD(miThemePage), PUBLISHED_FIELD(miUpdate), PUBLISHED_FIELD(miAbout),
               PUBLISHED_FIELD(lblCaption));
PUBLISH_HANDLERS(TfrmKQMain, PUBLISHED_HANDLER(SkinFormCreate), PUBLISHED_HANDLER(SkinFormShow),
                 PUBLISHED_HANDLER(SkinFormCloseQuery), PUBLISHED_HANDLER(pmFilesPopup),
                 PUBLISHED_HANDLER(actNewProjExecute), PUBLISHED_HANDLER(actOpenExecute),
                 PUBLISHED_HANDLER(actSaveProjExecute), PUBLISHED_HANDLER(actSaveProjUpdate),
                 PUBLISHED_HANDLER(actSaveAsExecute), PUBLISHED_HANDLER(actSaveAsUpdate),
                 PUBLISHED_HANDLER(SkinFormDestroy), PUBLISHED_HANDLER(SkinFormResize),
                 PUBLISHED_HANDLER(SkinFormMouseDown), PUBLISHED_HANDLER(SkinFormDblClick),
                 PUBLISHED_HANDLER(SkinFormHelp), PUBLISHED_HANDLER(SkinFormShortCut),
                 PUBLISHED_HANDLER(SkinFormLoadSkin), PUBLISHED_HANDLER(btnCloseClick),
                 PUBLISHED_HANDLER(btnMaxClick), PUBLISHED_HANDLER(btnMinClick),
                 PUBLISHED_HANDLER(btnFileClick), PUBLISHED_HANDLER(btnHelpClick),
                 PUBLISHED_HANDLER(pbBkgndPaint), PUBLISHED_HANDLER(pbBkgnd2Paint),
                 PUBLISHED_HANDLER(alMainUpdate), PUBLISHED_HANDLER(actExitExecute),
                 PUBLISHED_HANDLER(actOnlineHelpExecute), PUBLISHED_HANDLER(actSupportExecute),
                 PUBLISHED_HANDLER(actSocialExecute), PUBLISHED_HANDLER(actReviewExecute),
                 PUBLISHED_HANDLER(actThemePageExecute), PUBLISHED_HANDLER(actFacebookExecute),
                 PUBLISHED_HANDLER(actTwitterExecute), PUBLISHED_HANDLER(actOpenRecentExecute),
                 PUBLISHED_HANDLER(actSettingsExecute), PUBLISHED_HANDLER(actAboutExecute),
                 PUBLISHED_HANDLER(actWelcomeExecute), PUBLISHED_HANDLER(actUpdateExecute));

namespace {

// The guide picture of each page.
const char16_t* const kGuideSkins[kPageCount] = {u"ImgGuide", u"ImgGuide2", u"ImgGuide3"};

}  // namespace

bool AnyModalFormOpen() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* form = Screen->Forms(i);
        // A modal form that is not on show does not count.
        if ((form->FormState() & fsModal) && form->Showing()) return true;
    }
    return false;
}

TfrmKQMain::TfrmKQMain(TComponent* owner)
    : TSkinForm(owner), m_commands(std::make_unique<TProjectCommands>(*this)) {
    RegisterControlClasses();
}

TfrmKQMain::~TfrmKQMain() {
    try {
        // Called here, while the pages, the mask and the commands still exist; the members are
        // destroyed after this body.
        DoDestroy();
    } catch (...) {
        // An exception that left the destructor would end the program, so it goes to the
        // application's handler instead.
        ApplicationHandleException(this, std::current_exception());
    }
    // Cleared so that the base class, destroyed next, has no handler of this form left to call.
    OnDestroy = {};
}

// ---- the page host ----

void TfrmKQMain::CreatePages() {
    for (int page = 0; page < kPageCount; ++page) {
        const TMainPageFactory& factory = MainPageFactory(page);
        // A page without a factory keeps a null slot, which the other methods skip.
        if (!factory) continue;
        m_pages[std::size_t(page)] = factory(*this);
        // Only the theme page starts visible, in step with the m_currentPage that SkinFormCreate
        // sets.
        m_pages[std::size_t(page)]->Frame()->SetVisible(page == kThemePage);
    }
}

// Null both for a number out of range and for a page that was not built, so callers must test the
// result.
TMainPage* TfrmKQMain::Page(int page) const {
    if (page < 0 || page >= kPageCount) return nullptr;
    return m_pages[std::size_t(page)].get();
}

void TfrmKQMain::ShowPage(int page) {
    const TStallScope stall("switch page");
    if (page < 0 || page >= kPageCount) return;
    // The page being left must finish while m_currentPage still names it. This also happens when
    // the same page is shown again: asking for the make page while it is current calls its
    // LeavePage first.
    if (TMainPage* make = Page(kMakePage); make && m_currentPage == kMakePage) make->LeavePage();
    if (TMainPage* output = Page(kOutputPage); output && m_currentPage == kOutputPage)
        output->SaveSettings();
    m_currentPage = page;
    TMainPage* shown = Page(page);
    // The theme page is passed over here; it gets its project through SetPagesProject.
    if (shown && page != kThemePage) shown->SetProject(Project());
    for (const auto& each : m_pages) {
        // If the chosen page was not built, `shown` is null and the built pages are all hidden.
        if (each) each->Frame()->SetVisible(each.get() == shown);
    }
    imgGuide->SetSkinName(QString::fromUtf16(kGuideSkins[page]));
    PlaceFollowPanel(shown);
    // RDW_UPDATENOW paints before the call returns instead of waiting for the message loop.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void TfrmKQMain::PlaceFollowPanel(TMainPage* page) {
    if (!page) return;
    TWinControl* frame = page->Frame();
    // The one panel is shared and moves into the page on show. The parent is set first, because
    // the bounds below are relative to it: in a frame 600 high, a panel of 40 with a bottom gap of
    // 10 lands at 550.
    pnlWebBack2->SetParent(frame);
    pnlWebBack2->SetBounds(0, frame->Height() - pnlWebBack2->Height() - kFollowPanelBottom,
                           pnlWebBack2->Width(), pnlWebBack2->Height());
}

void TfrmKQMain::PlaceCaption() {
    const int left = btnSave->Left() + btnSave->Width() + kCaptionGap;
    const int right = btnHelp->Left() - kCaptionGap;
    // In a narrow window the right edge may fall left of the left one; 280 - 300 then gives a
    // width of 0, not -20.
    lblCaption->SetBounds(left, lblCaption->Top(), std::max(0, right - left), lblCaption->Height());
}

void TfrmKQMain::SetPagesProject(TKQProj* project) {
    for (const auto& page : m_pages) {
        if (page) page->SetProject(project);
    }
}

void TfrmKQMain::ShowThemesTab() {
    TMainPage* themes = Page(kThemePage);
    // Only tab 1 is sent back to tab 0; another tab stays as it is.
    if (themes && themes->Page() == 1) themes->SetPage(0);
}

void TfrmKQMain::DemoteProjectTheme() {
    if (TMainPage* themes = Page(kThemePage)) themes->DemoteProjectTheme();
}

bool TfrmKQMain::MakePageVisible() {
    TMainPage* make = Page(kMakePage);
    return make && make->Frame()->Visible();
}

// Calls the given member function on the make page and does nothing when that page was not built.
// It does not ask whether the page is visible; PausePlayer adds that test itself.
void TfrmKQMain::OnMakePage(void (TMainPage::*step)()) {
    if (TMainPage* make = Page(kMakePage)) (make->*step)();
}

void TfrmKQMain::PausePlayer() {
    if (MakePageVisible()) OnMakePage(&TMainPage::PausePlayer);
}

void TfrmKQMain::TakeSnapshot() {
    OnMakePage(&TMainPage::TakeSnapshot);
}

void TfrmKQMain::HideSnapshot() {
    OnMakePage(&TMainPage::HideSnapshot);
}

void TfrmKQMain::CloseTextEditor() {
    OnMakePage(&TMainPage::CloseTextEditor);
}

bool TfrmKQMain::WindowEnabled() {
    return ::IsWindowEnabled(Handle());
}

bool TfrmKQMain::ModalFormOpen() {
    return AnyModalFormOpen();
}

void TfrmKQMain::BringWindowToFront() {
    BringToFront();
    activateWindow();
}

// ---- window state, caption, size ----

// Maximized or normal, through the frame's maximize and restore, which follow the window manager.
void TfrmKQMain::SetWindowStateLocked(TWindowState state) {
    if (WindowState() == state) return;
    // Painting is held back during the change, so the steps between the two states are not drawn.
    // The early return above keeps this from running when nothing changes.
    setUpdatesEnabled(false);
    if (state == wsMaximized) {
        DoMaximize();
    } else {
        DoRestore();
    }
    setUpdatesEnabled(true);
}

void TfrmKQMain::CMTextChanged(TMessage& message) {
    // The base class handles the message first; the window title and the label then both follow
    // Caption.
    TSkinForm::Dispatch(message);
    setWindowTitle(Caption());
    if (lblCaption) lblCaption->SetCaption(Caption());
}

// A window to be shown maximised takes its frame while still normal, so that the frame joins the
// size it is restored to.
void TfrmKQMain::CreateWnd() {
    const bool maximizedLater = !Showing() && WindowState() == wsMaximized;
    if (maximizedLater) SetWindowState(wsNormal);
    TSkinForm::CreateWnd();
    // Stands after the base call, because the limits are worked out from the frame of the window
    // just made, and before maximising, while the size is still the normal one.
    ApplySizeLimits();
    if (maximizedLater) SetWindowState(wsMaximized);
}

// The window may not become smaller than the smallest page area with the page margins and the
// frame around it.
void TfrmKQMain::ApplySizeLimits() {
    // Width() - ClientWidth() is what the frame adds: a window of 816 with a client area of 800
    // adds 16 to the page width and its margins.
    const int width = kSmallestPageWidth + kPageWidthLess + Width() - ClientWidth();
    const int height = kSmallestPageHeight + kPageHeightLess + Height() - ClientHeight();
    Constraints()->SetMinWidth(width);
    Constraints()->SetMinHeight(height);
    // Qt gets the same minimum as the form's constraints, so that the two cannot disagree.
    setMinimumSize(width, height);
}

void TfrmKQMain::InvalidateNC() {
    if (!HandleAllocated() || BorderStyle() == bsNone) return;
    const RECT client = ClientRect();
    // Marks the client area for erasing and painting; without RDW_UPDATENOW the call does not
    // force the painting at once.
    RedrawWindow(Handle(), &client, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// ---- form events ----

void TfrmKQMain::SkinFormCreate(TObject*) {
    MarkStartup("forms read");
    // Without App there is no saved state, and the window starts normal.
    SetWindowState(App && App->GetWindowState() ? wsMaximized : wsNormal);
    MakeLabelsTransparent(this);
    TranslateForm(this);
    PlaceCaption();
    SetKeyPreview(true);
    CreatePages();
    // The mask has no owner, so this pointer alone is responsible for destroying it.
    m_mask = std::make_unique<TfrmMask>(nullptr);
    m_currentPage = kThemePage;
}

void TfrmKQMain::SkinFormShow(TObject*) {
    m_commands->RefreshCaption();
    // Posted, not sent, so that WMAfterShow runs from the message loop and its update check does
    // not start inside this call.
    PostMessage(Handle(), WM_AFTERSHOW, 0, 0);
    m_commands->NewProject();
}

void TfrmKQMain::SkinFormCloseQuery(TObject*, bool& canClose) {
    // The order matters: a disabled window refuses to close without first asking about unsaved
    // changes.
    canClose = WindowEnabled() && m_commands->SaveChangesCheck();
}

void TfrmKQMain::SkinFormDestroy(TObject*) {
    if (App) {
        App->SetWindowState(WindowState() == wsMaximized   ? swsMaximized
                            : WindowState() == wsMinimized ? swsMinimized
                                                           : swsNormal);
    }
    // The pages go while the form's controls and m_commands are still there. Running this twice
    // does no harm to them, since reset on a null pointer does nothing.
    for (auto& page : m_pages) page.reset();
    m_mask.reset();
}

void TfrmKQMain::SkinFormResize(TObject*) {
    // A minimised window has no useful client size, so the pages keep the bounds they had.
    if (WindowState() == wsMinimized) return;
    for (const auto& page : m_pages) {
        if (page)
            page->Frame()->SetBounds(kPageLeft, kPageTop, ClientWidth() - kPageWidthLess,
                                     ClientHeight() - kPageHeightLess);
    }
    OnMakePage(&TMainPage::HideMusicPanel);
    // The check is needed because a resize can come before SkinFormCreate has made the mask or
    // after SkinFormDestroy has released it.
    if (m_mask) m_mask->SetBounds(Left(), Top(), Width(), Height());
    // The button shows what a click will do next, so a maximised window gets the restore picture.
    btnMax->SetSkinName(WindowState() == wsMaximized ? QStringLiteral("btnRestore")
                                                     : QStringLiteral("btnMax"));
    PlaceCaption();
}

// The title row reaches down to the background band, so that it holds the caption and the title
// picture whole.
bool TfrmKQMain::InTitleRow(TObject* sender, int y) {
    auto* control = dynamic_cast<TControl*>(sender);
    // `y` arrives in the sender's own coordinates and is turned into the form's: 5 in a control
    // whose top lies at 20 in the form becomes 25.
    if (control && control != this) y = ScreenToClient(control->ClientToScreen(QPoint(0, y))).y();
    return y < pbBkgnd->Top();
}

void TfrmKQMain::SkinFormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x,
                                   int y) {
    // The second press of a double click must not start a move; SkinFormDblClick deals with it.
    if (button != mbLeft || (shift & ssDouble) || !InTitleRow(sender, y)) return;
    auto* control = dynamic_cast<TControl*>(sender);
    const QPoint screen = (control ? control : this)->ClientToScreen(QPoint(x, y));
    // The press has captured the mouse, and the capture must be given up before the window move
    // can follow it.
    ReleaseCapture();
    // Starts the move that a press on a system title bar would start; it takes the point in screen
    // coordinates.
    Perform(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(screen.x(), screen.y()));
}

void TfrmKQMain::SkinFormDblClick(TObject*) {
    // The event carries no position, so the cursor is asked for it.
    if (InTitleRow(this, ScreenToClient(QCursor::pos()).y())) btnMaxClick(btnMax);
}

bool TfrmKQMain::SkinFormHelp(WORD, std::intptr_t, bool& callHelp) {
    // Both results are false, so a help request on this form goes no further.
    callHelp = false;
    return false;
}

void TfrmKQMain::SkinFormShortCut(TMessage&, bool&) {}

void TfrmKQMain::SkinFormLoadSkin(TObject*) {
    TSkinItem* item = SkinEngine()->FindItem(QStringLiteral("pbBkgnd"));
    // Without the item the three parts are set to null: PaintRow then draws nothing, and no
    // pointer into an earlier skin is kept.
    for (int part = 0; part < 3; ++part)
        m_bkgndParts[std::size_t(part)] = item ? item->GetPart(part) : nullptr;
}

// ---- controls ----

void TfrmKQMain::btnCloseClick(TObject*) {
    // Goes through the action, so the button is held back by an open modal form just as the menu
    // item is.
    actExit->Execute();
}

void TfrmKQMain::btnMaxClick(TObject*) {
    SetWindowStateLocked(WindowState() == wsMaximized ? wsNormal : wsMaximized);
}

void TfrmKQMain::btnMinClick(TObject*) {
    SetWindowState(wsMinimized);
}

void TfrmKQMain::btnFileClick(TObject*) {
    PopupMenuUnder(btnFile, pmFiles);
}

void TfrmKQMain::btnHelpClick(TObject*) {
    PopupMenuUnder(btnHelp, pmHelp);
}

void TfrmKQMain::PaintRow(TPaintBox* box, int part, int firstX, int gap, int top) {
    TSkinItemPart* source = m_bkgndParts[std::size_t(part)];
    TSkinItemState* state = source ? source->GetState(0) : nullptr;
    // The width must be positive: with a gap of 0, a tile of width 0 would never move `x` on, and
    // the loop below would not end.
    if (!state || state->GetWidth() <= 0) return;
    const int w = state->GetWidth();
    const int h = state->GetHeight();
    const bool whole = gap > 0;
    // With a gap, only tiles ending before the right edge are drawn: in a box of 400, tiles of 100
    // from 50 with a gap of 25 stand at 50 and 175, and the one at 300 is left out because it
    // would end at 400 exactly. Without a gap the tiles run on until the box is covered, so the
    // last may reach past the edge.
    for (int x = firstX; whole ? x + w < box->Width() : x < box->Width(); x += w + gap)
        state->Draw(box->Canvas(), TRect{x, top, x + w, top + h});
}

void TfrmKQMain::pbBkgndPaint(TObject*) {
    PaintRow(pbBkgnd, 1, 50, 25, 0);
}

void TfrmKQMain::pbBkgnd2Paint(TObject*) {
    PaintRow(pbBkgnd2, 2, 0, 0, 29);
}

void TfrmKQMain::pmFilesPopup(TObject*) {
    // Filled each time the menu opens, so the list is current when the user sees it.
    m_commands->FillRecentMenu(miOpenRecent, this);
}

void TfrmKQMain::alMainUpdate(TBasicAction*, bool&) {
    m_commands->RefreshCaption();
}

void TfrmKQMain::actNewProjExecute(TObject*) {
    // If the check returns false, the present project stays open.
    if (m_commands->SaveChangesCheck()) m_commands->NewProject();
}

void TfrmKQMain::actOpenExecute(TObject*) {
    m_commands->OpenProject();
}

void TfrmKQMain::actSaveProjExecute(TObject*) {
    m_commands->SaveProject();
}

void TfrmKQMain::actSaveProjUpdate(TObject*) {
    actSaveProj->SetEnabled(m_commands->CanSave());
}

void TfrmKQMain::actSaveAsExecute(TObject*) {
    m_commands->SaveProjectAs();
}

void TfrmKQMain::actSaveAsUpdate(TObject*) {
    actSaveAs->SetEnabled(m_commands->CanSaveAs());
}

void TfrmKQMain::actExitExecute(TObject*) {
    // Close still leads through SkinFormCloseQuery, which can refuse because of unsaved changes.
    if (!ModalFormOpen()) Close();
}

void TfrmKQMain::OpenWebPage(const QString& address) {
    QString reason;
    if (!OpenUrl(address, reason)) WarnUnopenedAddress(Handle(), address, reason);
}

void TfrmKQMain::actOnlineHelpExecute(TObject*) {
    OpenWebPage(GetHelpOnlinePageUrl());
}

void TfrmKQMain::actSupportExecute(TObject*) {
    OpenWebPage(GetSupportPageUrl());
}

void TfrmKQMain::actSocialExecute(TObject*) {
    OpenWebPage(GetSocialPageUrl());
}

void TfrmKQMain::actReviewExecute(TObject*) {
    OpenWebPage(GetReviewPageUrl());
}

void TfrmKQMain::actThemePageExecute(TObject*) {
    OpenWebPage(GetThemePageUrl());
}

void TfrmKQMain::actFacebookExecute(TObject*) {
    OpenWebPage(GetFacebookPageUrl());
}

void TfrmKQMain::actTwitterExecute(TObject*) {
    OpenWebPage(GetTwitterPageUrl());
}

void TfrmKQMain::actOpenRecentExecute(TObject*) {}

void TfrmKQMain::actSettingsExecute(TObject*) {
    PausePlayer();
    ShowSettingsDialog();
}

void TfrmKQMain::actUpdateExecute(TObject*) {
    // Passes true where the automatic check in WMAfterShow passes false; the default product
    // number stands in when there is no App.
    CheckLiveUpdate(Application, true,
                    QString::number(App ? App->GetProductID() : kDefaultProductID), {});
}

void TfrmKQMain::actAboutExecute(TObject*) {
    PausePlayer();
    ShowAboutDialog(this);
}

// The welcome dialog over the dimmed window; the window is lit again whatever happens.
void TfrmKQMain::actWelcomeExecute(TObject*) {
    // Sent, not posted, so the mask is handled before the dialog opens.
    SendMessage(Handle(), WM_SHOWMASK, 0, 0);
    struct TLightAgain {
        HWND window;
        // The destructor runs on a normal return and when an exception passes through, so the mask
        // does not stay up.
        ~TLightAgain() { SendMessage(window, WM_HIDEMASK, 0, 0); }
    } lightAgain{Handle()};
    ShowStartDialog(false);
    // Lets waiting messages run while the mask is still there; it is hidden only when `lightAgain`
    // goes out of scope.
    Application->ProcessMessages();
}

// ---- messages ----

void TfrmKQMain::WMProjectChanged(TMessage&) {
    m_commands->ProjectChangedMessage();
}

void TfrmKQMain::WMAfterShow(TMessage&) {
    // When this is true, App and its LiveUpdate are known not to be null, and the lines below rely
    // on that.
    const bool enabled = App && App->LiveUpdate && App->LiveUpdate->Enabled;
    actUpdate->SetVisible(enabled);
    if (enabled && App->LiveUpdate->AutoUpdate)
        CheckLiveUpdate(Application, false, QString::number(App->GetProductID()), {});
}

void TfrmKQMain::WMRefreshCaption(TMessage&) {
    m_commands->RefreshCaption();
}

void TfrmKQMain::WMNewProject(TMessage& message) {
    m_commands->NewProjectMessage(message);
}

void TfrmKQMain::WMOpenProjectFile(TMessage& message) {
    m_commands->OpenProjectFileMessage(message);
}

void TfrmKQMain::WMShowPage(TMessage& message) {
    // The page number is the distance from WM_SHOWTHEMEPAGE, so the page messages must stay
    // consecutive and in page order: WM_SHOWTHEMEPAGE + 2 shows page 2. ShowPage ignores a number
    // out of range.
    ShowPage(int(message.Msg - WM_SHOWTHEMEPAGE));
}

void TfrmKQMain::WMShowMask(TMessage&) {
    if (m_mask) m_mask->ShowOver(this);
}

void TfrmKQMain::WMHideMask(TMessage&) {
    if (m_mask) m_mask->Hide();
}

void TfrmKQMain::WMFormTranslated(TMessage& message) {
    TSkinForm::Dispatch(message);
    // Runs after the base class has handled the message, because the caption is fitted between the
    // save and help buttons as they then stand.
    PlaceCaption();
    m_commands->RefreshCaption();
}

void TfrmKQMain::WMSysCommand(TMessage& message) {
    // While the window is disabled, system commands such as move or close are dropped.
    if (!WindowEnabled()) return;
    TCustomForm* active = Screen->ActiveForm();
    // The system uses the low four bits of WParam itself, so they are masked off: 0xF122 still
    // counts as SC_RESTORE, 0xF120. Restoring is ignored while another form of the program is
    // active.
    if ((message.WParam & 0xFFF0) == SC_RESTORE && active && active != this) return;
    TSkinForm::Dispatch(message);
}
