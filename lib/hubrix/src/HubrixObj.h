// CHubrixObj: the project service, handed out as IHubrix by CreateKQServiceInstance. It owns the
// engine's edit service and the open project (ProjectState): the template's clip groups, the
// storyboard items with their used groups, the background music and the frame metadata. The
// program makes one and keeps it for the whole run.
#pragma once

#include <string>

#include "ProjectState.h"
#include "base/com/BaseObject.h"
#include "hubrix/Hubrix.h"
#include "mediary/Mediary.h"
#include "scrivel/CaptionInterfaces.h"

// Why a theme folder is no usable theme, by the template library's rule: the PATTERNUM_E_ code
// (S_OK when it breaks none) and the file at fault, where the rule names one.
struct TemplateFault {
    HRESULT code = S_OK;
    std::u16string file;
};

// What of a project file could not be read, as GetLastDamage gives it back: the file's line at
// the first fault (0 when none is known), the storyboard items left out with what could not be
// read, and what is wrong at that line; none found when `why` is empty.
struct ProjectDamage {
    INT line = 0;
    INT items = 0;
    std::u16string why;

    bool Found() const { return !why.empty(); }
};

// Why a project file was refused: the code and detail GetLastRefusal gives back, and what was
// found, for the trace line.
struct ProjectRefusal {
    HRESULT code = S_OK;
    std::u16string detail;
    std::u16string found;
};

class CHubrixObj final : public IHubrix, public CBaseObject {
public:
    // The service with its engine service and a first timeline; null when the engine service
    // cannot be made.
    static ComPtr<CHubrixObj> Create();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetEditService(IEditService** service) override;
    HRESULT GetTimeline(ITimeline** timeline) override;
    HRESULT GetClipCount(INT* count) override;
    HRESULT GetClip(IKQClip** clip, INT index) override;
    HRESULT RemoveMarkedClips() override;
    HRESULT AddMediaFiles(IAddClipsParams* files, INT index) override;
    HRESULT InsertTextClip(INT unused, INT index) override;
    HRESULT MoveMarkedClips(INT index) override;
    HRESULT OpenTemplate(IKQTemplate* theme) override;
    HRESULT LoadProject(LPCWSTR path) override;
    HRESULT SaveProject(LPCWSTR path) override;
    HRESULT GetTemplate(IKQTemplate** theme) override;
    HRESULT ChangeTemplate(IKQTemplate* theme) override;
    HRESULT GetBkAudioClip(IKQBkAudioClip** music) override;
    HRESULT AddListener(IEventListener* listener) override;
    HRESULT RemoveListener(IEventListener* listener) override;
    HRESULT ResetBkAudio() override;
    HRESULT Relayout() override;
    HRESULT GetLastRefusal(BSTR* detail) override;
    HRESULT GetLastThemeFault(BSTR* file) override;
    HRESULT GetLastDamage(INT* line, INT* items, BSTR* why) override;
    HRESULT FindInputFile(LPCWSTR projectFile, LPCWSTR output, BSTR* file) override;

    // Loads the template's timeline and cuts it into the groups of `fresh`, with its default
    // music, metadata view and a new empty timeline for the project, and checks the groups. The
    // open project is not touched. On failure the template is asked to reload itself and the
    // answer is E_FAIL (`fresh` then holds nothing that needs keeping); `fault` (when given)
    // receives the rule of the template library the folder breaks, when it breaks one.
    HRESULT LoadTemplate(IKQTemplate* theme, ProjectState& fresh, TemplateFault* fault = nullptr);
    // Instantiates the opening and closing groups of a loaded template in `fresh`, with their
    // items and the template's music.
    HRESULT BuildFixedItems(ProjectState& fresh);
    // The open project gives way to `fresh`.
    void TakeOver(ProjectState&& fresh);
    // Empties the open project (its timeline stays).
    void Reset() { m_project.Clear(); }

    // The managers, bound through the resource library root on first use (null when the root has
    // none).
    ComPtr<IAVFileResourceMgr> MediaFileManager();
    ComPtr<IScrivel> CaptionManager();

    ProjectState& Project() { return m_project; }
    IEditService* Service() const { return m_service.Get(); }

private:
    CHubrixObj() = default;
    ~CHubrixObj() override;

    HRESULT LoadTimeline(const std::u16string& path, ITimeline* timeline);
    HRESULT OpenMetaData(const std::u16string& folder, ProjectState& fresh);
    void CutIntoGroups(ProjectState& fresh, const TrackList& tracks);
    void BindManagers();
    // Builds the project of the file in `fresh`: its template, timeline, used groups and items.
    // Why the file is refused; code S_OK when it was read (whole, or with `damage` found).
    // `themeFault` receives the rule its theme breaks, when the theme does not load for that.
    ProjectRefusal ReadProject(const std::u16string& path, ProjectState& fresh,
                               TemplateFault& themeFault, ProjectDamage& damage);

    ComPtr<IEditService> m_service;
    ProjectState m_project;
    ComPtr<IAVFileResourceMgr> m_mediaFiles;
    ComPtr<IScrivel> m_captions;
    ProjectRefusal m_lastRefusal;
    TemplateFault m_lastThemeFault;  // of the last refusal
    ProjectDamage m_lastDamage;      // of the last load
};
