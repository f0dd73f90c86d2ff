// Reading a timeline file in two passes: the text is read into clip records first (nothing is
// called but the XML document, so a file that is unusable as a whole is refused before any
// library is asked for anything), then each record is made into a clip's settings by calling the
// media-file, sub-picture, caption and effect libraries.
//
// Clips over the same file share one media resource, made once per read: opening a media file
// probes it (FFmpeg for sound and video, a decode for a picture's thumbnails), which costs far
// more than the clip itself, and a theme repeats its background pictures and music in every
// group. Clones of a clip share their resource in the same way, so a timeline read back holds
// what the timeline that was written held. The files are opened before the first clip is made,
// side by side on the add workers, so that a project of photos decodes them at once.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Captions.h"
#include "ClipFactory.h"
#include "Effects.h"
#include "FrameMetaDataLink.h"
#include "SubPicture.h"
#include "TimelineFile.h"
#include "TimelineText.h"
#include "base/com/OrderedWork.h"
#include "base/com/Trace.h"
#include "base/resource/TimelineSource.h"
#include "base/xml/XmlHandle.h"
#include "mediary/Mediary.h"
#include "win/codepage.h"

namespace {

constexpr INT kNewestVersion = 1;

// A caption as a file gives it: its description, or a caption template's GUID with title texts.
struct CaptionSource {
    std::u16string description;
    std::u16string guid;
    std::vector<std::pair<int, std::u16string>> titles;

    bool Present() const { return !description.empty() || !guid.empty(); }
};

// One Clip element as read, before any library is called.
struct ClipRecord {
    std::int32_t offset = 0;  // of the Clip element in the file's text
    ClipEntry entry;
    std::u16string source;
    std::u16string subPicture;
    CaptionSource caption;
    bool hasEffect = false;
    INT effectId = 0;
    std::u16string effectName;
};

bool IsKnownKind(INT kind) {
    return kind == CLIP_SOUND || kind == CLIP_COLOUR || kind == CLIP_CAPTION ||
           kind == CLIP_VIDEO || kind == CLIP_PICTURE;
}

std::u16string FolderOf(const std::u16string& path) {
    std::string narrow;
    win::EncodeUtf8(path, narrow);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(narrow, error);
    std::u16string folder;
    win::DecodeUtf8(absolute.parent_path().string(), folder);
    return folder;
}

ComPtr<IAVFileResourceMgr> MediaFiles() {
    ComPtr<IUnknown> made;
    ComPtr<IAVFileResourceMgr> manager;
    if (SUCCEEDED(CreateAVFileResourceMgrInstance(made.PutVoid())))
        made.As(IID_IAVFileResourceMgr, manager);
    return manager;
}

class CTimelineReader {
public:
    CTimelineReader(const std::u16string& path, const TimelineReadReports& reports)
        : m_path(path), m_reports(reports) {}

    // The document the file's text is loaded into before Read.
    CXmlHandle& Document() { return m_xml; }
    // Reads the document; `loaded` tells whether loading it succeeded.
    HRESULT Read(bool loaded, TimelineDescription& description);

private:
    using Records = std::array<std::vector<ClipRecord>, kTrackCount>;

    bool ReadRoot(bool loaded);
    bool ReadTracks(CIntAttributes& attributes, Records& records);
    bool ReadTrack(std::vector<ClipRecord>& records);
    // Reads the current Clip element; false when its record cannot be used (the clip is dropped,
    // and the part that cannot be read reported).
    bool ReadClip(ClipRecord& record);
    // What keeps the current Clip element's own attributes from making a clip; empty when they
    // make one.
    std::u16string ClipAttributesFault(ClipRecord& record);
    bool ReadClipChild(const std::u16string& tag, ClipRecord& record);
    // Reads a caption element (CaptionResource, CaptionRef or TitleText) of the current level.
    void ReadCaptionElement(const std::u16string& tag, CaptionSource& caption);
    void ReadAttachedCaption(CaptionSource& caption);
    bool ReadAttribute(CIntAttributes& attributes);
    bool ReadVideo(VideoSettings& video);
    bool ReadAudio(AudioSettings& audio);
    template <class Integer>
    bool Number(const char16_t* name, Integer& value, bool required = true) const;
    std::u16string Data() { return m_xml.Doc().GetDataAt(m_xml.Doc().GetCurrentPos()); }
    // Where the current element starts in the text.
    std::int32_t Here() const;
    // A part of the file that cannot be read: traced, reported, and the file not read whole.
    void Unread(std::int32_t offset, const std::u16string& why);

    // The second pass.
    bool Build(ClipRecord& record);
    bool BuildMediaClip(ClipRecord& record);
    bool MakeCaption(const CaptionSource& source, ComPtr<ICaptionResource>& caption) const;
    std::u16string ResolvePath(std::u16string text);
    // The media resource of the file at the resolved `path`, made on its first use in this read;
    // null when the media-file manager cannot make one (tried again for every clip over it),
    // with its reason in `refusal`.
    ComPtr<IAVFileResource> MediaFile(const std::u16string& path, HRESULT& refusal);
    // Makes the media resources of every file the records name, on the add workers.
    void OpenMediaFiles(const Records& records);

    std::u16string m_path;
    // The file's folder, found on the first relative media path: most files that cannot be read
    // never need it.
    std::optional<std::u16string> m_folder;
    const TimelineReadReports& m_reports;
    CXmlHandle m_xml;
    std::size_t m_clipCount = 0;
    bool m_complete = true;
    ComPtr<IAVFileResourceMgr> m_mediaFiles;
    std::unordered_map<std::u16string, ComPtr<IAVFileResource>> m_opened;  // by resolved path
};

template <class Integer>
bool CTimelineReader::Number(const char16_t* name, Integer& value, bool required) const {
    const std::u16string text = m_xml.GetAttribute(name);
    if (text.empty()) return !required;
    return ParseDecimal(text, value);
}

std::int32_t CTimelineReader::Here() const {
    ElementRecord record{};
    return m_xml.Doc().GetRecord(m_xml.Doc().GetCurrentPos(), record) ? record.start : 0;
}

void CTimelineReader::Unread(std::int32_t offset, const std::u16string& why) {
    TRACE_LINE(u"%s at offset %d cannot be read: %s", m_path.c_str(), static_cast<INT>(offset),
               why.c_str());
    m_complete = false;
    if (m_reports.unreadPart) m_reports.unreadPart(offset, why);
}

bool CTimelineReader::ReadRoot(bool loaded) {
    if (!loaded || !m_xml.IsWellFormed()) {
        TRACE_LINE(u"cannot read %s", m_path.c_str());
        return false;
    }
    m_xml.ResetAll();
    if (!m_xml.FindElement() || m_xml.GetTagName() != u"TimeLineProgram") {
        TRACE_LINE(u"%s is no timeline", m_path.c_str());
        return false;
    }
    INT version = kNewestVersion;
    if (!Number(u"Version", version, false) || version < 1 || version > kNewestVersion) {
        Unread(Here(), u"a timeline of a version this program does not read (Version=\"" +
                           m_xml.GetAttribute(u"Version") + u"\")");
        return false;
    }
    return m_xml.EnterElement();
}

bool CTimelineReader::ReadTracks(CIntAttributes& attributes, Records& records) {
    for (bool found = m_xml.FindElement(); found; found = m_xml.FindNextElement(nullptr)) {
        const std::u16string tag = m_xml.GetTagName();
        if (tag == u"Attr" && !ReadAttribute(attributes)) {
            Unread(Here(), u"a timeline attribute without a name or a number Value");
        } else if (tag == u"Track") {
            INT index = -1;
            if (!Number(u"Index", index) || index < 0 || index >= kTrackCount) {
                Unread(Here(), u"a track whose Index is not one of 0 to 8 (Index=\"" +
                                   m_xml.GetAttribute(u"Index") + u"\")");
                return false;
            }
            if (!ReadTrack(records[static_cast<std::size_t>(index)])) return false;
        }
    }
    return true;
}

bool CTimelineReader::ReadTrack(std::vector<ClipRecord>& records) {
    if (!m_xml.EnterElement()) return true;  // an empty track
    for (bool found = m_xml.FindElement(u"Clip"); found; found = m_xml.FindNextElement(u"Clip")) {
        if (++m_clipCount > kMostClipsInFile) {
            Unread(Here(), u"more clips than a timeline holds (" +
                               win::Utf8ToUtf16(std::to_string(kMostClipsInFile)) + u")");
            return false;
        }
        ClipRecord record;
        if (ReadClip(record)) records.push_back(std::move(record));
    }
    return m_xml.LeaveElement();
}

std::u16string CTimelineReader::ClipAttributesFault(ClipRecord& record) {
    ClipSettings& s = record.entry.settings;
    const auto value = [this](const char16_t* name) {
        return std::u16string(name) + u"=\"" + m_xml.GetAttribute(name) + u"\"";
    };
    if (!Number(u"Kind", s.kind) || !IsKnownKind(s.kind))
        return u"a clip of an unknown kind (" + value(u"Kind") + u")";
    const auto outOfRange = [&value](const char16_t* name) {
        return u"a clip whose " + std::u16string(name) + u" is no number in its range (" +
               value(name) + u")";
    };
    if (!Number(u"Position", record.entry.position) || record.entry.position < 0)
        return outOfRange(u"Position");
    if (!Number(u"TrimIn", s.trimIn) || s.trimIn < 0) return outOfRange(u"TrimIn");
    if (!Number(u"TrimOut", s.trimOut) || s.trimOut < s.trimIn) return outOfRange(u"TrimOut");
    INT active = 1;
    if (!Number(u"Active", active, false) || (active != 0 && active != 1))
        return outOfRange(u"Active");
    if (!Number(u"Color", s.colour, false)) return outOfRange(u"Color");
    s.active = active == 1;
    return {};
}

bool CTimelineReader::ReadClip(ClipRecord& record) {
    record.offset = Here();
    if (const std::u16string fault = ClipAttributesFault(record); !fault.empty()) {
        Unread(record.offset, fault);
        return false;
    }
    if (!m_xml.EnterElement()) return true;  // no children
    for (bool found = m_xml.FindElement(); found; found = m_xml.FindNextElement(nullptr)) {
        const std::u16string tag = m_xml.GetTagName();
        if (ReadClipChild(tag, record)) continue;
        Unread(Here(), tag == u"Attr" ? u"a clip attribute without a name or a number Value"
                                      : u"a clip's " + tag +
                                            u" element with a number that cannot be read "
                                            u"or is out of its range");
        m_xml.LeaveElement();
        return false;
    }
    m_xml.LeaveElement();
    return true;
}

bool CTimelineReader::ReadClipChild(const std::u16string& tag, ClipRecord& record) {
    ClipSettings& s = record.entry.settings;
    if (tag == u"Source") {
        record.source = Data();
    } else if (tag == u"Attr") {
        return ReadAttribute(s.attributes);
    } else if (tag == u"Audio") {
        return ReadAudio(s.audio);
    } else if (tag == u"Video") {
        return ReadVideo(s.video);
    } else if (tag == u"Effect") {
        record.hasEffect = true;
        record.effectName = m_xml.GetAttribute(u"Name");
        return Number(u"Id", record.effectId, false);
    } else if (tag == u"Transition") {
        s.transition.present = true;
        return Number(u"Id", s.transition.id) && Number(u"Param1", s.transition.param1, false) &&
               Number(u"Param2", s.transition.param2, false);
    } else if (tag == u"SubPicResource") {
        record.subPicture = m_xml.GetSubDocument();
    } else if (tag == u"AttachedCaption") {
        ReadAttachedCaption(record.caption);
    } else if (s.kind == CLIP_CAPTION) {
        ReadCaptionElement(tag, record.caption);
    }
    return true;
}

void CTimelineReader::ReadCaptionElement(const std::u16string& tag, CaptionSource& caption) {
    if (tag == u"CaptionResource") {
        caption.description = m_xml.GetSubDocument();
    } else if (tag == u"CaptionRef") {
        caption.guid = m_xml.GetAttribute(u"GUID");
    } else if (tag == u"TitleText" && !caption.guid.empty()) {
        int index = -1;
        if (Number(u"Index", index) && index >= 0)
            caption.titles.emplace_back(index, Data());
        else
            TRACE_LINE(u"title index %s", m_xml.GetAttribute(u"Index").c_str());
    }
}

void CTimelineReader::ReadAttachedCaption(CaptionSource& caption) {
    if (!m_xml.EnterElement()) return;
    for (bool found = m_xml.FindElement(); found; found = m_xml.FindNextElement(nullptr))
        ReadCaptionElement(m_xml.GetTagName(), caption);
    m_xml.LeaveElement();
}

bool CTimelineReader::ReadAttribute(CIntAttributes& attributes) {
    const std::u16string name = m_xml.GetAttribute(u"Name");
    INT value = 0;
    if (name.empty() || !Number(u"Value", value)) return false;
    attributes.Set(name, value);
    return true;
}

bool CTimelineReader::ReadAudio(AudioSettings& audio) {
    if (!Number(u"Volume", audio.volume, false) || !Number(u"FadeIn", audio.fadeIn, false) ||
        !Number(u"FadeOut", audio.fadeOut, false))
        return false;
    return audio.volume >= 0 && audio.volume <= 100 && audio.fadeIn >= 0 && audio.fadeOut >= 0;
}

bool CTimelineReader::ReadVideo(VideoSettings& video) {
    const bool numbers =
        Number(u"CropL", video.crop[0], false) && Number(u"CropT", video.crop[1], false) &&
        Number(u"CropR", video.crop[2], false) && Number(u"CropB", video.crop[3], false) &&
        Number(u"Flip", video.flip, false) && Number(u"Angle", video.angle, false) &&
        Number(u"RotX", video.rotationX, false) && Number(u"RotY", video.rotationY, false) &&
        Number(u"FrameW", video.frameWidth, false) && Number(u"FrameH", video.frameHeight, false) &&
        Number(u"Mode", video.renderMode, false);
    return numbers && IsFlip(video.flip) && IsRotationAngle(video.angle) &&
           IsFrameSize(video.frameWidth, video.frameHeight);
}

std::u16string CTimelineReader::ResolvePath(std::u16string text) {
    if (!m_folder) m_folder = FolderOf(m_path);
    return ResolveTimelineSource(std::move(text), *m_folder);
}

ComPtr<IAVFileResource> CTimelineReader::MediaFile(const std::u16string& path, HRESULT& refusal) {
    if (const auto found = m_opened.find(path); found != m_opened.end()) return found->second;
    if (!m_mediaFiles) m_mediaFiles = MediaFiles();
    ComPtr<IAVFileResource> media;
    refusal = m_mediaFiles ? m_mediaFiles->CreateFromFile(path.c_str(), media.Put()) : E_FAIL;
    if (FAILED(refusal) || !media) {
        if (SUCCEEDED(refusal)) refusal = E_FAIL;
        return {};
    }
    m_opened.emplace(path, media);
    return media;
}

void CTimelineReader::OpenMediaFiles(const Records& records) {
    std::vector<std::u16string> paths;
    std::unordered_set<std::u16string> named;
    for (const std::vector<ClipRecord>& track : records)
        for (const ClipRecord& record : track)
            if (HasMediaFile(record.entry.settings.kind) && !record.source.empty())
                if (std::u16string path = ResolvePath(record.source); named.insert(path).second)
                    paths.push_back(std::move(path));
    if (paths.empty()) return;
    if (!m_mediaFiles) m_mediaFiles = MediaFiles();
    if (!m_mediaFiles) return;
    std::vector<ComPtr<IAVFileResource>> made(paths.size());
    OrderedWorkSteps steps;
    steps.proceed = [] { return true; };
    steps.make = [&](int at) {
        const auto index = static_cast<std::size_t>(at);
        if (FAILED(m_mediaFiles->CreateFromFile(paths[index].c_str(), made[index].Put())))
            made[index].Reset();
    };
    steps.take = [&](int at) {
        const auto index = static_cast<std::size_t>(at);
        if (made[index]) m_opened.emplace(std::move(paths[index]), std::move(made[index]));
    };
    RunInOrder(static_cast<int>(paths.size()), OrderedWorkThreads(), steps);
}

bool CTimelineReader::BuildMediaClip(ClipRecord& record) {
    ClipSettings& s = record.entry.settings;
    if (record.source.empty()) {
        Unread(record.offset, u"a picture, video or sound clip without its Source");
        return false;
    }
    const std::u16string path = ResolvePath(record.source);
    HRESULT refusal = S_OK;
    const ComPtr<IAVFileResource> media = MediaFile(path, refusal);
    INT type = -1;
    if (!media) {
        TRACE_LINE(u"%s cannot be opened (%08X); its clip is dropped", path.c_str(), refusal);
        if (m_reports.missingFile) m_reports.missingFile(path, refusal);
        return false;
    }
    if (FAILED(media->GetType(&type)) || !MediaSuits(s.kind, type)) {
        Unread(record.offset, path + u" is not of its clip's kind (a picture, a video or a sound)");
        return false;
    }
    const HRESULT attached = AttachMediaFile(s, media.Get());
    if (FAILED(attached)) {
        TRACE_LINE(u"no sub-picture for %s: %08X", path.c_str(), attached);
        Unread(record.offset, u"no sub-picture can be made over " + path);
        return false;
    }
    if (IsVisual(s.kind) && !record.subPicture.empty() &&
        FAILED(LoadSubPicture(s.subPicture.Get(), record.subPicture))) {
        TRACE_LINE(u"the sub-picture of %s keeps its first settings", path.c_str());
        m_complete = false;
    }
    s.video.crop = ClampedCrop(s.video.crop, s.sourceWidth, s.sourceHeight);
    return true;
}

bool CTimelineReader::MakeCaption(const CaptionSource& source,
                                  ComPtr<ICaptionResource>& caption) const {
    const HRESULT made = source.guid.empty() ? CaptionFromDescription(source.description, caption)
                                             : CaptionFromTemplate(source.guid, caption);
    if (FAILED(made)) {
        TRACE_LINE(u"a caption cannot be made (template %s): %08X", source.guid.c_str(), made);
        return false;
    }
    for (const auto& [index, text] : source.titles)
        if (!SetTitleText(caption.Get(), index, text))
            TRACE_LINE(u"the caption has no title %d", index);
    return true;
}

bool CTimelineReader::Build(ClipRecord& record) {
    ClipSettings& s = record.entry.settings;
    if (HasMediaFile(s.kind) && !BuildMediaClip(record)) return false;
    if (s.kind == CLIP_CAPTION && !MakeCaption(record.caption, s.caption)) {
        Unread(record.offset, u"a caption clip whose caption cannot be made");
        return false;
    }
    if (IsVisual(s.kind) && record.caption.Present() && !MakeCaption(record.caption, s.caption))
        m_complete = false;
    if (record.hasEffect) {
        s.effect = FindEffect(record.effectId, record.effectName);
        if (!s.effect) {
            TRACE_LINE(u"no effect %d %s", record.effectId, record.effectName.c_str());
            m_complete = false;
        }
    }
    return true;
}

HRESULT CTimelineReader::Read(bool loaded, TimelineDescription& description) {
    Records records;
    CIntAttributes attributes;
    if (!ReadRoot(loaded) || !ReadTracks(attributes, records)) return E_FAIL;
    description.attributes = std::move(attributes);
    OpenMediaFiles(records);
    for (std::size_t index = 0; index < records.size(); ++index) {
        for (ClipRecord& record : records[index]) {
            if (Build(record))
                description.tracks[index].push_back(std::move(record.entry));
            else
                m_complete = false;
        }
    }
    if (!LinkFrameMetaData(description)) m_complete = false;
    return m_complete ? S_OK : S_FALSE;
}

}  // namespace

HRESULT ReadTimelineFile(const std::u16string& path, const TimelineReadReports& reports,
                         TimelineDescription& description) {
    CTimelineReader reader(path, reports);
    const bool loaded = reader.Document().LoadFile(path.c_str());
    return reader.Read(loaded, description);
}

HRESULT ReadTimelineBytes(std::string_view bytes, const std::u16string& path,
                          const TimelineReadReports& reports, TimelineDescription& description) {
    CTimelineReader reader(path, reports);
    const bool loaded = reader.Document().LoadBytes(bytes);
    return reader.Read(loaded, description);
}
