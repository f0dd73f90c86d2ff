#include "StoryboardOps.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "Layout.h"
#include "base/com/Bstr.h"
#include "base/com/OrderedWork.h"
#include "base/com/Trace.h"
#include "overlet/OverletInterfaces.h"
#include "win/guard.h"

namespace {

// How long a still picture plays before the layout times it.
constexpr LONGLONG kStillLength = 4000;

ComPtr<IClip> MakeClip(IEditService* service, INT kind, IMoxResource* resource) {
    const ClipDesc desc{kind, resource};
    ComPtr<IClip> clip;
    if (FAILED(service->CreateClip(&desc, clip.Put()))) return {};
    return clip;
}

// The item made over a media-file resource: a still picture of 4 s, or a video with its sound.
ComPtr<CKQClipObj> ItemOverFile(IEditService* service, IAVFileResource* file) {
    INT type = -1;
    file->GetType(&type);
    if (type == RESTYPE_IMAGE) {
        ComPtr<IClip> picture = MakeClip(service, CLIP_PICTURE, file);
        if (!picture) return {};
        picture->SetTrimOut(kStillLength);
        return ComPtr<CKQClipObj>(new CKQClipObj(picture.Get()));
    }
    if (type != RESTYPE_VIDEO) return {};
    ComPtr<IClip> video = MakeClip(service, CLIP_VIDEO, file);
    ComPtr<IClip> sound = MakeClip(service, CLIP_SOUND, file);
    if (!video || !sound) return {};
    return ComPtr<CKQClipObj>(new CKQClipObj(video.Get(), sound.Get()));
}

// A file of the list being added: its name as given (a copy), the resource made for it and the
// media-file library's answer.
struct PendingFile {
    Bstr name;
    bool named = false;
    ComPtr<IAVFileResource> resource;
    HRESULT made = E_FAIL;
};

// Why a file's resource gave no item that went in: the library's refusal, a sound without a
// picture, or a theme without a place for it.
HRESULT AddRefusal(const PendingFile& file, bool itemMade) {
    if (!file.resource) return FAILED(file.made) ? file.made : E_FAIL;
    if (itemMade) return HUBRIX_E_NO_MEDIA_GROUP;
    INT type = -1;
    file.resource->GetType(&type);
    return type == RESTYPE_AUDIO ? HUBRIX_E_SOUND_ONLY : E_FAIL;
}

// Tells the list that the file was not added: with its reason when the list asks for reasons.
void ReportRefused(IAddClipsParams* files, BSTR name, HRESULT reason) {
    ComPtr<IAddClipsRefusals> refusals;
    if (SUCCEEDED(files->QueryInterface(IID_IAddClipsRefusals, refusals.PutVoid())) && refusals)
        refusals->AddRefused(name, reason);
    else
        files->AddFailed(name);
}

// Lets go of a resource that never reached the storyboard; a picture's scaled copy goes with it.
void DiscardResource(ComPtr<IAVFileResource>& resource) {
    ComPtr<IImageFileResource> image;
    if (resource && SUCCEEDED(resource.As(IID_IImageFileResource, image)) && image)
        image->MarkRemoved();
    resource.Reset();
}

ComPtr<ICaptionResource> FirstCaptionOf(IScrivel* captions) {
    ComPtr<IMoxResource> first;
    ComPtr<ICaptionResource> caption;
    if (captions && SUCCEEDED(captions->GetResource(0, first.Put())) && first)
        first.As(IID_ICaptionResource, caption);
    return caption;
}

std::size_t PositionOfGroup(const GroupList& groups, const ClipGroup* wanted) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].get() == wanted) return i;
    return groups.size();
}

// Puts the instance into the used groups right after (or before) `anchor`; at the end when the
// anchor is not there.
void InsertInstance(GroupList& groups, std::unique_ptr<ClipGroup> instance, const ClipGroup* anchor,
                    bool after) {
    std::size_t at = PositionOfGroup(groups, anchor);
    if (at < groups.size() && after) ++at;
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(at), std::move(instance));
}

// An instance of the template group with a new marked caption item over its placeholder, put
// next to the item at `index` (after or before it) in the storyboard and in the used groups.
bool InsertCaptionNextTo(ProjectState& project, std::size_t index, ClipGroup& templateGroup,
                         bool after) {
    std::unique_ptr<ClipGroup> instance = CloneGroup(templateGroup);
    ComPtr<CKQClipObj> caption = ItemOverPlaceholder(templateGroup);
    if (!instance || !caption) return false;
    caption->SetMark(1);
    InsertInstance(project.usedGroups, std::move(instance), project.storyboard[index]->Group(),
                   after);
    const std::size_t at = after ? index + 1 : index;
    project.storyboard.insert(project.storyboard.begin() + static_cast<std::ptrdiff_t>(at),
                              caption);
    return true;
}

INT GroupTypeOf(const CKQClipObj& item) {
    return item.Group() ? item.Group()->groupType : -1;
}

INT GroupIndexOf(const CKQClipObj& item) {
    return item.Group() ? item.Group()->groupIndex : -1;
}

bool IsMarked(const CKQClipObj& item) {
    return item.Mark() != 0;
}

bool IsReplaceable(const CKQClipObj& item) {
    return GroupTypeOf(item) == GROUP_REPLACEABLE;
}

// Step 1 of the caption groups: a caption after every new media item whose next item is not a
// caption of its own (only the closing caption may follow without one).
void AddCaptionsAfter(ProjectState& project) {
    for (std::size_t i = 0; i + 1 < project.storyboard.size(); ++i) {
        const CKQClipObj& item = *project.storyboard[i].Get();
        const CKQClipObj& next = *project.storyboard[i + 1].Get();
        if (!IsMarked(item) || item.IsCaption() || !IsReplaceable(item)) continue;
        if (next.IsCaption() && GroupTypeOf(next) != GROUP_CLOSING) continue;
        if (ClipGroup* group = CaptionGroupAfter(project.templateGroups, GroupIndexOf(item)))
            InsertCaptionNextTo(project, i, *group, true);
    }
}

// Step 2: a caption before the first new item when the item before it is no caption other than
// the opening one.
void AddCaptionBefore(ProjectState& project) {
    auto& items = project.storyboard;
    const auto first = std::find_if(items.begin(), items.end(),
                                    [](const auto& item) { return IsMarked(*item.Get()); });
    if (first == items.end() || first == items.begin()) return;
    const CKQClipObj& item = *first->Get();
    const CKQClipObj& before = *(first - 1)->Get();
    if (item.IsCaption() || !IsReplaceable(item)) return;
    if (before.IsCaption() && GroupTypeOf(before) != GROUP_OPENING) return;
    if (ClipGroup* group = CaptionGroupBefore(project.templateGroups, GroupIndexOf(item)))
        InsertCaptionNextTo(project, static_cast<std::size_t>(first - items.begin()), *group,
                            false);
}

// Takes the group out of the tracks and destroys it; items bound to it forget it first.
void DestroyGroup(ProjectState& project, const ClipGroup* group) {
    const std::size_t at = PositionOfGroup(project.usedGroups, group);
    if (at == project.usedGroups.size()) return;
    for (const ComPtr<CKQClipObj>& item : project.storyboard)
        if (item->Group() == group) item->Unbind();
    RemoveGroup(*project.usedGroups[at], project.tracks);
    project.usedGroups.erase(project.usedGroups.begin() + static_cast<std::ptrdiff_t>(at));
}

// The last used replaceable media group: a deleted media item gives up one of these, and the
// remaining media are bound again by position.
const ClipGroup* LastMediaGroup(const GroupList& groups) {
    for (auto group = groups.rbegin(); group != groups.rend(); ++group)
        if ((*group)->groupType != GROUP_OPENING && (*group)->groupType != GROUP_CLOSING &&
            (*group)->contentType != CLIP_CAPTION)
            return group->get();
    return nullptr;
}

// Deletes one marked item with a group of its own kind.
void DeleteItem(ProjectState& project, std::size_t index) {
    const ComPtr<CKQClipObj> item = project.storyboard[index];
    project.storyboard.erase(project.storyboard.begin() + static_cast<std::ptrdiff_t>(index));
    TakeOutOfTracks(project, *item.Get());
    const ClipGroup* group = item->IsCaption() ? item->Group() : LastMediaGroup(project.usedGroups);
    item->Unbind();
    DestroyGroup(project, group);
    Rebind(project, false);
}

std::size_t FirstMarked(const ProjectState& project) {
    const auto& items = project.storyboard;
    return static_cast<std::size_t>(
        std::find_if(items.begin(), items.end(),
                     [](const auto& item) { return IsMarked(*item.Get()); }) -
        items.begin());
}

}  // namespace

ComPtr<ICaptionResource> PictureSlotCaption(ProjectState& project) {
    for (const auto& group : project.templateGroups) {
        if (group->contentType != CLIP_PICTURE) continue;
        const GroupEntry* content = GetContentEntry(*group);
        ComPtr<IClipCaption> slot;
        ComPtr<ICaptionResource> caption;
        if (content && SUCCEEDED(content->clip.As(IID_IClipCaption, slot)))
            slot->GetCaption(caption.Put());
        return caption;
    }
    return {};
}

void TakeOutOfTracks(ProjectState& project, CKQClipObj& item) {
    if (!item.IsPlaced()) return;
    if (ITrack* track = TrackAt(project.tracks, item.Track())) track->RemoveClip(item.EngineClip());
    if (ITrack* sound = TrackAt(project.tracks, kClipSoundTrack); sound && item.AudioClip())
        sound->RemoveClip(item.AudioClip());
    item.ClearPlaced();
}

ComPtr<CKQClipObj> ItemOverPlaceholder(ClipGroup& templateGroup) {
    const GroupEntry* content = GetContentEntry(templateGroup);
    ComPtr<IClip> copy;
    if (!content || FAILED(content->clip->Clone(copy.Put())) || !copy) return {};
    return ComPtr<CKQClipObj>(new CKQClipObj(copy.Get()));
}

ComPtr<CKQClipObj> CreateClipForFile(CHubrixObj& hubrix, LPCWSTR path) {
    ComPtr<IAVFileResourceMgr> files = hubrix.MediaFileManager();
    ComPtr<IAVFileResource> file;
    if (!files || !path || FAILED(files->CreateFromFile(path, file.Put())) || !file) return {};
    return ClipOverFile(hubrix, file.Get());
}

ComPtr<CKQClipObj> ClipOverFile(CHubrixObj& hubrix, IAVFileResource* file) {
    if (!file) return {};
    ComPtr<CKQClipObj> item = ItemOverFile(hubrix.Service(), file);
    if (!item) return {};
    AttachCaption(hubrix, *item.Get());
    return item;
}

void AttachCaption(CHubrixObj& hubrix, CKQClipObj& item) {
    ComPtr<ICaptionResource> caption = PictureSlotCaption(hubrix.Project());
    if (!caption) caption = FirstCaptionOf(hubrix.CaptionManager().Get());
    ComPtr<IClipCaption> target;
    if (caption && SUCCEEDED(ComPtr<IClip>(item.EngineClip()).As(IID_IClipCaption, target)))
        target->SetCaption(caption.Get());
}

bool AddPoolGroup(ProjectState& project) {
    INT lastMedia = -1;
    for (const auto& group : project.usedGroups)
        if (group->contentType != CLIP_CAPTION) lastMedia = group->groupIndex;
    ClipGroup* pool = NextPoolGroup(project.templateGroups, lastMedia);
    std::unique_ptr<ClipGroup> instance = pool ? CloneGroup(*pool) : nullptr;
    if (!instance) return false;
    project.usedGroups.push_back(std::move(instance));
    return true;
}

bool InsertClip(ProjectState& project, CKQClipObj* item, INT index) {
    if (!item || !AddPoolGroup(project)) return false;
    if (ComPtr<ISubPicResource> subPicture = item->SubPicture()) subPicture->SetMask(nullptr);
    item->SetMark(1);
    const auto count = static_cast<INT>(project.storyboard.size());
    const INT at = std::clamp(index, 0, count);
    project.storyboard.insert(project.storyboard.begin() + at, ComPtr<CKQClipObj>(item));
    Rebind(project, false);
    return true;
}

void AddCaptionGroups(ProjectState& project) {
    AddCaptionsAfter(project);
    AddCaptionBefore(project);
    Rebind(project, false);
    ApplyTimings(project);
}

bool InsertCaptionAfter(ProjectState& project, std::size_t after) {
    const CKQClipObj& previous = *project.storyboard[after].Get();
    ClipGroup* pool = NextCaptionPoolGroup(project.templateGroups, GroupIndexOf(previous));
    return pool && InsertCaptionNextTo(project, after, *pool, true);
}

CKQClipObj* PickFocusClip(const ProjectState& project) {
    const auto& items = project.storyboard;
    std::size_t first = items.size();
    std::size_t last = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!IsMarked(*items[i].Get()) || !IsReplaceable(*items[i].Get())) continue;
        if (first == items.size()) first = i;
        last = i;
    }
    if (first == items.size()) return nullptr;
    for (std::size_t i = first + 1; i < last; ++i)
        if (!IsMarked(*items[i].Get())) return items[i].Get();
    for (std::size_t i = last + 1; i < items.size(); ++i)
        if (!IsMarked(*items[i].Get()) && IsReplaceable(*items[i].Get())) return items[i].Get();
    for (std::size_t i = first; i-- > 0;)
        if (!IsMarked(*items[i].Get())) return items[i].Get();
    return nullptr;
}

// The files are handled last first, each put at `index`, so they end up in the list's order. Their
// resources are made side by side on the add workers; each is turned into an item, inserted,
// reported and counted on this thread in that order, so the storyboard, the failures and the
// progress are those of making them one after another. A cancel is honoured before each file is
// inserted; resources made ahead of it are discarded with their scaled copies.
HRESULT CHubrixObj::AddMediaFiles(IAddClipsParams* files, INT index) {
    if (!files) return E_FAIL;
    return win::GuardedCall([&]() -> HRESULT {
        INT count = 0;
        files->GetFileCount(&count);
        std::vector<PendingFile> pending(static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t at = 0; at < pending.size(); ++at) {
            LPCWSTR name = nullptr;
            files->GetFileName(count - 1 - static_cast<INT>(at), &name);
            pending[at].named = name != nullptr;
            pending[at].name = Bstr(name ? std::u16string_view(name) : std::u16string_view());
            if (name && !pending[at].name) return E_OUTOFMEMORY;
        }
        const ComPtr<IAVFileResourceMgr> manager = MediaFileManager();
        int inserted = 0;
        OrderedWorkSteps steps;
        steps.proceed = [&] {
            INT cancelled = 0;
            files->GetCancelled(&cancelled);
            return !cancelled;
        };
        steps.make = [&](int at) {
            PendingFile& file = pending[static_cast<std::size_t>(at)];
            if (manager && file.named)
                file.made = manager->CreateFromFile(file.name.Get(), file.resource.Put());
        };
        steps.take = [&](int at) {
            PendingFile& file = pending[static_cast<std::size_t>(at)];
            const ComPtr<CKQClipObj> item = ClipOverFile(*this, file.resource.Get());
            if (InsertClip(m_project, item.Get(), index)) {
                ++inserted;
            } else {
                BSTR name = file.named ? file.name.Get() : nullptr;
                const HRESULT reason = AddRefusal(file, item.Get() != nullptr);
                TRACE_LINE(u"%s cannot be added: %08X", name ? name : u"(no name)", reason);
                ReportRefused(files, name, reason);
                DiscardResource(file.resource);
            }
            file.resource.Reset();
            files->OnProgress(at);
        };
        const int taken = RunInOrder(count, OrderedWorkThreads(), steps);
        for (std::size_t at = static_cast<std::size_t>(taken); at < pending.size(); ++at)
            DiscardResource(pending[at].resource);
        // Nothing taken (every file refused, or cancelled before the first): the project is as
        // it was.
        if (inserted == 0) return S_FALSE;
        if (m_project.music) {
            INT volume = 100;
            m_project.music->GetVolume(&volume);
            m_project.music->SetVolume(volume);
        }
        AddCaptionGroups(m_project);
        return S_OK;
    });
}

HRESULT CHubrixObj::InsertTextClip(INT, INT index) {
    const auto count = static_cast<INT>(m_project.storyboard.size());
    if (index < 1 || index > count) return E_FAIL;
    return win::GuardedCall([&] {
        if (!InsertCaptionAfter(m_project, static_cast<std::size_t>(index - 1))) {
            TRACE_LINE(u"the template has no replaceable caption group");
            return E_FAIL;
        }
        Rebind(m_project, false);
        ApplyTimings(m_project);
        return S_OK;
    });
}

// The last item never moves: a mark on it is not looked at, so it stays last.
HRESULT CHubrixObj::MoveMarkedClips(INT index) {
    auto& items = m_project.storyboard;
    const auto count = static_cast<INT>(items.size());
    if (index < 1 || index > count - 1) return S_FALSE;
    return win::GuardedCall([&] {
        const ComPtr<CKQClipObj> last = items.back();
        auto target = std::find_if(items.begin() + index, items.end() - 1,
                                   [](const auto& item) { return !IsMarked(*item.Get()); });
        const ComPtr<CKQClipObj> before = target == items.end() - 1 ? last : *target;
        std::vector<ComPtr<CKQClipObj>> moved;
        std::copy_if(items.begin(), items.end() - 1, std::back_inserter(moved),
                     [](const auto& item) { return IsMarked(*item.Get()); });
        if (moved.empty()) return S_FALSE;
        std::erase_if(items, [&last](const auto& item) {
            return item.Get() != last.Get() && IsMarked(*item.Get());
        });
        const auto at = std::find_if(items.begin(), items.end(), [&before](const auto& item) {
            return item.Get() == before.Get();
        });
        items.insert(at, moved.begin(), moved.end());
        // A moved caption takes its group along to its new place.
        for (std::size_t i = 0; i < items.size(); ++i) {
            CKQClipObj& item = *items[i].Get();
            if (!IsMarked(item) || !item.IsCaption() || &item == last.Get()) continue;
            const std::size_t from = PositionOfGroup(m_project.usedGroups, item.Group());
            if (from == m_project.usedGroups.size()) continue;
            std::unique_ptr<ClipGroup> group = std::move(m_project.usedGroups[from]);
            m_project.usedGroups.erase(m_project.usedGroups.begin() +
                                       static_cast<std::ptrdiff_t>(from));
            const std::size_t to = std::min(i, m_project.usedGroups.size());
            m_project.usedGroups.insert(
                m_project.usedGroups.begin() + static_cast<std::ptrdiff_t>(to), std::move(group));
        }
        Rebind(m_project, false);
        ApplyTimings(m_project);
        return S_OK;
    });
}

HRESULT CHubrixObj::RemoveMarkedClips() {
    return win::GuardedCall([&] {
        const ComPtr<CKQClipObj> focus(PickFocusClip(m_project));
        bool deleted = false;
        for (std::size_t at = FirstMarked(m_project); at < m_project.storyboard.size();
             at = FirstMarked(m_project)) {
            if (!IsReplaceable(*m_project.storyboard[at].Get())) {
                if (!deleted) return S_FALSE;
                break;
            }
            DeleteItem(m_project, at);
            deleted = true;
        }
        if (!deleted) return S_OK;
        ApplyTimings(m_project);
        CKQClipObj* marked = focus                          ? focus.Get()
                             : m_project.storyboard.empty() ? nullptr
                                                            : m_project.storyboard.front().Get();
        if (marked) marked->SetMark(1);
        return S_OK;
    });
}
