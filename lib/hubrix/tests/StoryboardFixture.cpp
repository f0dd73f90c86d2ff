/*
 * Stands in for the program during an add and turns the resulting storyboard into values that
 * tests can compare. The service calls back into FileList, which hands out names, records what it
 * was asked and told, and answers cancelled from the length of its own progress record. The
 * StoryboardTest helpers then read the items back as words and marked indexes. ExpectLaidOut
 * compares the items with the project's used groups and is meant to be called after an operation
 * has finished.
 */
#include "StoryboardFixture.h"

#include <set>

#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "testsupport/QueryAs.h"

namespace hubrixtest {

using testsupport::WidePath;

// AddRef and Release return fixed numbers and count nothing, so the pointer is handed out without
// AddRef. The test's own variable owns the list.
HRESULT FileList::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (!IsSameGuid(iid, IID_IUnknown) && !IsSameGuid(iid, IID_IAddClipsParams))
        return E_NOINTERFACE;
    *out = static_cast<IAddClipsParams*>(this);
    return S_OK;
}

HRESULT FileList::GetFileCount(INT* count) {
    *count = static_cast<INT>(m_names.size());
    return S_OK;
}

// The pointer handed out reaches into m_names and is valid only as long as the list. An index out
// of range throws from at().
HRESULT FileList::GetFileName(INT index, LPCWSTR* name) {
    asked.push_back(index);
    const auto& entry = m_names.at(static_cast<std::size_t>(index));
    *name = entry ? entry->c_str() : nullptr;
    return S_OK;
}

HRESULT FileList::OnProgress(INT handled) {
    progress.push_back(handled);
    return S_OK;
}

HRESULT FileList::AddFailed(BSTR name) {
    failed.push_back(name ? std::optional<std::u16string>(name) : std::nullopt);
    return S_OK;
}

// With cancelAfter 0 the empty progress record already satisfies 0 >= 0, so the first question is
// answered with cancelled. With 1 it takes one OnProgress call, and when unset the list never
// cancels.
HRESULT FileList::GetCancelled(INT* cancelled) {
    *cancelled = cancelAfter && static_cast<INT>(progress.size()) >= *cancelAfter ? 1 : 0;
    return S_OK;
}

void StoryboardTest::OpenStandard() {
    ASSERT_EQ(m_hubrix->OpenTemplate(WriteTheme(StandardTheme(), "Standard").Get()), S_OK);
}

FileList StoryboardTest::AddPictures(const std::vector<std::string>& names, INT index) {
    std::vector<std::optional<std::u16string>> paths;
    for (const std::string& name : names) paths.emplace_back(WidePath(PictureFile(name)));
    FileList list(paths);
    EXPECT_EQ(m_hubrix->AddMediaFiles(&list, index), S_OK);
    return list;
}

std::vector<std::string> StoryboardTest::Describe() {
    std::vector<std::string> words;
    for (CKQClipObj* item : Items()) {
        INT type = -1;
        item->GetGroupType(&type);
        if (item->IsCaption()) {
            words.push_back(type == GROUP_OPENING   ? "opening"
                            : type == GROUP_CLOSING ? "closing"
                                                    : "caption");
            continue;
        }
        Bstr path;
        item->GetSourceFile(path.Put());
        std::string utf8;
        // Narrows each UTF-16 unit to one char, so file names compared through Describe have to be
        // ASCII.
        for (char16_t c : path.View()) utf8 += static_cast<char>(c);
        words.push_back(fs::path(utf8).filename().string());
    }
    return words;
}

std::vector<int> StoryboardTest::MarkedIndexes() {
    std::vector<int> marked;
    const std::vector<CKQClipObj*> items = Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->Mark()) marked.push_back(static_cast<int>(i));
    return marked;
}

void StoryboardTest::MarkOnly(const std::vector<int>& indexes) {
    const std::vector<CKQClipObj*> items = Items();
    for (CKQClipObj* item : items) item->SetMark(0);
    for (int index : indexes) items.at(static_cast<std::size_t>(index))->SetMark(1);
}

void StoryboardTest::ExpectLaidOut() {
    const std::vector<CKQClipObj*> items = Items();
    // Has to stop here on a mismatch, because the loop indexes usedGroups by item position.
    ASSERT_EQ(Project().usedGroups.size(), items.size()) << "one used group per item";
    LONGLONG time = 0;
    std::set<const ClipGroup*> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ClipGroup* group = items[i]->Group();
        ASSERT_TRUE(group) << "item " << i << " is unbound";
        EXPECT_EQ(Project().usedGroups[i].get(), group) << "groups follow the storyboard at " << i;
        EXPECT_TRUE(seen.insert(group).second) << "item " << i << " shares its group";
        EXPECT_EQ(items[i]->IsCaption(), group->contentType == CLIP_CAPTION) << "item " << i;
        EXPECT_TRUE(items[i]->IsPlaced()) << "item " << i;
        EXPECT_EQ(items[i]->GroupTime(), time) << "item " << i;
        time += group->length;
    }
}

}  // namespace hubrixtest
