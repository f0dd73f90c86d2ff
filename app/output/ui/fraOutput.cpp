/*
 * Runs the output page, where a project becomes a video file, an upload, a DVD or a device file.
 * The records behind Output() hold the lasting choices: the Load methods and SetProject copy them
 * into the controls, and the Save methods copy them back. UpdateLabels gathers the controls into
 * m_params, from which the sizes, the disc gauge and the create button follow, so the handlers for
 * quality, profile and disc end there. A click on create checks the active tab, saves it and then
 * starts the output, which reads several choices back from the records.
 */
#include "output/ui/fraOutput.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "core/App.h"
#include "core/AppLog.h"
#include "core/Folders.h"
#include "core/Global.h"
#include "core/KQProj.h"
#include "core/MainWindowMessages.h"
#include "core/OnlineService.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/StallWatch.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQButtonEdit.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQEdit.h"
#include "kqcontrols/KQHintWindow.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMemo.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPageControl.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQRadioButton.h"
#include "kqcontrols/KQSkinButton.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/Burner.h"
#include "output/ExportJob.h"
#include "output/ui/GaugeBar.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePaneEx.h"
#include "output/ui/frmConvert.h"
#include "output/ui/frmVideoStandard.h"
#include "upload/SendoraerEx.h"
#include "upload/YouTubeCategories.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/Forms.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

PUBLISH_FIELDS(
    TfraOutput, PUBLISHED_FIELD(pnlGuide), PUBLISHED_FIELD(btnBack), PUBLISHED_FIELD(btnCreate),
    PUBLISHED_FIELD(pnlShare), PUBLISHED_FIELD(imgSign), PUBLISHED_FIELD(btnFormat),
    PUBLISHED_FIELD(btnOnline), PUBLISHED_FIELD(btnDVD), PUBLISHED_FIELD(btnDevice),
    PUBLISHED_FIELD(pcOutput), PUBLISHED_FIELD(tsFormat), PUBLISHED_FIELD(tsYouTube),
    PUBLISHED_FIELD(tsDvD), PUBLISHED_FIELD(tsDevice), PUBLISHED_FIELD(lblFormatName),
    PUBLISHED_FIELD(edtFormatName), PUBLISHED_FIELD(lblFormat), PUBLISHED_FIELD(cbFormat),
    PUBLISHED_FIELD(peFormat), PUBLISHED_FIELD(ProfilePaneF), PUBLISHED_FIELD(lblFormatQuality),
    PUBLISHED_FIELD(rbFormatHD), PUBLISHED_FIELD(rbFormatStd), PUBLISHED_FIELD(lblFormatResolution),
    PUBLISHED_FIELD(lblFormatResolutionValue), PUBLISHED_FIELD(lblFormatSize),
    PUBLISHED_FIELD(lblFormatSizeValue), PUBLISHED_FIELD(lblFormatDuration),
    PUBLISHED_FIELD(lblFormatDurationValue), PUBLISHED_FIELD(lblFormatOutput),
    PUBLISHED_FIELD(beFormatOutput), PUBLISHED_FIELD(lblAccount), PUBLISHED_FIELD(cbAccount),
    PUBLISHED_FIELD(btnDeleteAccount), PUBLISHED_FIELD(lblPassword), PUBLISHED_FIELD(edtPassword),
    PUBLISHED_FIELD(lblCategory), PUBLISHED_FIELD(cbCategory), PUBLISHED_FIELD(btnReflash),
    PUBLISHED_FIELD(lblTitle), PUBLISHED_FIELD(edtTitle), PUBLISHED_FIELD(lblDescription),
    PUBLISHED_FIELD(meoDescription), PUBLISHED_FIELD(lblTags), PUBLISHED_FIELD(edtTags),
    PUBLISHED_FIELD(lblYouTubeQuality), PUBLISHED_FIELD(rbYouTubeHD), PUBLISHED_FIELD(rbYouTubeStd),
    PUBLISHED_FIELD(cbPrivate), PUBLISHED_FIELD(lblLogin), PUBLISHED_FIELD(lblDVDLabel),
    PUBLISHED_FIELD(edtDVDLabel), PUBLISHED_FIELD(lblTVStandard), PUBLISHED_FIELD(rbNtsc),
    PUBLISHED_FIELD(rbPal), PUBLISHED_FIELD(btnTVSHelp), PUBLISHED_FIELD(lblDVDQuality),
    PUBLISHED_FIELD(cbDVDQuality), PUBLISHED_FIELD(lblDiscType), PUBLISHED_FIELD(rbD5),
    PUBLISHED_FIELD(rbD9), PUBLISHED_FIELD(gbDVDSize), PUBLISHED_FIELD(lblCapacity),
    PUBLISHED_FIELD(lblDVDFolder), PUBLISHED_FIELD(beDVDFolder), PUBLISHED_FIELD(lblFolderSpace),
    PUBLISHED_FIELD(cbBurnDVD), PUBLISHED_FIELD(cbDVDBurner), PUBLISHED_FIELD(btnReflashDriver),
    PUBLISHED_FIELD(cbCreateIso), PUBLISHED_FIELD(ppDevice), PUBLISHED_FIELD(lblDevice),
    PUBLISHED_FIELD(lblDeviceValue), PUBLISHED_FIELD(lblDeviceFormat),
    PUBLISHED_FIELD(lblDeviceFormatValue), PUBLISHED_FIELD(lblDeviceName),
    PUBLISHED_FIELD(edtDeviceName), PUBLISHED_FIELD(lblDeviceQuality), PUBLISHED_FIELD(rbDeviceHD),
    PUBLISHED_FIELD(rbDeviceStd), PUBLISHED_FIELD(lblDeviceResolution),
    PUBLISHED_FIELD(lblDeviceResolutionValue), PUBLISHED_FIELD(lblDeviceSize),
    PUBLISHED_FIELD(lblDeviceSizeValue), PUBLISHED_FIELD(lblDeviceDuration),
    PUBLISHED_FIELD(lblDeviceDurationValue), PUBLISHED_FIELD(lblDeviceOutput),
    PUBLISHED_FIELD(beDeviceOutput));
PUBLISH_HANDLERS(TfraOutput, PUBLISHED_HANDLER(SkinFrameResize), PUBLISHED_HANDLER(btnFormatClick),
                 PUBLISHED_HANDLER(btnBackClick), PUBLISHED_HANDLER(btnCreateClick),
                 PUBLISHED_HANDLER(QualityClick), PUBLISHED_HANDLER(cbFormatChange),
                 PUBLISHED_HANDLER(cbDVDQualityChange), PUBLISHED_HANDLER(DiscTypeClick),
                 PUBLISHED_HANDLER(beDVDFolderChange), PUBLISHED_HANDLER(cbBurnDVDClick),
                 PUBLISHED_HANDLER(beFormatOutputButtonClick), PUBLISHED_HANDLER(btnTVSHelpClick),
                 PUBLISHED_HANDLER(btnReflashClick), PUBLISHED_HANDLER(btnReflashDriverClick),
                 PUBLISHED_HANDLER(cbAccountChange), PUBLISHED_HANDLER(btnDeleteAccountClick),
                 PUBLISHED_HANDLER(NameChange), PUBLISHED_HANDLER(NameKeyPress),
                 PUBLISHED_HANDLER(NameExit), PUBLISHED_HANDLER(FolderShowEnd),
                 PUBLISHED_HANDLER(SiteTextChange), PUBLISHED_HANDLER(SiteTextKeyPress),
                 PUBLISHED_HANDLER(edtDVDLabelKeyDown), PUBLISHED_HANDLER(edtDVDLabelKeyPress),
                 PUBLISHED_HANDLER(edtDVDLabelExit));

namespace {

// The render size an output leaves behind, whatever way the start ends.
class TRenderSizeRestore {
public:
    // Built in StartOutput once the project is known, so each return below it, a refused check as
    // much as a finished output, sets the render size back. The project is not owned here and has
    // to outlive this object.
    explicit TRenderSizeRestore(TKQProj* project) : m_project(project) {}
    ~TRenderSizeRestore() {
        // A destructor must not let an exception out, since C++ would then end the program, so a
        // failure is logged and dropped here.
        try {
            if (m_project) m_project->SetDefaultVideoSettings();
        } catch (...) {
            WriteLog(QStringLiteral("uOutput -> the render size could not be restored"), llError);
        }
    }
    TRenderSizeRestore(const TRenderSizeRestore&) = delete;
    TRenderSizeRestore& operator=(const TRenderSizeRestore&) = delete;

private:
    TKQProj* m_project;
};

// The create button's Tag is 1 while a click is handled (a second click does nothing).
class TCreateBusy {
public:
    explicit TCreateBusy(TKQButton* button) : m_button(button) { m_button->SetTag(1); }
    ~TCreateBusy() {
        // Dialogs run while the tag is 1, and the page can be destroyed along with its button
        // meanwhile. The QPointer is null then and the tag is left alone.
        if (m_button) m_button->SetTag(0);
    }
    TCreateBusy(const TCreateBusy&) = delete;
    TCreateBusy& operator=(const TCreateBusy&) = delete;

private:
    QPointer<TKQButton> m_button;
};

// Window updates of a control are off while it lives.
class TUpdatesLocked {
public:
    explicit TUpdatesLocked(QWidget* widget) : m_widget(widget) {
        m_widget->setUpdatesEnabled(false);
    }
    ~TUpdatesLocked() {
        if (m_widget) m_widget->setUpdatesEnabled(true);
    }
    TUpdatesLocked(const TUpdatesLocked&) = delete;
    TUpdatesLocked& operator=(const TUpdatesLocked&) = delete;

private:
    QPointer<QWidget> m_widget;
};

// The profile files of the program folder.
QString ProgramFile(const char* name) {
    return App->ProgramFolder + QString::fromLatin1(name);
}

// Goes by the standard button alone: with neither button of the pair checked the answer is vqHD.
// CheckQuality follows the same rule the other way, so a stored value other than vqStandard checks
// the HD button.
int QualityOf(const TKQRadioButton* standard) {
    return standard->Checked() ? vqStandard : vqHD;
}

// A file or device record from its tab, with the video name to keep.
void SaveFileRecord(TFormat& record, int profileIndex, const QString& name,
                    const TKQRadioButton* standard, const TKQButtonEdit* folder) {
    record.ProfileIndex = profileIndex;
    record.VideoName = name;
    record.VideoType = QualityOf(standard);
    record.VideoFolder = folder->Text();
}

void CheckQuality(TKQRadioButton* hd, TKQRadioButton* standard, int quality) {
    (quality == vqStandard ? standard : hd)->SetChecked(true);
}

// The text with its caret where it was, as far as the new text reaches.
void SetTextKeepingCaret(TEdit* edit, const QString& text) {
    // SetText may move the caret, so its place is read first. It is kept as a number and cut to
    // the new length: a caret at 5 in "ab<cd" becomes 4 once the text is "abcd".
    const int caret = edit->SelStart();
    edit->SetText(text);
    edit->SetSelStart(std::min<int>(caret, int(text.size())));
}

void SetTextKeepingCaret(TMemo* memo, const QString& text) {
    QTextCursor cursor = memo->Editor()->textCursor();
    const int caret = cursor.position();
    memo->SetText(text);
    cursor = memo->Editor()->textCursor();
    // Cut to the new length because Qt refuses a cursor position past the end of the document.
    cursor.setPosition(std::min<int>(caret, int(text.size())));
    memo->Editor()->setTextCursor(cursor);
}

}  // namespace

// Learns the layout below the picture size row so that Show can close the gap when the row is
// hidden. The tops are read once, so the tab must still have its designed layout here. With the
// value at 100 and other controls at 130, 130 and 160, m_step becomes 30, the distance to the
// nearest row below.
TPictureSizeRow::TPictureSizeRow(TKQLabel* caption, TKQLabel* value)
    : m_caption(caption), m_value(value) {
    TWinControl* tab = value->Parent();
    const int top = value->Top();
    for (int i = 0; tab && i < tab->ControlCount(); ++i) {
        TControl* control = tab->Controls(i);
        if (control == caption || control == value || control->Top() <= top) continue;
        m_below.emplace_back(control, control->Top());
        const int step = control->Top() - top;
        m_step = m_step == 0 ? step : std::min(m_step, step);
    }
}

void TPictureSizeRow::Show(const QString& size) {
    const bool shown = !size.isEmpty();
    m_caption->SetVisible(shown);
    m_value->SetVisible(shown);
    m_value->SetCaption(size);
    // The tops come from the recorded layout, not from where the controls are now, so hiding twice
    // in a row does not shift them twice. With a step of 30, a control recorded at 160 goes to 130
    // while the size is empty.
    for (const auto& [control, top] : m_below) control->SetTop(shown ? top : top - m_step);
}

bool IsSiteReachable(const TYouTube& site) {
    const QString address = site.LoginUrl.isEmpty() ? DefaultLoginUrl : site.LoginUrl;
    return IsLoopbackAddress(address) || IsInternetConnected();
}

TOutputPageServices DefaultOutputPageServices() {
    // The page reaches the network, the uploader and the dialogs through these functions, so
    // others can be put in their place. SelectFolder and ShowSettings are not set here, and the
    // page tests both before calling them.
    TOutputPageServices services;
    services.Connected = IsSiteReachable;
    services.MakeUploader = [](const TYouTube& site) {
        return std::make_unique<TSendoraerEx>(site);
    };
    services.RunConvert = RunConvertDialog;
    services.ChooseTVStandard = [](TWinControl*, bool& ntsc) {
        // An answer of 1 is NTSC and the rest count as PAL. A dialog that returns false leaves
        // ntsc as the caller passed it.
        std::int32_t answer = 0;
        if (!ShowVideoStandardDialog(answer)) return false;
        ntsc = answer == 1;
        return true;
    };
    return services;
}

void RegisterOutputFrame() {
    RegisterControlClasses();
    RegisterGaugeBar();
    RegisterJQProfileEdit();
    RegisterProfilePaneEx();
}

TfraOutput::TfraOutput(TComponent* owner) : TfraBase(owner), Services(DefaultOutputPageServices()) {
    RegisterOutputFrame();
    m_hintTimer = std::make_unique<QTimer>();
    m_hintTimer->setSingleShot(true);
    m_hintTimer->setInterval(kHintShowMs);
    QObject::connect(m_hintTimer.get(), &QTimer::timeout, [this] { HideHint(); });
}

TfraOutput::~TfraOutput() {
    // The page may be destroyed from inside the login wait of CheckUpload. quit() only asks that
    // loop to end: exec() returns after this destructor has finished, and CheckUpload then finds
    // its QPointer null and leaves without touching a member.
    m_destroying = true;
    if (m_loginLoop) m_loginLoop->quit();
    m_hintTimer->stop();
    // ShowHint makes the hint window without a parent, so the page has to delete it. The pointer
    // is null if no hint was made, and deleting null does nothing.
    delete m_hint.data();
    // The handlers point at this page. The panes can still exist once this body has run, and a
    // selection reported then would reach a page whose members are gone.
    if (ppDevice) ppDevice->OnSelection = {};
    if (ProfilePaneF) ProfilePaneF->OnSelection = {};
}

template <class Translation>
void TfraOutput::KeepingListChoice(Translation translate) {
    // Translating may fill the quality list anew and lose the choice. The index is kept rather
    // than the text, because the text changes with the language; -1 means that nothing was chosen.
    const int quality = cbDVDQuality ? cbDVDQuality->ItemIndex() : -1;
    translate();
    if (cbDVDQuality && quality >= 0) cbDVDQuality->SetItemIndex(quality);
}

// A page whose window is made after a change of language (the page was not shown yet) hears no
// notice of it: making the window translates it again, and the page follows the language here.
void TfraOutput::CreateWnd() {
    KeepingListChoice([this] { TfraBase::CreateWnd(); });
    FollowLanguage();
    ShowTranslatedTexts();
}

void TfraOutput::WMLanguageChanged(TMessage& message) {
    KeepingListChoice([this, &message] { TfraBase::Dispatch(message); });
    // Stage 0: the new language's texts are loaded and the page's controls translated.
    if (message.WParam != 0) return;
    FollowLanguage();
    ShowTranslatedTexts();
}

// The texts the page and the output records filled in follow the language; a text the user typed
// stays.
void TfraOutput::FollowLanguage() {
    // A box counts as untouched while it still shows exactly what the earlier language filled in.
    // If that was "My Video", a title of "My Video" gets the new word and "My Video 2" stays.
    // Equal sets of texts return at once, so CreateWnd, WMLanguageChanged and SetProject can all
    // call this without checking for a change first.
    const TOutputTexts before = m_filledTexts;
    const TOutputTexts after = LanguageOutputTexts();
    if (after == before) return;
    Output().FollowLanguage(before, after);
    const QString filled =
        ProjectVideoName(m_project ? m_project->Path() : QString(), before.VideoName);
    for (TKQEdit* name : {edtFormatName, edtDeviceName})
        if (name->Text() == filled) name->SetText(ProjectName());
    if (edtTitle->Text() == before.VideoName) edtTitle->SetText(after.VideoName);
    if (edtDVDLabel->Text() == before.DVDLabel) edtDVDLabel->SetText(after.DVDLabel);
    m_filledTexts = after;
}

// What the page shows made of the language's texts: the profiles' names in the format list and
// beside the chosen device, the stand-in of an empty drive list and the DVD folder's free space.
void TfraOutput::ShowTranslatedTexts() {
    // The translation has put the video words back on the two captions in the new language, so
    // NameFileRows must read them again. It does so when DeviceSelection, the last step, reaches
    // UpdateLabels; kept words would bring back the old language.
    m_videoRowWords.reset();
    FillFormatList();
    peFormat->RefreshText();
    // With real drives there is nothing to translate, and RefreshDrives would set the user's
    // choice back to the first one.
    if (!m_hasBurner) RefreshDrives();
    ShowFolderSpace();
    DeviceSelection(ppDevice);
}

TOutput& TfraOutput::Output() const {
    return *App->Output;
}

// ---- set-up ----

void TfraOutput::InitFrame() {
    TfraBase::InitFrame();
    // The format tab is loaded before the device tab because LoadDeviceProfiles ends in
    // UpdateLabels, which reads the format pane as well.
    m_filledTexts = LanguageOutputTexts();
    LoadFormatProfiles();
    LoadDeviceProfiles();
    LoadSiteSettings();
    LoadDVDSettings();
    m_params.InitEncParams();
    for (TKQTabSheet* sheet : {tsFormat, tsYouTube, tsDvD, tsDevice}) sheet->SetTabVisible(false);
    OnResize = TNotifyEvent(this, &TfraOutput::SkinFrameResize);
}

void TfraOutput::LoadFormatProfiles() {
    const TFormat& format = *Output().Format;
    peFormat->SetVisible(false);
    peFormat->SetText(QString());
    if (ProfilePaneF) peFormat->AdoptPane(ProfilePaneF);
    TProfilePane* pane = peFormat->Pane();
    pane->ProfileList()->Clear();
    pane->LoadFromFiles(ProgramFile("profile.dat"), ProgramFile("format.dat"), QString());
    FillFormatList();
    if (pane->ProfileList()->Count() > 0) pane->SetItemIndex(format.ProfileIndex);
    // Connected after the saved profile is selected, so that loading does not run ProfileSelection
    // while the name, quality and folder are still to be filled.
    pane->OnSelection = TNotifyEvent(this, &TfraOutput::ProfileSelection);
    cbFormat->SetItemIndex(format.ProfileIndex);
    edtFormatName->SetText(format.VideoName);
    CheckQuality(rbFormatHD, rbFormatStd, format.VideoType);
    beFormatOutput->SetText(format.VideoFolder);
}

// Puts the names into the list in the pane's own order, so one index means the same profile in
// both; ProfileSelection and cbFormatChange rely on that. Clearing the list loses the choice,
// hence the index is read before and set again after.
void TfraOutput::FillFormatList() {
    const int chosen = cbFormat->ItemIndex();
    cbFormat->Items()->Clear();
    const TProfileItemList& profiles = *peFormat->Pane()->ProfileList();
    for (int index = 0; index < profiles.Count(); ++index)
        cbFormat->Items()->Add(profiles.Items(index)->name);
    cbFormat->SetItemIndex(chosen);
}

void TfraOutput::LoadDeviceProfiles() {
    const TDevice& device = *Output().Device;
    ppDevice->SetColor(clWindow);
    ppDevice->ProfileList()->Clear();
    ppDevice->LoadFromFiles(ProgramFile("Deviceprofile.dat"), ProgramFile("Deviceformat.dat"),
                            QString());
    ppDevice->SetHeight(361);
    ppDevice->SetVisible(true);
    if (ppDevice->ProfileList()->Count() > 0) ppDevice->SetItemIndex(device.ProfileIndex);
    edtDeviceName->SetText(device.VideoName);
    CheckQuality(rbDeviceHD, rbDeviceStd, device.VideoType);
    beDeviceOutput->SetText(device.VideoFolder);
    ppDevice->OnSelection = TNotifyEvent(this, &TfraOutput::DeviceSelection);
    DeviceSelection(ppDevice);
}

void TfraOutput::LoadSiteSettings() {
    const TYouTube& site = *Output().YouTube;
    edtTags->SetMaxLength(30);
    cbAccount->Items()->Assign(&site.AccountNames);
    // The account in the record comes first. Without one the first saved account is chosen, and
    // cbAccountChange, called by hand, puts in the password that belongs to it.
    if (!site.Account.isEmpty()) {
        cbAccount->SetText(site.Account);
        edtPassword->SetText(site.Password);
    } else if (cbAccount->Items()->Count() > 0) {
        cbAccount->SetItemIndex(0);
        cbAccountChange(cbAccount);
    }
    LoadCategories();
    edtTitle->SetText(site.Title);
    meoDescription->SetText(site.Description);
    edtTags->SetText(site.Tags);
    CheckQuality(rbYouTubeHD, rbYouTubeStd, site.VideoType);
    cbPrivate->SetChecked(site.PersonalMovie);
    btnDeleteAccount->SetEnabled(!cbAccount->Text().trimmed().isEmpty());
    lblLogin->SetVisible(false);
}

void TfraOutput::LoadDVDSettings() {
    // A stored TVStandard or DVDType of 0 means NTSC or D5, and other values mean PAL or D9;
    // SaveDVD writes 0 and 1 by the same rule.
    const TDVD& dvd = *Output().DVD;
    edtDVDLabel->SetText(dvd.DVDLabel);
    beDVDFolder->SetText(dvd.DVDFolder);
    cbCreateIso->SetChecked(dvd.CreateISO);
    (dvd.TVStandard == 0 ? rbNtsc : rbPal)->SetChecked(true);
    cbDVDQuality->SetItemIndex(dvd.VideoQuality);
    (dvd.DVDType == 0 ? rbD5 : rbD9)->SetChecked(true);
}

// ---- showing and leaving the page ----

void TfraOutput::SetProject(TKQProj* project) {
    m_project = project;
    // A null project is allowed: the length is then 0, the project name is made from an empty
    // path, and StartOutput returns before it renders.
    m_duration = 0.0;
    if (project) {
        const ComPtr<IMediaStream> video = project->GetVideoStream();
        const ComPtr<IMediaStream> audio = project->GetAudioStream();
        m_duration = GetMaxStreamDuration(video.Get(), audio.Get());
    }
    lblFormatDurationValue->SetCaption(FormatSeconds(m_duration));
    lblDeviceDurationValue->SetCaption(FormatSeconds(m_duration));
    const TOutput& output = Output();
    // The records' filled-in texts in the language of now, also after a change the page did
    // not hear of.
    FollowLanguage();
    const QString defaultName = DefaultVideoName();
    const QString projectName = ProjectName();
    edtFormatName->SetText(ShownVideoName(output.Format->VideoName, projectName, defaultName));
    edtDeviceName->SetText(ShownVideoName(output.Device->VideoName, projectName, defaultName));
    edtTitle->SetText(output.YouTube->Title);
    edtDVDLabel->SetText(output.DVD->DVDLabel);
    meoDescription->SetText(output.YouTube->Description);
    edtTags->SetText(output.YouTube->Tags);
    const TStringList* drives = JQBurner()->Devices();
    m_hasBurner = drives && drives->Count() > 0;
    if (m_hasBurner) JQBurner()->SetEngine(kBurnEngineFirst);
    RefreshDrives();
    LoadCategories();
    tsYouTube->SetEnabled(true);
    // Burning stays checked only with a drive present. cbBurnDVDClick is called by hand so that
    // the drive list follows even when the check did not change.
    cbBurnDVD->SetChecked(output.DVD->BurnToDVD && m_hasBurner);
    cbBurnDVD->SetEnabled(m_hasBurner);
    cbBurnDVDClick(cbBurnDVD);
    if (cbDVDBurner->Items()->Count() > 0) {
        const int saved = cbDVDBurner->Items()->IndexOf(output.DVD->BurnDevice);
        cbDVDBurner->SetItemIndex(saved >= 0 ? saved : 0);
    }
    UpdateLabels();
    TKQSkinButton* const modes[] = {btnFormat, btnOnline, btnDVD, btnDevice};
    // The stored type is limited to the indexes of modes, so a setting of 7 opens the last mode.
    // btnFormatClick then goes by the Tag of the button it gets, so the tags have to follow the
    // same order.
    const int type = std::clamp(output.OutputType, 0, 3);
    btnFormatClick(modes[type]);
}

void TfraOutput::SaveSettings() {
    // All four tabs are saved here, while btnCreateClick saves the active one. SaveDVD gets false
    // so that keeping the settings does not switch the burner to another drive.
    Output().OutputType = pcOutput->ActivePageIndex();
    SaveFormat();
    SaveDevice();
    SaveSite();
    SaveDVD(false);
}

void TfraOutput::SaveFormat() {
    SaveFileRecord(*Output().Format, peFormat->Pane()->ItemIndex(), SavedName(edtFormatName),
                   rbFormatStd, beFormatOutput);
}

void TfraOutput::SaveDevice() {
    SaveFileRecord(*Output().Device, ppDevice->ItemIndex(), SavedName(edtDeviceName), rbDeviceStd,
                   beDeviceOutput);
}

QString TfraOutput::DefaultVideoName() const {
    return Translate(QStringLiteral("INF_VideoName"));
}

QString TfraOutput::ProjectName() const {
    return ProjectVideoName(m_project ? m_project->Path() : QString(), DefaultVideoName());
}

QString TfraOutput::SavedName(const TKQEdit* name) const {
    return SavedVideoName(name->Text(), ProjectName(), DefaultVideoName());
}

void TfraOutput::SaveSite() {
    TYouTube& site = *Output().YouTube;
    site.Account = cbAccount->Text();
    site.Password = edtPassword->Text();
    site.Category = cbCategory->Text();
    site.CategoryTerm = m_categories ? m_categories->GetTerm(cbCategory->ItemIndex()) : QString();
    site.Title = edtTitle->Text().trimmed();
    site.Description = meoDescription->Text();
    site.Tags = edtTags->Text();
    site.PersonalMovie = cbPrivate->Checked();
    site.VideoType = std::uint8_t(QualityOf(rbYouTubeStd));
}

void TfraOutput::SaveDVD(bool setDrive) {
    TDVD& dvd = *Output().DVD;
    dvd.DVDLabel = edtDVDLabel->Text();
    dvd.DVDFolder = NormalizeFolderPath(beDVDFolder->Text());
    dvd.BurnToDVD = cbBurnDVD->Checked();
    dvd.BurnDevice = cbDVDBurner->Text();
    dvd.CreateISO = cbCreateIso->Checked();
    dvd.TVStandard = rbPal->Checked() ? 1 : 0;
    // A list with no choice gives -1, which would become 255 in the unsigned byte, so it is raised
    // to 0 first.
    dvd.VideoQuality = std::uint8_t(std::max(0, cbDVDQuality->ItemIndex()));
    dvd.DVDType = rbD9->Checked() ? 1 : 0;
    if (!setDrive || !m_hasBurner) return;
    const QString drive = dvd.BurnDevice;
    // The burner gets the drive letter with its colon: "E: Recorder" has the colon at 1, so
    // left(2) gives "E:". A name without a colon is passed whole.
    const qsizetype colon = drive.indexOf(u':');
    JQBurner()->SetDevice(colon >= 0 ? drive.left(colon + 1) : drive);
}

void TfraOutput::SaveMode(int outputType) {
    Output().OutputType = outputType;
    switch (outputType) {
        case otFile:
            return SaveFormat();
        case otYouTube:
            return SaveSite();
        case otDVD:
            return SaveDVD(true);
        default:
            return SaveDevice();
    }
}

// ---- drives and categories ----

void TfraOutput::RefreshDrives() {
    cbDVDBurner->Items()->Clear();
    const TStringList* drives = JQBurner()->Devices();
    if (m_hasBurner && drives)
        cbDVDBurner->Items()->Assign(drives);
    else
        cbDVDBurner->Items()->Add(Translate(QStringLiteral("INF_NoBurnDevice")));
    cbDVDBurner->SetItemIndex(0);
}

void TfraOutput::btnReflashDriverClick(TObject*) {
    // The drive is remembered by its text, since its index may differ once the drives are read
    // again.
    const QString previous = cbDVDBurner->Text();
    JQBurner()->LoadDevices();
    const TStringList* drives = JQBurner()->Devices();
    m_hasBurner = drives && drives->Count() > 0;
    RefreshDrives();
    const int again = cbDVDBurner->Items()->IndexOf(previous);
    if (again >= 0) cbDVDBurner->SetItemIndex(again);
    cbBurnDVD->SetEnabled(true);
    if (m_hasBurner) return;
    cbBurnDVD->SetEnabled(false);
    cbBurnDVD->SetChecked(false);
    cbBurnDVDClick(cbBurnDVD);
}

void TfraOutput::LoadCategories() {
    // The old object goes before a new one is made, so m_categories is null if making one fails,
    // and SaveSite tests for that. The shown category is kept in m_categoryText for
    // CategoriesLoaded, because the list is cleared here. The earlier file is removed so that its
    // contents cannot pass for those of this load.
    m_categories.reset();
    m_categoryText = cbCategory->Text();
    const QString file = App->PathMgr->GetCategoriesFile();
    if (QFile::exists(file)) QFile::remove(file);
    cbCategory->Items()->Clear();
    try {
        m_categories = std::make_unique<TYouTubeCategories>();
        m_categories->OnLoaded = TNotifyEvent(this, &TfraOutput::CategoriesLoaded);
        const TYouTube& site = *Output().YouTube;
        m_categories->Load(site.CategoryUrl.isEmpty() ? DefaultCategoryUrl : site.CategoryUrl,
                           file);
    } catch (...) {
        WriteLog(QStringLiteral("uOutput -> the categories could not be loaded"), llError);
    }
}

void TfraOutput::CategoriesLoaded(TObject*) {
    cbCategory->Items()->Clear();
    for (int index = 0; index < m_categories->Count(); ++index)
        cbCategory->Items()->Add(m_categories->GetLabel(index));
    // The text shown before the reload wins over the saved category, so a refresh does not undo a
    // choice not yet saved. When neither is listed the first category is taken.
    int chosen = cbCategory->Items()->IndexOf(m_categoryText);
    if (chosen < 0) chosen = cbCategory->Items()->IndexOf(Output().YouTube->Category);
    cbCategory->SetItemIndex(chosen >= 0 ? chosen : 0);
}

void TfraOutput::btnReflashClick(TObject*) {
    if (m_reflash.Pass()) LoadCategories();
}

// ---- modes and labels ----

void TfraOutput::btnFormatClick(TObject* sender) {
    // One handler serves the four mode buttons: the Tag is both the output type and the index of
    // the page shown. The type goes into the record at once, because UpdateLabels reads it from
    // there.
    auto* button = dynamic_cast<TKQSkinButton*>(sender);
    if (!button) return;
    {
        TUpdatesLocked locked(this);
        const int type = int(std::clamp<std::intptr_t>(button->Tag(), 0, 3));
        Output().OutputType = type;
        // The sign is centred on the button's height: a button at top 100 and 40 high with a sign
        // 20 high gives 100 + (40 - 20) / 2 = 110.
        imgSign->SetBounds(button->Left() + button->Width() + kSignGap,
                           button->Top() + (button->Height() - imgSign->Height()) / 2,
                           imgSign->Width(), imgSign->Height());
        button->SetDown(true);
        pcOutput->SetActivePageIndex(type);
        UpdateLabels();
        if (type == otDVD) ShowFolderSpace();
    }
    // This stands after the block, since Qt ignores repaint requests for a widget whose updates
    // are off.
    pcOutput->ActivePage()->Invalidate();
}

void TfraOutput::UpdateLabels() {
    // Has to run after a change of quality, profile, standard or disc, as the labels and the
    // create button follow from m_params. Nothing is written to the records here.
    m_params.OutputType = Output().OutputType;
    m_params.ActiveTab = pcOutput->ActivePageIndex();
    m_params.FileQuality = QualityOf(rbFormatStd);
    m_params.SiteQuality = QualityOf(rbYouTubeStd);
    m_params.DeviceQuality = QualityOf(rbDeviceStd);
    m_params.FileProfile = peFormat->HasPane() ? peFormat->Pane()->SelectedItem() : nullptr;
    m_params.DeviceProfile = ppDevice->SelectedItem();
    m_params.TVStandard = rbPal->Checked() ? 1 : 0;
    m_params.DVDQuality = std::max(0, cbDVDQuality->ItemIndex());
    m_params.DVDType = rbD9->Checked() ? 1 : 0;
    // The file, device and DVD figures are all filled, whichever mode is active. A copy with
    // another OutputType gives the figures of that mode, while m_params keeps the type that
    // CanCreateOutput and StartOutput go by.
    const auto forMode = [this](int type) {
        TOutputParams params = m_params;
        params.OutputType = type;
        return params;
    };
    // Built on the first call and kept, because the rows must be measured before Show moves
    // anything on the tab.
    if (!m_fileSizeRow) m_fileSizeRow.emplace(lblFormatResolution, lblFormatResolutionValue);
    if (!m_deviceSizeRow) m_deviceSizeRow.emplace(lblDeviceResolution, lblDeviceResolutionValue);
    m_fileSizeRow->Show(forMode(otFile).PictureSizeText());
    NameFileRows(forMode(otFile).IsSoundOnly());
    lblFormatSizeValue->SetCaption(forMode(otFile).SizeText(m_duration));
    m_deviceSizeRow->Show(forMode(otDevice).PictureSizeText());
    lblDeviceSizeValue->SetCaption(forMode(otDevice).SizeText(m_duration));
    const TOutputParams dvd = forMode(otDVD);
    gbDVDSize->SetGaugeMode(m_params.DVDType == 1 ? gmD9 : gmD5);
    gbDVDSize->SetVideoSize(int(dvd.GaugeMegabytes(m_duration)));
    lblCapacity->SetCaption(dvd.CapacityText(m_duration));
    btnCreate->SetEnabled(m_params.CanCreateOutput());
}

void TfraOutput::NameFileRows(bool sound) {
    // The video words are taken from the captions themselves, so they have to be saved before the
    // sound words first replace them. ShowTranslatedTexts clears them after a change of language.
    if (!m_videoRowWords)
        m_videoRowWords = TFileRowWords{lblFormatName->Caption(), lblFormat->Caption()};
    lblFormatName->SetCaption(sound ? Translate(QStringLiteral("INF_SoundFileName"))
                                    : m_videoRowWords->Name);
    lblFormat->SetCaption(sound ? Translate(QStringLiteral("INF_SoundFileFormat"))
                                : m_videoRowWords->Format);
}

void TfraOutput::QualityClick(TObject*) {
    UpdateLabels();
}

void TfraOutput::ProfileSelection(TObject*) {
    // The pane and the list set each other's index: this handler updates the list and
    // cbFormatChange the pane. Comparing first stops them from calling back and forth.
    if (peFormat->HasPane() && cbFormat->ItemIndex() != peFormat->Pane()->ItemIndex())
        cbFormat->SetItemIndex(peFormat->Pane()->ItemIndex());
    peFormat->RefreshText();
    UpdateLabels();
}

void TfraOutput::cbFormatChange(TObject*) {
    TProfilePane* pane = peFormat->Pane();
    if (pane->ItemIndex() != cbFormat->ItemIndex()) pane->SetItemIndex(cbFormat->ItemIndex());
    UpdateLabels();
}

void TfraOutput::DeviceSelection(TObject*) {
    // The sender is not used, so the page also calls this by hand. Format begins with the dot of
    // the file ending, so ".mp4" is shown as "MP4"; with no device selected both labels are
    // emptied.
    const TProfileItem* item = ppDevice->SelectedItem();
    lblDeviceValue->SetCaption(item ? item->name : QString());
    lblDeviceFormatValue->SetCaption(item ? item->Format.mid(1).toUpper() : QString());
    UpdateLabels();
}

void TfraOutput::cbDVDQualityChange(TObject*) {
    Output().DVD->VideoQuality = std::uint8_t(std::max(0, cbDVDQuality->ItemIndex()));
    UpdateLabels();
}

void TfraOutput::DiscTypeClick(TObject*) {
    UpdateLabels();
}

void TfraOutput::ShowFolderSpace() {
    const QString folder = beDVDFolder->Text();
    // The test for empty text is needed because QDir takes an empty path for the current folder,
    // which exists; the free space of that folder would be shown instead.
    lblFolderSpace->SetCaption(QDir(folder).exists() && !folder.isEmpty()
                                   ? m_params.AvailableText(NormalizeFolderPath(folder))
                                   : QString());
}

void TfraOutput::beDVDFolderChange(TObject* sender) {
    FolderShowEnd(sender);
    ShowFolderSpace();
}

void TfraOutput::FolderShowEnd(TObject* sender) {
    auto* box = dynamic_cast<TKQButtonEdit*>(sender);
    if (!box) return;
    box->SetHint(box->Text());
    box->SetSelStart(int(box->Text().size()));
}

void TfraOutput::cbBurnDVDClick(TObject*) {
    cbDVDBurner->SetEnabled(cbBurnDVD->Checked());
}

void TfraOutput::beFormatOutputButtonClick(TObject* sender) {
    auto* box = dynamic_cast<TKQButtonEdit*>(sender);
    if (!box || !Services.SelectFolder) return;
    QString folder = box->Text();
    if (Services.SelectFolder(this, folder)) box->SetText(folder);
}

void TfraOutput::btnTVSHelpClick(TObject*) {
    bool ntsc = rbNtsc->Checked();
    if (!Services.ChooseTVStandard || !Services.ChooseTVStandard(this, ntsc)) return;
    (ntsc ? rbNtsc : rbPal)->SetChecked(true);
    UpdateLabels();
}

void TfraOutput::btnBackClick(TObject*) {
    TCustomForm* main = Application->MainForm();
    if (main && main->HandleAllocated()) SendMessage(main->Handle(), WM_SHOWMAKEPAGE, 0, 0);
}

void TfraOutput::SkinFrameResize(TObject*) {
    if (!pnlShare || !pnlGuide) return;
    // The panel is centred in the space the guide leaves, and the 36 moves it down by 18. With a
    // client height of 700, a guide of 60 and a panel of 500 the top is (700 - 60 - 500 + 36) / 2
    // = 88.
    pnlShare->SetBounds(
        int(Round((ClientWidth() - pnlShare->Width()) / 2.0)),
        int(Round((ClientHeight() - pnlGuide->Height() - pnlShare->Height() + 36) / 2.0)),
        pnlShare->Width(), pnlShare->Height());
}

// ---- the accounts ----

void TfraOutput::cbAccountChange(TObject*) {
    btnDeleteAccount->SetEnabled(!cbAccount->Text().trimmed().isEmpty());
    const int index = cbAccount->ItemIndex();
    const TStringList& passwords = Output().YouTube->AccountPasswords;
    // Passwords are matched to accounts by index, so the list must keep the order of the record's
    // accounts. The text is compared too, because it can differ from the selected item; the
    // password box is then left alone. A shorter password list gives an empty password.
    if (index >= 0 && cbAccount->Items()->Get(index) == cbAccount->Text())
        edtPassword->SetText(index < passwords.Count() ? passwords.Get(index) : QString());
}

void TfraOutput::btnDeleteAccountClick(TObject*) {
    const QString account = cbAccount->Text();
    if (account.trimmed().isEmpty()) return;
    TYouTube& site = *Output().YouTube;
    if (RemoveSavedAccount(site, account)) {
        const int item = cbAccount->Items()->IndexOf(account);
        if (item >= 0) cbAccount->Items()->Delete(item);
    }
    cbAccount->SetText(QString());
    if (cbAccount->Items()->Count() > 0) cbAccount->SetItemIndex(0);
    // Emptied before cbAccountChange runs, since with no account left that call finds no index and
    // would leave the old password standing.
    edtPassword->SetText(QString());
    site.Account.clear();
    site.Password.clear();
    cbAccountChange(cbAccount);
}

// ---- text rules ----

void TfraOutput::HideHint() {
    m_hintTimer->stop();
    m_hintText.clear();
    if (m_hint) m_hint->ReleaseHandle();
}

TKQHintWindow* TfraOutput::Hint() const {
    return m_hint && m_hint->isVisible() ? m_hint.data() : nullptr;
}

void TfraOutput::ShowHint(TObject* box, const QString& text) {
    QRect caret;
    QWidget* editor = nullptr;
    if (auto* memo = dynamic_cast<TMemo*>(box)) {
        // QPlainTextEdit gives cursorRect in the coordinates of its viewport, so the viewport, not
        // the editor, has to do the mapping to the screen.
        editor = memo->Editor()->viewport();
        caret = memo->Editor()->cursorRect();
    } else if (auto* edit = dynamic_cast<TEdit*>(box)) {
        editor = edit->Editor();
        caret = edit->Editor()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    } else {
        return;
    }
    if (!m_hint) m_hint = new TKQHintWindow(nullptr);
    const QPoint at = editor->mapToGlobal(caret.topLeft()) + QPoint(0, kHintBelowCaret);
    TRect rect = m_hint->CalcHintRect(Screen->Width(), text);
    // CalcHintRect is used for its size alone: a rectangle 120 wide shown at x 300 ends at 420.
    rect = TRect{at.x(), at.y(), at.x() + rect.right - rect.left, at.y() + rect.bottom - rect.top};
    m_hintText = text;
    m_hint->ActivateHint(rect, text);
    m_hintTimer->start();
}

void TfraOutput::NameChange(TObject* sender) {
    auto* edit = dynamic_cast<TEdit*>(sender);
    if (!edit) return;
    // Pasted text does not pass through NameKeyPress key by key, so the whole text is stripped
    // here too. Comparing first ends the recursion: setting the text may raise this event again,
    // and by then nothing is left to strip.
    const QString kept = StripFileNameChars(edit->Text());
    if (kept != edit->Text()) SetTextKeepingCaret(edit, kept);
}

void TfraOutput::NameKeyPress(TObject* sender, char16_t& key) {
    HideHint();
    if (!IsFileNameBadChar(key)) return;
    key = 0;
    ShowHint(sender, InvalidFileCharHint(Translate(QStringLiteral("INF_InvalidFileChar"))));
}

void TfraOutput::NameExit(TObject* sender) {
    auto* edit = dynamic_cast<TEdit*>(sender);
    if (edit && edit->Text().trimmed().isEmpty()) edit->SetText(ProjectName());
}

void TfraOutput::SiteTextChange(TObject* sender) {
    if (sender == meoDescription) {
        const QString text = meoDescription->Text();
        // Brackets go first so that they do not use up the limit. The limit counts UTF-8 bytes,
        // not characters: an "é" takes two.
        const QString kept = CutToUtf8Bytes(StripAngleBrackets(text), kDescriptionBytes);
        if (kept != text) SetTextKeepingCaret(meoDescription, kept);
        return;
    }
    auto* edit = dynamic_cast<TEdit*>(sender);
    if (!edit) return;
    QString kept = StripAngleBrackets(edit->Text());
    if (edit == edtTitle) kept = CutToUtf8Bytes(kept, kTitleBytes);
    if (kept != edit->Text()) SetTextKeepingCaret(edit, kept);
}

void TfraOutput::SiteTextKeyPress(TObject* sender, char16_t& key) {
    HideHint();
    if (key != u'<' && key != u'>') return;
    const QString character = QString(QChar(key));
    key = 0;
    ShowHint(sender, FormatLangText(QStringLiteral("INF_InvalidY2BChar"), {character}));
}

namespace {

// A character that prints is shown as itself, one that does not is named in words.
QString InvalidDVDCharHint(char16_t character) {
    const QString name = UnprintableCharacterKey(character);
    if (name.isEmpty())
        return FormatLangText(QStringLiteral("INF_InvalidDVDChar"), {QString(QChar(character))});
    return FormatLangText(QStringLiteral("INF_InvalidDVDKey"), {Translate(name)});
}

}  // namespace

void TfraOutput::edtDVDLabelKeyDown(TObject*, WORD& key, TShiftState shift) {
    // Pasting is refused: Ctrl+V and Shift+Insert never reach the box.
    if ((key == 'V' && (shift & ssCtrl)) || (key == VK_INSERT && (shift & ssShift))) key = 0;
}

void TfraOutput::edtDVDLabelKeyPress(TObject*, char16_t& key) {
    HideHint();
    // The rule is told about a selection because typing replaces the selected text, so a full
    // label can still take a key then.
    const TDVDLabelKey rule =
        DVDLabelKey(key, int(edtDVDLabel->Text().size()), edtDVDLabel->SelLength() > 0);
    if (rule == TDVDLabelKey::Accept) return;
    const char16_t refused = key;
    key = 0;
    ShowHint(edtDVDLabel, rule == TDVDLabelKey::TooLong
                              ? Translate(QStringLiteral("INF_MaxDVDLabel"))
                              : InvalidDVDCharHint(refused));
}

void TfraOutput::edtDVDLabelExit(TObject*) {
    if (edtDVDLabel->Text().trimmed().isEmpty()) edtDVDLabel->SetText(QStringLiteral(" "));
}

// ---- the output ----

QString TfraOutput::GetOutputFileName() const {
    // The active tab decides. An upload and a DVD get their path from the record, a file or device
    // from the boxes as they stand. The name is joined straight to the folder, and "Trip" with a
    // profile of ".mp4" ends in "Trip.mp4"; without a profile there is no ending.
    const TOutput& output = Output();
    const int type = pcOutput->ActivePageIndex();
    if (type == otYouTube) return output.YouTube->GetTempOutputFile();
    if (type == otDVD) return output.DVD->GetOutputFile();
    const bool device = type == otDevice;
    const TProfileItem* profile =
        device ? ppDevice->SelectedItem()
               : (peFormat->HasPane() ? peFormat->Pane()->SelectedItem() : nullptr);
    const QString folder = (device ? beDeviceOutput : beFormatOutput)->Text();
    const QString name = (device ? edtDeviceName : edtFormatName)->Text();
    return NormalizeFolderPath(folder) + name + (profile ? profile->Format : QString());
}

bool TfraOutput::Warn(const QString& text, TWinControl* focus) {
    ShowAppMessageBox(Handle(), text, MB_ICONWARNING);
    if (focus && focus->CanFocus()) focus->SetFocus();
    // The answer is false in every case, so that a check can warn and refuse in one return
    // statement.
    return false;
}

bool TfraOutput::CheckFolder(TKQButtonEdit* box) {
    const QString folder = box->Text();
    if (folder.isEmpty() || !QDir(folder).exists())
        return Warn(Translate(QStringLiteral("INF_FolderNoExists")), box);
    if (IsFolderReadOnly(folder)) return Warn(Translate(QStringLiteral("INF_FolderReadOnly")), box);
    return true;
}

bool TfraOutput::CheckNotProjectFile(const QString& file, TWinControl* focus) {
    // Writing the output over a file the project reads from would destroy its own source. An empty
    // answer means that the file is not one of them.
    const QString input = m_project ? m_project->InputFileAt(file) : QString();
    if (input.isEmpty()) return true;
    return Warn(FormatLangText(QStringLiteral("INF_OutputIsProjectFile"), {file, input}), focus);
}

bool TfraOutput::CheckOutputFile(const QString& file, TKQEdit* name) {
    // The order spares the user a useless question: a project file is refused before asking to
    // overwrite, and a missing file needs no question. The lock is tested after a yes, and the
    // file itself is left in place.
    if (!CheckNotProjectFile(file, name)) return false;
    if (!QFileInfo::exists(file)) return true;
    if (ShowAppMessageBox(Handle(), FormatLangText(QStringLiteral("INF_FileExists"), {file}),
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
        if (name->CanFocus()) name->SetFocus();
        return false;
    }
    if (IsFileLocked(file))
        return Warn(FormatLangText(QStringLiteral("INF_FileInUse"), {file}), name);
    return true;
}

bool TfraOutput::CheckOutput() {
    switch (pcOutput->ActivePageIndex()) {
        case otYouTube: {
            if (cbCategory->Text().trimmed().isEmpty())
                return Warn(Translate(QStringLiteral("INF_NotGetCategory")), cbCategory);
            if (edtTags->Text().trimmed().size() == 1)
                return Warn(Translate(QStringLiteral("INF_YouTubeTagsTooShort")), edtTags);
            if (!Services.Connected(*Output().YouTube))
                return Warn(Translate(QStringLiteral("INF_NetworkNotConnected")), nullptr);
            const QString temp = Output().YouTube->GetTempOutputFile();
            if (QFileInfo::exists(temp) && (IsFileLocked(temp) || !QFile::remove(temp)))
                return Warn(FormatLangText(QStringLiteral("INF_FileInUse"), {temp}), nullptr);
            return true;
        }
        case otDVD:
            // The DVD's MPEG file is written into the folder, then deleted.
            return CheckFolder(beDVDFolder) &&
                   CheckNotProjectFile(GetOutputFileName(), beDVDFolder);
        case otDevice:
            return CheckFolder(beDeviceOutput) &&
                   CheckOutputFile(GetOutputFileName(), edtDeviceName);
        default:
            return CheckFolder(beFormatOutput) &&
                   CheckOutputFile(GetOutputFileName(), edtFormatName);
    }
}

bool TfraOutput::CheckFreeSpace(const QString& outputFile, double duration) {
    const TSpaceCheck check = m_params.CheckSpace(outputFile, duration);
    if (check.Enough) return true;
    ShowAppMessageBox(Handle(), m_params.SpaceWarning(check), MB_ICONWARNING);
    switch (m_params.OutputType) {
        case otFile:
            beFormatOutput->SetFocus();
            return false;
        case otDevice:
            beDeviceOutput->SetFocus();
            return false;
        case otDVD:
            beDVDFolder->SetFocus();
            return false;
        default:
            break;
    }
    // An upload has no folder box to go back to, so the settings are offered instead. The path is
    // then asked for again, as it may be a new one. This repeats until the space is enough or the
    // settings return false.
    if (!Services.ShowSettings || !Services.ShowSettings()) return false;
    return CheckFreeSpace(Output().YouTube->GetTempOutputFile(), duration);
}

void TfraOutput::StoreLogin(TObject*) {
    if (StoreVerifiedAccount(*Output().YouTube, cbAccount->Text(), edtPassword->Text()))
        cbAccount->Items()->Insert(0, cbAccount->Text());
    m_loginAnswered = true;
    m_loginSucceeded = true;
    EndLoginWait();
}

void TfraOutput::LoginFailed(TObject*) {
    TYouTube& site = *Output().YouTube;
    site.Account.clear();
    site.Password.clear();
    m_loginAnswered = true;
    m_loginSucceeded = false;
    tsYouTube->SetEnabled(true);
    lblLogin->SetVisible(false);
    EndLoginWait();
}

void TfraOutput::LoginEnded(TObject*) {
    // m_loginSucceeded is left as it is: a finish after StoreLogin keeps the success, and a cancel
    // with no login keeps the false set by CheckUpload.
    m_loginAnswered = true;
    EndLoginWait();
}

void TfraOutput::EndLoginWait() {
    // The pointer is null when the answer comes during StartLogin, before the loop exists;
    // CheckUpload then sees m_loginAnswered and does not wait.
    if (m_loginLoop) m_loginLoop->quit();
}

bool TfraOutput::CheckUpload(double duration) {
    if (duration > kLongestUpload)
        return Warn(Translate(QStringLiteral("INF_UploadToLong")), nullptr);
    TYouTube& site = *Output().YouTube;
    std::unique_ptr<TSendoraerEx> uploader = Services.MakeUploader(site);
    lblLogin->SetVisible(true);
    tsYouTube->SetEnabled(false);
    m_loginAnswered = false;
    m_loginSucceeded = false;
    uploader->OnLogin = TNotifyEvent(this, &TfraOutput::StoreLogin);
    uploader->OnFailed = TNotifyEvent(this, &TfraOutput::LoginFailed);
    uploader->OnFinished = TNotifyEvent(this, &TfraOutput::LoginEnded);
    uploader->OnCanceled = TNotifyEvent(this, &TfraOutput::LoginEnded);
    uploader->SetAccount(site.Account, site.Password);
    uploader->StartLogin();
    const QPointer<TfraOutput> alive(this);
    if (!m_loginAnswered) {
        QEventLoop loop;
        // The time limit ends the wait with m_loginSucceeded still false, which is reported as a
        // failed login. The loop is the timer's context, so a timeout due after the loop is gone
        // does nothing.
        QTimer::singleShot(kLoginWaitMs, &loop, &QEventLoop::quit);
        m_loginLoop = &loop;
        loop.exec();
        // The loop goes on handling events, and the page can be destroyed in one of them. From
        // here its members may be touched only if the pointer still holds.
        if (!alive) return false;
        m_loginLoop = nullptr;
    }
    uploader.reset();
    if (m_destroying) return false;
    tsYouTube->SetEnabled(true);
    lblLogin->SetVisible(false);
    if (m_loginSucceeded) return true;
    ShowAppMessageBox(Handle(), Translate(QStringLiteral("INF_LoginFailed")), MB_ICONWARNING);
    return false;
}

void TfraOutput::btnCreateClick(TObject*) {
    const TStallScope stall("start export");
    if (btnCreate->Tag() == 1) return;
    WriteLog(QStringLiteral("uOutput -> Start Button Click, Do Convert..."), llInfo);
    // The start can run dialogs for a long time, in which the page may be destroyed; afterwards
    // its members are used only if this pointer still holds.
    const QPointer<TfraOutput> alive(this);
    TCreateBusy busy(btnCreate);
    HideHint();
    if (!CheckOutput()) return;
    // Saved after the checks, so a start they refuse does not save the tab, and before
    // StartOutput, which reads the disc settings and the account from the records.
    SaveMode(pcOutput->ActivePageIndex());
    Output().SaveAll();
    StartOutput();
    if (alive) UpdateLabels();
}

void TfraOutput::StartOutput() {
    UpdateLabels();
    if (!m_params.FillEncParams()) return;
    if (!m_project) return;
    const TRenderSizeRestore restore(m_project);
    const QString outputFile = GetOutputFileName();
    const double duration = m_duration;
    const int type = m_params.OutputType;
    // Made before the space check because the clean-up, which has to come first, needs the
    // settings.
    const TExportSettings settings = OutputSettings(outputFile, duration);
    // What killed runs left goes before the space check, so that it takes no room.
    NameDVDsWithoutImage(RemoveWhatKilledRunsLeft(settings));
    if (!CheckFreeSpace(QFileInfo(outputFile).absoluteFilePath(), duration)) return;
    if (type == otYouTube && !CheckUpload(duration)) return;
    if (type == otDVD)
        WriteLog(QStringLiteral("Output -> DVD size(bytes - 1000 based): ") +
                     QString::number(settings.RequiredSize),
                 llInfo);
    TExportJob job(settings, ConvertServices().DVDHelperFactory);
    if (type == otDVD && settings.Burn && m_hasBurner && !job.CheckDisc()) return;
    const QString deviceName =
        ppDevice->SelectedItem() ? ppDevice->SelectedItem()->name : QString();
    // Sent after the last check that can refuse, so starts that were turned down are not reported.
    SendUsageEvent(ModeUsageEvent(type, deviceName));
    SendUsageEvent(LengthUsageEvent(duration));
    WriteLog(QStringLiteral("Start convert...Output file name: ") + outputFile, llInfo);
    // A project without a timeline skips the preparation, and HasVideo() answers for the job as it
    // stands. The answer goes into the record before RunConvert, which is given that record.
    if (const ComPtr<ITimeline> timeline = m_project->GetTimeline())
        job.Prepare(timeline.Get(), m_params.RenderSize());
    Output().HasVideo = job.HasVideo();
    // The job lives in this function, so RunConvert must be done with the pointer when it returns.
    // As restore was declared before the job, the render size is set back after the job is gone.
    Services.RunConvert(&job, &Output());
}

TExportSettings TfraOutput::OutputSettings(const QString& outputFile, double duration) const {
    const int type = m_params.OutputType;
    TExportSettings settings;
    settings.OutputType = type;
    settings.EncParams = m_params.EncParams;
    settings.OutputFile = outputFile;
    settings.Duration = duration;
    // Site is borrowed: the record keeps ownership and must outlive the settings.
    settings.Site = Output().YouTube.get();
    if (type != otDVD) return settings;
    const TDVD& dvd = *Output().DVD;
    const QString folder = NormalizeFolderPath(dvd.DVDFolder);
    const QString image = QLatin1String(kDVDImageExtension);
    // A name is taken by anything of that name, a dangling link too.
    const auto inUse = [](const QString& path) {
        const QFileInfo info(path);
        // exists() follows a link and is false when the target is missing, so the link itself is
        // tested too.
        return info.exists() || info.isSymLink();
    };
    // The folder and its image share one name, so a candidate needs both to be free: with no
    // folder "Trip" but an image of that name present, "Trip" is refused. The volume label stays
    // as it is in the record, while the folder and the image take the name found here.
    const QString name =
        DVDOutputName(dvd.DVDLabel, QDateTime::currentDateTime(), [&](const QString& candidate) {
            return inUse(folder + candidate) || inUse(folder + candidate + image);
        });
    settings.TVStandard = dvd.TVStandard;
    settings.DiscFolder = folder + name;
    settings.VolumeLabel = dvd.DVDLabel;
    settings.ImageFile = folder + name + image;
    settings.RequiredSize = m_params.EstimateDVDSize(duration);
    settings.CreateImage = dvd.CreateISO;
    settings.Burn = dvd.BurnToDVD;
    return settings;
}

// A DVD folder a killed run left without its image is not left beside the new one unsaid.
void TfraOutput::NameDVDsWithoutImage(const QStringList& folders) {
    if (folders.isEmpty()) return;
    WriteLog(QStringLiteral("DVD folders left without their image: ") + folders.join(u' '),
             llWarning);
    ShowAppMessageBox(
        Handle(), Translate(QStringLiteral("INF_DVDWithoutImage")) + u'\n' + folders.join(u'\n'),
        MB_ICONINFORMATION);
}
