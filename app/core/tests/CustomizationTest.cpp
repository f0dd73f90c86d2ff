/*
 * Checks how customization keys are read from an XML file, how the link addresses follow from
 * them, and how addresses and paths are handed to the shell opener. The fixture writes small files
 * with an ENG and a DEU part into a scratch folder and loads them through TZEBCustomize, whose
 * Keys() and the link getters then answer from static state. That state outlives a single test, so
 * SetUp resets it before each one and TearDown takes the opener away again. The last two tests put
 * a lambda in place of the opener and look at what it was handed, or at the reason and the log
 * lines that follow when it fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/AppLog.h"
#include "core/LinkMgr.h"
#include "core/ZEBCustomizationClient.h"
#include "journa/Journa.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "toolbin/Toolbin.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

// fromStdString reads the path's bytes as UTF-8, so the conversion holds for file names in that
// encoding.
QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// A customization file with the given <Key> lines for ENG and for DEU.
std::string CustomizationFile(const std::string& english, const std::string& german) {
    // The two fragments go in unescaped, so callers pass ready XML; an empty fragment leaves its
    // Language element in place without any keys.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Customization>\n"
           "<Language Name=\"ENG\">" +
           english +
           "</Language>\n"
           "<Language Name=\"DEU\">" +
           german + "</Language>\n</Customization>\n";
}

class Customization : public ::testing::Test {
protected:
    void SetUp() override {
        // There are two layers of state, the document the library holds and the keys TZEBCustomize
        // has read from it, so both are dealt with here.
        LoadCustomizeXMLFileW(nullptr);
        TZEBCustomize::Clear();
        // none.xml is never written, so this load fails, yet a failed load still makes its
        // language current; each test therefore starts in ENG whatever language the one before it
        // ended in.
        TZEBCustomize::LoadFile(QPath(scratch / "none.xml"), TLanguageCode::ENG);
    }
    // An opener set by a test may capture that test's locals by reference, so it must not stay
    // installed once they are gone.
    void TearDown() override { SetShellOpener(nullptr); }

    // Every call overwrites the same file, so a test can load several contents in turn; `code`
    // picks the language part whose keys are read.
    bool Load(const std::string& english, const std::string& german, TLanguageCode code) {
        WriteFileBytes(scratch / "Customization.xml", CustomizationFile(english, german));
        return TZEBCustomize::LoadFile(QPath(scratch / "Customization.xml"), code);
    }

    ScratchFolder scratch;
};

TEST_F(Customization, WithoutAFileEveryLinkIsTheRedirectPageWithItsCode) {
    // The second member is the value of m in the redirect address: GetHomePageUrl, for one, has to
    // end in "pid=1001&m=dh".
    const std::pair<QString (*)(), const char*> pages[] = {
        {GetFacebookPageUrl, "c3"}, {GetHelpOnlinePageUrl, "do"}, {GetHomePageUrl, "dh"},
        {GetProductPageUrl, "dp"},  {GetReviewPageUrl, "wr"},     {GetSocialPageUrl, "sc"},
        {GetSupportPageUrl, "ds"},  {GetThemePageUrl, "c1"},      {GetTwitterPageUrl, "c4"},
    };
    for (const auto& [address, code] : pages) {
        EXPECT_EQ(address(), QStringLiteral("https://www.quellary.example/go.php?pid=1001&m=") +
                                 QLatin1String(code));
    }
    // A link added to WebLinks() without a row in the table above makes this count differ.
    EXPECT_EQ(WebLinks().size(), std::size(pages));
    EXPECT_FALSE(TZEBCustomize::Keys().EnableUpdate);
}

TEST_F(Customization, CustomizedAddressesAreUsedAsGivenAndOnlyStringKeysCount) {
    // The four keys differ in their Type: none at all and "STRING" in capitals both count as a
    // string, while "url" does not, so ThemePage falls back to its redirect address.
    ASSERT_TRUE(
        Load("<Key Name=\"HomePage\">www.example.com/home</Key>"
             "<Key Name=\"SupportPage\">https://example.com/support</Key>"
             "<Key Name=\"ThemePage\" Type=\"url\">https://example.com/themes</Key>"
             "<Key Name=\"TwitterPage\" Type=\"STRING\">https://example.com/t</Key>",
             "", TLanguageCode::ENG));
    // The getter returns the address without a scheme as it stands; adding one is left to OpenUrl.
    EXPECT_EQ(GetHomePageUrl(), QStringLiteral("www.example.com/home"));
    EXPECT_EQ(GetSupportPageUrl(), QStringLiteral("https://example.com/support"));
    EXPECT_EQ(GetThemePageUrl(), GetRedirectUrl(QStringLiteral("c1")));
    EXPECT_EQ(GetTwitterPageUrl(), QStringLiteral("https://example.com/t"));
    // The German part has none of them.
    TZEBCustomize::SetLanguage(QStringLiteral("deu"));
    // Keys are replaced as a whole on a language switch, not merged, so the ENG home page does not
    // shine through in DEU.
    EXPECT_EQ(GetHomePageUrl(), GetRedirectUrl(QStringLiteral("dh")));
    EXPECT_EQ(GetTwitterPageUrl(), GetRedirectUrl(QStringLiteral("c4")));
}

TEST_F(Customization, StandardKeysAreDecodedByTheirKind) {
    struct Case {
        std::string jump, type, enable;
        std::uint8_t jumpType, customizeType;
        bool enabled;
    };
    // Mixed case is accepted ("hIDE" gives 2), but the whole word must match, so "Jumps" gives 0
    // where "Jump" gives 1. Only the exact text "1" switches a flag on; "true" and "01" leave it
    // off.
    const Case cases[] = {
        {"Jump", "Normal", "1", 1, 1, true},
        {"hIDE", "dr", "0", 2, 2, false},
        {"Jumps", "Other", "true", 0, 0, false},
        {"", "", "01", 0, 0, false},
    };
    for (const Case& c : cases) {
        // AID changes with the row ("a-Jump", "a-hIDE" and so on), which shows that each pass
        // reads the new file and not the keys of the pass before.
        ASSERT_TRUE(Load(
            "<Key Name=\"ZEBJumpType\">" + c.jump + "</Key><Key Name=\"CustomizeType\">" + c.type +
                "</Key><Key Name=\"EnableAD\">" + c.enable + "</Key><Key Name=\"EnableUpdate\">" +
                c.enable + "</Key><Key Name=\"AID\">a-" + c.jump + "</Key>",
            "", TLanguageCode::ENG));
        const TCustomizeKeys& keys = TZEBCustomize::Keys();
        EXPECT_EQ(keys.ZEBJumpType, c.jumpType) << c.jump;
        EXPECT_EQ(keys.CustomizeType, c.customizeType) << c.type;
        EXPECT_EQ(keys.EnableAD, c.enabled) << c.enable;
        EXPECT_EQ(keys.EnableUpdate, c.enabled) << c.enable;
        // The file never names this key, and a flag without a key reads as false.
        EXPECT_FALSE(keys.TipsEnable);
        EXPECT_EQ(keys.AID, QString::fromStdString("a-" + c.jump));
    }
    // ReadKeys answers whether the online help's address was there.
    EXPECT_FALSE(TZEBCustomize::ReadKeys(TLanguageCode::ENG));
    // An empty HelpOnlinePage still counts as there: the key's presence decides, not its text.
    ASSERT_TRUE(Load("<Key Name=\"HelpOnlinePage\"></Key>", "", TLanguageCode::ENG));
    EXPECT_TRUE(TZEBCustomize::ReadKeys(TLanguageCode::ENG));
}

// Switching to the current language reads nothing again: the keys stay those read before even
// though what the library holds has changed; another language reads the new contents.
TEST_F(Customization, SwitchingToTheCurrentLanguageReadsNothing) {
    // The PIDs 1 to 4 differ by file and by language, so each value below tells exactly which part
    // of which file it was read from.
    ASSERT_TRUE(Load("<Key Name=\"PID\">1</Key>", "<Key Name=\"PID\">2</Key>", TLanguageCode::ENG));
    EXPECT_EQ(TZEBCustomize::Keys().PID, QStringLiteral("1"));
    WriteFileBytes(scratch / "second.xml",
                   CustomizationFile("<Key Name=\"PID\">3</Key>", "<Key Name=\"PID\">4</Key>"));
    // This goes to the library directly and past TZEBCustomize, so the document changes while the
    // keys already read do not.
    ASSERT_TRUE(LoadCustomizeXMLFileW(testsupport::WidePath(scratch / "second.xml").c_str()));

    TZEBCustomize::SetLanguage(QStringLiteral("eng"));
    EXPECT_EQ(TZEBCustomize::Keys().PID, QStringLiteral("1"));
    TZEBCustomize::SetLanguage(QStringLiteral("Deu"));
    EXPECT_EQ(TZEBCustomize::CurrentLanguage(), TLanguageCode::DEU);
    EXPECT_EQ(TZEBCustomize::Keys().PID, QStringLiteral("4"));
    // Back in ENG the answer is 3 and not 1, so the keys of a language left earlier are not kept
    // for its return.
    TZEBCustomize::SetLanguage(QStringLiteral("ENG"));
    EXPECT_EQ(TZEBCustomize::Keys().PID, QStringLiteral("3"));
}

TEST_F(Customization, AFailedLoadStillMakesItsLanguageCurrent) {
    EXPECT_FALSE(TZEBCustomize::LoadFile(QPath(scratch / "missing.xml"), TLanguageCode::KOR));
    EXPECT_EQ(TZEBCustomize::CurrentLanguage(), TLanguageCode::KOR);
    // The lookup ignores case, and an unknown or empty name falls back to ENG.
    const std::pair<const char*, TLanguageCode> names[] = {
        {"eng", TLanguageCode::ENG}, {"chs", TLanguageCode::CHS}, {"NLD", TLanguageCode::NLD},
        {"Esm", TLanguageCode::ESM}, {"XYZ", TLanguageCode::ENG}, {"", TLanguageCode::ENG},
    };
    for (const auto& [name, code] : names) {
        EXPECT_EQ(TZEBCustomize::LanguageCodeOf(QLatin1String(name)), code) << name;
    }
    EXPECT_EQ(TZEBCustomize::LanguageName(TLanguageCode::PLK), QStringLiteral("PLK"));
}

TEST_F(Customization, TheShippedFileHasEnglishAndGermanWithoutUpdates) {
    for (const char* language : {"ENG", "DEU"}) {
        ASSERT_TRUE(
            TZEBCustomize::LoadFile(QStringLiteral(DATA_FOLDER "/Customization.xml"),
                                    TZEBCustomize::LanguageCodeOf(QLatin1String(language))));
        // The product number stands both in the data file and in kProductIdentifier; changing just
        // one of them fails here.
        EXPECT_EQ(TZEBCustomize::Keys().PID, QString::number(kProductIdentifier)) << language;
        EXPECT_FALSE(TZEBCustomize::Keys().EnableUpdate) << language;
    }
}

// OpenUrl hands the opener an http or https address, with "http://" added only where the
// address has no ":".
TEST_F(Customization, OpenUrlAddsTheSchemeOnlyWhereThereIsNoColon) {
    std::vector<std::string> opened;
    // The opener records its argument and reports success, so a false from OpenUrl below comes
    // from its own check of the address.
    SetShellOpener([&](const std::string& argument) {
        opened.push_back(argument);
        return true;
    });
    const std::pair<const char*, bool> cases[] = {
        {"www.example.com/a", true},           {"https://example.com/b", true},
        {"HTTP://example.com/c", true},        {"", false},
        {"mailto:someone@example.com", false}, {"example.com:8080/d", false},
        {"file:///etc/passwd", false},
    };
    QString reason;
    for (const auto& [address, result] : cases) {
        EXPECT_EQ(OpenUrl(QLatin1String(address), reason), result) << address;
    }
    EXPECT_TRUE(OpenUrlInBrowserWindow(QStringLiteral("example.org"), false, reason));
    ASSERT_TRUE(
        Load("<Key Name=\"SupportPage\">support.example.com</Key>", "", TLanguageCode::ENG));
    EXPECT_TRUE(OpenUrl(GetSupportPageUrl(), reason));
    EXPECT_TRUE(OpenUrl(GetThemePageUrl(), reason));
    // Ten calls give six entries, since the four refused addresses never reach the opener.
    EXPECT_EQ(opened,
              (std::vector<std::string>{"http://www.example.com/a", "https://example.com/b",
                                        "HTTP://example.com/c", "http://example.org",
                                        "http://support.example.com",
                                        "https://www.quellary.example/go.php?pid=1001&m=c1"}));
}

// What cannot be opened (no opener could be started, a path that is not there) is refused with
// the reason in the language and a warning line in the run's log naming the target.
TEST_F(Customization, WhatCannotBeOpenedIsRefusedWithTheReasonInTheLanguageAndLogged) {
    ASSERT_GE(LanguageMgr()->LoadLanguages(QStringLiteral(DATA_FOLDER "/Languages/*.xml")), 2);
    const QString logPath = QPath(scratch / "run.log");
    // The handle must be above 0 because 0 is what SetLogHandle takes below for no log. utf16()
    // points into logPath, which therefore has to be a named variable and not a temporary.
    const std::int32_t handle =
        LogFileCreate(reinterpret_cast<const char16_t*>(logPath.utf16()), -1, 0, 0);
    ASSERT_GT(handle, 0);
    SetLogHandle(handle);
    SetShellOpener([](const std::string&) { return false; });
    const QString gone = QPath(scratch / "gone");
    struct Case {
        const char* language;
        std::function<bool(QString&)> open;
        const char* key;
        QString logged;
    };
    const Case cases[] = {
        {"ENG",
         [](QString& reason) { return OpenUrl(QStringLiteral("https://a.example/"), reason); },
         "INF_OpenerMissing",
         QStringLiteral("Warning: Cannot open \"https://a.example/\" (answer 0): xdg-open could "
                        "not be started")},
        {"DEU", [](QString& reason) { return OpenUrl(QStringLiteral("b.example"), reason); },
         "INF_OpenerMissing",
         QStringLiteral("Warning: Cannot open \"http://b.example\" (answer 0): xdg-open could "
                        "not be started")},
        {"DEU", [&](QString& reason) { return ShellOpen(gone, reason); }, "INF_OpenTargetMissing",
         QStringLiteral("Warning: Cannot open \"%1\" (answer 2): it does not exist").arg(gone)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The language is selected before the call because the reason is compared with GetLangText
        // in that same language.
        ASSERT_TRUE(LanguageMgr()->SelectLanguage(QLatin1String(c.language)));
        QString reason;
        EXPECT_FALSE(c.open(reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(reason, GetLangText(QLatin1String(c.key)));
    }
    // The log is detached before its handle is destroyed, so nothing is written to a dead handle,
    // and the file is read only after that.
    SetLogHandle(0);
    LogFileDestroy(handle);
    const QString log = QString::fromStdString(testsupport::ReadFileBytes(scratch / "run.log"));
    for (const Case& c : cases) EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
    // The last case's German reason is not the English one.
    const QString german = GetLangText(QStringLiteral("INF_OpenerMissing"));
    // `german` was taken while DEU was still selected. If both texts were equal, the comparisons
    // in the loop would also pass with an untranslated reason.
    ASSERT_TRUE(LanguageMgr()->SelectLanguage(QStringLiteral("ENG")));
    EXPECT_NE(GetLangText(QStringLiteral("INF_OpenerMissing")), german);
}

}  // namespace
