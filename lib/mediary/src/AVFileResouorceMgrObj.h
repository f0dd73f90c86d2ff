// CAVFileResouorceMgrObj: the process-wide media-file manager (IAVFileResourceMgr, IEventHandle,
// IMediaListFile). It keeps the user's media list (resources in order, one reference each) and
// loads and saves it as "AVFileResource.xml" in the folder it is initialised with, a list file it
// cannot read never written over but moved aside when a new list is saved; it reads its ThumbInfo
// from the resource-library settings file "MoxResourceLib.xml" in that folder and hands a copy to
// every resource it makes. Its IEventHandle is the library's process-wide listener list.
//
// The library's create function makes one and keeps a reference of its own until the library is
// unloaded. Its operations on the list are serialised by one section, so that threads may read
// the list while another changes it; CreateFromFile takes none: it reads only what Initialize set
// and may run on several threads at once (the add workers make photos side by side). A writer
// holds the list file across processes and threads with LockList (IMediaListFile).
//
// The class and its files keep the misspelling "Resouorce" on purpose: trace lines carry the file
// and class name as the design spells them, and whoever reads or filters those lines looks for
// that spelling.
#pragma once

#include <string>
#include <vector>

#include "AVFileResourceObj.h"
#include "ThumbInfo.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"
#include "mediary/Mediary.h"
#include "win/writerlock.h"

class CAVFileResouorceMgrObj : public IAVFileResourceMgr,
                               public IEventHandle,
                               public IMediaListFile,
                               public CBaseObject {
public:
    CAVFileResouorceMgrObj();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResourceMgr
    HRESULT Initialize(LPCWSTR folder) override;
    HRESULT Clear() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetResource(INT index, IMoxResource** resource) override;
    HRESULT GetType(INT* type) override;
    // IAVFileResourceMgr
    HRESULT CreateFromFile(LPCWSTR path, IAVFileResource** resource) override;
    HRESULT CreateFromXml(LPCWSTR text, INT reserved, IAVFileResource** resource) override;
    HRESULT Add(IAVFileResource* resource) override;
    HRESULT Remove(IAVFileResource* resource) override;
    HRESULT Save() override;
    // IEventHandle: the process-wide listener list.
    HRESULT Add(IEventListener* listener) override;
    HRESULT Remove(IEventListener* listener) override;
    // IMediaListFile
    HRESULT GetListPath(BSTR* path) override;
    HRESULT GetListFault(BSTR* keptAs) override;
    HRESULT LockList(INT waitMilliseconds, BSTR* holder) override;
    HRESULT UnlockList() override;
    HRESULT InitializeUnread(LPCWSTR folder) override;

private:
    // Takes the settings and the list file's path from the folder (Initialize's first steps).
    void TakeFolder(LPCWSTR folder);
    void InitThumbInfo(const std::u16string& folder);
    void LoadList(CAVFileResourceObj::ThumbnailReading reading);
    // A resource restored from the text of one list entry (CreateFromXml, LoadList).
    HRESULT MakeFromEntry(std::u16string text, CAVFileResourceObj::ThumbnailReading reading,
                          IAVFileResource** resource);
    // Notes why the list file could not be read, with a trace line naming it.
    void NoteDamagedList(HRESULT fault);
    // Moves a damaged list file (`file`: the list file, or the file it is a link to) aside before
    // the first save writes a new list in its place.
    HRESULT KeepDamagedList(const std::string& file);

    CCriticalSection m_section;  // held by every operation on what follows but the ThumbInfo
    win::WriterLock m_listLock;  // the list file, while this process changes it
    ThumbInfo m_thumbInfo;
    std::u16string m_listPath;
    HRESULT m_listFault = S_OK;      // why the list file Initialize found could not be read
    std::u16string m_damagedKeptAs;  // where the damaged list file was moved to
    std::vector<ComPtr<IAVFileResource>> m_resources;
};
