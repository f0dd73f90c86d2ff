// The service object and the storyboard item as the program sees them: the export, queries,
// getters and their refusals.
#include "HubrixFixture.h"
#include "Layout.h"
#include "base/com/Bstr.h"
#include "testsupport/ScratchFolder.h"

namespace hubrixtest {
namespace {

using testsupport::WidePath;

TEST_F(HubrixTest, ExportHandsOutTheServiceOnce) {
    EXPECT_EQ(CreateKQServiceInstance(nullptr), E_FAIL);
    ComPtr<IHubrix> hubrix;
    ASSERT_EQ(CreateKQServiceInstance(hubrix.Put()), S_OK);
    ASSERT_TRUE(hubrix);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(hubrix->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    // COM identity rule: asking any interface of an object for IUnknown has to give one and the
    // same pointer, so the pointer itself is compared and not just the result.
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(hubrix.Get()));
    ComPtr<IUnknown> other;
    // The service answers an unknown interface with E_NOINTERFACE, whereas the storyboard item
    // further down answers E_FAIL. Code shared between the two QueryInterface methods would have
    // to keep both results.
    EXPECT_EQ(hubrix->QueryInterface(IID_IKQClip, other.PutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(other);

    ComPtr<IEditService> service;
    EXPECT_EQ(hubrix->GetEditService(service.Put()), S_OK);
    EXPECT_TRUE(service);
    ComPtr<ITimeline> timeline;
    EXPECT_EQ(hubrix->GetTimeline(timeline.Put()), S_OK);
    EXPECT_TRUE(timeline);
}

TEST_F(HubrixTest, GettersRefuseNullOutsAndIndexesOutsideTheStoryboard) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    EXPECT_EQ(m_hubrix->GetEditService(nullptr), E_FAIL);
    EXPECT_EQ(m_hubrix->GetTimeline(nullptr), E_FAIL);
    EXPECT_EQ(m_hubrix->GetClipCount(nullptr), E_FAIL);
    EXPECT_EQ(m_hubrix->GetTemplate(nullptr), E_FAIL);
    EXPECT_EQ(m_hubrix->GetBkAudioClip(nullptr), E_FAIL);
    // A freshly opened standard theme has two items, the opening at 0 and the closing at 1. So 2
    // is the first index past the end and -1 the last one before the start.
    for (INT index : {-1, 2, 1000}) {
        // The marker value is never dereferenced. It shows that a refused GetClip leaves the
        // caller's pointer as it was instead of clearing it.
        IKQClip* untouched = reinterpret_cast<IKQClip*>(0x1);
        EXPECT_EQ(m_hubrix->GetClip(&untouched, index), E_FAIL) << index;
        EXPECT_EQ(untouched, reinterpret_cast<IKQClip*>(0x1));
    }
    EXPECT_EQ(m_hubrix->GetClip(nullptr, 0), E_FAIL);
    EXPECT_EQ(m_hubrix->AddListener(nullptr), E_FAIL);
}

TEST_F(HubrixTest, EmptyServiceHasNoTemplateNoMusicAndLaysOutNothing) {
    ComPtr<IKQTemplate> theme;
    // Having no template or no music is not an error: the getter succeeds and hands out null, so a
    // caller has to test the pointer as well as the result.
    EXPECT_EQ(m_hubrix->GetTemplate(theme.Put()), S_OK);
    EXPECT_FALSE(theme);
    ComPtr<IKQBkAudioClip> music;
    EXPECT_EQ(m_hubrix->GetBkAudioClip(music.Put()), S_OK);
    EXPECT_FALSE(music);
    EXPECT_EQ(m_hubrix->Relayout(), S_OK);
    EXPECT_EQ(m_hubrix->ResetBkAudio(), S_OK);
    // Starts at -1 so that the 0 expected below can only have been written by the call.
    INT count = -1;
    EXPECT_EQ(m_hubrix->GetClipCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(HubrixTest, ItemAnswersItsInterfacesAndMarks) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    ComPtr<IKQClip> item;
    ASSERT_EQ(m_hubrix->GetClip(item.Put(), 0), S_OK);
    EXPECT_EQ(item->QueryInterface(IID_IKQClip, nullptr), E_FAIL);
    ComPtr<IUnknown> other;
    EXPECT_EQ(item->QueryInterface(IID_IHubrix, other.PutVoid()), E_FAIL);
    EXPECT_FALSE(other);
    ComPtr<IInterface2Obj> second;
    ASSERT_EQ(item->QueryInterface(IID_IInterface2Obj, second.PutVoid()), S_OK);
    EXPECT_EQ(second->GetObject(), Items()[0]);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(item->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(item.Get()));

    // Starts at a value other than 0 and 0xFF, so both reads below prove that GetMark wrote the
    // byte. The mark is kept as a whole byte: 0xFF comes back as 0xFF and is not reduced to 1.
    BYTE mark = 7;
    EXPECT_EQ(item->GetMark(&mark), S_OK);
    EXPECT_EQ(mark, 0);
    EXPECT_EQ(item->SetMark(0xFF), S_OK);
    EXPECT_EQ(item->GetMark(&mark), S_OK);
    EXPECT_EQ(mark, 0xFF);
    EXPECT_EQ(item->GetMark(nullptr), E_FAIL);
    EXPECT_EQ(item->GetSlotLength(nullptr), E_FAIL);
    EXPECT_EQ(item->GetPreviewTime(nullptr), E_FAIL);
    EXPECT_EQ(item->GetGroupLength(nullptr), E_FAIL);
    EXPECT_EQ(item->GetEngineClip(nullptr), E_FAIL);
    EXPECT_EQ(item->GetAudioPart(nullptr), E_FAIL);

    // A caption item has no sound. That is reported as S_OK with a null clip, unlike the missing
    // source file below, which is a failure.
    ComPtr<IClip> audio;
    EXPECT_EQ(item->GetAudioPart(audio.Put()), S_OK);
    EXPECT_FALSE(audio);
    ComPtr<IClip> clip;
    ASSERT_EQ(item->GetEngineClip(clip.Put()), S_OK);
    EXPECT_EQ(ClipAttribute(clip.Get(), kAttrContent, 0), 1);
    LONGLONG length = 0;
    EXPECT_EQ(item->GetGroupLength(&length), S_OK);
    EXPECT_EQ(length, 3000);
    BSTR path = reinterpret_cast<BSTR>(0x1);
    EXPECT_EQ(item->GetSourceFile(&path), E_FAIL) << "a caption item names no file";
}

TEST_F(HubrixTest, PictureItemNamesItsFileAndTakesThePlaceholdersSettings) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    // The pool group is a template group. CloneGroup makes the instance from it, and the
    // instance's source points back to the group it came from.
    ClipGroup* pool = NextPoolGroup(Project().templateGroups, 0);
    ASSERT_TRUE(pool);
    const std::unique_ptr<ClipGroup> instance = CloneGroup(*pool);
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->entries.size(), 1u) << "the placeholder is not cloned";
    EXPECT_EQ(instance->source, pool);
    // The item goes straight into the storyboard, bypassing AddMediaFiles, so it takes Relayout to
    // give it a group. The settings checked below are meaningful only after that call.
    CKQClipObj* item = InsertItem(new CKQClipObj(PictureClip("photo.png").Get()), 1, 1);
    ASSERT_EQ(m_hubrix->Relayout(), S_OK);

    Bstr path;
    ASSERT_EQ(item->GetSourceFile(path.Put()), S_OK);
    EXPECT_EQ(path.Text(), WidePath(m_scratch / "photo.png"));
    EXPECT_EQ(ClipAttribute(item->EngineClip(), kAttrGroupIndex, -1), 1);
    EXPECT_EQ(ClipAttribute(item->EngineClip(), kAttrScale, 0), 90);
    INT type = -1;
    EXPECT_EQ(item->GetGroupType(&type), S_OK);
    EXPECT_EQ(type, GROUP_REPLACEABLE);
}

// The test keeps a reference to the closing item, replaces the project by opening a second theme,
// then drops the fixture's service pointer. The item has to stay usable through both steps.
TEST_F(HubrixTest, ItemsHeldByTheProgramOutliveTheProject) {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
    ComPtr<IKQClip> held;
    ASSERT_EQ(m_hubrix->GetClip(held.Put(), 1), S_OK);
    Theme other = StandardTheme();
    other.guid = "{6A0F3A51-0C44-4E55-9D1B-2B9A3C4D5E02}";
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(other, "Other").Get()), S_OK);
    // The old item lost its group with the old project; it answers without reaching it.
    LONGLONG length = 0;
    EXPECT_EQ(held->GetGroupLength(&length), E_FAIL);
    INT type = 0;
    EXPECT_EQ(held->GetGroupType(&type), E_FAIL);
    EXPECT_EQ(held->GetPreviewTime(&length), E_FAIL);
    // Without a group there is nothing to apply, and this counts as success, while the getters
    // that need the group's data fail.
    EXPECT_EQ(held->ApplyGroup(), S_OK);
    m_hubrix.Reset();
    // The media type belongs to the item itself and not to its group, so it can still be read
    // after the project and the service pointer are gone.
    INT media = 0;
    EXPECT_EQ(held->GetMediaType(&media), S_OK);
    EXPECT_EQ(media, CLIP_CAPTION);
}

}  // namespace
}  // namespace hubrixtest
