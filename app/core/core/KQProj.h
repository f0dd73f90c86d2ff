// The open project as the program sees it: TKQProj, a thin object over the process's one project
// service (ProjectBridge, which holds the template, timeline, storyboard and music and loads and
// saves project files), adds the program's own state: the file path, the untitled and modified
// flags, whether a theme is applied, whether the player holds the project's streams, the
// background-music wrapper and the source files found missing at the last load.
//
// Every change marks the project modified and posts WM_PROJECTCHANGED to the owner window; a
// call the service answers with S_FALSE (it changed nothing: no file added, a move onto the same
// place, the current theme again) answers true and marks nothing; a refused change answers false
// and changes nothing here. The owner replaces the object
// (never resets it) for every new or opened project. LoadFromFile, OpenTemplate and
// ChangeTemplate may run on the one wait-window worker while the main thread only pumps
// messages; SetModified only posts, so it is safe there. Everything else runs on the main
// thread.
//
// Also here: the two interface objects the project hands to the service, the listener that
// collects missing files during a load and the list of files to add (TAddClipsParams).
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/com/ComPtr.h"
#include "core/Interfaced.h"
#include "core/KQClip.h"
#include "core/MoxEvent.h"
#include "hubrix/Hubrix.h"
#include "vcl/Handles.h"

class TKQTemplateResource;

// Posted (wParam 0, lParam 0) to the owner window whenever the project was changed.
inline constexpr UINT WM_PROJECTCHANGED = 1725;

// The process's project service, created by the first TKQProj and kept for the run; null when
// its creation failed (later calls then fail) or after FinalizeProjectBridge.
IHubrix* ProjectBridge();
// Releases the project service (the project unit's finalization at exit).
void FinalizeProjectBridge();

// What the user reads about a project file with nothing to read at `path`: a link to nothing or
// in a circle is named as such, anything else as a file that is not there (INF_ProjFileLost).
QString LostProjectText(const QString& path);

namespace KQProj {

// Collects the distinct texts of the "media file missing" events of a load and leaves every
// event unhandled (0), so that later listeners see it too.
class TProjectEventListener final : public TMissingFileListener {
public:
    TProjectEventListener() : TMissingFileListener(0) {}
};

}  // namespace KQProj

// The list of files handed to the service's AddMediaFiles. The caller keeps a reference while the
// service runs, reads FailedFiles or RefusedFileTexts afterwards and releases it. The service
// walks the list from its end and reports a running count after each file; the progress handler
// is given that count, the number of files and the name of the file just handled. The list also
// answers IAddClipsRefusals, so the service tells it why each refused file was not added.
class TAddClipsParams final : public TInterfacedObject<IAddClipsParams>, public IAddClipsRefusals {
public:
    using TProgressEvent = std::function<void(int index, int count, const QString& fileName)>;

    explicit TAddClipsParams(const QStringList& files);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return TInterfacedObject::AddRef(); }
    ULONG Release() override { return TInterfacedObject::Release(); }
    HRESULT GetFileCount(INT* count) override;
    HRESULT GetFileName(INT index, LPCWSTR* name) override;
    HRESULT OnProgress(INT handled) override;
    HRESULT AddFailed(BSTR name) override;
    HRESULT AddRefused(BSTR name, HRESULT reason) override;
    HRESULT GetCancelled(INT* cancelled) override;

    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    QStringList Files() const;
    QStringList FailedFiles() const;
    // Each file not added with why, in the user's language: "PATH: REASON", or the path alone
    // when the service gave no reason this program can name.
    QStringList RefusedFileTexts() const;
    TProgressEvent OnProgressEvent;

protected:
    bool Answers(REFIID iid) const override;

private:
    struct TRefusedFile {
        QString path;
        HRESULT reason;
    };
    std::vector<std::u16string> m_files;
    mutable std::mutex m_failedLock;
    std::vector<TRefusedFile> m_refused;
    std::atomic<bool> m_cancelled{false};
};

class TKQProj {
public:
    // Creates the project service when the process has none yet.
    TKQProj();
    ~TKQProj();
    TKQProj(const TKQProj&) = delete;
    TKQProj& operator=(const TKQProj&) = delete;

    // Modified := true, then posts WM_PROJECTCHANGED to the owner window.
    void SetModified();
    bool IsModified() const { return m_modified; }

    int GetClipCount();
    bool IsEmpty();
    // The index of the first closing item, where media go at the end of the story; the item
    // count when there is none.
    int GetClosingIndex();
    // A wrapper over item `index` (over nothing when the service refuses); the caller owns it.
    std::unique_ptr<TKQClip> GetClip(int index);
    bool AddMediaFiles(IAddClipsParams* files, int index);
    bool InsertTextClip(int unused, int index);
    bool DeleteMarked();
    bool MoveMarked(int index);
    bool OpenTemplate(TKQTemplateResource* theme);
    bool ChangeTemplate(TKQTemplateResource* theme);
    // Loads a project file; on success the path is kept, the music wrapper renewed and the
    // missing source files listed, and what a damaged file left out kept for LeftOutText (a
    // load with missing files or of a damaged file leaves the project modified: it differs from
    // the file). A refused load changes nothing here but the refusal LoadRefusal tells.
    bool LoadFromFile(const QString& path);
    // Why the last LoadFromFile was refused, for the user: the file and what is wrong with it
    // (not XML, cut short, too large, not a project, damaged at a line, its theme missing by
    // GUID or damaged by name, with the music file the theme lacks), in the current language.
    // Empty after a load that held. Main thread.
    QString LoadRefusal() const;
    // What the last LoadFromFile left out of a damaged file, for the user: the line where it is
    // damaged and how many of its items could not be read, and that the file stays as it is
    // unless the project is saved; empty when it opened whole. Main thread.
    QString LeftOutText() const;
    // The file of the project that writing `output` would write over: the project's own file or
    // one its timeline reads (a photo, a video, the music, the theme's), by what the files are,
    // not by how their paths are spelt; empty when `output` is none of them.
    QString InputFileAt(const QString& output);
    // Saves the project; only on success the path is kept, the modified flag cleared (without
    // a message) and the thumbnail of the saved projects' board written beside the file (the
    // picture of its first photo or video; none without one).
    bool SaveToFile(const QString& path);
    // Why the last SaveToFile failed, for the user: the file, and the full disk with its folder
    // when that was the cause, in the current language. Empty after a save that held.
    QString SaveRefusal() const;
    void RefreshBkAudio();
    QString GetTemplateGuid();
    QString GetTemplateName();
    // The project's timeline (null without a project service).
    ComPtr<ITimeline> GetTimeline();
    ComPtr<IMediaStream> GetVideoStream();
    ComPtr<IMediaStream> GetAudioStream();
    void SetVideoSettings(INT mode, INT width, INT height);
    void SetDefaultVideoSettings();  // mode 1, 640 x 360

    const QString& Path() const { return m_path; }
    bool Untitled() const { return m_untitled; }
    bool HasTemplate() const { return m_hasTemplate; }
    bool StreamsAttached() const { return m_streamsAttached; }
    void SetStreamsAttached(bool value) { m_streamsAttached = value; }
    TBkAudioClip* BkAudio() const { return m_bkAudio.get(); }
    const QStringList& MissingItems() const { return m_missingItems; }
    // Each of MissingItems as "PATH: CAUSE" in the person's language, the cause as an add names
    // it (there is no such file, a folder, a picture too large ...).
    QStringList MissingItemTexts() const;
    HWND OwnerWindow() const { return m_ownerWindow; }
    void SetOwnerWindow(HWND window) { m_ownerWindow = window; }

private:
    void SaveThumbnail(const QString& path);
    // After a replaced timeline: new music wrapper, a theme applied, streams to attach anew.
    void TimelineReplaced();
    bool ApplyTemplate(TKQTemplateResource* theme, bool change);
    // Marks the project modified after a call the service answered with S_OK; true for any
    // success.
    bool MarkIfDone(HRESULT result);
    ComPtr<IKQTemplate> CurrentTemplate();

    // What the project service said of the last refused load; for a theme that does not load,
    // the template library's rule it breaks and the file at fault (the missing music).
    struct TLoadRefusal {
        HRESULT code = S_OK;
        QString detail;
        QString path;
        HRESULT themeFault = S_OK;
        QString faultFile;
        int damageLine = 0;  // a damaged file's line at the first fault; 0 when none is named
    };

    // What the last load of a damaged file left out: the line of its first fault, the items left
    // out and the items the file held.
    struct TLeftOut {
        bool found = false;
        int line = 0;
        int items = 0;
        int held = 0;
    };

    QString m_path;
    TLoadRefusal m_refusal;
    TLeftOut m_leftOut;
    // The project service's answer to the last save, and the file it was for.
    HRESULT m_saveResult = S_OK;
    QString m_savePath;
    bool m_untitled = true;
    bool m_hasTemplate = false;
    bool m_streamsAttached = false;
    std::atomic<bool> m_modified{false};
    std::unique_ptr<TBkAudioClip> m_bkAudio;
    QStringList m_missingItems;
    QList<TMissingFile> m_missingFiles;
    HWND m_ownerWindow = nullptr;
};

// Tells the person what the last LoadFromFile of `project` could not take: what a damaged file
// left out (a warning over `owner`), then the missing source files (the error list,
// "INF_SourceLost"). Main thread.
void ShowWhatTheLoadLeftOut(HWND owner, const TKQProj& project);
