/*
 * Runs the command-line switches that turn the program's embedded form files into a language
 * resource file, and checks the file, the message box and the exit code. The fixture replaces the
 * exit hook by one that records the code and makes the scratch folder current, so relative file
 * names land there. A TBoxWatcher has to exist before the call it observes, since the call waits
 * in the box's modal loop until the watcher closes it. One group of tests passes its arguments
 * directly, and the last lets LoadLanguages find them in the application's own arguments.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LanguageTestForms.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/LanguageMgr.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Application.h"
#include "vcltest/QtPrinters.h"

// The test program's form files are the resource "LanguageTest_xforms" (tests/fixtures/xforms);
// these take them away and give them back. Resource functions are declared outside any
// namespace.
void HideEmbeddedForms() {
    Q_CLEANUP_RESOURCE(LanguageTest_xforms);
}

void RestoreEmbeddedForms() {
    Q_INIT_RESOURCE(LanguageTest_xforms);
}

namespace {

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// The value -1 means that no exit was asked for; a successful run records 0.
int g_exitCode = -1;

// What the message box of the next modal loop showed; the box is closed with OK.
class TBoxWatcher {
public:
    // The timer fires once the next event loop runs, which is the modal loop of the box itself. It
    // is bound to m_context, so if no loop runs before the watcher is destroyed, the callback is
    // dropped and does not touch a dead object.
    TBoxWatcher() {
        QTimer::singleShot(0, &m_context, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Any other modal widget, or none, leaves Shown false and is not closed.
            if (!box) return;
            Shown = true;
            Text = box->text();
            Caption = box->windowTitle();
            Icon = box->icon();
            // The click ends the modal loop, so the texts and the icon are copied before it.
            box->button(QMessageBox::Ok)->click();
        });
    }
    bool Shown = false;
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;

private:
    QObject m_context;
};

// The application is started with a switch naming a file in the scratch folder, as the program
// would be; the developer switches end nothing but record the exit code.
class LanguageSwitchesTest : public ::testing::Test {
protected:
    // The members are initialised before this body, so m_previousFolder already holds the old
    // folder when the current one changes. The hook is set again for each test together with the
    // code it records.
    LanguageSwitchesTest() {
        langtest::RegisterTestClasses();
        g_exitCode = -1;
        LanguageResourceExit = [](int exitCode) { g_exitCode = exitCode; };
        QDir::setCurrent(PathText(folder.Path()));
    }
    ~LanguageSwitchesTest() override {
        // The process leaves the scratch folder before that member is destroyed, and
        // DoneApplication still runs with the QApplication alive.
        QDir::setCurrent(m_previousFolder);
        DoneApplication();
    }

    // The Forms section of a saved language resource file.
    static XmlPtr<IXMLNode> SavedForms(const std::filesystem::path& path) {
        XmlPtr<IXMLDocument> saved = LoadXMLDocument(PathText(path));
        if (!saved) return {};
        XmlPtr<IXMLElement> root = saved->GetDocumentElement();
        EXPECT_EQ(root->NodeName(), "LanguageResource");
        return root->ChildNodes()->FindNode("Forms");
    }

    testsupport::ScratchFolder folder;
    // The string must stay unchanged and be declared ahead of m_argv, which points into its
    // buffer.
    std::string switchArgument = "-MakeLangRes:" + (folder / "started.dat").string();

private:
    QString m_previousFolder = QDir::currentPath();
    // The platform is chosen before m_application is constructed, and the order of these members
    // ensures it. The last argument 0 keeps a value that the environment already has.
    bool m_offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    // QApplication keeps references to the count and the argument array, so both are members that
    // outlive it and not temporaries.
    int m_argc = 2;
    char m_name[5] = "test";
    char* m_argv[3] = {m_name, switchArgument.data(), nullptr};
    QApplication m_application{m_argc, m_argv};
};

TEST_F(LanguageSwitchesTest, EachSwitchFormWritesItsFileShowsTheBoxAndEndsTheProgram) {
    struct Case {
        QStringList arguments;
        std::string file;
        bool stringsOnly;
    };
    // Both prefixes and any letter case work, and a switch without a name writes a default file.
    // The last row gives both switches: MakeLangRes wins although it comes second, so second.xml
    // must not exist at the end.
    const Case cases[] = {
        {{"-makelangres:lower.dat"}, "lower.dat", true},
        {{"/MAKEFORMRES:upper.xml"}, "upper.xml", false},
        {{"other", "/MakeLangRes"}, "MakeNewLang.dat", true},
        {{"-makeformres"}, "MakeForms.xml", false},
        {{"-MakeFormRes:second.xml", "-MakeLangRes:first.dat"}, "first.dat", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        g_exitCode = -1;
        TBoxWatcher box;
        MakeLanguageResource(QStringList{"program"} + c.arguments);
        EXPECT_TRUE(box.Shown);
        EXPECT_EQ(box.Text, "Make language resource file successfully complete.\r\n" +
                                QString::fromStdString(c.file));
        EXPECT_EQ(box.Caption, "Information");
        EXPECT_EQ(box.Icon, QMessageBox::Information);
        EXPECT_EQ(g_exitCode, 0);

        // The form files in byte order of their names; TBroken.xfm is no form file.
        XmlPtr<IXMLNode> forms = SavedForms(folder / c.file);
        ASSERT_TRUE(forms);
        if (c.stringsOnly) {
            // The strings layout names its elements after the components and keeps only their
            // captions. The full layout in the other branch names them after the classes and keeps
            // properties such as Width and Left.
            EXPECT_EQ(forms->XML(),
                      "<Forms><frmAbout><lblVersion Caption=\"1.0\"/></frmAbout>"
                      "<frmTest Caption=\"Test\"><btnOk Caption=\"OK\"/></frmTest>"
                      "</Forms>");
        } else {
            XmlPtr<IXMLNodeList> entries = forms->SelectNodes("*");
            ASSERT_EQ(entries->Count(), 2);
            EXPECT_EQ(entries->Item(0)->NodeName(), "TAboutBox");
            EXPECT_EQ(entries->Item(0)->GetAttribute("Name"), "frmAbout");
            EXPECT_EQ(entries->Item(1)->NodeName(), "TTestForm");
            EXPECT_EQ(entries->Item(1)->GetAttribute("Width"), "300");
            EXPECT_EQ(entries->Item(1)->SelectSingleNode("TButton")->GetAttribute("Left"), "8");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "second.xml"));
}

TEST_F(LanguageSwitchesTest, NoSwitchOrNoEmbeddedFormsLetsTheStartGoOn) {
    // A bare word and a double dash are not switches.
    const QStringList none[] = {
        {"program"}, {"program", "MakeLangRes"}, {"program", "--MakeLangRes"}};
    for (const QStringList& arguments : none) {
        TBoxWatcher box;
        MakeLanguageResource(arguments);
        EXPECT_FALSE(box.Shown) << arguments.join(' ').toStdString();
    }

    HideEmbeddedForms();
    TBoxWatcher box;
    MakeLanguageResource({"program", "-MakeLangRes:nothing.dat"});
    // The forms are registered again right after the call, because the resource is shared by the
    // whole test program.
    RestoreEmbeddedForms();
    EXPECT_FALSE(box.Shown);
    EXPECT_FALSE(std::filesystem::exists(folder / "nothing.dat"));
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(LanguageSwitchesTest, AFileThatCannotBeWrittenRaisesInsteadOfReportingSuccess) {
    TBoxWatcher box;
    // The folder in the path does not exist, so creating the file fails. The exception comes
    // before the box and the exit hook, as the two checks below show.
    EXPECT_THROW(MakeLanguageResource({"program", "-MakeLangRes:missing/folder/out.dat"}),
                 EFCreateError);
    EXPECT_FALSE(box.Shown);
    EXPECT_EQ(g_exitCode, -1);
}

TEST_F(LanguageSwitchesTest, LoadLanguagesRunsTheSwitchesOfTheProgramsArguments) {
    std::filesystem::create_directories(folder / "Languages");
    testsupport::WriteFileBytes(folder / "Languages" / "en.xml",
                                "<LanguageResource Id=\"ENG\" name=\"English\" />");
    TBoxWatcher box;
    // The answer counts the one language file; the switch is not passed here but comes from the
    // arguments the fixture gave to QApplication.
    EXPECT_EQ(LoadLanguages(PathText(folder / "Languages") + "/*.xml"), 1);
    EXPECT_TRUE(box.Shown);
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_TRUE(SavedForms(folder / "started.dat"));
}

}  // namespace
