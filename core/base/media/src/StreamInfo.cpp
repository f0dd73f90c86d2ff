/*
 * Answers stream queries from two heap blocks, the description and a separate video format.
 * SetStreamDesc fills both, SetVideoInfo replaces only the second, and until SetStreamDesc first
 * succeeds the description getters return fixed defaults. No lock guards the blocks, so a setter
 * must not run while another thread reads.
 */
#include "base/media/StreamInfo.h"

#include <iterator>
#include <new>

#include "base/com/FixedText.h"
#include "base/com/Guid.h"

CStreamInfo::CStreamInfo() : CUnknown(nullptr) {}

HRESULT CStreamInfo::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // Each interface is a separate base with its own vtable, so the cast must pick the requested
    // one before the pointer is handed out untyped.
    if (IsSameGuid(iid, IID_IStreamInfo))
        return HandOutInterface(static_cast<IStreamInfo*>(this), out);
    if (IsSameGuid(iid, IID_IStreamInfoSrc))
        return HandOutInterface(static_cast<IStreamInfoSrc*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CStreamInfo::SetStreamDesc(const StreamDesc* desc) {
    if (!desc) return E_POINTER;
    // Both copies are made before either member changes, so a failed allocation leaves the old
    // state whole, and desc may even point at the held description.
    std::unique_ptr<StreamDesc> descCopy(new (std::nothrow) StreamDesc(*desc));
    std::unique_ptr<VideoInfo> formatCopy(new (std::nothrow) VideoInfo(desc->VideoInfo));
    if (!descCopy || !formatCopy) return E_OUTOFMEMORY;
    m_desc = std::move(descCopy);
    m_videoFormat = std::move(formatCopy);
    return S_OK;
}

HRESULT CStreamInfo::SetVideoInfo(const VideoInfo* info) {
    if (!info) return E_POINTER;
    std::unique_ptr<VideoInfo> formatCopy(new (std::nothrow) VideoInfo(*info));
    if (!formatCopy) return E_OUTOFMEMORY;
    // Frees the block that earlier GetSourceVideoInfo calls returned; GetVideoInfo is unaffected
    // because it reads m_desc.
    m_videoFormat = std::move(formatCopy);
    return S_OK;
}

INT CStreamInfo::GetType() {
    return m_desc ? m_desc->StreamType : 0;
}
INT CStreamInfo::GetId() {
    return m_desc ? m_desc->StreamID : 0;
}
INT CStreamInfo::GetFourCC() {
    return m_desc ? m_desc->FourCC : 0;
}
INT CStreamInfo::GetState() {
    return m_desc ? m_desc->State : -1;
}

HRESULT CStreamInfo::GetName(BSTR* name) {
    if (!name) return E_POINTER;
    if (!m_desc) return E_FAIL;
    return CopyFixedText(m_desc->Name, std::size(m_desc->Name), name);
}

HRESULT CStreamInfo::GetDescription(BSTR* description) {
    if (!description) return E_POINTER;
    if (!m_desc) return E_FAIL;
    return CopyFixedText(m_desc->Description, std::size(m_desc->Description), description);
}

double CStreamInfo::GetLength() {
    return m_desc ? m_desc->StreamLength : 0.0;
}
INT CStreamInfo::GetBitrate() {
    return m_desc ? m_desc->Bitrate : 0;
}
AudioInfo* CStreamInfo::GetAudioInfo() {
    return m_desc ? &m_desc->AudioInfo : nullptr;
}
VideoInfo* CStreamInfo::GetVideoInfo() {
    return m_desc ? &m_desc->VideoInfo : nullptr;
}
LONGLONG CStreamInfo::GetPtsStart() {
    return m_desc ? m_desc->ptsStart : 0;
}
LONGLONG CStreamInfo::GetPtsOffset() {
    return m_desc ? m_desc->ptsOffset : 0;
}

// Null until a setter succeeds; after SetVideoInfo alone this answers a block while GetVideoInfo
// still returns null.
VideoInfo* CStreamInfo::GetSourceVideoInfo() {
    return m_videoFormat.get();
}
INT CStreamInfo::GetExtraValue1() {
    return m_desc ? m_desc->ExtraValue1 : 2;
}
INT CStreamInfo::GetExtraValue2() {
    return m_desc ? m_desc->ExtraValue2 : 2;
}
