/*
 * Reads a theme folder up front and answers later queries from memory. Construction and
 * ResetAndReload both go through Reload, which prepares the timeline, judges the folder and then
 * fills the description that the text and number getters copy out. The thumbnail object is made in
 * the same pass, while the preview video waits for the first CreateMediaStream call. Load can also
 * replace the description and directory from a caller's XML.
 */
#include "KQTemplateResObj.h"

#include <new>

#include "PreviewVideo.h"
#include "TemplateIni.h"
#include "TemplateValidity.h"
#include "TimelineFixup.h"
#include "base/com/Trace.h"
#include "base/picture/ThumbnailObj.h"
#include "base/resource/ResourceLibSettings.h"
#include "base/xml/XmlHandle.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

HRESULT HandOutText(const std::u16string& text, BSTR* out) {
    if (!out) return E_FAIL;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

KQTemplateResObj::KQTemplateResObj(const std::u16string& directory) : m_directory(directory) {
    // A failed read needs no handling here: it leaves the GUID empty, which the manager's
    // ReadTemplate takes as no template.
    Reload();
}

void KQTemplateResObj::DropPictures() {
    m_thumbnail.Reset();
    std::lock_guard lock(m_previewLock);
    m_preview.Reset();
}

void KQTemplateResObj::ResetAndReload(const std::u16string& directory) {
    // ReadTemplateIni leaves the fields alone when it cannot fill them, so without this reset the
    // old folder's GUID and texts would live on under the new directory.
    m_about = TemplateIniFields{};
    m_directory = directory;
    // Reload looks for the thumbnail again but never for the preview, so the old folder's video
    // has to be dropped here.
    DropPictures();
    m_valid = false;
    Reload();
}

// With the directory "/themes/Simple", the name "Video.wmv" gives "/themes/Simple/Video.wmv"; a
// directory that ended in a separator would give a double one.
std::u16string KQTemplateResObj::FilePath(const char16_t* name) const {
    return m_directory + u"/" + name;
}

HRESULT KQTemplateResObj::Reload() {
    return win::GuardedCall([&] {
        const std::u16string timeline = FilePath(u"Template.xml");
        // Preparing comes before the check below, so the verdict is on the timeline as preparation
        // left it. A failed write is only traced, and the folder is still judged.
        if (IsReadableFile(timeline) &&
            PrepareTimeline(timeline, m_directory) == FixupResult::WriteFailed)
            TRACE_LINE(u"Template.xml of %s could not be prepared: the folder is not writable",
                       m_directory.c_str());
        m_valid = SUCCEEDED(CheckTemplateFiles(m_directory));
        // The verdict is already renewed at this point, so an unreadable description gives E_FAIL
        // with a fresh m_valid but the previous thumbnail.
        if (!ReadDescription()) return E_FAIL;
        FindThumbnail();
        return S_OK;
    });
}

bool KQTemplateResObj::ReadDescription() {
    CXmlHandle description;
    return description.LoadFile(FilePath(u"Template.ini").c_str()) &&
           ReadTemplateIni(description, m_about);
}

void KQTemplateResObj::FindThumbnail() {
    m_thumbnail.Reset();
    const std::u16string path = FilePath(u"Thumbnail.jpg");
    if (!IsReadableFile(path)) return;
    m_thumbnail = ComPtr<IThumbnail>(new (std::nothrow) CThumbnailObj(160, 120));
    if (m_thumbnail) m_thumbnail->SetPath(path.c_str());
}

// The caller holds m_previewLock. If the file is missing or cannot be opened, m_preview stays
// empty and the next play looks again.
void KQTemplateResObj::FindPreview() {
    const std::u16string path = FilePath(u"Video.wmv");
    if (IsReadableFile(path)) m_preview = OpenPreviewVideo(path);
}

HRESULT KQTemplateResObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    // IKQTemplate and ISerialize are separate bases at different addresses, so each cast must pick
    // the base whose slots the caller will use.
    return AnswerQueryInterface(iid, out,
                                {{IID_IKQTemplate, static_cast<IKQTemplate*>(this)},
                                 {IID_IMoxResource, static_cast<IKQTemplate*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)}},
                                E_FAIL);
}

HRESULT KQTemplateResObj::SetName(LPCWSTR) {
    return E_FAIL;
}

HRESULT KQTemplateResObj::GetName(BSTR* name) {
    return HandOutText(m_about.alias, name);
}

HRESULT KQTemplateResObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESTYPE_TEMPLATE;
    return S_OK;
}

HRESULT KQTemplateResObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail || !m_thumbnail) return E_FAIL;
    return m_thumbnail.CopyTo(thumbnail);
}

HRESULT KQTemplateResObj::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    ComPtr<IMoxResource> preview;
    {
        std::lock_guard lock(m_previewLock);
        if (!m_preview) FindPreview();
        // The local reference keeps the video alive if DropPictures releases the member meanwhile,
        // so the stream can be created below without holding the lock.
        preview = m_preview;
    }
    if (!preview) return E_FAIL;
    return preview->CreateMediaStream(out, audio);
}

HRESULT KQTemplateResObj::GetGuid(BSTR* guid) {
    return HandOutText(m_about.guid, guid);
}

HRESULT KQTemplateResObj::GetDirectory(BSTR* directory) {
    if (m_directory.empty()) return E_FAIL;
    return HandOutText(m_directory, directory);
}

HRESULT KQTemplateResObj::GetTemplateInfo(TemplateInfo* info) {
    if (!info) return E_FAIL;
    *info = TemplateInfo{m_about.version, m_about.type, m_about.other};
    return S_OK;
}

HRESULT KQTemplateResObj::GetDescription(BSTR* description) {
    return HandOutText(m_about.description, description);
}

HRESULT KQTemplateResObj::IsValid(BYTE* valid) {
    if (!valid) return E_FAIL;
    *valid = m_valid ? 1 : 0;
    return S_OK;
}

HRESULT KQTemplateResObj::SaveToFile(LPCWSTR) {
    return S_OK;
}
HRESULT KQTemplateResObj::LoadFromFile(LPCWSTR) {
    return S_OK;
}
HRESULT KQTemplateResObj::Reserved7(void*) {
    return S_OK;
}
HRESULT KQTemplateResObj::Reserved8(void*) {
    return S_OK;
}

HRESULT KQTemplateResObj::Save(void* target, INT) {
    auto* handle = static_cast<CXmlHandle*>(target);
    if (!handle) return E_FAIL;
    return win::GuardedCall([&] {
        handle->SetElementDataByName(kAliasElement, m_about.alias.c_str());
        handle->SetElementDataByName(u"GUID", m_about.guid.c_str());
        handle->SetElementDataByName(u"Description", m_about.description.c_str());
        handle->SetElementDataByName(u"Directory", m_directory.c_str());
        return S_OK;
    });
}

// The category caption, the verdict and the pictures are not touched here: they still come from
// the last folder read.
HRESULT KQTemplateResObj::Load(void* source, INT) {
    auto* handle = static_cast<CXmlHandle*>(source);
    if (!handle) return E_FAIL;
    return win::GuardedCall([&] {
        m_about.alias = handle->GetElementDataByName(kAliasElement);
        m_about.guid = handle->GetElementDataByName(u"GUID");
        m_about.description = handle->GetElementDataByName(u"Description");
        m_directory = handle->GetElementDataByName(u"Directory");
        m_about.version = ParseSettingsNumber(handle->GetElementDataByName(u"Version"));
        m_about.type = ParseSettingsNumber(handle->GetElementDataByName(u"Type"));
        m_about.other = ParseSettingsNumber(handle->GetElementDataByName(u"Other"));
        return S_OK;
    });
}
