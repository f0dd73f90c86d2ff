/*
 * Reads and writes settings through a record that names an INI file and, if set, a second file of
 * defaults. A read takes the first file when it holds the key and the defaults file otherwise,
 * passing the caller's default value along. Writes, erasures and the flush go to the first file
 * alone, so the defaults are left as they were. The path functions at the end work out where such
 * files lie.
 */
#include "core/SysConfigs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "vcl/Strings.h"

TConfig AppConfig;
TConfig DefaultConfig;

void TConfig::Init(const QString& fileName, const QString& section, const QString& defaults) {
    FileName = fileName;
    Section = section;
    Defaults = defaults;
}

// The choice is made for one key, not for the whole record: with A in FileName and B only in
// Defaults, A comes from the first and B from the second. The result refers to a member, so it
// must not outlive the record.
const QString& TConfig::SourceOf(const QString& section, const QString& key) const {
    if (Defaults.isEmpty() || IniValueExists(FileName, section, key)) return FileName;
    return Defaults;
}

QString TConfig::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    return IniReadString(SourceOf(section, key), section, key, defaultValue);
}

std::int32_t TConfig::ReadInteger(const QString& section, const QString& key,
                                  std::int32_t defaultValue) const {
    return IniReadInteger(SourceOf(section, key), section, key, defaultValue);
}

bool TConfig::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return IniReadBool(SourceOf(section, key), section, key, defaultValue);
}

TDateTime TConfig::ReadDateTime(const QString& section, const QString& key,
                                TDateTime defaultValue) const {
    return IniReadDateTime(SourceOf(section, key), section, key, defaultValue);
}

void TConfig::WriteString(const QString& section, const QString& key, const QString& value) const {
    IniWriteString(FileName, section, key, value);
}

void TConfig::WriteInteger(const QString& section, const QString& key, std::int32_t value) const {
    IniWriteInteger(FileName, section, key, value);
}

void TConfig::WriteBool(const QString& section, const QString& key, bool value) const {
    IniWriteBool(FileName, section, key, value);
}

void TConfig::WriteDateTime(const QString& section, const QString& key, TDateTime value) const {
    IniWriteDateTime(FileName, section, key, value);
}

// A key held only by the defaults file counts as existing too, so true does not mean that FileName
// has it.
bool TConfig::ValueExists(const QString& section, const QString& key) const {
    return IniValueExists(SourceOf(section, key), section, key);
}

void TConfig::ReadSectionValues(const QString& section, TStrings& values) const {
    IniReadSectionValues(FileName, section, values);
    if (Defaults.isEmpty()) return;
    TStringList defaults;
    IniReadSectionValues(Defaults, section, defaults);
    for (std::int32_t i = 0; i < defaults.Count(); ++i) {
        const QString pair = defaults.Get(i);
        // With A=1 in FileName and A=2, B=3 in the defaults, only B=3 is added. The key ends at
        // the first '=', so the value may hold more of them.
        if (!IniValueExists(FileName, section, pair.left(pair.indexOf(u'=')))) values.Add(pair);
    }
}

void TConfig::EraseSection(const QString& section) const {
    IniEraseSection(FileName, section);
}

void TConfig::EraseKey(const QString& section, const QString& key) const {
    IniEraseKey(FileName, section, key);
}

void TConfig::Flush() const {
    if (IsSet()) IniFlush(FileName);
}

namespace {

QString ProgramFolder() {
    // applicationDirPath needs the application object; before there is one, the link to the
    // running executable gives the folder.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

}  // namespace

QString ProgramIniPath() {
    QString named = qEnvironmentVariable("QUELLARY_INI");
    // A relative path is resolved against the current directory at the time of the call.
    if (!named.isEmpty()) return QFileInfo(named).absoluteFilePath();
    return ProgramSettingsPath(QStringLiteral("Quellary.ini"));
}

QString ProgramSettingsPath(const QString& name) {
    QString perUser = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                      QStringLiteral("/Quellary");
    QDir().mkpath(perUser);
    return perUser + u'/' + name;
}

QString ProgramDefaultsPath(const QString& name) {
    return ProgramFolder() + u'/' + name;
}
