#include "AVFileResouorceMgrObj.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <new>
#include <utility>

#include "AVFileResourceObj.h"
#include "ListFileWriter.h"
#include "ProcessListeners.h"
#include "base/com/Bstr.h"
#include "base/com/FixedText.h"
#include "base/com/Trace.h"
#include "base/resource/ResourceLibSettings.h"
#include "base/xml/XmlHandle.h"
#include "win/codepage.h"
#include "win/filecontents.h"
#include "win/guard.h"

namespace {

constexpr const char16_t* kListFileName = u"AVFileResource.xml";

INT PositiveOr(INT value, INT fallback) {
    return value > 0 ? value : fallback;
}

// Why a list file that did not load as a well-formed document is no list; S_OK for one that is
// missing or holds nothing but white space, which is a new list.
HRESULT ListFileFault(const CXmlDoc& document) {
    switch (document.GetLoadFault()) {
        case XmlLoadFault::None:
        case XmlLoadFault::Empty:
            return S_OK;
        case XmlLoadFault::Unreadable: {
            const int error = document.GetFileError();
            if (error == ELOOP) return MEDIARY_E_LIST_LINK_LOOP;
            return error == ENOENT || error == ENOTDIR ? S_OK : MEDIARY_E_LIST_UNREADABLE;
        }
        case XmlLoadFault::TooLarge:
            return MEDIARY_E_LIST_TOO_LARGE;
        case XmlLoadFault::CutShort:
            return MEDIARY_E_LIST_CUT_SHORT;
        default:
            return MEDIARY_E_LIST_NOT_XML;
    }
}

// Hands out a resource that opened as IAVFileResource; one that failed goes with its holder.
HRESULT HandOutOpened(const ComPtr<CAVFileResourceObj>& made, HRESULT opened,
                      IAVFileResource** out) {
    if (FAILED(opened)) return opened;
    const HRESULT queried =
        made->QueryInterface(IID_IAVFileResource, reinterpret_cast<void**>(out));
    return FAILED(queried) ? queried : opened;
}

}  // namespace

CAVFileResouorceMgrObj::CAVFileResouorceMgrObj() : m_thumbInfo(ManagerThumbInfo()) {}

HRESULT CAVFileResouorceMgrObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResourceMgr, static_cast<IAVFileResourceMgr*>(this)},
                                 {IID_IAVFileResourceMgr, static_cast<IAVFileResourceMgr*>(this)},
                                 {IID_IEventHandle, static_cast<IEventHandle*>(this)},
                                 {IID_IMediaListFile, static_cast<IMediaListFile*>(this)}});
}

// --- IMoxResourceMgr ---------------------------------------------------------------------------

// The folder holds both the settings file and the list file. It is meant to end with '/'; one is
// added when it does not, so that the files are never looked for beside the folder under a name
// that begins with the folder's own name.
HRESULT CAVFileResouorceMgrObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_POINTER;
    CSingleLock guard(&m_section);
    return win::GuardedCall([&] {
        TakeFolder(folder);
        LoadList(CAVFileResourceObj::ThumbnailReading::AtOnce);
        TRACE_LINE(u"Load %d File Resource!", static_cast<INT>(m_resources.size()));
        return S_OK;
    });
}

void CAVFileResouorceMgrObj::TakeFolder(LPCWSTR folder) {
    std::u16string base(folder);
    if (!base.empty() && base.back() != u'/') base += u'/';
    InitThumbInfo(base);
    m_listPath = base + kListFileName;
}

void CAVFileResouorceMgrObj::InitThumbInfo(const std::u16string& folder) {
    CResourceLibSettings settings;
    if (!settings.Load(
            CResourceLibSettings::SettingsFilePath(folder, SettingsLocation::InFolder))) {
        TRACE_LINE(u"%s", kSettingsNotLoadedMessage);
        return;
    }
    // "ThumbnaiInfo" is the element's name in every settings file: kept as it is spelled there.
    if (!settings.SelectByType(RESMGR_MEDIA_FILES, u"ThumbnaiInfo", false)) return;
    m_thumbInfo.ResThumbWidth = PositiveOr(settings.GetNumber(u"ResThumbWidth"), 160);
    m_thumbInfo.ResThumbHeight = PositiveOr(settings.GetNumber(u"ResThumbHeight"), 120);
    m_thumbInfo.ClipThumbWidth = PositiveOr(settings.GetNumber(u"ClipThumbWidth"), 160);
    m_thumbInfo.ClipThumbHeight = PositiveOr(settings.GetNumber(u"ClipThumbHeight"), 120);
    m_thumbInfo.ImgSavedWidth = PositiveOr(settings.GetNumber(u"ImgSavedWidth"), 1024);
    m_thumbInfo.ImgSavedHeight = PositiveOr(settings.GetNumber(u"ImgSavedHeight"), 768);
    // A folder that does not fit the block would be cut into another folder: the one held is kept.
    std::u16string saveFolder;
    if (settings.GetFolder(u"ImageSavePath", saveFolder) &&
        saveFolder.size() < std::size(m_thumbInfo.ImageSavePath))
        StoreFixedText(saveFolder, m_thumbInfo.ImageSavePath, std::size(m_thumbInfo.ImageSavePath));
}

// Appends every entry of the list file that can be restored; damaged and stale entries are
// skipped (with `reading` WhenUsed, an entry whose thumbnail data alone is damaged is kept as it
// was read). A file that is no list is noted as damaged, and nothing of it is read.
void CAVFileResouorceMgrObj::LoadList(CAVFileResourceObj::ThumbnailReading reading) {
    m_listFault = S_OK;
    m_damagedKeptAs.clear();
    CXmlHandle xml;
    if (!xml.LoadFile(m_listPath.c_str()) || !xml.IsWellFormed())
        return NoteDamagedList(ListFileFault(xml.Doc()));
    if (!xml.FindElement(u"AVFileResource") || !xml.EnterElement() ||
        !xml.FindElement(u"AVFileResArray") || !xml.EnterElement())
        return NoteDamagedList(MEDIARY_E_LIST_NOT_A_LIST);
    xml.ResetLevel();
    while (xml.FindNextElement(u"ResourceItem")) {
        ComPtr<IAVFileResource> resource;
        if (FAILED(MakeFromEntry(xml.GetSubDocument(), reading, resource.Put()))) continue;
        Add(resource.Get());
    }
}

void CAVFileResouorceMgrObj::NoteDamagedList(HRESULT fault) {
    m_listFault = fault;
    if (SUCCEEDED(fault)) return;
    TRACE_LINE(u"The media list %s %s: %s; it is left as it is", m_listPath.c_str(),
               win::Utf8ToUtf16(MediaryListFaultVerb(fault)).c_str(),
               win::Utf8ToUtf16(MediaryListFaultText(fault)).c_str());
}

HRESULT CAVFileResouorceMgrObj::KeepDamagedList(const std::string& file) {
    if (SUCCEEDED(m_listFault) || !m_damagedKeptAs.empty()) return S_OK;
    std::string keptAs;
    const int error = win::KeepFileAside(file, "damaged", keptAs);
    if (error == ENOENT) return S_OK;  // gone since: nothing to keep
    if (error) {
        TRACE_LINE(u"The damaged media list %s cannot be moved aside: error %d; no list is written",
                   m_listPath.c_str(), error);
        return win::WriteResult(error);
    }
    m_damagedKeptAs = win::Utf8ToUtf16(keptAs);
    TRACE_LINE(u"The damaged media list %s is kept as %s", m_listPath.c_str(),
               m_damagedKeptAs.c_str());
    return S_OK;
}

HRESULT CAVFileResouorceMgrObj::Clear() {
    return S_OK;
}

HRESULT CAVFileResouorceMgrObj::GetCount(INT* count) {
    if (!count) return E_POINTER;
    CSingleLock guard(&m_section);
    *count = static_cast<INT>(m_resources.size());
    return S_OK;
}

// The media-file manager's documented answers, which callers rely on: E_POINTER for a null
// out-pointer, E_INVALIDARG for an index below 0 or not below the count, the out-pointer untouched
// in both cases.
HRESULT CAVFileResouorceMgrObj::GetResource(INT index, IMoxResource** resource) {
    if (!resource) return E_POINTER;
    CSingleLock guard(&m_section);
    if (index < 0 || static_cast<std::size_t>(index) >= m_resources.size()) return E_INVALIDARG;
    return m_resources[static_cast<std::size_t>(index)]->QueryInterface(
        IID_IMoxResource, reinterpret_cast<void**>(resource));
}

HRESULT CAVFileResouorceMgrObj::GetType(INT* type) {
    if (!type) return E_POINTER;
    *type = RESMGR_MEDIA_FILES;
    return S_OK;
}

// --- IAVFileResourceMgr ------------------------------------------------------------------------

HRESULT CAVFileResouorceMgrObj::CreateFromFile(LPCWSTR path, IAVFileResource** resource) {
    if (!path || !resource) return E_POINTER;
    return win::GuardedCall([&] {
        const ComPtr<CAVFileResourceObj> made(new (std::nothrow) CAVFileResourceObj(&m_thumbInfo));
        if (!made) return E_OUTOFMEMORY;
        return HandOutOpened(made, made->InitByFileName(path), resource);
    });
}

HRESULT CAVFileResouorceMgrObj::CreateFromXml(LPCWSTR text, INT, IAVFileResource** resource) {
    if (!text || !resource) return E_POINTER;
    return win::GuardedCall([&] {
        return MakeFromEntry(text, CAVFileResourceObj::ThumbnailReading::AtOnce, resource);
    });
}

HRESULT CAVFileResouorceMgrObj::MakeFromEntry(std::u16string text,
                                              CAVFileResourceObj::ThumbnailReading reading,
                                              IAVFileResource** resource) {
    const ComPtr<CAVFileResourceObj> made(new (std::nothrow) CAVFileResourceObj(&m_thumbInfo));
    if (!made) return E_OUTOFMEMORY;
    return HandOutOpened(made, made->InitByXMLNode(std::move(text), reading), resource);
}

HRESULT CAVFileResouorceMgrObj::Add(IAVFileResource* resource) {
    if (!resource) return E_POINTER;
    CSingleLock guard(&m_section);
    return win::GuardedCall([&] {
        m_resources.emplace_back(resource);
        return S_OK;
    });
}

HRESULT CAVFileResouorceMgrObj::Remove(IAVFileResource* resource) {
    if (!resource) return E_FAIL;
    ComPtr<IImageFileResource> image;
    if (SUCCEEDED(resource->QueryInterface(IID_IImageFileResource, image.PutVoid())) && image)
        image->MarkRemoved();
    CSingleLock guard(&m_section);
    const auto found = std::ranges::find(m_resources, resource, &ComPtr<IAVFileResource>::Get);
    if (found == m_resources.end()) return E_INVALIDARG;
    m_resources.erase(found);
    return S_OK;
}

// The entries are written one by one as their resources give them (ListFileWriter.h).
HRESULT CAVFileResouorceMgrObj::Save() {
    CSingleLock guard(&m_section);
    return win::GuardedCall([&] {
        if (m_listPath.empty()) return E_FAIL;
        // A list reached through a link is the file the link leads to: a damaged one is moved
        // aside beside that file, and the new list takes its place, where the link leads again.
        // A link to nothing or in a circle has no such file: nothing is moved or written.
        std::string file;
        if (const int error = win::LinkedTarget(win::Utf16ToUtf8(m_listPath), file))
            return win::WriteResult(error);
        if (const HRESULT kept = KeepDamagedList(file); FAILED(kept)) return kept;
        CListFileWriter writer;
        int error = writer.Open(file);
        for (const ComPtr<IAVFileResource>& resource : m_resources) {
            ComPtr<ISerialize> serialize;
            if (error || FAILED(resource.As(IID_ISerialize, serialize)) || !serialize) continue;
            Bstr entry;
            if (SUCCEEDED(serialize->Save(entry.Put(), 0)) && entry && *entry.Get())
                error = writer.Add(entry.View());
        }
        if (!error) error = writer.Commit();
        return win::WriteResult(error);
    });
}

// --- IEventHandle ------------------------------------------------------------------------------

HRESULT CAVFileResouorceMgrObj::Add(IEventListener* listener) {
    return win::GuardedCall([&] { return AddProcessListener(listener); });
}

HRESULT CAVFileResouorceMgrObj::Remove(IEventListener* listener) {
    return RemoveProcessListener(listener);
}

// --- IMediaListFile ----------------------------------------------------------------------------

HRESULT CAVFileResouorceMgrObj::GetListPath(BSTR* path) {
    if (!path) return E_POINTER;
    CSingleLock guard(&m_section);
    *path = SysAllocStringLen(m_listPath.data(), static_cast<UINT>(m_listPath.size()));
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CAVFileResouorceMgrObj::GetListFault(BSTR* keptAs) {
    CSingleLock guard(&m_section);
    if (keptAs) {
        *keptAs =
            SysAllocStringLen(m_damagedKeptAs.data(), static_cast<UINT>(m_damagedKeptAs.size()));
        if (!*keptAs) return E_OUTOFMEMORY;
    }
    return m_listFault;
}

// The wait happens outside the section: the writer of this process that holds the list takes the
// section to finish its change and let go.
HRESULT CAVFileResouorceMgrObj::LockList(INT waitMilliseconds, BSTR* holder) {
    if (holder) *holder = nullptr;
    return win::GuardedCall([&] {
        std::u16string listPath;
        {
            CSingleLock guard(&m_section);
            listPath = m_listPath;
        }
        if (listPath.empty()) return E_FAIL;
        win::WriterLock lock;
        const int error = lock.Acquire(win::Utf16ToUtf8(listPath),
                                       std::chrono::milliseconds(std::max(waitMilliseconds, 0)));
        if (error == EWOULDBLOCK) {
            if (holder) *holder = Bstr(win::Utf8ToUtf16(lock.Holder())).Detach();
            return MEDIARY_E_LIST_BUSY;
        }
        if (error) return win::WriteResult(error);
        CSingleLock guard(&m_section);
        m_listLock = std::move(lock);
        m_resources.clear();
        // Read to be written back with the writer's change: the thumbnails of an entry are
        // decoded only when they are used.
        LoadList(CAVFileResourceObj::ThumbnailReading::WhenUsed);
        return S_OK;
    });
}

HRESULT CAVFileResouorceMgrObj::InitializeUnread(LPCWSTR folder) {
    if (!folder) return E_POINTER;
    CSingleLock guard(&m_section);
    return win::GuardedCall([&] {
        TakeFolder(folder);
        m_resources.clear();
        m_listFault = S_OK;
        m_damagedKeptAs.clear();
        return S_OK;
    });
}

HRESULT CAVFileResouorceMgrObj::UnlockList() {
    CSingleLock guard(&m_section);
    if (!m_listLock.Held()) return S_FALSE;
    m_listLock.Release();
    return S_OK;
}
