// TApp, the program's one application object (the global App): the program's folders and
// identity (program folder, data folder, version, product name, languages, skin folder), the
// run's log file, the path manager, the option records, the recent-projects list and the windows
// told of a language change. The start-up hook creates it and the exit hook frees it; between
// them InitDataFolders makes the data folder and everything that lives there.
//
// On this platform:
// - The data folder is the user's XDG documents folder + ProductName + "/".
// - The program's settings file is CFG's ProgramIniPath() (AppConfig, section "System"), the
//   user's own; the program folder's "Quellary.ini" gives read-only defaults.
// - FileVersion is the program file's version note as "a.b.c.d".
// - The program folder is only read. The skin folder is its "Skin/", unless the language ships
//   skin images of its own (a folder named after it beside "Skin/Default/"): then it is a
//   per-user copy, $XDG_DATA_HOME/Quellary/Skin/, whose "Default/" holds every shipped image
//   with the language's own in their place.
// - The option records save in an explicit step at exit (SaveRecords): a failure is logged and
//   handed to the application's exception handler, and the other records still save. Nothing
//   here throws from a destructor.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/Handles.h"
#include "vcl/Menus.h"
#include "vcl/Method.h"

class TComponent;
class TLiveUpdate;
class TOperBase;
class TOutput;
class TPathMgr;
class TObject;

using TRecentClick = TMethodEvent<void(TObject*)>;

// A recent-projects menu item: it keeps the project's path, which its caption shows with each "&"
// doubled (so that no character becomes an accelerator mark).
class TRecentProjectItem : public TMenuItem {
    Q_OBJECT
public:
    TRecentProjectItem(TComponent* owner, const QString& path);
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// The window states SetWindowState stores (0 normal, 1 minimised, 2 maximised).
enum TStoredWindowState { swsNormal, swsMinimized, swsMaximized };

// The product's numeric identifier in the maker's web services (the default of [Product]
// ProductID and of the customization's "PID").
inline constexpr std::int32_t kDefaultProductID = 1001;

// The skin files the program loads before its first window: the skin items of every window.
QStringList ProgramSkinFiles();

class TApp {
public:
    // Create: the program's folder from `exePath` (the running program's file when empty), the
    // settings, the version, the languages and the skin.
    explicit TApp(const QString& exePath = {});
    // Destroy: temp folder emptied, records saved (unless SaveRecords ran), settings flushed,
    // resource library finalised, log closed. Never throws.
    ~TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    // Creates the data folder and what lives in it: the resource library (its failure raises and
    // ends the start-up), the path manager, the saved-projects list, the option records, the
    // run's log.
    void InitDataFolders();
    // Applies [System] DefLanguage at run time, telling the registered windows in three stages.
    void ApplyLanguage();

    void CopyLanguageSkin();
    // The skin engine's preload list, then the skin folder's "Default" skin selected.
    void InitSkin();
    // The "Default" skin loaded again from its folder (the engine's listeners re-resolve).
    void ReloadSkin();
    void InitLog();
    void TidyIniFile();
    // Empties the temp folder: all of it when it is the data folder's own "Temp/", elsewhere only
    // the files the program makes there; links are never followed.
    void EmptyTempFolder();
    // Saves the option records in their order (TLiveUpdate, the four output records, TOutput);
    // each failure is logged and handed to the application's exception handler. Answers whether
    // every record saved. Runs once; the destructor runs it when nobody did.
    bool SaveRecords();
    // Reads the option records again from the settings file, after something wrote their keys
    // there, so that their save at exit writes what the file holds now.
    void LoadRecords();

    // A window told of language changes (the page frames register themselves); no removal.
    void RegisterWindow(HWND window);
    // Sends WM_LANGUAGECHANGED (wParam the stage) to every registered window in order.
    void BroadcastLanguageChange(int stage);

    // Puts the path first in [Projects] (five entries at most, no duplicates).
    void AddRecentProject(const QString& path);
    // The values of [Projects] in order.
    QStringList RecentProjects() const;
    // One enabled TRecentProjectItem per recent project whose file exists, or one disabled
    // "INF_EmptyProjList" item; the caller empties the menu first.
    void FillRecentProjectsMenu(TMenuItem* menu, TRecentClick handler, TComponent* owner);

    QString GetAppName() const;
    QString GetDefLanguage() const;
    void SetDefLanguage(const QString& language);
    std::int32_t GetProductID() const;
    void SetProductID(std::int32_t id);
    // [System] WindowState: 0 gives the normal state (false), anything else maximised (true).
    bool GetWindowState() const;
    void SetWindowState(TStoredWindowState state);
    static QString GetProjectExt();
    QString GetShortVersion() const;
    // The folder the skin engine reads (see the header's comment), with a trailing '/'.
    const QString& SkinFolder() const { return m_skinFolder; }
    // The folder of the skin the engine draws from: SkinFolder's "Default".
    QString DefaultSkinFolder() const;

    QString ProgramFolder;
    QString DataFolder;
    QString ExePath;
    QString FileVersion;
    QString ShortVersion;
    QString DefInstallLang;
    QString ProductName;
    std::int32_t LogHandle = 0;
    std::unique_ptr<TOutput> Output;
    std::unique_ptr<TPathMgr> PathMgr;
    std::unique_ptr<TLiveUpdate> LiveUpdate;

private:
    void Shutdown() noexcept;
    // The option records in the order they save.
    std::vector<TOperBase*> OptionRecords();

    QString m_skinFolder;
    bool m_recordsSaved = false;
};

// The program's application object; null outside the start-up and exit hooks.
extern TApp* App;

// The short form of a version text: cut at the last '.' that is not its final character.
QString ShortVersionOf(const QString& version);
// The tidy form of a settings file's lines (a blank line before each section after the first,
// runs of blank lines shrunk to one); false when nothing changed.
bool TidyIniLines(QStringList& lines);

// Writes the product identifier as "PID" under the product's registry key.
void WritePIDToRegistry();
// One usage event through the helper-service client when it exists and is enabled; a failure
// the service reports is logged only (it must not stop what the user does).
void SendUsageEvent(const QString& name);
void SendUsageEventValue(const QString& name, const QString& value);
