/*
 * Opens a theme template as a new project and answers questions about the open one. OpenTemplate
 * works on a separate ProjectState: LoadTemplate cuts the template's timeline into groups,
 * BuildFixedItems clones those that are not replaceable, Rebind and ApplyTimings lay the result
 * out, and TakeOver swaps it in. A failed load or build therefore leaves the open project as it
 * was. The edit service made in Create supplies each timeline.
 */
#include "HubrixObj.h"

#include "Layout.h"
#include "Listener.h"
#include "asseta/Asseta.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "enginor/Enginor.h"
#include "framelog/Framelog.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

constexpr const WCHAR* kTimelineFile = u"/Template.xml";
constexpr const WCHAR* kMetaDataFile = u"/VideoData.flg";

// Brackets a template's timeline load: thumbnails are not made meanwhile, also when the load
// fails.
class TemplateLoading {
public:
    TemplateLoading() { EngSetTemplateLoading(1); }
    ~TemplateLoading() { EngSetTemplateLoading(0); }
    // A copy's destructor would switch the loading state off early, while the first object still
    // stands.
    TemplateLoading(const TemplateLoading&) = delete;
    TemplateLoading& operator=(const TemplateLoading&) = delete;
};

// An appended group is still empty, with groupIndex -1. The reference stays good while the list
// grows, since the vector holds pointers and the groups do not move.
ClipGroup& GroupOfIndex(GroupList& groups, INT groupIndex) {
    for (const auto& group : groups)
        if (group->groupIndex == groupIndex) return *group;
    groups.push_back(std::make_unique<ClipGroup>());
    return *groups.back();
}

}  // namespace

// The first timeline is taken here so that GetTimeline has one to give before a template is
// opened.
ComPtr<CHubrixObj> CHubrixObj::Create() {
    ComPtr<CHubrixObj> hubrix(new CHubrixObj);
    if (FAILED(EngCreateEditService(hubrix->m_service.Put())) || !hubrix->m_service) return {};
    if (FAILED(hubrix->m_service->GetTimeline(hubrix->m_project.timeline.Put()))) return {};
    return hubrix;
}

// Members are destroyed in reverse order of declaration, which would release the managers before
// the project; clearing here lets the project's items go while service and managers are still
// held.
CHubrixObj::~CHubrixObj() {
    Reset();
}

HRESULT CHubrixObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IHubrix, static_cast<IHubrix*>(this)}});
}

HRESULT CHubrixObj::GetEditService(IEditService** service) {
    if (!service || !m_service) return E_FAIL;
    return m_service.CopyTo(service);
}

HRESULT CHubrixObj::GetTimeline(ITimeline** timeline) {
    if (!timeline || !m_project.timeline) return E_FAIL;
    return m_project.timeline.CopyTo(timeline);
}

HRESULT CHubrixObj::GetClipCount(INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(m_project.storyboard.size());
    return S_OK;
}

HRESULT CHubrixObj::GetClip(IKQClip** clip, INT index) {
    if (!clip || index < 0 || static_cast<std::size_t>(index) >= m_project.storyboard.size())
        return E_FAIL;
    *clip = m_project.storyboard[static_cast<std::size_t>(index)].Get();
    (*clip)->AddRef();
    return S_OK;
}

HRESULT CHubrixObj::GetTemplate(IKQTemplate** theme) {
    if (!theme) return E_FAIL;
    return m_project.theme.CopyTo(theme);
}

HRESULT CHubrixObj::GetBkAudioClip(IKQBkAudioClip** music) {
    if (!music) return E_FAIL;
    *music = m_project.music.Get();
    // Having no music is not an error: the caller gets S_OK with a null pointer and must test for
    // it.
    if (*music) (*music)->AddRef();
    return S_OK;
}

HRESULT CHubrixObj::AddListener(IEventListener* listener) {
    if (!m_service) return E_FAIL;
    return m_service->AddListener(listener);
}

HRESULT CHubrixObj::RemoveListener(IEventListener* listener) {
    if (!m_service) return E_FAIL;
    return m_service->RemoveListener(listener);
}

HRESULT CHubrixObj::ResetBkAudio() {
    if (m_project.music) m_project.music->FitToLength(-1);
    return S_OK;
}

HRESULT CHubrixObj::Relayout() {
    return win::GuardedCall([&] {
        Rebind(m_project, false);
        ApplyTimings(m_project);
        return S_OK;
    });
}

HRESULT CHubrixObj::OpenTemplate(IKQTemplate* theme) {
    if (!theme) return E_FAIL;
    return win::GuardedCall([&] {
        ProjectState fresh;
        if (FAILED(LoadTemplate(theme, fresh)) || FAILED(BuildFixedItems(fresh))) return E_FAIL;
        Rebind(fresh, false);
        ApplyTimings(fresh);
        TakeOver(std::move(fresh));
        return S_OK;
    });
}

void CHubrixObj::TakeOver(ProjectState&& fresh) {
    // The old project is emptied as a whole before the move, since a member-by-member assignment
    // would for a while mix old items with new groups.
    Reset();
    m_project = std::move(fresh);
}

// A load counts only when it returns exactly S_OK and the temporary listener saw no events, so a
// timeline that loads with reported events is refused too. The listener is removed before the
// result is judged, on success and failure alike.
HRESULT CHubrixObj::LoadTimeline(const std::u16string& path, ITimeline* timeline) {
    ComPtr<ISerialize> serialize;
    if (FAILED(timeline->QueryInterface(IID_ISerialize, serialize.PutVoid()))) return E_FAIL;
    ComPtr<CListener> counter(new CListener);
    m_service->AddListener(counter.Get());
    HRESULT hr = E_FAIL;
    {
        TemplateLoading loading;
        hr = serialize->LoadFromFile(path.c_str());
    }
    m_service->RemoveListener(counter.Get());
    if (hr != S_OK || counter->Count() != 0) {
        TRACE_LINE(u"timeline %s not loaded: result %08X, %d events", path.c_str(), hr,
                   counter->Count());
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CHubrixObj::OpenMetaData(const std::u16string& folder, ProjectState& fresh) {
    const std::u16string path = folder + kMetaDataFile;
    if (!CreateMetaDataFile(path.c_str(), fresh.metadata.Put()) || !fresh.metadata) {
        TRACE_LINE(u"frame metadata %s cannot be opened", path.c_str());
        return E_FAIL;
    }
    return S_OK;
}

// Walks the tracks in list order and sorts clips by their GroupIndex, so a group can collect clips
// from several tracks: index 3 on tracks 0 and 2 gives one group with two entries. Clips without a
// GroupIndex are left out.
void CHubrixObj::CutIntoGroups(ProjectState& fresh, const TrackList& tracks) {
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        ITrack* track = tracks[index].Get();
        INT count = 0;
        track->GetClipCount(&count);
        for (INT position = 0; position < count; ++position) {
            ComPtr<IClip> clip;
            if (FAILED(track->GetClip(position, clip.Put())) || !clip) continue;
            // Music clips never join a group; the first becomes the default music and further ones
            // are ignored.
            if (index == kMusicTrack) {
                if (position == 0) fresh.defaultMusic = clip;
                continue;
            }
            INT groupIndex = 0;
            if (clip->GetIntAttribute(kAttrGroupIndex, &groupIndex) != S_OK) {
                TRACE_LINE(u"a clip of track %d has no group", static_cast<INT>(index));
                continue;
            }
            LONGLONG time = 0;
            track->GetClipTime(clip.Get(), &time);
            AddClipToGroup(GroupOfIndex(fresh.templateGroups, groupIndex), clip.Get(), time,
                           static_cast<INT>(index));
        }
    }
    if (fresh.defaultMusic) fresh.defaultMusic->SetIntAttribute(kAttrDefault, 1);
    // Sorting also links each group to the next, so it has to wait until no more groups are added.
    SortTemplateGroups(fresh.templateGroups);
}

HRESULT CHubrixObj::LoadTemplate(IKQTemplate* theme, ProjectState& fresh, TemplateFault* fault) {
    if (!theme || !m_service) return E_FAIL;
    fresh.theme = ComPtr<IKQTemplate>(theme);
    Bstr folder;
    ComPtr<ITimeline> templateTimeline;
    // From here the result code is carried along, and a step runs only while it is a success, so
    // failures meet in one cleanup.
    HRESULT hr = theme->GetDirectory(folder.Put());
    if (SUCCEEDED(hr)) hr = m_service->GetTimeline(templateTimeline.Put());
    const std::u16string folderText = folder.Get() ? std::u16string(folder.Get()) : u"";
    if (SUCCEEDED(hr)) {
        Bstr file;
        hr = FindTemplateFault(folderText.c_str(), file.Put());
        const std::u16string why = TemplateFaultText(hr, file.View());
        if (!why.empty()) {
            TRACE_LINE(u"template %s cannot be used: %s", folderText.c_str(), why.c_str());
            if (fault) *fault = {hr, file.Text()};
        }
    }
    if (SUCCEEDED(hr)) hr = LoadTimeline(folderText + kTimelineFile, templateTimeline.Get());
    if (SUCCEEDED(hr)) {
        INT metaData = 0;
        templateTimeline->GetIntAttribute(kAttrMetaData, &metaData);
        fresh.hasMetaData = metaData != 0;
        if (fresh.hasMetaData) hr = OpenMetaData(folderText, fresh);
    }
    if (SUCCEEDED(hr)) {
        CutIntoGroups(fresh, BuildTrackList(templateTimeline.Get()));
        // The group entries hold their own references to the clips, so the template's timeline can
        // be let go here, before the project's one is requested.
        templateTimeline.Reset();
        hr = m_service->GetTimeline(fresh.timeline.Put());
    }
    if (SUCCEEDED(hr) && !ValidateGroups(fresh.templateGroups)) {
        TRACE_LINE(u"template %s has a group without placeholder or background clip",
                   folderText.c_str());
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        fresh.Clear();
        theme->Reload();
        return E_FAIL;
    }
    return S_OK;
}

// Each non-replaceable group yields one used group and one storyboard item, added together so that
// both lists keep the same order. The placeholder is cloned separately because CloneGroup leaves
// it out. On failure the state stays partly built and the caller has to discard it.
HRESULT CHubrixObj::BuildFixedItems(ProjectState& fresh) {
    fresh.tracks = BuildTrackList(fresh.timeline.Get());
    for (const auto& templateGroup : fresh.templateGroups) {
        if (templateGroup->groupType == GROUP_REPLACEABLE) continue;
        std::unique_ptr<ClipGroup> instance = CloneGroup(*templateGroup);
        const GroupEntry* content = GetContentEntry(*templateGroup);
        ComPtr<IClip> contentCopy;
        if (!instance || !content || FAILED(content->clip->Clone(contentCopy.Put())) ||
            !contentCopy)
            return E_FAIL;
        InsertGroup(*instance, fresh.tracks);
        fresh.usedGroups.push_back(std::move(instance));
        fresh.storyboard.emplace_back(new CKQClipObj(contentCopy.Get()));
    }
    ITrack* musicTrack = TrackAt(fresh.tracks, kMusicTrack);
    if (fresh.defaultMusic && musicTrack) {
        ComPtr<IClip> musicCopy;
        if (FAILED(fresh.defaultMusic->Clone(musicCopy.Put())) || !musicCopy) return E_FAIL;
        musicTrack->InsertClip(musicCopy.Get(), 0);
    }
    // The music object is made even when the template has no music or a track is missing; the
    // pointers passed are then null.
    fresh.music = ComPtr<CKQBkAudioClipObj>(
        new CKQBkAudioClipObj(fresh.defaultMusic.Get(), musicTrack,
                              TrackAt(fresh.tracks, kSecondMusicTrack), m_service.Get()));
    return S_OK;
}

// Both managers are looked up in one pass, and the first of a type that binds is kept. One that is
// not found stays null, so the next request for it searches again.
void CHubrixObj::BindManagers() {
    ComPtr<IMoxResourceLib> root;
    if (FAILED(CreateMoxResourceLibInstance(root.PutVoid())) || !root) return;
    INT count = 0;
    root->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResourceMgr> manager;
        INT type = -1;
        if (FAILED(root->GetManager(index, manager.Put())) || !manager ||
            FAILED(manager->GetType(&type)))
            continue;
        if (type == RESMGR_MEDIA_FILES && !m_mediaFiles)
            manager.As(IID_IAVFileResourceMgr, m_mediaFiles);
        if (type == RESMGR_CAPTIONS && !m_captions) manager.As(IID_IScrivel, m_captions);
    }
}

ComPtr<IAVFileResourceMgr> CHubrixObj::MediaFileManager() {
    if (!m_mediaFiles) BindManagers();
    return m_mediaFiles;
}

ComPtr<IScrivel> CHubrixObj::CaptionManager() {
    if (!m_captions) BindManagers();
    return m_captions;
}
