// Title items: loading and saving the MoxTitleItem element, rendering at a frame with an effect
// or a motion, and moving a motion's path with the item.
#include <gtest/gtest.h>

#include "CaptionFixtures.h"
#include "CaptionLibrary.h"
#include "MoxTitleImp.h"
#include "pixara/Pixara.h"

using namespace captiontest;

namespace {

double g_lastRatio = -1.0;
int g_calls = 0;

void RecordRatio(PixImage*, PixImage*, const EffectParam* param) {
    g_lastRatio = param->Ratio;
    ++g_calls;
}

// Puts a recording effect named "Recorder" in the shared table.
void AddRecorder() {
    CaptionEffectInfo record{};
    const std::u16string name = u"Recorder";
    std::copy(name.begin(), name.end(), record.Name);
    record.Effect = &RecordRatio;
    CCaptionLibrary::AppendEffects({record});
}

ComPtr<CMoxTitleImp> LoadedItem(const ItemSpec& spec, HRESULT* result = nullptr) {
    ComPtr<CMoxTitleImp> item(new CMoxTitleImp);
    const HRESULT loaded = item->Load(ItemXml(spec));
    if (result) *result = loaded;
    return item;
}

std::vector<MotionPoint> PathPoints(IMotionResource& motion) {
    INT keyFrames = 0;
    motion.GetKeyFrameCount(&keyFrames);
    std::vector<MotionPoint> points;
    MotionSegment segment{};
    for (INT s = 0; s + 1 < keyFrames; ++s) {
        motion.GetSegment(s, &segment);
        points.insert(points.end(), segment.P, segment.P + 3);
    }
    points.push_back(segment.P[3]);
    return points;
}

}  // namespace

TEST(TitleItem, RenderAtGivesTheEffectItsRatio) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder"});
    const OwnedPicture frame = NewPicture(320, 180);
    struct Case {
        UINT index;
        UINT count;
        HRESULT result;
        double ratio;
    } const cases[] = {{10, 10, S_OK, 1.0}, {5, 10, S_OK, 0.5}, {0, 1, S_OK, 1.0},
                       {1, 1, S_OK, 1.0},   {0, 0, S_OK, 1.0},  {11, 10, E_FAIL, -1.0}};
    for (const Case& c : cases) {
        g_lastRatio = -1.0;
        EXPECT_EQ(item->RenderAt(frame.get(), c.index, c.count), c.result) << c.index;
        EXPECT_DOUBLE_EQ(g_lastRatio, c.ratio) << c.index << " of " << c.count;
    }
    EXPECT_EQ(item->RenderAt(nullptr, 0, 1), E_FAIL);
}

TEST(TitleItem, AnItemWithoutTextDrawsNothingAndSucceeds) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder", .text = u""});
    const OwnedPicture frame = NewPicture(320, 180);
    g_calls = 0;
    EXPECT_EQ(item->RenderAt(frame.get(), 1, 2), S_OK);
    EXPECT_EQ(g_calls, 0);
}

TEST(TitleItem, AnUnknownEffectLoadsEmptyAndSavesOnlyTheRoot) {
    HRESULT result = E_FAIL;
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"No Such Effect"}, &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_TRUE(item->TitlesEmpty());
    std::u16string text;
    EXPECT_EQ(item->Save(text), E_FAIL);
    EXPECT_EQ(text, u"<MoxTitleItem/>\r\n");
    ComPtr<CMoxTitleImp> copy;
    EXPECT_EQ(item->Clone(copy), E_FAIL);
}

TEST(TitleItem, AnotherRootOrAMissingBlockFailsTheLoad) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item(new CMoxTitleImp);
    EXPECT_EQ(item->Load(u"<TitleItem/>"), E_FAIL);
    EXPECT_EQ(item->Load(u"<MoxTitleItem><EffectID>Recorder</EffectID></MoxTitleItem>"), E_FAIL);
    EXPECT_EQ(item->Load(u"not xml <"), E_FAIL);
}

TEST(TitleItem, RatiosAndPercentagesAreWrittenBackUnchanged) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder", .ratio = 5700});
    EffectParam param{};
    ASSERT_EQ(item->GetEffectParam(&param), S_OK);
    EXPECT_DOUBLE_EQ(param.Ratio, 0.57);
    EXPECT_DOUBLE_EQ(param.EffectIn, 30.0);
    std::u16string text;
    ASSERT_EQ(item->Save(text), S_OK);
    EXPECT_NE(text.find(u"<Ratio>5700</Ratio>"), std::u16string::npos);
    EXPECT_NE(text.find(u"<EffectIn>3000</EffectIn>"), std::u16string::npos);
}

TEST(TitleItem, MovingTheItemMovesEveryPathPoint) {
    CaptionFolder folder;
    folder.StartMotions();
    HRESULT result = E_FAIL;
    ComPtr<CMoxTitleImp> item = LoadedItem(
        ItemSpec{.effect = u"", .motion = kShippedMotion, .motionKeyFrames = 3, .motionPoints = 7},
        &result);
    ASSERT_EQ(result, S_OK);
    ComPtr<IMotionResource> motion;
    ASSERT_EQ(item->GetMotion(motion.Put()), S_OK);
    ASSERT_TRUE(motion);
    const std::vector<MotionPoint> before = PathPoints(*motion.Get());
    ASSERT_EQ(before.size(), 7u);
    EffectParam param{};
    item->GetEffectParam(&param);
    param.ImagePosX = 60;
    ASSERT_EQ(item->SetEffectParam(&param), S_OK);
    const std::vector<MotionPoint> after = PathPoints(*motion.Get());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t k = 0; k < after.size(); ++k) {
        EXPECT_NEAR(after[k].x - before[k].x, 0.1, 1e-5) << k;
        EXPECT_NEAR(after[k].y, before[k].y, 1e-6) << k;
    }
}

TEST(TitleItem, AMotionThatIsNotInstalledOrLacksPointsFailsTheLoad) {
    CaptionFolder folder;
    folder.StartMotions();
    HRESULT result = S_OK;
    LoadedItem(ItemSpec{.effect = u"", .motion = u"{00000000-0000-0000-0000-000000000000}"},
               &result);
    EXPECT_EQ(result, E_FAIL);
    LoadedItem(
        ItemSpec{.effect = u"", .motion = kShippedMotion, .motionKeyFrames = 3, .motionPoints = 4},
        &result);
    EXPECT_EQ(result, E_FAIL);
}

TEST(TitleItem, AMotionItemSavesAndReloadsItsPath) {
    CaptionFolder folder;
    folder.StartMotions();
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"", .motion = kShippedMotion});
    std::u16string first;
    ASSERT_EQ(item->Save(first), S_OK);
    ComPtr<CMoxTitleImp> reread(new CMoxTitleImp);
    ASSERT_EQ(reread->Load(first), S_OK);
    std::u16string second;
    ASSERT_EQ(reread->Save(second), S_OK);
    EXPECT_EQ(first, second);
    const OwnedPicture frame = NewPicture(320, 180);
    EXPECT_EQ(reread->RenderAt(frame.get(), 10, 125), S_OK);
}

TEST(TitleItem, EveryTextParamBecomesATitleThatSavesAndClones) {
    AddRecorder();
    std::u16string text = ItemXml(ItemSpec{.effect = u"Recorder", .text = u"One"});
    const std::size_t begin = text.find(u"<TextParam>");
    const std::size_t end = text.find(u"</TextParam>") + std::u16string(u"</TextParam>").size();
    std::u16string second = text.substr(begin, end - begin);
    second.replace(second.find(u"One"), 3, u"Two");
    text.insert(end, second);
    ComPtr<CMoxTitleImp> item(new CMoxTitleImp);
    ASSERT_EQ(item->Load(text), S_OK);
    ComPtr<CMoxTitleImp> copy;
    ASSERT_EQ(item->Clone(copy), S_OK);
    ComPtr<ITitleManager> titles;
    ASSERT_EQ(copy->GetTitleManager(titles.Put()), S_OK);
    ASSERT_EQ(titles->GetTitleCount(), 2);
    ITitle* title = nullptr;
    ASSERT_TRUE(titles->GetTitle(1, &title));
    EXPECT_EQ(std::u16string(title->GetText()), u"Two");
    std::u16string original;
    std::u16string cloned;
    ASSERT_EQ(item->Save(original), S_OK);
    ASSERT_EQ(copy->Save(cloned), S_OK);
    EXPECT_EQ(original, cloned);
}
