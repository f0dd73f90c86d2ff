// The user's saved projects as resources, for the theme page's "My Creation" tab:
// TKQProjectMgr (the global SavedProjectsMgr, made by the application object over the projects
// folder) lists the project files (".vxp", newest first) and hands each out as a
// TKQProjectResource, a resource of the same family as the library's, over a TKQProject (the
// IKQProject of one file) whose thumbnail is a TKQProjThumb, the ".bmp" picture beside the file.
// Consumers load that picture from its path themselves. Main thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "core/Interfaced.h"
#include "core/KQResource.h"

// A saved project as a resource: IMoxResource and the project file's path.
struct IKQProject : IMoxResource {
    virtual HRESULT GetFilePath(BSTR* path) = 0;
};

// The project file with the extension ".bmp": the saved project's picture.
QString ProjectThumbnailPath(const QString& projectPath);

// The picture of a saved project: its path only; it holds no picture (IsEmpty answers 1) and
// every other operation answers 0 and gives nothing.
class TKQProjThumb final : public TInterfacedObject<IThumbnail> {
public:
    explicit TKQProjThumb(const QString& picturePath);

    INT IsEmpty() override;
    HRESULT MakeFromSample(const MediaSample* sample) override;
    HRESULT SetPath(LPCWSTR path) override;
    HRESULT SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) override;
    HRESULT GetPath(BSTR* path) override;
    HRESULT GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) override;
    HRESULT GetSize(INT* width, INT* height) override;
    HRESULT SaveToFile(LPCWSTR path) override;

protected:
    bool Answers(REFIID iid) const override;

private:
    std::u16string m_path;
};

// One saved project. Every operation answers 0: its name is the file name without folder and
// extension, it has no type code (the out value is left as given) and no preview stream.
class TKQProject final : public TInterfacedObject<IKQProject> {
public:
    explicit TKQProject(const QString& path);

    HRESULT SetName(LPCWSTR name) override;  // ignored
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;  // a new TKQProjThumb
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;
    HRESULT GetFilePath(BSTR* path) override;

protected:
    bool Answers(REFIID iid) const override;

private:
    std::u16string m_path;
};

class TKQProjectResource : public TResourceBase {
public:
    explicit TKQProjectResource(IKQProject* project);
    QString GetId() override;  // the project file's path
    QString GetFilePath();

private:
    ComPtr<IKQProject> m_project;
};

class TKQProjectMgr : public TObject {
public:
    // Keeps the folder (with a trailing "/") and lists it.
    explicit TKQProjectMgr(const QString& folder);
    ~TKQProjectMgr() override;

    // Lists the folder's project files (extension ".vxp", any case), newest modification first,
    // files of the same time in byte order of their paths.
    void Refresh();
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    // A new resource over project `index`; the caller owns it. EListError outside the list.
    std::unique_ptr<TKQProjectResource> GetProject(int index);
    // Takes the resource's path out of the list, then deletes the project file and its picture
    // (failed deletes are ignored). EListError, deleting nothing, for a path not in the list.
    void DeleteProject(TKQProjectResource* resource);

    const QString& Folder() const { return m_folder; }
    const QStringList& Paths() const { return m_paths; }

private:
    QString m_folder;
    QStringList m_paths;
};

// The one list of the run (created by the application object's data-folder step, freed by its
// destructor); null outside that time.
extern TKQProjectMgr* SavedProjectsMgr;
