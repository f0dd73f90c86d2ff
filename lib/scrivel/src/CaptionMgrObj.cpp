/*
 * Runs one caption manager: it loads the effect plug-ins and the template files of a folder, lists
 * the templates and keeps the user's own ones in an XML file. Initialize fills the list, with the
 * shipped file read before the user file. Saving and removing both go through RewriteUserFile,
 * which edits the document in memory and writes it as the last step. The list changes only after
 * that write has succeeded, so a failed write neither adds nor drops a template. Effects go to the
 * table shared by the process, while templates and plug-in handles belong to this manager.
 */
#include "CaptionMgrObj.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "CaptionLibrary.h"
#include "CaptionResourceObj.h"
#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/codepage.h"

namespace {

constexpr std::size_t kMaxPluginPath = 1023;
constexpr std::string_view kPluginSuffix = ".so";

// The folder's entry names in byte order; false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return false;
    for (const auto& entry : listing) names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting fixes the load order, and with it which plug-in wins
    // when two offer an effect of the same name, since the lookup takes the first record.
    std::sort(names.begin(), names.end());
    return true;
}

bool IsPluginName(const std::string& name) {
    // The name must be longer than the suffix, so a file called just ".so" is no plug-in.
    return name != "." && name != ".." && name.size() > kPluginSuffix.size() &&
           name.ends_with(kPluginSuffix);
}

// Starts from a null string on each call, because GetGUID treats its argument as in/out and would
// release what it held. A failure gives empty text.
std::u16string GuidOf(ICaptionResource* resource) {
    Bstr guid;
    if (FAILED(resource->GetGUID(guid.Put()))) return {};
    return guid.Text();
}

// The template's CaptionResource text, or empty.
std::u16string TemplateText(ICaptionResource* resource) {
    ComPtr<ISerialize> serialize;
    Bstr text;
    if (FAILED(resource->QueryInterface(IID_ISerialize, serialize.PutVoid()))) return {};
    // The result is not looked at; a text still null afterwards stands for failure.
    serialize->Save(text.Put(), 0);
    return text ? text.Text() : std::u16string();
}

// Removes the array's CaptionResource entries with that GUID; the number of entries seen.
int RemoveEntries(CXmlHandle& xml, const std::u16string& guid) {
    int seen = 0;
    for (bool found = xml.FindElement(u"CaptionResource"); found;
         found = xml.FindNextElement(u"CaptionResource")) {
        // Counts every entry, matching or not, so 0 tells the caller that the array had none.
        ++seen;
        if (!xml.EnterElement()) break;
        const bool matches = xml.GetElementDataByName(u"GUID") == guid;
        // The GUID is read from inside the entry; the position must be back on the entry itself
        // before it can be removed.
        xml.LeaveElement();
        if (matches) xml.RemoveElement();
    }
    return seen;
}

std::u16string TrimFolder(std::u16string folder) {
    while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    return folder;
}

}  // namespace

HRESULT CCaptionMgrObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IScrivel, static_cast<IScrivel*>(this)},
                                 {IID_IMoxResourceMgr, static_cast<IMoxResourceMgr*>(this)}});
}

HRESULT CCaptionMgrObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_POINTER;
    const std::u16string root = TrimFolder(folder);
    m_shippedFile = root + u"/CaptionResource.xml";
    m_userFile = root + u"/CustomerTemplate.xml";
    // The order matters. Folders and effects must be in place before templates are read, because
    // items name their effects and backgrounds, and the sizes from the settings are handed to each
    // template as it is made. A missing folder, settings file or template file does not fail the
    // call; it only leaves less loaded.
    CCaptionLibrary::SetCaptionFolder(root);
    LoadPlugins(root);
    InitThumbInfo(root);
    ReadTemplateFile(m_shippedFile);
    ReadTemplateFile(m_userFile);
    TRACE_LINE(u"CaptionMgr Load %d Caption effect plugins!", static_cast<INT>(m_plugins.size()));
    TRACE_LINE(u"CaptionMgr Load %d Caption effects!", CCaptionLibrary::EffectCount());
    TRACE_LINE(u"CaptionMgr Load %d Caption Template!", static_cast<INT>(m_templates.size()));
    return S_OK;
}

void CCaptionMgrObj::LoadPlugins(const std::u16string& folder) {
    std::string bytes;
    std::vector<std::string> names;
    if (!win::EncodeUtf8(folder, bytes) || !ListFolder(bytes, names)) {
        TRACE_LINE(
            u"Caption directory does not exist, Caption manager can not do any caption "
            u"effect!");
        return;
    }
    // A plug-in that does not load is traced and passed over, and the loop goes on with the next.
    for (const std::string& name : names)
        if (IsPluginName(name)) LoadCapsDll(bytes + "/" + name);
}

void CCaptionMgrObj::LoadCapsDll(const std::string& path) {
    auto plugin = std::make_unique<CCaptionPlugin>();
    // The length is tested first, so a path over the limit is never opened and the trace below
    // gives its own reason instead of the plug-in's error.
    if (path.size() > kMaxPluginPath || !plugin->Open(path)) {
        std::u16string reason;
        win::DecodeUtf8(path.size() > kMaxPluginPath ? "path too long" : plugin->Error(), reason);
        TRACE_LINE(u"CaptionMgr LoadDLL Failed! %s", reason.c_str());
        TRACE_LINE(u"CaptionMgr Load Caption DLL Failed! Maybe DLL Path Wrong!");
        return;
    }
    // The table takes copies of the records; the plug-in object is kept so that its handle stays
    // open until Clear.
    CCaptionLibrary::AppendEffects(plugin->Records());
    m_plugins.push_back(std::move(plugin));
}

void CCaptionMgrObj::InitThumbInfo(const std::u16string& folder) {
    CResourceLibSettings settings;
    if (!settings.Load(
            CResourceLibSettings::SettingsFilePath(folder, SettingsLocation::BesideFolder))) {
        TRACE_LINE(kSettingsNotLoadedMessage);
        return;
    }
    // Without a settings file or a caption section the four sizes keep the values they had.
    if (!settings.SelectByType(RESMGR_CAPTIONS, u"Settings", false)) return;
    m_thumbWidth = settings.GetNumber(u"ThumbWidth");
    m_thumbHeight = settings.GetNumber(u"ThumbHeight");
    m_streamWidth = settings.GetNumber(u"ResStreamWidth");
    m_streamHeight = settings.GetNumber(u"ResStreamHeight");
}

void CCaptionMgrObj::ReadTemplateFile(const std::u16string& path) {
    CXmlHandle xml;
    // Walks down MoxCaption and CaptionArray. A file that is absent, damaged or shaped differently
    // adds nothing.
    if (!xml.LoadFile(path.c_str()) || !xml.IsWellFormed() || !xml.FindElement(u"MoxCaption") ||
        !xml.EnterElement() || !xml.FindElement(u"CaptionArray") || !xml.EnterElement())
        return;
    for (bool found = xml.FindElement(u"CaptionResource"); found;
         found = xml.FindNextElement(u"CaptionResource")) {
        auto* resource = new (std::nothrow) CCaptionResourceObj(m_thumbWidth, m_thumbHeight);
        if (!resource) return;
        // Owns the new object, so the returns below free it unless AddResource has put it on the
        // list.
        ComPtr<ICaptionResource> holder(static_cast<ICaptionResource*>(resource));
        // The first entry that fails to load or repeats a listed GUID ends the reading of this
        // file. If the third of five fails, the first two stay listed and the last two are not
        // tried.
        if (FAILED(resource->LoadText(xml.GetSubDocument()))) return;
        resource->SetSize(m_streamWidth, m_streamHeight);
        if (FAILED(AddResource(holder.Get()))) return;
    }
}

HRESULT CCaptionMgrObj::Clear() {
    CCaptionLibrary::ClearEffects();
    m_templates.clear();
    // The handles go; the modules stay mapped, since records copied from them may still be used.
    m_plugins.clear();
    return S_OK;
}

HRESULT CCaptionMgrObj::GetCount(INT* count) {
    if (!count) return E_INVALIDARG;
    *count = static_cast<INT>(m_templates.size());
    return S_OK;
}

HRESULT CCaptionMgrObj::GetResource(INT index, IMoxResource** resource) {
    if (!resource || index < 0 || static_cast<std::size_t>(index) >= m_templates.size())
        return E_INVALIDARG;
    if (!m_templates[index]) return E_FAIL;
    // QueryInterface adds the reference that the caller then has to release.
    return m_templates[index]->QueryInterface(IID_IMoxResource, reinterpret_cast<void**>(resource));
}

HRESULT CCaptionMgrObj::GetType(INT* type) {
    if (!type) return E_INVALIDARG;
    *type = RESMGR_CAPTIONS;
    return S_OK;
}

HRESULT CCaptionMgrObj::GetEffectCount(INT* count) {
    if (!count) return E_INVALIDARG;
    *count = CCaptionLibrary::EffectCount();
    return S_OK;
}

HRESULT CCaptionMgrObj::GetEffectInfo(INT index, CaptionEffectInfo* info) {
    if (!info) return E_INVALIDARG;
    return CCaptionLibrary::GetEffect(index, *info) ? S_OK : E_INVALIDARG;
}

HRESULT CCaptionMgrObj::AddResource(ICaptionResource* resource) {
    if (!resource) return E_INVALIDARG;
    const std::u16string guid = GuidOf(resource);
    for (const ComPtr<ICaptionResource>& listed : m_templates) {
        // GUIDs are compared as text, so upper and lower case count as different.
        if (GuidOf(listed.Get()) != guid) continue;
        TRACE_LINE(u"Resource already in the caption resource array!");
        return E_FAIL;
    }
    m_templates.emplace_back(resource);
    return S_OK;
}

HRESULT CCaptionMgrObj::RemoveUserTemplate(ICaptionResource* resource) {
    if (!resource) return E_INVALIDARG;
    INT user = 0;
    if (FAILED(resource->IsUserTemplate(&user)) || !user) return E_FAIL;
    const std::u16string guid = GuidOf(resource);
    // The file comes first: if it cannot be rewritten, the thumbnail and the list are still
    // untouched.
    if (!RewriteUserFile(guid, nullptr, false)) return E_FAIL;
    const std::u16string thumbnail = CCaptionLibrary::ThumbnailFile(guid);
    std::string bytes;
    // A GUID of the wrong shape gives an empty path, which counts as unreadable, so nothing is
    // deleted for it.
    if (CCaptionLibrary::FileReadable(thumbnail) && win::EncodeUtf8(thumbnail, bytes))
        unlink(bytes.c_str());
    const auto found =
        std::find_if(m_templates.begin(), m_templates.end(),
                     [&](const auto& listed) { return GuidOf(listed.Get()) == guid; });
    if (found == m_templates.end()) return E_FAIL;
    m_templates.erase(found);
    return S_OK;
}

HRESULT CCaptionMgrObj::SaveUserTemplate(ICaptionResource* resource, LPCWSTR name, INT asNew) {
    if (!resource || !name) return E_INVALIDARG;
    return asNew ? SaveAsNew(resource, name) : SaveInPlace(resource, name);
}

HRESULT CCaptionMgrObj::SaveAsNew(ICaptionResource* resource, LPCWSTR name) {
    // Name and GUID are changed on a clone, so the given template keeps its own. The clone is
    // released on each early return.
    ComPtr<ICaptionResource> copy;
    HRESULT result = resource->Clone(copy.Put());
    if (FAILED(result)) return result;
    result = copy->SetName(name);
    if (FAILED(result)) return result;
    // MakeUserCopy is not part of the interface, so the concrete object is needed; null means that
    // the clone is not of this class.
    CCaptionResourceObj* own = CCaptionResourceObj::FromInterface(copy.Get());
    if (!own) return E_FAIL;
    GUID guid;
    own->MakeUserCopy(GuidToString(*NewGuid(&guid)));
    // The empty GUID means that no entry is removed and the clone's text is only added.
    if (!RewriteUserFile(u"", copy.Get(), true)) return E_FAIL;
    m_templates.push_back(copy);
    return S_OK;
}

HRESULT CCaptionMgrObj::SaveInPlace(ICaptionResource* resource, LPCWSTR name) {
    INT user = 0;
    if (FAILED(resource->IsUserTemplate(&user)) || !user) return E_FAIL;
    // The new name must be set before the rewrite, because the entry is produced from the resource
    // itself.
    const HRESULT result = resource->SetName(name);
    if (FAILED(result)) return result;
    // Passing both the GUID and the resource drops the old entry and adds the new text in a single
    // write.
    return RewriteUserFile(GuidOf(resource), resource, true) ? S_OK : E_FAIL;
}

bool CCaptionMgrObj::OpenUserFile(CXmlHandle& xml, bool createMissing) {
    if (xml.LoadFile(m_userFile.c_str())) {
        // On success the position is inside CaptionArray, where the callers look for entries and
        // add them. A file that loads but lacks this structure is refused, not replaced.
        return xml.IsWellFormed() && xml.FindElement(u"MoxCaption") && xml.EnterElement() &&
               xml.FindElement(u"CaptionArray") && xml.EnterElement();
    }
    // A file that can be read and still did not load must not be overwritten by a fresh document,
    // so a new one is started only when none is readable and the caller allows it.
    if (!createMissing || CCaptionLibrary::FileReadable(m_userFile)) {
        TRACE_LINE(u"Load User XML file failed!");
        return false;
    }
    xml.NewDocument();
    return xml.Doc().AddElement(u"MoxCaption", nullptr) && xml.EnterElement() &&
           xml.Doc().AddElement(u"CaptionArray", nullptr) && xml.EnterElement();
}

// Serves three cases: a GUID alone removes, a template alone adds, and both together replace. Each
// return before SaveFile leaves the file on disk as it was.
bool CCaptionMgrObj::RewriteUserFile(const std::u16string& removeGuid, ICaptionResource* append,
                                     bool createMissing) {
    CXmlHandle xml;
    if (!OpenUserFile(xml, createMissing)) return false;
    const int seen = removeGuid.empty() ? 0 : RemoveEntries(xml, removeGuid);
    // A pure removal from an array without entries fails instead of writing the same file again.
    if (!append && seen == 0) return false;
    if (append) {
        const std::u16string text = TemplateText(append);
        // The removal loop has moved the position along the entries, so it is reset before the new
        // one is added.
        xml.ResetLevel();
        if (text.empty() || !xml.AddSubDocument(text.c_str())) return false;
    }
    return xml.SaveFile(m_userFile.c_str());
}
