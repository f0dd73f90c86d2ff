// Title items: loading and saving the MoxTitleItem element, rendering at a frame with an effect
// or a motion, and moving a motion's path with the item.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "CaptionFixtures.h"
#include "CaptionLibrary.h"
#include "MoxTitleImp.h"
#include "pixara/Pixara.h"

using namespace captiontest;

namespace {

// An effect is a plain function pointer without a place for the test's own data, so the recorder
// leaves what it saw in these globals. They outlive a test, and a test that reads one sets it back
// first.
double g_lastRatio = -1.0;
int g_calls = 0;
INT g_titleWidth = 0;
INT g_titleHeight = 0;

// The recorder draws nothing and ignores the frame. It keeps the ratio and the size of the title
// picture it was handed, and counts the call.
void RecordRatio(PixImage*, PixImage* title, const EffectParam* param) {
    g_lastRatio = param->Ratio;
    g_titleWidth = PixWidth(title);
    g_titleHeight = PixHeight(title);
    ++g_calls;
}

// Puts a recording effect named "Recorder" in the shared table.
void AddRecorder() {
    // The record starts zeroed, so the copied name is followed by a zero. The effect has to be in
    // the table before an item that names it is loaded, as an unknown name gives an empty item.
    CaptionEffectInfo record{};
    const std::u16string name = u"Recorder";
    std::copy(name.begin(), name.end(), record.Name);
    record.Effect = &RecordRatio;
    CCaptionLibrary::AppendEffects({record});
}

// The item is returned even after a failed load; only `result` tells the two apart.
ComPtr<CMoxTitleImp> LoadedItem(const ItemSpec& spec, HRESULT* result = nullptr) {
    ComPtr<CMoxTitleImp> item(new CMoxTitleImp);
    const HRESULT loaded = item->Load(ItemXml(spec));
    if (result) *result = loaded;
    return item;
}

// Neighbouring segments share an end point, so three points are taken from each segment and the
// fourth only from the last. Three key frames make two segments and 2 * 3 + 1 = 7 points.
std::vector<MotionPoint> PathPoints(IMotionResource& motion) {
    INT keyFrames = 0;
    motion.GetKeyFrameCount(&keyFrames);
    std::vector<MotionPoint> points;
    MotionSegment segment{};
    // Writing the limit as s + 1 keeps the loop from running for zero or one key frame; the result
    // is then the single zeroed point of `segment`.
    for (INT s = 0; s + 1 < keyFrames; ++s) {
        motion.GetSegment(s, &segment);
        points.insert(points.end(), segment.P, segment.P + 3);
    }
    points.push_back(segment.P[3]);
    return points;
}

}  // namespace

// The ratio is index / count, so 5 of 10 gives 0.5. Counts of 0 and 1 give 1.0 even at index 0,
// which avoids a division by zero. An index past the count fails without calling the effect, so
// the -1.0 set before the call is still there.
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

// An empty text is not an error: the render succeeds, but the effect must not be called at all.
TEST(TitleItem, AnItemWithoutTextDrawsNothingAndSucceeds) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder", .text = u""});
    const OwnedPicture frame = NewPicture(320, 180);
    g_calls = 0;
    EXPECT_EQ(item->RenderAt(frame.get(), 1, 2), S_OK);
    EXPECT_EQ(g_calls, 0);
}

// Load reports success, so a caller learns of the unknown effect only from the empty item. Save
// then fails and still writes the bare root element, and Clone fails too.
TEST(TitleItem, AnUnknownEffectLoadsEmptyAndSavesOnlyTheRoot) {
    // Starting from the opposite value shows that the S_OK below really came from the load.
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

// Three different faults end in the same code: a wrong root element, a right root with blocks left
// out, and text that is not XML.
TEST(TitleItem, AnotherRootOrAMissingBlockFailsTheLoad) {
    AddRecorder();
    ComPtr<CMoxTitleImp> item(new CMoxTitleImp);
    EXPECT_EQ(item->Load(u"<TitleItem/>"), E_FAIL);
    EXPECT_EQ(item->Load(u"<MoxTitleItem><EffectID>Recorder</EffectID></MoxTitleItem>"), E_FAIL);
    EXPECT_EQ(item->Load(u"not xml <"), E_FAIL);
}

// The file holds whole numbers: 5700 stands for the ratio 0.57, 3000 for 30.0 percent. 0.57 has no
// exact binary form, so turning it back without rounding could write 5699; the saved text has to
// show the same digits as the loaded one.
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
    // The motions have to be started before the item loads, because a motion that is not installed
    // fails the load.
    folder.StartMotions();
    HRESULT result = E_FAIL;
    ComPtr<CMoxTitleImp> item = LoadedItem(
        ItemSpec{.effect = u"", .motion = kShippedMotion, .motionKeyFrames = 3, .motionPoints = 7},
        &result);
    ASSERT_EQ(result, S_OK);
    ComPtr<IMotionResource> motion;
    ASSERT_EQ(item->GetMotion(motion.Put()), S_OK);
    ASSERT_TRUE(motion);
    // These are copies of the points, so they keep the old path while the motion's own is moved.
    const std::vector<MotionPoint> before = PathPoints(*motion.Get());
    ASSERT_EQ(before.size(), 7u);
    EffectParam param{};
    // The parameters are read, changed in one field and written back, so only the horizontal
    // position differs. Every point must then move by the same 0.1 in x and stay where it was in
    // y.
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

// The motion has to be installed and the item has to carry enough points for its key frames.
TEST(TitleItem, AMotionThatIsNotInstalledOrLacksPointsFailsTheLoad) {
    CaptionFolder folder;
    folder.StartMotions();
    HRESULT result = S_OK;
    LoadedItem(ItemSpec{.effect = u"", .motion = u"{00000000-0000-0000-0000-000000000000}"},
               &result);
    EXPECT_EQ(result, E_FAIL);
    // Three key frames need 3 * 2 + 1 = 7 points; four are given, enough for only one segment.
    LoadedItem(
        ItemSpec{.effect = u"", .motion = kShippedMotion, .motionKeyFrames = 3, .motionPoints = 4},
        &result);
    EXPECT_EQ(result, E_FAIL);
}

// The first save is loaded into a new item and saved again; equal texts show that the path
// survives the trip. The reloaded item is then rendered, so the path must also be fit to draw with
// and not only to be written.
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
    // `end` lies just behind the closing tag, so the cut takes the whole element and the copy can
    // go in right after it.
    const std::size_t end = text.find(u"</TextParam>") + std::u16string(u"</TextParam>").size();
    std::u16string second = text.substr(begin, end - begin);
    // Only the text of the copy changes. As the copy follows the original, the titles come out as
    // "One" at index 0 and "Two" at index 1, and the clone must keep that order.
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

namespace {

// `count` copies of `line`, one below the other.
std::u16string Lines(const std::u16string& line, int count) {
    std::u16string text;
    // The separator goes before each line but the first, as the XML reference for a line feed:
    // three copies of "w" give w&#10;w&#10;w, with no empty line at the end.
    for (int k = 0; k < count; ++k) text += (k ? u"&#10;" : u"") + line;
    return text;
}

// A picture of colours that change from pixel to pixel, opaque.
OwnedPicture PatternPicture(INT width, INT height) {
    OwnedPicture picture = NewPicture(width, height);
    auto* pixels = reinterpret_cast<DWORD*>(PixBits(picture.get()));
    // The pixels are written as one unbroken run, which relies on rows without padding. The
    // colours depend only on the position, so two pictures of one size are identical and can serve
    // as equal grounds for a comparison.
    for (INT k = 0; k < width * height; ++k)
        pixels[k] = 0xFF000000u | static_cast<DWORD>(k * 2654435761u >> 8);
    return picture;
}

}  // namespace

// However long its text, a caption hands its effect a picture of a few frames' pixels that spans
// the frame along the text, at the template's size and at a large frame's; a caption of
// ordinary size, also one edited down to it, hands its whole canvas.
TEST(TitleItem, TheEffectIsHandedAPictureTheFrameBoundsNotTheText) {
    AddRecorder();
    // 3000 letters are far wider than the frame, and the column below is the same in the other
    // direction, so both ways of cutting are covered.
    const std::u16string line(3000, u'w');
    const std::u16string column = Lines(u"w", 3000);
    const struct {
        const char* what;
        std::u16string text;
        INT width, height;
        double scale;
    } cases[] = {
        {"a long line", line, 640, 360, 1.0},
        {"a tall column", column, 640, 360, 1.0},
        {"a long line on a large frame", line, 1920, 1080, 3.0},
        {"a tall column on a large frame", column, 1920, 1080, 3.0},
    };
    for (const auto& c : cases) {
        ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder", .text = c.text});
        const OwnedPicture frame = NewPicture(c.width, c.height);
        // The sizes are cleared so that those of the case before cannot pass for this one's.
        g_titleWidth = g_titleHeight = 0;
        ASSERT_EQ(item->RenderAtScale(frame.get(), 5, 10, c.scale), S_OK) << c.what;
        // The side that follows the text, width for the line and height for the column, must at
        // least reach across the frame; otherwise the cut would show inside it.
        EXPECT_GE(c.text == line ? g_titleWidth : g_titleHeight,
                  c.text == line ? c.width : c.height)
            << c.what;
        // The picture may have at most two frames' pixels: 460,800 for 640 x 360 and 4,147,200 for
        // 1920 x 1080. The products are formed in 64 bits so that an uncut canvas cannot overflow
        // the check.
        EXPECT_LE(std::int64_t{g_titleWidth} * g_titleHeight, 2 * std::int64_t{c.width} * c.height)
            << c.what << ": " << g_titleWidth << " x " << g_titleHeight;
    }

    // The long line edited down to a word is handed whole again.
    ComPtr<CMoxTitleImp> item = LoadedItem(ItemSpec{.effect = u"Recorder", .text = line});
    const OwnedPicture frame = NewPicture(640, 360);
    // This render comes before the edit on purpose: the item has to have drawn a cut picture
    // before it can be seen to go back to a whole one.
    ASSERT_EQ(item->RenderAt(frame.get(), 5, 10), S_OK);
    ComPtr<ITitleManager> titles;
    ASSERT_EQ(item->GetTitleManager(titles.Put()), S_OK);
    ITitle* title = nullptr;
    ASSERT_TRUE(titles->GetTitle(0, &title));
    ASSERT_TRUE(title->SetText(u"Hello"));
    INT width = 0, height = 0;
    // The extent is read after the edit, so it is that of "Hello"; the effect must be handed
    // exactly this size.
    ASSERT_TRUE(titles->GetExtent(&width, &height));
    ASSERT_EQ(item->RenderAt(frame.get(), 5, 10), S_OK);
    EXPECT_EQ(g_titleWidth, width);
    EXPECT_EQ(g_titleHeight, height);
}

// A caption too large to be drawn whole shows in the frame exactly what its whole canvas drawn by
// the same effect shows, however the effect draws it: a long line wherever it stands, a text
// large both ways standing at or near the frame's centre.
TEST(TitleItem, ACutCaptionShowsInTheFrameWhatItsWholeCanvasShows) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    const std::u16string line(600, u'w');
    const std::u16string block =
        Lines(u"The quick brown fox jumps over the lazy dog, 0123456789 times over and again", 60);
    const struct {
        const char* effect;
        // A reference, so the long texts are not copied into the table; `line` and `block` are
        // declared before it and outlive it.
        const std::u16string& text;
        int posX, posY;
        UINT index;  // of 10 frames: 5 stands at rest, 1 is entering
    } cases[] = {
        {"None", line, 0, 100, 5},      {"Fade", line, 100, 0, 1},
        {"Blurring", line, 3, 50, 1},   {"None", block, 50, 50, 5},
        {"Fade", block, 45, 58, 5},     {"FadeEx", block, 55, 45, 1},
        {"Blurring", block, 40, 55, 1}, {"SoftenEdge", block, 50, 50, 5},
    };
    for (const auto& c : cases) {
        const std::u16string effect(c.effect, c.effect + std::strlen(c.effect));
        ComPtr<CMoxTitleImp> item =
            LoadedItem(ItemSpec{.effect = effect, .text = c.text, .posX = c.posX, .posY = c.posY});
        // The patterned ground makes a shift or a wrong blend visible that a plain colour could
        // hide.
        const OwnedPicture shown = PatternPicture(640, 360);
        ASSERT_EQ(item->RenderAt(shown.get(), c.index, 10), S_OK) << c.effect;

        ComPtr<ITitleManager> titles;
        ASSERT_EQ(item->GetTitleManager(titles.Put()), S_OK);
        INT width = 0, height = 0;
        ASSERT_TRUE(titles->GetExtent(&width, &height));
        // A case is of use only if its canvas is larger than two frames, 460,800 pixels; below
        // that the item would not be cut and the comparison would prove nothing.
        ASSERT_GT(std::int64_t{width} * height, 2 * 640 * 360) << "the canvas is cut";
        // The canvas is widened to the full extent only after the item has drawn `shown`; done
        // earlier, it could change the very picture under test.
        ASSERT_TRUE(titles->SetCanvasSize(width, height));
        CaptionEffectInfo info{};
        ASSERT_TRUE(CCaptionLibrary::FindEffect(effect, info)) << c.effect;
        EffectParam param{};
        ASSERT_EQ(item->GetEffectParam(&param), S_OK);
        // The effect is called directly here, so the ratio has to be set by hand as RenderAt forms
        // it: index 5 of 10 gives 0.5, index 1 gives 0.1.
        param.Ratio = c.index / 10.0;
        const OwnedPicture whole = PatternPicture(640, 360);
        info.Effect(whole.get(), titles->Render(), &param);

        // The match has to be exact, alpha included, also for the effects that soften: a cut made
        // too close to the frame would change pixels along its edge.
        EXPECT_EQ(std::memcmp(PixBits(shown.get()), PixBits(whole.get()),
                              static_cast<std::size_t>(PixByteSize(whole.get()))),
                  0)
            << c.effect << " at " << c.posX << ", " << c.posY;
    }
}
