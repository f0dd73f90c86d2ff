// What the dialog, page, message-box and wait-window tests share: the generated default skin in
// the engine, a language written by the test as the current one, and the top-level form of a
// class that is showing.
#pragma once

#include <QDir>
#include <QString>
#include <string>

#include "AppFixture.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/LanguageMgr.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/StockClasses.h"

namespace dialogstest {

// The showing top-level form of class T, or null.
template <class T>
T* ShowingForm() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form && form->Showing()) return form;
    }
    return nullptr;
}

class DialogsTest : public vcltest::AppTest {
protected:
    DialogsTest() {
        RegisterStockClasses();
        UseSkinFolder(QStringLiteral(SKIN_FOLDER));
    }

    static void UseSkinFolder(const QString& folder) {
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(QDir(folder).absolutePath());
        engine.Reload();
    }

    // Makes a language file of the test (Id "TST") with these Strings and Forms entries the
    // current language.
    void UseLanguage(const std::string& strings, const std::string& forms) {
        testsupport::WriteFileBytes(
            languages / "TST.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<LanguageResource Id=\"TST\" name=\"Test\" LocaleName=\"Test\" LangID=\"1033\">"
            "<Strings>" +
                strings + "</Strings><Forms>" + forms + "</Forms></LanguageResource>");
        ASSERT_EQ(LoadLanguages(QString::fromStdString((languages / "*.xml").string())), 1);
        ASSERT_TRUE(SelectLanguage(QStringLiteral("TST")));
    }

    // The program's own English texts.
    static void UseShippedLanguage() {
        ASSERT_GE(LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml")), 1);
        ASSERT_TRUE(SelectLanguage(QStringLiteral("ENG")));
    }

    testsupport::ScratchFolder languages;
};

}  // namespace dialogstest
