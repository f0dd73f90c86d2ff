/*
 * Fills a list of masks, from a folder scan or one at a time, and hands them out by index. Both
 * ways in end in Add, which keeps at most one empty mask, at index 0, and puts other masks behind
 * it in the order they come. A mask made through CreateFromFile goes to the caller alone and does
 * not enter the list.
 */
#include "MaskResourceMgrObj.h"

#include "MaskResourceObj.h"
#include "OverletFiles.h"
#include "ResourceList.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

constexpr char16_t kEmptyMaskFile[] = u"No Mask.png";
constexpr std::u16string_view kMaskSuffix = u".png";
constexpr std::u16string_view kThumbSuffix = u"Thumb.png";

// The size test turns away a bare ".png". "Star.png" passes and "StarThumb.png" does not; case
// counts, so "Star.PNG" is no mask either.
bool IsMaskFileName(const std::u16string& name) {
    return name.size() > kMaskSuffix.size() && name.ends_with(kMaskSuffix) &&
           !name.ends_with(kThumbSuffix);
}

}  // namespace

HRESULT CMaskResourceMgrObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResourceMgr, static_cast<IMoxResourceMgr*>(this)},
                                 {IID_IMaskResourceMgr, static_cast<IMaskResourceMgr*>(this)}});
}

HRESULT CMaskResourceMgrObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_FAIL;
    return win::GuardedCall([&] {
        std::vector<overlet::FolderEntry> entries;
        // The result is not looked at: a folder that cannot be listed leaves `entries` empty, so
        // nothing is added and the answer is still S_OK.
        overlet::ListFolder(folder, entries);
        for (const overlet::FolderEntry& entry : entries) {
            if (entry.folder) continue;
            ComPtr<IMaskResource> mask;
            // Tested before IsMaskFileName, which "No Mask.png" would pass too and so become a
            // still mask.
            if (entry.name == kEmptyMaskFile)
                mask.Attach(CMaskResourceObj::MakeEmpty().Detach());
            else if (IsMaskFileName(entry.name))
                mask.Attach(
                    CMaskResourceObj::MakeFromFile(overlet::JoinPath(folder, entry.name)).Detach());
            if (mask) Add(mask.Get());
        }
        TRACE_LINE(u"Succeed Load %d MaskResource", static_cast<int>(m_masks.size()));
        return S_OK;
    });
}

HRESULT CMaskResourceMgrObj::Clear() {
    m_masks.clear();
    return S_OK;
}

HRESULT CMaskResourceMgrObj::GetCount(INT* count) {
    return CountOf(m_masks, count);
}

HRESULT CMaskResourceMgrObj::GetResource(INT index, IMoxResource** resource) {
    return ResourceAt(m_masks, index, resource);
}

HRESULT CMaskResourceMgrObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_MASKS;
    return S_OK;
}

HRESULT CMaskResourceMgrObj::CreateFromFile(LPCWSTR path, IMaskResource** mask) {
    if (!mask) return E_FAIL;
    return win::GuardedCall([&] {
        // A null path asks for the empty mask. A file that is neither picture nor video still
        // gives a mask and S_OK; the failure shows only in ApplyMask.
        ComPtr<CMaskResourceObj> made =
            path ? CMaskResourceObj::MakeFromFile(path) : CMaskResourceObj::MakeEmpty();
        *mask = made.Detach();
        return S_OK;
    });
}

// The path tells, because MakeEmpty leaves it empty. A mask whose GetPath fails counts as not
// empty.
bool CMaskResourceMgrObj::IsEmptyMask(IMaskResource* mask) {
    Bstr path;
    return SUCCEEDED(mask->GetPath(path.Put())) && path.View().empty();
}

HRESULT CMaskResourceMgrObj::Add(IMaskResource* mask) {
    if (!mask) return E_FAIL;
    return win::GuardedCall([&] {
        if (!IsEmptyMask(mask)) {
            m_masks.emplace_back(mask);
            return S_OK;
        }
        // A second empty mask is dropped but answered with S_OK. Looking at the front is enough,
        // since an empty mask is inserted nowhere else.
        if (!m_masks.empty() && IsEmptyMask(m_masks.front().Get())) return S_OK;
        m_masks.insert(m_masks.begin(), ComPtr<IMaskResource>(mask));
        return S_OK;
    });
}
