// TConfig, the record every setting of the program is read and written through: a settings
// file and a default section, with the typed reads and writes of IniUtils naming their section
// each time, and a defaults file that reads fall back to. Two records point at the program's
// settings file: AppConfig (the application object's, section "System") and DefaultConfig (a
// copy that the live update reads and writes).
//
// Settings are the user's own: the program's settings file is
// $XDG_CONFIG_HOME/Quellary/Quellary.ini, or the file the environment variable QUELLARY_INI
// names (tests and tools). A "Quellary.ini" in the program folder holds defaults: a key the
// user's file lacks is read from it, and it is never written, so one installation serves every
// user of the computer with each user's own settings and folders.
#pragma once

#include <QString>

#include <cstdint>

#include "core/IniUtils.h"

struct TConfig {
    QString FileName;
    QString Section;
    // Read for keys FileName lacks, never written; none when empty.
    QString Defaults;

    void Init(const QString& fileName, const QString& section, const QString& defaults = {});
    bool IsSet() const { return !FileName.isEmpty(); }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    std::int32_t ReadInteger(const QString& section, const QString& key,
                             std::int32_t defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    TDateTime ReadDateTime(const QString& section, const QString& key,
                           TDateTime defaultValue) const;

    // Raise EIniError when the file cannot be written.
    void WriteString(const QString& section, const QString& key, const QString& value) const;
    void WriteInteger(const QString& section, const QString& key, std::int32_t value) const;
    void WriteBool(const QString& section, const QString& key, bool value) const;
    void WriteDateTime(const QString& section, const QString& key, TDateTime value) const;

    // In the file or in the defaults.
    bool ValueExists(const QString& section, const QString& key) const;
    // "key=value" for every key of the section with a non-empty value: the file's, then the
    // defaults' keys the file lacks.
    void ReadSectionValues(const QString& section, TStrings& values) const;
    // In the file only: a key of the defaults reads as its default again.
    void EraseSection(const QString& section) const;
    void EraseKey(const QString& section, const QString& key) const;
    // Drops what is kept of the file (only when the record has a file name).
    void Flush() const;

private:
    // The file that answers a read of the key: FileName, or Defaults when only it has the key.
    const QString& SourceOf(const QString& section, const QString& key) const;
};

// The program's settings, section "System".
extern TConfig AppConfig;
// A copy of AppConfig for the live update; unset until the application object sets it.
extern TConfig DefaultConfig;

// Where the program keeps its settings file (see the header's comment); the per-user folder is
// created.
QString ProgramIniPath();
// The user's settings file of that name in $XDG_CONFIG_HOME/Quellary/ (created).
QString ProgramSettingsPath(const QString& name);
// The defaults file of that name in the program folder (read only).
QString ProgramDefaultsPath(const QString& name);
