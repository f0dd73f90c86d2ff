// The progress window: its built-in layout and caption, the owner kept disabled while it exists,
// the bar's clamps, Cancelled after every way of closing early or at the maximum, the tip line
// shortened with "...", and the owner enabled again however the window ends: HideProcess, the
// guard left by an exception, the window freed directly, or the owner freed first.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DialogsFixture.h"
#include "kqcontrols/KQProcessForm.h"

namespace dialogstest {
namespace {

// Gives each test a fresh, visible owner form and takes everything down again afterwards. The
// member initialiser makes the form before the constructor body runs, so the body can use it at
// once.
class ProcessFormTest : public DialogsTest {
protected:
    ProcessFormTest() {
        owner->SetName(QStringLiteral("frmOwner"));
        owner->SetBounds(100, 100, 500, 300);
        owner->Show();
    }
    // HideProcess comes first because a test stopped by a failed ASSERT may leave its window open,
    // and the next test would then find that window. If the test has already freed the owner, the
    // pointer is null and the delete does nothing.
    ~ProcessFormTest() override {
        HideProcess();
        delete owner.data();
    }

    // A QPointer turns null when the form is destroyed. Tests may therefore delete the owner
    // themselves without the destructor deleting it a second time.
    QPointer<TForm> owner = new TForm(nullptr);
};

TEST_F(ProcessFormTest, TheWindowShowsItsLayoutAndKeepsItsOwnerDisabledUntilHidden) {
    TfrmProcess* window = ShowProcess(owner, QStringLiteral("Adding photos"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ProcessWindow(), window);
    EXPECT_TRUE(window->Showing());
    EXPECT_EQ(window->Owner(), owner.data());
    EXPECT_FALSE(owner->Enabled());
    EXPECT_EQ(window->Caption(), QStringLiteral("Loading..."));
    EXPECT_EQ(window->ClientWidth(), 387);
    EXPECT_EQ(window->ClientHeight(), 51);
    EXPECT_EQ(window->Cursor(), crHourGlass);
    EXPECT_EQ(window->SkinName(), QStringLiteral("BaseFormEx"));
    EXPECT_EQ(window->lblTips->Caption(), QStringLiteral("Adding photos"));
    EXPECT_EQ(window->lblTips->Left(), 8);
    EXPECT_EQ(window->lblTips->Top(), 9);
    const TKQProgressBar& bar = *window->pbProgress;
    EXPECT_EQ(QRect(bar.Left(), bar.Top(), bar.Width(), bar.Height()), QRect(8, 26, 292, 16));
    EXPECT_TRUE(bar.ShowPercent());
    EXPECT_EQ(window->btnCancel->Left(), 306);
    EXPECT_EQ(window->btnCancel->Top(), 20);
    EXPECT_EQ(window->btnCancel->Width(), 74);
    // The button answers Esc through this property, which the "Esc" case of the closing test
    // depends on.
    EXPECT_TRUE(window->btnCancel->Cancel());

    // A second call finds the same window; an empty text keeps the tip.
    EXPECT_EQ(ShowProcess(owner, QString()), window);
    EXPECT_EQ(window->lblTips->Caption(), QStringLiteral("Adding photos"));

    HideProcess();
    EXPECT_EQ(ProcessWindow(), nullptr);
    EXPECT_EQ(ShowingForm<TfrmProcess>(), nullptr);
    EXPECT_TRUE(owner->Enabled());
    // Hiding with no window left must do nothing. The fixture's destructor relies on this, since
    // it calls HideProcess after tests that have already hidden theirs.
    HideProcess();
}

TEST_F(ProcessFormTest, TheCaptionIsTranslatedAndThenTheApplicationsName) {
    UseLanguage("", "<frmProcess Caption=\"Chargement\"/>");
    EXPECT_EQ(ShowProcess(owner, QString())->Caption(), QStringLiteral("Chargement"));
    // While a window exists ShowProcess returns that same one, so it has to go before a new window
    // can take a new caption.
    HideProcess();
    // The translation is still in use here, so the next check also shows that the application's
    // title wins over a translated caption.
    Application->SetTitle(QStringLiteral("Quellary"));
    EXPECT_EQ(ShowProcess(owner, QString())->Caption(), QStringLiteral("Quellary"));
}

TEST_F(ProcessFormTest, PositionsAreClampedToTheBar) {
    TfrmProcess* window = ShowProcess(owner, QString());
    window->SetMax(10);
    struct Case {
        int value;
        int position;
    };
    // With a maximum of 10, -5 is raised to 0, 50 is lowered to 10, and 4 and 10 pass unchanged.
    for (const Case& c : {Case{-5, 0}, Case{4, 4}, Case{50, 10}, Case{10, 10}}) {
        window->SetPosition(c.value);
        EXPECT_EQ(window->pbProgress->Position(), c.position) << c.value;
    }
    struct TChanges {
        int count = 0;
        void Changed(TObject*) { ++count; }
    } changes;
    window->pbProgress->OnChange = TNotifyEvent(&changes, &TChanges::Changed);
    window->SetMax(10);
    EXPECT_EQ(changes.count, 0) << "the same maximum changes nothing";
    // The position already stands at 10 after the loop and 20 does not force it to move, so the
    // single call counted below comes from the maximum alone.
    window->SetMax(20);
    EXPECT_EQ(window->pbProgress->Max(), 20);
    EXPECT_EQ(changes.count, 1);
}

// A report of progress only marks what changed: the window paints once the loop runs, once for
// all the reports that came meanwhile, so a quick stream of reports does not hold the loop.
TEST_F(ProcessFormTest, ReportsPaintOnceTheLoopRunsNotEachAtOnce) {
    TfrmProcess* window = ShowProcess(owner, QString());
    window->SetMax(50);
    // Works off the paints still due from showing the window and setting its maximum, so the
    // counter starts with nothing pending.
    QCoreApplication::processEvents();
    struct TPaints : QObject {
        QWidget* window = nullptr;
        int count = 0;
        // Installed on the application object, the filter sees events for other objects too, hence
        // the cast and the ancestor test. Returning false lets each event go on to its receiver,
        // so counting does not stop the painting.
        bool eventFilter(QObject* object, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(object);
            if (event->type() == QEvent::Paint && widget &&
                (widget == window || window->isAncestorOf(widget)))
                ++count;
            return false;
        }
    } paints;
    paints.window = window;
    QCoreApplication::instance()->installEventFilter(&paints);
    for (int i = 1; i <= 20; ++i) {
        window->SetText(QStringLiteral("photo%1.jpg").arg(i));
        window->SetPosition(i);
    }
    EXPECT_EQ(paints.count, 0);
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&paints);
    EXPECT_GE(paints.count, 1) << "the window shows the last report";
    // Qt sends each widget a paint event of its own, so one pass over the window and its children
    // may count more than once. Painting per report would give at least 20.
    EXPECT_LE(paints.count, 3);
    EXPECT_EQ(window->lblTips->Caption(), QStringLiteral("photo20.jpg"));
    EXPECT_EQ(window->pbProgress->Position(), 20);
}

TEST_F(ProcessFormTest, ClosingBeforeTheMaximumCancelsAndEveryCloseEnablesTheOwner) {
    struct Case {
        std::string name;
        std::function<void(TfrmProcess&)> close;
        int position;
        bool cancelled;
    };
    // The position decides the outcome, not the way of closing. With a maximum of 10, closing at 9
    // still cancels, while even the Cancel button leaves Cancelled false at 10.
    const std::vector<Case> cases = {
        {"Cancel clicked", [](TfrmProcess& w) { w.btnCancel->Click(); }, 3, true},
        {"Esc", [](TfrmProcess& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 3, true},
        {"closed", [](TfrmProcess& w) { w.Close(); }, 9, true},
        {"closed at the maximum", [](TfrmProcess& w) { w.Close(); }, 10, false},
        {"Cancel clicked at the maximum", [](TfrmProcess& w) { w.btnCancel->Click(); }, 10, false},
    };
    for (const Case& c : cases) {
        TfrmProcess* window = ShowProcess(owner, QStringLiteral("Working"));
        window->SetMax(10);
        window->SetPosition(c.position);
        // Without this check the later test for an enabled owner would also pass if the owner had
        // not been disabled at all.
        ASSERT_FALSE(owner->Enabled()) << c.name;
        c.close(*window);
        Application->ProcessMessages();
        // Closing only hides the window. The object outlives both Close() and the message loop, so
        // a caller can still ask Cancelled() until it calls HideProcess.
        EXPECT_EQ(window->Cancelled(), c.cancelled) << c.name;
        EXPECT_FALSE(window->Visible()) << c.name;
        EXPECT_TRUE(owner->Enabled()) << c.name;
        HideProcess();
    }
}

TEST_F(ProcessFormTest, AnExceptionLeavingTheGuardsScopeHidesTheWindowAndEnablesTheOwner) {
    // Declared outside the try block so that it outlives the guard and can tell whether the window
    // object was really destroyed.
    QPointer<TfrmProcess> shown;
    try {
        TProcessGuard guard(owner, QStringLiteral("Adding clips"));
        shown = guard.Window();
        guard->SetMax(4);
        guard->SetPosition(1);
        ASSERT_FALSE(owner->Enabled());
        // Unwinding runs the guard's destructor before the handler is entered, so the window is
        // already gone when the checks after the catch run.
        throw std::runtime_error("a clip could not be read");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(ProcessWindow(), nullptr);
    EXPECT_TRUE(owner->Enabled());
}

TEST_F(ProcessFormTest, TheWindowFreedDirectlyEnablesItsOwnerAndIsForgotten) {
    // This bypasses HideProcess, so the window's own destruction must enable the owner and clear
    // what ProcessWindow() returns. The HideProcess at the end must then not touch the freed
    // window.
    delete ShowProcess(owner, QString());
    EXPECT_EQ(ProcessWindow(), nullptr);
    EXPECT_TRUE(owner->Enabled());
    HideProcess();
}

TEST_F(ProcessFormTest, AnOwnerFreedFirstTakesTheWindowAlongAndANewOneCanBeMade) {
    QPointer<TfrmProcess> first = ShowProcess(owner, QStringLiteral("First"));
    // The form owns the window, so the window is destroyed in the course of its owner's
    // destruction.
    delete owner.data();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ProcessWindow(), nullptr);
    HideProcess();

    TForm other(nullptr);
    other.Show();
    {
        // The inner block ends the guard while `other` still exists, so the form can be checked
        // afterwards.
        TProcessGuard guard(&other, QStringLiteral("Second"));
        ASSERT_NE(guard.Window(), nullptr);
        EXPECT_EQ(guard->Owner(), &other);
        EXPECT_FALSE(other.Enabled());
    }
    EXPECT_TRUE(other.Enabled());
    // Without an owner the window belongs to the application and disables nothing.
    TfrmProcess* ownerless = ShowProcess(nullptr, QString());
    EXPECT_EQ(ownerless->OwnerForm(), nullptr);
    HideProcess();
}

TEST_F(ProcessFormTest, ATipTooWideForTheWindowEndsInAnEllipsis) {
    TfrmProcess* window = ShowProcess(owner, QString());
    const QString wide = QString(200, u'W');
    window->SetText(wide);
    const QString shown = window->lblTips->Caption();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    // Without its three dots the tip must be an unchanged beginning of the text. The next check
    // keeps a result cut down to almost nothing from passing.
    EXPECT_TRUE(wide.startsWith(shown.chopped(3)));
    EXPECT_GT(shown.size(), 10);
    // The room is the client width less a margin of 8 on both sides: 387 - 16 = 371 pixels.
    EXPECT_LE(window->lblTips->Width(), 387 - 2 * 8);
    // A text that fits must appear whole again, so shortening one tip must not affect the next.
    window->SetText(QStringLiteral("short.jpg"));
    EXPECT_EQ(window->lblTips->Caption(), QStringLiteral("short.jpg"));
}

// Ten pixels a character, one a dot, nothing for half a surrogate pair (so a cut inside a pair
// would be the cheapest fit).
int MeasureForTest(const QString& text) {
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'.') {
            width += 1;
        } else if (text[i].isHighSurrogate() && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            width += 10;
            // Skips the low half so that a whole pair counts as one character of ten pixels.
            ++i;
        } else if (!text[i].isSurrogate()) {
            width += 10;
        }
    }
    return width;
}

TEST(ShortenText, CutsAtTheEndUntilTheRestAndTheEllipsisFit) {
    // This character lies outside the basic plane, so QString holds it as two surrogate units that
    // must be kept or cut together.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString text;
        int limit;
        QString expected;
    };
    // "abcdef" measures 60. At 30, "abc..." needs 33 and is too wide, so "ab..." with 23 is taken.
    // At 2 even the dots do not fit, yet they are still returned. "abc" with the smile measures
    // 40; at 35, keeping half the pair would also measure 33, but the expected text drops the pair
    // whole. In the last case the result measures exactly 33, so the limit itself is allowed.
    const std::vector<Case> cases = {
        {QStringLiteral("abc"), 30, QStringLiteral("abc")},
        {QString(), 0, QString()},
        {QStringLiteral("abcdef"), 59, QStringLiteral("abcde...")},
        {QStringLiteral("abcdef"), 30, QStringLiteral("ab...")},
        {QStringLiteral("abcdef"), 2, QStringLiteral("...")},
        {QStringLiteral("abc") + smile, 35, QStringLiteral("abc...")},
        {QStringLiteral("ab") + smile + QStringLiteral("cd"), 33,
         QStringLiteral("ab") + smile + QStringLiteral("...")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenText(c.text, c.limit, MeasureForTest), c.expected)
            << c.text.toStdString() << " in " << c.limit;
    }
}

}  // namespace
}  // namespace dialogstest
