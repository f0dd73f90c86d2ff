/*
 * Keeps its position as a pointer into the view's own records, so a step to the next frame is a
 * short walk, while other targets go through the view's FindFrame. SeekFrame moves that position
 * and GetRecord searches from it for the chosen group, so a new group takes effect without another
 * seek. The end frame is stored and handed back but does not limit a seek.
 */
#include "MetaDataResource.h"

CMetaDataResource::CMetaDataResource(IMetaDataFile* view, INT frameOffset, INT endFrame)
    : m_view(view), m_frameOffset(frameOffset), m_endFrame(endFrame) {
    m_view->AddRef();
    const FlgRecord* end = nullptr;
    m_view->GetFirstRecord(&m_current);
    m_view->GetEndRecord(&end);
    // An empty view has its first record at the end; null then marks that there is nothing to
    // read.
    if (m_current == end) m_current = nullptr;
}

CMetaDataResource::~CMetaDataResource() {
    m_view->Release();
}

HRESULT CMetaDataResource::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(
        iid, out, {{IID_IMetaDataResource, static_cast<IMetaDataResource*>(this)}}, E_FAIL);
}

HRESULT CMetaDataResource::SetFrameOffset(INT offset) {
    m_frameOffset = offset;
    return S_OK;
}

HRESULT CMetaDataResource::GetFrameOffset(INT* offset) {
    if (!offset) return E_POINTER;
    *offset = m_frameOffset;
    return S_OK;
}

HRESULT CMetaDataResource::SetEndFrame(INT frame) {
    m_endFrame = frame;
    return S_OK;
}

HRESULT CMetaDataResource::GetEndFrame(INT* frame) {
    if (!frame) return E_POINTER;
    *frame = m_endFrame;
    return S_OK;
}

HRESULT CMetaDataResource::GetCurrentFrame(UINT* frame) {
    if (!frame) return E_POINTER;
    if (!m_current) return E_FAIL;
    *frame = m_current->frame;
    return S_OK;
}

HRESULT CMetaDataResource::SeekFrame(INT frame) {
    // Widened before adding, so two large INT values cannot overflow.
    const LONGLONG target = LONGLONG(frame) + m_frameOffset;
    if (m_current && target == LONGLONG(m_current->frame) + 1) {
        // The next frame: its first record follows the current frame's records.
        const FlgRecord* end = nullptr;
        m_view->GetEndRecord(&end);
        for (const FlgRecord* r = m_current + 1; r != end; ++r) {
            if (r->frame == target) {
                m_current = r;
                return S_OK;
            }
        }
        return E_FAIL;
    }
    // A target that is negative, too large or not found leaves the position alone and still
    // answers S_OK, unlike a missing next frame above.
    const FlgRecord* found = nullptr;
    if (target >= 0 && target <= 0xFFFFFFFFLL &&
        SUCCEEDED(m_view->FindFrame(static_cast<UINT>(target), &found)))
        m_current = found;
    return S_OK;
}

HRESULT CMetaDataResource::GetRecord(const FlgRecord** record) {
    if (!record) return E_POINTER;
    *record = nullptr;
    if (!m_current) return S_FALSE;
    // A hidden first record hides the whole frame: S_OK with a null record, whatever the group.
    // S_FALSE means the group has no record here.
    if (m_current->visibility == FLG_HIDDEN) return S_OK;
    const FlgRecord* end = nullptr;
    m_view->GetEndRecord(&end);
    for (const FlgRecord* r = m_current; r != end && r->frame == m_current->frame; ++r) {
        if (r->group == m_group) {
            *record = r;
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CMetaDataResource::SetGroup(INT group) {
    m_group = group;
    return S_OK;
}
