// What the settings, about and welcome dialog tests share: a scratch home (settings file, data
// folder, user folders) with an application object over a program folder holding the shipped
// English and German texts, the default skin, and the links that would open in a browser;
// message boxes and folder dialogs take queued answers.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ScratchApp.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "shell/ShellDialogs.h"
#include "vcl/StockClasses.h"

namespace shelltest {

// The showing top-level form of class T, or null.
template <class T>
T* ShowingForm() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form && form->Showing()) return form;
    }
    return nullptr;
}

class ProgramDialogsTest : public vcltest::AppTest {
protected:
    ProgramDialogsTest() {
        RegisterStockClasses();
        home = scratch.path() + QStringLiteral("/home/");
        program = scratch.path() + QStringLiteral("/program/");
        app = MakeScratchApp(home, program, QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        UseDefaultSkin();
        previousOpener = SetShellOpener([this](const std::string& argument) {
            opened.push_back(QString::fromStdString(argument));
            return openerStarts;
        });
    }
    ~ProgramDialogsTest() override {
        ClearMessageBoxAnswers();
        ClearDialogAnswers();
        SetShellOpener(previousOpener);
        App = nullptr;
        app.reset();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "QUELLARY_INI"})
            unsetenv(name);
    }

    static void UseDefaultSkin() { UseSkin(QStringLiteral(SKIN_FOLDER)); }

    // Makes a language file of the test current: Id, then the Strings and Forms sections' inner
    // texts.
    void UseLanguage(const QString& id, const QString& strings, const QString& forms) {
        QFile file(program + QStringLiteral("Languages/") + id + QStringLiteral(".xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<LanguageResource Id=\"%1\" name=\"%1\" LocaleName=\"%1\">"
                                  "<Strings>%2</Strings><Forms>%3</Forms></LanguageResource>")
                       .arg(id, strings, forms)
                       .toUtf8());
        file.close();
        ASSERT_GE(LoadLanguages(program + QStringLiteral("Languages/*.xml")), 3);
        ASSERT_TRUE(SelectLanguage(id));
    }

    QByteArray IniBytes() const {
        QFile file(home + QStringLiteral("Quellary.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir scratch;
    QString home;
    QString program;
    std::unique_ptr<TApp> app;
    TShellOpener previousOpener;
    // The arguments handed to the browser or file manager, and whether its program starts.
    QStringList opened;
    bool openerStarts = true;
};

}  // namespace shelltest
