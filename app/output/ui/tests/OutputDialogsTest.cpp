// The finish, share and TV-standard dialogs over a scratch application with the shipped texts
// and skin, the output actions recorded instead of carried out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "ScratchApp.h"
#include "core/SysConfigs.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/ui/RecordedOutputActions.h"
#include "output/ui/frmShare.h"
#include "output/ui/frmTurnOffComputer.h"
#include "output/ui/frmVideoStandard.h"
#include "vcl/StockClasses.h"
#include "vcltest/QtPrinters.h"

namespace {

// The showing dialog of class T, or null.
template <class T>
T* ShowingForm() {
    // The tests need this where a function creates and shows its dialog itself and hands out no
    // pointer to it. The forms are tried in list order; the cast gives null for a form of another
    // class, and a form that is made but not showing is passed over, so the first match is
    // returned.
    for (int i = 0; i < Screen->FormCount(); ++i) {
        if (auto* form = dynamic_cast<T*>(Screen->Forms(i)); form && form->Showing()) return form;
    }
    return nullptr;
}

// The first column past the control in its parent's coordinates: Left 10 and Width 30 give 40. The
// gap to a neighbour is therefore the neighbour's Left less this value.
int RightOf(const TControl* control) {
    return control->Left() + control->Width();
}

// The global App and the installed output actions point at objects of the running test. The
// constructor installs both; the destructor puts the earlier actions back and clears App, so that
// the next test starts from its own application.
class OutputDialogsTest : public vcltest::AppTest {
protected:
    OutputDialogsTest() {
        RegisterStockClasses();
        // Both paths end in a slash because file names are appended to them directly, as in
        // program + kInfoPicture.
        home = scratch.path() + QStringLiteral("/home/");
        program = scratch.path() + QStringLiteral("/program/");
        app = shelltest::MakeScratchApp(home, program, QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        shelltest::UseSkin(QStringLiteral(SKIN_FOLDER));
        // QFile::copy makes no folders, so this one has to exist before the picture is copied into
        // it. The count-down dialog cannot be set up without that picture.
        QDir().mkpath(program + QStringLiteral("Skin/Default"));
        QFile::copy(QStringLiteral(SKIN_FOLDER "/Information.png"),
                    program + TfrmTurnOffComputer::kInfoPicture);
        // The raw pointer is taken before the recorder is moved away, since the unique_ptr is
        // empty afterwards. SetOutputActions hands back the actions installed until now, and they
        // are kept for the destructor.
        auto recorder = std::make_unique<TRecordedOutputActions>();
        actions = recorder.get();
        previousActions = SetOutputActions(std::move(recorder));
    }
    ~OutputDialogsTest() override {
        ClearMessageBoxAnswers();
        // This ends the recorder's life, as the returned pointer is dropped at once; `actions`
        // must not be used after it.
        SetOutputActions(std::move(previousActions));
        // The global is cleared before the application is destroyed, so code that runs during the
        // destruction finds null and not a half-destroyed object.
        App = nullptr;
        app.reset();
        // Environment variables belong to the whole process; one left set would reach the tests
        // that run later in the same program.
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "QUELLARY_INI"})
            unsetenv(name);
    }

    // Creates the skinned dialog and sets it up without showing it. The unique_ptr owns the dialog
    // before InitDialog runs, so it is freed when the set-up throws.
    template <class T>
    static std::unique_ptr<T> Make() {
        auto dialog = std::unique_ptr<T>(CreateSkinned<T>(Application));
        dialog->InitDialog();
        return dialog;
    }

    // The count-down, shown modally, with its timer stepped by the test alone; `act` runs once
    // 59 shows. Answers the modal result.
    int RunCountDown(TfrmTurnOffComputer& dialog, std::function<void()> act) {
        // One day, 86,400,000 milliseconds, which still fits an int. The timer can stay enabled,
        // as the tests check, without ticking during a test, so after the first second the count
        // moves by direct calls of tmrTimer.
        dialog.tmr->SetInterval(24 * 3600 * 1000);
        // This has to be queued before ShowModal, which does not return until the dialog is
        // closed. The dialog may be captured by reference because the caller keeps it alive for
        // the whole call.
        Later([&dialog, act = std::move(act)] {
            // The label goes from 60 to 59 as the dialog shows. Waiting for that gives `act` the
            // same starting point each time; an earlier start would shift the number of steps to
            // zero by one.
            EXPECT_TRUE(RunUntil([&] { return dialog.lblTimes->Caption() == u"59"; }));
            act();
        });
        // `act` has to end the dialog, by a button, a key or the count reaching zero, or this call
        // would not return.
        return dialog.ShowModal();
    }

    // An absent key reads as "missing", which differs from any number the tests store. Values come
    // back as text, so they are compared with strings such as "78".
    QString Setting(const QString& section, const QString& key) {
        return AppConfig.ReadString(section, key, QStringLiteral("missing"));
    }

    // Members are destroyed in reverse order, so the folder is removed after the members declared
    // below it.
    QTemporaryDir scratch;
    QString home;
    QString program;
    std::unique_ptr<TApp> app;
    // Not owned here: the recorder belongs to the output actions from the constructor on. Its
    // Lines are not emptied between the steps of a test, so an expectation covers what was
    // recorded since the test began.
    TRecordedOutputActions* actions = nullptr;
    // The actions that were in place before the fixture, held so that the destructor can install
    // them again.
    std::unique_ptr<TOutputActions> previousActions;
};

TEST_F(OutputDialogsTest, TheCountDownShowsFiftyNineAtOnceAndPowersOffAtZero) {
    auto dialog = Make<TfrmTurnOffComputer>();
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Mission Completed!"));
    // The dialog is set up but not yet shown, so the full minute still stands.
    EXPECT_EQ(dialog->lblTimes->Caption(), QStringLiteral("60"));
    EXPECT_FALSE(dialog->imgInfo->Picture()->Graphic() == nullptr);
    const int result = RunCountDown(*dialog, [&] {
        EXPECT_TRUE(dialog->tmr->Enabled());
        // 58 steps down from 59 leave 1, the last value at which nothing may have been recorded.
        for (int step = 0; step < 58; ++step) dialog->tmrTimer(dialog->tmr);
        EXPECT_EQ(dialog->lblTimes->Caption(), QStringLiteral("1"));
        EXPECT_TRUE(actions->Lines.isEmpty());
        // The 59th step reaches zero. It has to power off and close the dialog by itself, as no
        // button is clicked in this test.
        dialog->tmrTimer(dialog->tmr);
        EXPECT_EQ(dialog->lblTimes->Caption(), QStringLiteral("0"));
    });
    // Running out counts as the same answer as a click on the OK button.
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(actions->Lines, QStringList{QStringLiteral("poweroff")});
    EXPECT_FALSE(dialog->tmr->Enabled());
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());
}

TEST_F(OutputDialogsTest, EveryOtherWayOfClosingStopsTheCountDownAndLeavesTheComputerOn) {
    struct Case {
        const char* name;
        std::function<void(TfrmTurnOffComputer&)> close;
    };
    // The three ways go through different code: a button's click, the form's key handling and
    // Close itself.
    const std::vector<Case> cases = {
        {"Cancel", [](TfrmTurnOffComputer& d) { d.btnCancel->Click(); }},
        {"Esc", [](TfrmTurnOffComputer& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](TfrmTurnOffComputer& d) { d.Close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dialog = Make<TfrmTurnOffComputer>();
        // mrOk stands for a shut-down, so whatever else the dialog answers here, it must not be
        // that.
        EXPECT_NE(RunCountDown(*dialog, [&] { c.close(*dialog); }), mrOk);
        EXPECT_FALSE(dialog->tmr->Enabled());
        // A tick that arrives after the closing is imitated by calling the handler directly. It
        // must neither count on from 59 nor reach the power-off.
        dialog->tmrTimer(dialog->tmr);
        EXPECT_EQ(dialog->SecondsLeft(), 59);
        // The recorder is shared by the three cases and not cleared, so a power-off in an earlier
        // case would show up in the later ones too.
        EXPECT_TRUE(actions->Lines.isEmpty());
    }
}

TEST_F(OutputDialogsTest, ShutDownPowersOffAtOnceAndARefusalIsShownWithItsReason) {
    auto dialog = Make<TfrmTurnOffComputer>();
    // The click comes while 59 seconds remain, so the one recorded line proves that OK does not
    // wait for the count.
    EXPECT_EQ(RunCountDown(*dialog, [&] { dialog->btnOk->Click(); }), mrOk);
    EXPECT_EQ(actions->Lines, QStringList{QStringLiteral("poweroff")});
    EXPECT_TRUE(AnsweredMessageBoxes().isEmpty());

    // From here the recorder refuses and gives a reason. The quotation marks in the reason check
    // that it reaches the message unchanged.
    actions->PowerOffSucceeds = false;
    actions->RefusalReason = QStringLiteral("Operation inhibited by \"backup\"");
    // The answer is queued before the dialog runs, because the warning comes up inside the click
    // on OK.
    QueueMessageBoxAnswer(IDOK);
    dialog = Make<TfrmTurnOffComputer>();
    // The dialog still answers mrOk after a refusal; the failure is told by the message box, not
    // by the modal result.
    EXPECT_EQ(RunCountDown(*dialog, [&] { dialog->btnOk->Click(); }), mrOk);
    ASSERT_EQ(AnsweredMessageBoxes().size(), 1);
    EXPECT_EQ(AnsweredMessageBoxes()[0].Text,
              QStringLiteral("The computer could not be shut down: Operation inhibited by "
                             "\"backup\""));
    // The mask keeps the icon bits of the flags and drops the button bits in the low four, so the
    // kind of buttons does not matter here.
    EXPECT_EQ(AnsweredMessageBoxes()[0].Flags & 0xF0, MB_ICONWARNING);
}

TEST_F(OutputDialogsTest, TheSecondsFollowTheHintLineAndTheDialogWidensForThem) {
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        // The language is chosen before the dialog is made, so that its labels are measured with
        // the texts of that language.
        ASSERT_TRUE(SelectLanguage(QString::fromLatin1(language)));
        auto dialog = Make<TfrmTurnOffComputer>();
        // Lower bounds, not exact places: a short hint may leave the labels and the width at their
        // designed values, here at least 460 wide. The exact distances are checked below with a
        // hint that forces a new layout.
        EXPECT_GE(dialog->lblTimes->Left(), RightOf(dialog->lblHint) + 5);
        EXPECT_GE(dialog->lblSeconds->Left(), RightOf(dialog->lblTimes) + 5);
        EXPECT_GE(dialog->ClientWidth(), RightOf(dialog->lblSeconds) + 12);
        EXPECT_GE(dialog->ClientWidth(), 460);
    }
    // A hint longer than the dialog pushes both labels right and widens it to hold them.
    auto dialog = Make<TfrmTurnOffComputer>();
    // Ten characters eight times over make a hint of 80 characters. Changing the caption alone
    // does not place the neighbours, so InitControls is run again.
    dialog->lblHint->SetCaption(QString(QStringLiteral("shut down ")).repeated(8));
    dialog->InitControls();
    // Now the hint decides everything: 5 pixels to the number, 5 more to the word after it, and 12
    // from there to the right edge.
    EXPECT_EQ(dialog->lblTimes->Left(), RightOf(dialog->lblHint) + 5);
    EXPECT_EQ(dialog->lblSeconds->Left(), RightOf(dialog->lblTimes) + 5);
    EXPECT_EQ(dialog->ClientWidth(), RightOf(dialog->lblSeconds) + 12);
}

TEST_F(OutputDialogsTest, AMissingInformationSignFailsTheSetUp) {
    ASSERT_TRUE(QFile::remove(program + TfrmTurnOffComputer::kInfoPicture));
    // Make is not used, as it would run InitDialog itself. Creating the dialog has to succeed
    // without the picture; the set-up is what must throw.
    std::unique_ptr<TfrmTurnOffComputer> dialog(CreateSkinned<TfrmTurnOffComputer>(Application));
    EXPECT_ANY_THROW(dialog->InitDialog());
}

TEST_F(OutputDialogsTest, ShareAddressesEncodeBothValuesOnTheConfiguredHttpsPages) {
    // The address carries the characters that would end or split a query value: a blank, ?, = , &
    // and #. Left bare, the & would start a new parameter and the # would cut off the rest.
    const QString video = QStringLiteral("https://youtu.be/a b?x=1&y=2#top");
    const QString text = QStringLiteral("Look: ü & 100% <new>!~");
    const QString encodedVideo =
        QStringLiteral("https%3A%2F%2Fyoutu.be%2Fa%20b%3Fx%3D1%26y%3D2%23top");
    // The letter ü becomes its two UTF-8 bytes, %C3%BC, and a percent sign in the text becomes
    // %25. The tilde stays as it is, while the exclamation mark is encoded.
    const QString encodedText = QStringLiteral("Look%3A%20%C3%BC%20%26%20100%25%20%3Cnew%3E%21~");
    // Nothing has been written to the Share section yet, so both addresses are built on the
    // default pages.
    TShareAddresses addresses = MakeShareAddresses(video, text);
    EXPECT_EQ(addresses.FirstSite, QStringLiteral("https://www.facebook.com/sharer.php?u=") +
                                       encodedVideo + QStringLiteral("&t=") + encodedText);
    EXPECT_EQ(addresses.SecondSite, QStringLiteral("https://twitter.com/intent/tweet?url=") +
                                        encodedVideo + QStringLiteral("&text=") + encodedText);

    struct Case {
        const char* setting;
        const char* page;  // null: the default
    };
    // A configured page without a query gets a question mark, one that already has a query gets an
    // ampersand. A page that is not https, has no host or has no scheme is passed over for the
    // default.
    const std::vector<Case> cases = {
        {"https://share.example.org/post", "https://share.example.org/post?"},
        {"https://share.example.org/post?lang=de", "https://share.example.org/post?lang=de&"},
        {"http://share.example.org/post", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https:///post", nullptr},
        {"share.example.org/post", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The same value goes into both settings, so each case checks the rule for both sites. The
        // names of the value parameters still differ: u and t for the first, url and text for the
        // second.
        AppConfig.WriteString(QStringLiteral("Share"), QStringLiteral("FacebookUrl"),
                              QString::fromLatin1(c.setting));
        AppConfig.WriteString(QStringLiteral("Share"), QStringLiteral("TwitterUrl"),
                              QString::fromLatin1(c.setting));
        addresses = MakeShareAddresses(QStringLiteral("https://v.example/1"), QStringLiteral("x"));
        const QString first = c.page ? QString::fromLatin1(c.page)
                                     : QStringLiteral("https://www.facebook.com/sharer.php?");
        const QString second = c.page ? QString::fromLatin1(c.page)
                                      : QStringLiteral("https://twitter.com/intent/tweet?");
        EXPECT_EQ(addresses.FirstSite, first + QStringLiteral("u=https%3A%2F%2Fv.example%2F1&t=x"));
        EXPECT_EQ(addresses.SecondSite,
                  second + QStringLiteral("url=https%3A%2F%2Fv.example%2F1&text=x"));
    }
}

// The success line keeps as much room at the right edge as at the left, in either language.
TEST_F(OutputDialogsTest, TheSuccessLineKeepsItsMarginAtTheRightEdge) {
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QString::fromLatin1(language)));
        const auto dialog = Make<TfrmShare>();
        // The label's Left serves as the margin. A label at 20 that is 400 wide ends at 420, so
        // the dialog has to be at least 440 wide.
        EXPECT_GE(dialog->ClientWidth(), RightOf(dialog->lblSuccess) + dialog->lblSuccess->Left());
    }
}

TEST_F(OutputDialogsTest, EachSiteButtonOpensItsPageAndTheDialogStaysUntilOk) {
    auto dialog = Make<TfrmShare>();
    EXPECT_EQ(dialog->ClientWidth(), 476);
    EXPECT_EQ(dialog->ClientHeight(), 126);
    EXPECT_FALSE(dialog->btnCancel->Visible());
    EXPECT_EQ(dialog->btnFacebook->SkinName(), QStringLiteral("BtnShareFacebook"));
    EXPECT_EQ(dialog->btnTwitter->SkinName(), QStringLiteral("BtnShareTwitter"));
    EXPECT_EQ(
        dialog->lblSuccess->Caption(),
        QStringLiteral("Congratulations, your movie has been uploaded to YouTube successfully."));
    const TShareAddresses addresses =
        MakeShareAddresses(QStringLiteral("https://v.example/1"), QStringLiteral("Mine"));
    dialog->SetAddresses(addresses.FirstSite, addresses.SecondSite);
    // The second site's button is clicked first, so the recorded order shows that each button
    // opens its own address. The dialog must still be showing after both, until OK closes it.
    Later([&] {
        dialog->btnTwitter->Click();
        dialog->btnFacebook->Click();
        EXPECT_TRUE(dialog->Showing());
        dialog->btnOk->Click();
    });
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_EQ(actions->Lines, QStringList({QStringLiteral("open ") + addresses.SecondSite,
                                           QStringLiteral("open ") + addresses.FirstSite}));
}

// Without a browser the dialog says which page could not be opened and why, in the language, and
// stays open for the other site.
TEST_F(OutputDialogsTest, ASitePageThatCannotBeOpenedIsNamedInAWarningWithTheReason) {
    actions->OpensSucceed = false;
    const TShareAddresses addresses =
        MakeShareAddresses(QStringLiteral("https://v.example/1"), QStringLiteral("Mine"));
    for (const char* language : {"ENG", "DEU"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QString::fromLatin1(language)));
        // The recorder gives this text back as the reason, so it is fetched again after each
        // change of language.
        actions->OpenFailure = GetLangText(QStringLiteral("INF_OpenerMissing"));
        // The boxes of the previous language are dropped, or the list compared below would hold
        // four texts and not two. Two answers are queued, one for each button.
        ClearMessageBoxAnswers();
        QueueMessageBoxAnswer(IDOK);
        QueueMessageBoxAnswer(IDOK);
        auto dialog = Make<TfrmShare>();
        dialog->SetAddresses(addresses.FirstSite, addresses.SecondSite);
        // The dialog is not shown for this: the clicks act directly, and the queued answers serve
        // the two warnings.
        dialog->btnFacebook->Click();
        dialog->btnTwitter->Click();
        QStringList boxes;
        for (const TAnsweredMessageBox& box : AnsweredMessageBoxes()) {
            EXPECT_EQ(box.Flags, UINT(MB_OK | MB_ICONWARNING));
            boxes << box.Text;
        }
        EXPECT_EQ(
            boxes,
            QStringList(
                {FormatLangText(QStringLiteral("INF_CantOpenAddress"), {addresses.FirstSite}) +
                     u'\n' + actions->OpenFailure,
                 FormatLangText(QStringLiteral("INF_CantOpenAddress"), {addresses.SecondSite}) +
                     u'\n' + actions->OpenFailure}));
    }
}

// The list's texts, in order.
QStringList Rows(const TfrmVideoStandard& dialog) {
    QStringList rows;
    // Read by index, so the order is the one the user sees, which the sorting checks depend on.
    for (int i = 0; i < dialog.lbCountry->Items()->Count(); ++i)
        rows.append(dialog.lbCountry->Items()->Get(i));
    return rows;
}

// The shown row of `country`, failing the test when the list lacks it.
int RowOf(const TfrmVideoStandard& dialog, const QString& country) {
    // A missing country gives -1. The check is an EXPECT, so the test is marked as failed but goes
    // on with that row.
    const int row = dialog.lbCountry->Items()->IndexOf(country);
    EXPECT_GE(row, 0) << country.toStdString();
    return row;
}

// The countries whose answer is NTSC, in shown order.
QStringList NtscCountries(TfrmVideoStandard& dialog) {
    // Each row is selected and answered through DoOK without showing the dialog. An answer of 1 is
    // NTSC. The last row stays selected afterwards.
    QStringList ntsc;
    for (const QString& country : Rows(dialog)) {
        dialog.lbCountry->SetItemIndex(RowOf(dialog, country));
        dialog.DoOK();
        if (dialog.Answer() == 1) ntsc.append(country);
    }
    return ntsc;
}

TEST_F(OutputDialogsTest, TheCountryListShowsEightyFourCountriesSortedByTheirShownNames) {
    auto dialog = Make<TfrmVideoStandard>();
    EXPECT_EQ(dialog->ClientWidth(), 297);
    EXPECT_EQ(dialog->ClientHeight(), 365);
    EXPECT_FALSE(dialog->btnCancel->Visible());
    const QStringList rows = Rows(*dialog);
    // An ASSERT, because the checks below read from the middle and the end of the list.
    ASSERT_EQ(rows.size(), kCountryCount);
    EXPECT_EQ(rows.mid(0, 5),
              QStringList({"Albania", "Algeria", "Argentina", "Australia", "Austria"}));
    EXPECT_EQ(rows.mid(RowOf(*dialog, QStringLiteral("Costa Rica")), 4),
              QStringList({"Costa Rica", "Cuba", "Cyprus", "Czech"}));
    EXPECT_EQ(rows.back(), QStringLiteral("Yemen"));
    EXPECT_EQ(
        NtscCountries(*dialog),
        QStringList({"Bolivia", "Canada", "Chile", "China (Taiwan)", "Colombia", "Congo",
                     "Costa Rica", "El Salvador", "Guatemala", "Japan", "Korea", "Mexico", "Panama",
                     "Peru", "Philippines", "Puerto Rico", "Trinidad", "USA", "Venezuela"}));

    dialog.reset();  // a second dialog alive at once would have another name
    ASSERT_TRUE(SelectLanguage(QStringLiteral("DEU")));
    const auto germanDialog = Make<TfrmVideoStandard>();
    EXPECT_EQ(germanDialog->Caption(), QStringLiteral("Länderliste"));
    const QStringList german = Rows(*germanDialog);
    ASSERT_EQ(german.size(), kCountryCount);
    // Umlauts sort with their base letters, not after Z or by the English names.
    EXPECT_EQ(german.mid(0, 3), QStringList({"Ägypten", "Albanien", "Algerien"}));
    EXPECT_EQ(german.mid(RowOf(*germanDialog, QStringLiteral("Jordanien")), 3),
              QStringList({"Jordanien", "Kanada", "Katar"}));
    EXPECT_EQ(german.mid(RowOf(*germanDialog, QStringLiteral("Oman")), 3),
              QStringList({"Oman", "Österreich", "Pakistan"}));
    EXPECT_EQ(german.back(), QStringLiteral("Zypern"));
    // The names are translated and sorted differently, so the number is compared: the same 19
    // countries as in the English list above.
    EXPECT_EQ(NtscCountries(*germanDialog).size(), 19);
}

TEST_F(OutputDialogsTest, TheChosenCountryAnswersItsStandardAndIsRemembered) {
    struct Case {
        const char* name;
        int stored;               // -2: nothing stored yet
        const char* preselected;  // null: no row
        const char* chosen;       // null: the list's selection left as it is
        bool doubleClick;
        std::int32_t answer;
        const char* remembered;
    };
    // The remembered number is the country's place in the form file's table (USA 78, Canada 9),
    // so that it keeps naming the same country in every language.
    const std::vector<Case> cases = {
        {"first use, the first row", -2, "Albania", nullptr, false, 0, "1"},
        {"USA", -2, "Albania", "USA", false, 1, "78"},
        {"USA again", 78, "USA", nullptr, false, 1, "78"},
        {"Canada by double-click", 0, "Algeria", "Canada", true, 1, "9"},
        {"a row beyond the list", 84, nullptr, nullptr, false, 0, "-1"},
        {"a negative row", -5, nullptr, nullptr, true, 0, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("SelectCountryId");
        // A stored -2 is the table's sign for a first use. The whole section is erased then, so
        // the key does not exist, which is not the same as a key with a bad number.
        if (c.stored == -2)
            AppConfig.EraseSection(QStringLiteral("System"));
        else
            AppConfig.WriteInteger(QStringLiteral("System"), key, c.stored);
        // 7 is neither of the two standards, so an answer that was not written would be noticed.
        std::int32_t answer = 7;
        Later([&] {
            auto* dialog = ShowingForm<TfrmVideoStandard>();
            ASSERT_NE(dialog, nullptr);
            // The stored number is not the shown row. Stored 0 selects Algeria, while the first
            // row, Albania, has number 1. A number outside the table, 84 or -5, selects nothing.
            EXPECT_EQ(dialog->lbCountry->ItemIndex(),
                      c.preselected ? RowOf(*dialog, QString::fromUtf8(c.preselected)) : -1);
            // Without a chosen country the preselection is answered as it stands. With no row
            // selected that gives 0, and -1 is remembered.
            if (c.chosen)
                dialog->lbCountry->SetItemIndex(RowOf(*dialog, QString::fromUtf8(c.chosen)));
            // A double-click on the list has to do the same as OK, so both ways end the dialog and
            // both are followed by the same checks.
            if (c.doubleClick)
                dialog->lbCountryDblClick(dialog->lbCountry);
            else
                dialog->btnOk->Click();
        });
        EXPECT_TRUE(ShowVideoStandardDialog(answer));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(Setting(QStringLiteral("System"), key), QString::fromLatin1(c.remembered));
    }
}

// The list holds the focus as the dialog opens: a country's first letters, typed at once,
// choose it, and Enter answers for it.
TEST_F(OutputDialogsTest, TheCountryListTakesTheLettersTypedAsItOpens) {
    // With nothing stored the first row would be selected, so an answer for Japan can come only
    // from the typed letters.
    AppConfig.EraseSection(QStringLiteral("System"));
    std::int32_t answer = 7;
    Later([] {
        auto* dialog = ShowingForm<TfrmVideoStandard>();
        ASSERT_NE(dialog, nullptr);
        // Qt reports a focus widget only for an active window, so the dialog is made active before
        // it is asked.
        QApplication::setActiveWindow(dialog);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, dialog->lbCountry);
        // The fallback to the dialog keeps the key calls from getting a null widget when nothing
        // has the focus; the check before it has failed the test by then.
        QTest::keyClicks(focused ? focused : dialog, QStringLiteral("Ja"));
        QTest::keyClick(focused ? focused : dialog, Qt::Key_Return);
    });
    EXPECT_TRUE(ShowVideoStandardDialog(answer));
    // Japan answers 1, and its place in the table is 42. Both have to agree, so a wrong row with
    // the right standard is noticed.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(Setting(QStringLiteral("System"), QStringLiteral("SelectCountryId")),
              QStringLiteral("42"))
        << "Japan";
}

TEST_F(OutputDialogsTest, CancellingTheCountryListAnswersNothing) {
    AppConfig.WriteInteger(QStringLiteral("System"), QStringLiteral("SelectCountryId"), 78);
    std::int32_t answer = 7;
    Later([] { QTest::keyClick(ShowingForm<TfrmVideoStandard>(), Qt::Key_Escape); });
    EXPECT_FALSE(ShowVideoStandardDialog(answer));
    // On cancelling, the caller's variable keeps its value, here the 7 set above, and the
    // function's result is what tells that there is no answer.
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(Setting(QStringLiteral("System"), QStringLiteral("SelectCountryId")),
              QStringLiteral("78"));
}

}  // namespace
