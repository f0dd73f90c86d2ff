/*
 * Gathers the encoder settings into one zeroed record, where each part is copied over its own byte
 * range under the lock and a reader gets a copy of the whole.
 */
#include "MediaEncParam.h"

#include <cstring>

#include "base/com/Guid.h"

CMediaEncParam::CMediaEncParam() : CUnknown(nullptr) {
    std::memset(&m_record, 0, sizeof m_record);
}

HRESULT CMediaEncParam::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMediaEncParam))
        return HandOutInterface(static_cast<IMediaEncParam*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMediaEncParam::SetContainer(DWORD code) {
    std::lock_guard guard(m_lock);
    m_record.Container = code;
    return S_OK;
}

HRESULT CMediaEncParam::SetStreamParams(INT kind, const TEncStreamDesc* desc) {
    if (!desc || !desc->data) return E_POINTER;
    INT offset = 0;
    INT size = 0;
    if (kind == SAMPLE_KIND_VIDEO) {
        offset = ENC_VIDEO_PART_OFFSET;
        size = ENC_VIDEO_PART_SIZE;
    } else if (kind == SAMPLE_KIND_AUDIO) {
        offset = ENC_AUDIO_PART_OFFSET;
        size = ENC_AUDIO_PART_SIZE;
    } else {
        return E_INVALIDARG;
    }
    // The size has to match exactly: that many bytes are read from desc->data, and more would
    // spill past the part's range.
    if (desc->size != size) return E_INVALIDARG;
    std::lock_guard guard(m_lock);
    // The order matters: the code is copied second, so it replaces whatever first field the data
    // carried.
    std::memcpy(reinterpret_cast<BYTE*>(&m_record) + offset, desc->data, size);
    // The descriptor's code names the part's codec, as the part's own first field does.
    std::memcpy(reinterpret_cast<BYTE*>(&m_record) + offset, &desc->code, sizeof desc->code);
    return S_OK;
}

TEncParams CMediaEncParam::Record() const {
    std::lock_guard guard(m_lock);
    return m_record;
}
