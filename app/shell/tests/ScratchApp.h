// The application object of a user of its own, for the shell's tests and benchmark: a scratch
// home (settings file, XDG folders) and a program folder holding the shipped English and German
// texts, with the shipped skin in the engine.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/App.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQSkinEngine.h"

namespace shelltest {

// Points HOME, the XDG config, data and state folders and QUELLARY_INI into `home` (ending in
// '/'), making the folders.
inline void UseScratchHome(const QString& home) {
    for (const auto& [name, folder] : {std::pair{"HOME", ""},
                                       {"XDG_CONFIG_HOME", ".config"},
                                       {"XDG_DATA_HOME", ".local/share"},
                                       {"XDG_STATE_HOME", ".local/state"}}) {
        QDir().mkpath(home + QLatin1String(folder));
        setenv(name, (home + QLatin1String(folder)).toUtf8().constData(), 1);
    }
    setenv("QUELLARY_INI", (home + QStringLiteral("Quellary.ini")).toUtf8().constData(), 1);
}

// The application object of a program folder `program` (ending in '/') holding the shipped
// English and German texts from `languages`, its data folder, path manager and live-update
// record under `home`; the caller makes it the global App.
inline std::unique_ptr<TApp> MakeScratchApp(const QString& home, const QString& program,
                                            const QString& languages) {
    UseScratchHome(home);
    QDir().mkpath(program + QStringLiteral("Languages"));
    for (const char* language : {"ENG.xml", "DEU.xml"})
        QFile::copy(languages + u'/' + QLatin1String(language),
                    program + QStringLiteral("Languages/") + QLatin1String(language));
    auto app = std::make_unique<TApp>(program + QStringLiteral("Quellary"));
    app->DataFolder = NormalizeFolderPath(home + QStringLiteral("Documents/Quellary"));
    app->PathMgr = std::make_unique<TPathMgr>(app->DataFolder);
    app->LiveUpdate = std::make_unique<TLiveUpdate>(true);
    return app;
}

// The skin engine over the skin in `folder`, with the files the program preloads.
inline void UseSkin(const QString& folder) {
    TKQSkinEngine& engine = *SkinEngine();
    engine.SetPreloadList(ProgramSkinFiles());
    engine.SetSkinFolder(QDir(folder).absolutePath());
    engine.Reload();
}

}  // namespace shelltest
