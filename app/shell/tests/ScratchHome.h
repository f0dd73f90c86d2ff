// The environment of a program run as a user in a home of its own: HOME and the XDG config, data
// and runtime (0700) folders inside `root`, a documents folder for the data folder, and no
// resource folder named, so the program seeds its own in that home.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <utility>

namespace shelltest {

inline QProcessEnvironment ScratchHomeEnvironment(const QString& root) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUELLARY_RESOURCE_DIR"));
    for (const auto& [name, folder] : {std::pair{"HOME", "/home"},
                                       {"XDG_CONFIG_HOME", "/home/.config"},
                                       {"XDG_DATA_HOME", "/home/.local/share"},
                                       {"XDG_RUNTIME_DIR", "/run"}}) {
        QDir().mkpath(root + QLatin1String(folder));
        environment.insert(QLatin1String(name), root + QLatin1String(folder));
    }
    QDir().mkpath(root + QStringLiteral("/home/Documents"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return environment;
}

}  // namespace shelltest
