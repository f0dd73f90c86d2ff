/*
 * Serves the facts of one probed file from two things that SetRecord builds from the same record:
 * a clone of it and a program list. The plain getters read the clone, while GetPrograms hands out
 * the list. Until a first SetRecord succeeds, the numbers answer 0, and the texts and the program
 * list answer E_FAIL.
 */
#include "base/media/MediaInfo.h"

#include <iterator>
#include <new>

#include "base/com/FixedText.h"
#include "base/com/Guid.h"
#include "probix/Probix.h"

CMediaInfo::CMediaInfo(IUnknown* outer) : CUnknown(outer) {}

CMediaInfo::~CMediaInfo() {
    if (m_programs) m_programs->NonDelegatingRelease();
    MFIRelease(m_record);
}

HRESULT CMediaInfo::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (out && IsSameGuid(iid, IID_IMediaInfo))
        return HandOutInterface(static_cast<IMediaInfo*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMediaInfo::SetRecord(const MediaInfoRecord* record) {
    if (!record) return E_POINTER;
    auto* programs = new (std::nothrow) CProgramInfos;
    if (!programs) return E_OUTOFMEMORY;
    programs->NonDelegatingAddRef();
    // AddItems refuses counts and arrays that disagree, so it runs before the record is cloned.
    const HRESULT hr = programs->AddItems(record);
    MediaInfoRecord* copy = SUCCEEDED(hr) ? MFIClone(record) : nullptr;
    // A null copy means either that AddItems failed or that the clone did; the new list is dropped
    // in both cases and the old state stays.
    if (!copy) {
        programs->NonDelegatingRelease();
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    // Both replacements exist by now and no later step can fail, so the old record and list are
    // always replaced as a pair.
    MFIRelease(m_record);
    m_record = copy;
    if (m_programs) m_programs->NonDelegatingRelease();
    m_programs = programs;
    return S_OK;
}

UINT CMediaInfo::GetFourCC() {
    return m_record ? m_record->FourCC : 0;
}

HRESULT CMediaInfo::GetFileName(BSTR* name) {
    if (!name) return E_POINTER;
    if (!m_record) return E_FAIL;
    return CopyFixedText(m_record->FileName, std::size(m_record->FileName), name);
}

HRESULT CMediaInfo::GetDescription(BSTR* description) {
    if (!description) return E_POINTER;
    if (!m_record) return E_FAIL;
    return CopyFixedText(m_record->Description, std::size(m_record->Description), description);
}

double CMediaInfo::GetLength() {
    return m_record ? m_record->MediaLength : 0.0;
}
INT CMediaInfo::GetBitrate() {
    return m_record ? m_record->Bitrate : 0;
}
INT CMediaInfo::GetAVScanType() {
    return m_record ? m_record->AVScanType : 0;
}

HRESULT CMediaInfo::GetPrograms(IProgramInfos** programs) {
    if (!programs) return E_POINTER;
    *programs = nullptr;
    if (!m_record || !m_programs) return E_FAIL;
    return HandOutInterface(static_cast<IProgramInfos*>(m_programs),
                            reinterpret_cast<void**>(programs));
}
