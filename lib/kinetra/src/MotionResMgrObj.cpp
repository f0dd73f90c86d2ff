/*
 * Keeps the motions of one root in two parallel vectors, motion objects and their names, and keeps
 * files and index in line with them. Initialize must come first, since it sets the folders that
 * the other operations build paths from; it then reads the Template list and after it the Custom
 * list. From there a motion's position decides its folder: indexes below m_templateCount are
 * Template motions, the rest the user's. Handing a motion out reads its file again, while adding
 * and removing user motions change the folder, the index and both vectors.
 */
#include "MotionResMgrObj.h"

#include <cstdio>

#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/codepage.h"
#include "win/guard.h"
#include "win/wideformat.h"

namespace {

// Thumbnail sizes the settings file may set; others keep the size in force.
constexpr INT kMaxThumbSide = 2048;

// Zero and negative sizes fail here as well as sizes above the limit.
bool IsSaneThumbSide(INT side) {
    return side >= 1 && side <= kMaxThumbSide;
}

std::u16string Text(const WCHAR* field) {
    return std::u16string(field);
}

}  // namespace

HRESULT CMotionResMgrObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    // Both interfaces are answered with the same IMotionResMgr pointer.
    return AnswerQueryInterface(iid, out,
                                {{IID_IMotionResMgr, static_cast<IMotionResMgr*>(this)},
                                 {IID_IMoxResourceMgr, static_cast<IMotionResMgr*>(this)}});
}

HRESULT CMotionResMgrObj::Initialize(LPCWSTR folder) {
    if (!folder) return E_FAIL;
    return win::GuardedCall([&] {
        Clear();
        // Counted afresh: a count left from an earlier root would send user motions to the
        // Template folder.
        m_templateCount = 0;
        m_root = folder;
        m_templateFolder = m_root + u"/Template/";
        m_customFolder = m_root + u"/Custom/";
        // Comes before the index is read, because each motion object takes the thumbnail size when
        // it is constructed.
        InitThumbInfo();
        CXmlHandle xml;
        // An index that cannot be loaded is no error: the manager is then empty and the answer is
        // still S_OK.
        if (xml.LoadFile(IndexPath().c_str()) && xml.FindElement(u"MotionMgr") &&
            xml.EnterElement()) {
            // A missing Template list ends the reading: the Custom list is not read either.
            if (ReadIndexList(xml, u"Template", m_templateFolder)) {
                // Counts the motions that loaded, not the elements listed. With 12 Template
                // elements of which 2 are refused the count is 10, and index 10 is the first user
                // motion.
                m_templateCount = static_cast<INT>(m_motions.size());
                ReadIndexList(xml, u"Custom", m_customFolder);
            }
        }
        TRACE_LINE(u"Succeeded Load Motion Resource Count: %d", static_cast<INT>(m_motions.size()));
        return S_OK;
    });
}

void CMotionResMgrObj::InitThumbInfo() {
    CResourceLibSettings settings;
    if (!settings.Load(
            CResourceLibSettings::SettingsFilePath(m_root, SettingsLocation::BesideFolder))) {
        TRACE_LINE(kSettingsNotLoadedMessage);
        return;
    }
    if (!settings.SelectByName(u"MoxMotionResourceMgr")) return;
    const INT width = settings.GetNumber(u"ThumbWidth");
    const INT height = settings.GetNumber(u"ThumbHeight");
    // The two sizes are taken together or not at all: a width of 160 with a height of 0 changes
    // neither.
    if (IsSaneThumbSide(width) && IsSaneThumbSide(height)) {
        m_thumbWidth = width;
        m_thumbHeight = height;
    }
}

bool CMotionResMgrObj::ReadIndexList(CXmlHandle& xml, LPCWSTR list, const std::u16string& folder) {
    if (!xml.FindElement(list) || !xml.EnterElement()) return false;
    while (xml.FindNextElement(u"Element")) {
        xml.EnterElement();
        const std::u16string fileName = xml.GetElementDataByName(u"MotionGUID");
        if (!fileName.empty()) {
            if (IsMotionFileName(fileName))
                LoadMotionResource(folder + fileName, xml.GetElementDataByName(kAliasElement));
            else
                TRACE_LINE(u"Refused motion file name: %s", fileName.c_str());
        }
        xml.LeaveElement();
    }
    // Back to the root's level, where Initialize looks for the next list.
    xml.LeaveElement();
    return true;
}

void CMotionResMgrObj::LoadMotionResource(const std::u16string& path,
                                          const std::u16string& indexAlias) {
    const ComPtr<CMotionResourceObj> motion(new CMotionResourceObj(m_thumbWidth, m_thumbHeight));
    // A motion that fails here or below is left out of both vectors, and the reading goes on with
    // the next element.
    if (!motion->LoadMotionFile(path)) {
        TRACE_LINE(u"Load MotionResource failed: %s", path.c_str());
        return;
    }
    // The motion's GUID names its file from now on (reloads, deletion): only a GUID text may.
    if (!IsMotionGuidText(motion->Guid())) {
        TRACE_LINE(u"Refused motion GUID: %s", motion->Guid().c_str());
        return;
    }
    // The index's alias wins over the file's; an index entry without one renames nothing.
    const MotionIndexEntry indexed(0, indexAlias, u"");
    // The entry's field has cut the alias to 39 units, so it is the cut text that is compared and
    // set.
    const std::u16string alias = Text(indexed.alias);
    // SetName rewrites the motion file and the index, so it is called only when the two aliases
    // differ. A motion whose renaming fails is not listed.
    if (!alias.empty() && alias != motion->Alias() && FAILED(motion->SetName(alias.c_str())))
        return;
    // The type is stored as 0 for both lists; what tells them apart later is the position, through
    // FolderOf.
    m_entries.emplace_back(0, motion->Alias(), motion->Guid());
    m_motions.push_back(motion);
}

HRESULT CMotionResMgrObj::Clear() {
    m_motions.clear();
    m_entries.clear();
    return S_OK;
}

HRESULT CMotionResMgrObj::GetCount(INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(m_entries.size());
    return S_OK;
}

std::u16string CMotionResMgrObj::FolderOf(std::size_t index) const {
    // With 10 Template motions, index 9 gives the Template folder and index 10 the Custom folder.
    // The order of the vectors must therefore never mix the two kinds.
    return index < static_cast<std::size_t>(m_templateCount) ? m_templateFolder : m_customFolder;
}

std::u16string CMotionResMgrObj::IndexPath() const {
    return m_root + u"/" + kMotionIndexName;
}

// The motion manager's documented answer, which callers rely on: E_FAIL for a null out-pointer
// or an index outside 0..count-1, with the out-pointer untouched; E_FAIL too when the motion's
// file cannot be read again.
HRESULT CMotionResMgrObj::GetResource(INT index, IMoxResource** resource) {
    if (!resource || index < 0 || index >= static_cast<INT>(m_entries.size())) return E_FAIL;
    return win::GuardedCall([&] {
        const std::size_t at = static_cast<std::size_t>(index);
        const std::u16string path = FolderOf(at) + Text(m_entries[at].guid) + kMotionFileExtension;
        // The same object is handed out each time, so reading its file again also replaces edits
        // that an earlier caller made to it and did not save. For a motion just added by
        // AddCustomMotion this is the first read.
        if (!m_motions[at]->LoadMotionFile(path)) return E_FAIL;
        return m_motions[at]->QueryInterface(IID_IMoxResource, reinterpret_cast<void**>(resource));
    });
}

HRESULT CMotionResMgrObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESMGR_MOTIONS;
    return S_OK;
}

std::u16string CMotionResMgrObj::NewCustomAlias() const {
    const std::size_t first = static_cast<std::size_t>(m_templateCount);
    // The entries can be fewer than m_templateCount, since Clear empties them without resetting
    // it; the test keeps the unsigned subtraction from wrapping round.
    const std::size_t userCount = m_entries.size() > first ? m_entries.size() - first : 0;
    auto taken = [&](const std::u16string& alias) {
        for (std::size_t i = first; i < m_entries.size(); ++i)
            if (Text(m_entries[i].alias) == alias) return true;
        return false;
    };
    auto candidate = [](std::size_t k) {
        char16_t text[32];
        FormatWideString(text, sizeof text / sizeof text[0], u"Custom_%d", static_cast<INT>(k));
        return std::u16string(text);
    };
    // With user motions named "Custom_0", "Custom_2" and "Holiday", k = 0 is taken and k = 1 is
    // free, so the result is "Custom_1". If all userCount names tried are taken, they use up every
    // user motion, so "Custom_" with userCount itself must be free.
    for (std::size_t k = 0; k < userCount; ++k)
        if (!taken(candidate(k))) return candidate(k);
    return candidate(userCount);
}

HRESULT CMotionResMgrObj::AddCustomMotion(IMotionResource* motion) {
    if (!motion) return E_FAIL;
    return win::GuardedCall([&] {
        // Only a motion of this library: its lists are read directly.
        const auto* source = dynamic_cast<CMotionResourceObj*>(motion);
        if (!source) return E_FAIL;
        GUID guid;
        // A GUID of its own gives the copy its own file, so the motion it was made from keeps its
        // file.
        const std::u16string newGuid = GuidToString(*NewGuid(&guid));
        const std::u16string newAlias = NewCustomAlias();
        const std::u16string file = m_customFolder + newGuid + kMotionFileExtension;
        // The file is written before the index, so that the index does not name a motion whose
        // file could not be saved.
        if (!CMotionResourceObj::SaveMotionFile(*source, file, newAlias, newGuid, kUserMotionType))
            return E_FAIL;
        const MotionIndexEntry entry(kUserMotionType, newAlias, newGuid);
        if (!WriteIndexEntry(entry, IndexPath())) {
            // Without its index entry the file would never be listed again.
            std::remove(win::Utf16ToUtf8(file).c_str());
            return E_FAIL;
        }
        // The object is still empty: GetResource fills it from the file just written. Appending it
        // keeps the user's motions behind the Template ones.
        const ComPtr<CMotionResourceObj> added(new CMotionResourceObj(m_thumbWidth, m_thumbHeight));
        m_motions.push_back(added);
        m_entries.push_back(entry);
        return S_OK;
    });
}

// Both vectors lose the same position, so entry i still belongs to motion i. Removing index 3 of
// 10 Template motions lowers the count to 9; the first user motion moves from 10 to 9 and still
// counts as Custom.
void CMotionResMgrObj::RemoveAt(std::size_t index) {
    m_motions.erase(m_motions.begin() + static_cast<std::ptrdiff_t>(index));
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (index < static_cast<std::size_t>(m_templateCount)) --m_templateCount;
}

HRESULT CMotionResMgrObj::RemoveCustomMotion(IMotionResource* motion) {
    if (!motion) return E_FAIL;
    return win::GuardedCall([&] {
        HRESULT result = E_FAIL;
        Bstr guid;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            result = motion->GetGUID(guid.Put());
            // Without a GUID no entry can be matched; the search by object below still runs, and
            // the failure is what the caller gets.
            if (FAILED(result)) break;
            // A copy, because RemoveAt erases the entry before the file name is built from its
            // GUID.
            const std::u16string entryGuid = Text(m_entries[i].guid);
            if (entryGuid != guid.View()) continue;
            INT type = 0;
            // Asked before RemoveAt, which drops the manager's reference to what may be this very
            // object. Only a user motion loses its file and index element; a Template motion
            // leaves the vectors but stays on disk, so the next Initialize lists it again.
            const bool userMotion =
                SUCCEEDED(motion->GetMotionResType(&type)) && type == kUserMotionType;
            RemoveAt(i);
            if (userMotion) {
                std::remove(
                    win::Utf16ToUtf8(m_customFolder + entryGuid + kMotionFileExtension).c_str());
                RemoveUserIndexEntry(entryGuid, IndexPath());
            }
            return result;
        }
        // Not found by GUID: a listed object whose GUID was changed is still taken out, with its
        // entry, so motions and entries stay in step.
        for (std::size_t i = 0; i < m_motions.size(); ++i) {
            // Compared as IMotionResource pointers, the type the caller passed in.
            if (static_cast<IMotionResource*>(m_motions[i].Get()) == motion) {
                RemoveAt(i);
                break;
            }
        }
        return result;
    });
}
