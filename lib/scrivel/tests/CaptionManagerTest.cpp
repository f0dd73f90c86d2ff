// The caption manager: plug-in loading into the shared effect table, the settings, both template
// files, and adding, saving and removing user templates.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "CaptionFixtures.h"
#include "base/com/Bstr.h"
#include "base/com/FixedText.h"
#include "pixara/Pixara.h"

using namespace captiontest;
namespace fs = std::filesystem;

namespace {

// The EXPECT does not stop the test; if the call fails without writing a count, the caller sees
// -1.
INT EffectCount(IScrivel& manager) {
    INT count = -1;
    EXPECT_EQ(manager.GetEffectCount(&count), S_OK);
    return count;
}

INT TemplateCount(IScrivel& manager) {
    INT count = -1;
    EXPECT_EQ(manager.GetCount(&count), S_OK);
    return count;
}

// An empty string stands for a missing template or a failed GetGUID, which never equals one of the
// fixture GUIDs.
std::u16string GuidAt(IScrivel& manager, int index) {
    Bstr guid;
    ComPtr<ICaptionResource> caption = TemplateAt(manager, index);
    if (!caption || FAILED(caption->GetGUID(guid.Put()))) return {};
    return guid.Text();
}

}  // namespace

// The folder starts without the real plug-ins, so the count covers just these files. Upper.SO is
// the same module as Fake.so and differs only in the case of its extension, text.so has the right
// extension but is no module, and NoExports.so is a real library without the plug-in exports. Only
// Fake.so may count.
TEST(CaptionManager, KeepsOnlyCaseSensitiveSoPluginsThatExportTheContract) {
    CaptionFolder folder(false);
    fs::copy_file(FAKE_CAPTION_PLUGIN, folder.Caption() / "Fake.so");
    fs::copy_file(FAKE_CAPTION_PLUGIN, folder.Caption() / "Upper.SO");
    testsupport::WriteFileBytes(folder.Caption() / "notes.txt", "not a module");
    testsupport::WriteFileBytes(folder.Caption() / "text.so", "not a module either");
    fs::copy_file(fs::path(QUELLARY_PROGRAM_FOLDER) / "libJourna.so",
                  folder.Caption() / "NoExports.so");
    ComPtr<IScrivel> manager = NewManager(folder);
    ASSERT_EQ(EffectCount(*manager.Get()), 1);
    CaptionEffectInfo record{};
    ASSERT_EQ(manager->GetEffectInfo(0, &record), S_OK);
    EXPECT_EQ(FixedTextView(record.Name, kCaptionEffectNameLength), u"Nothing");
}

TEST(CaptionManager, AWorldWritableFolderLoadsNoPluginButStillReadsTemplates) {
    CaptionFolder folder;
    // The item names no effect, so the template does not depend on the plug-ins that are about to
    // be refused.
    folder.WriteShipped({TemplateSpec{.items = {ItemSpec{.effect = u""}}}});
    // Mode 0777 lets others write. It is set before the manager is created because the plug-ins
    // are loaded during its initialisation.
    chmod(folder.Caption().c_str(), 0777);
    ComPtr<IScrivel> manager = NewManager(folder);
    EXPECT_EQ(EffectCount(*manager.Get()), 0);
    EXPECT_EQ(TemplateCount(*manager.Get()), 1);
    EXPECT_NE(folder.TraceText().find("CaptionMgr Load Caption DLL Failed!"), std::string::npos);
    chmod(folder.Caption().c_str(), 0755);
}

// Valid indices run from 0 to count - 1, so the count itself is the first one refused. A null
// record is refused even at a valid index.
TEST(CaptionManager, EffectInfoRefusesTheCountAndCopiesTheLastRecord) {
    CaptionFolder folder;
    ComPtr<IScrivel> manager = NewManager(folder);
    const INT count = EffectCount(*manager.Get());
    ASSERT_GT(count, 1);
    CaptionEffectInfo record{};
    EXPECT_EQ(manager->GetEffectInfo(count, &record), E_INVALIDARG);
    EXPECT_EQ(manager->GetEffectInfo(-1, &record), E_INVALIDARG);
    EXPECT_EQ(manager->GetEffectInfo(0, nullptr), E_INVALIDARG);
    ASSERT_EQ(manager->GetEffectInfo(count - 1, &record), S_OK);
    EXPECT_NE(record.Effect, nullptr);
    EXPECT_FALSE(FixedTextView(record.Name, kCaptionEffectNameLength).empty());
}

// A second manager adds its plug-ins' records to the shared table instead of replacing them, so n
// effects become 2n for both managers. Clear on either one empties the table for the other as
// well.
TEST(CaptionManager, ManagersShareOneEffectTableThatOneClearEmpties) {
    CaptionFolder folder;
    ComPtr<IScrivel> first = NewManager(folder);
    const INT single = EffectCount(*first.Get());
    ComPtr<IScrivel> second = NewManager(folder);
    EXPECT_EQ(EffectCount(*first.Get()), 2 * single);
    EXPECT_EQ(EffectCount(*second.Get()), 2 * single);
    EXPECT_EQ(second->Clear(), S_OK);
    EXPECT_EQ(EffectCount(*first.Get()), 0);
    EXPECT_EQ(TemplateCount(*second.Get()), 0);
}

// The shipped file holds A, A, B. The first A is listed, the second ends the reading, and B is
// never reached. The user file is read separately and adds C, which leaves two templates: A at
// index 0 and C at index 1.
TEST(CaptionManager, ADuplicateGuidEndsTheShippedFileButUserTemplatesStillLoad) {
    CaptionFolder folder;
    folder.WriteShipped(
        {TemplateSpec{.guid = kGuidA}, TemplateSpec{.guid = kGuidA}, TemplateSpec{.guid = kGuidB}});
    folder.WriteUser({TemplateSpec{.guid = kGuidC, .userType = 1}});
    ComPtr<IScrivel> manager = NewManager(folder);
    ASSERT_EQ(TemplateCount(*manager.Get()), 2);
    EXPECT_NE(folder.TraceText().find("Resource already in the caption resource array!"),
              std::string::npos);
    EXPECT_NE(folder.TraceText().find("CaptionMgr Load 2 Caption Template!"), std::string::npos);
    EXPECT_EQ(GuidAt(*manager.Get(), 0), kGuidA);
    EXPECT_EQ(GuidAt(*manager.Get(), 1), kGuidC);
}

// With one template listed, 0 is the only valid index; 1 and -1 test both sides of it. A null out
// pointer is refused even for index 0.
TEST(CaptionManager, ResourcesOutsideTheListAreRefused) {
    CaptionFolder folder;
    folder.WriteShipped({TemplateSpec{}});
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(manager->GetResource(1, resource.Put()), E_INVALIDARG);
    EXPECT_EQ(manager->GetResource(-1, resource.Put()), E_INVALIDARG);
    EXPECT_EQ(manager->GetResource(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(manager->GetResource(0, resource.Put()), S_OK);
    INT type = -1;
    EXPECT_EQ(manager->GetType(&type), S_OK);
    EXPECT_EQ(type, RESMGR_CAPTIONS);
}

// Four entries test the choice. The first has the caption type 2 but no Settings, so it is passed
// over; the second has settings but type 4; the third gives 96x54 thumbnails and 320x180 frames;
// the fourth must not replace its width of 96 with 12.
TEST(CaptionManager, TheFirstCaptionEntryWithSettingsGivesTheSizes) {
    CaptionFolder folder;
    folder.WriteSettings(
        "<ResourceMgr><ResourceMgrType>2</ResourceMgrType></ResourceMgr>"
        "<ResourceMgr><ResourceMgrType>4</ResourceMgrType><Settings><ThumbWidth>11</ThumbWidth>"
        "</Settings></ResourceMgr>"
        "<ResourceMgr><ResourceMgrType>2</ResourceMgrType><Settings><ThumbWidth>96</ThumbWidth>"
        "<ThumbHeight>54</ThumbHeight><ResStreamWidth>320</ResStreamWidth><ResStreamHeight>180"
        "</ResStreamHeight></Settings></ResourceMgr>"
        "<ResourceMgr><ResourceMgrType>2</ResourceMgrType><Settings><ThumbWidth>12</ThumbWidth>"
        "</Settings></ResourceMgr>");
    folder.WriteShipped({TemplateSpec{}});
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<ICaptionResource> caption = TemplateAt(*manager.Get(), 0);
    ASSERT_TRUE(caption);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(caption->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0;
    INT height = 0;
    ASSERT_EQ(thumbnail->GetSize(&width, &height), S_OK);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 54);
    // The picture starts without a size given by the test, so the 320x180 measured below comes
    // from RenderFrame.
    OwnedPicture frame(PixCreate());
    ASSERT_EQ(caption->RenderFrame(frame.get(), 0, 1), S_OK);
    EXPECT_EQ(PixWidth(frame.get()), 320);
    EXPECT_EQ(PixHeight(frame.get()), 180);
}

// The very object already in the list is offered again, so its GUID is bound to match. The count
// is read afterwards to show that the refusal left the list as it was.
TEST(CaptionManager, AddResourceRefusesAListedGuid) {
    CaptionFolder folder;
    folder.WriteShipped({TemplateSpec{}});
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<ICaptionResource> caption = TemplateAt(*manager.Get(), 0);
    EXPECT_EQ(manager->AddResource(caption.Get()), E_FAIL);
    EXPECT_EQ(manager->AddResource(nullptr), E_INVALIDARG);
    EXPECT_EQ(TemplateCount(*manager.Get()), 1);
}

// The template pointer is taken before Clear and outlives the manager's list. Rendering it
// afterwards still runs the "Up Roll" effect, so Clear must not unload plug-in code or free
// effects that templates still use.
TEST(CaptionManager, ClearLeavesTheEffectsOfLoadedTemplatesCallable) {
    CaptionFolder folder;
    folder.WriteShipped({TemplateSpec{}});
    ComPtr<IScrivel> manager = NewManager(folder);
    ComPtr<ICaptionResource> caption = TemplateAt(*manager.Get(), 0);
    ASSERT_TRUE(caption);
    ASSERT_EQ(manager->Clear(), S_OK);
    // The size matches the folder's default frame settings, and frame 5 of 10 falls in the middle
    // of the title's time.
    const OwnedPicture frame = NewPicture(640, 360);
    EXPECT_EQ(caption->RenderFrame(frame.get(), 5, 10), S_OK);
}
