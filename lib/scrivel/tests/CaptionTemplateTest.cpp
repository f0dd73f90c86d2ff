// Caption templates: reading the CaptionResource element (the "$" rule), the render size, frames,
// the background, cloning and the walk over the title items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CaptionFixtures.h"
#include "CaptionLibrary.h"
#include "CaptionResourceObj.h"
#include "base/com/Bstr.h"
#include "pixara/Pixara.h"

using namespace captiontest;

namespace {

// The template comes back even when its load failed, so a test can look at what a failed load
// leaves behind. A test that cares about the outcome passes `result`; without it a failed load
// goes unnoticed here.
ComPtr<CCaptionResourceObj> LoadedTemplate(const TemplateSpec& spec, HRESULT* result = nullptr) {
    ComPtr<CCaptionResourceObj> caption(new CCaptionResourceObj(80, 60));
    const HRESULT loaded = caption->LoadText(TemplateXml(spec));
    if (result) *result = loaded;
    return caption;
}

// A failing GetBackImage is reported through EXPECT but does not stop the test; the text is then
// whatever the Bstr holds.
std::u16string BackImageOf(CCaptionResourceObj& caption) {
    Bstr path;
    EXPECT_EQ(caption.GetBackImage(path.Put()), S_OK);
    return path.Text();
}

}  // namespace

// The name is what follows the last '$': "a$b$second.png" becomes "second.png". Style 3 puts it in
// Titles/16_9, style 4 in Titles/4_3 and style 5 directly in Titles. A text without '$' passes
// through unchanged whatever the style. A name that contains a slash or a backslash gives an empty
// path, so a '$' name cannot point outside its folder.
TEST(CaptionTemplate, DollarNamesResolveInTheTitlesFolderByStyle) {
    CCaptionLibrary::SetCaptionFolder(u"/r/Caption");
    struct Case {
        const char16_t* text;
        int style;
        const char16_t* path;
    } const cases[] = {
        {u"$wide.png", 3, u"/r/Caption/Titles/16_9/wide.png"},
        {u"$std.png", 4, u"/r/Caption/Titles/4_3/std.png"},
        {u"$free.png", 5, u"/r/Caption/Titles/free.png"},
        {u"a$b$second.png", 5, u"/r/Caption/Titles/second.png"},
        {u"/photos/plain.jpg", 3, u"/photos/plain.jpg"},
        {u"$../escape.png", 3, u""},
        {u"$sub/inner.png", 4, u""},
        {u"$sub\\inner.png", 4, u""},
    };
    // The failure message shows the first three characters of the text, narrowed one by one. That
    // needs texts of at least three characters, which holds for the whole table.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveBackImage(c.text, c.style), c.path) << std::string(c.text, c.text + 3);
}

// With no items LoadText answers E_FAIL, yet the object stays usable enough to be asked for a
// clone. Clone must then fail as well and leave the out pointer empty.
TEST(CaptionTemplate, ATemplateWithoutItemsDoesNotLoadAndCannotBeCloned) {
    HRESULT result = S_OK;
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{.items = {}}, &result);
    EXPECT_EQ(result, E_FAIL);
    ComPtr<ICaptionResource> copy;
    EXPECT_EQ(caption->Clone(copy.Put()), E_FAIL);
    EXPECT_FALSE(copy);
}

// The size asked for is a box that the style's shape is fitted into. For 640 x 480, style 3 is
// limited by the width and gets 640 * 9 / 16 = 360 rows; style 4 fills the box exactly; style 7
// takes the box as it is.
TEST(CaptionTemplate, SetSizeKeepsTheStylesAspect) {
    struct Case {
        int style;
        int width;
        int height;
    } const cases[] = {{3, 640, 360}, {4, 640, 480}, {7, 640, 480}};
    for (const Case& c : cases) {
        ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{.style = c.style});
        EXPECT_EQ(caption->SetSize(640, 480), S_OK);
        EXPECT_EQ(caption->RenderWidth(), c.width) << c.style;
        EXPECT_EQ(caption->RenderHeight(), c.height) << c.style;
        // A zero side is refused. The sizes were read before this call, so the test says nothing
        // about what a refused call leaves in them.
        EXPECT_EQ(caption->SetSize(0, 480), E_FAIL);
    }
}

// A missing file does not fail the render. The path is still there after loading and is dropped
// only once RenderFrame has tried to open it, so the two reads of the path have to stand on either
// side of the render.
TEST(CaptionTemplate, AMissingBackgroundGivesABlackFrameAndClearsThePath) {
    CaptionFolder folder;
    // The single item has an empty text: an item is needed for the template to load at all, and
    // the empty text keeps title pixels out of the black check.
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(
        TemplateSpec{.backImage = u"$missing.png", .items = {ItemSpec{.text = u""}}});
    EXPECT_FALSE(BackImageOf(*caption.Get()).empty());
    // This picture is created without a size, so the 640 x 360 asserted below is one that
    // RenderFrame gave it.
    OwnedPicture frame(PixCreate());
    ASSERT_EQ(caption->RenderFrame(frame.get(), 0, 1), S_OK);
    EXPECT_TRUE(BackImageOf(*caption.Get()).empty());
    EXPECT_NE(folder.TraceText().find("CaptionResourceObj("), std::string::npos);
    EXPECT_NE(folder.TraceText().find("_CCaptionResourceObj::LoadBkImage()_Set background image "
                                      "file does not exist"),
              std::string::npos);
    ASSERT_EQ(PixWidth(frame.get()), 640);
    ASSERT_EQ(PixHeight(frame.get()), 360);
    // Pixels are four bytes wide. The OR of the first three is zero only when all three colours
    // are zero; the fourth byte, alpha, is left out of the check.
    const BYTE* bits = PixBits(frame.get());
    for (int k = 0; k < PixByteSize(frame.get()); k += 4)
        ASSERT_EQ(bits[k] | bits[k + 1] | bits[k + 2], 0) << k;
}

// The background is 16:9 while the frames are 4:3, so the picture cannot match the frame's shape.
// The centre pixel is the one checked, because it has to be covered however the rest is fitted.
TEST(CaptionTemplate, RenderingFitsTheBackgroundToTheImage) {
    CaptionFolder folder;
    const OwnedPicture red = NewPicture(64, 36);
    PixFill(red.get(), 0xFFFF0000);
    ASSERT_TRUE(
        PixSave(red.get(),
                testsupport::WidePath(folder.Caption() / "Titles" / "16_9" / "red.png").c_str()));
    // "$red.png" resolves against the folder set here, so it has to be the one the picture was
    // just saved in, with the 16_9 subfolder matching the template's style.
    CCaptionLibrary::SetCaptionFolder(folder.WideCaption());
    ComPtr<CCaptionResourceObj> caption =
        LoadedTemplate(TemplateSpec{.backImage = u"$red.png", .items = {ItemSpec{.text = u""}}});
    // Smaller and larger than the render size (the larger one is drawn at its own resolution).
    for (const INT width : {200, 1280}) {
        // 200 gives a frame of 200 x 150 and 1280 one of 1280 x 960, one on either side of the
        // template's render size.
        const INT height = width * 3 / 4;
        const OwnedPicture frame = NewPicture(width, height);
        ASSERT_EQ(caption->RenderFrame(frame.get(), 3, 10), S_OK);
        // Half the rows down, then width / 2 pixels of four bytes, hence width * 2. For the 200 x
        // 150 frame that is row 75, byte 400, which is pixel 100.
        const BYTE* centre = PixBits(frame.get()) + height / 2 * PixStride(frame.get()) + width * 2;
        // The bytes of a pixel lie in the order blue, green, red, alpha, so index 2 is red and
        // index 3 alpha.
        EXPECT_EQ(centre[2], 255) << width;
        EXPECT_EQ(centre[1], 0) << width;
        EXPECT_EQ(centre[3], 255) << width;
    }
}

// GetNextTitleItem takes the current item and replaces it through the second argument. At the end
// of the list it fails and leaves the caller's pointer on the last item, so a caller must go by
// the result and not wait for a null pointer.
TEST(CaptionTemplate, TheTitleWalkHandsOutEachItemOnceAndStopsAtTheLast) {
    ComPtr<CCaptionResourceObj> caption =
        LoadedTemplate(TemplateSpec{.items = {ItemSpec{}, ItemSpec{.text = u"Second"}}});
    // Raw pointers add no references of their own. The exact counts below depend on that: a ComPtr
    // in this place would shift them.
    IMoxTitle* item = nullptr;
    ASSERT_EQ(caption->GetFirstTitleItem(&item), S_OK);
    IMoxTitle* first = item;
    ASSERT_EQ(caption->GetNextTitleItem(first, &item), S_OK);
    EXPECT_NE(item, first);
    IMoxTitle* last = item;
    EXPECT_EQ(caption->GetNextTitleItem(last, &item), E_FAIL);
    EXPECT_EQ(item, last);
    // One reference held by the walk, one by the template.
    EXPECT_EQ(item->AddRef(), 3u);
    // This undoes the AddRef of the check above and brings the count from 3 back to 2.
    item->Release();
    // Removing the item drops the template's reference and leaves the walk's. The Release that
    // follows is therefore the last one and returns 0; after it the item is gone and `item` must
    // not be used until it is set again.
    ASSERT_EQ(caption->RemoveTitleItem(item), S_OK);
    EXPECT_EQ(item->Release(), 0u);
    EXPECT_EQ(caption->RemoveTitleItem(first), S_OK);
    // Both items are removed by now, so there is no first one to hand out.
    EXPECT_EQ(caption->GetFirstTitleItem(&item), E_FAIL);
    EXPECT_EQ(caption->RemoveTitleItem(nullptr), E_FAIL);
}

// A thumbnail path is built only from a text of the form of a GUID in braces; other texts give an
// empty path. The third text has the right length, braces and dashes and fails only on the letter
// G, which is not a hexadecimal digit.
TEST(CaptionTemplate, GuidsNameThumbnailFilesOnlyInTheirOwnShape) {
    CCaptionLibrary::SetCaptionFolder(u"/r/Caption");
    EXPECT_EQ(CCaptionLibrary::ThumbnailFile(kGuidA),
              std::u16string(u"/r/Caption/Thumbnail/") + kGuidA + u".bmp");
    EXPECT_EQ(CCaptionLibrary::ThumbnailFile(u"../../etc/passwd"), u"");
    EXPECT_EQ(CCaptionLibrary::ThumbnailFile(u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B00G1}"), u"");
}

// Two saved texts are compared with each other rather than with the XML that was loaded first. The
// layout of that XML may thus differ from what SaveText writes, but a second trip through load and
// save must change nothing.
TEST(CaptionTemplate, SaveThenLoadGivesTheSameText) {
    CaptionFolder folder;
    // The manager is not called again in this test. Creating it runs Initialize on the caption
    // folder before the template loads, and the variable keeps it alive until the end.
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(
        TemplateSpec{.items = {ItemSpec{.ratio = 5700}, ItemSpec{.effect = u"Clockwise rotate"}}});
    std::u16string first;
    ASSERT_EQ(caption->SaveText(first), S_OK);
    EXPECT_NE(first.find(u"<Ratio>5700</Ratio>"), std::u16string::npos);
    // A new object is used for the second load, so nothing kept from the first one can make the
    // texts agree.
    ComPtr<CCaptionResourceObj> reread(new CCaptionResourceObj(80, 60));
    ASSERT_EQ(reread->LoadText(first), S_OK);
    std::u16string second;
    ASSERT_EQ(reread->SaveText(second), S_OK);
    EXPECT_EQ(first, second);
}

// Different item pointers show that the clone made items of its own instead of sharing those of
// the template. The text check then makes sure that the new items were filled and not merely
// created.
TEST(CaptionTemplate, ACloneKeepsItsOwnItems) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{});
    ComPtr<ICaptionResource> copy;
    ASSERT_EQ(caption->Clone(copy.Put()), S_OK);
    IMoxTitle* original = nullptr;
    IMoxTitle* cloned = nullptr;
    ASSERT_EQ(caption->GetFirstTitleItem(&original), S_OK);
    ASSERT_EQ(copy->GetFirstTitleItem(&cloned), S_OK);
    EXPECT_NE(original, cloned);
    EXPECT_EQ(copy->AreTitlesEmpty(), 0);
    // GetFirstTitleItem handed out a reference with each raw pointer, so both have to be given
    // back by hand.
    original->Release();
    cloned->Release();
}

// The two templates differ only in the text of their item. Drawn at the same frame of the same
// animation, a difference between the pictures can only come from the title.
TEST(CaptionTemplate, AnEffectDrawsTheTitlesOverTheBackground) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> plain =
        LoadedTemplate(TemplateSpec{.items = {ItemSpec{.text = u""}}});
    ComPtr<CCaptionResourceObj> titled = LoadedTemplate(TemplateSpec{});
    const OwnedPicture without = NewPicture(640, 360);
    const OwnedPicture with = NewPicture(640, 360);
    // Mid-way the title stands at rest between its entrance and its exit.
    ASSERT_EQ(plain->RenderFrame(without.get(), 5, 10), S_OK);
    ASSERT_EQ(titled->RenderFrame(with.get(), 5, 10), S_OK);
    // This counts differing bytes, not pixels: one pixel can add up to four. The limit of 1000 is
    // small beside the 921,600 bytes of a 640 x 360 picture, yet far more than a few stray pixels
    // would give.
    int changed = 0;
    const BYTE* a = PixBits(without.get());
    const BYTE* b = PixBits(with.get());
    for (int k = 0; k < PixByteSize(with.get()); ++k) changed += a[k] != b[k];
    EXPECT_GT(changed, 1000);
}

// MakeThumbnail works from a frame that has been rendered, so the order of calls matters: before
// the first RenderFrame it fails, afterwards the same call succeeds and GetThumbnail hands out a
// picture that is not empty.
TEST(CaptionTemplate, TheThumbnailIsDrawnOnlyAfterAFrame) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{});
    EXPECT_EQ(caption->MakeThumbnail(), E_FAIL);
    const OwnedPicture frame = NewPicture(640, 360);
    ASSERT_EQ(caption->RenderFrame(frame.get(), 0, 10), S_OK);
    ASSERT_EQ(caption->MakeThumbnail(), S_OK);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(caption->GetThumbnail(thumbnail.Put()), S_OK);
    EXPECT_EQ(thumbnail->IsEmpty(), 0);
}

TEST(CaptionTemplate, InOutTextsAreReplacedOnlyWhenTheNewOneIsMade) {
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{});
    // The variable already holds a string when it goes into GetGUID. After S_OK it holds the new
    // text, which the caller owns and frees once below.
    BSTR text = SysAllocString(u"held before");
    ASSERT_EQ(caption->GetGUID(&text), S_OK);
    EXPECT_EQ(std::u16string(text), kGuidA);
    SysFreeString(text);
    // The two getters answer a null pointer with different codes, E_POINTER here and E_INVALIDARG
    // for the background; callers that compare codes depend on which is which.
    EXPECT_EQ(caption->GetGUID(nullptr), E_POINTER);
    EXPECT_EQ(caption->GetBackImage(nullptr), E_INVALIDARG);
    // Setting a path to a file that does not exist still succeeds, but the path then reads back
    // empty, so S_OK does not tell a caller that a background is in place.
    EXPECT_EQ(caption->SetBackImage(u"/no/such/picture.png"), S_OK);
    EXPECT_EQ(BackImageOf(*caption.Get()), u"");
}

namespace {

// Mean absolute difference of the colour bytes of two pictures of one size.
double MeanDifference(PixImage* a, PixImage* b) {
    const BYTE* x = PixBits(a);
    const BYTE* y = PixBits(b);
    double sum = 0.0;
    int count = 0;
    // Both pictures must have the same size, as the byte count of `a` also bounds the reads from
    // `b`. Every fourth byte is alpha and is skipped.
    for (int k = 0; k < PixByteSize(a); ++k) {
        if (k % 4 == 3) continue;
        sum += std::abs(x[k] - y[k]);
        ++count;
    }
    // The pictures need at least one pixel, since with none this would be zero divided by zero.
    return sum / count;
}

// The sum of the squared horizontal steps of the green channel: an edge spread over more pixels
// has the same total step but a smaller sum of squares.
double EdgeEnergy(PixImage* picture) {
    const BYTE* bits = PixBits(picture);
    double sum = 0.0;
    for (int row = 0; row < PixHeight(picture); ++row) {
        const BYTE* line = bits + row * PixStride(picture);
        // The loop ends one pixel before the right edge because it reads the next pixel too: byte
        // 1 is this pixel's green, byte 5 the neighbour's. A step of 200 taken at once adds 40000;
        // spread over two steps of 100 it adds only 20000.
        for (int x = 0; x + 1 < PixWidth(picture); ++x)
            sum += std::pow(line[x * 4 + 5] - line[x * 4 + 1], 2);
    }
    return sum;
}

}  // namespace

// Two checks work together. The large frame, reduced to a third, must look like the small one, so
// the titles keep their place and size. Its edges must also be clearly sharper than those of the
// small frame blown up three times, which is what enlarging finished titles would give.
TEST(CaptionTemplate, LargeFramesDrawTheTitlesAtTheirOwnResolution) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{});
    const OwnedPicture small = NewPicture(640, 360);
    const OwnedPicture large = NewPicture(1920, 1080);
    ASSERT_EQ(caption->RenderFrame(small.get(), 5, 10), S_OK);
    ASSERT_EQ(caption->RenderFrame(large.get(), 5, 10), S_OK);
    const OwnedPicture reduced = NewPicture(640, 360);
    const OwnedPicture enlarged = NewPicture(1920, 1080);
    ASSERT_TRUE(PixResample(reduced.get(), large.get(), 2));
    ASSERT_TRUE(PixResample(enlarged.get(), small.get(), 0));
    EXPECT_LT(MeanDifference(reduced.get(), small.get()), 3.0);
    EXPECT_GT(EdgeEnergy(large.get()), 1.5 * EdgeEnergy(enlarged.get()));
}

// Large frames reuse the titles drawn at their scale from frame to frame; a title edited between
// frames is drawn anew.
TEST(CaptionTemplate, LargeFramesShowATitleEditedBetweenFrames) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(TemplateSpec{});
    ComPtr<IMoxTitle> item;
    ComPtr<ITitleManager> titles;
    ITitle* title = nullptr;
    ASSERT_EQ(caption->GetFirstTitleItem(item.Put()), S_OK);
    ASSERT_EQ(item->GetTitleManager(titles.Put()), S_OK);
    ASSERT_TRUE(titles->GetTitle(0, &title));
    // Each call draws into a new picture, so nothing of an earlier title can remain in the frame
    // itself; a stale title could only come from the template.
    const auto render = [&] {
        OwnedPicture frame = NewPicture(1280, 720);
        EXPECT_EQ(caption->RenderFrame(frame.get(), 5, 10), S_OK);
        return frame;
    };
    ASSERT_TRUE(title->SetText(u"First"));
    const OwnedPicture first = render();
    ASSERT_TRUE(title->SetText(u"Second text"));
    const OwnedPicture second = render();
    // Going back to the first text must give the first frame again, byte for byte in its colours.
    // Remains of the second title would show as a difference above 0.0.
    ASSERT_TRUE(title->SetText(u"First"));
    const OwnedPicture again = render();
    // The mean runs over the whole frame, most of which the two texts leave alike, hence the low
    // limit of 0.1.
    EXPECT_GT(MeanDifference(first.get(), second.get()), 0.1);
    EXPECT_EQ(MeanDifference(first.get(), again.get()), 0.0);
}

// Over large frames a background covering the whole frame is drawn with the titles of each frame
// only: frame after frame of a moving title drawn by one template are the frames that fresh
// templates draw alone, over whatever lay in the frame.
TEST(CaptionTemplate, LargeFramesOverAWholeBackgroundAreTheFramesDrawnAlone) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    // Scattered colours, every third pixel half transparent so that the frame shows through.
    const OwnedPicture background = NewPicture(64, 36);
    auto* pixels = reinterpret_cast<DWORD*>(PixBits(background.get()));
    // The product wraps around at 32 bits, and the shift by 8 leaves 24 bits, so the colour cannot
    // spill into the alpha byte. For k = 1 it gives 0x9E3779 and an opaque pixel 0xFF9E3779; k =
    // 0, 3, 6 and so on get alpha 0x80.
    for (int k = 0; k < 64 * 36; ++k)
        pixels[k] = (k % 3 ? 0xFF000000u : 0x80000000u) | static_cast<DWORD>(k * 2654435761u >> 8);
    ASSERT_TRUE(PixSave(
        background.get(),
        testsupport::WidePath(folder.Caption() / "Titles" / "16_9" / "scattered.png").c_str()));
    CCaptionLibrary::SetCaptionFolder(folder.WideCaption());
    const TemplateSpec spec{.backImage = u"$scattered.png"};
    ComPtr<CCaptionResourceObj> caption = LoadedTemplate(spec);
    // The count passed is 10 and the index runs up to and including 10, the last position of the
    // animation, so eleven frames are drawn.
    for (UINT index = 0; index <= 10; ++index) {
        // The ground changes with the frame: 0xFF102030 for index 0, 0xFF1A344E for index 10.
        // Where the background is half transparent, pixels carried over from an earlier frame
        // would therefore differ from those of the fresh template.
        const DWORD ground = 0xFF102030u + 0x010203u * index;
        const OwnedPicture frame = NewPicture(1280, 720);
        const OwnedPicture alone = NewPicture(1280, 720);
        PixFill(frame.get(), ground);
        PixFill(alone.get(), ground);
        ASSERT_EQ(caption->RenderFrame(frame.get(), index, 10), S_OK);
        // The new template lives until the end of this statement, long enough for its one frame,
        // and brings nothing over from earlier indexes.
        ASSERT_EQ(LoadedTemplate(spec)->RenderFrame(alone.get(), index, 10), S_OK);
        // The comparison is exact and includes alpha, so reuse inside `caption` may not change
        // even a rounding.
        ASSERT_EQ(std::memcmp(PixBits(frame.get()), PixBits(alone.get()),
                              static_cast<std::size_t>(PixByteSize(frame.get()))),
                  0)
            << "frame " << index;
    }
}
