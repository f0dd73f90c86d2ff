// The shipped skin through the program's skin engine: every file loads, and every item, part
// and slice of the design (and so of docs/skin.md) is found with its name and states.
#include "SkinDesign.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace skingen;

class SkinGenEngineTest : public ::testing::Test {
protected:
    // Runs before each test of this fixture. The preload list and the folder are set ahead of
    // Reload, so that it finds both in place.
    void SetUp() override {
        QStringList preload;
        for (const QString& file : PreloadFiles()) preload << file;
        SkinEngine()->SetPreloadList(preload);
        SkinEngine()->SetSkinFolder(QStringLiteral(SKIN_FOLDER));
        SkinEngine()->Reload();
    }
};

TEST_F(SkinGenEngineTest, LoadsEveryPreloadedFile) {
    EXPECT_EQ(SkinEngine()->FileCount(), int(PreloadFiles().size()));
    for (const QString& file : PreloadFiles())
        EXPECT_TRUE(SkinEngine()->LoadSkinFile(file)) << qPrintable(file);
}

// ASSERT guards the pointers that are used afterwards, since going on with a null one would crash;
// EXPECT lets the other checks continue.
TEST_F(SkinGenEngineTest, FindsEveryItemPartStateAndSlice) {
    for (const ItemSpec& spec : Design()) {
        TSkinItem* item = SkinEngine()->FindItem(spec.name);
        ASSERT_NE(item, nullptr) << qPrintable(spec.name);
        EXPECT_EQ(item->Name, spec.name);
        for (const PartSpec& partSpec : spec.parts) {
            TSkinItemPart* part = item->GetPart(partSpec.id);
            ASSERT_NE(part, nullptr) << qPrintable(spec.name) << " part " << partSpec.id;
            EXPECT_EQ(part->Name, partSpec.name);
            EXPECT_EQ(part->StateCount(), partSpec.states) << qPrintable(spec.name);
            // For a part without a picture the loop does not run at all, because its states are
            // written with empty rectangles and have no bitmap to find.
            for (int state = 0; state < part->StateCount() && !partSpec.size.isEmpty(); ++state) {
                TSkinItemState* loaded = part->GetState(state);
                EXPECT_FALSE(loaded->IsEmpty()) << qPrintable(spec.name) << " state " << state;
                EXPECT_NE(loaded->GetBitmap(), nullptr) << qPrintable(spec.name);
            }
        }
        // Equal counts together with the lookup of each id also catch a slice that is loaded but
        // not in the design.
        ASSERT_EQ(int(item->Slices.size()), int(spec.slices.size())) << qPrintable(spec.name);
        for (const SliceSpec& slice : spec.slices)
            EXPECT_NE(item->GetSlice(slice.id), nullptr)
                << qPrintable(spec.name) << " " << qPrintable(slice.id);
    }
    EXPECT_EQ(SkinEngine()->FindItem(QStringLiteral("None")), nullptr);
}

}  // namespace
