/*
 * Settles which folders and files the program works in, starting from one data folder and the
 * Paths section of AppConfig. Project, output and temp folders are made when asked for, while
 * media and music folders are only looked for and fall back to the home folder. The setters store
 * a folder only if it exists already, and the getters read the setting afresh on each call. Names
 * of temp files are gathered in one set shared by the whole process, behind its own lock.
 */
#include "core/PathMgr.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <set>

#include "core/AppLog.h"
#include "core/Folders.h"
#include "core/SysConfigs.h"

namespace {

const QString PathsSection = QStringLiteral("Paths");

std::mutex& TempNamesLock() {
    static std::mutex lock;
    return lock;
}

std::set<QString>& TempNames() {
    static std::set<QString> names{QStringLiteral("YouTube.mp4"), QStringLiteral("Snapshot.png")};
    return names;
}

bool FolderExists(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// A missing or empty folder is dropped silently, and the earlier setting stays in force.
void WriteExistingFolder(const QString& key, const QString& folder) {
    if (FolderExists(folder)) AppConfig.WriteString(PathsSection, key, folder);
}

}  // namespace

TPathMgr::TPathMgr(const QString& dataFolder)
    : m_dataFolder(dataFolder),
      m_logFolder(NormalizeFolderPath(dataFolder + QStringLiteral("log"))) {
    CreatePath(m_logFolder);
}

// Parents that are missing are made too. An empty path fails and is logged, since it names no
// folder.
bool TPathMgr::CreatePath(const QString& folder) {
    if (FolderExists(folder) || (!folder.isEmpty() && QDir().mkpath(folder))) return true;
    WriteLog(QStringLiteral("TPathMgr.CreatePath: [") + folder + QStringLiteral("] Fail!"), llInfo);
    return false;
}

// The name is joined on directly, so the data folder must end in a separator: "/d/" gives
// "/d/Temp", but "/d" would give "/dTemp".
QString TPathMgr::DataSubFolder(const QString& name) const {
    return NormalizeFolderPath(m_dataFolder + name);
}

// A key stored with an empty value also means the default. The result of CreatePath is not passed
// on, so the returned folder may still be missing.
QString TPathMgr::ConfiguredFolder(const QString& key, const QString& defaultFolder) const {
    QString folder = AppConfig.ReadString(PathsSection, key, defaultFolder);
    folder = NormalizeFolderPath(folder.isEmpty() ? defaultFolder : folder);
    CreatePath(folder);
    return folder;
}

QString TPathMgr::GetProjectPath() const {
    return ConfiguredFolder(QStringLiteral("ProjectPath"),
                            DataSubFolder(QStringLiteral("Projects")));
}

QString TPathMgr::GetOutputPath() const {
    return ConfiguredFolder(QStringLiteral("OutputPath"), DataSubFolder(QStringLiteral("Output")));
}

// Takes the first folder that exists: the stored one, then the default, then home. Nothing is
// created here.
QString TPathMgr::ExistingFolder(const QString& key, const QString& defaultFolder) const {
    for (const QString& folder :
         {AppConfig.ReadString(PathsSection, key, QString()), defaultFolder})
        if (FolderExists(folder)) return NormalizeFolderPath(folder);
    return NormalizeFolderPath(QDir::homePath());
}

QString TPathMgr::GetMediaPath() const {
    return ExistingFolder(QStringLiteral("MediaPath"), GetSpecialFolder(CSIDL_MYPICTURES));
}

QString TPathMgr::GetMusicPath() const {
    return ExistingFolder(QStringLiteral("MusicPath"), GetSpecialFolder(CSIDL_MYMUSIC));
}

QString TPathMgr::GetTemplatesPath() const {
    QString folder = DataSubFolder(QStringLiteral("Templates"));
    CreatePath(folder);
    return folder;
}

QString TPathMgr::GetDefaultTempPath() const {
    return DataSubFolder(QStringLiteral("Temp"));
}

QString TPathMgr::GetTempPath() const {
    const QString defaultFolder = GetDefaultTempPath();
    QString folder = AppConfig.ReadString(PathsSection, QStringLiteral("Temp"), defaultFolder);
    // A stored folder counts only if it exists or can be made, and can be written to. Otherwise
    // the setting itself is put back to the default, so later calls start from that.
    if (!folder.isEmpty() && CreatePath(folder) && !IsFolderReadOnly(folder))
        return NormalizeFolderPath(folder);
    try {
        AppConfig.WriteString(PathsSection, QStringLiteral("Temp"), defaultFolder);
    } catch (const EIniError& error) {
        // The default folder is the answer whether or not the correction could be stored.
        WriteLog(error.Message(), llError);
    }
    CreatePath(defaultFolder);
    return defaultFolder;
}

QString TPathMgr::GetTempFile(const QString& name) const {
    {
        // The inner block lets go of the lock before GetTempPath, which reads settings and may
        // create folders.
        std::lock_guard guard(TempNamesLock());
        TempNames().insert(name);
    }
    return GetTempPath() + name;
}

// Hands out a sorted copy without duplicates, so callers can walk it while other threads add
// names.
QStringList TPathMgr::TempFileNames() {
    std::lock_guard guard(TempNamesLock());
    return QStringList(TempNames().begin(), TempNames().end());
}

QString TPathMgr::GetCategoriesFile() const {
    QString folder = DataSubFolder(QStringLiteral("Categories"));
    CreatePath(folder);
    return folder + QStringLiteral("categories.cat");
}

void TPathMgr::SetProjectPath(const QString& folder) const {
    WriteExistingFolder(QStringLiteral("ProjectPath"), folder);
}

void TPathMgr::SetTempPath(const QString& folder) const {
    WriteExistingFolder(QStringLiteral("Temp"), folder);
}

void TPathMgr::SetMediaPath(const QString& folder) const {
    WriteExistingFolder(QStringLiteral("MediaPath"), folder);
}

void TPathMgr::SetMusicPath(const QString& folder) const {
    WriteExistingFolder(QStringLiteral("MusicPath"), folder);
}
