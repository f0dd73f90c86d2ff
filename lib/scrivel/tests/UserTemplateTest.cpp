// User templates: saving a template as a new user template or in place, removing one, and
// leaving a damaged user file alone.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "CaptionFixtures.h"
#include "CaptionResourceObj.h"
#include "base/com/Bstr.h"

using namespace captiontest;
namespace fs = std::filesystem;

namespace {

// The count starts at -1, so a GetCount that stores nothing fails the comparisons below instead of
// passing for an empty list.
INT TemplateCount(IScrivel& manager) {
    INT count = -1;
    manager.GetCount(&count);
    return count;
}

// A caption that hands back no name reads as an empty text, so a comparison fails cleanly rather
// than reading through null.
std::u16string NameOf(ICaptionResource& caption) {
    Bstr name;
    caption.GetName(name.Put());
    return name ? name.Text() : std::u16string();
}

std::u16string GuidOf(ICaptionResource& caption) {
    Bstr guid;
    caption.GetGUID(guid.Put());
    return guid ? guid.Text() : std::u16string();
}

// Every test starts with one shipped template at index 0 and no user file, so the first saved user
// template is found at index 1. The folder is declared before the manager and is therefore
// destroyed after it.
class UserTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.WriteShipped({TemplateSpec{.guid = kGuidA}});
        m_manager = NewManager(m_folder);
    }

    fs::path UserFile() const { return m_folder.Caption() / "CustomerTemplate.xml"; }

    CaptionFolder m_folder;
    ComPtr<IScrivel> m_manager;
};

}  // namespace

// A last argument of 1 saves a copy under a new GUID. The second manager is built on the same
// folder after the save, so what it lists can only have come from disk; the equal GUIDs show that
// the identity is stored and not made afresh at each load.
TEST_F(UserTemplates, SavingAsNewAddsARenamedCopyThatANewManagerReads) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 1), S_OK);
    ASSERT_EQ(TemplateCount(*m_manager.Get()), 2);
    ComPtr<ICaptionResource> saved = TemplateAt(*m_manager.Get(), 1);
    EXPECT_EQ(NameOf(*saved.Get()), u"Mine");
    EXPECT_NE(GuidOf(*saved.Get()), kGuidA);
    INT user = 0;
    EXPECT_EQ(saved->IsUserTemplate(&user), S_OK);
    EXPECT_EQ(user, 1);

    ComPtr<IScrivel> reader = NewManager(m_folder);
    ASSERT_EQ(TemplateCount(*reader.Get()), 2);
    ComPtr<ICaptionResource> reread = TemplateAt(*reader.Get(), 1);
    EXPECT_EQ(GuidOf(*reread.Get()), GuidOf(*saved.Get()));
    EXPECT_EQ(NameOf(*reread.Get()), u"Mine");
}

// A last argument of 0 rewrites the entry the caption came from. Saving an unchanged, reread
// template must give identical bytes, so reading and writing lose nothing. The rename then keeps
// the count at 2, which shows that the entry was replaced and not added.
TEST_F(UserTemplates, SavingInPlaceRewritesTheSameBytes) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 1), S_OK);
    const std::string first = testsupport::ReadFileBytes(UserFile());
    ComPtr<IScrivel> reader = NewManager(m_folder);
    ComPtr<ICaptionResource> reread = TemplateAt(*reader.Get(), 1);
    ASSERT_EQ(reader->SaveUserTemplate(reread.Get(), u"Mine", 0), S_OK);
    EXPECT_EQ(testsupport::ReadFileBytes(UserFile()), first);
    ASSERT_EQ(reader->SaveUserTemplate(reread.Get(), u"Renamed", 0), S_OK);
    ComPtr<IScrivel> again = NewManager(m_folder);
    ASSERT_EQ(TemplateCount(*again.Get()), 2);
    EXPECT_EQ(NameOf(*TemplateAt(*again.Get(), 1).Get()), u"Renamed");
}

// Null arguments give E_INVALIDARG, while a template of the wrong kind gives E_FAIL. None of these
// calls may leave a user file behind.
TEST_F(UserTemplates, AShippedTemplateIsNeitherSavedInPlaceNorRemoved) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    EXPECT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 0), E_FAIL);
    EXPECT_EQ(m_manager->RemoveUserTemplate(shipped.Get()), E_FAIL);
    EXPECT_EQ(m_manager->SaveUserTemplate(nullptr, u"Mine", 1), E_INVALIDARG);
    EXPECT_EQ(m_manager->SaveUserTemplate(shipped.Get(), nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(TemplateCount(*m_manager.Get()), 1);
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(UserTemplates, ATemplateWithoutItemsIsNotSaved) {
    ComPtr<ICaptionResource> empty(new CCaptionResourceObj(80, 60));
    EXPECT_EQ(m_manager->SaveUserTemplate(empty.Get(), u"Mine", 1), E_FAIL);
    EXPECT_EQ(TemplateCount(*m_manager.Get()), 1);
    EXPECT_FALSE(fs::exists(UserFile()));
}

// The test plants the thumbnail itself, named after the GUID, so that its removal can be observed.
TEST_F(UserTemplates, RemovingDropsTheEntryTheThumbnailAndTheListing) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 1), S_OK);
    ComPtr<ICaptionResource> saved = TemplateAt(*m_manager.Get(), 1);
    const std::u16string guid = GuidOf(*saved.Get());
    std::string name;
    // Narrowing unit by unit is enough because the GUID text is ASCII.
    for (char16_t unit : guid) name.push_back(static_cast<char>(unit));
    const fs::path thumbnail = m_folder.Caption() / "Thumbnail" / (name + ".bmp");
    testsupport::WriteFileBytes(thumbnail, "BM");
    ASSERT_EQ(m_manager->RemoveUserTemplate(saved.Get()), S_OK);
    EXPECT_EQ(TemplateCount(*m_manager.Get()), 1);
    EXPECT_FALSE(fs::exists(thumbnail));
    EXPECT_EQ(testsupport::ReadFileBytes(UserFile()).find(std::string(name)), std::string::npos);
}

TEST_F(UserTemplates, RemovingOneUserTemplateKeepsTheOthers) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"First", 1), S_OK);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Second", 1), S_OK);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Third", 1), S_OK);
    // The shipped template is 0 and "First" is 1, so index 2 is "Second", an entry with neighbours
    // on both sides.
    ASSERT_EQ(m_manager->RemoveUserTemplate(TemplateAt(*m_manager.Get(), 2).Get()), S_OK);
    ComPtr<IScrivel> reader = NewManager(m_folder);
    ASSERT_EQ(TemplateCount(*reader.Get()), 3);
    EXPECT_EQ(NameOf(*TemplateAt(*reader.Get(), 1).Get()), u"First");
    EXPECT_EQ(NameOf(*TemplateAt(*reader.Get(), 2).Get()), u"Third");
}

// Deleting the file behind the manager's back makes the removal fail; the list in memory must then
// stay as it was.
TEST_F(UserTemplates, AFailedRemovalKeepsTheTemplateListed) {
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    ASSERT_EQ(m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 1), S_OK);
    fs::remove(UserFile());
    ComPtr<ICaptionResource> saved = TemplateAt(*m_manager.Get(), 1);
    EXPECT_EQ(m_manager->RemoveUserTemplate(saved.Get()), E_FAIL);
    EXPECT_EQ(TemplateCount(*m_manager.Get()), 2);
}

TEST_F(UserTemplates, ADamagedUserFileIsNeverRewritten) {
    const std::string damaged = "<MoxCaption><CaptionArray><CaptionResource>";
    testsupport::WriteFileBytes(UserFile(), damaged);
    // The fixture's manager was made before the damaged file existed, so a new one is needed to
    // load it.
    ComPtr<IScrivel> manager = NewManager(m_folder);
    ComPtr<ICaptionResource> shipped = TemplateAt(*manager.Get(), 0);
    EXPECT_EQ(manager->SaveUserTemplate(shipped.Get(), u"Mine", 1), E_FAIL);
    EXPECT_EQ(TemplateCount(*manager.Get()), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(UserFile()), damaged);
}

// Going over the limit raises SIGXFSZ, which would end the process by default; once it is ignored,
// the write fails with an error instead.
TEST_F(UserTemplates, AFileThatCannotBeWrittenAddsNothing) {
    // A file-size limit makes every write of the file fail, for any user.
    signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tiny = previous;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    ComPtr<ICaptionResource> shipped = TemplateAt(*m_manager.Get(), 0);
    const HRESULT result = m_manager->SaveUserTemplate(shipped.Get(), u"Mine", 1);
    // The limit is restored before any expectation runs, so that a failure report written to a
    // file is not cut short as well.
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(TemplateCount(*m_manager.Get()), 1);
    EXPECT_FALSE(fs::exists(UserFile()));
}
