/*
 * Answers for one sub-picture stream from a private copy of its record. SetRecord makes the copy,
 * and the getters read it: without one the numbers are 0 and the texts fail with E_FAIL. Both text
 * getters clear the caller's pointer first, so it is null after that failure.
 */
#include "base/media/SubPicStreamInfo.h"

#include <iterator>
#include <new>

#include "base/com/FixedText.h"
#include "base/com/Guid.h"

CSubPicStreamInfo::CSubPicStreamInfo(IUnknown* outer) : CUnknown(outer) {}

HRESULT CSubPicStreamInfo::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (out && IsSameGuid(iid, IID_ISubPicStreamInfo))
        return HandOutInterface(static_cast<ISubPicStreamInfo*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CSubPicStreamInfo::SetRecord(const SubPicStreamRecord* record) {
    if (!record) return E_POINTER;
    // The new copy is complete before the old one is replaced, so running out of memory keeps the
    // earlier answers.
    std::unique_ptr<SubPicStreamRecord> copy(new (std::nothrow) SubPicStreamRecord(*record));
    if (!copy) return E_OUTOFMEMORY;
    m_record = std::move(copy);
    return S_OK;
}

INT CSubPicStreamInfo::GetType() {
    return m_record ? m_record->SPType : 0;
}
INT CSubPicStreamInfo::GetStreamID() {
    return m_record ? m_record->StreamID : 0;
}
INT CSubPicStreamInfo::GetFourCC() {
    return m_record ? m_record->FourCC : 0;
}

HRESULT CSubPicStreamInfo::GetLanguage(BSTR* language) {
    if (!language) return E_POINTER;
    *language = nullptr;
    if (!m_record) return E_FAIL;
    // The array's size goes along with it, so the text is bounded by the field.
    return CopyFixedText(m_record->szLang, std::size(m_record->szLang), language);
}

HRESULT CSubPicStreamInfo::GetDescription(BSTR* description) {
    if (!description) return E_POINTER;
    *description = nullptr;
    if (!m_record) return E_FAIL;
    return CopyFixedText(m_record->Description, std::size(m_record->Description), description);
}
