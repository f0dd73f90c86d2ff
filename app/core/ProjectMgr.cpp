/*
 * Keeps the list of project files in one folder, newest first, and hands them out as resources.
 * Refresh fills the list of paths, which is the manager's record of the folder; GetProject wraps a
 * path in a new project object, and DeleteProject finds its entry again by that path. A project
 * holds nothing but its path and derives its name and thumbnail from it.
 */
#include "core/ProjectMgr.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>

#include "core/WideText.h"
#include "vcl/List.h"

TKQProjectMgr* SavedProjectsMgr = nullptr;

namespace {

namespace fs = std::filesystem;

// The caller owns the new string and must free it. A null result is a failure only when there was
// text to copy.
HRESULT HandOutText(const std::u16string& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// The case of the extension does not matter: "Trip.VXP" counts too.
bool IsProjectFileName(const fs::path& path) {
    const QString extension = QString::fromStdString(path.extension().string()).toLower();
    return extension == u".vxp";
}

}  // namespace

QString ProjectThumbnailPath(const QString& projectPath) {
    const qsizetype slash = projectPath.lastIndexOf(u'/');
    const qsizetype dot = projectPath.lastIndexOf(u'.');
    // A dot counts only after the last slash: "/p/trip.vxp" gives "/p/trip.bmp", while "/a.b/trip"
    // keeps its folder and becomes "/a.b/trip.bmp".
    const QString stem = dot > slash ? projectPath.left(dot) : projectPath;
    return stem + QStringLiteral(".bmp");
}

TKQProjThumb::TKQProjThumb(const QString& picturePath) : m_path(TextToWide(picturePath)) {}

INT TKQProjThumb::IsEmpty() {
    return 1;
}

HRESULT TKQProjThumb::MakeFromSample(const MediaSample*) {
    return S_OK;
}

HRESULT TKQProjThumb::SetPath(LPCWSTR) {
    return S_OK;
}

HRESULT TKQProjThumb::SetFromBitmap(const BITMAPINFOHEADER*, const void*) {
    return S_OK;
}

HRESULT TKQProjThumb::GetPath(BSTR* path) {
    return HandOutText(m_path, path);
}

// Answers success without a picture, so callers must test the pointers, which are cleared here,
// and not just the result.
HRESULT TKQProjThumb::GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) {
    if (header) *header = nullptr;
    if (bits) *bits = nullptr;
    return S_OK;
}

HRESULT TKQProjThumb::GetSize(INT*, INT*) {
    return S_OK;
}

HRESULT TKQProjThumb::SaveToFile(LPCWSTR) {
    return S_OK;
}

bool TKQProjThumb::Answers(REFIID iid) const {
    return SameIid(iid, IID_IThumbnail);
}

TKQProject::TKQProject(const QString& path) : m_path(TextToWide(path)) {}

HRESULT TKQProject::SetName(LPCWSTR) {
    return S_OK;
}

HRESULT TKQProject::GetName(BSTR* name) {
    // Only the last extension is cut: "/p/my.trip.vxp" is named "my.trip".
    return HandOutText(TextToWide(QFileInfo(WideToText(m_path.c_str())).completeBaseName()), name);
}

HRESULT TKQProject::GetType(INT*) {
    return S_OK;
}

// Makes a new object on each call and does not check that the picture file exists.
HRESULT TKQProject::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_POINTER;
    ComPtr<IThumbnail> made(new TKQProjThumb(ProjectThumbnailPath(WideToText(m_path.c_str()))));
    return made.CopyTo(thumbnail);
}

HRESULT TKQProject::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    if (out) *out = nullptr;
    if (audio) *audio = nullptr;
    return S_OK;
}

HRESULT TKQProject::GetFilePath(BSTR* path) {
    return HandOutText(m_path, path);
}

bool TKQProject::Answers(REFIID iid) const {
    return SameIid(iid, IID_IMoxResource);
}

TKQProjectResource::TKQProjectResource(IKQProject* project)
    : TResourceBase(project), m_project(project) {}

QString TKQProjectResource::GetId() {
    return GetFilePath();
}

QString TKQProjectResource::GetFilePath() {
    if (!m_project) return {};
    return TextOfCall([&](BSTR* text) { return m_project->GetFilePath(text); });
}

TKQProjectMgr::TKQProjectMgr(const QString& folder)
    : m_folder(folder.endsWith(u'/') ? folder : folder + u'/') {
    Refresh();
}

TKQProjectMgr::~TKQProjectMgr() = default;

void TKQProjectMgr::Refresh() {
    struct Entry {
        fs::file_time_type modified;
        std::string path;
    };
    std::vector<Entry> entries;
    // With an error code passed in, a folder that is missing or cannot be opened gives an empty
    // list instead of an exception.
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(m_folder.toStdString()), error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || !IsProjectFileName(entry.path())) continue;
        const fs::file_time_type modified = entry.last_write_time(entryError);
        // A file that vanishes or cannot be queried during the scan is left out.
        if (!entryError) entries.push_back({modified, entry.path().string()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal times are ordered by path, so the order does not depend on how the folder is
        // listed.
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    // Positions may shift here, so an index obtained before a refresh can mean another project
    // afterwards.
    m_paths.clear();
    for (const Entry& entry : entries) m_paths << QString::fromStdString(entry.path);
}

std::unique_ptr<TKQProjectResource> TKQProjectMgr::GetProject(int index) {
    if (index < 0 || index >= GetCount()) RaiseListIndexError(index);
    const ComPtr<IKQProject> project(new TKQProject(m_paths.at(index)));
    return std::make_unique<TKQProjectResource>(project.Get());
}

void TKQProjectMgr::DeleteProject(TKQProjectResource* resource) {
    // A null resource gives an empty path, which is not in the list, so the index error is raised
    // before any file is removed.
    const QString path = resource ? resource->GetFilePath() : QString();
    const qsizetype index = m_paths.indexOf(path);
    if (index < 0) RaiseListIndexError(-1);
    // The entry leaves the list whether or not the files can be deleted; a project file that stays
    // on disk comes back with the next Refresh.
    m_paths.removeAt(index);
    QFile::remove(path);
    QFile::remove(ProjectThumbnailPath(path));
}
