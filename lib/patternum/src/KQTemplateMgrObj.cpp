#include "KQTemplateMgrObj.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include "base/com/Trace.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// A new reference to a template, for the caller.
HRESULT HandOut(const ComPtr<KQTemplateResObj>& listed, IKQTemplate** out) {
    listed->AddRef();
    *out = listed.Get();
    return S_OK;
}

// The sub-folders of a root, by byte order of their names, leaving out names of one or two
// characters that begin with a dot. False when the root cannot be listed; a listing that fails
// part of the way keeps the folders found before.
bool ListTemplateFolders(const std::u16string& root, std::vector<std::string>& names) {
    std::error_code error;
    std::filesystem::directory_iterator entries(win::Utf16ToUtf8(root), error);
    if (error) return false;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (name.size() <= 2 && name.front() == '.') continue;
        std::error_code kindError;
        if (entries->is_directory(kindError)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return true;
}

}  // namespace

HRESULT CKQTemplateMgrObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_IKQTemplateMgr, static_cast<IKQTemplateMgr*>(this)},
                                 {IID_IMoxResourceMgr, static_cast<IKQTemplateMgr*>(this)}});
}

ComPtr<KQTemplateResObj> CKQTemplateMgrObj::ReadTemplate(const std::u16string& folder) {
    ComPtr<KQTemplateResObj> read(new (std::nothrow) KQTemplateResObj(folder));
    if (read && read->Guid().empty()) read.Reset();
    return read;
}

void CKQTemplateMgrObj::Append(const ComPtr<KQTemplateResObj>& added) {
    m_templates.push_back(added);
    const INT type = added->Type();
    const bool known = std::any_of(m_categories.begin(), m_categories.end(),
                                   [type](const Category& c) { return c.type == type; });
    if (!known) m_categories.push_back({type, added->TypeCaption()});
}

HRESULT CKQTemplateMgrObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_FAIL;
    return win::GuardedCall([&] {
        Clear();
        m_rootFolder = std::u16string(folder) + u"/";
        std::vector<std::string> names;
        if (!ListTemplateFolders(folder, names)) return S_OK;
        for (const std::string& name : names) {
            if (const ComPtr<KQTemplateResObj> read =
                    ReadTemplate(m_rootFolder + win::Utf8ToUtf16(name)))
                Append(read);
        }
        TRACE_LINE(u"Succeeded Load Template Resource Count: %d",
                   static_cast<int>(m_templates.size()));
        return S_OK;
    });
}

HRESULT CKQTemplateMgrObj::Clear() {
    m_templates.clear();
    return S_OK;
}

HRESULT CKQTemplateMgrObj::GetCount(INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(m_templates.size());
    return S_OK;
}

// The template manager's documented answers, which callers rely on: E_FAIL for a null
// out-pointer, and S_FALSE for an index below 0 or not below the count, with the out-pointer
// unchanged. S_FALSE is a success code: a caller compares the answer with S_OK.
HRESULT CKQTemplateMgrObj::GetResource(INT index, IMoxResource** resource) {
    if (!resource) return E_FAIL;
    if (index < 0 || static_cast<std::size_t>(index) >= m_templates.size()) return S_FALSE;
    IKQTemplate* listed = m_templates[static_cast<std::size_t>(index)].Get();
    listed->AddRef();
    *resource = listed;
    return S_OK;
}

HRESULT CKQTemplateMgrObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_TEMPLATES;
    return S_OK;
}

HRESULT CKQTemplateMgrObj::AddTemplateFolder(LPCWSTR folder, IKQTemplate** added) {
    if (!folder || !added) return E_POINTER;
    return win::GuardedCall([&] {
        const ComPtr<KQTemplateResObj> read = ReadTemplate(folder);
        if (!read) return PATTERNUM_E_NO_GUID;
        const auto listed = std::find_if(
            m_templates.begin(), m_templates.end(),
            [&read](const ComPtr<KQTemplateResObj>& t) { return t->Guid() == read->Guid(); });
        if (listed == m_templates.end()) {
            Append(read);
            return HandOut(read, added);
        }
        if ((*listed)->Valid()) return PATTERNUM_E_DUPLICATE_GUID;
        // The listed template's folder is no usable theme: the new folder takes its place.
        (*listed)->ResetAndReload(folder);
        return HandOut(*listed, added);
    });
}

HRESULT CKQTemplateMgrObj::Reserved9(void*) {
    return E_FAIL;
}
HRESULT CKQTemplateMgrObj::Reserved10() {
    return E_FAIL;
}

HRESULT CKQTemplateMgrObj::GetCategory(INT index, BSTR* caption, INT* type) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_categories.size()) return E_FAIL;
    if (!caption || !type) return E_POINTER;
    const Category& category = m_categories[static_cast<std::size_t>(index)];
    *caption = SysAllocStringLen(category.caption.data(), UINT(category.caption.size()));
    if (!*caption) return E_OUTOFMEMORY;
    *type = category.type;
    return S_OK;
}

HRESULT CKQTemplateMgrObj::GetCategoryCount(INT* count) {
    if (!count) return E_POINTER;
    *count = static_cast<INT>(m_categories.size());
    return S_OK;
}
