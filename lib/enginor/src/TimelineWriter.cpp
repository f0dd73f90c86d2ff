// Writing a timeline file: the description copied from the timeline becomes text here, calling
// the libraries behind the clips' resources for their paths and descriptions, and the text is
// written by a temporary file renamed over the old one.
#include <filesystem>
#include <string>
#include <system_error>

#include "Captions.h"
#include "Effects.h"
#include "SubPicture.h"
#include "TimelineFile.h"
#include "TimelineText.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "base/xml/XmlDoc.h"
#include "base/xml/XmlHandle.h"
#include "win/codepage.h"
#include "win/filecontents.h"

namespace {

constexpr INT kFileVersion = 1;

// One `Attr` line for each item, in the order Items() gives them; no items give an empty string.
std::u16string AttributeLines(const CIntAttributes& attributes) {
    std::u16string lines;
    for (const auto& [name, value] : attributes.Items())
        lines +=
            CElementLine(u"Attr").Attribute(u"Name", name).Number(u"Value", value).CloseEmpty();
    return lines;
}

// Leaves the `Clip` element open: TimelineFileText adds the content and then the matching end
// line. The colour is written for colour clips alone, so other kinds carry no `Color` attribute.
std::u16string ClipStart(const ClipEntry& entry) {
    const ClipSettings& s = entry.settings;
    CElementLine line(u"Clip");
    line.Number(u"Kind", s.kind)
        .Number(u"Position", entry.position)
        .Number(u"TrimIn", s.trimIn)
        .Number(u"TrimOut", s.trimOut)
        .Number(u"Active", s.active ? 1 : 0);
    if (s.kind == CLIP_COLOUR) line.Number(u"Color", s.colour);
    return line.CloseStart();
}

std::u16string AudioLine(const AudioSettings& audio) {
    return CElementLine(u"Audio")
        .Number(u"Volume", audio.volume)
        .Number(u"FadeIn", audio.fadeIn)
        .Number(u"FadeOut", audio.fadeOut)
        .CloseEmpty();
}

// The crop array is read as left, top, right, bottom, in that index order.
std::u16string VideoLine(const VideoSettings& video) {
    return CElementLine(u"Video")
        .Number(u"CropL", video.crop[0])
        .Number(u"CropT", video.crop[1])
        .Number(u"CropR", video.crop[2])
        .Number(u"CropB", video.crop[3])
        .Number(u"Flip", video.flip)
        .Number(u"Angle", video.angle)
        .Number(u"RotX", video.rotationX)
        .Number(u"RotY", video.rotationY)
        .Number(u"FrameW", video.frameWidth)
        .Number(u"FrameH", video.frameHeight)
        .Number(u"Mode", video.renderMode)
        .CloseEmpty();
}

// Files are named absolute: a resource made over a relative name is opened from the process's
// current folder, so that folder is written with it.
std::u16string AbsolutePath(std::u16string_view path) {
    // front() needs a path that is not empty; SourceLine refuses empty ones before calling.
    if (path.front() == u'/') return std::u16string(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(win::Utf16ToUtf8(path), error);
    // When the current folder cannot be found the path is kept as given rather than failing the
    // write. Normalising works on the text alone: `/media/a/../b.avi` becomes `/media/b.avi`
    // without looking at the disk.
    return error ? std::u16string(path) : win::Utf8ToUtf16(absolute.lexically_normal().string());
}

HRESULT SourceLine(IAVFileResource* media, std::u16string& lines) {
    Bstr path;
    // The order of the tests matters: the pointer is checked before the call, and the path is
    // looked at after the call has succeeded in filling it.
    if (!media || FAILED(media->GetFilePath(path.Put())) || path.View().empty()) return E_FAIL;
    lines += TextElementLine(u"Source", AbsolutePath(path.View()));
    return S_OK;
}

HRESULT EffectLine(IEffectResource* effect, std::u16string& lines) {
    INT id = 0;
    std::u16string guid;
    if (!NameEffect(effect, id, guid)) return E_FAIL;
    lines += CElementLine(u"Effect").Number(u"Id", id).Attribute(u"Name", guid).CloseEmpty();
    return S_OK;
}

// Nothing is added to `lines` unless the caption could be described. The description is XML
// already, so it is laid out by DescriptionLines and not escaped again.
HRESULT CaptionLines(ICaptionResource* caption, std::u16string& lines) {
    std::u16string description;
    const HRESULT described = DescribeCaption(caption, description);
    if (FAILED(described)) return described;
    lines += DescriptionLines(description);
    return S_OK;
}

HRESULT SubPictureLines(ISubPicResource* subPicture, std::u16string& lines) {
    std::u16string description;
    const HRESULT described = DescribeSubPicture(subPicture, description);
    if (FAILED(described)) return described;
    lines += DescriptionLines(description);
    return S_OK;
}

// The clip's child elements in the file's order.
HRESULT ClipContent(const ClipSettings& s, std::u16string& lines) {
    // A clip kind that needs a media file cannot be written without its path. Failures here and
    // below can leave earlier elements in `lines`, so the caller must discard the text.
    if (HasMediaFile(s.kind) && FAILED(SourceLine(s.media.Get(), lines))) return E_FAIL;
    lines += AttributeLines(s.attributes);
    if (s.kind == CLIP_SOUND) lines += AudioLine(s.audio);
    // Default video settings are left out, whereas a sound clip gets its `Audio` line whatever the
    // values are.
    if (IsVisual(s.kind) && !s.video.IsDefault()) lines += VideoLine(s.video);
    if (s.effect && FAILED(EffectLine(s.effect.Get(), lines))) return E_FAIL;
    if (s.transition.present) {
        lines += CElementLine(u"Transition")
                     .Number(u"Id", s.transition.id)
                     .Number(u"Param1", s.transition.param1)
                     .Number(u"Param2", s.transition.param2)
                     .CloseEmpty();
    }
    // Unlike the effect, the sub-picture is not tested for null first: DescribeSubPicture gets the
    // pointer as it is, and its failure fails the clip.
    if (IsVisual(s.kind) && FAILED(SubPictureLines(s.subPicture.Get(), lines))) return E_FAIL;
    if (s.kind == CLIP_CAPTION && FAILED(CaptionLines(s.caption.Get(), lines))) return E_FAIL;
    // On a visual clip the caption is optional and wrapped in its own element, which sets it apart
    // from the content of a caption clip, written bare by the line above.
    if (IsVisual(s.kind) && s.caption) {
        lines += CElementLine(u"AttachedCaption").CloseStart();
        if (FAILED(CaptionLines(s.caption.Get(), lines))) return E_FAIL;
        lines += EndLine(u"AttachedCaption");
    }
    return S_OK;
}

}  // namespace

// Replaces whatever `text` held. After a failure it holds an unfinished document, with elements
// still open, and must not be used.
HRESULT TimelineFileText(const TimelineDescription& description, std::u16string& text) {
    text = kXmlDeclaration;
    text += CElementLine(u"TimeLineProgram").Number(u"Version", kFileVersion).CloseStart();
    text += AttributeLines(description.attributes);
    for (INT index = 0; index < kTrackCount; ++index) {
        const auto& clips = description.tracks[static_cast<std::size_t>(index)];
        CElementLine track(u"Track");
        track.Number(u"Index", index).Number(u"Type", TrackTypeAt(index));
        // A track without clips is still written, as one closed element, so the file has all nine
        // tracks with indexes 0 to 8. The same start serves both endings, since closing returns a
        // new string.
        if (clips.empty()) {
            text += track.CloseEmpty();
            continue;
        }
        text += track.CloseStart();
        for (const ClipEntry& entry : clips) {
            text += ClipStart(entry);
            const HRESULT described = ClipContent(entry.settings, text);
            if (FAILED(described)) {
                TRACE_LINE(u"a clip of kind %d on track %d cannot be described: %08X",
                           entry.settings.kind, index, described);
                return described;
            }
            text += EndLine(u"Clip");
        }
        text += EndLine(u"Track");
    }
    text += EndLine(u"TimeLineProgram");
    return S_OK;
}

// The whole text is made before the file is touched, so a clip that cannot be described leaves an
// existing file as it was. The particular error is traced by TimelineFileText and becomes E_FAIL
// here; a failed save is instead reported from the document's file error.
HRESULT WriteTimelineFile(const std::u16string& path, const TimelineDescription& description) {
    std::u16string text;
    const HRESULT made = TimelineFileText(description, text);
    if (FAILED(made)) return E_FAIL;
    CXmlHandle xml;
    xml.SetDocString(std::move(text));
    if (!xml.SaveFile(path.c_str())) {
        TRACE_LINE(u"cannot write %s", path.c_str());
        return win::WriteResult(xml.Doc().GetFileError());
    }
    return S_OK;
}
