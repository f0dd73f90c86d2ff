// TPathMgr, the program's data folders: the data folder given by the application object, its
// log folder, and the configurable folders of the [Paths] section of the settings (AppConfig)
// with their defaults. Folder paths end with "/"; a getter of the program's own folders creates
// its folder when missing and answers the configured path even when that fails (the failure is
// logged). The media and music folders are where the person's file dialogs open: the program
// makes neither.
//
// Temporary files the program makes are named through GetTempFile; the temp folder's cleanup
// removes only such files when the folder is not the data folder's own "Temp/".
#pragma once

#include <QString>
#include <QStringList>

class TPathMgr {
public:
    // Stores the data folder and creates its log folder.
    explicit TPathMgr(const QString& dataFolder);

    // True when the folder exists or could be created with its parents; otherwise logs
    // "TPathMgr.CreatePath: [<folder>] Fail!" and answers false.
    static bool CreatePath(const QString& folder);

    const QString& GetDataFolder() const { return m_dataFolder; }
    const QString& GetLogPath() const { return m_logFolder; }

    QString GetProjectPath() const;
    QString GetOutputPath() const;
    // [Paths] MediaPath, else the pictures folder, when it exists; else the home folder.
    QString GetMediaPath() const;
    // [Paths] MusicPath, else the music folder, when it exists; else the home folder.
    QString GetMusicPath() const;
    QString GetTemplatesPath() const;
    // [Paths] Temp when it exists or can be created and is writable; else the default
    // (data folder + "Temp/"), written back to the settings and created.
    QString GetTempPath() const;
    QString GetDefaultTempPath() const;
    // The temp folder + name; the name is remembered as one of the program's temporary files.
    QString GetTempFile(const QString& name) const;
    // The names of temporary files the program makes: the fixed ones ("YouTube.mp4",
    // "Snapshot.png") and every name GetTempFile handed out in this run.
    static QStringList TempFileNames();
    QString GetCategoriesFile() const;

    // Write the key only when the folder exists.
    void SetProjectPath(const QString& folder) const;
    void SetTempPath(const QString& folder) const;
    void SetMediaPath(const QString& folder) const;
    void SetMusicPath(const QString& folder) const;

private:
    QString ConfiguredFolder(const QString& key, const QString& defaultFolder) const;
    // The configured folder, else the default, that exists; else the home folder. Makes none.
    QString ExistingFolder(const QString& key, const QString& defaultFolder) const;
    QString DataSubFolder(const QString& name) const;

    QString m_dataFolder;
    QString m_logFolder;
};
