// The title manager: creation and its one reference, the list of titles and their positions,
// the extent, and when the canvas is cleared and redrawn.
#include <gtest/gtest.h>

#include <cstring>

#include "TestFonts.h"
#include "base/com/ComPtr.h"
#include "glyphos/Glyphos.h"

using glyphostest::PixelAt;

namespace {

// Gives each test a manager of its own and checks at the end that the creation reference was the
// last one, so a test that leaks a reference to the manager fails in TearDown.
class TitleManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateTitleManager(&manager), S_OK); }
    void TearDown() override {
        if (manager) {
            EXPECT_EQ(manager->Release(), 0u);
        }
    }

    // A new title goes to the end of the list, hence the index count - 1. The pointer is borrowed
    // from the manager and is not released by the tests. Null text leaves the title as it was
    // created.
    ITitle* AddTitle(const char16_t* text) {
        manager->AddTitle();
        ITitle* title = nullptr;
        EXPECT_EQ(manager->GetTitle(manager->GetTitleCount() - 1, &title), 1);
        if (title && text) title->SetText(text);
        return title;
    }

    ITitleManager* manager = nullptr;
};

}  // namespace

TEST(TitleManagerCreate, HandsOutOneReferenceAndItsOwnInterfaceOnly) {
    EXPECT_EQ(CreateTitleManager(nullptr), E_POINTER);
    ITitleManager* manager = nullptr;
    ASSERT_EQ(CreateTitleManager(&manager), S_OK);
    void* out = nullptr;
    ASSERT_EQ(manager->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(manager));
    ASSERT_EQ(manager->QueryInterface(IID_ITitleManager, &out), S_OK);
    EXPECT_EQ(out, manager);
    // A refused query must also overwrite the caller's pointer: out still holds the manager from
    // the query before and has to come back null.
    EXPECT_EQ(manager->QueryInterface(IID_ITitle, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(manager->QueryInterface(IID_ITitleManager, nullptr), E_POINTER);
    // Creation gave one reference and the two successful queries one each, so the count runs from
    // 3 down to 0. Had a refused query taken a reference, these numbers would be off by one.
    EXPECT_EQ(manager->Release(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
    EXPECT_EQ(manager->Release(), 0u);

    ComPtr<ITitleManager> another;
    ASSERT_EQ(CreateTitleManager(another.Put()), S_OK);
    EXPECT_EQ(another->GetTitleCount(), 0);
}

TEST_F(TitleManagerTest, KeepsTitlesInOrderWithTheirPositions) {
    ITitle* first = AddTitle(u"one");
    ITitle* second = AddTitle(u"two");
    EXPECT_EQ(manager->GetTitleCount(), 2);
    // AddRef and Release both report 1: a title does not count references, so holding one does not
    // extend its life. The manager's list decides that.
    EXPECT_EQ(first->AddRef(), 1u);
    EXPECT_EQ(first->Release(), 1u);
    INT x = -1, y = -1;
    ASSERT_EQ(manager->GetTitlePos(1, &x, &y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(manager->SetTitlePos(1, 12, -4), 1);
    ASSERT_EQ(manager->GetTitlePos(1, &x, &y), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, -4);
    // With two titles the valid indices are 0 and 1, so 2 is refused.
    EXPECT_EQ(manager->SetTitlePos(2, 1, 1), 0);
    EXPECT_EQ(manager->GetTitlePos(0, nullptr, &y), 0);

    // Both ends of the range are tried: -1 and the count itself, one past the last title.
    EXPECT_EQ(manager->DeleteTitle(-1), 0);
    EXPECT_EQ(manager->DeleteTitle(manager->GetTitleCount()), 0);
    // Removing the first title moves the second to index 0. It is the same object and it brings
    // its position along, so x is still 12.
    ASSERT_EQ(manager->DeleteTitle(0), 1);
    ITitle* now = nullptr;
    ASSERT_EQ(manager->GetTitle(0, &now), 1);
    EXPECT_EQ(now, second);
    ASSERT_EQ(manager->GetTitlePos(0, &x, &y), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(manager->GetTitle(1, &now), 0);
    EXPECT_EQ(manager->GetTitle(0, nullptr), 0);
}

TEST_F(TitleManagerTest, ExtentIsTheWidestTitleAndTheSumOfHeights) {
    INT width = -1, height = -1;
    ASSERT_EQ(manager->GetExtent(&width, &height), 1);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    ITitle* wide = AddTitle(u"ABC");
    ITitle* tall = AddTitle(u"A\nB");
    INT w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    wide->GetSize(&w1, &h1);
    tall->GetSize(&w2, &h2);
    ASSERT_GT(w1, w2);
    // A position far away must not enlarge the extent, which is made from the titles' sizes alone:
    // the larger width, and h1 + h2 for the height.
    ASSERT_EQ(manager->SetTitlePos(1, 500, 500), 1);
    ASSERT_EQ(manager->GetExtent(&width, &height), 1);
    EXPECT_EQ(width, w1);
    EXPECT_EQ(height, h1 + h2);
    EXPECT_EQ(manager->GetExtent(nullptr, &height), 0);
}

TEST_F(TitleManagerTest, IsEmptyUntilATitleIsGivenText) {
    EXPECT_EQ(manager->IsEmpty(), 1);
    ITitle* title = AddTitle(u"");
    EXPECT_EQ(manager->IsEmpty(), 1);
    // InsertChar changes the title's lines but not the text stored by SetText, and IsEmpty goes by
    // that stored text.
    ASSERT_EQ(title->InsertChar(0, 0, u'A'), 1);
    EXPECT_EQ(manager->IsEmpty(), 1) << "only the text last set counts";
    title->SetText(u"A");
    EXPECT_EQ(manager->IsEmpty(), 0);
}

TEST_F(TitleManagerTest, CanvasNeedsASize) {
    EXPECT_EQ(manager->Render(), nullptr);
    EXPECT_EQ(manager->SetCanvasSize(0, 10), 0);
    EXPECT_EQ(manager->SetCanvasSize(10, -1), 0);
    EXPECT_EQ(manager->Render(), nullptr);
    ASSERT_EQ(manager->SetCanvasSize(40, 30), 1);
    PixImage* canvas = manager->Render();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(PixWidth(canvas), 40);
    EXPECT_EQ(PixHeight(canvas), 30);
    // A refused size leaves the earlier one in force, so the canvas stays 40 pixels wide.
    EXPECT_EQ(manager->SetCanvasSize(0, 10), 0);
    EXPECT_EQ(PixWidth(manager->Render()), 40);
}

TEST_F(TitleManagerTest, CanvasIsRedrawnOnlyAfterAChange) {
    ITitle* title = AddTitle(u"l");
    // Moving the title to (3, 2) keeps its glyphs off pixel (0, 0), whose alpha can then show
    // whether the canvas was cleared.
    ASSERT_EQ(manager->SetTitlePos(0, 3, 2), 1);
    ASSERT_EQ(manager->SetCanvasSize(30, 40), 1);
    PixImage* canvas = manager->Render();
    ASSERT_NE(canvas, nullptr);
    BYTE* corner = PixelAt(canvas, 0, 0);
    ASSERT_EQ(corner[3], 0);
    corner[3] = 99;  // a mark that only clearing removes
    EXPECT_EQ(manager->Render(), canvas);
    EXPECT_EQ(PixelAt(canvas, 0, 0)[3], 99) << "nothing changed: not cleared";

    title->SetText(u"ll");
    // The same picture is reused after a change, so a pointer from an earlier Render still refers
    // to the current canvas as long as its size is not changed.
    EXPECT_EQ(manager->Render(), canvas);
    EXPECT_EQ(PixelAt(canvas, 0, 0)[3], 0) << "a changed title: cleared and redrawn";
    // Pixels with any alpha are counted. The low bound of 20 proves that something was drawn after
    // the clearing without depending on exact glyph shapes.
    INT covered = 0;
    for (INT row = 0; row < 40; ++row)
        for (INT column = 0; column < 30; ++column) covered += PixelAt(canvas, column, row)[3] != 0;
    EXPECT_GT(covered, 20);
}

TEST_F(TitleManagerTest, RenderToDrawsWithoutClearingAndTakesTheChange) {
    ITitle* title = AddTitle(u"l");
    ASSERT_EQ(manager->SetCanvasSize(30, 40), 1);
    // Uses up the change left by creating the title, so the SetText below is the one still pending
    // when RenderTo runs.
    manager->Render();
    title->SetText(u"ll");

    PixImage* other = glyphostest::MakePicture(30, 40);
    // A mark in the last pixel, away from the two letters at the top left. It survives if RenderTo
    // draws over the picture without clearing it first.
    PixelAt(other, 29, 39)[3] = 7;
    manager->RenderTo(other);
    EXPECT_EQ(PixelAt(other, 29, 39)[3], 7);
    INT covered = 0;
    for (INT row = 0; row < 40; ++row)
        for (INT column = 0; column < 30; ++column) covered += PixelAt(other, column, row)[3] != 0;
    EXPECT_GT(covered, 20);
    PixFree(other);

    PixImage* canvas = manager->Render();
    PixelAt(canvas, 0, 0)[3] = 99;
    EXPECT_EQ(manager->Render(), canvas);
    EXPECT_EQ(PixelAt(canvas, 0, 0)[3], 99) << "the change was drawn by RenderTo";

    // No expectation follows these calls: a null picture and one that was given no size must
    // simply be tolerated.
    manager->RenderTo(nullptr);
    PixImage* empty = PixCreate();
    manager->RenderTo(empty);
    PixFree(empty);
}
