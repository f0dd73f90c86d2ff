// Registry values on this platform: one INI file, $XDG_CONFIG_HOME/Quellary/Registry.ini, whose
// sections are the keys' full paths ("HKEY_LOCAL_MACHINE\SOFTWARE\Corvanta\Corvanta Quellary")
// and whose entries are the values. Names compare with ASCII letters folded, as the registry's.
// Reads give the default for anything missing; writes answer false when the file cannot be
// written (callers that write a registry value ignore a key they cannot open).
#pragma once

#include <QString>

#include <cstdint>

inline const QString HKEY_LOCAL_MACHINE = QStringLiteral("HKEY_LOCAL_MACHINE");
inline const QString HKEY_CURRENT_USER = QStringLiteral("HKEY_CURRENT_USER");

// The file the values live in (its folder is created when missing).
QString RegistryIniPath();

QString RegReadString(const QString& root, const QString& keyPath, const QString& name,
                      const QString& defaultValue);
std::int32_t RegReadInteger(const QString& root, const QString& keyPath, const QString& name,
                            std::int32_t defaultValue);
bool RegWriteString(const QString& root, const QString& keyPath, const QString& name,
                    const QString& value);
bool RegWriteInteger(const QString& root, const QString& keyPath, const QString& name,
                     std::int32_t value);
