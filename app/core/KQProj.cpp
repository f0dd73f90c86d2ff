/*
 * Opens, edits and saves the project through one service object shared by all TKQProj objects, and
 * turns the service's refusals into sentences for the user. Edits go to the service first, and its
 * result decides whether the project is marked as modified. LoadFromFile and SaveToFile record how
 * they ended, and LoadRefusal, LeftOutText, MissingItemTexts and SaveRefusal make their texts from
 * that record afterwards, so they speak of the latest attempt. A load or a new template replaces
 * the timeline, after which the background music is fetched again. TAddClipsParams carries a list
 * of files to the service and collects the ones it refuses.
 */
#include "core/KQProj.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "base/com/Bstr.h"
#include "core/Global.h"
#include "core/KQResource.h"
#include "core/ProjectMgr.h"
#include "core/WideText.h"
#include "journa/Journa.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQMessageBox.h"
#include "mediary/Mediary.h"
#include "patternum/Patternum.h"
#include "vcl/SysUtils.h"
#include "win/filecause.h"
#include "win/filecontents.h"
#include "win/resulttext.h"

namespace {

// The language text that says why the service did not add a file; a reason it does not list
// leaves the file listed alone, as before reasons were told.
constexpr win::ResultText kAddRefusalKeys[] = {
    {MEDIARY_E_SAVED_IMAGE, "INF_AddRefusedScaledCopy"},
    {MEDIARY_E_MISSING, "INF_AddRefusedMissing"},
    {MEDIARY_E_FOLDER, "INF_AddRefusedFolder"},
    {MEDIARY_E_NOT_A_FILE, "INF_AddRefusedNotAFile"},
    {MEDIARY_E_UNREADABLE, "INF_AddRefusedUnreadable"},
    {MEDIARY_E_NOT_A_PICTURE, "INF_AddRefusedNotAPicture"},
    {MEDIARY_E_CUT_SHORT, "INF_AddRefusedCutShort"},
    {MEDIARY_E_DAMAGED, "INF_AddRefusedDamaged"},
    {MEDIARY_E_TOO_LARGE, "INF_AddRefusedTooLarge"},
    {MEDIARY_E_UNSUPPORTED, "INF_AddRefusedUnsupported"},
    {MEDIARY_E_NOT_MEDIA, "INF_AddRefusedNotMedia"},
    {HUBRIX_E_SOUND_ONLY, "INF_AddRefusedSoundOnly"},
    {HUBRIX_E_NO_MEDIA_GROUP, "INF_AddRefusedNoPlace"},
    {E_OUTOFMEMORY, "INF_AddRefusedMemory"},
};

// What a file that cannot be read is, when it is a link that the libraries' refusals cannot tell
// from a missing or unreadable file (win/filecause.h); None for anything else.
win::FileProblem LinkProblem(const QString& path) {
    // The path goes to the file checks in the file system's own encoding, as it does for saving.
    win::FileProblem problem = win::ReadProblem(QFile::encodeName(path).toStdString());
    const bool link =
        problem.cause == win::FileCause::LinkToNothing || problem.cause == win::FileCause::LinkLoop;
    return link ? problem : win::FileProblem{};
}

// The language text of a link that cannot be read, by its cause, for a refused file or project.
const char* LinkCauseKey(win::FileCause cause, bool project) {
    if (cause == win::FileCause::LinkToNothing)
        return project ? "INF_ProjectLinkToNothing" : "INF_AddRefusedLinkToNothing";
    return project ? "INF_ProjectLinkLoop" : "INF_AddRefusedLinkLoop";
}

// "PATH: CAUSE" for a media file the service or the media-file library refused for `reason`; the
// path alone for a reason without a text.
QString RefusedFileText(const QString& path, HRESULT reason) {
    // A link is looked for first, so its text wins over the service's reason. The disk is read
    // when the text is made, not when the file was refused.
    if (const win::FileProblem link = LinkProblem(path); link.cause != win::FileCause::None)
        return path + QStringLiteral(": ") +
               Format(Translate(QLatin1String(LinkCauseKey(link.cause, false))),
                      {QFile::decodeName(link.place.c_str())});
    const char* key = win::TextOfResult(reason, kAddRefusalKeys);
    return key ? path + QStringLiteral(": ") + Translate(QLatin1String(key)) : path;
}

// The language text of a theme fault that names the file at fault; null for another fault.
const char* ThemeFileFaultKey(HRESULT fault) {
    if (fault == PATTERNUM_E_NO_MUSIC) return "INF_ProjectThemeNoMusic";
    if (fault == PATTERNUM_E_NO_SOURCE_FILE) return "INF_ProjectThemeNoFile";
    return nullptr;
}

// The language text of each cause a save can name (win/filecause.h), with the place it names.
const char* SaveCauseKey(win::FileCause cause) {
    switch (cause) {
        case win::FileCause::IsFolder:
            return "INF_SaveIsFolder";
        case win::FileCause::NotAFile:
            return "INF_SaveNotAFile";
        case win::FileCause::LinkToNothing:
            return "INF_SaveLinkToNothing";
        case win::FileCause::LinkLoop:
            return "INF_SaveLinkLoop";
        case win::FileCause::FolderMissing:
            return "INF_SaveFolderMissing";
        case win::FileCause::FolderIsNoFolder:
            return "INF_SaveFolderIsNoFolder";
        case win::FileCause::ReadOnlyFolder:
            return "INF_SaveFolderReadOnly";
        case win::FileCause::FolderNotWritable:
            return "INF_SaveFolderNotWritable";
        case win::FileCause::DiskFull:
            return "INF_DiskFull";
        // A cause without a text gives null, and SaveCauseText then answers an empty string.
        default:
            return nullptr;
    }
}

// Why a project could not be written at `path`, told from what is there and the service's
// result, as sentences of the user's language; empty when nothing there tells it.
QString SaveCauseText(const QString& path, HRESULT result) {
    // A full disk cannot be seen from the path itself, so that one result is handed in as ENOSPC;
    // for other results 0 leaves the cause to what is found at the path.
    const win::FileProblem problem = win::WriteProblem(QFile::encodeName(path).toStdString(),
                                                       result == E_DISK_FULL ? ENOSPC : 0);
    const char* key = SaveCauseKey(problem.cause);
    if (!key) return {};
    QString text =
        Format(Translate(QLatin1String(key)), {QFile::decodeName(problem.place.c_str())});
    // When the path leads through a link, a second sentence names it, since the place in the first
    // one may be unknown to the user.
    if (!problem.link.empty())
        text += u' ' + Format(Translate(QStringLiteral("INF_SaveThroughLink")),
                              {QFile::decodeName(problem.link.c_str())});
    return text;
}

// Holds the service for all projects. It is empty until the first TKQProj is made and again after
// FinalizeProjectBridge, so users of it check for null.
ComPtr<IHubrix>& Bridge() {
    static ComPtr<IHubrix> bridge;
    return bridge;
}

// Removes the listener from the service however the load ends.
class ListenerRegistration {
public:
    // Keeps plain pointers without counting references, so the service and the listener must both
    // outlast this object.
    ListenerRegistration(IHubrix* bridge, IEventListener* listener)
        : m_bridge(bridge), m_listener(listener) {
        m_bridge->AddListener(m_listener);
    }
    ~ListenerRegistration() { m_bridge->RemoveListener(m_listener); }
    ListenerRegistration(const ListenerRegistration&) = delete;
    ListenerRegistration& operator=(const ListenerRegistration&) = delete;

private:
    IHubrix* m_bridge;
    IEventListener* m_listener;
};

// Empty when there is no service or it has no timeline to give, so callers need a single check.
ComPtr<ITimeline> TimelineOf(IHubrix* bridge) {
    ComPtr<ITimeline> timeline;
    if (!bridge || FAILED(bridge->GetTimeline(timeline.Put()))) timeline.Reset();
    return timeline;
}

}  // namespace

// The pointer is only lent: the caller must not release it, and it may be null.
IHubrix* ProjectBridge() {
    return Bridge().Get();
}

void FinalizeProjectBridge() {
    // Gives up the shared reference. Project methods called later find no service and answer
    // false, zero or empty, but a TKQProj made after this creates a new one.
    Bridge().Reset();
}

// A link that leads nowhere or in a circle gets its own text, naming both the project's path and
// the place where the link fails; other paths get the plain "lost" text.
QString LostProjectText(const QString& path) {
    const win::FileProblem link = LinkProblem(path);
    if (link.cause == win::FileCause::None)
        return Format(Translate(QStringLiteral("INF_ProjFileLost")), {path});
    return Format(Translate(QLatin1String(LinkCauseKey(link.cause, true))),
                  {path, QFile::decodeName(link.place.c_str())});
}

TAddClipsParams::TAddClipsParams(const QStringList& files) {
    m_files.reserve(static_cast<std::size_t>(files.size()));
    // The names are converted once and kept, because GetFileName hands out pointers into them.
    for (const QString& file : files) m_files.push_back(TextToWide(file));
}

HRESULT TAddClipsParams::GetFileCount(INT* count) {
    if (!count) return E_POINTER;
    *count = static_cast<INT>(m_files.size());
    return S_OK;
}

// The name still belongs to this object: the caller must not free it, and may use it only while
// the object lives. A bad index also sets the name to null.
HRESULT TAddClipsParams::GetFileName(INT index, LPCWSTR* name) {
    if (!name) return E_POINTER;
    if (index < 0 || static_cast<std::size_t>(index) >= m_files.size()) {
        *name = nullptr;
        return E_INVALIDARG;
    }
    *name = m_files[static_cast<std::size_t>(index)].c_str();
    return S_OK;
}

// The service handles the list from its end: after `handled` files the one just handled is
// entry count - 1 - handled.
HRESULT TAddClipsParams::OnProgress(INT handled) {
    if (!OnProgressEvent) return S_OK;
    const INT count = static_cast<INT>(m_files.size());
    // With 3 files, 0 handled gives entry 2, the last one, and 2 handled gives entry 0. When all 3
    // are handled the entry is -1 and the name is left empty.
    const INT entry = count - 1 - handled;
    const QString name = entry >= 0 && entry < count
                             ? WideToText(m_files[static_cast<std::size_t>(entry)].c_str())
                             : QString();
    OnProgressEvent(handled, count, name);
    return S_OK;
}

// Adds the refusals interface to those the base class answers for. A null `out` is left to the
// base as well.
HRESULT TAddClipsParams::QueryInterface(REFIID iid, void** out) {
    if (!out || !SameIid(iid, IID_IAddClipsRefusals))
        return TInterfacedObject::QueryInterface(iid, out);
    *out = static_cast<IAddClipsRefusals*>(this);
    // The caller receives a counted reference, as COM requires, and releases it itself.
    AddRef();
    return S_OK;
}

HRESULT TAddClipsParams::AddFailed(BSTR name) {
    // E_FAIL has no entry in kAddRefusalKeys, so such a file is listed by its path alone unless it
    // turns out to be a broken link.
    return AddRefused(name, E_FAIL);
}

HRESULT TAddClipsParams::AddRefused(BSTR name, HRESULT reason) {
    // The readers of m_refused take the same lock, so the service may report from another thread
    // while the list is being read.
    const std::lock_guard<std::mutex> hold(m_failedLock);
    m_refused.push_back({WideToText(name), reason});
    return S_OK;
}

HRESULT TAddClipsParams::GetCancelled(INT* cancelled) {
    if (!cancelled) return E_POINTER;
    *cancelled = m_cancelled ? 1 : 0;
    return S_OK;
}

QStringList TAddClipsParams::Files() const {
    QStringList files;
    for (const std::u16string& file : m_files) files << WideToText(file.c_str());
    return files;
}

QStringList TAddClipsParams::FailedFiles() const {
    const std::lock_guard<std::mutex> hold(m_failedLock);
    QStringList paths;
    for (const TRefusedFile& file : m_refused) paths << file.path;
    return paths;
}

QStringList TAddClipsParams::RefusedFileTexts() const {
    // The lock is held while the texts are made, disk checks included, so a refusal reported
    // meanwhile waits until the list is complete.
    const std::lock_guard<std::mutex> hold(m_failedLock);
    QStringList texts;
    for (const TRefusedFile& file : m_refused) texts << RefusedFileText(file.path, file.reason);
    return texts;
}

bool TAddClipsParams::Answers(REFIID iid) const {
    return SameIid(iid, IID_IAddClipsParams);
}

TKQProj::TKQProj() {
    // The first project creates the service and later ones share it. Nothing is reported if that
    // fails: the methods find no service and answer false or empty.
    if (!Bridge()) CreateKQServiceInstance(Bridge().Put());
}

TKQProj::~TKQProj() = default;

void TKQProj::SetModified() {
    m_modified = true;
    // Posted rather than sent, so the window reacts later from its message loop and not in the
    // middle of the edit that caused it.
    PostMessage(m_ownerWindow, WM_PROJECTCHANGED, 0, 0);
}

int TKQProj::GetClipCount() {
    INT count = 0;
    if (!ProjectBridge() || FAILED(ProjectBridge()->GetClipCount(&count))) return 0;
    return count;
}

bool TKQProj::IsEmpty() {
    return GetClipCount() == 0;
}

// The place before the closing clip, where new clips can go in. With 5 clips and the closing one
// last the answer is 4; without a closing clip it is 5, the end of the list.
int TKQProj::GetClosingIndex() {
    const int count = GetClipCount();
    for (int index = 0; index < count; ++index)
        if (GetClip(index)->GetGroupType() == GROUP_CLOSING) return index;
    return count;
}

// Never returns null: without a service or an item the wrapper is empty and its getters give their
// defaults. Each call builds a new wrapper, so a thumbnail or saved caption texts held by one are
// not seen in the next.
std::unique_ptr<TKQClip> TKQProj::GetClip(int index) {
    ComPtr<IKQClip> item;
    if (ProjectBridge()) ProjectBridge()->GetClip(item.Put(), index);
    return std::make_unique<TKQClip>(item.Get());
}

// Tells "done" from "changed": a success other than S_OK, such as S_FALSE, returns true but does
// not mark the project as modified.
bool TKQProj::MarkIfDone(HRESULT result) {
    if (FAILED(result)) return false;
    if (result == S_OK) SetModified();
    return true;
}

bool TKQProj::AddMediaFiles(IAddClipsParams* files, int index) {
    IHubrix* bridge = ProjectBridge();
    return bridge && MarkIfDone(bridge->AddMediaFiles(files, index));
}

bool TKQProj::InsertTextClip(int unused, int index) {
    IHubrix* bridge = ProjectBridge();
    return bridge && MarkIfDone(bridge->InsertTextClip(unused, index));
}

bool TKQProj::DeleteMarked() {
    IHubrix* bridge = ProjectBridge();
    return bridge && MarkIfDone(bridge->RemoveMarkedClips());
}

bool TKQProj::MoveMarked(int index) {
    IHubrix* bridge = ProjectBridge();
    return bridge && MarkIfDone(bridge->MoveMarkedClips(index));
}

bool TKQProj::OpenTemplate(TKQTemplateResource* theme) {
    return ApplyTemplate(theme, false);
}

bool TKQProj::ChangeTemplate(TKQTemplateResource* theme) {
    return ApplyTemplate(theme, true);
}

// Shared by OpenTemplate and ChangeTemplate, which differ only in the service call. A null theme
// is passed on as a null template.
bool TKQProj::ApplyTemplate(TKQTemplateResource* theme, bool change) {
    IHubrix* bridge = ProjectBridge();
    if (!bridge) return false;
    IKQTemplate* resource = theme ? theme->Template() : nullptr;
    const HRESULT result =
        change ? bridge->ChangeTemplate(resource) : bridge->OpenTemplate(resource);
    // Only S_OK means that the timeline was replaced. Another success returns true with the music
    // and the streams left as they are, and a failure returns false.
    if (result != S_OK) return SUCCEEDED(result);
    TimelineReplaced();
    SetModified();
    return true;
}

// Must follow whatever makes the service build a new timeline. The music wrapper belongs to the
// old one and is fetched again, and clearing m_streamsAttached tells that the new streams are not
// attached yet.
void TKQProj::TimelineReplaced() {
    RefreshBkAudio();
    m_hasTemplate = true;
    m_streamsAttached = false;
}

// Loads the project and records the outcome for the text methods. A failed load leaves m_path,
// m_untitled and the music wrapper as they were.
bool TKQProj::LoadFromFile(const QString& path) {
    IHubrix* bridge = ProjectBridge();
    const ComPtr<KQProj::TProjectEventListener> listener(new KQProj::TProjectEventListener);
    m_missingItems.clear();
    m_missingFiles.clear();
    // Filled in before the service is even checked, so that without one LoadRefusal still has a
    // path to name and falls to its general text.
    m_refusal = {E_FAIL, {}, path, S_OK, {}};
    m_leftOut = {};
    if (!bridge) return false;
    HRESULT result = E_FAIL;
    {
        // The inner block ends the registration before the listener's findings are read below.
        const ListenerRegistration registration(bridge, listener.Get());
        result = bridge->LoadProject(TextToWide(path).c_str());
    }
    if (FAILED(result)) {
        m_refusal.code = result;
        Bstr detail;
        bridge->GetLastRefusal(detail.Put());  // answers the refusal's code, given already
        m_refusal.detail = BstrToText(detail);
        Bstr file;
        m_refusal.themeFault = bridge->GetLastThemeFault(file.Put());
        m_refusal.faultFile = BstrToText(file);
        INT line = 0;
        // The line is asked for only when the project is damaged. Otherwise it stays 0, and
        // LoadRefusal uses the text without a line.
        if (result == HUBRIX_E_PROJECT_DAMAGED &&
            bridge->GetLastDamage(&line, nullptr, nullptr) == S_OK)
            m_refusal.damageLine = line;
        return false;
    }
    m_refusal = {};
    INT line = 0;
    INT items = 0;
    // S_OK after a successful load means that damaged parts were skipped. The last number is what
    // the file held: with 8 clips loaded and 2 left out it is 10.
    if (bridge->GetLastDamage(&line, &items, nullptr) == S_OK)
        m_leftOut = {true, line, items, GetClipCount() + items};
    m_missingItems = listener->Texts();
    m_missingFiles = listener->Files();
    m_path = path;
    m_untitled = false;
    TimelineReplaced();
    // What is open now differs from the file on disk, so the project counts as modified from the
    // start.
    if (!m_missingItems.isEmpty() || m_leftOut.found) SetModified();
    return true;
}

QStringList TKQProj::MissingItemTexts() const {
    QStringList texts;
    // The reasons are put into words on each call, and links are looked up on disk again each
    // time.
    for (const TMissingFile& file : m_missingFiles)
        texts << RefusedFileText(file.Path, file.Reason);
    return texts;
}

// Explains the last LoadFromFile, and is empty after a successful one. The service's code chooses
// the text, but a broken link at the path comes before it.
QString TKQProj::LoadRefusal() const {
    const auto text = [this](const char* key, const QString& second = QString()) {
        const QString format = Translate(QLatin1String(key));
        // A null second value means the text takes the path alone; an empty string that is not
        // null is still filled in.
        return second.isNull() ? Format(format, {m_refusal.path})
                               : Format(format, {m_refusal.path, second});
    };
    // A link that leads nowhere is named as such, whatever the reader found at its end.
    if (FAILED(m_refusal.code) && LinkProblem(m_refusal.path).cause != win::FileCause::None)
        return LostProjectText(m_refusal.path);
    switch (m_refusal.code) {
        case S_OK:
            return {};
        case HUBRIX_E_PROJECT_MISSING:
            return text("INF_ProjFileLost");
        case HUBRIX_E_PROJECT_FOLDER:
            return text("INF_ProjectIsFolder");
        case HUBRIX_E_PROJECT_NOT_A_FILE:
            return text("INF_ProjectNotAFile");
        case HUBRIX_E_PROJECT_UNREADABLE:
            return text("INF_ProjectUnreadable");
        case HUBRIX_E_PROJECT_TOO_LARGE:
            return text("INF_ProjectTooLarge",
                        QStringLiteral("%1 MiB").arg(HUBRIX_MAX_PROJECT_MIB));
        case HUBRIX_E_PROJECT_CUT_SHORT:
            return text("INF_ProjectCutShort");
        case HUBRIX_E_PROJECT_NOT_XML:
            return text("INF_ProjectNotXml");
        case HUBRIX_E_NOT_A_PROJECT:
            return text("INF_ProjectNotProject");
        case HUBRIX_E_THEME_MISSING:
            return text("INF_ProjectThemeMissing", m_refusal.detail);
        case HUBRIX_E_THEME_UNUSABLE:
            // Two theme faults name the file at fault and get it as a third value; the others
            // share one text that gives only the refusal's detail.
            if (const char* key = ThemeFileFaultKey(m_refusal.themeFault))
                return Format(Translate(QLatin1String(key)),
                              {m_refusal.path, m_refusal.detail, m_refusal.faultFile});
            return Format(Translate(QStringLiteral("INF_ProjectInvalid")), {m_refusal.detail});
        case HUBRIX_E_PROJECT_DAMAGED:
            // A line of 0 means that the service could not say where the damage is.
            if (m_refusal.damageLine > 0)
                return text("INF_ProjectDamagedAt", QString::number(m_refusal.damageLine));
            return text("INF_ProjectDamaged");
        case HUBRIX_E_CAPTION_TOO_LONG:
            return Format(
                Translate(QStringLiteral("INF_ProjectCaptionTooLong")),
                {m_refusal.path, QString::number(HUBRIX_MAX_CAPTION_TEXT), m_refusal.detail});
        default:
            // No cause the project service names (no service, out of memory): none is claimed.
            return text("INF_ProjectNotOpened");
    }
}

QString TKQProj::LeftOutText() const {
    if (!m_leftOut.found) return {};
    const QString line = QString::number(m_leftOut.line);
    // Damage without a lost item gets a text of its own, so the user is not told that 0 items are
    // missing.
    if (m_leftOut.items == 0)
        return Format(Translate(QStringLiteral("INF_ProjectPartLeftOut")), {m_path, line});
    return Format(
        Translate(QStringLiteral("INF_ProjectItemsLeftOut")),
        {m_path, line, QString::number(m_leftOut.items), QString::number(m_leftOut.held)});
}

void ShowWhatTheLoadLeftOut(HWND owner, const TKQProj& project) {
    // The damage warning comes first and the list of lost source files second; a load can cause
    // both.
    if (const QString leftOut = project.LeftOutText(); !leftOut.isEmpty())
        ShowAppMessageBox(owner, leftOut, MB_ICONWARNING);
    if (!project.MissingItems().isEmpty())
        ShowErrorList(project.MissingItemTexts(), QStringLiteral("INF_SourceLost"));
}

QString TKQProj::InputFileAt(const QString& output) {
    IHubrix* bridge = ProjectBridge();
    if (!bridge) return {};
    // An untitled project has no file of its own to protect, so an empty path is passed instead of
    // m_path.
    const std::u16string project = m_untitled ? std::u16string() : TextToWide(m_path);
    Bstr file;
    // Only S_OK means that the output would hit a file the project reads; other answers, successes
    // included, give an empty string.
    if (bridge->FindInputFile(project.c_str(), TextToWide(output).c_str(), file.Put()) != S_OK)
        return {};
    return BstrToText(file);
}

// The path and the result are kept before the check, so SaveRefusal can name the file that was
// tried. On failure m_path and the modified mark stay, and the project still counts as unsaved.
bool TKQProj::SaveToFile(const QString& path) {
    IHubrix* bridge = ProjectBridge();
    m_savePath = path;
    m_saveResult = bridge ? bridge->SaveProject(TextToWide(path).c_str()) : E_FAIL;
    if (FAILED(m_saveResult)) return false;
    m_path = path;
    m_untitled = false;
    m_modified = false;
    // Comes last because the project file is already written by then: a thumbnail that fails does
    // not turn the save into a failure.
    SaveThumbnail(path);
    return true;
}

QString TKQProj::SaveRefusal() const {
    if (SUCCEEDED(m_saveResult)) return {};
    const QString text = Format(Translate(QStringLiteral("INF_ProjectNotSaved")), {m_savePath});
    // The cause is read from the disk now, so it should be asked for soon after the save, before
    // things at the path change.
    const QString cause = SaveCauseText(m_savePath, m_saveResult);
    return cause.isEmpty() ? text : text + u' ' + cause;
}

// Writes a picture of the first photo or video clip beside the project. Clips of other types, and
// those without an engine clip, are passed over.
void TKQProj::SaveThumbnail(const QString& path) {
    const std::string target = QFile::encodeName(ProjectThumbnailPath(path)).toStdString();
    for (int i = 0; i < GetClipCount(); ++i) {
        const std::unique_ptr<TKQClip> clip = GetClip(i);
        const INT type = clip->GetMediaType();
        if (!clip->EngineClip() || (type != CLIP_PICTURE && type != CLIP_VIDEO)) continue;
        // A copy draws its own picture: the storyboard's worker may be reading the picture the
        // item itself drew last.
        ComPtr<IClip> copy;
        const QImage picture = SUCCEEDED(clip->EngineClip()->Clone(copy.Put())) && copy
                                   ? CopyClipThumbnail(copy.Get())
                                   : QImage();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // If that first clip cannot be drawn, later ones are not tried; the loop ends and the
        // thumbnail file is removed. The picture is converted to drop its alpha channel before it
        // is stored as BMP.
        if (picture.isNull() || !picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP"))
            break;
        // A write error goes to the trace only, as the user's project is saved already.
        if (const int error = win::ReplaceFileContents(
                target, std::string_view(bytes.constData(), std::size_t(bytes.size()))))
            WriteTrace(u"[KQProj] the project's thumbnail was not written: error %d", error);
        return;
    }
    // Without a picture of its own the project shows none, not an earlier one.
    std::remove(target.c_str());
}

void TKQProj::RefreshBkAudio() {
    // Dropped first, so that without a service or music no wrapper of the former timeline remains.
    m_bkAudio.reset();
    ComPtr<IKQBkAudioClip> music;
    IHubrix* bridge = ProjectBridge();
    if (bridge && SUCCEEDED(bridge->GetBkAudioClip(music.Put())) && music)
        m_bkAudio = std::make_unique<TBkAudioClip>(this, music.Get());
}

// Asks the service each time rather than keeping the theme, so the name and the GUID follow a
// change of template.
ComPtr<IKQTemplate> TKQProj::CurrentTemplate() {
    ComPtr<IKQTemplate> theme;
    IHubrix* bridge = ProjectBridge();
    if (!bridge || FAILED(bridge->GetTemplate(theme.Put()))) theme.Reset();
    return theme;
}

QString TKQProj::GetTemplateGuid() {
    const ComPtr<IKQTemplate> theme = CurrentTemplate();
    if (!theme) return {};
    return TextOfCall([&](BSTR* text) { return theme->GetGuid(text); });
}

QString TKQProj::GetTemplateName() {
    const ComPtr<IKQTemplate> theme = CurrentTemplate();
    if (!theme) return {};
    return TextOfCall([&](BSTR* text) { return theme->GetName(text); });
}

ComPtr<ITimeline> TKQProj::GetTimeline() {
    return TimelineOf(ProjectBridge());
}

// Empty when there is no timeline, so the caller must check the stream before using it.
ComPtr<IMediaStream> TKQProj::GetVideoStream() {
    ComPtr<IMediaStream> stream;
    if (const ComPtr<ITimeline> timeline = TimelineOf(ProjectBridge()))
        timeline->GetVideoStream(stream.Put());
    return stream;
}

ComPtr<IMediaStream> TKQProj::GetAudioStream() {
    ComPtr<IMediaStream> stream;
    if (const ComPtr<ITimeline> timeline = TimelineOf(ProjectBridge()))
        timeline->GetAudioStream(stream.Put());
    return stream;
}

// The format goes straight to the current timeline and is not kept here: without a timeline the
// call has no effect and is not repeated later.
void TKQProj::SetVideoSettings(INT mode, INT width, INT height) {
    if (const ComPtr<ITimeline> timeline = TimelineOf(ProjectBridge()))
        timeline->SetOutputFormat(mode, width, height);
}

void TKQProj::SetDefaultVideoSettings() {
    // 640 by 360 is a 16:9 picture, the same shape as the engine's 160 x 90 thumbnails.
    SetVideoSettings(1, 640, 360);
}
