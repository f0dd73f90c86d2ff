// TConfig, the record every setting of the program is read and written through: a settings
// file and a default section, with the typed reads and writes of IniUtils naming their section
// each time. Two records point at the program's settings file: AppConfig (the application
// object's, section "System") and DefaultConfig (a copy that the live update reads and writes).
//
// The program's settings file is "Quellary.ini" beside the program when that folder is
// writable, else in $XDG_CONFIG_HOME/Quellary/; the environment variable QUELLARY_INI names
// another (tests and tools).
#pragma once

#include <QString>

#include <cstdint>

#include "core/IniUtils.h"

struct TConfig {
    QString FileName;
    QString Section;

    void Init(const QString& fileName, const QString& section);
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

    bool ValueExists(const QString& section, const QString& key) const;
    // "key=value" for every key of the section with a non-empty value.
    void ReadSectionValues(const QString& section, TStrings& values) const;
    void EraseSection(const QString& section) const;
    void EraseKey(const QString& section, const QString& key) const;
    // Drops what is kept of the file (only when the record has a file name).
    void Flush() const;
};

// The program's settings, section "System".
extern TConfig AppConfig;
// A copy of AppConfig for the live update; unset until the application object sets it.
extern TConfig DefaultConfig;

// Where the program keeps its settings file (see the header's comment); the folder is created
// when it is the per-user one.
QString ProgramIniPath();
// A settings file of that name beside the program when its folder is writable, else in
// $XDG_CONFIG_HOME/Quellary/ (created).
QString ProgramSettingsPath(const QString& name);
