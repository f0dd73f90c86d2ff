// The resource library root through its export. Each case runs in a process of its own, so each
// starts with a root that was never initialised.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaryFixtures.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "mediary/Mediary.h"
#include "scrivel/Scrivel.h"
#include "testsupport/QueryAs.h"
#include "testsupport/ScratchFolder.h"

namespace fs = std::filesystem;
using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;
using testsupport::WidePath;
using testsupport::WriteFileBytes;

namespace {

// The reference side of the comparisons: the tests read this folder and change only copies of it
// under the scratch folder.
const fs::path kShipped = fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource";

// A failed creation is recorded but does not stop the test, so the pointer may be null; TearDown
// checks for that before using it.
ComPtr<IMoxResourceLib> Root() {
    ComPtr<IMoxResourceLib> root;
    EXPECT_EQ(CreateMoxResourceLibInstance(root.PutVoid()), S_OK);
    return root;
}

// Lists the types in index order, so comparing the result with kTypes checks the number of
// managers and their order together. The count starts at -1: if GetCount wrote nothing, the loop
// would not run and the recorded failure would explain the empty list.
std::vector<INT> ManagerTypes(IMoxResourceLib* root) {
    INT count = -1;
    EXPECT_EQ(root->GetCount(&count), S_OK);
    std::vector<INT> types;
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResourceMgr> manager;
        EXPECT_EQ(root->GetManager(index, manager.Put()), S_OK);
        // The answer of GetType is not checked; a type that was not written stays in the list as
        // -1.
        INT type = -1;
        manager->GetType(&type);
        types.push_back(type);
    }
    return types;
}

// The types the root makes, in its order.
const std::vector<INT> kTypes = {RESMGR_MEDIA_FILES, RESMGR_CAPTIONS,    RESMGR_EFFECTS,
                                 RESMGR_MOTIONS,     RESMGR_SUBPICTURES, RESMGR_MASKS,
                                 RESMGR_TEMPLATES,   RESMGR_PHOTO_FRAMES};

// The root is one object for the whole process, so what a test initialises stays until Finalize.
// TearDown runs before m_scratch is destroyed, which lets the managers go while their folder still
// exists.
class ResourceRootTest : public ::testing::Test {
protected:
    // Must run before Initialize, because that is when the variable is looked up.
    void UseCopyOfShippedFolder() {
        fs::copy(kShipped, m_scratch / "Resource", fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
    }
    void TearDown() override {
        // Root() answers the object the test used, so this also cleans up after an ASSERT that
        // left the test early. It may run on a root that was never initialised or is already
        // finalised.
        if (ComPtr<IMoxResourceLib> root = Root()) root->Finalize();
    }

    ScratchFolder m_scratch;
};

}  // namespace

TEST_F(ResourceRootTest, EveryCallAnswersTheSameRootAndNullIsRefused) {
    EXPECT_EQ(CreateMoxResourceLibInstance(nullptr), E_POINTER);
    ComPtr<IMoxResourceLib> first = Root();
    ComPtr<IMoxResourceLib> second = Root();
    // The first reference is still held here, so equal addresses cannot come from a freed object
    // whose memory was used again.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_TRUE(QueryAs<IEventHandle>(first.Get(), IID_IEventHandle));
}

TEST_F(ResourceRootTest, HoldsNoManagerBeforeInitializeAndRefusesIndexesOutsideTheList) {
    ComPtr<IMoxResourceLib> root = Root();
    INT count = -1;
    EXPECT_EQ(root->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(root->GetCount(nullptr), E_POINTER);
    EXPECT_EQ(root->GetManager(0, nullptr), E_POINTER);

    UseCopyOfShippedFolder();
    ASSERT_EQ(root->Initialize(), S_OK);
    // A marker address that is compared and never followed. The pointer is raw so that nothing
    // tries to release it.
    auto* untouched = reinterpret_cast<IMoxResourceMgr*>(0x1234);
    // The nearest indexes on either side of the valid range: with eight managers, 0 to 7 are valid
    // and -1 and 8 are refused, leaving the out-pointer unwritten.
    for (INT index : {-1, static_cast<INT>(kTypes.size())}) {
        IMoxResourceMgr* out = untouched;
        EXPECT_EQ(root->GetManager(index, &out), E_INVALIDARG) << index;
        EXPECT_EQ(out, untouched);
    }
}

TEST_F(ResourceRootTest, InitializeMakesTheManagersInOrderOnceUntilFinalize) {
    UseCopyOfShippedFolder();
    ComPtr<IMoxResourceLib> root = Root();
    ASSERT_EQ(root->Initialize(), S_OK);
    EXPECT_EQ(ManagerTypes(root.Get()), kTypes);

    ComPtr<IMoxResourceMgr> captions;
    // Index 1 is the caption manager, as in kTypes.
    ASSERT_EQ(root->GetManager(1, captions.Put()), S_OK);
    INT templates = 0;
    captions->GetCount(&templates);
    EXPECT_GT(templates, 0) << "the caption manager was given the copy's Caption folder";

    // S_FALSE counts as success for SUCCEEDED, so callers must compare the exact code to learn
    // that nothing was made this time.
    EXPECT_EQ(root->Initialize(), S_FALSE);
    EXPECT_EQ(ManagerTypes(root.Get()), kTypes) << "a second Initialize changes nothing";

    // The test still holds the caption manager here: Finalize empties the root's list even when a
    // manager has another owner.
    EXPECT_EQ(root->Finalize(), S_OK);
    EXPECT_TRUE(ManagerTypes(root.Get()).empty());
    EXPECT_EQ(root->Initialize(), S_OK);
    EXPECT_EQ(ManagerTypes(root.Get()), kTypes);
}

// The sub-picture manager refuses a resource folder whose settings file cannot be read (here a
// folder in its place, which seeding keeps): the others are still made.
TEST_F(ResourceRootTest, AManagerThatFailsIsLeftOut) {
    UseCopyOfShippedFolder();
    fs::remove(m_scratch / "Resource" / "MoxResourceLib.xml");
    fs::create_directory(m_scratch / "Resource" / "MoxResourceLib.xml");
    ComPtr<IMoxResourceLib> root = Root();
    // The same code as for a repeated Initialize, so S_FALSE alone does not tell whether a manager
    // is absent; the list does.
    EXPECT_EQ(root->Initialize(), S_FALSE);
    // Later managers move up when one is left out: masks go from index 5 to 4. An index therefore
    // stands for a fixed type only when all eight were made.
    std::vector<INT> types = kTypes;
    std::erase(types, RESMGR_SUBPICTURES);
    EXPECT_EQ(ManagerTypes(root.Get()), types);
}

TEST_F(ResourceRootTest, WithoutAResourceFolderNothingIsMade) {
    // A folder that cannot be made: its parent is a file.
    WriteFileBytes(m_scratch / "file", "not a folder");
    // Creating the folder fails because a path cannot go through a regular file.
    setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "file" / "Resource").c_str(), 1);
    ComPtr<IMoxResourceLib> root = Root();
    EXPECT_EQ(root->Initialize(), E_FAIL);
    EXPECT_TRUE(ManagerTypes(root.Get()).empty());

    // With all three variables unset there is no name to build a folder from. No Finalize is
    // needed before this second try, since the first one made no manager.
    unsetenv("QUELLARY_RESOURCE_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_EQ(root->Initialize(), E_FAIL);
    EXPECT_TRUE(ManagerTypes(root.Get()).empty());
}

TEST_F(ResourceRootTest, TheUsersCopyIsSeededKeepingHisFilesAndRenewingPlugins) {
    // Both variables take precedence over HOME, so they must be gone for HOME to decide the
    // folder.
    unsetenv("QUELLARY_RESOURCE_DIR");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", m_scratch.Path().c_str(), 1);
    const fs::path user = m_scratch / ".local/share/Quellary/Resource";
    ComPtr<IMoxResourceLib> root = Root();
    ASSERT_EQ(root->Initialize(), S_OK);
    EXPECT_EQ(ReadFileBytes(user / "MoxResourceLib.xml"),
              ReadFileBytes(kShipped / "MoxResourceLib.xml"));
    // Without this, the next Initialize would answer S_FALSE and keep the managers of the first
    // folder.
    ASSERT_EQ(root->Finalize(), S_OK);

    // The same with XDG_DATA_HOME, after the user changed a settings file, a caption list and a
    // plug-in, and removed a shipped file.
    setenv("XDG_DATA_HOME", (m_scratch / "data").c_str(), 1);
    const fs::path copy = m_scratch / "data/Quellary/Resource";
    // This first round only creates the copy at the new place, so that there is something to alter
    // below.
    ASSERT_EQ(root->Initialize(), S_OK);
    ASSERT_EQ(root->Finalize(), S_OK);
    std::vector<fs::path> plugins;
    // The plug-in is found by its extension, so the test depends on no particular name. The
    // iteration order is unspecified, and front() may be any of them.
    for (const auto& entry : fs::directory_iterator(copy / "Caption"))
        if (entry.path().extension() == ".so") plugins.push_back(entry.path());
    ASSERT_FALSE(plugins.empty()) << "the caption plug-ins are part of the shipped folder";
    const std::string changedSettings = "<MoxResourceLib/>\r\n";
    WriteFileBytes(copy / "MoxResourceLib.xml", changedSettings);
    // Replaced, not rewritten in place: this process has the copy loaded.
    WriteFileBytes(copy / "old-plugin", "an old plug-in");
    fs::rename(copy / "old-plugin", plugins.front());
    fs::remove(copy / "Caption/CaptionResource.xml");

    // One run must show three rules: the changed settings file is kept, the differing plug-in is
    // replaced by the shipped one, and the missing caption list is restored.
    ASSERT_EQ(root->Initialize(), S_OK);
    EXPECT_EQ(ReadFileBytes(copy / "MoxResourceLib.xml"), changedSettings);
    EXPECT_EQ(ReadFileBytes(plugins.front()),
              ReadFileBytes(kShipped / "Caption" / plugins.front().filename()));
    EXPECT_EQ(ReadFileBytes(copy / "Caption/CaptionResource.xml"),
              ReadFileBytes(kShipped / "Caption/CaptionResource.xml"));
}

// Plug-ins are loaded only from folders and files other users cannot change, so the copy is
// private whatever the umask.
TEST_F(ResourceRootTest, TheUsersCopyIsNotWritableByOthers) {
    unsetenv("QUELLARY_RESOURCE_DIR");
    setenv("XDG_DATA_HOME", (m_scratch / "data").c_str(), 1);
    // A mask of 0 removes no permission bits: a folder requested with mode 0777 would really get
    // 0777. Only permissions set by the seeding itself can then pass the check.
    const mode_t before = umask(0);
    ComPtr<IMoxResourceLib> root = Root();
    // The answer is stored and checked after the mask is put back, so the rest of the process does
    // not run with mask 0.
    const HRESULT initialised = root->Initialize();
    umask(before);
    EXPECT_EQ(initialised, S_OK);
    const fs::perms shared = fs::perms::group_write | fs::perms::others_write;
    // The list starts with the data folder itself, since seeding has to make that parent too. A
    // path that does not exist also fails here: its permissions are reported as unknown, which has
    // the write bits set.
    for (const fs::path& made : {m_scratch / "data", m_scratch / "data/Quellary/Resource",
                                 m_scratch / "data/Quellary/Resource/Caption",
                                 m_scratch / "data/Quellary/Resource/MoxResourceLib.xml"})
        EXPECT_EQ(fs::status(made).permissions() & shared, fs::perms::none) << made;
    ComPtr<IMoxResourceMgr> captions;
    root->GetManager(1, captions.Put());
    INT effects = 0;
    QueryAs<IScrivel>(captions.Get(), IID_IScrivel)->GetEffectCount(&effects);
    EXPECT_GT(effects, 0) << "the caption plug-ins of the copy were loaded";
}

// A folder the variable names, missing or empty, is made and filled as the user's copy is: it
// offers the shipped captions with their plug-ins, and the shipped motions.
TEST_F(ResourceRootTest, TheFolderTheVariableNamesIsFilledOnFirstUse) {
    fs::create_directory(m_scratch / "empty");
    // The first folder lacks its parent as well, so two levels have to be made; the second exists
    // but holds nothing.
    for (const fs::path& folder : {m_scratch / "missing" / "Resource", m_scratch / "empty"}) {
        SCOPED_TRACE(folder);
        setenv("QUELLARY_RESOURCE_DIR", folder.c_str(), 1);
        ComPtr<IMoxResourceLib> root = Root();
        ASSERT_EQ(root->Initialize(), S_OK);
        EXPECT_EQ(ManagerTypes(root.Get()), kTypes);
        INT templates = 0, effects = 0, motions = 0;
        ComPtr<IMoxResourceMgr> captions;
        ComPtr<IMoxResourceMgr> moves;
        ASSERT_EQ(root->GetManager(1, captions.Put()), S_OK);
        // Index 3 is the motion manager in kTypes.
        ASSERT_EQ(root->GetManager(3, moves.Put()), S_OK);
        captions->GetCount(&templates);
        QueryAs<IScrivel>(captions.Get(), IID_IScrivel)->GetEffectCount(&effects);
        moves->GetCount(&motions);
        EXPECT_GT(templates, 0);
        EXPECT_GT(effects, 0);
        EXPECT_GT(motions, 0);
        EXPECT_EQ(ReadFileBytes(folder / "MoxResourceLib.xml"),
                  ReadFileBytes(kShipped / "MoxResourceLib.xml"));
        // Both rounds share one root, so it must be finalised before the next folder can be taken
        // up.
        ASSERT_EQ(root->Finalize(), S_OK);
    }
}

TEST_F(ResourceRootTest, ARelativeFolderIsTakenFromTheWorkingFolder) {
    UseCopyOfShippedFolder();
    const fs::path before = fs::current_path();
    fs::current_path(m_scratch.Path());
    setenv("QUELLARY_RESOURCE_DIR", "./Resource", 1);
    ComPtr<IMoxResourceLib> root = Root();
    const HRESULT initialised = root->Initialize();
    // Restored before any ASSERT can leave the test. The effect count below is therefore asked
    // from a different working folder than the one Initialize saw.
    fs::current_path(before);
    ASSERT_EQ(initialised, S_OK);
    ComPtr<IMoxResourceMgr> captions;
    root->GetManager(1, captions.Put());
    INT effects = 0;
    QueryAs<IScrivel>(captions.Get(), IID_IScrivel)->GetEffectCount(&effects);
    EXPECT_GT(effects, 0) << "plug-ins under a relative resource folder were loaded";
}

TEST_F(ResourceRootTest, ListenersGoToTheMediaFileManagersList) {
    // The temporary root reference ends with this statement; events keeps the object through its
    // own.
    ComPtr<IEventHandle> events = QueryAs<IEventHandle>(Root().Get(), IID_IEventHandle);
    mediarytest::RecordingListener listener;
    EXPECT_EQ(events->Add(nullptr), E_FAIL);
    ASSERT_EQ(events->Add(&listener), S_OK);

    ComPtr<IUnknown> made;
    // This manager is obtained directly and the root was never initialised, so the listener can
    // hear it only if the root passed the listener on.
    ASSERT_EQ(CreateAVFileResourceMgrInstance(made.PutVoid()), S_OK);
    ComPtr<IAVFileResourceMgr> media =
        QueryAs<IAVFileResourceMgr>(made.Get(), IID_IAVFileResourceMgr);
    // The entry names a file that does not exist, which makes the load fail and raises the event.
    const std::u16string entry = u"<ResourceItem><FilePath>" + WidePath(m_scratch / "gone.png") +
                                 u"</FilePath><ResType>2</ResType></ResourceItem>";
    ComPtr<IAVFileResource> resource;
    // Failure codes are negative HRESULTs, so this accepts any of them.
    EXPECT_LT(media->CreateFromXml(entry.c_str(), 0, resource.Put()), 0);
    EXPECT_EQ(listener.codes, std::vector<INT>{EVENT_MEDIA_FILE_MISSING});

    // The listener lives on the stack and must be removed before the test ends. The same failing
    // load then adds no second code.
    ASSERT_EQ(events->Remove(&listener), S_OK);
    EXPECT_LT(media->CreateFromXml(entry.c_str(), 0, resource.Put()), 0);
    EXPECT_EQ(listener.codes.size(), 1u);
}
