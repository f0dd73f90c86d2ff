// The motion manager over a scratch motion root: reading the index and the settings file, handing
// motions out, adding user motions under "Custom_k" aliases, removing motions, and refusing index
// and motion-file names that are not GUID texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "MotionFixtures.h"
#include "MotionResMgrObj.h"

using namespace motiontest;
namespace fs = std::filesystem;

namespace {

ComPtr<CMotionResMgrObj> NewManager() {
    return ComPtr<CMotionResMgrObj>(new CMotionResMgrObj);
}

MotionRecipe Recipe(const std::string& guid, const std::string& alias, int resType) {
    MotionRecipe recipe =
        TwoKeyFrames({0.4f, 0.5f}, {0.6f, 0.5f}, KeyFrame(0, 1.0f), KeyFrame(1, 1.2f));
    recipe.guid = guid;
    recipe.alias = alias;
    recipe.resType = resType;
    return recipe;
}

std::string FileName(const std::string& guid) {
    return guid + ".xml";
}

INT CountOf(CMotionResMgrObj& manager) {
    INT count = -1;
    EXPECT_EQ(manager.GetCount(&count), S_OK);
    return count;
}

// Motion `index` of the manager as this library's object, with a reference.
ComPtr<CMotionResourceObj> MotionAt(CMotionResMgrObj& manager, INT index) {
    ComPtr<IMoxResource> resource;
    if (FAILED(manager.GetResource(index, resource.Put()))) return nullptr;
    return ComPtr<CMotionResourceObj>(
        static_cast<CMotionResourceObj*>(static_cast<IMotionResource*>(resource.Get())));
}

std::string AliasOf(CMotionResMgrObj& manager, INT index) {
    ComPtr<CMotionResourceObj> motion = MotionAt(manager, index);
    return motion ? Narrow(motion->Alias()) : "(none)";
}

// A root with three shipped motions (A, B, C) and the user motions given.
void WriteThreeShipped(const MotionRoot& root, const MotionRoot::Listing& user) {
    const MotionRoot::Listing shipped{
        {"Alpha", FileName(kGuidA)}, {"Beta", FileName(kGuidB)}, {"Gamma", FileName(kGuidC)}};
    root.WriteMotion(Recipe(kGuidA, "Alpha", 0));
    root.WriteMotion(Recipe(kGuidB, "Beta", 0));
    root.WriteMotion(Recipe(kGuidC, "Gamma", 0));
    root.WriteIndex(&shipped, &user);
}

// A motion that is not an object of this library.
class ForeignMotion : public IMotionResource {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetType(INT*) override { return E_NOTIMPL; }
    HRESULT GetThumbnail(IThumbnail**) override { return E_NOTIMPL; }
    HRESULT CreateMediaStream(IMediaStream**, IMediaStream**) override { return E_NOTIMPL; }
    HRESULT GetKeyFrameCount(INT*) override { return E_NOTIMPL; }
    HRESULT GetSegment(INT, MotionSegment*) override { return E_NOTIMPL; }
    HRESULT SetSegment(INT, const MotionSegment*) override { return E_NOTIMPL; }
    HRESULT InsertKeyFrame(float, INT) override { return E_NOTIMPL; }
    HRESULT DeleteKeyFrame(INT) override { return E_NOTIMPL; }
    HRESULT GetPathPoints(INT, MotionPoint*) override { return E_NOTIMPL; }
    HRESULT GetGUID(BSTR*) override { return E_NOTIMPL; }
    HRESULT DoMotion(PixImage*, PixImage*, INT, INT) override { return E_NOTIMPL; }
    HRESULT Clone(IMotionResource**) override { return E_NOTIMPL; }
    HRESULT GetMotionResType(INT*) override { return E_NOTIMPL; }
};

}  // namespace

// --- Reading the index -----------------------------------------------------------------------

// Three shipped and two user entries, the second user file missing: four motions, three shipped,
// one failure line.
TEST(MotionManager, AMissingMotionFileIsSkippedWithItsLine) {
    TraceCapture trace;
    MotionRoot root;
    const std::string missing = "{99999999-9999-9999-9999-999999999999}";
    WriteThreeShipped(root, {{"Custom_0", FileName(kGuidA)}, {"Custom_1", FileName(missing)}});
    root.WriteMotion(Recipe(kGuidA, "Custom_0", 1));
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 4);
    EXPECT_EQ(manager->TemplateCount(), 3);
    EXPECT_EQ(trace.Count("_CMotionResMgrObj::LoadMotionResource()_Load MotionResource failed: "),
              1);
    EXPECT_EQ(trace.Count(missing), 1);
    EXPECT_EQ(
        trace.Count("_CMotionResMgrObj::Initialize()_Succeeded Load Motion Resource Count: 4"), 1);
    EXPECT_EQ(AliasOf(*manager.Get(), 3), "Custom_0");
    EXPECT_EQ(AliasOf(*manager.Get(), 1), "Beta");
}

TEST(MotionManager, AMissingOrBrokenIndexLeavesTheManagerEmpty) {
    struct Case {
        const char* name;
        std::string index;
    };
    for (const Case& c : {Case{"missing", ""}, Case{"broken", "<MotionMgr><Template>"},
                          Case{"other root", "<Motions><Template/></Motions>"},
                          Case{"no Template list",
                               "<MotionMgr><Custom><Element><MotionAlians>a"
                               "</MotionAlians><MotionGUID>" +
                                   FileName(kGuidA) +
                                   "</MotionGUID></Element></Custom>"
                                   "</MotionMgr>"}}) {
        TraceCapture trace;
        MotionRoot root;
        root.WriteMotion(Recipe(kGuidA, "a", 1));
        if (!c.index.empty()) testsupport::WriteFileBytes(root.IndexFile(), c.index);
        const ComPtr<CMotionResMgrObj> manager = NewManager();
        EXPECT_EQ(manager->Initialize(root.RootText().c_str()), S_OK) << c.name;
        EXPECT_EQ(CountOf(*manager.Get()), 0) << c.name;
        EXPECT_EQ(trace.Count("Succeeded Load Motion Resource Count: 0"), 1) << c.name;
    }
    EXPECT_EQ(NewManager()->Initialize(nullptr), E_FAIL);
}

// The index's alias wins: after Initialize both the motion file and the index carry it. An index
// entry without an alias renames nothing.
TEST(MotionManager, TheIndexAliasIsWrittenIntoTheMotionFile) {
    MotionRoot root;
    const MotionRoot::Listing shipped{{"Renamed", FileName(kGuidA)}, {"", FileName(kGuidB)}};
    const MotionRoot::Listing none;
    root.WriteMotion(Recipe(kGuidA, "Original", 0));
    root.WriteMotion(Recipe(kGuidB, "Kept", 0));
    root.WriteIndex(&shipped, &none);
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(AliasOf(*manager.Get(), 0), "Renamed");
    EXPECT_EQ(AliasOf(*manager.Get(), 1), "Kept");
    EXPECT_NE(testsupport::ReadFileBytes(root.TemplateFile(kGuidA))
                  .find("<MotionAlians>Renamed</MotionAlians>"),
              std::string::npos);
    EXPECT_NE(testsupport::ReadFileBytes(root.TemplateFile(kGuidB))
                  .find("<MotionAlians>Kept</MotionAlians>"),
              std::string::npos);
}

// Index names and motion GUIDs become paths only when they are GUID texts.
TEST(MotionManager, NamesThatAreNotGuidTextsNeverBecomePaths) {
    TraceCapture trace;
    MotionRoot root;
    // A motion file outside the motion folders that a crafted name would reach.
    fs::create_directories(root.Scratch() / "Outside");
    testsupport::WriteFileBytes(root.Scratch() / "Outside" / "secret.xml",
                                MotionFileText(Recipe(kGuidC, "Secret", 0)));
    const MotionRoot::Listing shipped{
        {"Escape", "../../../Outside/secret.xml"},
        {"Absolute", (root.Scratch() / "Outside/secret.xml").string()},
        {"Crafted", FileName(kGuidB)},
        {"Fine", FileName(kGuidA)}};
    const MotionRoot::Listing none;
    root.WriteIndex(&shipped, &none);
    root.WriteMotion(Recipe(kGuidA, "Fine", 0));
    MotionRecipe crafted = Recipe(kGuidB, "Crafted", 0);
    crafted.guid = "../../../Outside/secret";  // its own GUID would name the file to reload
    testsupport::WriteFileBytes(root.TemplateFile(kGuidB), MotionFileText(crafted));

    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 1);
    EXPECT_EQ(AliasOf(*manager.Get(), 0), "Fine");
    EXPECT_EQ(trace.Count("Refused motion file name: "), 2);
    EXPECT_EQ(trace.Count("Refused motion GUID: ../../../Outside/secret"), 1);
}

// --- Handing motions out -----------------------------------------------------------------------

TEST(MotionManager, GetResourceReloadsTheMotionFromItsFile) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> motion = MotionAt(*manager.Get(), 2);
    ASSERT_TRUE(motion);
    const ThreeDimenItem item{0, 1, {}, {}};
    ASSERT_EQ(motion->AddItem(&item), S_OK);
    ComPtr<CMotionResourceObj> again = MotionAt(*manager.Get(), 2);
    EXPECT_EQ(again.Get(), motion.Get());  // the manager's own object, reloaded
    INT items = -1;
    again->GetItemCount(&items);
    EXPECT_EQ(items, 0);
    INT type = -1;
    manager->GetType(&type);
    EXPECT_EQ(type, 4);

    fs::remove(root.TemplateFile(kGuidB));
    ComPtr<IMoxResource> resource;
    EXPECT_EQ(manager->GetResource(1, resource.Put()), E_FAIL);
}

// Handing a motion out shows its file as it is at that moment, whatever the manager read before:
// a file rewritten (just now, or with its time set back as a copied file has it) or removed.
TEST(MotionManager, GetResourceShowsTheMotionFileAsItIsNow) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const fs::path file = root.TemplateFile(kGuidC);
    const auto write = [&](float x) {
        MotionRecipe recipe = Recipe(kGuidC, "Gamma", 0);
        recipe.points.front().x = x;
        root.WriteMotion(recipe);
    };
    int hoursBack = 0;
    const auto settle = [&] {
        fs::last_write_time(file,
                            fs::file_time_type::clock::now() - std::chrono::hours(++hoursBack));
    };
    write(0.25f);
    settle();
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    const auto firstX = [&] {
        ComPtr<CMotionResourceObj> motion = MotionAt(*manager.Get(), 2);
        return motion && !motion->Data().points.empty() ? motion->Data().points.front().x : -1.0f;
    };
    EXPECT_FLOAT_EQ(firstX(), 0.25f);

    const struct {
        const char* change;
        std::function<void()> make;
        float x;
    } cases[] = {
        {"none", [] {}, 0.25f},
        {"written again just now", [&] { write(0.75f); }, 0.75f},
        {"written again and its time set back", [&] { write(0.5f), settle(); }, 0.5f},
        {"its time set back again", [&] { settle(); }, 0.5f},
        {"written again at the same size, its time set back", [&] { write(0.125f), settle(); },
         0.125f},
        {"removed", [&] { fs::remove(file); }, -1.0f},
    };
    for (const auto& c : cases) {
        c.make();
        EXPECT_FLOAT_EQ(firstX(), c.x) << c.change;
        EXPECT_FLOAT_EQ(firstX(), c.x) << c.change << ", asked again";
    }
}

// The motion manager's documented answer for an index outside 0..count-1 and for a null
// out-pointer: E_FAIL, with nothing written.
TEST(MotionManager, AnIndexOutsideTheListIsRefusedWithoutWriting) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    auto* const untouched = reinterpret_cast<IMoxResource*>(0x1234);
    for (const INT index : {-1, CountOf(*manager.Get())}) {
        IMoxResource* out = untouched;
        EXPECT_EQ(manager->GetResource(index, &out), E_FAIL) << index;
        EXPECT_EQ(out, untouched) << index;
    }
    EXPECT_EQ(manager->GetResource(0, nullptr), E_FAIL);
}

// The settings file beside the root gives the thumbnail size; without it the line is written and
// the size stays; sizes no thumbnail can have are not taken.
TEST(MotionManager, ThumbnailSizeComesFromTheSettingsFile) {
    struct Case {
        const char* settings;
        INT width, height;
        int lines;
    };
    const char* const motionManager =
        "<MoxResourceLib><ResourceMgr><ResourceMgrType>0"
        "</ResourceMgrType></ResourceMgr><ResourceMgr "
        "name=\"MoxMotionResourceMgr\"><ThumbHeight>72</ThumbHeight>"
        "<ThumbWidth>96</ThumbWidth></ResourceMgr></MoxResourceLib>";
    for (const Case& c :
         {Case{motionManager, 96, 72, 0}, Case{nullptr, 80, 60, 1}, Case{"<Other/>", 80, 60, 1},
          Case{"<MoxResourceLib><ResourceMgr name=\"MoxMotionResourceMgr\"><ThumbWidth>0"
               "</ThumbWidth><ThumbHeight>100000</ThumbHeight></ResourceMgr></MoxResourceLib>",
               80, 60, 0}}) {
        TraceCapture trace;
        MotionRoot root;
        WriteThreeShipped(root, {});
        if (c.settings) root.WriteSettings(c.settings);
        const ComPtr<CMotionResMgrObj> manager = NewManager();
        ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
        ComPtr<CMotionResourceObj> motion = MotionAt(*manager.Get(), 0);
        ComPtr<IThumbnail> thumbnail;
        ASSERT_EQ(motion->GetThumbnail(thumbnail.Put()), S_OK);
        INT width = 0, height = 0;
        thumbnail->GetSize(&width, &height);
        EXPECT_EQ(width, c.width) << (c.settings ? c.settings : "none");
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(trace.Count("_CMotionResMgrObj::InitThumbInfo()_ResourceLib xml not load, use "
                              "default param"),
                  c.lines);
    }
}

// --- Adding ------------------------------------------------------------------------------------

// User motions aliased Custom_0 and Custom_2: the next is Custom_1; with 0 and 1 taken, Custom_2.
TEST(MotionManager, AddedMotionsTakeTheFirstFreeCustomAlias) {
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    for (const Case c :
         {Case{"Custom_0", "Custom_2", "Custom_1"}, Case{"Custom_0", "Custom_1", "Custom_2"},
          Case{"Mine", "Custom_1", "Custom_0"}}) {
        MotionRoot root;
        WriteThreeShipped(root, {{c.first, FileName(kGuidA)}, {c.second, FileName(kGuidB)}});
        root.WriteMotion(Recipe(kGuidA, c.first, 1));
        root.WriteMotion(Recipe(kGuidB, c.second, 1));
        const ComPtr<CMotionResMgrObj> manager = NewManager();
        ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
        ComPtr<CMotionResourceObj> source = MotionAt(*manager.Get(), 0);
        ASSERT_EQ(manager->AddCustomMotion(source.Get()), S_OK);
        ASSERT_EQ(CountOf(*manager.Get()), 6);
        EXPECT_EQ(AliasOf(*manager.Get(), 5), c.expected);
    }
}

// The added motion is a file of its own in Custom, with a new GUID and type 1, listed in the
// index; it survives a new Initialize.
TEST(MotionManager, AnAddedMotionIsWrittenAndListed) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> source = MotionAt(*manager.Get(), 1);
    ComPtr<IMotionResource> edited;
    ASSERT_EQ(source->Clone(edited.Put()), S_OK);
    ASSERT_EQ(edited->InsertKeyFrame(0.5f, 1000), S_OK);
    ASSERT_EQ(manager->AddCustomMotion(edited.Get()), S_OK);

    ComPtr<CMotionResourceObj> added = MotionAt(*manager.Get(), 3);
    ASSERT_TRUE(added);
    const std::string guid = Narrow(added->Guid());
    EXPECT_NE(guid, kGuidB);
    EXPECT_TRUE(fs::exists(root.CustomFile(guid)));
    INT type = -1, keyFrames = -1;
    added->GetMotionResType(&type);
    added->GetKeyFrameCount(&keyFrames);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(keyFrames, 3);
    EXPECT_NE(testsupport::ReadFileBytes(root.IndexFile()).find(FileName(guid)), std::string::npos);

    const ComPtr<CMotionResMgrObj> reread = NewManager();
    ASSERT_EQ(reread->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*reread.Get()), 4);
    EXPECT_EQ(AliasOf(*reread.Get(), 3), "Custom_0");
}

// Without a Custom list in the index nothing is added and no file is left behind.
TEST(MotionManager, AddingFailsWithoutChangingAnything) {
    MotionRoot root;
    const MotionRoot::Listing shipped{{"Alpha", FileName(kGuidA)}};
    root.WriteMotion(Recipe(kGuidA, "Alpha", 0));
    root.WriteIndex(&shipped, nullptr);
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> source = MotionAt(*manager.Get(), 0);
    EXPECT_EQ(manager->AddCustomMotion(source.Get()), E_FAIL);
    EXPECT_EQ(CountOf(*manager.Get()), 1);
    EXPECT_TRUE(fs::is_empty(root.Root() / "Custom"));

    ForeignMotion foreign;
    EXPECT_EQ(manager->AddCustomMotion(&foreign), E_FAIL);
    EXPECT_EQ(manager->AddCustomMotion(nullptr), E_FAIL);
}

// --- Removing ----------------------------------------------------------------------------------

// A shipped motion leaves the lists and keeps its file; the user motions after it still load
// from the Custom folder.
TEST(MotionManager, RemovingAShippedMotionDeletesNoFile) {
    MotionRoot root;
    WriteThreeShipped(root, {{"Custom_0", FileName(kGuidA)}});
    root.WriteMotion(Recipe(kGuidA, "Custom_0", 1));
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> shipped = MotionAt(*manager.Get(), 1);
    EXPECT_EQ(manager->RemoveCustomMotion(shipped.Get()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 3);
    EXPECT_TRUE(fs::exists(root.TemplateFile(kGuidB)));
    EXPECT_EQ(AliasOf(*manager.Get(), 1), "Gamma");
    EXPECT_EQ(AliasOf(*manager.Get(), 2), "Custom_0");
}

// A user motion's file and index entry go with it.
TEST(MotionManager, RemovingAUserMotionDeletesItsFileAndIndexEntry) {
    MotionRoot root;
    WriteThreeShipped(root, {{"Custom_0", FileName(kGuidA)}});
    root.WriteMotion(Recipe(kGuidA, "Custom_0", 1));
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> user = MotionAt(*manager.Get(), 3);
    EXPECT_EQ(manager->RemoveCustomMotion(user.Get()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 3);
    EXPECT_FALSE(fs::exists(root.CustomFile(kGuidA)));
    EXPECT_TRUE(fs::exists(root.TemplateFile(kGuidA)));
    const std::string index = testsupport::ReadFileBytes(root.IndexFile());
    EXPECT_EQ(index.find("Custom_0"), std::string::npos) << index;
}

// A clone shares the GUID of a listed motion: the listed motion and its entry go together, so
// every remaining entry still names its own motion.
TEST(MotionManager, RemovingByACloneKeepsMotionsAndEntriesInStep) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<IMotionResource> clone;
    ASSERT_EQ(MotionAt(*manager.Get(), 1)->Clone(clone.Put()), S_OK);
    EXPECT_EQ(manager->RemoveCustomMotion(clone.Get()), S_OK);
    ASSERT_EQ(CountOf(*manager.Get()), 2);
    EXPECT_EQ(AliasOf(*manager.Get(), 0), "Alpha");
    EXPECT_EQ(AliasOf(*manager.Get(), 1), "Gamma");
}

TEST(MotionManager, RemovingFromAnEmptyListOrNothingFails) {
    MotionRoot root;
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> motion = NewMotion(Recipe(kGuidA, "a", 0));
    EXPECT_EQ(manager->RemoveCustomMotion(motion.Get()), E_FAIL);
    EXPECT_EQ(manager->RemoveCustomMotion(nullptr), E_FAIL);

    WriteThreeShipped(root, {});
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> unlisted =
        NewMotion(Recipe("{12345678-1234-1234-1234-123456789ABC}", "u", 1));
    EXPECT_EQ(manager->RemoveCustomMotion(unlisted.Get()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 3);
}

// A root without a Template list has no shipped motions, whatever an earlier root had: a motion
// added there is a user motion.
TEST(MotionManager, ANewRootCountsItsShippedMotionsAfresh) {
    MotionRoot first, second;
    WriteThreeShipped(first, {});
    testsupport::WriteFileBytes(second.IndexFile(), "<MotionMgr><Custom></Custom></MotionMgr>");
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(first.RootText().c_str()), S_OK);
    ComPtr<CMotionResourceObj> source = MotionAt(*manager.Get(), 0);
    ASSERT_EQ(manager->Initialize(second.RootText().c_str()), S_OK);
    EXPECT_EQ(manager->TemplateCount(), 0);
    ASSERT_EQ(manager->AddCustomMotion(source.Get()), S_OK);
    EXPECT_EQ(AliasOf(*manager.Get(), 0), "Custom_0");
}

TEST(MotionManager, ClearEmptiesTheListsAndInitializeReloads) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    const ComPtr<CMotionResMgrObj> manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(manager->Clear(), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 0);
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager.Get()), 3);
    ComPtr<IMotionResMgr> asMotionManager;
    ASSERT_EQ(manager->QueryInterface(IID_IMotionResMgr, asMotionManager.PutVoid()), S_OK);
    EXPECT_EQ(manager->QueryInterface(IID_IMotionResMgr, nullptr), E_FAIL);
    void* other = nullptr;
    EXPECT_EQ(manager->QueryInterface(IID_IMotionResource, &other), E_NOINTERFACE);
}
