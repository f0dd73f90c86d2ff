/*
 * Drives the template manager through its public interface over theme folders written to a scratch
 * folder. Each case builds its folders first, since Initialize reads what is on disk when it is
 * called, then compares the list, the categories and the result codes. The manager is a single
 * shared object, so templates and categories gathered in one case would show up in the next if
 * both ran in one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "TemplateFolders.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "patternum/Patternum.h"
#include "testsupport/QueryAs.h"

using testsupport::ReadFileBytes;
using testsupport::ScratchFolder;

namespace {

// The process-wide manager, one reference held; each test case runs in its own process.
ComPtr<IKQTemplateMgr> ProcessManager() {
    ComPtr<IKQTemplateMgr> manager;
    EXPECT_EQ(CreateKQTemplateMgrInstance(manager.PutVoid()), S_OK);
    return manager;
}

// Sets the three fields the manager's list and categories depend on; the others keep their
// defaults, so these templates share one alias.
TemplateDescription Described(std::string guid, std::string type, std::string caption) {
    TemplateDescription d;
    d.guid = std::move(guid);
    d.type = std::move(type);
    d.typeCaption = std::move(caption);
    return d;
}

INT Count(const ComPtr<IKQTemplateMgr>& m) {
    // Starts at -1 so that a count that was never written cannot pass for an empty list.
    INT count = -1;
    m->GetCount(&count);
    return count;
}

std::u16string GuidOf(const ComPtr<IKQTemplateMgr>& m, INT index) {
    ComPtr<IMoxResource> resource;
    // Compared with S_OK and not tested for success, because an index outside the list answers
    // S_FALSE, which counts as a success code while no resource is written.
    if (m->GetResource(index, resource.Put()) != S_OK) return u"";
    Bstr guid;
    testsupport::QueryAs<IKQTemplate>(resource.Get(), IID_IKQTemplate)->GetGuid(guid.Put());
    return guid.Text();
}

}  // namespace

TEST(KQTemplateMgr, OneManagerForEveryCall) {
    const ComPtr<IKQTemplateMgr> first = ProcessManager(), second = ProcessManager();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(CreateKQTemplateMgrInstance(nullptr), E_FAIL);
    INT type = 0;
    first->GetType(&type);
    EXPECT_EQ(type, RESMGR_TEMPLATES);
    void* out = nullptr;
    // The manager is a resource manager and not a resource, so this interface is refused with
    // E_NOINTERFACE, while a null out-pointer gives E_FAIL even for an interface it has.
    EXPECT_EQ(first->QueryInterface(IID_IMoxResource, &out), E_NOINTERFACE);
    EXPECT_EQ(first->QueryInterface(IID_IMoxResourceMgr, nullptr), E_FAIL);
}

TEST(KQTemplateMgr, LoadsFoldersInNameOrderWithCategoriesOfTheirFirstTemplate) {
    ScratchFolder scratch;
    // Set before the manager is first asked for, so that its trace lines go to this file, which
    // the end of the test reads back.
    setenv("QUELLARY_TRACE", (scratch / "trace.txt").c_str(), 1);
    const auto root = scratch / "Templates";
    MakeTemplateFolder(root / "C", Described("{C}", "5", "Weddings"));
    MakeTemplateFolder(root / "A", Described("{A}", "3", "Travel"));
    MakeTemplateFolder(root / "B", Described("{B}", "3", "Trips"));
    // Of the two dot names the two-character ".x" is left out and the longer ".xyz" is listed.
    // NoGuid and the plain file are left out too, which leaves .xyz, A, B and C.
    MakeTemplateFolder(root / ".x", Described("{short dot}", "9", "Hidden"));
    MakeTemplateFolder(root / ".xyz", Described("{long dot}", "3", "Dotted"));
    MakeTemplateFolder(root / "NoGuid", Described("", "4", "Nameless"));
    testsupport::WriteFileBytes(root / "file.txt", "not a folder");

    const ComPtr<IKQTemplateMgr> m = ProcessManager();
    ASSERT_EQ(m->Initialize(WidePath(root).c_str()), S_OK);
    ASSERT_EQ(Count(m), 4);
    EXPECT_EQ(GuidOf(m, 0), u"{long dot}");
    EXPECT_EQ(GuidOf(m, 1), u"{A}");
    EXPECT_EQ(GuidOf(m, 3), u"{C}");

    INT categories = 0;
    m->GetCategoryCount(&categories);
    // Types 3, 3, 3 and 5 give two categories. The caption of type 3 comes from .xyz, which sorts
    // first, so "Travel" and "Trips" do not appear, and types 9 and 4 of the skipped folders add
    // nothing.
    ASSERT_EQ(categories, 2);
    Bstr caption;
    INT type = 0;
    ASSERT_EQ(m->GetCategory(0, caption.Put(), &type), S_OK);
    EXPECT_EQ(caption.Text(), u"Dotted");
    EXPECT_EQ(type, 3);
    ASSERT_EQ(m->GetCategory(1, caption.Put(), &type), S_OK);
    EXPECT_EQ(caption.Text(), u"Weddings");
    EXPECT_EQ(type, 5);
    EXPECT_EQ(m->GetCategory(2, caption.Put(), &type), E_FAIL);

    const std::string trace = ReadFileBytes(scratch / "trace.txt");
    EXPECT_NE(trace.find("KQTemplateMgrObj("), std::string::npos);
    EXPECT_NE(
        trace.find(
            ")_CKQTemplateMgrObj::Initialize()_Succeeded Load Template Resource Count: 4\r\n"),
        std::string::npos)
        << trace;
}

// The template manager's documented answers: S_FALSE for an index below 0 or not below the
// count, with the out-pointer unchanged, and E_FAIL for a null out-pointer.
TEST(KQTemplateMgr, IndexOutsideTheListWritesNothing) {
    ScratchFolder scratch;
    MakeTemplateFolder(scratch / "Templates" / "A", Described("{A}", "3", "Travel"));
    const ComPtr<IKQTemplateMgr> m = ProcessManager();
    m->Initialize(WidePath(scratch / "Templates").c_str());
    // With one template listed these are the nearest indexes outside the list on either side, -1
    // and 1.
    for (const INT index : {-1, Count(m)}) {
        // A marker address that is only compared, never followed. It is not null, so a call that
        // cleared the pointer would be noticed as well.
        IMoxResource* resource = reinterpret_cast<IMoxResource*>(0x1);
        EXPECT_EQ(m->GetResource(index, &resource), S_FALSE) << index;
        EXPECT_EQ(resource, reinterpret_cast<IMoxResource*>(0x1)) << index;
    }
    EXPECT_EQ(m->GetResource(0, nullptr), E_FAIL);
    EXPECT_EQ(m->Initialize(nullptr), E_FAIL);
    EXPECT_EQ(m->Reserved9(nullptr), E_FAIL);
    EXPECT_EQ(m->Reserved10(), E_FAIL);
}

TEST(KQTemplateMgr, SecondInitializeReplacesTemplatesAndKeepsCategories) {
    ScratchFolder scratch;
    MakeTemplateFolder(scratch / "One" / "A", Described("{A}", "3", "Travel"));
    MakeTemplateFolder(scratch / "Two" / "B", Described("{B}", "5", "Weddings"));
    const ComPtr<IKQTemplateMgr> m = ProcessManager();
    m->Initialize(WidePath(scratch / "One").c_str());
    m->Initialize(WidePath(scratch / "Two").c_str());
    // Only {B} is left in the list, yet type 3 from the first folder still counts beside type 5,
    // so the categories number two.
    EXPECT_EQ(Count(m), 1);
    EXPECT_EQ(GuidOf(m, 0), u"{B}");
    INT categories = 0;
    m->GetCategoryCount(&categories);
    EXPECT_EQ(categories, 2);
    // A folder that does not exist is not an error: the call succeeds and the list is emptied.
    EXPECT_EQ(m->Initialize(WidePath(scratch / "missing").c_str()), S_OK);
    EXPECT_EQ(Count(m), 0);
}

TEST(KQTemplateMgr, AddTemplateFolderHandlesDuplicateGuids) {
    ScratchFolder scratch;
    const auto root = scratch / "Templates";
    MakeTemplateFolder(root / "Valid", Described("{V}", "3", "Travel"));
    // Written without a timeline, so it is listed but not valid. That makes its GUID {I} one that
    // a later folder may take over, unlike {V}.
    MakeTemplateFolder(root / "Broken", Described("{I}", "3", "Travel"), false);
    const ComPtr<IKQTemplateMgr> m = ProcessManager();
    m->Initialize(WidePath(root).c_str());
    ASSERT_EQ(Count(m), 2);

    IKQTemplate* untouched = reinterpret_cast<IKQTemplate*>(0x1);
    const auto copy =
        MakeTemplateFolder(scratch / "Download" / "Copy", Described("{V}", "3", "Travel"));
    // The listed {V} is valid, so the second folder with its GUID is refused and the out-pointer
    // keeps its marker.
    EXPECT_EQ(m->AddTemplateFolder(WidePath(copy).c_str(), &untouched), PATTERNUM_E_DUPLICATE_GUID);
    EXPECT_EQ(untouched, reinterpret_cast<IKQTemplate*>(0x1));

    const auto repaired =
        MakeTemplateFolder(scratch / "Download" / "Fixed", Described("{I}", "7", "New"));
    ComPtr<IKQTemplate> added;
    ASSERT_EQ(m->AddTemplateFolder(WidePath(repaired).c_str(), added.Put()), S_OK);
    Bstr directory;
    added->GetDirectory(directory.Put());
    EXPECT_EQ(directory.Text(), WidePath(repaired));
    BYTE valid = 0;
    added->IsValid(&valid);
    EXPECT_EQ(valid, 1);
    ComPtr<IMoxResource> listed;
    m->GetResource(0, listed.Put());  // "Broken" sorts first: the listed object itself was moved
    EXPECT_EQ(static_cast<IMoxResource*>(added.Get()), listed.Get());
    EXPECT_EQ(Count(m), 2);
    INT categories = 0;
    m->GetCategoryCount(&categories);
    // The repaired folder came with type 7, but taking over a listed GUID adds no category, so the
    // count stays at the one from type 3.
    EXPECT_EQ(categories, 1);

    // A GUID not yet listed is appended as a new template, and its unseen type 8 brings the second
    // category.
    const auto fresh =
        MakeTemplateFolder(scratch / "Download" / "Fresh", Described("{F}", "8", "Kids"));
    ASSERT_EQ(m->AddTemplateFolder(WidePath(fresh).c_str(), added.Put()), S_OK);
    EXPECT_EQ(Count(m), 3);
    m->GetCategoryCount(&categories);
    EXPECT_EQ(categories, 2);

    // A folder that does not exist yields no description and so no GUID, which is the error
    // reported.
    EXPECT_EQ(m->AddTemplateFolder(WidePath(scratch / "nothing").c_str(), added.Put()),
              PATTERNUM_E_NO_GUID);
}
