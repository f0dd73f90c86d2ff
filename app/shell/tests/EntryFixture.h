// What the entry's tests share: a scratch home (the user's folders, the settings file, the
// runtime folder of the single-instance lock and a resource folder of the run's own) and the
// built program folder, with its languages, skin and customization, as the program's folder.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "AppFixture.h"
#include "core/App.h"
#include "core/Startup.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/StockClasses.h"

namespace entrytest {

class EntryTest : public vcltest::AppTest {
protected:
    EntryTest() {
        const QString home = scratch.path();
        const char* const folders[][2] = {{"HOME", ""},
                                          {"XDG_CONFIG_HOME", "/config"},
                                          {"XDG_DATA_HOME", "/data"},
                                          {"XDG_DOCUMENTS_DIR", "/Documents"},
                                          {"XDG_RUNTIME_DIR", "/run"},
                                          {"QUELLARY_RESOURCE_DIR", "/Resource"}};
        for (const auto& [name, folder] : folders) {
            const QString path = home + QLatin1String(folder);
            QDir().mkpath(path);
            setenv(name, path.toUtf8().constData(), 1);
        }
        QFile::setPermissions(home + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("QUELLARY_INI", Settings().toUtf8().constData(), 1);
    }

    QString Settings() const { return scratch.filePath(QStringLiteral("Quellary.ini")); }
    void WriteSettings(const QByteArray& text) const {
        WriteFile(QStringLiteral("Quellary.ini"), text);
    }
    // Writes a file into the scratch folder; answers its path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        QFile file(scratch.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    static QString ProgramFile() { return QStringLiteral(PROGRAM_FOLDER "/Quellary"); }

    QTemporaryDir scratch;
};

// The same with the program's units started and its application object made for the built
// program folder (its language, default English, selected) and the default skin in the engine.
class AppEntryTest : public EntryTest {
protected:
    AppEntryTest() {
        RegisterStockClasses();
        app = std::make_unique<TApp>(ProgramFile());
        App = app.get();
        // The skin engine finds its skin beside the running program, which is the test here.
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
    }
    ~AppEntryTest() override {
        DoneApplication();
        App = nullptr;
    }

    std::unique_ptr<TProgramUnits> units = std::make_unique<TProgramUnits>();
    std::unique_ptr<TApp> app;
};

}  // namespace entrytest
