// The welcome window: the "do not show" box and the task-bar entry at start-up against from the
// menu, its button's caption, the start-up setting written afterwards, its rounded shape and the
// place kept for the player.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "ProgramDialogsFixture.h"
#include "core/Notifications.h"
#include "shell/StartForm.h"

namespace shelltest {
namespace {

TEST_F(ProgramDialogsTest, TheWelcomeWindowWritesWhetherItComesBack) {
    struct Case {
        bool atStartup;
        bool tick;
        Qt::Key key;
        bool expectedResult;
        bool expectedShowStart;
    };
    const Case cases[] = {
        {true, false, Qt::Key_Return, true, true},    {true, true, Qt::Key_Return, true, false},
        {true, false, Qt::Key_Escape, false, true},   {false, false, Qt::Key_Return, true, false},
        {false, false, Qt::Key_Escape, false, false},
    };
    for (const Case& c : cases) {
        SetShowStart(true);
        Later([&c] {
            auto* start = ShowingForm<TfrmStart>();
            ASSERT_NE(start, nullptr);
            EXPECT_EQ(start->cbNoShow->Visible(), c.atStartup);
            EXPECT_EQ(start->TaskIcon(), c.atStartup);
            EXPECT_EQ(start->btnOk->Caption(), c.atStartup
                                                   ? QStringLiteral("Skip")
                                                   : GetLangText(QStringLiteral("INF_BtnOK")));
            if (c.tick) start->cbNoShow->SetChecked(true);
            QTest::keyClick(start, c.key);
        });
        EXPECT_EQ(ShowStartDialog(c.atStartup), c.expectedResult) << c.atStartup << c.key;
        EXPECT_EQ(GetShowStart(), c.expectedShowStart) << c.atStartup << c.tick << c.key;
    }
}

TEST_F(ProgramDialogsTest, TheWelcomeWindowKeepsThePlayersPlaceAndIsRounded) {
    std::unique_ptr<TfrmStart> start(CreateSkinned<TfrmStart>(Application));
    EXPECT_EQ(start->ClientWidth(), 656);
    EXPECT_EQ(start->ClientHeight(), 449);
    EXPECT_EQ(start->SkinName(), QStringLiteral("EditorForm"));
    EXPECT_EQ(start->pnlPlayerPlace->Width(), 640);
    EXPECT_EQ(start->pnlPlayerPlace->Height(), 360);
    EXPECT_FALSE(start->btnCancel->Visible());
    start->Show();
    EXPECT_TRUE(start->RegionSet());
}

}  // namespace
}  // namespace shelltest
