/*
 * Builds one program's data in SetRecord and answers the getters from it. The record and its three
 * arrays are copied first, then one list per stream kind is made from the copies, and only when
 * all of that has worked do the new copy and lists replace the old ones. The numeric getters read
 * the copied record and answer 0 without one; the stream getters hand out the lists.
 */
#include "base/media/ProgramInfo.h"

#include <new>

#include "base/com/Guid.h"
#include "win/guard.h"

namespace {

// A list of `count` items made by `add` from `items`; null for an empty list.
template <class List, class Record>
HRESULT MakeList(const Record* items, INT count, List** list) {
    *list = nullptr;
    // A count of 0 succeeds with a null list, which HandOutList later reports as E_FAIL instead of
    // handing out an empty list.
    if (count <= 0) return S_OK;
    auto* made = new (std::nothrow) List;
    if (!made) return E_OUTOFMEMORY;
    // This reference passes to the caller with the finished list. When an item fails, releasing it
    // drops the list with the items added so far.
    made->NonDelegatingAddRef();
    for (INT index = 0; index < count; ++index) {
        const HRESULT hr = made->AddItem(&items[index]);
        if (FAILED(hr)) {
            made->NonDelegatingRelease();
            return hr;
        }
    }
    *list = made;
    return S_OK;
}

template <class List>
void ReleaseList(List*& list) {
    if (list) list->NonDelegatingRelease();
    list = nullptr;
}

// Clears the caller's pointer before the list is tested, so a program without this stream kind
// leaves null behind, not a stale pointer.
template <class List, class ListInterface>
HRESULT HandOutList(List* list, ListInterface** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!list) return E_FAIL;
    return HandOutInterface(static_cast<ListInterface*>(list), reinterpret_cast<void**>(out));
}

// A null array is fine with a count of 0; a count of 2 needs an array, and a count of -1 is
// refused whatever the pointer.
bool ArrayMatchesCount(const void* array, INT count) {
    return count >= 0 && (count == 0 || array != nullptr);
}

}  // namespace

CProgramInfo::CProgramInfo(IUnknown* outer) : CUnknown(outer) {}

CProgramInfo::~CProgramInfo() {
    ReleaseLists();
}

HRESULT CProgramInfo::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (out && IsSameGuid(iid, IID_IProgramInfo))
        return HandOutInterface(static_cast<IProgramInfo*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

void CProgramInfo::ReleaseLists() {
    ReleaseList(m_videoStreams);
    ReleaseList(m_audioStreams);
    ReleaseList(m_subPicStreams);
}

HRESULT CProgramInfo::SetRecord(const ProgramInfoRecord* record) {
    if (!record) return E_POINTER;
    if (!ArrayMatchesCount(record->VideoStreams, record->VideoStreamCount) ||
        !ArrayMatchesCount(record->AudioStreams, record->AudioStreamCount) ||
        !ArrayMatchesCount(record->SubPicStreams, record->SubPicStreamCount))
        return E_INVALIDARG;

    std::unique_ptr<Copy> copy(new (std::nothrow) Copy);
    if (!copy) return E_OUTOFMEMORY;
    // The vectors may throw when memory runs out; the guard turns that into a failure code before
    // any member has changed.
    const HRESULT copied = win::GuardedCall([&] {
        copy->video.assign(record->VideoStreams, record->VideoStreams + record->VideoStreamCount);
        copy->audio.assign(record->AudioStreams, record->AudioStreams + record->AudioStreamCount);
        copy->subPictures.assign(record->SubPicStreams,
                                 record->SubPicStreams + record->SubPicStreamCount);
        return S_OK;
    });
    if (FAILED(copied)) return copied;
    // The plain struct copy still points at the caller's arrays, so the three pointers are
    // redirected to the vectors. Copy lives on the heap and the vectors are not resized
    // afterwards, so these pointers stay valid when m_copy takes it over.
    copy->record = *record;
    copy->record.VideoStreams = copy->video.empty() ? nullptr : copy->video.data();
    copy->record.AudioStreams = copy->audio.empty() ? nullptr : copy->audio.data();
    copy->record.SubPicStreams = copy->subPictures.empty() ? nullptr : copy->subPictures.data();

    CStreamInfos* video = nullptr;
    CStreamInfos* audio = nullptr;
    CSubPicStreamInfos* subPictures = nullptr;
    HRESULT hr = MakeList(copy->video.data(), record->VideoStreamCount, &video);
    if (SUCCEEDED(hr)) hr = MakeList(copy->audio.data(), record->AudioStreamCount, &audio);
    if (SUCCEEDED(hr))
        hr = MakeList(copy->subPictures.data(), record->SubPicStreamCount, &subPictures);
    // Lists that were never reached are still null, which ReleaseList accepts, so one cleanup
    // serves a failure at any of the three.
    if (FAILED(hr)) {
        ReleaseList(video);
        ReleaseList(audio);
        ReleaseList(subPictures);
        return hr;
    }
    ReleaseLists();
    m_copy = std::move(copy);
    m_videoStreams = video;
    m_audioStreams = audio;
    m_subPicStreams = subPictures;
    return S_OK;
}

INT CProgramInfo::GetNumber() {
    return m_copy ? m_copy->record.Number : 0;
}
INT CProgramInfo::GetID() {
    return m_copy ? m_copy->record.ID : 0;
}
double CProgramInfo::GetLength() {
    return m_copy ? m_copy->record.MediaLength : 0.0;
}
INT CProgramInfo::GetBitrate() {
    return m_copy ? m_copy->record.Bitrate : 0;
}
INT CProgramInfo::GetTimeStampReferenceStreamID() {
    return m_copy ? m_copy->record.TimeStampReferenceStreamID : 0;
}

HRESULT CProgramInfo::GetVideoStreams(IStreamInfos** streams) {
    return HandOutList(m_videoStreams, streams);
}
HRESULT CProgramInfo::GetAudioStreams(IStreamInfos** streams) {
    return HandOutList(m_audioStreams, streams);
}
HRESULT CProgramInfo::GetSubPicStreams(ISubPicStreamInfos** streams) {
    return HandOutList(m_subPicStreams, streams);
}
