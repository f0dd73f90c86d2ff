// The motion manager over a scratch motion root: reading the index and the settings file, handing
// motions out, adding user motions under "Custom_k" aliases, removing motions, and refusing index
// and motion-file names that are not GUID texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "MotionFixtures.h"
#include "MotionResMgrObj.h"

using namespace motiontest;
namespace fs = std::filesystem;

namespace {

using ManagerRef = std::unique_ptr<CMotionResMgrObj, Releaser>;

ManagerRef NewManager() {
    ManagerRef manager(new CMotionResMgrObj);
    manager->AddRef();
    return manager;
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
MotionRef MotionAt(CMotionResMgrObj& manager, INT index) {
    IMoxResource* resource = nullptr;
    if (FAILED(manager.GetResource(index, &resource))) return nullptr;
    return MotionRef(static_cast<CMotionResourceObj*>(static_cast<IMotionResource*>(resource)));
}

std::string AliasOf(CMotionResMgrObj& manager, INT index) {
    MotionRef motion = MotionAt(manager, index);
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
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager), 4);
    EXPECT_EQ(manager->TemplateCount(), 3);
    EXPECT_EQ(trace.Count("_CMotionResMgrObj::LoadMotionResource()_Load MotionResource failed: "),
              1);
    EXPECT_EQ(trace.Count(missing), 1);
    EXPECT_EQ(
        trace.Count("_CMotionResMgrObj::Initialize()_Succeeded Load Motion Resource Count: 4"), 1);
    EXPECT_EQ(AliasOf(*manager, 3), "Custom_0");
    EXPECT_EQ(AliasOf(*manager, 1), "Beta");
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
        ManagerRef manager = NewManager();
        EXPECT_EQ(manager->Initialize(root.RootText().c_str()), S_OK) << c.name;
        EXPECT_EQ(CountOf(*manager), 0) << c.name;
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
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(AliasOf(*manager, 0), "Renamed");
    EXPECT_EQ(AliasOf(*manager, 1), "Kept");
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

    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager), 1);
    EXPECT_EQ(AliasOf(*manager, 0), "Fine");
    EXPECT_EQ(trace.Count("Refused motion file name: "), 2);
    EXPECT_EQ(trace.Count("Refused motion GUID: ../../../Outside/secret"), 1);
}

// --- Handing motions out -----------------------------------------------------------------------

TEST(MotionManager, GetResourceReloadsTheMotionFromItsFile) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef motion = MotionAt(*manager, 2);
    ASSERT_TRUE(motion);
    const ThreeDimenItem item{0, 1, {}, {}};
    ASSERT_EQ(motion->AddItem(&item), S_OK);
    MotionRef again = MotionAt(*manager, 2);
    EXPECT_EQ(again.get(), motion.get());  // the manager's own object, reloaded
    INT items = -1;
    again->GetItemCount(&items);
    EXPECT_EQ(items, 0);
    INT type = -1;
    manager->GetType(&type);
    EXPECT_EQ(type, 4);

    IMoxResource* resource = nullptr;
    EXPECT_EQ(manager->GetResource(-1, &resource), E_FAIL);
    EXPECT_EQ(manager->GetResource(3, &resource), E_FAIL);
    EXPECT_EQ(manager->GetResource(0, nullptr), E_FAIL);
    fs::remove(root.TemplateFile(kGuidB));
    EXPECT_EQ(manager->GetResource(1, &resource), E_FAIL);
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
        ManagerRef manager = NewManager();
        ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
        MotionRef motion = MotionAt(*manager, 0);
        IThumbnail* thumbnail = nullptr;
        ASSERT_EQ(motion->GetThumbnail(&thumbnail), S_OK);
        INT width = 0, height = 0;
        thumbnail->GetSize(&width, &height);
        thumbnail->Release();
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
        ManagerRef manager = NewManager();
        ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
        MotionRef source = MotionAt(*manager, 0);
        ASSERT_EQ(manager->AddCustomMotion(source.get()), S_OK);
        ASSERT_EQ(CountOf(*manager), 6);
        EXPECT_EQ(AliasOf(*manager, 5), c.expected);
    }
}

// The added motion is a file of its own in Custom, with a new GUID and type 1, listed in the
// index; it survives a new Initialize.
TEST(MotionManager, AnAddedMotionIsWrittenAndListed) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef source = MotionAt(*manager, 1);
    IMotionResource* edited = nullptr;
    ASSERT_EQ(source->Clone(&edited), S_OK);
    ASSERT_EQ(edited->InsertKeyFrame(0.5f, 1000), S_OK);
    ASSERT_EQ(manager->AddCustomMotion(edited), S_OK);
    edited->Release();

    MotionRef added = MotionAt(*manager, 3);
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

    ManagerRef reread = NewManager();
    ASSERT_EQ(reread->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*reread), 4);
    EXPECT_EQ(AliasOf(*reread, 3), "Custom_0");
}

// Without a Custom list in the index nothing is added and no file is left behind.
TEST(MotionManager, AddingFailsWithoutChangingAnything) {
    MotionRoot root;
    const MotionRoot::Listing shipped{{"Alpha", FileName(kGuidA)}};
    root.WriteMotion(Recipe(kGuidA, "Alpha", 0));
    root.WriteIndex(&shipped, nullptr);
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef source = MotionAt(*manager, 0);
    EXPECT_EQ(manager->AddCustomMotion(source.get()), E_FAIL);
    EXPECT_EQ(CountOf(*manager), 1);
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
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef shipped = MotionAt(*manager, 1);
    EXPECT_EQ(manager->RemoveCustomMotion(shipped.get()), S_OK);
    EXPECT_EQ(CountOf(*manager), 3);
    EXPECT_TRUE(fs::exists(root.TemplateFile(kGuidB)));
    EXPECT_EQ(AliasOf(*manager, 1), "Gamma");
    EXPECT_EQ(AliasOf(*manager, 2), "Custom_0");
}

// A user motion's file and index entry go with it.
TEST(MotionManager, RemovingAUserMotionDeletesItsFileAndIndexEntry) {
    MotionRoot root;
    WriteThreeShipped(root, {{"Custom_0", FileName(kGuidA)}});
    root.WriteMotion(Recipe(kGuidA, "Custom_0", 1));
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef user = MotionAt(*manager, 3);
    EXPECT_EQ(manager->RemoveCustomMotion(user.get()), S_OK);
    EXPECT_EQ(CountOf(*manager), 3);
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
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    IMotionResource* clone = nullptr;
    ASSERT_EQ(MotionAt(*manager, 1)->Clone(&clone), S_OK);
    EXPECT_EQ(manager->RemoveCustomMotion(clone), S_OK);
    clone->Release();
    ASSERT_EQ(CountOf(*manager), 2);
    EXPECT_EQ(AliasOf(*manager, 0), "Alpha");
    EXPECT_EQ(AliasOf(*manager, 1), "Gamma");
}

TEST(MotionManager, RemovingFromAnEmptyListOrNothingFails) {
    MotionRoot root;
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef motion = NewMotion(Recipe(kGuidA, "a", 0));
    EXPECT_EQ(manager->RemoveCustomMotion(motion.get()), E_FAIL);
    EXPECT_EQ(manager->RemoveCustomMotion(nullptr), E_FAIL);

    WriteThreeShipped(root, {});
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    MotionRef unlisted = NewMotion(Recipe("{12345678-1234-1234-1234-123456789ABC}", "u", 1));
    EXPECT_EQ(manager->RemoveCustomMotion(unlisted.get()), S_OK);
    EXPECT_EQ(CountOf(*manager), 3);
}

// A root without a Template list has no shipped motions, whatever an earlier root had: a motion
// added there is a user motion.
TEST(MotionManager, ANewRootCountsItsShippedMotionsAfresh) {
    MotionRoot first, second;
    WriteThreeShipped(first, {});
    testsupport::WriteFileBytes(second.IndexFile(), "<MotionMgr><Custom></Custom></MotionMgr>");
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(first.RootText().c_str()), S_OK);
    MotionRef source = MotionAt(*manager, 0);
    ASSERT_EQ(manager->Initialize(second.RootText().c_str()), S_OK);
    EXPECT_EQ(manager->TemplateCount(), 0);
    ASSERT_EQ(manager->AddCustomMotion(source.get()), S_OK);
    EXPECT_EQ(AliasOf(*manager, 0), "Custom_0");
}

TEST(MotionManager, ClearEmptiesTheListsAndInitializeReloads) {
    MotionRoot root;
    WriteThreeShipped(root, {});
    ManagerRef manager = NewManager();
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(manager->Clear(), S_OK);
    EXPECT_EQ(CountOf(*manager), 0);
    ASSERT_EQ(manager->Initialize(root.RootText().c_str()), S_OK);
    EXPECT_EQ(CountOf(*manager), 3);
    IMotionResMgr* asMotionManager = nullptr;
    ASSERT_EQ(
        manager->QueryInterface(IID_IMotionResMgr, reinterpret_cast<void**>(&asMotionManager)),
        S_OK);
    asMotionManager->Release();
    EXPECT_EQ(manager->QueryInterface(IID_IMotionResMgr, nullptr), E_FAIL);
    void* other = nullptr;
    EXPECT_EQ(manager->QueryInterface(IID_IMotionResource, &other), E_NOINTERFACE);
}
