/*
 * Keeps the settings of one sub-picture and serves them through COM calls. Frames come from two
 * classes working together: CreateMediaStream builds a stream on this object, the stream reads
 * range, source and size ratio back from it and calls Render for each frame, and GetThumbnail
 * takes its picture from the first frame of such a stream. Setters that flag a change through the
 * modified flag make GetThumbnail render anew. The lock is there for the renderer and its cache.
 * SaveFile and CopyIntoFolder work in the folder held in the settings, which LoadFile fills in.
 */
#include "SubPicResourceObj.h"

#include <cmath>
#include <new>

#include "GlareEffect.h"
#include "NeighbourManagers.h"
#include "OverletFiles.h"
#include "ResourceList.h"
#include "SubPicResStreamObj.h"
#include "SubPicXml.h"
#include "base/com/Bstr.h"
#include "base/com/Trace.h"
#include "base/picture/ThumbnailObj.h"
#include "base/resource/MediaFileInterfaces.h"
#include "win/guard.h"

namespace {

constexpr LONGLONG kStillLength = 4000;         // a new still sub-picture's range, ms
constexpr LONGLONG kDefaultStillLength = 2000;  // a still range set empty, ms

bool HasPicture(IThumbnail* thumbnail) {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    return SUCCEEDED(thumbnail->GetBitmap(&header, &bits));
}

template <class Record>
HRESULT CopyRecord(const Record& record, Record* out) {
    if (!out) return E_FAIL;
    *out = record;
    return S_OK;
}

// The first video stream's size in the media information of a video resource.
void VideoSize(IMoxResource* source, INT& width, INT& height) {
    ComPtr<IAVFileResource> file;
    ComPtr<IMediaInfo> info;
    ComPtr<IProgramInfos> programs;
    ComPtr<IProgramInfo> program;
    ComPtr<IStreamInfos> streams;
    ComPtr<IStreamInfo> stream;
    // Each step uses the pointer the one before filled in, so the order matters. At the first
    // failure both sizes keep the values they came with.
    if (FAILED(source->QueryInterface(IID_IAVFileResource, file.PutVoid())) ||
        FAILED(file->GetMediaInfo(info.Put())) || FAILED(info->GetPrograms(programs.Put())) ||
        programs->Count() <= 0 || FAILED(programs->Item(0, program.Put())) ||
        FAILED(program->GetVideoStreams(streams.Put())) || streams->Count() <= 0 ||
        FAILED(streams->Item(0, stream.Put())) || !stream->GetVideoInfo())
        return;
    width = stream->GetVideoInfo()->Width;
    height = stream->GetVideoInfo()->Height;
}

// In seconds; 0 when the resource has no media information, which gives InitFromResource an empty
// range that a stream later widens to 1000 ms.
double MediaLength(IMoxResource* source) {
    ComPtr<IAVFileResource> file;
    ComPtr<IMediaInfo> info;
    if (FAILED(source->QueryInterface(IID_IAVFileResource, file.PutVoid())) ||
        FAILED(file->GetMediaInfo(info.Put())))
        return 0.0;
    return info->GetLength();
}

}  // namespace

CSubPicResourceObj::CSubPicResourceObj(INT thumbWidth, INT thumbHeight)
    : m_thumbWidth(thumbWidth), m_thumbHeight(thumbHeight) {}

CSubPicResourceObj::~CSubPicResourceObj() {
    // The lock is left before it goes with the object.
    CSingleLock lock(&m_lock);
    ComPtr<IImageFileResource> image;
    if (m_settings.IsStill() && SUCCEEDED(m_settings.source.As(IID_IImageFileResource, image)))
        image->MarkRemoved();
    // A stream holds a reference to its sub-picture, so none can still be rendering at this point.
    m_renderer.ReleaseCache();
}

HRESULT CSubPicResourceObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResource, static_cast<IMoxResource*>(this)},
                                 {IID_ISubPicResource, static_cast<ISubPicResource*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)}});
}

HRESULT CSubPicResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_FAIL;
    return win::GuardedCall([&] {
        m_settings.alias = name;
        return S_OK;
    });
}

HRESULT CSubPicResourceObj::GetName(BSTR* name) {
    return CopyText(m_settings.alias, name);
}

HRESULT CSubPicResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = m_settings.type;
    return S_OK;
}

// Takes the frame at the start of the range, where Create leaves the new stream. The sample
// belongs to the stream, so it is used before the local pointer lets the stream go.
HRESULT CSubPicResourceObj::RemakeThumbnail() {
    ComPtr<IMediaStream> stream;
    if (FAILED(CreateMediaStream(stream.Put(), nullptr))) return E_FAIL;
    const MediaSample* sample = stream->GetSample();
    return sample ? m_thumbnail->MakeFromSample(sample) : E_FAIL;
}

HRESULT CSubPicResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    return win::GuardedCall([&] {
        if (!m_thumbnail) {
            m_thumbnail.Attach(new CThumbnailObj(m_thumbWidth, m_thumbHeight));
            m_thumbnail->AddRef();
            // With a folder, the thumbnail gets its file's path before HasPicture is asked, so a
            // picture saved there can serve without a rendering.
            if (!m_settings.folder.empty())
                m_thumbnail->SetPath(overlet::JoinPath(m_settings.folder, kThumbnailFile).c_str());
        }
        // A setting changed, or there is no picture yet (a sub-picture never saved).
        if ((m_settings.modified || !HasPicture(m_thumbnail.Get())) && FAILED(RemakeThumbnail()) &&
            !HasPicture(m_thumbnail.Get()))
            return E_FAIL;
        // Cleared only after the remake, because attaching a stream can call SetTimeRange, which
        // sets the flag again. A failed remake also ends here if an older picture exists, and that
        // picture is handed out.
        m_settings.modified = false;
        return m_thumbnail.CopyTo(thumbnail);
    });
}

HRESULT CSubPicResourceObj::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    if (audio) *audio = nullptr;
    if (!out) return E_FAIL;
    return win::GuardedCall([&] {
        return CSubPicResStreamObj::Create(this, m_settings.canvasWidth, m_settings.canvasHeight,
                                           out);
    });
}

HRESULT CSubPicResourceObj::Clone(ISubPicResource** copy) {
    if (!copy) return E_FAIL;
    *copy = nullptr;
    return win::GuardedCall([&] { return MakeClone(copy); });
}

// Copies the settings one by one, so a new setting must be added here to reach a clone. The source
// object is shared, while motion, mask and glare are made anew. The folder is left out, so the
// clone does not use the original's thumbnail file.
HRESULT CSubPicResourceObj::MakeClone(ISubPicResource** copy) {
    ComPtr<CSubPicResourceObj> clone(new CSubPicResourceObj(m_thumbWidth, m_thumbHeight));
    SubPicSettings& to = clone->m_settings;
    const SubPicSettings& from = m_settings;
    to.type = from.type;
    to.ratioX = from.ratioX;
    to.ratioY = from.ratioY;
    to.flipMode = from.flipMode;
    to.begin = from.begin;
    to.end = from.end;
    to.sourceWidth = from.sourceWidth;
    to.sourceHeight = from.sourceHeight;
    to.colourKey = from.colourKey;
    to.border = from.border;
    to.shadow = from.shadow;
    to.maskParams = from.maskParams;
    to.photoFrameFile = from.photoFrameFile;
    to.source = from.source;
    to.resType = kSubPicUser;
    // A motion is required and a mask is optional: a sub-picture without a motion cannot be
    // cloned.
    if (!from.motion || FAILED(from.motion->Clone(to.motion.Put())) || !to.motion) return E_FAIL;
    if (from.mask && (FAILED(from.mask->Clone(to.mask.Put())) || !to.mask)) return E_FAIL;
    if (from.glare) {
        const std::u16string path = GlarePathOf(from.glare.Get());
        const HRESULT result = clone->SetGlare(path.c_str());
        if (FAILED(result)) return result;
    }
    *copy = clone.Detach();
    return S_OK;
}

HRESULT CSubPicResourceObj::SetSizeRatio(double x, double y) {
    // The first tests refuse NaN and infinity, which the comparisons with 0 would not all catch.
    // Zero passes, and the stream then draws at one pixel.
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0) return E_FAIL;
    // A change below a thousandth does not call for a new rendering.
    const bool changed = std::trunc((x - m_settings.ratioX) * 1000) != 0 ||
                         std::trunc((y - m_settings.ratioY) * 1000) != 0;
    // From 0.5 to 0.5004 the difference times 1000 is 0.4, cut to 0, so nothing is flagged; to
    // 0.503 it is about 3 and counts. The new ratio is stored in both cases.
    if (changed) m_settings.Changed();
    m_settings.ratioX = x;
    m_settings.ratioY = y;
    return S_OK;
}

HRESULT CSubPicResourceObj::GetSizeRatio(double* x, double* y) {
    if (!x || !y) return E_FAIL;
    *x = m_settings.ratioX;
    *y = m_settings.ratioY;
    return S_OK;
}

HRESULT CSubPicResourceObj::GetSourceSize(INT* width, INT* height) {
    if (!width || !height) return E_FAIL;
    *width = m_settings.sourceWidth;
    *height = m_settings.sourceHeight;
    return S_OK;
}

HRESULT CSubPicResourceObj::SetTimeRange(LONGLONG begin, LONGLONG end) {
    if (m_settings.IsStill()) {
        // A still keeps only the length: 5000 to 8000 becomes 0 to 3000, while an empty or
        // reversed range becomes 0 to 2000. A video's range is stored unchecked.
        const LONGLONG length = end - begin;
        begin = 0;
        end = length <= 0 ? kDefaultStillLength : length;
    }
    m_settings.begin = begin;
    m_settings.end = end;
    m_settings.modified = true;
    return S_OK;
}

HRESULT CSubPicResourceObj::GetTimeRange(LONGLONG* begin, LONGLONG* end) {
    if (!begin || !end) return E_FAIL;
    *begin = m_settings.begin;
    *end = m_settings.end;
    return S_OK;
}

HRESULT CSubPicResourceObj::SetFlipMode(INT mode) {
    m_settings.flipMode = mode;
    m_settings.Changed();
    return S_OK;
}

HRESULT CSubPicResourceObj::GetFlipMode(INT* mode) {
    if (!mode) return E_FAIL;
    *mode = m_settings.flipMode;
    return S_OK;
}

HRESULT CSubPicResourceObj::SetColorKey(INT enable, INT type, DWORD colour, INT level) {
    m_settings.colourKey = {enable, type, colour, level};
    m_settings.Changed();
    return S_OK;
}

HRESULT CSubPicResourceObj::GetColorKey(ColorKeyInfo* key) {
    return CopyRecord(m_settings.colourKey, key);
}

HRESULT CSubPicResourceObj::SetBorder(INT enable, INT size, INT blur, INT alpha, DWORD colourBegin,
                                      DWORD colourEnd, INT gradientType) {
    m_settings.border = {enable, size, blur, alpha, colourBegin, colourEnd, gradientType};
    m_settings.Changed();
    return S_OK;
}

HRESULT CSubPicResourceObj::GetBorder(BorderInfo* border) {
    return CopyRecord(m_settings.border, border);
}

HRESULT CSubPicResourceObj::SetShadow(INT enable, INT distance, INT blur, INT alpha, DWORD colour,
                                      INT direction) {
    m_settings.shadow = {enable, distance, blur, alpha, colour, direction};
    m_settings.Changed();
    return S_OK;
}

HRESULT CSubPicResourceObj::GetShadow(ShadowInfo* shadow) {
    return CopyRecord(m_settings.shadow, shadow);
}

HRESULT CSubPicResourceObj::GetSource(IMoxResource** source) {
    if (!source) return E_FAIL;
    return m_settings.source.CopyTo(source);
}

HRESULT CSubPicResourceObj::SetMask(IMaskResource* mask) {
    // The old mask goes first, so null simply removes it, and a failed clone leaves none. A clone
    // is kept so that the caller's later changes to its mask do not reach this object.
    m_settings.mask.Reset();
    m_settings.Changed();
    if (!mask) return S_OK;
    ComPtr<IMaskResource> clone;
    if (FAILED(mask->Clone(clone.Put())) || !clone) return E_FAIL;
    m_settings.mask = clone;
    return S_OK;
}

HRESULT CSubPicResourceObj::GetMask(IMaskResource** mask) {
    if (!mask) return E_FAIL;
    return m_settings.mask.CopyTo(mask);
}

HRESULT CSubPicResourceObj::SetMotion(IMotionResource* motion) {
    // Null is refused before anything is dropped, because cloning and saving need a motion. Past
    // this point the old motion is gone even if the new one cannot be cloned.
    if (!motion) return E_FAIL;
    m_settings.motion.Reset();
    m_settings.Changed();
    ComPtr<IMotionResource> clone;
    if (FAILED(motion->Clone(clone.Put())) || !clone) return E_FAIL;
    m_settings.motion = clone;
    return S_OK;
}

HRESULT CSubPicResourceObj::GetMotion(IMotionResource** motion) {
    if (!motion) return E_FAIL;
    return m_settings.motion.CopyTo(motion);
}

HRESULT CSubPicResourceObj::SetMetaData(IMetaDataResource* metadata) {
    // Shared with the caller, not cloned, and null removes it. No flag is set, so the thumbnail is
    // not made again.
    m_settings.metadata = ComPtr<IMetaDataResource>(metadata);
    return S_OK;
}

HRESULT CSubPicResourceObj::GetMetaData(IMetaDataResource** metadata) {
    if (!metadata) return E_INVALIDARG;
    return m_settings.metadata.CopyTo(metadata);
}

HRESULT CSubPicResourceObj::GetResType(INT* type) {
    if (!type) return E_FAIL;
    *type = m_settings.resType;
    return S_OK;
}

// Shows the bare source at the start of the range, without the sub-picture's effects or canvas. A
// new thumbnail is made on each call, at the sample's own size and not at m_thumbWidth by
// m_thumbHeight.
HRESULT CSubPicResourceObj::GetSourceThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    if (!m_settings.source) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<IMediaStream> stream;
        if (FAILED(m_settings.source->CreateMediaStream(stream.Put(), nullptr)) || !stream)
            return E_FAIL;
        stream->Seek(m_settings.begin / 1000.0, 0);
        const MediaSample* sample = stream->GetSample();
        if (!sample) return E_FAIL;
        const bool planar = sample->planar.layout == SAMPLE_LAYOUT_PLANAR;
        const INT width = planar ? sample->planar.width : sample->bitmap.header.biWidth;
        // A bitmap stored top-down has a negative biHeight, so -480 counts as 480.
        const INT height =
            planar ? sample->planar.height : std::abs(sample->bitmap.header.biHeight);
        ComPtr<IThumbnail> made(new CThumbnailObj(width, height));
        const HRESULT result =
            planar ? made->MakeFromSample(sample)
                   : made->SetFromBitmap(&sample->bitmap.header, sample->bitmap.pixels);
        if (FAILED(result)) return result;
        *thumbnail = made.Detach();
        return S_OK;
    });
}

HRESULT CSubPicResourceObj::Render(PixImage* target, PixImage* source, INT index, INT count) {
    if (!target || !source) return E_FAIL;
    CSingleLock lock(&m_lock);
    // The index can be greater than the count, as the stream's Next stops at count + 1 and its
    // Seek does not clip to the count.
    return win::GuardedCall([&] { return m_renderer.Render(target, source, index, count); });
}

HRESULT CSubPicResourceObj::ReleaseCache() {
    CSingleLock lock(&m_lock);
    m_renderer.ReleaseCache();
    return S_OK;
}

HRESULT CSubPicResourceObj::SetPhotoFrame(IPhotoFrameResource* frame) {
    m_settings.photoFrame = ComPtr<IPhotoFrameResource>(frame);
    // The file name went with the former frame; left in place, it would be copied into clones,
    // since MakeClone takes the name and not the frame object.
    m_settings.photoFrameFile.clear();
    m_settings.Changed();
    return S_OK;
}

HRESULT CSubPicResourceObj::GetPhotoFrame(IPhotoFrameResource** frame) {
    if (!frame) return E_FAIL;
    return m_settings.photoFrame.CopyTo(frame);
}

HRESULT CSubPicResourceObj::SetSourceSize(INT width, INT height) {
    m_settings.sourceWidth = width;
    m_settings.sourceHeight = height;
    return S_OK;
}

HRESULT CSubPicResourceObj::SetCanvasAspect(INT x, INT y) {
    if (x < 1 || y < 1) return E_FAIL;
    m_settings.aspectX = x;
    m_settings.aspectY = y;
    return S_OK;
}

HRESULT CSubPicResourceObj::Invalidate() {
    // Only dirty is set, not modified, so this call alone does not make GetThumbnail render again.
    m_settings.dirty = true;
    return S_OK;
}

HRESULT CSubPicResourceObj::SetGlare(LPCWSTR path) {
    // A null path keeps the glare there is.
    if (!path) return E_FAIL;
    // Dropped before the new one is made, so an empty path removes the glare and a failure does
    // not bring the old one back.
    m_settings.glare.Reset();
    m_settings.dirty = true;
    if (!*path) return S_OK;
    return win::GuardedCall([&] { return CreateGlareEffect(path, m_settings.glare); });
}

HRESULT CSubPicResourceObj::GetGlare(BSTR* path) {
    if (!path) return E_FAIL;
    *path = nullptr;
    if (!m_settings.glare) return S_OK;
    return win::GuardedCall([&] { return CopyText(GlarePathOf(m_settings.glare.Get()), path); });
}

HRESULT CSubPicResourceObj::SaveToFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CSubPicResourceObj::LoadFromFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CSubPicResourceObj::Save(void* target, INT) {
    if (!target) return E_FAIL;
    return win::GuardedCall([&] {
        std::u16string text, videoEntry;
        // A sub-picture that cannot be written whole (one without a motion) hands out nothing.
        if (!subpicxml::Write(m_settings, subpicxml::Form::Text, text, videoEntry)) return E_FAIL;
        // Here the target is a BSTR pointer to fill, and the caller owns the string; Load, in
        // contrast, takes the text itself.
        return CopyText(text, static_cast<BSTR*>(target));
    });
}

HRESULT CSubPicResourceObj::Load(void* source, INT) {
    if (!source) return E_FAIL;
    return win::GuardedCall([&] {
        CXmlHandle xml;
        if (!xml.SetDocText(static_cast<const WCHAR*>(source))) return E_FAIL;
        const bool read = subpicxml::Read(xml, subpicxml::Form::Text, m_settings);
        // Flagged even when the read fails, since some settings may have been replaced by then.
        m_settings.Changed();
        return read ? S_OK : E_FAIL;
    });
}

HRESULT CSubPicResourceObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CSubPicResourceObj::Reserved8(void*) {
    return E_NOTIMPL;
}

HRESULT CSubPicResourceObj::InitFromResource(IMoxResource* mediaFile) {
    if (!mediaFile) return E_FAIL;
    return win::GuardedCall([&] {
        // The one step that can fail the call comes first, so without a motion the settings stay
        // as they were.
        ComPtr<IMotionResource> motion = CloneOfMotion(kDefaultMotionGuid);
        if (!motion) return E_FAIL;
        SubPicSettings& settings = m_settings;
        settings.motion = motion;
        settings.source = ComPtr<IMoxResource>(mediaFile);
        Bstr name;
        if (SUCCEEDED(mediaFile->GetName(name.Put()))) settings.alias = name.Text();
        INT type = RESTYPE_IMAGE;
        mediaFile->GetType(&type);
        if (type != RESTYPE_VIDEO) {
            settings.begin = 0;
            settings.end = kStillLength;
            ComPtr<IImageFileResource> image;
            INT size[2] = {0, 0};
            if (SUCCEEDED(mediaFile->QueryInterface(IID_IImageFileResource, image.PutVoid())) &&
                SUCCEEDED(image->GetImageSize(size))) {
                settings.sourceWidth = size[0];
                settings.sourceHeight = size[1];
            }
        } else {
            settings.type = RESTYPE_SUBPICTURE_VIDEO;
            VideoSize(mediaFile, settings.sourceWidth, settings.sourceHeight);
            settings.begin = 0;
            // Seconds become whole milliseconds, 12.3456 giving 12346.
            settings.end = std::llround(MediaLength(mediaFile) * 1000);
        }
        settings.resType = kSubPicUser;
        return S_OK;
    });
}

HRESULT CSubPicResourceObj::LoadFile(const std::u16string& path) {
    const std::u16string folder = overlet::FolderPart(path);
    // SaveFile, the thumbnail and FileCopy all join names to the folder, so a path without one is
    // refused. The folder is stored before the file is read and stays even if reading fails.
    if (folder.empty()) return E_FAIL;
    m_settings.folder = folder;
    CXmlHandle xml;
    if (!xml.LoadFile(path.c_str())) return E_FAIL;
    // No Changed() here, unlike in Load, as the settings now come from what is on disk.
    return subpicxml::Read(xml, subpicxml::Form::File, m_settings) ? S_OK : E_FAIL;
}

// Writes the template first and, only if Write produced a video entry, a second file beside it. If
// the second fails, the first stays on disk.
HRESULT CSubPicResourceObj::SaveFile() {
    std::u16string document, videoEntry;
    if (!subpicxml::Write(m_settings, subpicxml::Form::File, document, videoEntry)) return E_FAIL;
    CXmlHandle xml;
    const std::u16string path = overlet::JoinPath(m_settings.folder, subpicxml::kTemplateFile);
    if (!xml.SetDocString(document) || !xml.SaveFile(path.c_str())) return E_FAIL;
    if (videoEntry.empty()) return S_OK;
    CXmlHandle entry;
    const std::u16string entryPath =
        overlet::JoinPath(m_settings.folder, subpicxml::kVideoEntryFile);
    return entry.SetDocString(videoEntry) && entry.SaveFile(entryPath.c_str()) ? S_OK : E_FAIL;
}

// Gathers the mask's file, a still's source file and the thumbnail; a video source is not copied.
// The copies report nothing, so apart from a missing source only the thumbnail decides the result.
HRESULT CSubPicResourceObj::CopyIntoFolder() {
    if (!m_settings.source) return E_FAIL;
    if (m_settings.mask) {
        Bstr maskPath;
        if (SUCCEEDED(m_settings.mask->GetPath(maskPath.Put())) && !maskPath.View().empty())
            FileCopy(maskPath.View());
    }
    ComPtr<IAVFileResource> file;
    Bstr sourcePath;
    if (m_settings.IsStill() && SUCCEEDED(m_settings.source.As(IID_IAVFileResource, file)) &&
        SUCCEEDED(file->GetFilePath(sourcePath.Put())))
        FileCopy(sourcePath.View());
    ComPtr<IThumbnail> thumbnail;
    if (FAILED(GetThumbnail(thumbnail.Put()))) return E_FAIL;
    const std::u16string thumbPath = overlet::JoinPath(m_settings.folder, kThumbnailFile);
    return thumbnail->SaveToFile(thumbPath.c_str());
}

// Keeps only the last part of the name, so a file already in the folder is its own target and is
// left alone. Two files with one name share a target, and the first stays.
void CSubPicResourceObj::FileCopy(std::u16string_view file) const {
    const std::u16string target = overlet::JoinPath(m_settings.folder, overlet::NamePart(file));
    const std::u16string source(file);
    // A file of that name already in the folder is kept: the copy is made once.
    if (overlet::Exists(target)) return;
    std::string bytes;
    TRACE_LINE(u"Begin to Open Read File %s", source.c_str());
    if (!overlet::ReadWholeFile(source, bytes)) return;
    TRACE_LINE(u"Open Read File %s Suc!", source.c_str());
    TRACE_LINE(u"Begin to Open Write File %s", target.c_str());
    if (!overlet::WriteNewFile(target, bytes)) return;
    TRACE_LINE(u"Open Write File %s Suc!", target.c_str());
}

// Reaches streams made from now on; an open one keeps its size. The shared default picture may
// still impose another, as it is made once at the first size asked for.
void CSubPicResourceObj::SetCanvasSize(INT width, INT height) {
    m_settings.canvasWidth = width;
    m_settings.canvasHeight = height;
}
