/*
 * Turns a SubPicSettings into either XML form and back. Write builds the tree from the root down
 * through WriteData, and Read walks it with a matching helper for each part, so a change to an
 * element on one side needs its twin on the other. The helpers share one CXmlHandle and its
 * current position: a helper that enters an element has to leave it again, or the next one
 * searches at the wrong depth. Order matters when reading, because the header's resource type and
 * the source's type decide how the source is opened. The folder has to be set in the settings
 * before a file form is read, since pictures, video entry, masks and frames are looked for there.
 */
#include "SubPicXml.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "GlareEffect.h"
#include "MaskResourceObj.h"
#include "NeighbourManagers.h"
#include "OverletFiles.h"
#include "OverletText.h"
#include "PhotoFrameResourceObj.h"
#include "base/com/Bstr.h"
#include "base/resource/ResourceLibSettings.h"

namespace subpicxml {

namespace {

constexpr char16_t kTextRoot[] = u"SubPicResource";
constexpr char16_t kFileRoot[] = u"xml";
constexpr char16_t kFileChild[] = u"SubPicture";
constexpr char16_t kResourceItem[] = u"ResourceItem";
constexpr char16_t kVideoEntryRoot[] = u"AVResource";
constexpr INT kInsertSamples = 1000;
// Neighbouring segments share an end point, so n segments are stored as 3n + 1 points: 2 segments
// take 7.
constexpr int kPointsPerSegment = 3;

// --- Writing ---------------------------------------------------------------------------------

bool Add(CXmlHandle& xml, LPCWSTR name, const std::u16string& text) {
    return xml.Doc().AddElement(name, text.c_str());
}

// Adds an element without text and makes it the parent of what follows; after a true result the
// caller owes one LeaveElement.
bool AddAndEnter(CXmlHandle& xml, LPCWSTR name) {
    return xml.Doc().AddElement(name, nullptr) && xml.EnterElement();
}

std::u16string Int(INT value) {
    return FormatText(u"%d", value);
}

// A negative INT handed in here wraps to its 32-bit pattern: -10 is written as 4294967286.
std::u16string Unsigned(DWORD value) {
    return FormatText(u"%u", value);
}

// Eight decimals are fixed, so 0.5 is written as "0.50000000".
std::u16string Ratio(double value) {
    return FormatText(u"%0.8f", value);
}

// The source's path: a still picture by name in the file form (it is copied beside the file).
std::u16string SourcePath(const SubPicSettings& settings, Form form) {
    // An empty path, not an error, is the result when the source is no media file or does not tell
    // its path; WriteSource then still writes "FilePath", with no text.
    ComPtr<IAVFileResource> file;
    Bstr path;
    if (FAILED(settings.source.As(IID_IAVFileResource, file)) ||
        FAILED(file->GetFilePath(path.Put())))
        return {};
    if (settings.IsStill() && form == Form::File) return overlet::NamePart(path.View());
    return path.Text();
}

// The video source's media-file entry ("ResourceItem"); false when it cannot be saved.
bool VideoEntry(const SubPicSettings& settings, std::u16string& entry) {
    // Save takes an untyped target; for a media file it is a BSTR, and a null text after a
    // successful call counts as a failure too.
    ComPtr<ISerialize> serialize;
    Bstr text;
    if (FAILED(settings.source.As(IID_ISerialize, serialize)) ||
        FAILED(serialize->Save(text.Put(), 0)) || !text)
        return false;
    entry = text.Text();
    return true;
}

// `videoEntry` is set only for a video in the file form; in the other cases the caller's string is
// left as it was.
bool WriteSource(CXmlHandle& xml, const SubPicSettings& settings, Form form,
                 std::u16string& videoEntry) {
    // Without a source the function returns before adding anything, so there is no element to
    // leave.
    if (!settings.source || !AddAndEnter(xml, u"SourceList")) return false;
    bool written =
        Add(xml, u"Type", Int(settings.type)) && Add(xml, u"FilePath", SourcePath(settings, form));
    if (written && !settings.IsStill()) {
        std::u16string entry;
        written = VideoEntry(settings, entry);
        // The same entry goes to one of two places: the text form embeds it under the video root,
        // while the file form hands it back as a separate document with its own declaration and
        // the same root, which is what VideoEntryFromFile enters again.
        if (written && form == Form::Text)
            written = AddAndEnter(xml, kVideoEntryRoot) && xml.AddSubDocument(entry.c_str()) &&
                      xml.LeaveElement();
        if (written && form == Form::File)
            videoEntry = std::u16string(kXmlDeclaration) + u"<" + kVideoEntryRoot + u">" + entry +
                         u"</" + kVideoEntryRoot + u">\r\n";
    }
    written = written && Add(xml, u"BeginTime", FormatText(u"%lld", settings.begin)) &&
              Add(xml, u"EndTime", FormatText(u"%lld", settings.end)) &&
              Add(xml, u"AspectRadioX", Ratio(settings.ratioX)) &&
              Add(xml, u"AspectRadioY", Ratio(settings.ratioY)) &&
              Add(xml, u"SourceWidth", Int(settings.sourceWidth)) &&
              Add(xml, u"SourceHeight", Int(settings.sourceHeight)) &&
              Add(xml, u"FlipMode", Int(settings.flipMode));
    // LeaveElement stands first so that it runs even when a part failed; with the operands
    // swapped, a failure would leave the position inside "SourceList".
    return xml.LeaveElement() && written;
}

bool WriteShape(CXmlHandle& xml, const SubPicSettings& settings) {
    // The settings' copy serves when there is no mask; with a mask, its current parameters replace
    // the copy, so changes made on the mask object itself are saved.
    MaskParams params = settings.maskParams;
    std::u16string maskPath;
    if (settings.mask) {
        Bstr path;
        settings.mask->GetPath(path.Put());
        maskPath = path.Text();
        settings.mask->GetMaskParams(&params);
    }
    // "Type" is written empty and ReadShape does not read it. Of the mask parameters only the
    // centre and the size are stored; `value` and `secondValue` have no element.
    const bool written =
        AddAndEnter(xml, u"ShapeList") && Add(xml, u"Enable", Int(settings.colourKey.enable)) &&
        Add(xml, u"Type", u"") && Add(xml, u"Value", Unsigned(settings.colourKey.colour)) &&
        Add(xml, u"Level", Unsigned(static_cast<DWORD>(settings.colourKey.level))) &&
        Add(xml, u"MaskFilePath", maskPath) && Add(xml, u"MaskCenterX", Ratio(params.centreX)) &&
        Add(xml, u"MaskCenterY", Ratio(params.centreY)) &&
        Add(xml, u"MaskWidth", Ratio(params.width)) &&
        Add(xml, u"MaskHeight", Ratio(params.height));
    return xml.LeaveElement() && written;
}

bool WriteBorder(CXmlHandle& xml, const BorderInfo& border) {
    const bool written =
        AddAndEnter(xml, u"BorderList") && Add(xml, u"Enable", Int(border.enable)) &&
        Add(xml, u"Size", Unsigned(border.size)) &&
        Add(xml, u"ColorBegin", Unsigned(border.colourBegin)) &&
        Add(xml, u"ColorEnd", Unsigned(border.colourEnd)) &&
        Add(xml, u"GradType", Unsigned(border.gradientType)) &&
        Add(xml, u"Alpha", Unsigned(border.alpha)) && Add(xml, u"Blur", Unsigned(border.blur));
    return xml.LeaveElement() && written;
}

bool WriteShadow(CXmlHandle& xml, const ShadowInfo& shadow) {
    const bool written =
        AddAndEnter(xml, u"ShadowList") && Add(xml, u"Enable", Int(shadow.enable)) &&
        Add(xml, u"Distance", Unsigned(shadow.distance)) &&
        Add(xml, u"Color", Unsigned(shadow.colour)) &&
        Add(xml, u"Direction", Unsigned(shadow.direction)) &&
        Add(xml, u"Alpha", Unsigned(shadow.alpha)) && Add(xml, u"Blur", Unsigned(shadow.blur));
    return xml.LeaveElement() && written;
}

bool WritePoint(CXmlHandle& xml, const MotionPoint& point) {
    return xml.Doc().AddElement(u"MotionPostion", nullptr) &&
           xml.SetAttribute(u"XPos", FormatText(u"%f", point.x).c_str()) &&
           xml.SetAttribute(u"YPos", FormatText(u"%f", point.y).c_str());
}

bool WriteKeyFrame(CXmlHandle& xml, const MotionKeyFrame& key) {
    return xml.Doc().AddElement(u"MotionEffect", nullptr) &&
           xml.SetAttribute(u"KeyFrame", FormatText(u"%f", key.KeyFrame).c_str()) &&
           xml.SetAttribute(u"ScaleX", FormatText(u"%f", key.scaleX).c_str()) &&
           xml.SetAttribute(u"ScaleY", FormatText(u"%f", key.scaleY).c_str()) &&
           xml.SetIntAttribute(u"Rotate", key.rotate) && xml.SetIntAttribute(u"Alpha", key.alpha);
}

// n key frames bound n - 1 segments, so 3 key frames give segments 0 and 1, and a single key frame
// gives none. The first segment that cannot be fetched ends the list, and the ones before it are
// kept.
std::vector<MotionSegment> SegmentsOf(IMotionResource* motion) {
    std::vector<MotionSegment> segments;
    INT keyFrames = 0;
    if (FAILED(motion->GetKeyFrameCount(&keyFrames))) return segments;
    for (INT s = 0; s + 1 < keyFrames; ++s) {
        MotionSegment segment{};
        if (FAILED(motion->GetSegment(s, &segment))) break;
        segments.push_back(segment);
    }
    return segments;
}

// The GUID and the segments are fetched before any element is added. The GUID names the installed
// motion that ReadMotion clones; the points and key frames are then laid over that clone.
bool WriteMotion(CXmlHandle& xml, IMotionResource* motion) {
    Bstr guid;
    if (!motion || FAILED(motion->GetGUID(guid.Put()))) return false;
    const std::vector<MotionSegment> segments = SegmentsOf(motion);
    if (!AddAndEnter(xml, u"MotionList")) return false;
    bool written = Add(xml, u"MotionGUID", guid.Text()) && AddAndEnter(xml, u"MotionConfig") &&
                   AddAndEnter(xml, u"MotionPosList");
    for (std::size_t s = 0; written && s < segments.size(); ++s) {
        // A segment's last point is the first of the next one, so only the final segment writes
        // its fourth point: 2 segments give 3 + 4 = 7 points.
        const int points = s + 1 == segments.size() ? 4 : 3;
        for (int p = 0; written && p < points; ++p) written = WritePoint(xml, segments[s].P[p]);
    }
    written = written && xml.LeaveElement() && AddAndEnter(xml, u"MotionEffectList");
    for (std::size_t s = 0; written && s < segments.size(); ++s) {
        written = WriteKeyFrame(xml, segments[s].A);
        // Key frames are shared in the same way: each segment writes its start A and the final one
        // also its end B, so 2 segments give 3 key frames.
        if (written && s + 1 == segments.size()) written = WriteKeyFrame(xml, segments[s].B);
    }
    // The first call leaves "MotionEffectList", the second "MotionConfig"; the one in the return
    // statement leaves "MotionList".
    written = written && xml.LeaveElement() && xml.LeaveElement();
    return xml.LeaveElement() && written;
}

// A sub-picture without a photo frame is valid, so having none to write is a success. A frame
// known only by its file is made here for this save and is not put into the settings, which are
// const.
bool WritePhotoFrame(CXmlHandle& xml, const SubPicSettings& settings) {
    ComPtr<IPhotoFrameResource> frame = settings.photoFrame;
    if (!frame && !settings.photoFrameFile.empty()) {
        ComPtr<CPhotoFrameResourceObj> made = CPhotoFrameResourceObj::MakeFromFile(
            settings.photoFrameFile, CPhotoFrameResourceObj::SearchFolders(settings.folder));
        // Detach gives up the reference and Attach takes it over without counting again, so
        // exactly one reference passes to the interface pointer.
        frame.Attach(made.Detach());
    }
    if (!frame) return true;
    ComPtr<ISerialize> serialize;
    // Here the untyped target is the XML handle itself, unlike the BSTR in VideoEntry: the frame
    // adds its element at the current position.
    return SUCCEEDED(frame.As(IID_ISerialize, serialize)) && SUCCEEDED(serialize->Save(&xml, 0));
}

bool WriteData(CXmlHandle& xml, const SubPicSettings& settings, Form form,
               std::u16string& videoEntry) {
    // The parts are chained with &&, so the first that fails stops the later ones, while those
    // already written stay in the document. The glare comes last and gets an element only when one
    // is set.
    if (!AddAndEnter(xml, u"SubPicData")) return false;
    bool written = WriteSource(xml, settings, form, videoEntry) && WriteShape(xml, settings) &&
                   WriteBorder(xml, settings.border) && WriteShadow(xml, settings.shadow) &&
                   WriteMotion(xml, settings.motion.Get()) && WritePhotoFrame(xml, settings);
    if (written && settings.glare)
        written = Add(xml, u"GlareResPath", GlarePathOf(settings.glare.Get()));
    return xml.LeaveElement() && written;
}

// --- Reading ---------------------------------------------------------------------------------

INT ReadInt(CXmlHandle& xml, LPCWSTR name) {
    return ParseSettingsNumber(xml.GetElementDataByName(name));
}

// Converting a double outside the DWORD range is undefined, so such values become 0: -5 and
// 4294967296 give 0, while 4294967295 is kept. The negated comparison also catches a NaN, for
// which a plain >= test would be false.
DWORD ReadUnsigned(CXmlHandle& xml, LPCWSTR name) {
    const double value = ReadDecimalText(xml.GetElementDataByName(name));
    return value <= 0 || !(value < 4294967296.0) ? 0 : static_cast<DWORD>(value);
}

double ReadDouble(CXmlHandle& xml, LPCWSTR name) {
    return ReadDecimalText(xml.GetElementDataByName(name));
}

// Parses the digits as an integer because a double holds whole numbers exactly only up to 2^53.
// Copying stops at the first non-ASCII unit, and leading blanks are skipped because from_chars
// does not skip them. A minus sign is accepted, a plus sign is not: "-1" gives -1, "4000ms" gives
// 4000, and "+5", an empty text or an overflow gives 0.
LONGLONG ReadInt64(CXmlHandle& xml, LPCWSTR name) {
    std::string digits;
    for (char16_t unit : xml.GetElementDataByName(name)) {
        if (unit > 0x7F) break;
        digits += static_cast<char>(unit);
    }
    const auto start = digits.find_first_not_of(" \t\r\n");
    LONGLONG value = 0;
    if (start != std::string::npos)
        std::from_chars(digits.data() + start, digits.data() + digits.size(), value);
    return value;
}

// True means the position is now inside the element, so the caller has to leave it; on a missing
// element there is nothing to leave.
bool Enter(CXmlHandle& xml, LPCWSTR name) {
    return xml.FindElement(name) && xml.EnterElement();
}

ComPtr<IMoxResource> AsResource(ComPtr<IAVFileResource>& file) {
    ComPtr<IMoxResource> resource;
    file.As(IID_IMoxResource, resource);
    return resource;
}

ComPtr<IMoxResource> OpenStill(const SubPicSettings& settings, const std::u16string& filePath) {
    if (filePath.empty()) return {};
    // A name lies in the sub-picture's folder; a full path (the text form) is taken as it is.
    return OpenMediaFile(filePath.front() == u'/' || settings.folder.empty()
                             ? filePath
                             : overlet::JoinPath(settings.folder, filePath));
}

ComPtr<IMoxResource> OpenVideoEntry(const std::u16string& entry) {
    ComPtr<IAVFileResourceMgr> media = MediaFileManager();
    ComPtr<IAVFileResource> file;
    // A manager that is missing, an empty entry and a call that succeeds without giving a file all
    // end as an empty pointer, which ReadSourceObject reports as a failed source.
    if (!media || entry.empty() || FAILED(media->CreateFromXml(entry.c_str(), 0, file.Put())) ||
        !file)
        return {};
    return AsResource(file);
}

// The "ResourceItem" of the file form's "AVFileResource.xml"; a shipped sub-picture's entry
// names its video relative to the folder.
std::u16string VideoEntryFromFile(const SubPicSettings& settings) {
    // The entry has a handle of its own, so the position in the template document that is being
    // read does not move.
    CXmlHandle entry;
    const std::u16string path = overlet::JoinPath(settings.folder, kVideoEntryFile);
    if (!entry.LoadFile(path.c_str()) || !entry.IsWellFormed() || !Enter(entry, kVideoEntryRoot) ||
        !Enter(entry, kResourceItem))
        return {};
    if (settings.resType == kSubPicShipped) {
        const std::u16string name = entry.GetElementDataByName(u"FilePath");
        entry.SetElementDataByName(u"FilePath", overlet::JoinPath(settings.folder, name).c_str());
    }
    // Stepping out selects "ResourceItem" from outside, the position ReadSourceObject has after
    // FindElement, so that GetSubDocument returns the whole item and not one of its children.
    entry.LeaveElement();
    return entry.GetSubDocument();
}

bool ReadSourceObject(CXmlHandle& xml, Form form, SubPicSettings& settings) {
    // A source that is already set is kept and the one named in the document is not opened; the
    // other values of "SourceList" are still read.
    if (settings.source) return true;
    if (settings.IsStill())
        settings.source = OpenStill(settings, xml.GetElementDataByName(u"FilePath"));
    else if (form == Form::File)
        settings.source = OpenVideoEntry(VideoEntryFromFile(settings));
    else if (Enter(xml, kVideoEntryRoot)) {
        if (xml.FindElement(kResourceItem)) settings.source = OpenVideoEntry(xml.GetSubDocument());
        xml.LeaveElement();
    }
    return static_cast<bool>(settings.source);
}

bool ReadSource(CXmlHandle& xml, Form form, SubPicSettings& settings) {
    if (!Enter(xml, u"SourceList")) return false;
    // Has to come before ReadSourceObject, which picks the way to open the source by this type.
    // Any value other than the video type is taken as a still picture.
    settings.type = ReadInt(xml, u"Type") == RESTYPE_SUBPICTURE_VIDEO ? RESTYPE_SUBPICTURE_VIDEO
                                                                      : RESTYPE_SUBPICTURE_IMAGE;
    // The result is held back rather than returned at once, so that the remaining numbers are read
    // and the element is left even when the source could not be opened.
    const bool read = ReadSourceObject(xml, form, settings);
    settings.begin = ReadInt64(xml, u"BeginTime");
    settings.end = ReadInt64(xml, u"EndTime");
    settings.ratioX = ReadDouble(xml, u"AspectRadioX");
    settings.ratioY = ReadDouble(xml, u"AspectRadioY");
    settings.sourceWidth = ReadInt(xml, u"SourceWidth");
    settings.sourceHeight = ReadInt(xml, u"SourceHeight");
    settings.flipMode = ReadInt(xml, u"FlipMode");
    xml.LeaveElement();
    // For a still beside its template the picture's real size replaces the saved numbers; if the
    // picture does not tell its size, the saved ones stay.
    if (read && form == Form::File && settings.IsStill()) {
        ComPtr<IImageFileResource> image;
        INT size[2] = {0, 0};
        if (SUCCEEDED(settings.source.As(IID_IImageFileResource, image)) &&
            SUCCEEDED(image->GetImageSize(size))) {
            settings.sourceWidth = size[0];
            settings.sourceHeight = size[1];
        }
    }
    return read;
}

// A saved mask, looked for as saved, then by its name in the sub-picture's folder and in the
// program's mask folder.
ComPtr<IMaskResource> OpenMask(const SubPicSettings& settings, const std::u16string& saved) {
    std::u16string path = overlet::FindFile(
        saved,
        {settings.folder, overlet::JoinPath(overlet::ProgramFolder(), overlet::kMasksFolder)});
    // When the search finds nothing, the mask is made with the path as it was saved.
    if (path.empty()) path = saved;
    ComPtr<IMaskResource> mask;
    mask.Attach(CMaskResourceObj::MakeFromFile(path).Detach());
    return mask;
}

bool ReadShape(CXmlHandle& xml, SubPicSettings& settings) {
    if (!Enter(xml, u"ShapeList")) return false;
    settings.colourKey.enable = ReadInt(xml, u"Enable");
    settings.colourKey.colour = ReadUnsigned(xml, u"Value");
    // The level goes through an unsigned number both ways, which brings a negative one back: -10
    // is saved as 4294967286, fits a DWORD and turns into -10 again in the cast.
    settings.colourKey.level = static_cast<INT>(ReadUnsigned(xml, u"Level"));
    const std::u16string maskPath = xml.GetElementDataByName(u"MaskFilePath");
    // Clears a mask left from earlier settings, so a document with an empty path ends with no
    // mask.
    settings.mask.Reset();
    if (!maskPath.empty()) {
        settings.mask = OpenMask(settings, maskPath);
        // The first two values come from the settings because the XML does not hold them; only the
        // centre and the size are read.
        settings.mask->SetMaskParams(settings.maskParams.value, settings.maskParams.secondValue,
                                     static_cast<float>(ReadDouble(xml, u"MaskCenterX")),
                                     static_cast<float>(ReadDouble(xml, u"MaskCenterY")),
                                     static_cast<float>(ReadDouble(xml, u"MaskWidth")),
                                     static_cast<float>(ReadDouble(xml, u"MaskHeight")));
    }
    return xml.LeaveElement();
}

bool ReadBorder(CXmlHandle& xml, BorderInfo& border) {
    if (!Enter(xml, u"BorderList")) return false;
    border.enable = ReadInt(xml, u"Enable");
    // The width is taken uncapped: 200 stays 200 in the settings and is saved as 200 again,
    // although DrawnBorderSize gives 128 for drawing.
    border.size = ReadInt(xml, u"Size");
    border.colourBegin = ReadUnsigned(xml, u"ColorBegin");
    border.colourEnd = ReadUnsigned(xml, u"ColorEnd");
    border.gradientType = ReadInt(xml, u"GradType");
    border.alpha = ReadInt(xml, u"Alpha");
    border.blur = ReadInt(xml, u"Blur");
    return xml.LeaveElement();
}

bool ReadShadow(CXmlHandle& xml, ShadowInfo& shadow) {
    if (!Enter(xml, u"ShadowList")) return false;
    shadow.enable = ReadInt(xml, u"Enable");
    shadow.distance = ReadInt(xml, u"Distance");
    shadow.colour = ReadUnsigned(xml, u"Color");
    shadow.direction = ReadInt(xml, u"Direction");
    shadow.alpha = ReadInt(xml, u"Alpha");
    shadow.blur = ReadInt(xml, u"Blur");
    return xml.LeaveElement();
}

float Attribute(CXmlHandle& xml, LPCWSTR name) {
    return static_cast<float>(ReadDecimalText(xml.GetAttribute(name)));
}

// The elements of one name in a list of MotionConfig, each read by `read`.
template <class Item, class ReadItem>
std::vector<Item> ReadList(CXmlHandle& xml, LPCWSTR list, LPCWSTR name, ReadItem read) {
    std::vector<Item> items;
    // A missing list is the same as an empty one; ApplyMotionConfig then finds no segments and
    // leaves the motion as it was cloned.
    if (!Enter(xml, list)) return items;
    for (bool found = xml.FindElement(name); found; found = xml.FindNextElement(name))
        items.push_back(read(xml));
    xml.LeaveElement();
    return items;
}

// Makes the motion's key frames as many as the segments read: all inner key frames go, then one
// is inserted at the end time of each read segment but the last.
void MatchKeyFrames(IMotionResource* motion, const std::vector<MotionKeyFrame>& keys,
                    std::size_t segments) {
    INT count = 0;
    motion->GetKeyFrameCount(&count);
    // The segments can be set in place when the count fits already. Otherwise index 1 is deleted
    // again and again, since the later key frames move down to it. With 5 key frames and 2
    // segments, three deletions leave the two outer ones, and one insertion at keys[1] makes the 3
    // needed.
    if (static_cast<std::size_t>(count) == segments + 1) return;
    while (count > 2 && SUCCEEDED(motion->DeleteKeyFrame(1))) --count;
    for (std::size_t s = 0; s + 1 < segments; ++s)
        motion->InsertKeyFrame(keys[s + 1].KeyFrame, kInsertSamples);
}

bool ApplyMotionConfig(CXmlHandle& xml, IMotionResource* motion) {
    // A motion without a stored configuration is valid and keeps the path and key frames of the
    // installed one.
    if (!Enter(xml, u"MotionConfig")) return true;
    const auto points =
        ReadList<MotionPoint>(xml, u"MotionPosList", u"MotionPostion", [](CXmlHandle& x) {
            return MotionPoint{Attribute(x, u"XPos"), Attribute(x, u"YPos")};
        });
    const auto keys =
        ReadList<MotionKeyFrame>(xml, u"MotionEffectList", u"MotionEffect", [](CXmlHandle& x) {
            return MotionKeyFrame{Attribute(x, u"KeyFrame"), Attribute(x, u"ScaleX"),
                                  Attribute(x, u"ScaleY"),
                                  ParseSettingsNumber(x.GetAttribute(u"Rotate")),
                                  ParseSettingsNumber(x.GetAttribute(u"Alpha"))};
        });
    xml.LeaveElement();
    // Inverts the 3n + 1 rule, dropping points that do not fill a segment: 7 points give 2
    // segments, and so do 9. Taking the smaller of this and the key frame count less one keeps
    // both lists within bounds in the loop below.
    const std::size_t fromPoints = points.empty() ? 0 : (points.size() - 1) / kPointsPerSegment;
    const std::size_t segments = std::min(fromPoints, keys.empty() ? 0 : keys.size() - 1);
    if (segments == 0) return true;
    MatchKeyFrames(motion, keys, segments);
    for (std::size_t s = 0; s < segments; ++s) {
        MotionSegment segment{keys[s], keys[s + 1], {}};
        // Segment s takes points 3s to 3s + 3, so segment 1 starts at point 3, which is also the
        // last point of segment 0.
        for (int p = 0; p < 4; ++p) segment.P[p] = points[s * kPointsPerSegment + p];
        motion->SetSegment(static_cast<INT>(s), &segment);
    }
    return true;
}

bool ReadMotion(CXmlHandle& xml, SubPicSettings& settings) {
    if (!Enter(xml, u"MotionList")) return false;
    // The motion is a clone, so laying the saved path over it does not alter the installed motion.
    // It enters the settings only after the configuration has been applied; on failure the earlier
    // motion stays.
    ComPtr<IMotionResource> motion = CloneOfMotion(xml.GetElementDataByName(u"MotionGUID"));
    const bool read = motion && ApplyMotionConfig(xml, motion.Get());
    if (read) settings.motion = motion;
    xml.LeaveElement();
    return read;
}

// The frame is optional: when ReadElement fails, the new object is released here and the settings
// keep the frame they had.
void ReadPhotoFrame(CXmlHandle& xml, SubPicSettings& settings) {
    ComPtr<CPhotoFrameResourceObj> frame(new CPhotoFrameResourceObj);
    if (frame->ReadElement(xml, CPhotoFrameResourceObj::SearchFolders(settings.folder)))
        settings.photoFrame.Attach(frame.Detach());
}

void ReadGlare(CXmlHandle& xml, SubPicSettings& settings) {
    if (!xml.FindElement(u"GlareResPath")) return;
    const std::u16string path = xml.GetElementDataByName(u"GlareResPath");
    ComPtr<IFxEffect> glare;
    // An empty path or a glare that cannot be made is passed over, and the settings keep their
    // earlier glare.
    if (!path.empty() && SUCCEEDED(CreateGlareEffect(path.c_str(), glare))) settings.glare = glare;
}

bool ReadData(CXmlHandle& xml, Form form, SubPicSettings& settings) {
    if (!Enter(xml, u"SubPicData")) return false;
    // These five parts are required and stop at the first failure, which leaves the settings
    // partly filled. The frame and the glare are read only after all five succeeded and cannot
    // make the read fail.
    const bool read = ReadSource(xml, form, settings) && ReadShape(xml, settings) &&
                      ReadBorder(xml, settings.border) && ReadShadow(xml, settings.shadow) &&
                      ReadMotion(xml, settings);
    if (read) {
        ReadPhotoFrame(xml, settings);
        ReadGlare(xml, settings);
    }
    xml.LeaveElement();
    return read;
}

bool ReadHeader(CXmlHandle& xml, SubPicSettings& settings) {
    if (!Enter(xml, u"HeaderInfo")) return false;
    settings.alias = xml.GetElementDataByName(u"Alians");
    // VideoEntryFromFile depends on this value to decide whether the video's path is relative to
    // the folder, so the header has to be read before the data.
    settings.resType = ReadInt(xml, u"ResType");
    return xml.LeaveElement();
}

}  // namespace

bool Write(const SubPicSettings& settings, Form form, std::u16string& document,
           std::u16string& videoEntry) {
    CXmlHandle xml;
    xml.NewDocument();
    const bool rooted = form == Form::Text
                            ? AddAndEnter(xml, kTextRoot)
                            : AddAndEnter(xml, kFileRoot) && AddAndEnter(xml, kFileChild);
    const bool written = rooted && AddAndEnter(xml, u"HeaderInfo") &&
                         Add(xml, u"Alians", settings.alias) &&
                         Add(xml, u"ResType", Int(settings.resType)) && xml.LeaveElement() &&
                         WriteData(xml, settings, form, videoEntry);
    // The text is taken even when a part failed, so the return value, not an empty document, tells
    // the caller that the form is incomplete.
    document = xml.GetDocText();
    return written;
}

bool Read(CXmlHandle& xml, Form form, SubPicSettings& settings) {
    if (!xml.IsWellFormed()) return false;
    // The caller may have moved about in the document, so the search for the root starts again
    // from the top.
    xml.ResetAll();
    const bool rooted = form == Form::Text ? Enter(xml, kTextRoot)
                                           : Enter(xml, kFileRoot) && Enter(xml, kFileChild);
    return rooted && ReadHeader(xml, settings) && ReadData(xml, form, settings);
}

}  // namespace subpicxml
