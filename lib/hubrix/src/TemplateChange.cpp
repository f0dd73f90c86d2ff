// Moving the open project to another theme template: the user's photos and videos go into the new
// template's groups in their storyboard order, and the caption texts the user edited are carried
// to the corresponding captions of the new project (the opening to the opening, the closing to
// the closing, the others in order), while captions left alone show the new template's texts.
// Music the user chose stays; the old template's music gives way to the new template's.
//
// The new template is loaded and checked aside first: a template that does not load leaves the
// open project exactly as it was.
#include <deque>

#include "CaptionWalk.h"
#include "Layout.h"
#include "StoryboardOps.h"
#include "TemplateChange.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

using KeptList = std::deque<ComPtr<CKQClipObj>>;

constexpr INT kMaskBits = 32;

INT TitleBit(INT k) {
    return static_cast<INT>(1u << (k % kMaskBits));
}

// The caption a picture or video clip carries; null without one.
ComPtr<ICaptionResource> AttachedCaption(IClip* clip) {
    ComPtr<IClipCaption> slot;
    ComPtr<ICaptionResource> caption;
    if (SUCCEEDED(ComPtr<IClip>(clip).As(IID_IClipCaption, slot))) slot->GetCaption(caption.Put());
    return caption;
}

// Title 0 of the caption's first title item, borrowed while `walk` and `manager` are held.
ITitle* FirstTitleOfCaption(CaptionWalk& walk, ComPtr<ITitleManager>& manager) {
    return walk.Next() ? FirstTitle(walk.Current(), manager) : nullptr;
}

void GiveEditedTitles(KeptList& kept, bool fromBack, CKQClipObj& target) {
    CopyEditedTitles(fromBack ? *kept.back().Get() : *kept.front().Get(), target);
    if (fromBack)
        kept.pop_back();
    else
        kept.pop_front();
}

// The kept media items go into the new project after its opening item, in their old order; the
// caption items stay kept.
void ReinsertMedia(ProjectState& project, KeptList& kept) {
    INT index = 0;
    KeptList captions;
    for (const ComPtr<CKQClipObj>& item : kept) {
        if (item->IsCaption()) {
            captions.push_back(item);
            continue;
        }
        ++index;
        if (!InsertClip(project, item.Get(), index)) {
            TRACE_LINE(u"the new template has no group for media item %d", index);
            continue;
        }
        RestyleCaption(project, *item.Get());
    }
    kept = std::move(captions);
}

// Old captions to new ones by position: the opening's and the closing's first, then the
// replaceable captions in order, then new captions before the closing item for the rest.
void CarryTitles(CHubrixObj& hubrix, KeptList& kept) {
    auto& items = hubrix.Project().storyboard;
    if (!kept.empty() && !items.empty() && items.front()->IsCaption())
        GiveEditedTitles(kept, false, *items.front().Get());
    if (!kept.empty() && items.size() > 1 && items.back()->IsCaption())
        GiveEditedTitles(kept, true, *items.back().Get());
    for (const ComPtr<CKQClipObj>& item : items) {
        if (kept.empty()) break;
        const ClipGroup* group = item->Group();
        if (item->IsCaption() && group && group->groupType == GROUP_REPLACEABLE)
            GiveEditedTitles(kept, false, *item.Get());
    }
    while (!kept.empty()) {
        const auto count = static_cast<INT>(items.size());
        if (FAILED(hubrix.InsertTextClip(0, count - 1))) {
            TRACE_LINE(u"%d edited captions find no caption group and are dropped",
                       static_cast<INT>(kept.size()));
            return;
        }
        GiveEditedTitles(kept, false, *items[static_cast<std::size_t>(count - 1)].Get());
    }
}

}  // namespace

void ComputeEditedMask(CKQClipObj& item) {
    const ClipGroup* group = item.Group();
    if (!item.IsCaption() || !group || !group->source) return;
    const GroupEntry* placeholder = GetContentEntry(*group->source);
    if (!placeholder) return;
    CaptionWalk edited(CaptionOfClip(item.EngineClip()).Get());
    CaptionWalk original(CaptionOfClip(placeholder->clip.Get()).Get());
    INT mask = 0;
    for (INT k = 0; edited.Next() && original.Next(); ++k)
        if (TitleText(edited.Current()) != TitleText(original.Current())) mask |= TitleBit(k);
    item.SetEditedMask(mask);
}

void CopyEditedTitles(const CKQClipObj& from, CKQClipObj& to) {
    CaptionWalk source(CaptionOfClip(from.EngineClip()).Get());
    CaptionWalk target(CaptionOfClip(to.EngineClip()).Get());
    for (INT k = 0; source.Next() && target.Next(); ++k)
        if (from.EditedMask() & TitleBit(k))
            SetTitleText(target.Current(), TitleText(source.Current()));
}

void RestyleCaption(ProjectState& project, CKQClipObj& item) {
    CaptionWalk model(PictureSlotCaption(project).Get());
    CaptionWalk own(AttachedCaption(item.EngineClip()).Get());
    ComPtr<ITitleManager> modelManager;
    ComPtr<ITitleManager> ownManager;
    ITitle* style = FirstTitleOfCaption(model, modelManager);
    ITitle* title = style ? FirstTitleOfCaption(own, ownManager) : nullptr;
    if (!title) return;
    TitleFill fill{};
    TitleShadow shadow{};
    TitleBorder border{};
    style->GetCharFill(0, 0, &fill);
    style->GetCharShadow(0, 0, &shadow);
    style->GetCharBorder(0, 0, &border);
    title->SetFill(&fill);
    title->SetShadow(&shadow);
    title->SetBorder(&border);
}

HRESULT CHubrixObj::ChangeTemplate(IKQTemplate* theme) {
    if (!theme) return E_FAIL;
    if (theme == m_project.theme.Get()) return S_FALSE;
    return win::GuardedCall([&] {
        KeptList kept(m_project.storyboard.begin(), m_project.storyboard.end());
        for (const ComPtr<CKQClipObj>& item : kept) ComputeEditedMask(*item.Get());
        const ComPtr<IClip> chosenMusic =
            m_project.music ? m_project.music->CopyOfChosenMusic() : ComPtr<IClip>();
        ProjectState fresh;
        if (FAILED(LoadTemplate(theme, fresh)) || FAILED(BuildFixedItems(fresh))) return E_FAIL;
        Rebind(fresh, false);
        // The engine takes no clip that is still in a track, and the old timeline may outlive
        // the project in the player's streams.
        for (const ComPtr<CKQClipObj>& item : kept)
            if (!item->IsCaption()) TakeOutOfTracks(m_project, *item.Get());
        TakeOver(std::move(fresh));
        // Music the user chose goes along; the old template's own music gives way to the new
        // template's.
        if (chosenMusic && m_project.music) m_project.music->ReplaceMusic(chosenMusic.Get());
        ReinsertMedia(m_project, kept);
        AddCaptionGroups(m_project);
        CarryTitles(*this, kept);
        for (const ComPtr<CKQClipObj>& item : m_project.storyboard) item->SetMark(0);
        return S_OK;
    });
}
