// TfraOutput: the output page, the third of the main window's pages. The user picks how the open
// project is published (a video file, an upload to the video site, a DVD, a file for a mobile
// device), fills in that mode's settings, sees the size estimate and, for DVD, the disc gauge,
// and presses Create: the page checks the settings, saves them, fills the encoder parameters,
// runs the space and account checks and hands the project and the settings, as an export job
// (TExportJob), to the progress window (RunConvertDialog).
//
// The sizes, bit rates, labels, gauge megabytes and capacity text all come from the page's
// TOutputParams, which it keeps set to what the page shows. The settings live in the
// application's output records (TOutput and its four records). The main window calls InitFrame
// (once, while the page is made), SetProject each time the page is shown and SaveSettings each
// time it is left. Main thread only.
//
// What the page reaches outside itself (folder choice, the settings dialog, the TV-standard
// dialog, the uploader, the progress window) goes through TOutputPageServices, which the program
// fills and tests replace.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/OperBase.h"
#include "kqcontrols/KQBaseFrame.h"
#include "output/OutputParams.h"
#include "output/ui/OutputPageRules.h"

class TGaugeBar;
class TJQProfileEdit;
class TKQButton;
class TKQButtonEdit;
class TKQCheckBox;
class TKQComboBox;
class TKQEdit;
class TKQHintWindow;
class TKQLabel;
class TKQMemo;
class TKQPageControl;
class TKQPanel;
class TKQRadioButton;
class TKQSkinButton;
class TKQSkinImage;
class TKQTabSheet;
class TKQProj;
class TControl;
class TExportJob;
struct TExportSettings;
class TProfilePane;
class TProfilePaneEx;
class TSendoraerEx;
class TWinControl;
class TYouTubeCategories;
class TEdit;

struct TOutputPageServices {
    // Lets the user choose a writable folder, starting at `folder`; true with the choice.
    std::function<bool(TWinControl* owner, QString& folder)> SelectFolder;
    // Runs the settings dialog (where the temporary folder is chosen); true on OK.
    std::function<bool()> ShowSettings;
    // Runs the TV-standard dialog; true on OK with `ntsc` the answer.
    std::function<bool(TWinControl* owner, bool& ntsc)> ChooseTVStandard;
    // Whether the video site can be reached: a loopback service host counts as reached, else
    // IsInternetConnected.
    std::function<bool(const TYouTube& site)> Connected;
    // The uploader that verifies an account.
    std::function<std::unique_ptr<TSendoraerEx>(const TYouTube& site)> MakeUploader;
    // Runs one output's export job under the progress window.
    std::function<bool(TExportJob* job, TOutput* output)> RunConvert;
};

// The page's services by default: the uploader of the site, RunConvertDialog, the TV-standard
// dialog, the connectivity rule; the folder and settings choices are the main window's, which
// the program fills in.
TOutputPageServices DefaultOutputPageServices();
// Whether the video site can be reached (see TOutputPageServices::Connected).
bool IsSiteReachable(const TYouTube& site);

// A tab's resolution row, its caption and its value: hidden for a sound file, when the controls
// below it move up into its place; shown again, they are back in the places they had when the
// row was made (the form file's).
class TPictureSizeRow {
public:
    TPictureSizeRow(TKQLabel* caption, TKQLabel* value);
    // Shows the picture size in the row, or hides the row for an empty one.
    void Show(const QString& size);

private:
    TKQLabel* m_caption;
    TKQLabel* m_value;
    int m_step = 0;  // from the row's top to the top of the next row down
    std::vector<std::pair<TControl*, int>> m_below;
};

class TfraOutput : public TfraBase {
    Q_OBJECT
public:
    // How long the balloon hint shows, and how far below the caret.
    static constexpr int kHintShowMs = 3000;
    static constexpr int kHintBelowCaret = 21;
    // How often at most the categories reload.
    static constexpr int kReflashMs = 750;
    // How long an account check waits at most for the site's answer.
    static constexpr int kLoginWaitMs = 120000;
    // imgSign's distance right of the chosen mode button.
    static constexpr int kSignGap = 21;

    explicit TfraOutput(TComponent* owner);
    ~TfraOutput() override;

    // ---- called by the main window ----
    void InitFrame() override;
    void SetProject(TKQProj* project);
    void SaveSettings();

    TOutputPageServices Services;

    // ---- the page's own steps ----
    TOutputParams& Params() { return m_params; }
    double Duration() const { return m_duration; }
    bool HasBurner() const { return m_hasBurner; }
    // The output file of the shown mode.
    QString GetOutputFileName() const;
    // The checks before an output; the first failure warns, focuses its control and answers
    // false.
    bool CheckOutput();
    bool CheckFreeSpace(const QString& outputFile, double duration);
    bool CheckUpload(double duration);
    // Stores the shown choices in TOutputParams and refreshes the labels, the gauge and
    // btnCreate.
    void UpdateLabels();
    void LoadCategories();
    void RefreshDrives();
    // The shown balloon hint (null when none shows).
    TKQHintWindow* Hint() const;
    QString HintText() const { return m_hintText; }
    void HideHint();
    // Whether an account check is waiting for the site.
    bool CheckingAccount() const { return m_loginLoop != nullptr; }

    // ---- the handlers the form file names ----
    void SkinFrameResize(TObject* sender);
    void btnFormatClick(TObject* sender);
    void btnBackClick(TObject* sender);
    void btnCreateClick(TObject* sender);
    void QualityClick(TObject* sender);
    void cbFormatChange(TObject* sender);
    void cbDVDQualityChange(TObject* sender);
    void DiscTypeClick(TObject* sender);
    void beDVDFolderChange(TObject* sender);
    // A folder field (OnChange, OnExit) shows its path's end, the folder's own name, whenever it
    // is not being edited, and the whole path as its hint.
    void FolderShowEnd(TObject* sender);
    void cbBurnDVDClick(TObject* sender);
    void beFormatOutputButtonClick(TObject* sender);
    void btnTVSHelpClick(TObject* sender);
    void btnReflashClick(TObject* sender);
    void btnReflashDriverClick(TObject* sender);
    void cbAccountChange(TObject* sender);
    void btnDeleteAccountClick(TObject* sender);
    void NameChange(TObject* sender);
    void NameKeyPress(TObject* sender, char16_t& key);
    void NameExit(TObject* sender);
    void SiteTextChange(TObject* sender);
    void SiteTextKeyPress(TObject* sender, char16_t& key);
    void edtDVDLabelKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void edtDVDLabelKeyPress(TObject* sender, char16_t& key);
    void edtDVDLabelExit(TObject* sender);

    TKQPanel* pnlGuide = nullptr;
    TKQButton* btnBack = nullptr;
    TKQButton* btnCreate = nullptr;
    TKQPanel* pnlShare = nullptr;
    TKQSkinImage* imgSign = nullptr;
    TKQSkinButton* btnFormat = nullptr;
    TKQSkinButton* btnOnline = nullptr;
    TKQSkinButton* btnDVD = nullptr;
    TKQSkinButton* btnDevice = nullptr;
    TKQPageControl* pcOutput = nullptr;
    TKQTabSheet* tsFormat = nullptr;
    TKQTabSheet* tsYouTube = nullptr;
    TKQTabSheet* tsDvD = nullptr;
    TKQTabSheet* tsDevice = nullptr;
    // Local Files.
    TKQLabel* lblFormatName = nullptr;
    TKQEdit* edtFormatName = nullptr;
    TKQLabel* lblFormat = nullptr;
    TKQComboBox* cbFormat = nullptr;
    TJQProfileEdit* peFormat = nullptr;
    TProfilePane* ProfilePaneF = nullptr;
    TKQLabel* lblFormatQuality = nullptr;
    TKQRadioButton* rbFormatHD = nullptr;
    TKQRadioButton* rbFormatStd = nullptr;
    TKQLabel* lblFormatResolution = nullptr;
    TKQLabel* lblFormatResolutionValue = nullptr;
    TKQLabel* lblFormatSize = nullptr;
    TKQLabel* lblFormatSizeValue = nullptr;
    TKQLabel* lblFormatDuration = nullptr;
    TKQLabel* lblFormatDurationValue = nullptr;
    TKQLabel* lblFormatOutput = nullptr;
    TKQButtonEdit* beFormatOutput = nullptr;
    // The video site.
    TKQLabel* lblAccount = nullptr;
    TKQComboBox* cbAccount = nullptr;
    TKQSkinButton* btnDeleteAccount = nullptr;
    TKQLabel* lblPassword = nullptr;
    TKQEdit* edtPassword = nullptr;
    TKQLabel* lblCategory = nullptr;
    TKQComboBox* cbCategory = nullptr;
    TKQSkinButton* btnReflash = nullptr;
    TKQLabel* lblTitle = nullptr;
    TKQEdit* edtTitle = nullptr;
    TKQLabel* lblDescription = nullptr;
    TKQMemo* meoDescription = nullptr;
    TKQLabel* lblTags = nullptr;
    TKQEdit* edtTags = nullptr;
    TKQLabel* lblYouTubeQuality = nullptr;
    TKQRadioButton* rbYouTubeHD = nullptr;
    TKQRadioButton* rbYouTubeStd = nullptr;
    TKQCheckBox* cbPrivate = nullptr;
    TKQLabel* lblLogin = nullptr;
    // DVD.
    TKQLabel* lblDVDLabel = nullptr;
    TKQEdit* edtDVDLabel = nullptr;
    TKQLabel* lblTVStandard = nullptr;
    TKQRadioButton* rbNtsc = nullptr;
    TKQRadioButton* rbPal = nullptr;
    TKQButton* btnTVSHelp = nullptr;
    TKQLabel* lblDVDQuality = nullptr;
    TKQComboBox* cbDVDQuality = nullptr;
    TKQLabel* lblDiscType = nullptr;
    TKQRadioButton* rbD5 = nullptr;
    TKQRadioButton* rbD9 = nullptr;
    TGaugeBar* gbDVDSize = nullptr;
    TKQLabel* lblCapacity = nullptr;
    TKQLabel* lblDVDFolder = nullptr;
    TKQButtonEdit* beDVDFolder = nullptr;
    TKQLabel* lblFolderSpace = nullptr;
    TKQCheckBox* cbBurnDVD = nullptr;
    TKQComboBox* cbDVDBurner = nullptr;
    TKQSkinButton* btnReflashDriver = nullptr;
    TKQCheckBox* cbCreateIso = nullptr;
    // Mobile Device.
    TProfilePaneEx* ppDevice = nullptr;
    TKQLabel* lblDevice = nullptr;
    TKQLabel* lblDeviceValue = nullptr;
    TKQLabel* lblDeviceFormat = nullptr;
    TKQLabel* lblDeviceFormatValue = nullptr;
    TKQLabel* lblDeviceName = nullptr;
    TKQEdit* edtDeviceName = nullptr;
    TKQLabel* lblDeviceQuality = nullptr;
    TKQRadioButton* rbDeviceHD = nullptr;
    TKQRadioButton* rbDeviceStd = nullptr;
    TKQLabel* lblDeviceResolution = nullptr;
    TKQLabel* lblDeviceResolutionValue = nullptr;
    TKQLabel* lblDeviceSize = nullptr;
    TKQLabel* lblDeviceSizeValue = nullptr;
    TKQLabel* lblDeviceDuration = nullptr;
    TKQLabel* lblDeviceDurationValue = nullptr;
    TKQLabel* lblDeviceOutput = nullptr;
    TKQButtonEdit* beDeviceOutput = nullptr;

protected:
    void CreateWnd() override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_LANGUAGECHANGED, mfWindow, WMLanguageChanged)
    END_MESSAGE_MAP(TfraBase)

private:
    void WMLanguageChanged(TMessage& message);
    void FollowLanguage();
    void ShowTranslatedTexts();
    // Runs a translation of the page, keeping the choice of the translated list.
    template <class Translation>
    void KeepingListChoice(Translation translate);
    void LoadFormatProfiles();
    // The format list: the Local Files profiles' names, the chosen one kept.
    void FillFormatList();
    void LoadDeviceProfiles();
    void LoadSiteSettings();
    void LoadDVDSettings();
    void ProfileSelection(TObject* sender);
    void DeviceSelection(TObject* sender);
    void CategoriesLoaded(TObject* sender);
    void SaveFormat();
    void SaveDevice();
    // The text of "INF_VideoName"; the name that stands for the open project (its file's name,
    // or that text); the name a tab's name box saves.
    QString DefaultVideoName() const;
    QString ProjectName() const;
    QString SavedName(const TKQEdit* name) const;
    void SaveSite();
    void SaveDVD(bool setDrive);
    void SaveMode(int outputType);
    // Runs the output (after the checks and the saving); the render size is restored whatever
    // happens.
    void StartOutput();
    // What the job of this output makes: the mode's output file and the page's parameters; for a
    // DVD the folder and image named by the label in the DVD folder.
    TExportSettings OutputSettings(const QString& outputFile, double duration) const;
    // Tells of the DVD folders that a killed run left without their image.
    void NameDVDsWithoutImage(const QStringList& folders);
    bool CheckFolder(TKQButtonEdit* folder);
    bool CheckOutputFile(const QString& file, TKQEdit* name);
    // False, with a warning naming both, when writing `file` would write over the project's own
    // file or one it reads (a photo, a video, the music); the focus goes to `focus`.
    bool CheckNotProjectFile(const QString& file, TWinControl* focus);
    bool Warn(const QString& text, TWinControl* focus);
    void ShowHint(TObject* box, const QString& text);
    void ShowFolderSpace();
    // The Local Files rows that name the output (lblFormatName, lblFormat): a video's words, as
    // the language gives the form, or a sound file's for a profile without a picture.
    void NameFileRows(bool sound);
    void StoreLogin(TObject* sender);
    void LoginFailed(TObject* sender);
    void LoginEnded(TObject* sender);
    void EndLoginWait();
    TOutput& Output() const;

    TKQProj* m_project = nullptr;
    TOutputParams m_params;
    // Made at the first UpdateLabels, while the rows stand where the form file puts them.
    std::optional<TPictureSizeRow> m_fileSizeRow;
    std::optional<TPictureSizeRow> m_deviceSizeRow;
    // The two rows' video words, taken from the translated form at the first NameFileRows after
    // each translation of the page.
    struct TFileRowWords {
        QString Name;
        QString Format;
    };
    std::optional<TFileRowWords> m_videoRowWords;
    std::unique_ptr<TYouTubeCategories> m_categories;
    QString m_categoryText;
    double m_duration = 0.0;
    bool m_hasBurner = false;
    // The texts the page filled in (the default video name and disc label), in the language it
    // filled them in.
    TOutputTexts m_filledTexts;
    TRepeatGuard m_reflash{std::chrono::milliseconds(kReflashMs)};
    QPointer<TKQHintWindow> m_hint;
    QString m_hintText;
    std::unique_ptr<class QTimer> m_hintTimer;
    // The account check's wait (null when none runs) and how it ended.
    class QEventLoop* m_loginLoop = nullptr;
    bool m_loginAnswered = false;
    bool m_loginSucceeded = false;
    bool m_destroying = false;
};

// Makes TfraOutput and the controls its form file uses known to form files.
void RegisterOutputFrame();
