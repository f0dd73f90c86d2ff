// Filling resource grids from resource lists and managers, and the resource player over a
// stand-in engine and over the object factory's own.
#include <gtest/gtest.h>

#include <vector>

#include "AppFixture.h"
#include "FakeEngine.h"
#include "FakeResources.h"
#include "core/Global.h"
#include "core/MoxResourceLib.h"
#include "core/ResourceList.h"
#include "kqcontrols/LanguageMgr.h"
#include "vcl/Application.h"
#include "views/ResPlayer.h"

namespace {

// Languages and an open filter are set up before each test, since the tests read translated hints
// and count grid items. The grid has no owner, so the destructor deletes it.
class ResPlayerTest : public vcltest::AppTest {
protected:
    ResPlayerTest() {
        EXPECT_GE(LoadLanguages(QStringLiteral(LANGUAGE_FOLDER "/*.xml")), 1);
        EXPECT_TRUE(SelectLanguage(QStringLiteral("ENG")));
        // Count() covers items whose kind shares a bit with the filter; with all 16 bits set,
        // every non-zero kind is counted.
        grid->SetFilter(0xFFFF);
    }
    ~ResPlayerTest() override {
        // The player goes first, while the grid its previews are registered under still exists.
        // The call also runs in tests that made no player or have already freed it.
        FreeResPlayer();
        delete grid;
    }

    std::unique_ptr<TResourceItem> Entry(const QString& id, std::uint16_t flag) {
        auto item = std::make_unique<TResourceItem>(nullptr, id);
        item->Flag = flag;
        return item;
    }

    TResView* grid = new TResView(nullptr);
};

TEST_F(ResPlayerTest, FillsTheGridWithKindsHintsAndBoundItems) {
    TResourceList list(QStringLiteral("Effects"));
    TResourceItem* first = list.Add(Entry(QStringLiteral("Blur"), kResourceFlagImage));
    TResourceItem* second = list.Add(Entry(QStringLiteral("Glow"), kResourceFlagItem));
    // The grid's tag chooses the hint text: 1 gives the resource hint, 0 the normal one.
    grid->SetTag(1);
    FillResView(&list, grid, true);
    ASSERT_EQ(grid->Count(), 2);
    EXPECT_EQ(grid->Items(0)->Data(), first);
    EXPECT_EQ(grid->Items(1)->Data(), second);
    EXPECT_EQ(grid->Items(0)->Kind(), kResourceFlagImage);
    EXPECT_EQ(grid->Items(1)->Kind(), kResourceFlagItem);
    const QString resourceHint = Translate(QStringLiteral("INF_ResourceHint"));
    EXPECT_FALSE(resourceHint.isEmpty());
    EXPECT_EQ(grid->Items(0)->Hint(), resourceHint);
    // Another grid's hint; without clear the items are added after the present ones.
    grid->SetTag(0);
    FillResView(&list, grid, false);
    ASSERT_EQ(grid->Count(), 4);
    EXPECT_EQ(grid->Items(3)->Hint(), Translate(QStringLiteral("INF_NormalHint")));
    EXPECT_NE(grid->Items(3)->Hint(), resourceHint);
    FillResView(&list, grid, true);
    EXPECT_EQ(grid->Count(), 2);
    EXPECT_EQ(int(grid->ItemList().All.size()), 2);
}

// LoadResourceList appends the manager's resources behind the entries already in the list, then
// fills the grid from the whole list. With "kept" at 0, item0 to item2 land at 1 to 3, so grid
// item 2 shows item1.
TEST_F(ResPlayerTest, LoadsEveryResourceOfTheManagerInOrder) {
    coretest::FakeManager manager(RESMGR_MOTIONS, 3);
    {
        TMoxResourceMgr wrapper(&manager, CreateResourceOf<TResourceBase>);
        TResourceList list(QStringLiteral("Motions"));
        list.Add(Entry(QStringLiteral("kept"), kResourceFlagItem));
        LoadResourceList(&wrapper, &list, grid, true);
        ASSERT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Items(1)->Id, QStringLiteral("item0"));
        EXPECT_EQ(list.Items(3)->Id, QStringLiteral("item2"));
        ASSERT_EQ(grid->Count(), 4);
        EXPECT_EQ(grid->Items(2)->Caption(), QStringLiteral("item1"));
        EXPECT_EQ(grid->Items(2)->Data(), list.Items(2));
        // No manager: nothing changes.
        LoadResourceList(nullptr, &list, grid, true);
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(grid->Count(), 4);
        // The grid's items point at list entries through Data, so they are cleared before the list
        // dies at the end of the block.
        grid->Clear();
    }
    // Checked after the block, when list and wrapper are gone and must have given back their
    // references; the manager is declared outside to outlive them.
    for (const auto& resource : manager.resources) EXPECT_EQ(resource.references, 0);
}

TEST_F(ResPlayerTest, LoopsOnEndAndPostsNoDataPointer) {
    ComPtr<FakeEngine> engine(new FakeEngine());
    FakeEngine::Next() = engine.Get();
    std::vector<TMsg> posted;
    {
        TResPlayer player(&FakeEngine::Create);
        FakeEngine::Next() = nullptr;
        ASSERT_EQ(player.Engine(), static_cast<IMediaPlayer*>(engine.Get()));
        EXPECT_NE(player.ViewManager(), nullptr);
        EXPECT_NE(player.AudioInput(), nullptr);
        ASSERT_NE(engine->callback, nullptr);
        // Collects the messages for the player's own window. The lambda refers to posted and
        // player, so the filter is removed, by the same &posted key, before either goes away.
        InstallMessageFilter(&posted, [&](TMsg& message, bool&) {
            if (message.hwnd == player.NotifyWindow()) posted.push_back(message);
        });
        engine->Report(PLAYER_REPORT_POSITION, 1.5);
        engine->Report(PLAYER_REPORT_END, 0.0);
        QCoreApplication::sendPostedEvents();
        Application->ProcessMessages();
        RemoveMessageFilter(&posted);
        ASSERT_EQ(posted.size(), 2u);
        for (const TMsg& message : posted) {
            EXPECT_EQ(message.message, UINT(PLAYER_NOTIFY));
            EXPECT_EQ(message.lParam, 0);
        }
        EXPECT_EQ(engine->calls.back(), "Play");
    }
    // The test's own ComPtr keeps the engine alive past the player, so the destructor's last call
    // on it can still be read.
    EXPECT_EQ(engine->callback, nullptr);
    EXPECT_EQ(engine->calls.back(), "SetCallback(null)");
}

// Releasing a grid's preview takes its engine view out of the view manager and leaves the other:
// of two views one remains. The ComPtrs keep both view objects alive after removal, so they can
// still be asked for an index.
TEST_F(ResPlayerTest, RemovingAGridsPreviewRemovesItsEngineView) {
    TResPlayer* player = GetResPlayer();
    EXPECT_EQ(GetResPlayer(), player);  // made once
    IPlayerViewMgr* views = player->ViewManager();
    ASSERT_NE(views, nullptr);
    ComPtr<IPlayerView> first;
    ComPtr<IPlayerView> second;
    const RECT bounds{0, 0, 96, 96};
    ASSERT_TRUE(SUCCEEDED(views->CreateView(nullptr, &bounds, first.Put())));
    ASSERT_TRUE(SUCCEEDED(views->CreateView(nullptr, &bounds, second.Put())));
    TResView other(nullptr);
    player->AddPreview(grid, second.Get());
    ReleaseResViewPreview(&other);  // any grid: nothing to remove
    EXPECT_EQ(player->PreviewCount(), 1);
    ReleaseResViewPreview(grid);
    EXPECT_EQ(player->PreviewCount(), 0);
    INT count = 0;
    views->GetViewCount(&count);
    EXPECT_EQ(count, 1);
    // Starting from -1 shows that GetIndex really wrote the 0.
    INT index = -1;
    second->GetIndex(&index);
    EXPECT_EQ(index, 0);
    FreeResPlayer();  // removes the views left
    first->GetIndex(&index);
    EXPECT_EQ(index, 0);
    ReleaseResViewPreview(grid);  // no player: nothing
}

}  // namespace
