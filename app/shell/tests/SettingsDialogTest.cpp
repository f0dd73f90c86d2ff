// The settings dialog: the update period's table both ways, what OK stores and what Cancel
// leaves, "Default", the language preview on the dialog alone against OK switching the program,
// and the temporary folder's button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <functional>
#include <memory>

#include "ProgramDialogsFixture.h"
#include "core/Notifications.h"
#include "core/SysConfigs.h"
#include "shell/AboutForm.h"
#include "shell/SettingsForm.h"

namespace shelltest {
namespace {

// Tests either build the dialog themselves with MakeDialog and press its buttons, or let
// ShowSettingsDialog make it and reach it from a Later callback. Only the second way shows what
// happens to the rest of the program after OK or Cancel.
class SettingsDialogTest : public ProgramDialogsTest {
protected:
    // InitDialog runs here, so the settings a test wants to see in the dialog must be in place
    // before this call.
    std::unique_ptr<TfrmSettings> MakeDialog() {
        std::unique_ptr<TfrmSettings> dialog(CreateSkinned<TfrmSettings>(Application));
        dialog->InitDialog();
        return dialog;
    }

    // Selects the language with that Id in the list as the user does.
    static void ChooseLanguage(TfrmSettings& dialog, const QString& id) {
        TLanguageList* languages = LanguageMgr()->Languages();
        // The entry is found through its language object rather than by position, so the order of
        // the list need not match that of the language manager.
        const TObject* language = languages->GetItem(languages->IndexOfId(id));
        dialog.cbLanguage->SetItemIndex(dialog.cbLanguage->Items()->IndexOfObject(language));
        // The change handler is called by hand, so the preview follows the new index as it would
        // after a user's pick.
        dialog.cbLanguage->OnChange(dialog.cbLanguage);
    }

    // Reads the configuration and not App->LiveUpdate, so a test sees what was stored and not just
    // what is held in memory.
    static QString StoredPeriod() {
        return AppConfig.ReadString(QStringLiteral("System"), QStringLiteral("UpdatePeriod"), {});
    }
};

TEST(UpdatePeriodTable, PeriodsAndListEntriesMapBothWays) {
    // The last three periods, 14, -1 and 31 days, have no entry of their own and fall back to
    // entry 0, "Never".
    const std::pair<int, int> shown[] = {{0, 0},  {1, 1},  {7, 2}, {30, 3},
                                         {14, 0}, {-1, 0}, {31, 0}};
    for (const auto& [period, index] : shown) EXPECT_EQ(UpdatePeriodIndex(period), index) << period;
    // The way back has another fallback: an index outside 0 to 3, such as -1 for no selection or
    // 4, gives 7 days and not 0.
    const std::pair<int, int> stored[] = {{0, 0}, {1, 1}, {2, 7}, {3, 30}, {-1, 7}, {4, 7}};
    for (const auto& [index, period] : stored)
        EXPECT_EQ(UpdatePeriodOfIndex(index), period) << index;
}

TEST_F(SettingsDialogTest, TheDialogShowsTheStoredSettings) {
    // 30 days maps to entry 3, which the list shows as "Every Month".
    App->LiveUpdate->UpdatePeriod = 30;
    App->SetDefLanguage(QStringLiteral("DEU"));
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->ClientWidth(), 514);
    EXPECT_EQ(dialog->ClientHeight(), 311);
    EXPECT_EQ(dialog->beTempFolder->Text(), App->PathMgr->GetTempPath());
    EXPECT_TRUE(dialog->beTempFolder->ReadOnly());
    EXPECT_EQ(dialog->cbLanguage->Items()->Count(), 2);
    EXPECT_EQ(dialog->cbLanguage->Text(), QStringLiteral("Deutsch"));
    // The entry is still English although "Deutsch" is the stored choice: filling the dialog
    // selects the language in the list but does not preview it.
    EXPECT_EQ(dialog->cbUpdateitem->Text(), QStringLiteral("Every Month"));
}

TEST_F(SettingsDialogTest, AnUnknownStoredPeriodShowsNeverAndOkStoresNever) {
    // 14 is saved first, so the "0" read at the end can only come from OK. The period maps to
    // entry 0 and entry 0 maps back to 0 days, so the old value does not survive an OK.
    App->LiveUpdate->UpdatePeriod = 14;
    App->LiveUpdate->Save();
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->cbUpdateitem->Text(), QStringLiteral("Never"));
    dialog->btnOk->Click();
    // The dialog is never shown modally here; the click leaves its result in ModalResult, where it
    // can be read directly.
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    EXPECT_EQ(StoredPeriod(), QStringLiteral("0"));
    EXPECT_EQ(App->LiveUpdate->UpdatePeriod, 0);
}

TEST_F(SettingsDialogTest, OkStoresEveryFieldAtOnce) {
    const QString folder = home + QStringLiteral("Scratch/");
    QDir().mkpath(folder);
    // Switched off first, so that the reset can be seen switching it on again.
    SetConfirmDelete(false);
    auto dialog = MakeDialog();
    dialog->beTempFolder->SetText(folder);
    ChooseLanguage(*dialog, QStringLiteral("DEU"));
    // Entry 1 stands for a period of one day, hence the stored "1" below.
    dialog->cbUpdateitem->SetItemIndex(1);
    dialog->btnReset->Click();
    dialog->btnOk->Click();
    EXPECT_EQ(AppConfig.ReadString(QStringLiteral("Paths"), QStringLiteral("Temp"), {}), folder);
    EXPECT_EQ(App->GetDefLanguage(), QStringLiteral("DEU"));
    EXPECT_EQ(StoredPeriod(), QStringLiteral("1"));
    EXPECT_TRUE(GetConfirmDelete());
}

// The counterpart of the reset in the test above: OK alone must not switch the questions back on.
TEST_F(SettingsDialogTest, WithoutResetTheNotificationQuestionsStayOff) {
    SetConfirmDelete(false);
    auto dialog = MakeDialog();
    dialog->btnOk->Click();
    EXPECT_FALSE(GetConfirmDelete());
}

TEST_F(SettingsDialogTest, DefaultFillsTheDefaultsAndCancelStoresNothing) {
    // The installed language and the stored period are chosen to differ from what the dialog shows
    // at first, so each field visibly changes when "Default" is pressed.
    App->DefInstallLang = QStringLiteral("DEU");
    App->LiveUpdate->UpdatePeriod = 30;
    App->LiveUpdate->Save();
    SetConfirmDelete(false);
    // Taken before the dialog is made, so a write by its creation, by "Default" or by Cancel would
    // show up in the comparison.
    const QByteArray before = IniBytes();
    auto dialog = MakeDialog();
    // The callback has to be set up before ShowModal, which returns only after the callback has
    // closed the dialog.
    Later([&] {
        dialog->btnDefault->Click();
        EXPECT_EQ(dialog->beTempFolder->Text(), App->DataFolder + QStringLiteral("Temp/"));
        EXPECT_EQ(dialog->cbLanguage->Text(), QStringLiteral("Deutsch"));
        EXPECT_EQ(dialog->Caption(), QStringLiteral("Einstellungen"));
        // "Default" picks entry 2, 7 days, and its text is already German because the language
        // preview translates the list too.
        EXPECT_EQ(dialog->cbUpdateitem->Text(), QStringLiteral("Wöchentlich"));
        // The reset is only noted until OK; after Cancel the confirmation is still off.
        EXPECT_TRUE(dialog->ResetPending());
        dialog->btnCancel->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(IniBytes(), before);
    EXPECT_EQ(App->LiveUpdate->UpdatePeriod, 30);
    EXPECT_FALSE(GetConfirmDelete());
}

TEST_F(SettingsDialogTest, AChosenLanguageTranslatesTheDialogAloneUntilOk) {
    // Another window of the program, made before the choice.
    std::unique_ptr<TfrmAbout> other(CreateSkinned<TfrmAbout>(Application));
    Later([&] {
        auto* dialog = ShowingForm<TfrmSettings>();
        ASSERT_NE(dialog, nullptr);
        // Selected before the language changes, to show that translating the list keeps the
        // selection: entry 3 turns from "Every Month" into "Monatlich".
        dialog->cbUpdateitem->SetItemIndex(3);
        ChooseLanguage(*dialog, QStringLiteral("DEU"));
        EXPECT_EQ(dialog->Caption(), QStringLiteral("Einstellungen"));
        EXPECT_EQ(dialog->btnCancel->Caption(), QStringLiteral("&Abbrechen"));
        EXPECT_EQ(dialog->cbUpdateitem->Text(), QStringLiteral("Monatlich"));
        // The preview must stay inside the dialog: the other window, the current language and the
        // texts looked up by key all remain English.
        EXPECT_EQ(other->Caption(), QStringLiteral("About"));
        EXPECT_EQ(LanguageMgr()->Current()->Id(), QStringLiteral("ENG"));
        EXPECT_EQ(GetLangText(QStringLiteral("INF_BtnCancel")), QStringLiteral("Cancel"));
        dialog->btnOk->Click();
    });
    EXPECT_TRUE(ShowSettingsDialog());
    EXPECT_EQ(App->GetDefLanguage(), QStringLiteral("DEU"));
    EXPECT_EQ(LanguageMgr()->Current()->Id(), QStringLiteral("DEU"));
    // The window that was open before the choice is translated by OK as well; it does not have to
    // be made anew.
    EXPECT_EQ(other->Caption(), QStringLiteral("Info"));
    EXPECT_EQ(StoredPeriod(), QStringLiteral("30"));
}

TEST_F(SettingsDialogTest, CancelKeepsTheProgramsLanguage) {
    Later([] {
        auto* dialog = ShowingForm<TfrmSettings>();
        ASSERT_NE(dialog, nullptr);
        ChooseLanguage(*dialog, QStringLiteral("DEU"));
        dialog->btnCancel->Click();
    });
    // The false result tells the caller that the dialog was cancelled; neither the stored nor the
    // current language has moved.
    EXPECT_FALSE(ShowSettingsDialog());
    EXPECT_EQ(App->GetDefLanguage(), QStringLiteral("ENG"));
    EXPECT_EQ(LanguageMgr()->Current()->Id(), QStringLiteral("ENG"));
}

// Enter answers as OK and Esc as Cancel wherever the focus is: in either list or the folder's
// box; the keys reach the focused control as the keyboard gives them.
TEST_F(SettingsDialogTest, EnterAndEscCloseTheDialogAsOkAndCancelFromEveryField) {
    const std::pair<Qt::Key, TModalResult> keys[] = {{Qt::Key_Return, mrOk},
                                                     {Qt::Key_Escape, mrCancel}};
    // The fields are given as functions because each of the six pairs of field and key gets a
    // dialog of its own, so no result is left over from the pair before.
    const std::function<TWinControl*(TfrmSettings&)> fields[] = {
        [](TfrmSettings& d) { return d.cbLanguage; },
        [](TfrmSettings& d) { return d.cbUpdateitem; },
        [](TfrmSettings& d) { return d.beTempFolder; },
    };
    for (const auto& field : fields) {
        for (const auto& [key, result] : keys) {
            auto dialog = MakeDialog();
            TWinControl* focused = field(*dialog);
            SCOPED_TRACE(focused->Name().toStdString() +
                         (key == Qt::Key_Return ? " Enter" : " Esc"));
            Later([&dialog, focused, key] {
                // Qt gives the keyboard focus only within the active window, so the dialog is
                // activated before SetFocus.
                QApplication::setActiveWindow(dialog.get());
                focused->SetFocus();
                ASSERT_TRUE(focused->Focused());
                // The key goes to the widget that really holds the focus, which may be a child
                // inside the control.
                QTest::keyClick(QApplication::focusWidget(), key);
                // Ends the modal loop if the key closed nothing, so that ShowModal returns and the
                // test goes on.
                if (dialog->ModalResult() == mrNone) dialog->btnCancel->Click();
            });
            EXPECT_EQ(dialog->ShowModal(), result);
        }
    }
}

TEST_F(SettingsDialogTest, TheFolderButtonCreatesTheFolderAndOpensIt) {
    // Neither "new" nor "deeper" exists yet, so the button has to create both levels.
    const QString folder = home + QStringLiteral("new/deeper/");
    auto dialog = MakeDialog();
    dialog->beTempFolder->SetText(folder);
    dialog->btnTempFolder->Click();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(opened, QStringList{folder});
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

TEST_F(SettingsDialogTest, AFolderThatCannotBeMadeIsReportedAndNotOpened) {
    const QString file = home + QStringLiteral("plain.txt");
    // A plain file stands where a folder is needed, so creating "sub" below it fails whatever
    // rights the user has.
    QFile(file).open(QIODevice::WriteOnly);
    auto dialog = MakeDialog();
    dialog->beTempFolder->SetText(file + QStringLiteral("/sub/"));
    // Queued before the click because the box is answered while the click is being handled.
    QueueMessageBoxAnswer(IDOK);
    dialog->btnTempFolder->Click();
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes()[0].Text, GetLangText(QStringLiteral("INF_CreateFolderFail")));
    EXPECT_EQ(AnsweredMessageBoxes()[0].Flags, UINT(MB_ICONWARNING));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SettingsDialogTest, TheFieldsButtonTakesAChosenWritableFolder) {
    const QString chosen = home + QStringLiteral("Chosen/");
    QDir().mkpath(chosen);
    auto dialog = MakeDialog();
    const QString before = dialog->beTempFolder->Text();
    // Shows the dialog and clicks the middle of the button's rectangle: with edges at 100 and 120
    // the click would land at 110.
    const auto pressButton = [&] {
        const TRect button = dialog->beTempFolder->GetButtonRect();
        dialog->Show();
        QTest::mouseClick(
            dialog->beTempFolder, Qt::LeftButton, {},
            QPoint((button.left + button.right) / 2, (button.top + button.bottom) / 2));
    };
    // Cancel comes first, to show that the text stays; the second press then replaces it with the
    // chosen folder.
    QueueDialogCancel();
    pressButton();
    EXPECT_EQ(dialog->beTempFolder->Text(), before);
    QueueDialogAnswer(chosen);
    pressButton();
    EXPECT_EQ(dialog->beTempFolder->Text(), chosen);
    ASSERT_EQ(AnsweredDialogs().size(), 2);
    // The first request started in the folder that the field showed at that moment.
    EXPECT_EQ(AnsweredDialogs()[0].initialDir, before);
}

}  // namespace
}  // namespace shelltest
