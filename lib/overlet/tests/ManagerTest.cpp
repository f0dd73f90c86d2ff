// The sub-picture manager: its settings, the scan of its root, saving user sub-pictures into
// numbered folders, removing them, and the mask manager it hands out.
#include <gtest/gtest.h>

#include "OverletFixtures.h"
#include "OverletObj.h"
#include "base/com/Bstr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "testsupport/QueryAs.h"

using namespace overlettest;
using testsupport::QueryAs;
using testsupport::WidePath;

namespace {

// Runs the sub-picture manager against a scratch folder and checks both what it answers and what
// it leaves on disk. Most tests get their manager from Initialized, which scans the folder held in
// m_folder; SaveOne uses a first manager to leave one saved sub-picture there, and a second
// manager then reads it back. Changes to the folder, such as a rename or an edited Template.xml,
// must come before the second Initialize, because the scan happens there. Folders are written and
// deleted by Clear, so checks on the disk follow it.
class ManagerTest : public ::testing::Test {
protected:
    ComPtr<COverletObj> NewManager() { return ComPtr<COverletObj>(new COverletObj); }

    // Failures are reported with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value; a test goes on with the manager even if the scan failed.
    ComPtr<COverletObj> Initialized() {
        auto manager = NewManager();
        EXPECT_EQ(manager->Initialize(m_folder.WideSubPicture().c_str()), S_OK);
        return manager;
    }

    // Creating a sub-picture does not list it: a caller must still Add it before the manager
    // counts or saves it. The file name matters too, since the saved folder holds its copy under
    // the same name.
    ComPtr<ISubPicResource> NewStill(COverletObj& manager, const std::string& name = "photo.png") {
        ComPtr<IMoxResource> made;
        EXPECT_EQ(manager.CreateFromResource(m_folder.StillPicture(name, 40, 30, 0xFF2040FF).Get(),
                                             made.Put()),
                  S_OK);
        return QueryAs<ISubPicResource>(made.Get(), IID_ISubPicResource);
    }

    // Saves one user sub-picture through a manager's Clear; answers its folder's name.
    fs::path SaveOne() {
        auto manager = Initialized();
        auto subPicture = NewStill(*manager.Get());
        manager->Add(subPicture.Get());
        manager->Clear();
        // Template.xml is what marks a saved folder. A test may have made empty numbered folders
        // beforehand, and directory_iterator gives entries in no set order, so the first folder
        // found would not do.
        for (const auto& entry : fs::directory_iterator(m_folder.SubPicture()))
            if (fs::exists(entry.path() / "Template.xml")) return entry.path();
        // The empty path means no folder holds a Template.xml, which makes a caller's check of the
        // name or files fail.
        return {};
    }

    // The count starts at -1, so a GetCount that writes nothing cannot be mistaken for an empty
    // list, which gives 0.
    static INT Count(IMoxResourceMgr& manager) {
        INT count = -1;
        manager.GetCount(&count);
        return count;
    }

    SubPicFolder m_folder;
};

}  // namespace

TEST_F(ManagerTest, SettingsAreReadBesideTheRootAndGiveTheThumbnailSize) {
    SubPicFolder folder("<ThumbWidth>40</ThumbWidth><ThumbHeight>30</ThumbHeight>");
    auto manager = NewManager();
    ASSERT_EQ(manager->Initialize(folder.WideSubPicture().c_str()), S_OK);
    ComPtr<IMoxResource> made;
    // The picture is 8 x 8 and the settings say 40 x 30, so the size checked below cannot have
    // come from the picture itself.
    ASSERT_EQ(manager->CreateFromResource(folder.StillPicture("p.png", 8, 8, 0xFFFFFFFF).Get(),
                                          made.Put()),
              S_OK);
    ComPtr<IThumbnail> thumbnail;
    ASSERT_EQ(made->GetThumbnail(thumbnail.Put()), S_OK);
    INT width = 0, height = 0;
    thumbnail->GetSize(&width, &height);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
    EXPECT_NE(folder.TraceText().find("Succeed Load 0 SubPicResource"), std::string::npos);

    // With a trailing '/' the settings file is looked for inside the root, where there is none.
    EXPECT_EQ(NewManager()->Initialize((folder.WideSubPicture() + u"/").c_str()), E_FAIL);
    EXPECT_EQ(NewManager()->Initialize(nullptr), E_FAIL);
    INT type = 0;
    manager->GetType(&type);
    EXPECT_EQ(type, 5);
}

TEST_F(ManagerTest, UserSubPictureIsSavedIntoTheNextFreeNumberedFolder) {
    // Both folders are empty, yet their names count as taken: 0 and 1 are in use, so the save goes
    // to number 2.
    fs::create_directories(m_folder.SubPicture() / "MyPinPObj_0");
    fs::create_directories(m_folder.SubPicture() / "MyPinPObj_1");
    const fs::path saved = SaveOne();
    EXPECT_EQ(saved.filename(), "MyPinPObj_2");
    EXPECT_TRUE(fs::exists(saved / "photo.png"));
    EXPECT_TRUE(fs::exists(saved / "thumb.jpg"));
    const std::string file = testsupport::ReadFileBytes(saved / "Template.xml");
    // The file stores the bare name and not a full path. The folder can therefore be renamed after
    // saving, as later tests do, and the read-back below still finds the picture in it.
    EXPECT_NE(file.find("<FilePath>photo.png</FilePath>"), std::string::npos) << file;
    EXPECT_NE(file.find("<xml>"), std::string::npos);

    // Read back: the picture is the copy in the folder.
    auto manager = Initialized();
    // Three folders exist by now, but the two empty ones have no Template.xml and add nothing to
    // the list.
    ASSERT_EQ(Count(*manager.Get()), 1);
    ComPtr<IMoxResource> listed;
    ASSERT_EQ(manager->GetResource(0, listed.Put()), S_OK);
    auto subPicture = QueryAs<ISubPicResource>(listed.Get(), IID_ISubPicResource);
    ComPtr<IMoxResource> source;
    subPicture->GetSource(source.Put());
    Bstr path;
    QueryAs<IAVFileResource>(source.Get(), IID_IAVFileResource)->GetFilePath(path.Put());
    EXPECT_EQ(path.View(), WidePath(saved / "photo.png"));
    INT width = 0, height = 0;
    subPicture->GetSourceSize(&width, &height);
    EXPECT_EQ(width, 40);
    ComPtr<IMoxResource> outside;
    // With one entry only index 0 is valid; an index equal to the count is refused.
    EXPECT_EQ(manager->GetResource(1, outside.Put()), E_FAIL);
    // A second Initialize lists the folder again.
    manager->Initialize(m_folder.WideSubPicture().c_str());
    // Initialize does not empty the list first. The entry of the first scan stays and the same
    // folder is added once more, so 1 + 1 gives 2.
    EXPECT_EQ(Count(*manager.Get()), 2);
}

TEST_F(ManagerTest, OnlyFilesEndingInLowerCaseXmlAreRead) {
    const fs::path saved = SaveOne();
    // The copy has the same content, so reading it as well would make the count 2. This needs a
    // file system that tells case apart: elsewhere both names are one file and copy_file throws.
    fs::copy_file(saved / "Template.xml", saved / "Template.XML");
    EXPECT_EQ(Count(*Initialized().Get()), 1);
}

TEST_F(ManagerTest, AddRefusesNullAndDuplicates) {
    auto manager = Initialized();
    auto subPicture = NewStill(*manager.Get());
    EXPECT_EQ(manager->Add(nullptr), E_FAIL);
    EXPECT_EQ(manager->Add(subPicture.Get()), S_OK);
    // The same object a second time is an error and not a silent success, and the list keeps its
    // single entry.
    EXPECT_EQ(manager->Add(subPicture.Get()), E_FAIL);
    EXPECT_EQ(Count(*manager.Get()), 1);
    ComPtr<IMoxResource> made;
    EXPECT_EQ(manager->CreateFromResource(nullptr, made.Put()), E_FAIL);
    EXPECT_EQ(manager->CreateFromFile(nullptr, made.Put()), E_FAIL);
    EXPECT_EQ(manager->CreateFromFile(u"Template.xml", made.Put()), E_FAIL);
}

TEST_F(ManagerTest, RemovedUserSubPictureLosesItsFolderAtClear) {
    const fs::path saved = SaveOne();
    auto manager = Initialized();
    ComPtr<IMoxResource> listed;
    manager->GetResource(0, listed.Put());
    auto subPicture = QueryAs<ISubPicResource>(listed.Get(), IID_ISubPicResource);
    ASSERT_EQ(manager->Remove(subPicture.Get()), S_OK);
    EXPECT_EQ(Count(*manager.Get()), 0);
    // Remove takes the entry off the list at once, but the folder stays on disk until Clear.
    EXPECT_TRUE(fs::exists(saved));
    manager->Clear();
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_EQ(manager->Remove(nullptr), E_FAIL);
}

TEST_F(ManagerTest, ShippedSubPictureIsNeitherRemovedNorSavedNorDeleted) {
    const fs::path saved = SaveOne();
    const fs::path shipped = m_folder.SubPicture() / "Sample";
    fs::rename(saved, shipped);
    std::string file = testsupport::ReadFileBytes(shipped / "Template.xml");
    // 20 is the length of the tag being replaced: 9 for the opening tag, 1 for the digit, 10 for
    // the closing tag. If the saved file lacked the tag, find would give npos and replace would
    // throw, so this line also relies on user sub-pictures being saved with type 1.
    file.replace(file.find("<ResType>1</ResType>"), 20, "<ResType>0</ResType>");
    testsupport::WriteFileBytes(shipped / "Template.xml", file);
    auto manager = Initialized();
    ComPtr<IMoxResource> listed;
    ASSERT_EQ(manager->GetResource(0, listed.Put()), S_OK);
    auto subPicture = QueryAs<ISubPicResource>(listed.Get(), IID_ISubPicResource);
    EXPECT_EQ(manager->Remove(subPicture.Get()), E_FAIL);
    EXPECT_EQ(Count(*manager.Get()), 1);
    // The time is taken after the scan and before Clear, so an equal time afterwards shows that
    // Clear did not rewrite the file.
    const auto written = fs::last_write_time(shipped / "Template.xml");
    manager->Clear();
    EXPECT_EQ(fs::last_write_time(shipped / "Template.xml"), written);
    // Counts the entries of the root. One means that Sample was not deleted and that no numbered
    // folder was made for it.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(m_folder.SubPicture()), fs::directory_iterator()), 1);
}

TEST_F(ManagerTest, RemovedSubPictureOutsideTheNumberedFoldersKeepsItsFolder) {
    const fs::path saved = SaveOne();
    const fs::path elsewhere = m_folder.SubPicture() / "Kept";
    // The file still carries the user type, unlike in the test above, so here it is the folder's
    // name alone that protects it from deletion at Clear.
    fs::rename(saved, elsewhere);
    auto manager = Initialized();
    ComPtr<IMoxResource> listed;
    manager->GetResource(0, listed.Put());
    manager->Remove(QueryAs<ISubPicResource>(listed.Get(), IID_ISubPicResource).Get());
    manager->Clear();
    EXPECT_TRUE(fs::exists(elsewhere / "Template.xml"));
}

TEST_F(ManagerTest, SubPictureThatCannotBeSavedLeavesNoFolder) {
    auto manager = Initialized();
    ComPtr<CSubPicResourceObj> bare(new CSubPicResourceObj(80, 60));  // no source, no motion
    manager->Add(bare.Get());
    manager->Clear();
    // In an empty root the first free number is 0, so this is the folder a successful save would
    // have left.
    EXPECT_FALSE(fs::exists(m_folder.SubPicture() / "MyPinPObj_0"));
}

TEST_F(ManagerTest, MaskManagerIsSharedUntilClear) {
    auto manager = Initialized();
    // All three pointers live to the end of the test. As first still holds its manager when third
    // is fetched, a new manager cannot be given the same address, and comparing the pointers is
    // meaningful.
    ComPtr<IMaskResourceMgr> first, second, third;
    ASSERT_EQ(manager->GetMaskMgr(first.Put()), S_OK);
    ASSERT_EQ(manager->GetMaskMgr(second.Put()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    INT type = 0;
    first->GetType(&type);
    EXPECT_EQ(type, 6);
    manager->Clear();
    ASSERT_EQ(manager->GetMaskMgr(third.Put()), S_OK);
    EXPECT_NE(third.Get(), first.Get());
    EXPECT_EQ(manager->GetMaskMgr(nullptr), E_FAIL);
}

TEST_F(ManagerTest, SavingAgainKeepsTheFilesAlreadyInTheFolder) {
    const fs::path saved = SaveOne();
    EXPECT_NE(m_folder.TraceText().find("Open Write File"), std::string::npos);
    // Another picture under the copy's name: saving again does not copy over it.
    WritePicture(saved / "photo.png", 40, 30, 0xFF00FF00);
    // Read after the green picture is written, so the comparison below is with the replacement and
    // not with the picture first saved.
    const std::string kept = testsupport::ReadFileBytes(saved / "photo.png");
    auto manager = Initialized();
    ASSERT_EQ(Count(*manager.Get()), 1);
    manager->Clear();
    EXPECT_EQ(testsupport::ReadFileBytes(saved / "photo.png"), kept);
    EXPECT_TRUE(fs::exists(saved / "Template.xml"));
}
