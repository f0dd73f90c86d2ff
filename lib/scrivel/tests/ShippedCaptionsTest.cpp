// The captions the build ships in the program folder (Resource/Caption): every template loads
// with its plug-in effect and its background, clones, and draws its titles.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "CaptionFixtures.h"
#include "base/com/Bstr.h"
#include "pixara/Pixara.h"
#include "scrivel/Scrivel.h"
#include "win/codepage.h"

using namespace captiontest;

namespace {

namespace fs = std::filesystem;

const fs::path kCaptionFolder = fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource" / "Caption";
// This has to change together with the number of templates in the folder: the load test stops at
// once when the two differ.
constexpr INT kShippedTemplates = 12;

// The list holds a reference to each item, so the items stay alive while the caller works on them.
// A template without items gives an empty list.
std::vector<ComPtr<IMoxTitle>> ItemsOf(ICaptionResource& caption) {
    std::vector<ComPtr<IMoxTitle>> items;
    ComPtr<IMoxTitle> item;
    if (FAILED(caption.GetFirstTitleItem(item.Put()))) return items;
    // The item stored last is passed as the current one, because `item` itself is receiving the
    // next. The loop ends at the call that fails, and its outcome is not stored.
    do items.push_back(item);
    while (SUCCEEDED(caption.GetNextTitleItem(items.back().Get(), item.Put())));
    return items;
}

// Gives every title of the template the text.
void SetEveryText(ICaptionResource& caption, const char16_t* text) {
    // ASSERT leaves only this function, and can be used here because it returns nothing. A caller
    // goes on after a failure, with some titles possibly still holding their old text.
    for (const ComPtr<IMoxTitle>& item : ItemsOf(caption)) {
        ComPtr<ITitleManager> titles;
        ASSERT_EQ(item->GetTitleManager(titles.Put()), S_OK);
        for (INT i = 0; i < titles->GetTitleCount(); ++i) {
            ITitle* title = nullptr;
            ASSERT_TRUE(titles->GetTitle(i, &title));
            ASSERT_TRUE(title->SetText(text));
        }
    }
}

// The template drawn mid-way through its animation at 640 x 360.
OwnedPicture RenderMidway(ICaptionResource& caption) {
    OwnedPicture frame = NewPicture(640, 360);
    // Frame 1 of 2 is half of the animation. EXPECT is used since ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_EQ(caption.RenderFrame(frame.get(), 1, 2), S_OK);
    return frame;
}

// Both pictures must have the same size: the length of `a` bounds the reads from both.
std::size_t DifferentBytes(PixImage* a, PixImage* b) {
    const auto* p = PixBits(a);
    const auto* q = PixBits(b);
    std::size_t different = 0;
    for (INT i = 0; i < PixByteSize(a); ++i) different += p[i] != q[i];
    return different;
}

}  // namespace

TEST(ShippedCaptions, EveryTemplateLoadsWithItsEffectsAndBackground) {
    ComPtr<IScrivel> manager;
    ASSERT_EQ(CreateScrivelInstance(manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->Initialize(win::Utf8ToUtf16(kCaptionFolder.string()).c_str()), S_OK);
    INT count = 0;
    ASSERT_EQ(manager->GetCount(&count), S_OK);
    ASSERT_EQ(count, kShippedTemplates);
    // For each template the background has to resolve to a real file and the items have to carry a
    // real effect function. The load alone does not prove this, as an item naming an unknown
    // effect still loads, only empty.
    for (INT i = 0; i < count; ++i) {
        const ComPtr<ICaptionResource> caption = TemplateAt(*manager.Get(), i);
        ASSERT_TRUE(caption) << i;
        Bstr guid, background;
        ASSERT_EQ(caption->GetGUID(guid.Put()), S_OK);
        // The GUID is read first so that failures further down in this round name the template
        // they belong to.
        SCOPED_TRACE(win::Utf16ToUtf8(guid.View()));
        ASSERT_EQ(caption->GetBackImage(background.Put()), S_OK);
        EXPECT_TRUE(fs::is_regular_file(win::Utf16ToUtf8(background.View())));
        const std::vector<ComPtr<IMoxTitle>> items = ItemsOf(*caption.Get());
        ASSERT_FALSE(items.empty());
        for (const ComPtr<IMoxTitle>& item : items) {
            CaptionEffectInfo effect{};
            EXPECT_EQ(item->GetEffectInfo(&effect), S_OK);
            EXPECT_NE(effect.Effect, nullptr);
        }
    }
    // New photos get the first template: it carries no text of its own.
    const ComPtr<ICaptionResource> first = TemplateAt(*manager.Get(), 0);
    Bstr guid;
    first->GetGUID(guid.Put());
    // The order of the templates matters as well as their number: index 0 has to be this one.
    EXPECT_EQ(guid.Text(), u"{3C1E0B52-7A44-4D1B-9E60-0C2A5F1B0002}");
    EXPECT_EQ(first->AreTitlesEmpty(), 1);
    manager->Clear();
}

// Two clones of one template are drawn at the same frame, one with text and one with its texts
// emptied, so what differs between the pictures is the titles. Working on clones leaves the
// manager's own template unedited.
TEST(ShippedCaptions, EveryTemplateClonesAndDrawsItsTitles) {
    ComPtr<IScrivel> manager;
    ASSERT_EQ(CreateScrivelInstance(manager.PutVoid()), S_OK);
    ASSERT_EQ(manager->Initialize(win::Utf8ToUtf16(kCaptionFolder.string()).c_str()), S_OK);
    INT count = 0;
    manager->GetCount(&count);
    for (INT i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const ComPtr<ICaptionResource> caption = TemplateAt(*manager.Get(), i);
        ComPtr<ICaptionResource> withText, withoutText;
        ASSERT_EQ(caption->Clone(withText.Put()), S_OK);
        ASSERT_EQ(caption->Clone(withoutText.Put()), S_OK);
        // A template that brings its own text is tested with that text; only one without gets a
        // word, as it would otherwise draw the same picture as the bare clone.
        if (withText->AreTitlesEmpty()) SetEveryText(*withText.Get(), u"Caption");
        SetEveryText(*withoutText.Get(), u"");
        const OwnedPicture titled = RenderMidway(*withText.Get());
        const OwnedPicture bare = RenderMidway(*withoutText.Get());
        EXPECT_GT(DifferentBytes(titled.get(), bare.get()), 1000u);
    }
    manager->Clear();
}
