/*
 * Builds, changes and tears down the program-wide state. The constructor reads the settings,
 * selects the language and settles which skin folder to use; InitDataFolders then creates the
 * objects that live under the data folder and opens the logs; Shutdown saves and releases them.
 * AppConfig is the state most steps share: language, product number, window state and recent
 * projects are read from it and written back. ApplyLanguage repeats the language and skin steps
 * and notifies the registered windows in between.
 */
#include "core/App.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <exception>
#include <vector>

#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "core/PrivateProfile.h"
#include "core/ProjectMgr.h"
#include "core/RegistryValues.h"
#include "core/StallWatch.h"
#include "core/StartupTrace.h"
#include "core/SysConfigs.h"
#include "core/ZEBCustomizationClient.h"
#include "core/ZEBProductClient.h"
#include "journa/Journa.h"
#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Dispatcher.h"
#include "vcl/Menus.h"
#include "vcl/Strings.h"
#include "win/filecontents.h"

TApp* App = nullptr;

namespace {

constexpr char kProductSection[] = "Product";
constexpr char kProjectsSection[] = "Projects";
constexpr int kMaxRecentProjects = 5;
constexpr int kLogFiles = 10;
// The trace log rotates past this size through as many files as the run logs.
constexpr std::int32_t kMaxTraceLogBytes = 1000 * 1000;
constexpr char kDefaultTempFolder[] = "Temp/";

// The result points into the string's own buffer, so it is valid while the QString lives
// unchanged.
const char16_t* Wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString SkinFolderOf(const QString& root) {
    return root + QStringLiteral("Skin/");
}

// The regular files of a folder (no sub-folders), in byte order of their names.
QStringList FilesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

bool SameFile(const QFileInfo& source, const QFileInfo& target) {
    return target.exists() && source.size() == target.size() &&
           source.lastModified() == target.lastModified();
}

// Copies `source` over `target` (through a replacement, keeping the source's time so that an
// unchanged file is not copied again).
bool CopyOver(const QString& source, const QString& target) {
    std::string bytes;
    if (win::ReadFileContents(QFile::encodeName(source).toStdString(), std::size_t(1) << 30,
                              bytes) != 0)
        return false;
    if (win::ReplaceFileContents(QFile::encodeName(target).toStdString(), bytes) != 0) return false;
    QFile copy(target);
    // ReadWrite keeps the contents just written, where WriteOnly by itself would truncate them. If
    // the time cannot be set the copy still counts as done; SameFile then sees another time and it
    // is copied again.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

// The per-user skin root, for a language with skin images of its own.
QString PerUserSkinRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quellary/");
}

// Failure callback of SaveOptionRecords. The log line comes first, so the cause is recorded even
// if ApplicationHandleException throws. That exception is swallowed because Shutdown is noexcept:
// one escaping through SaveRecords would end the program.
void HandleSaveFailure(const std::exception_ptr& error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        message = QString::fromUtf8(failure.what());
    } catch (...) {
        message = QStringLiteral("unknown failure");
    }
    WriteLog(QStringLiteral("Saving the option records failed: ") + message, llError);
    try {
        ApplicationHandleException(nullptr, error);
    } catch (...) {
    }
}

}  // namespace

QString ShortVersionOf(const QString& version) {
    const qsizetype dot = version.lastIndexOf(QLatin1Char('.'), version.size() - 2);
    return dot < 0 ? version : version.left(dot);
}

// Returns whether anything changed, which lets TidyIniFile skip the write. "a=1", "[B]" becomes
// "a=1", "", "[B]"; a header on the very first line gets no blank line above it.
bool TidyIniLines(QStringList& lines) {
    bool changed = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && !lines[i - 1].trimmed().isEmpty()) {
            lines.insert(i, QString());
            changed = true;
            ++i;
        }
    }
    // Runs backwards so that a removal shifts just the lines already looked at. The upper line
    // must be truly empty, while the lower one may hold spaces.
    for (qsizetype i = lines.size() - 1; i >= 1; --i) {
        if (lines[i].trimmed().isEmpty() && lines[i - 1].isEmpty()) {
            lines.removeAt(i);
            changed = true;
        }
    }
    return changed;
}

// The order matters: ExePath gives ProgramFolder, which locates the settings; GetShortVersion
// reads FileVersion; languages are loaded before one is selected. CopyLanguageSkin looks at the
// selected language and sets m_skinFolder, which InitSkin hands to the engine.
TApp::TApp(const QString& exePath) {
    ExePath = QFileInfo(exePath.isEmpty() ? QCoreApplication::applicationFilePath() : exePath)
                  .absoluteFilePath();
    ProgramFolder = WideIncludeTrailingBackslash(QFileInfo(ExePath).absolutePath());
    AppConfig.Init(ProgramIniPath(), QStringLiteral("System"),
                   ProgramFolder + QStringLiteral("Quellary.ini"));
    TidyIniFile();
    DefaultConfig = AppConfig;
    FileVersion = GetFileVersionText(ExePath);
    ShortVersion = GetShortVersion();
    DefInstallLang = AppConfig.ReadString(QStringLiteral("System"),
                                          QStringLiteral("DefInstallLang"), QStringLiteral("ENG"));
    ProductName =
        AppConfig.ReadString(QLatin1String(kProductSection), QStringLiteral("ProductName"),
                             QStringLiteral("Corvanta Quellary"));
    LoadLanguages(ProgramFolder + QStringLiteral("Languages/*.xml"));
    SelectLanguage(GetDefLanguage());
    CopyLanguageSkin();
    InitSkin();
    MarkStartup("skin read");
}

TApp::~TApp() {
    Shutdown();
}

// The temp folder is found through PathMgr, the records belong to LiveUpdate and Output, and
// Output was built on PathMgr, so PathMgr is released after them. The log closes last so that
// earlier failures can still be written. The destructor calls this too; a second run finds null
// pointers and m_recordsSaved set.
void TApp::Shutdown() noexcept {
    try {
        EmptyTempFolder();
    } catch (...) {
        WriteLog(QStringLiteral("Emptying the temp folder failed"), llError);
    }
    SaveRecords();
    delete SavedProjectsMgr;
    SavedProjectsMgr = nullptr;
    Output.reset();
    LiveUpdate.reset();
    PathMgr.reset();
    AppConfig.Flush();
    delete ResourceLib;
    ResourceLib = nullptr;
    if (LogHandle != 0) {
        // WriteLog gives up on a zero handle, so the shared handle is cleared before its log is
        // destroyed.
        SetLogHandle(0);
        LogFileDestroy(LogHandle);
        LogHandle = 0;
    }
}

// Needs the ProductName read by the constructor. PathMgr comes before the project manager, Output
// and the log, which all draw on it. ResourceLib and SavedProjectsMgr are plain owning pointers,
// so call this once per Shutdown.
void TApp::InitDataFolders() {
    DataFolder = NormalizeFolderPath(GetDocumentsFolder() + ProductName);
    QDir().mkpath(DataFolder);
    ResourceLib = new TMoxResourceLib();
    PathMgr = std::make_unique<TPathMgr>(DataFolder);
    SavedProjectsMgr = new TKQProjectMgr(PathMgr->GetProjectPath());
    LiveUpdate = std::make_unique<TLiveUpdate>(TZEBCustomize::Keys().EnableUpdate);
    Output = std::make_unique<TOutput>(*PathMgr);
    InitLog();
}

void TApp::InitLog() {
    if (!PathMgr) return;
    const QString folder = PathMgr->GetLogPath();
    const auto logFile = [&folder](int n) { return folder + QStringLiteral("log%1.txt").arg(n); };
    // Goes from the highest number down so that each target name is already free: log9.txt is
    // deleted, log8.txt becomes log9.txt, and finally log0.txt becomes log1.txt. Going upwards
    // would overwrite logs not yet moved.
    for (int n = kLogFiles - 1; n >= 0; --n) {
        const QByteArray path = QFile::encodeName(logFile(n));
        struct stat info {};
        if (lstat(path.constData(), &info) != 0) continue;
        if (n == kLogFiles - 1)
            unlink(path.constData());
        else
            rename(path.constData(), QFile::encodeName(logFile(n + 1)).constData());
    }
    if (LogHandle != 0) LogFileDestroy(LogHandle);
    LogHandle = LogFileCreate(Wide(logFile(0)), -1, 0, 0);
    SetLogHandle(LogHandle);
    JQLogInit(u"log.txt", kMaxTraceLogBytes, -1, kLogFiles - 1);
    WriteLog(QStringLiteral("Quellary Start... Version: ") + FileVersion, llInfo);
}

void TApp::TidyIniFile() {
    const std::string path = QFile::encodeName(AppConfig.FileName).toStdString();
    std::string bytes;
    if (win::ReadFileContents(path, std::size_t(16) << 20, bytes) != 0 || bytes.empty()) return;
    QString text = QString::fromUtf8(bytes);
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    if (crlf) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // split would turn a closing break into an extra empty line ("a\n" gives "a" and ""), so it is
    // taken off here and put back after the join.
    const bool finalBreak = text.endsWith(QLatin1Char('\n'));
    if (finalBreak) text.chop(1);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!TidyIniLines(lines)) return;
    QString tidy = lines.join(QLatin1Char('\n'));
    if (finalBreak) tidy += QLatin1Char('\n');
    if (crlf) tidy.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    if (!profile::ReplaceText(AppConfig.FileName, tidy.toUtf8()))
        WriteLog(QStringLiteral("TidyIniFile: cannot write ") + AppConfig.FileName, llWarning);
}

// Both paths are normalised so that a doubled or absent slash cannot hide that they are the same
// folder. The default folder loses its contents but stays itself.
void TApp::EmptyTempFolder() {
    if (!PathMgr) return;
    const QString temp = NormalizeFolderPath(PathMgr->GetTempPath());
    if (temp == NormalizeFolderPath(DataFolder + QLatin1String(kDefaultTempFolder))) {
        EmptyFolder(temp, false);
        return;
    }
    // A folder the user chose may hold anything: only the program's own files go.
    for (const QString& name : TPathMgr::TempFileNames()) {
        const QByteArray path = QFile::encodeName(temp + name);
        struct stat info {};
        if (lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.constData());
    }
}

// The pointers are borrowed from LiveUpdate and Output and die with them. Before InitDataFolders
// and after Shutdown the list is empty.
std::vector<TOperBase*> TApp::OptionRecords() {
    std::vector<TOperBase*> records;
    if (LiveUpdate) records.push_back(LiveUpdate.get());
    if (Output) {
        const std::vector<TOperBase*> output = Output->SaveOrder();
        records.insert(records.end(), output.begin(), output.end());
    }
    return records;
}

// The flag is set before the save starts, so a call made during it, or after it failed, does not
// save again. Such a call returns true whatever the first one returned.
bool TApp::SaveRecords() {
    if (m_recordsSaved) return true;
    m_recordsSaved = true;
    return SaveOptionRecords(OptionRecords(), HandleSaveFailure);
}

void TApp::LoadRecords() {
    for (TOperBase* record : OptionRecords()) record->Load();
}

// The program folder is only read. A language without images of its own draws from the shipped
// skin as it is; one with its own images draws from a per-user copy of the skin, every shipped
// image with the language's own in their place.
void TApp::CopyLanguageSkin() {
    const TLanguageItem* language = LanguageMgr()->Current();
    const QString name = language ? PathToName(language->FileName()) : QString();
    const QString shipped = SkinFolderOf(ProgramFolder);
    const QString shippedDefault = shipped + QStringLiteral("Default/");
    const QString languageFolder = shipped + name + QLatin1Char('/');
    // An empty name must not be listed: the path would end in "Skin//", which is the skin root
    // itself.
    const QStringList own = name.isEmpty() ? QStringList() : FilesOf(languageFolder);
    if (own.isEmpty() || !QFileInfo(shippedDefault).isDir()) {
        m_skinFolder = shipped;
        return;
    }
    m_skinFolder = SkinFolderOf(PerUserSkinRoot());
    const QString userDefault = m_skinFolder + QStringLiteral("Default/");
    QDir().mkpath(userDefault);
    QStringList names = FilesOf(shippedDefault);
    for (const QString& file : own)
        if (!names.contains(file)) names.append(file);
    for (const QString& file : names) {
        const QString source = (own.contains(file) ? languageFolder : shippedDefault) + file;
        // After a language switch an image is replaced where its new source differs in size or
        // time from the copy.
        if (!SameFile(QFileInfo(source), QFileInfo(userDefault + file)))
            CopyOver(source, userDefault + file);
    }
}

QStringList ProgramSkinFiles() {
    return {QStringLiteral("Controls.xml"),    QStringLiteral("Main.xml"),
            QStringLiteral("SkinForm.xml"),    QStringLiteral("Player.xml"),
            QStringLiteral("Editor.xml"),      QStringLiteral("Output.xml"),
            QStringLiteral("FormatImage.xml"), QStringLiteral("ProfileIcons.xml")};
}

void TApp::InitSkin() {
    TKQSkinEngine* engine = SkinEngine();
    if (!engine) return;
    engine->SetPreloadList(ProgramSkinFiles());
    engine->SetSkinFolder(m_skinFolder);
    engine->SelectSkin(DefaultSkinFolder());
}

QString TApp::DefaultSkinFolder() const {
    // A path, not the bare name: the skin "Default" is the one beside the copied language
    // images, also when that is the per-user copy.
    return m_skinFolder + QStringLiteral("Default");
}

// Going from a language on the shipped skin to one with its own images changes m_skinFolder, so
// the new path is selected. Between two languages with their own images the path stays the same
// and just the files change, which takes a Reload.
void TApp::ReloadSkin() {
    TKQSkinEngine* engine = SkinEngine();
    if (!engine) return;
    // Selecting a folder that changed reloads by itself; the same folder reloads its new files.
    if (engine->GetSkinFolder() == DefaultSkinFolder())
        engine->Reload();
    else
        engine->SelectSkin(DefaultSkinFolder());
}

// Applies the language stored in the settings, so SetDefLanguage comes first. Windows are told in
// three stages: 0 once the forms are translated, 1 once the product number is stored, 2 once the
// skin is reloaded.
void TApp::ApplyLanguage() {
    const TStallScope stall("switch language");
    const QString language = GetDefLanguage();
    TZEBCustomize::SetLanguage(language);
    SelectLanguage(language);
    TranslateAllForms();
    BroadcastLanguageChange(0);
    bool isNumber = false;
    const std::int32_t pid = TZEBCustomize::Keys().PID.toInt(&isNumber);
    SetProductID(isNumber ? pid : kDefaultProductID);
    // Reads the number back through App->GetProductID, so it must follow SetProductID.
    WritePIDToRegistry();
    BroadcastLanguageChange(1);
    CopyLanguageSkin();
    ReloadSkin();
    BroadcastLanguageChange(2);
}

void TApp::RegisterWindow(HWND window) {
    RegisteredWindows().push_back(window);
}

// A window registered during one stage misses that stage but gets the next, since each call copies
// the list afresh.
void TApp::BroadcastLanguageChange(int stage) {
    // A copy: a window may register another while it handles the notice.
    const std::vector<HWND> windows = RegisteredWindows();
    for (HWND window : windows) SendMessage(window, WM_LANGUAGECHANGED, WPARAM(stage), 0);
}

QStringList TApp::RecentProjects() const {
    TStringList pairs;
    AppConfig.ReadSectionValues(QLatin1String(kProjectsSection), pairs);
    QStringList paths;
    for (std::int32_t i = 0; i < pairs.Count(); ++i) {
        const QString pair = pairs.Get(i);
        // Cuts at the first '=', so a path containing one survives: "Project0=/a=b" gives "/a=b".
        paths.append(pair.mid(pair.indexOf(QLatin1Char('=')) + 1));
    }
    return paths;
}

// A known path moves to the front instead of appearing twice. With A B C D E stored, adding C
// gives C A B D E and adding F gives F A B C D.
void TApp::AddRecentProject(const QString& path) {
    QStringList paths = RecentProjects();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kMaxRecentProjects) paths.removeLast();
    // One replacement of the settings file for the whole list: each is written safely (synced
    // to the disk before it is renamed), which the main thread waits for at the end of an open.
    TIniBatch batch(AppConfig.FileName);
    AppConfig.EraseSection(QLatin1String(kProjectsSection));
    for (qsizetype i = 0; i < paths.size(); ++i)
        AppConfig.WriteString(QLatin1String(kProjectsSection), QStringLiteral("Project%1").arg(i),
                              paths[i]);
    // Commit throws when the write fails; the destructor would end the batch too, but ignore the
    // result.
    batch.Commit();
}

TRecentProjectItem::TRecentProjectItem(TComponent* owner, const QString& path)
    : TMenuItem(owner), m_path(path) {
    QString caption = path;
    // A menu caption takes a single '&' as the mark of an access key, so "R&D" is set as "R&&D".
    // m_path keeps the plain path.
    SetCaption(caption.replace(u'&', QStringLiteral("&&")));
}

// Adds to what the menu already holds. Projects whose file is gone are left out here but remain in
// the settings. The disabled placeholder is added when the menu would otherwise have no items at
// all.
void TApp::FillRecentProjectsMenu(TMenuItem* menu, TRecentClick handler, TComponent* owner) {
    if (!menu) return;
    for (const QString& path : RecentProjects()) {
        if (!WideFileExists(path)) continue;
        auto* item = new TRecentProjectItem(owner ? owner : menu, path);
        item->OnClick = handler;
        menu->Add(item);
    }
    if (menu->Count() > 0) return;
    auto* empty = new TMenuItem(owner ? owner : menu);
    empty->SetCaption(Translate(QStringLiteral("INF_EmptyProjList")));
    empty->SetEnabled(false);
    menu->Add(empty);
}

QString TApp::GetAppName() const {
    return Translate(QStringLiteral("INF_AppName"));
}

QString TApp::GetDefLanguage() const {
    return AppConfig.ReadString(QStringLiteral("System"), QStringLiteral("DefLanguage"),
                                QStringLiteral("ENG"));
}

void TApp::SetDefLanguage(const QString& language) {
    AppConfig.WriteString(QStringLiteral("System"), QStringLiteral("DefLanguage"), language);
}

std::int32_t TApp::GetProductID() const {
    return AppConfig.ReadInteger(QLatin1String(kProductSection), QStringLiteral("ProductID"),
                                 kDefaultProductID);
}

void TApp::SetProductID(std::int32_t id) {
    AppConfig.WriteInteger(QLatin1String(kProductSection), QStringLiteral("ProductID"), id);
}

bool TApp::GetWindowState() const {
    return AppConfig.ReadInteger(QStringLiteral("System"), QStringLiteral("WindowState"), 0) != 0;
}

void TApp::SetWindowState(TStoredWindowState state) {
    AppConfig.WriteInteger(QStringLiteral("System"), QStringLiteral("WindowState"),
                           std::int32_t(state));
}

QString TApp::GetProjectExt() {
    return QLatin1String(kProjectExt);
}

QString TApp::GetShortVersion() const {
    return ShortVersionOf(FileVersion);
}

// The key is built from fixed names, not from ProductName, so a name changed in the settings does
// not move it.
void WritePIDToRegistry() {
    if (!App) return;
    RegWriteInteger(HKEY_LOCAL_MACHINE,
                    QStringLiteral("SOFTWARE\\%1\\%2")
                        .arg(QStringLiteral("Corvanta"), QStringLiteral("Corvanta Quellary")),
                    QStringLiteral("PID"), App->GetProductID());
}

namespace {

// The unsigned conversion prints a negative result as eight hex digits: -2147467259 appears as
// 0x80004005.
void ReportUsageFailure(const QString& name, std::int32_t result) {
    WriteLog(QStringLiteral("Usage event %1 failed: 0x%2")
                 .arg(name)
                 .arg(std::uint32_t(result), 8, 16, QLatin1Char('0')),
             llWarning);
}

}  // namespace

// Without an enabled client the event is dropped, and a failure is logged rather than returned, so
// callers have nothing to handle.
void SendUsageEvent(const QString& name) {
    TZEBProductClient* client = TZEBProductClient::Existing();
    if (!client || !client->IsEnabled()) return;
    const std::int32_t result = client->SendEvent(name);
    if (result < 0) ReportUsageFailure(name, result);
}

void SendUsageEventValue(const QString& name, const QString& value) {
    TZEBProductClient* client = TZEBProductClient::Existing();
    if (!client || !client->IsEnabled()) return;
    const std::int32_t result = client->SendEventValue(name, value);
    if (result < 0) ReportUsageFailure(name, result);
}
