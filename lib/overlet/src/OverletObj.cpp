/*
 * Builds the list of sub-pictures from the folders under a root and writes user changes back when
 * the list is emptied. Initialize reads the sizes first, then scans, and each scanned file takes
 * the same CreateFromFile and Add route that outside callers use. Disk changes wait until Clear:
 * Remove only notes a folder, and new sub-pictures get theirs when saved. The root set by
 * Initialize decides where new folders go and which ones may be deleted.
 */
#include "OverletObj.h"

#include <algorithm>

#include "OverletFiles.h"
#include "OverletManagers.h"
#include "OverletText.h"
#include "ResourceList.h"
#include "SubPicXml.h"
#include "base/com/Trace.h"
#include "base/resource/MediaFileInterfaces.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/guard.h"

namespace {

constexpr std::u16string_view kUserFolderPrefix = u"MyPinPObj_";
constexpr std::u16string_view kSubPicSuffix = u".xml";

// The comparison is case-sensitive and wants at least one character before the suffix, so "a.xml"
// passes while ".xml" and "a.XML" do not.
bool IsSubPicFileName(const std::u16string& name) {
    return name.size() > kSubPicSuffix.size() && name.ends_with(kSubPicSuffix);
}

// Null for a null argument or for another implementation of the interface; such entries can be
// listed, but they have no folder this manager can save to or delete.
CSubPicResourceObj* OwnObject(ISubPicResource* subPicture) {
    return dynamic_cast<CSubPicResourceObj*>(subPicture);
}

}  // namespace

// Destruction counts as a Clear, so user sub-pictures still listed are saved and noted folders
// deleted even when nobody called it.
COverletObj::~COverletObj() {
    Clear();
}

HRESULT COverletObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResourceMgr, static_cast<IMoxResourceMgr*>(this)},
                                 {IID_ISubPicResourceMgr, static_cast<ISubPicResourceMgr*>(this)}});
}

bool COverletObj::ReadSettings(const std::u16string& root) {
    CResourceLibSettings settings;
    if (!settings.Load(
            CResourceLibSettings::SettingsFilePath(root, SettingsLocation::BesideFolder)))
        return false;
    // A settings file without a sub-picture entry is still a success and leaves the sizes as they
    // are; only a file that fails to load stops Initialize.
    if (!settings.SelectByType(RESMGR_SUBPICTURES, nullptr, false)) return true;
    // A size the file leaves out or gives as 0 keeps the built-in one.
    const auto take = [&](LPCWSTR key, INT& value) {
        const INT read = settings.GetNumber(key);
        if (read > 0) value = read;
    };
    take(u"ThumbWidth", m_thumbWidth);
    take(u"ThumbHeight", m_thumbHeight);
    take(u"BackGroundWidth", m_canvasWidth);
    take(u"BackGroundHeight", m_canvasHeight);
    return true;
}

// A failure to read the settings leaves root and list untouched. Entries already listed stay,
// because the scan only appends; call Clear beforehand to replace them, while m_root still names
// the folder they belong to.
HRESULT COverletObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_FAIL;
    return win::GuardedCall([&] {
        if (!ReadSettings(folder)) return E_FAIL;
        m_root = folder;
        ScanRoot();
        TRACE_LINE(u"Succeed Load %d SubPicResource", static_cast<int>(m_list.size()));
        return S_OK;
    });
}

// Looks exactly one level down: files lying directly in the root and folders inside the
// sub-folders are ignored. A file that cannot be loaded is passed over and the scan goes on.
void COverletObj::ScanRoot() {
    std::vector<overlet::FolderEntry> folders;
    overlet::ListFolder(m_root, folders);
    for (const overlet::FolderEntry& folder : folders) {
        if (!folder.folder) continue;
        const std::u16string path = overlet::JoinPath(m_root, folder.name);
        std::vector<overlet::FolderEntry> files;
        overlet::ListFolder(path, files);
        for (const overlet::FolderEntry& file : files) {
            if (file.folder || !IsSubPicFileName(file.name)) continue;
            ComPtr<IMoxResource> resource;
            ComPtr<ISubPicResource> subPicture;
            if (SUCCEEDED(
                    CreateFromFile(overlet::JoinPath(path, file.name).c_str(), resource.Put())) &&
                SUCCEEDED(resource.As(IID_ISubPicResource, subPicture)))
                Add(subPicture.Get());
        }
    }
}

// Guards deletion: only a direct child of the root whose name is the prefix plus digits qualifies.
// "MyPinPObj_12" passes; "MyPinPObj_" and "MyPinPObj_1a" do not.
bool COverletObj::IsUserFolder(const std::u16string& folder) const {
    if (m_root.empty() || overlet::FolderPart(folder) != m_root) return false;
    const std::u16string name = overlet::NamePart(folder);
    if (!name.starts_with(kUserFolderPrefix) || name.size() == kUserFolderPrefix.size())
        return false;
    return std::all_of(name.begin() + kUserFolderPrefix.size(), name.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Deletions come before saves: a sub-picture that was removed and then added again has its folder
// both noted and in use, and deleting afterwards would wipe what was just saved.
HRESULT COverletObj::Clear() {
    return win::GuardedCall([&] {
        overlet::DropMaskManager();
        for (const std::u16string& folder : m_pendingDeletions)
            if (IsUserFolder(folder)) overlet::DeleteFolderFiles(folder);
        m_pendingDeletions.clear();
        for (const ComPtr<ISubPicResource>& subPicture : m_list)
            SaveUserSubPicture(subPicture.Get());
        m_list.clear();
        return S_OK;
    });
}

// With folders 0 and 1 present this makes number 2, and a gap left lower down is filled first. If
// making the free folder fails, the search ends instead of trying the next number.
std::u16string COverletObj::NewUserFolder() const {
    if (m_root.empty()) return {};
    for (int i = 0; i < 1000000; ++i) {
        std::u16string folder =
            overlet::JoinPath(m_root, std::u16string(kUserFolderPrefix) + FormatText(u"%d", i));
        if (overlet::IsFolder(folder)) continue;
        return overlet::MakeFolder(folder) ? folder : std::u16string();
    }
    return {};
}

void COverletObj::SaveUserSubPicture(ISubPicResource* listed) {
    CSubPicResourceObj* subPicture = OwnObject(listed);
    if (!subPicture || subPicture->IsShipped()) return;
    // An empty folder marks a sub-picture that was never saved; the folder must be set before
    // SaveFile and CopyIntoFolder, which take no path.
    const bool isNew = subPicture->Folder().empty();
    if (isNew) {
        const std::u16string folder = NewUserFolder();
        if (folder.empty()) return;
        subPicture->SetFolder(folder);
    }
    if (SUCCEEDED(subPicture->SaveFile()) && SUCCEEDED(subPicture->CopyIntoFolder())) return;
    TRACE_LINE(u"Save SubPicResource Failed!");
    // A failed save undoes only a folder made in this call, so the sub-picture counts as new
    // again; a folder that existed before is kept.
    if (!isNew) return;
    overlet::DeleteFolderFiles(subPicture->Folder());
    subPicture->SetFolder({});
}

HRESULT COverletObj::GetCount(INT* count) {
    return CountOf(m_list, count);
}

HRESULT COverletObj::GetResource(INT index, IMoxResource** resource) {
    return ResourceAt(m_list, index, resource);
}

HRESULT COverletObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_SUBPICTURES;
    return S_OK;
}

// The sizes are passed on at creation, so a later Initialize changes only sub-pictures made after
// it.
ComPtr<CSubPicResourceObj> COverletObj::NewSubPicture() const {
    ComPtr<CSubPicResourceObj> subPicture(new CSubPicResourceObj(m_thumbWidth, m_thumbHeight));
    subPicture->SetCanvasSize(m_canvasWidth, m_canvasHeight);
    return subPicture;
}

// Accepts only video and image sources. As with CreateFromFile, the result is not listed until the
// caller passes it to Add.
HRESULT COverletObj::CreateFromResource(IMoxResource* mediaFile, IMoxResource** out) {
    if (!mediaFile || !out) return E_FAIL;
    INT type = -1;
    if (FAILED(mediaFile->GetType(&type)) || (type != RESTYPE_VIDEO && type != RESTYPE_IMAGE))
        return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<CSubPicResourceObj> subPicture = NewSubPicture();
        if (FAILED(subPicture->InitFromResource(mediaFile))) return E_FAIL;
        return subPicture->QueryInterface(IID_IMoxResource, reinterpret_cast<void**>(out));
    });
}

HRESULT COverletObj::CreateFromFile(LPCWSTR path, IMoxResource** out) {
    if (!path || !out) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<CSubPicResourceObj> subPicture = NewSubPicture();
        if (FAILED(subPicture->LoadFile(path))) return E_FAIL;
        return subPicture->QueryInterface(IID_IMoxResource, reinterpret_cast<void**>(out));
    });
}

// Duplicates are judged by pointer: the same object is refused a second time, but two objects made
// from one file are both listed.
HRESULT COverletObj::Add(ISubPicResource* subPicture) {
    if (!subPicture) return E_FAIL;
    const auto listed = [&](const ComPtr<ISubPicResource>& entry) {
        return entry.Get() == subPicture;
    };
    if (std::any_of(m_list.begin(), m_list.end(), listed)) return E_FAIL;
    return win::GuardedCall([&] {
        m_list.emplace_back(subPicture);
        return S_OK;
    });
}

HRESULT COverletObj::Remove(ISubPicResource* subPicture) {
    if (!subPicture) return E_FAIL;
    // Starting from the user type means that an object which cannot tell its type is treated as
    // removable.
    INT resType = kSubPicUser;
    if (SUCCEEDED(subPicture->GetResType(&resType)) && resType == kSubPicShipped) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<IMoxResource> source;
        ComPtr<IImageFileResource> image;
        if (SUCCEEDED(subPicture->GetSource(source.Put())) &&
            SUCCEEDED(source.As(IID_IImageFileResource, image)))
            image->MarkRemoved();
        const auto found = std::find_if(m_list.begin(), m_list.end(), [&](const auto& entry) {
            return entry.Get() == subPicture;
        });
        // Removing something that is not listed is still a success, but no folder is noted for
        // deletion.
        if (found == m_list.end()) return S_OK;
        const CSubPicResourceObj* own = OwnObject(subPicture);
        // The folder is copied before the erase, which may drop the last reference to the object.
        if (own && !own->Folder().empty()) m_pendingDeletions.push_back(own->Folder());
        m_list.erase(found);
        return S_OK;
    });
}

HRESULT COverletObj::GetMaskMgr(IMaskResourceMgr** masks) {
    if (!masks) return E_FAIL;
    return win::GuardedCall([&] {
        const HRESULT result =
            overlet::HandOutMaskManager(IID_IMaskResourceMgr, reinterpret_cast<void**>(masks));
        // Every failure is folded into E_FAIL, so callers see no other error code from here.
        return FAILED(result) ? E_FAIL : result;
    });
}
