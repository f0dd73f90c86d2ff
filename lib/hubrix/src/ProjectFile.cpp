// The project file: the engine's timeline file, with "ID" = the storyboard position on every clip
// and the template's GUID under TimeLineProgram/Template/GUID.
//
// Saving lets the engine write a temporary file beside the target, adds the template reference
// to it and puts the result in place of the target in one replacement, so a failed save leaves
// the old file as it was; both temporary files are the file-replacing helper's, so a save
// removes those of an earlier save that was killed. Loading builds the whole project aside
// (template, timeline, groups, items) and lets it take over only when every step held, so a
// refused file leaves the open project as it was. A file damaged in parts opens with what the
// engine could read, and what was left out is told: the line of the first part it could not
// read, why, and how many of the file's items went with it.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "HubrixObj.h"
#include "Layout.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "base/xml/XmlHandle.h"
#include "base/xml/XmlTextFile.h"
#include "win/codepage.h"
#include "win/filecontents.h"
#include "win/guard.h"

namespace {

constexpr const WCHAR* kRootElement = u"TimeLineProgram";
constexpr const WCHAR* kTemplateElement = u"Template";
constexpr const WCHAR* kGuidElement = u"GUID";

std::string Utf8(std::u16string_view text) {
    std::string bytes;
    win::EncodeUtf8(text, bytes);
    return bytes;
}

std::u16string Utf16(const std::string& bytes) {
    std::u16string text;
    win::DecodeUtf8(bytes, text);
    return text;
}

HRESULT SaveTimeline(ITimeline* timeline, const std::u16string& path) {
    ComPtr<ISerialize> serialize;
    if (!timeline || FAILED(timeline->QueryInterface(IID_ISerialize, serialize.PutVoid())))
        return E_FAIL;
    return serialize->SaveToFile(path.c_str());
}

// Adds TimeLineProgram/Template/GUID to the engine's file `written` and writes the whole to
// `target` in one replacement. E_DISK_FULL when the target's disk has no room for it.
HRESULT WriteWithTemplate(const std::u16string& written, const std::u16string& target,
                          const std::u16string& guid) {
    CXmlHandle xml;
    if (!xml.LoadFile(written.c_str()) || !xml.FindElement(kRootElement) || !xml.EnterElement())
        return E_FAIL;
    if (!xml.FindElement(kTemplateElement) && !xml.SetElementDataByName(kTemplateElement, u""))
        return E_FAIL;
    if (!xml.EnterElement() || !xml.SetElementDataByName(kGuidElement, guid.c_str()) ||
        !xml.LeaveElement() || !xml.LeaveElement())
        return E_FAIL;
    return xml.SaveFile(target.c_str()) ? S_OK : win::WriteResult(xml.Doc().GetFileError());
}

void StampIds(ProjectState& project) {
    for (std::size_t i = 0; i < project.storyboard.size(); ++i) {
        CKQClipObj& item = *project.storyboard[i].Get();
        const auto id = static_cast<INT>(i);
        item.EngineClip()->SetIntAttribute(kAttrId, id);
        if (item.AudioClip()) item.AudioClip()->SetIntAttribute(kAttrId, id);
        if (item.Group()) StampGroupId(*item.Group(), id);
    }
}

static_assert(XmlTextFile::kMaxFileBytes == std::size_t{HUBRIX_MAX_PROJECT_MIB} << 20);

// Why a project file could not be read, from the reader's error number.
HRESULT UnreadableRefusal(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return HUBRIX_E_PROJECT_MISSING;
        case EISDIR:
            return HUBRIX_E_PROJECT_FOLDER;
        case EINVAL:  // the reader takes regular files only
            return HUBRIX_E_PROJECT_NOT_A_FILE;
        default:
            return HUBRIX_E_PROJECT_UNREADABLE;
    }
}

// A project file's refusal when the XML document did not load it: what the file is.
ProjectRefusal FileRefusal(const CXmlDoc& document) {
    const std::u16string found = document.GetResultText();
    switch (document.GetLoadFault()) {
        case XmlLoadFault::TooLarge:
            return {HUBRIX_E_PROJECT_TOO_LARGE, {}, found};
        case XmlLoadFault::Unreadable:
            return {UnreadableRefusal(document.GetFileError()), {}, found};
        case XmlLoadFault::Empty:
        case XmlLoadFault::CutShort:
            return {HUBRIX_E_PROJECT_CUT_SHORT, {}, found};
        default:
            return {HUBRIX_E_PROJECT_NOT_XML, {}, found};
    }
}

ProjectRefusal NotAProject(const char16_t* why) {
    return {HUBRIX_E_NOT_A_PROJECT, {}, why};
}

// A file whose clips, as the engine read them, do not make the groups and items of its theme.
ProjectRefusal Damaged(const char16_t* why) {
    return {HUBRIX_E_PROJECT_DAMAGED, u"its clips do not fit its theme", why};
}

// The damage as a refusal's detail and the trace tell it: "line 12: why".
std::u16string DamageWords(const ProjectDamage& damage) {
    if (damage.line <= 0) return damage.why;
    return u"line " + Utf16(std::to_string(damage.line)) + u": " + damage.why;
}

// Whether a document that is not well formed is a project's timeline broken somewhere inside:
// its root is TimeLineProgram and the parse found where the text breaks the rules.
bool IsBrokenTimeline(CXmlHandle& xml) {
    if (xml.Doc().GetLoadFault() != XmlLoadFault::NotWellFormed || xml.Doc().GetFaultOffset() < 0)
        return false;
    xml.ResetAll();
    return xml.FindElement(kRootElement);
}

// The GUID under TimeLineProgram/Template/GUID: the root must be TimeLineProgram with exactly
// one Template holding exactly one non-empty GUID.
ProjectRefusal ReadTemplateGuid(CXmlHandle& xml, std::u16string& guid) {
    xml.ResetAll();
    if (!xml.FindElement(kRootElement) || !xml.EnterElement())
        return NotAProject(u"the root is not a timeline");
    if (xml.CountElements(kTemplateElement) != 1 || !xml.FindElement(kTemplateElement) ||
        !xml.EnterElement())
        return NotAProject(u"the timeline names no single template");
    if (xml.CountElements(kGuidElement) != 1)
        return NotAProject(u"the template reference has no single GUID");
    guid = xml.GetElementDataByName(kGuidElement);
    if (guid.empty()) return NotAProject(u"the template GUID is empty");
    return {};
}

// The length of the longest caption text (a Title or TitleText element's text) at the current
// level and below it. The walk keeps its own count of levels instead of recursing, so that a file
// of millions of nested elements cannot exhaust the stack.
std::size_t LongestCaptionText(CXmlHandle& xml) {
    std::size_t longest = 0;
    std::size_t depth = 0;  // levels entered below the starting one
    bool found = xml.FindElement();
    for (;;) {
        if (!found) {
            if (depth == 0) return longest;
            xml.LeaveElement();
            --depth;
            found = xml.FindNextElement(nullptr);
            continue;
        }
        const std::u16string tag = xml.GetTagName();
        if (tag == u"Title" || tag == u"TitleText") {
            longest = std::max(longest, xml.Doc().GetDataAt(xml.Doc().GetCurrentPos()).size());
        } else if (xml.EnterElement()) {
            ++depth;
            found = xml.FindElement();
            continue;
        }
        found = xml.FindNextElement(nullptr);
    }
}

// A clip's position on the timeline (milliseconds in the file) as a person reads it: "m:ss".
std::u16string ClockText(const std::u16string& milliseconds) {
    const std::string digits = Utf8(milliseconds);
    long long ms = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
    if (error != std::errc() || end != digits.data() + digits.size() || ms < 0) return milliseconds;
    const long long seconds = ms / 1000;
    const std::string clock = std::to_string(seconds / 60) + (seconds % 60 < 10 ? ":0" : ":") +
                              std::to_string(seconds % 60);
    return Utf16(clock);
}

// The first clip holding a caption text longer than any caption can show, refused before the
// engine reads the file: the engine would build its title character by character (a 10 MB text
// takes seconds and the better part of a gigabyte) and lay it out for every frame.
ProjectRefusal RefuseOverlongCaptions(CXmlHandle& xml) {
    xml.ResetAll();
    if (!xml.FindElement(kRootElement) || !xml.EnterElement()) return {};
    for (bool track = xml.FindElement(u"Track"); track; track = xml.FindNextElement(u"Track")) {
        if (!xml.EnterElement()) continue;
        for (bool clip = xml.FindElement(u"Clip"); clip; clip = xml.FindNextElement(u"Clip")) {
            if (!xml.EnterElement()) continue;
            const std::size_t longest = LongestCaptionText(xml);
            xml.LeaveElement();
            if (longest > HUBRIX_MAX_CAPTION_TEXT)
                return {HUBRIX_E_CAPTION_TOO_LONG, ClockText(xml.GetAttribute(u"Position")),
                        Utf16(std::to_string(longest) + " characters")};
        }
        xml.LeaveElement();
    }
    return {};
}

// What the project file says before the engine reads it, read into `xml`: the GUID of its theme,
// and no caption text too long to show. A timeline that is no longer well-formed XML is refused
// as damaged, with the line where it breaks in `damage`.
ProjectRefusal ReadProjectHead(const std::u16string& path, CXmlHandle& xml, std::u16string& guid,
                               ProjectDamage& damage) {
    if (!xml.LoadFile(path.c_str())) {
        if (!IsBrokenTimeline(xml)) return FileRefusal(xml.Doc());
        damage = {xml.Doc().LineAt(xml.Doc().GetFaultOffset()), 0,
                  u"it is no longer well-formed XML"};
        return {HUBRIX_E_PROJECT_DAMAGED, {}, xml.GetResultText()};
    }
    ProjectRefusal refusal = ReadTemplateGuid(xml, guid);
    if (refusal.code == S_OK) refusal = RefuseOverlongCaptions(xml);
    return refusal;
}

// The refusal as the trace line tells it: the reason, its detail, and what was found.
std::u16string RefusalWords(const ProjectRefusal& refusal) {
    const char* reason = HubrixRefusalText(refusal.code);
    std::u16string words = win::Utf8ToUtf16(reason ? reason : "");
    if (!refusal.detail.empty()) words += u" " + refusal.detail;
    if (!refusal.found.empty()) words += u" (" + refusal.found + u")";
    return words;
}

std::u16string ThemeName(IKQTemplate* theme) {
    Bstr name;
    theme->GetName(name.Put());
    return name.Text();
}

// The installed template whose GUID is exactly `guid`; null when none is.
ComPtr<IKQTemplate> FindTemplate(const std::u16string& guid) {
    ComPtr<IUnknown> made;
    ComPtr<IKQTemplateMgr> manager;
    if (FAILED(CreateKQTemplateMgrInstance(made.PutVoid())) || !made ||
        FAILED(made.As(IID_IKQTemplateMgr, manager)))
        return {};
    INT count = 0;
    manager->GetCount(&count);
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IKQTemplate> theme;
        Bstr themeGuid;
        if (FAILED(manager->GetResource(index, resource.Put())) || !resource ||
            FAILED(resource.As(IID_IKQTemplate, theme)) || FAILED(theme->GetGuid(themeGuid.Put())))
            continue;
        if (themeGuid.View() == guid) return theme;
    }
    return {};
}

ClipGroup* TemplateGroupOfIndex(const GroupList& templateGroups, INT groupIndex) {
    for (const auto& group : templateGroups)
        if (group->groupIndex == groupIndex) return group.get();
    return nullptr;
}

struct PositionedClip {
    ComPtr<IClip> clip;
    LONGLONG position = 0;
    INT track = 0;
};

// Every clip of the tracks but the music's, with its position, in track and index order.
std::vector<PositionedClip> ProjectClips(const TrackList& tracks) {
    std::vector<PositionedClip> clips;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        if (index == static_cast<std::size_t>(kMusicTrack)) continue;
        ITrack* track = tracks[index].Get();
        INT count = 0;
        track->GetClipCount(&count);
        for (INT at = 0; at < count; ++at) {
            PositionedClip entry{{}, 0, static_cast<INT>(index)};
            if (FAILED(track->GetClip(at, entry.clip.Put())) || !entry.clip) continue;
            track->GetClipTime(entry.clip.Get(), &entry.position);
            clips.push_back(entry);
        }
    }
    return clips;
}

bool IsItemTrack(ITrack* track) {
    const INT type = track->GetType();
    return type == TRACK_PICTURE || type == TRACK_CLIP_SOUND || type == TRACK_CAPTION;
}

// The template's clips of the file (not the user's content) cut into used groups by their "ID",
// each an instance of the template group of its GroupIndex.
ProjectRefusal RegroupClips(ProjectState& fresh, const std::vector<PositionedClip>& clips) {
    std::map<INT, ClipGroup*> byId;
    for (const PositionedClip& entry : clips) {
        if (ClipAttribute(entry.clip.Get(), kAttrContent, 0) != 0) continue;
        const INT id = ClipAttribute(entry.clip.Get(), kAttrId, -1);
        ClipGroup*& group = byId[id];
        if (!group) {
            fresh.usedGroups.push_back(std::make_unique<ClipGroup>());
            group = fresh.usedGroups.back().get();
        }
        AddClipToGroup(*group, entry.clip.Get(), entry.position, entry.track);
    }
    SortTemplateGroups(fresh.usedGroups);
    for (const auto& group : fresh.usedGroups) {
        ClipGroup* source = TemplateGroupOfIndex(fresh.templateGroups, group->groupIndex);
        if (!source) return Damaged(u"a clip group's GroupIndex is not the template's");
        group->inserted = true;
        group->source = source;
        group->contentType = source->contentType;
        group->groupType = source->groupType;
        group->length = source->length;
    }
    return {};
}

// The user's content clips become storyboard items, ordered by position, each with the sound of
// the same "ID" when it is a video. Their clips leave the tracks: the layout puts them back in
// the tracks of their groups' placeholders.
ProjectRefusal BuildStoryboard(ProjectState& fresh, const std::vector<PositionedClip>& clips) {
    std::map<INT, PositionedClip> sounds;
    std::vector<PositionedClip> contents;
    for (const PositionedClip& entry : clips) {
        ITrack* track = TrackAt(fresh.tracks, entry.track);
        if (!IsItemTrack(track) || ClipAttribute(entry.clip.Get(), kAttrContent, 0) != 1) continue;
        const INT id = ClipAttribute(entry.clip.Get(), kAttrId, -1);
        if (entry.clip->GetMediaType() == CLIP_SOUND)
            sounds.emplace(id, entry);
        else
            contents.push_back(entry);
    }
    std::stable_sort(contents.begin(), contents.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    for (const PositionedClip& entry : contents) {
        if (!FindGroupAt(fresh.usedGroups, entry.position))
            return Damaged(u"a storyboard item lies in no clip group");
        TrackAt(fresh.tracks, entry.track)->RemoveClip(entry.clip.Get());
        const auto sound = sounds.find(ClipAttribute(entry.clip.Get(), kAttrId, -1));
        if (entry.clip->GetMediaType() == CLIP_VIDEO && sound != sounds.end()) {
            TrackAt(fresh.tracks, sound->second.track)->RemoveClip(sound->second.clip.Get());
            fresh.storyboard.emplace_back(
                new CKQClipObj(entry.clip.Get(), sound->second.clip.Get()));
            sounds.erase(sound);
        } else {
            fresh.storyboard.emplace_back(new CKQClipObj(entry.clip.Get()));
        }
    }
    return {};
}

bool EveryItemBound(const ProjectState& project) {
    return std::all_of(project.storyboard.begin(), project.storyboard.end(),
                       [](const auto& item) { return item->Group() != nullptr; });
}

// A part of the file the engine could not read: the offset of its element in the file's text,
// and what is wrong there.
struct UnreadPart {
    std::int32_t offset;
    std::u16string why;
};

// Hears the engine's load of a project's timeline tell the parts it cannot read.
class UnreadParts final : public IEventListener {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnEvent(IEventHandle*, EventRecord* record) override {
        if (record && record->code == EVENT_TIMELINE_PART_UNREAD && record->text)
            m_parts.push_back({record->detail, record->text});
        return S_OK;
    }
    const std::vector<UnreadPart>& Parts() const { return m_parts; }

private:
    std::vector<UnreadPart> m_parts;
};

HRESULT LoadTimelineFile(IEditService* service, ITimeline* timeline, const std::u16string& path,
                         UnreadParts& unread) {
    ComPtr<ISerialize> serialize;
    if (!timeline || FAILED(timeline->QueryInterface(IID_ISerialize, serialize.PutVoid())))
        return E_FAIL;
    service->AddListener(&unread);
    const HRESULT loaded = serialize->LoadFromFile(path.c_str());
    service->RemoveListener(&unread);
    return loaded;
}

// The first part the engine could not read, as the file's line and why.
ProjectDamage FirstDamage(const CXmlHandle& xml, const std::vector<UnreadPart>& parts) {
    const auto first =
        std::min_element(parts.begin(), parts.end(),
                         [](const auto& a, const auto& b) { return a.offset < b.offset; });
    return {xml.Doc().LineAt(first->offset), 0, first->why};
}

// Makes the Clip element of the file that holds `offset` current; false when none does (the part
// is a track, or the timeline's own).
bool FindClipAt(CXmlHandle& xml, std::int32_t offset) {
    const auto holds = [&xml, offset] {
        ElementRecord record{};
        return xml.Doc().GetRecord(xml.Doc().GetCurrentPos(), record) && record.start <= offset &&
               offset < record.start + record.length;
    };
    xml.ResetAll();
    if (!xml.FindElement(kRootElement) || !xml.EnterElement()) return false;
    for (bool track = xml.FindElement(u"Track"); track; track = xml.FindNextElement(u"Track")) {
        if (!holds() || !xml.EnterElement()) continue;
        for (bool clip = xml.FindElement(u"Clip"); clip; clip = xml.FindNextElement(u"Clip"))
            if (holds()) return true;
        return false;
    }
    return false;
}

// The integer attribute `name` of the current Clip element, as one of its Attr children gives it;
// none when no Attr of that name holds a number.
std::optional<INT> ClipAttributeInFile(CXmlHandle& xml, const WCHAR* name) {
    std::optional<INT> value;
    if (!xml.EnterElement()) return value;
    for (bool found = xml.FindElement(u"Attr"); found && !value;
         found = xml.FindNextElement(u"Attr")) {
        if (xml.GetAttribute(u"Name") != name) continue;
        const std::string digits = Utf8(xml.GetAttribute(u"Value"));
        INT number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size()) value = number;
    }
    xml.LeaveElement();
    return value;
}

// How many of the file's storyboard items went with the parts the engine could not read: the
// items whose clips (by their "ID") none of the opened items has, and the user's clips among the
// parts that carry no "ID" that reads.
INT ItemsLeftOut(CXmlHandle& xml, const std::vector<UnreadPart>& parts,
                 const std::vector<ComPtr<CKQClipObj>>& storyboard) {
    std::set<INT> opened;
    for (const auto& item : storyboard)
        opened.insert(ClipAttribute(item->EngineClip(), kAttrId, -1));
    std::set<INT> left;
    INT unnumbered = 0;
    for (const UnreadPart& part : parts) {
        if (!FindClipAt(xml, part.offset)) continue;
        if (const std::optional<INT> id = ClipAttributeInFile(xml, kAttrId)) {
            if (!opened.count(*id)) left.insert(*id);
        } else if (ClipAttributeInFile(xml, kAttrContent) == 1) {
            ++unnumbered;
        }
    }
    return static_cast<INT>(left.size()) + unnumbered;
}

}  // namespace

HRESULT CHubrixObj::SaveProject(LPCWSTR path) {
    if (!path || !*path || !m_project.theme) return E_FAIL;
    return win::GuardedCall([&] {
        Bstr guid;
        if (FAILED(m_project.theme->GetGuid(guid.Put())) || !guid) return E_FAIL;
        StampIds(m_project);
        const std::u16string target(path);
        // The engine writes into a replacement's temporary file beside the target (relative
        // paths stay right), which is never committed: the result with the template reference
        // goes to the target in a replacement of its own, and the scratch goes with this scope.
        win::ReplacementFile scratch;
        HRESULT saved = win::WriteResult(scratch.Open(Utf8(target)));
        if (SUCCEEDED(saved)) {
            const std::u16string written = Utf16(scratch.TemporaryPath());
            saved = SaveTimeline(m_project.timeline.Get(), written);
            if (SUCCEEDED(saved)) saved = WriteWithTemplate(written, target, guid.Text());
        }
        if (FAILED(saved)) {
            TRACE_LINE(u"project %s not saved%s", path,
                       saved == E_DISK_FULL ? u": the disk is full" : u"");
            return saved == E_DISK_FULL ? saved : E_FAIL;
        }
        return S_OK;
    });
}

HRESULT CHubrixObj::LoadProject(LPCWSTR path) {
    if (!path || !*path) return E_FAIL;
    m_lastRefusal = {};
    m_lastThemeFault = {};
    m_lastDamage = {};
    return win::GuardedCall([&] {
        const std::u16string file(path);
        ProjectState fresh;
        TemplateFault themeFault;
        ProjectDamage damage;
        ProjectRefusal refusal = ReadProject(file, fresh, themeFault, damage);
        if (refusal.code == S_OK) {
            fresh.music = ComPtr<CKQBkAudioClipObj>(
                new CKQBkAudioClipObj(fresh.defaultMusic.Get(), TrackAt(fresh.tracks, kMusicTrack),
                                      TrackAt(fresh.tracks, kSecondMusicTrack), m_service.Get()));
            Rebind(fresh, true);
            if (!EveryItemBound(fresh))
                refusal = Damaged(u"an item finds no clip group of its kind");
        }
        if (refusal.code == HUBRIX_E_PROJECT_DAMAGED && damage.Found()) {
            refusal.detail = DamageWords(damage);
            damage.items = 0;
            m_lastDamage = damage;
        }
        if (refusal.code != S_OK) {
            TRACE_LINE(u"project %s refused: %s", path, RefusalWords(refusal).c_str());
            m_lastRefusal = refusal;
            m_lastThemeFault = themeFault;
            return refusal.code;
        }
        ApplyTimings(fresh);
        TakeOver(std::move(fresh));
        if (!damage.Found()) return S_OK;
        TRACE_LINE(u"project %s opened without what it could not read (%d items): %s", path,
                   damage.items, DamageWords(damage).c_str());
        m_lastDamage = damage;
        return S_FALSE;
    });
}

ProjectRefusal CHubrixObj::ReadProject(const std::u16string& path, ProjectState& fresh,
                                       TemplateFault& themeFault, ProjectDamage& damage) {
    CXmlHandle xml;
    std::u16string guid;
    ProjectRefusal refusal = ReadProjectHead(path, xml, guid, damage);
    if (refusal.code != S_OK) return refusal;
    const ComPtr<IKQTemplate> theme = FindTemplate(guid);
    if (!theme) return {HUBRIX_E_THEME_MISSING, guid, u"no installed template has that GUID"};
    if (FAILED(LoadTemplate(theme.Get(), fresh, &themeFault)))
        return {HUBRIX_E_THEME_UNUSABLE, ThemeName(theme.Get()), guid};
    UnreadParts unread;
    const HRESULT loaded = LoadTimelineFile(m_service.Get(), fresh.timeline.Get(), path, unread);
    if (!unread.Parts().empty()) damage = FirstDamage(xml, unread.Parts());
    if (FAILED(loaded)) return Damaged(u"the engine refuses the timeline");
    fresh.tracks = BuildTrackList(fresh.timeline.Get());
    const std::vector<PositionedClip> clips = ProjectClips(fresh.tracks);
    refusal = RegroupClips(fresh, clips);
    if (refusal.code == S_OK) refusal = BuildStoryboard(fresh, clips);
    if (refusal.code == S_OK && damage.Found())
        damage.items = ItemsLeftOut(xml, unread.Parts(), fresh.storyboard);
    return refusal;
}

HRESULT CHubrixObj::GetLastRefusal(BSTR* detail) {
    if (detail) {
        *detail = SysAllocStringLen(m_lastRefusal.detail.data(),
                                    static_cast<UINT>(m_lastRefusal.detail.size()));
        if (!*detail) return E_OUTOFMEMORY;
    }
    return m_lastRefusal.code;
}

HRESULT CHubrixObj::GetLastDamage(INT* line, INT* items, BSTR* why) {
    if (line) *line = m_lastDamage.line;
    if (items) *items = m_lastDamage.items;
    if (why) {
        *why =
            SysAllocStringLen(m_lastDamage.why.data(), static_cast<UINT>(m_lastDamage.why.size()));
        if (!*why) return E_OUTOFMEMORY;
    }
    return m_lastDamage.Found() ? S_OK : S_FALSE;
}

HRESULT CHubrixObj::GetLastThemeFault(BSTR* file) {
    if (file) {
        *file = SysAllocStringLen(m_lastThemeFault.file.data(),
                                  static_cast<UINT>(m_lastThemeFault.file.size()));
        if (!*file) return E_OUTOFMEMORY;
    }
    return m_lastThemeFault.code;
}
