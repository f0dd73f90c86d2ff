/*
 * Keeps registry-style values in a single ini file. The root and key path together name the
 * section, and the value name is the key inside it. Reads and writes build the path and section
 * the same way, so a value is found again only under the same root, key path and name.
 */
#include "core/RegistryValues.h"

#include <QDir>
#include <QStandardPaths>

#include "core/IniUtils.h"
#include "core/PrivateProfile.h"

namespace {

// Root "HKCU" with key path "Software\App" gives the section "HKCU\Software\App".
QString KeySection(const QString& root, const QString& keyPath) {
    return root + u'\\' + keyPath;
}

}  // namespace

QString RegistryIniPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/Quellary");
    // Run for reads as well as writes; mkpath has nothing to do once the folder is there.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Registry.ini");
}

QString RegReadString(const QString& root, const QString& keyPath, const QString& name,
                      const QString& defaultValue) {
    return IniReadString(RegistryIniPath(), KeySection(root, keyPath), name, defaultValue);
}

std::int32_t RegReadInteger(const QString& root, const QString& keyPath, const QString& name,
                            std::int32_t defaultValue) {
    return IniReadInteger(RegistryIniPath(), KeySection(root, keyPath), name, defaultValue);
}

bool RegWriteString(const QString& root, const QString& keyPath, const QString& name,
                    const QString& value) {
    return profile::WriteValue(RegistryIniPath(), KeySection(root, keyPath), name, value);
}

bool RegWriteInteger(const QString& root, const QString& keyPath, const QString& name,
                     std::int32_t value) {
    return RegWriteString(root, keyPath, name, QString::number(value));
}
