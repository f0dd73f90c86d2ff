#include "AVFileResourceObj.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <string_view>

#include "BmpFile.h"
#include "ImageResStreamObj.h"
#include "ListValues.h"
#include "MediaInfoXml.h"
#include "MediaLibrary.h"
#include "PictureFile.h"
#include "ProbedMediaCache.h"
#include "ScaledCopyCache.h"
#include "base/com/FileName.h"
#include "base/com/Trace.h"
#include "base/media/MediaInfo.h"
#include "base/picture/ThumbnailObj.h"
#include "base/resource/ThumbnailElement.h"
#include "base/xml/XmlHandle.h"
#include "cutmark/Cutmark.h"
#include "journa/Journa.h"
#include "mediary/Mediary.h"
#include "win/codepage.h"
#include "win/filecause.h"
#include "win/guard.h"

namespace {

// Every picture extension as "*.ext;". MPEG-2 video ("m2v") is not among them: such files are
// videos and go through the stream factory.
constexpr std::u16string_view kPictureExtensions =
    u"*.bmp;*.jpg;*.jpeg;*.jp2;*.gif;*.png;*.ico;*.html;*.info;*.miff;*.mpc;*.mtv;*.pdb;*.rgb;"
    u"*.sfw;*.sgi;*.tif;*.tiff;*.uyvy;*.viff;*.ycbcr;*.yuv;*.emf;*.cmyk;*.dot;*.fax;*.art;*.jng;"
    u"*.pcl;*.map;*.win;*.logo;*.rose;*.app1;*.icc;*.tile;*.vid;*.picon;*.scan;*.cur;*.wmf;*.avs;"
    u"*.cgm;*.cin;*.crw;*.cut;*.dcm;*.dcr;*.dcx;*.dib;*.dng;*.dpx;*.epi;*.eps;*.ept;*.msl;*.mvg;"
    u"*.man;*.mat;*.mng;*.sun;*.svg;*.tga;*.tim;*.vmf;*.pict;*.print;*.pnm;*.ppm;*.fig;*.epdf;"
    u"*.pbm;*.pcx;*.ps;*.cr2;*.djvu;*.exr;*.fits;*.fpx;*.gplt;*.gray;*.jpc;*.mrw;*.otb;*.pam;"
    u"*.pef;*.pfm;*.pxi;*.psd;*.pwp;*.raf;*.rla;*.xbm;*.xpm;*.xwd;*.x3f;*.iptc;*.jfif;*.jpe;";

constexpr std::u16string_view kAudioThumbnail = u"/AudioThumb/AudioThumbnailImage.bmp";

// The display name: the file name without its last extension (the whole name when nothing
// would be left, so that an entry always has a name to be listed by).
std::u16string AliasOf(const std::u16string& path) {
    const std::u16string name = GetFileNamePart(path);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.bmp", the name of a scaled copy an earlier version wrote.
bool IsSavedCopyName(std::u16string_view name) {
    constexpr std::u16string_view kPattern = u"{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.bmp";
    if (name.size() != kPattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (kPattern[i] != u'X') {
            if (c != kPattern[i]) return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

bool IsOpaque(PixImage* picture) {
    const BYTE* pixels = PixBits(picture);
    const auto bytes = static_cast<std::size_t>(PixByteSize(picture));
    if (!pixels || PixBitCount(picture) != 32) return false;
    for (std::size_t at = 3; at < bytes; at += 4)
        if (pixels[at] != 255) return false;
    return true;
}

HRESULT NewThumbnail(INT width, INT height, ComPtr<IThumbnail>& thumbnail) {
    auto* made = new (std::nothrow) CThumbnailObj(width, height);
    if (!made) return E_OUTOFMEMORY;
    thumbnail = ComPtr<IThumbnail>(made);
    return S_OK;
}

HRESULT HandOut(const ComPtr<IThumbnail>& thumbnail, IThumbnail** out) {
    if (!thumbnail || !out) return E_POINTER;
    return thumbnail.CopyTo(out);
}

HRESULT NewBstr(const std::u16string& text, BSTR* out) {
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The extractor's thumbnail belongs to another library: its picture is copied into our own.
HRESULT ExtractThumbnail(IThumbExtractor* extractor, IMediaStream* stream, INT flag,
                         IThumbnail* target) {
    ComPtr<IThumbnail> picked;
    HRESULT hr = extractor->Prepare(stream, flag);
    if (SUCCEEDED(hr)) hr = extractor->GetThumbnail(picked.Put());
    if (FAILED(hr) || !picked) return E_FAIL;
    BITMAPINFOHEADER* header = nullptr;
    BYTE* pixels = nullptr;
    hr = picked->GetBitmap(&header, &pixels);
    if (SUCCEEDED(hr)) hr = target->SetFromBitmap(header, pixels);
    return SUCCEEDED(hr) ? S_OK : E_FAIL;
}

// A stream list passes when it has a stream and every stream can seek and has a length. A stream
// that gives no format block keeps the verdict of the stream before it (failed for the first).
bool StreamsCanSeek(IStreamInfos* streams) {
    const LONG count = streams->Count();
    bool passed = false;
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IStreamInfo> stream;
        if (FAILED(streams->Item(index, stream.Put())) || !stream) continue;
        if (stream->GetType() == STREAM_TYPE_AUDIO) {
            if (const AudioInfo* audio = stream->GetAudioInfo())
                passed = !(audio->CapsFlag & CAPS_UNUSABLE_MASK) &&
                         (audio->Length > 0 || stream->GetLength() > 0);
        } else if (const VideoInfo* video = stream->GetVideoInfo()) {
            passed = !(video->CapsFlag & CAPS_UNUSABLE_MASK);
        }
        if (!passed) return false;
    }
    return passed;
}

// A copy whose pixels are all there, told from its headers and size alone: one cut short (the
// system stopped before it reached the disk) is read, refused and made again.
bool IsWholeCopy(const std::u16string& path) {
    BmpLayout layout;
    return ReadBmpFileLayout(path, layout) && layout.bitCount == 32;
}

// Sets the thumbnail from the cache's picture of its size made from the copy of `copy`; false
// when there is none (one that cannot be read is deleted).
bool TakeCachedThumbnail(const CScaledCopyCache::Key& copy, IThumbnail* thumbnail) {
    CScaledCopyCache& cache = CScaledCopyCache::Thumbnails();
    INT width = 0;
    INT height = 0;
    if (!thumbnail || FAILED(thumbnail->GetSize(&width, &height))) return false;
    const CScaledCopyCache::Key key = CScaledCopyCache::MadeFrom(copy, width, height);
    const std::optional<CScaledCopyCache::Entry> entry = cache.Find(key);
    if (!entry) return false;
    const OwnedPicture picture(PixCreate());
    if (picture && LoadBmpFile(entry->path, picture.get()) && PixBitCount(picture.get()) == 32 &&
        PixWidth(picture.get()) == width && PixHeight(picture.get()) == height &&
        SUCCEEDED(thumbnail->SetFromBitmap(PixHeader(picture.get()), PixBits(picture.get()))))
        return true;
    cache.Forget(key);
    return false;
}

// Keeps the thumbnail's picture in the cache of thumbnails, as made from the copy of `copy`.
void StoreThumbnail(const CScaledCopyCache::Key& copy, INT wholeWidth, INT wholeHeight,
                    IThumbnail* thumbnail) {
    INT width = 0;
    INT height = 0;
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    if (!thumbnail || FAILED(thumbnail->GetSize(&width, &height)) ||
        FAILED(thumbnail->GetBitmap(&header, &bits)))
        return;
    const OwnedPicture picture(PixFromBitmap(header, bits));
    if (picture)
        CScaledCopyCache::Thumbnails().Store(CScaledCopyCache::MadeFrom(copy, width, height),
                                             wholeWidth, wholeHeight, picture.get());
}

// The size of the scaled copy of a width x height picture larger than the saved size: scaled by
// the smaller of the two ratios, so that the copy fits the saved size; the side that sets the
// ratio gets the saved size exactly, the other is truncated (at least 1).
struct CopyExtent {
    INT width = 0;
    INT height = 0;
};
CopyExtent CopySize(INT width, INT height, INT savedWidth, INT savedHeight) {
    INT scaledWidth = savedWidth;
    INT scaledHeight = savedHeight;
    if (static_cast<long long>(savedWidth) * height <= static_cast<long long>(savedHeight) * width)
        scaledHeight = static_cast<INT>(static_cast<long long>(height) * savedWidth / width);
    else
        scaledWidth = static_cast<INT>(static_cast<long long>(width) * savedHeight / height);
    return {std::max(scaledWidth, 1), std::max(scaledHeight, 1)};
}

// A fingerprint of the thumbnail's picture (its header and pixel rows), to tell a picture changed
// in place; 0 when there is no picture.
std::size_t PictureFingerprint(IThumbnail* thumbnail) {
    BITMAPINFOHEADER* header = nullptr;
    BYTE* pixels = nullptr;
    if (!thumbnail || FAILED(thumbnail->GetBitmap(&header, &pixels)) || !header) return 0;
    const auto bytes = [](const void* start, std::size_t count) {
        return std::hash<std::string_view>()(
            std::string_view(static_cast<const char*>(start), count));
    };
    // Only a 32-bit picture is written into an entry with its pixels.
    const bool written = pixels && header->biBitCount == 32 && header->biWidth > 0;
    const std::size_t pixelPrint =
        written ? bytes(pixels, std::size_t(header->biWidth) * std::abs(header->biHeight) * 4) : 0;
    return bytes(header, sizeof *header) * 31 + pixelPrint;
}

void AddThumbnailElement(CXmlHandle& xml, LPCWSTR name, IThumbnail* thumbnail) {
    std::u16string text;
    if (SUCCEEDED(WriteThumbnailElement(name, thumbnail, text))) xml.AddSubDocument(text.c_str());
}

}  // namespace

CAVFileResourceObj::CAVFileResourceObj(const ThumbInfo* info)
    : m_thumbInfo(info ? *info : ResourceThumbInfo()) {}

CAVFileResourceObj::~CAVFileResourceObj() {
    if (m_removed && !m_savedPath.empty() && m_savedPath != m_filePath &&
        IsOwnSavedCopy(m_savedPath))
        ::unlink(win::Utf16ToUtf8(m_savedPath).c_str());
}

HRESULT CAVFileResourceObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IAVFileResource, static_cast<IAVFileResource*>(this)},
                                 {IID_IMoxResource, static_cast<IAVFileResource*>(this)},
                                 {IID_IImageFileResource, static_cast<IImageFileResource*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)},
                                 {IID_IEventHandle, static_cast<IEventHandle*>(this)}});
}

// --- IMoxResource ------------------------------------------------------------------------------

HRESULT CAVFileResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_POINTER;
    return win::GuardedCall([&] {
        m_alias = name;
        return S_OK;
    });
}

HRESULT CAVFileResourceObj::GetName(BSTR* name) {
    if (!name || m_alias.empty()) return E_FAIL;
    return NewBstr(m_alias, name);
}

HRESULT CAVFileResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = m_resType;
    return S_OK;
}

HRESULT CAVFileResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    return win::GuardedCall([&] {
        const HRESULT taken = TakePendingThumbnails();
        return FAILED(taken) ? taken : HandOut(m_resThumb, thumbnail);
    });
}

HRESULT CAVFileResourceObj::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (audio) *audio = nullptr;
    return win::GuardedCall([&] {
        if (m_resType == RESTYPE_IMAGE) return OpenPictureStream(out);
        if (m_resType != RESTYPE_VIDEO && m_resType != RESTYPE_AUDIO) return E_FAIL;
        if (!CanOpenForReading(m_filePath)) {
            FireEvent(EVENT_MEDIA_FILE_MISSING, m_filePath.c_str());
            return E_FAIL;
        }
        ComPtr<IMediaStreamFactory> factory;
        HRESULT hr = CreateStreamFactory(factory.Put());
        if (FAILED(hr)) return hr;
        hr = factory->CreateStream(this, audio, out);
        if (SUCCEEDED(hr))
            TRACE_LINE(u"Decode File [%s] Succeeded!", m_filePath.c_str());
        else
            TRACE_LINE(u"Decode File [%s] Failed!", m_filePath.c_str());
        return hr;
    });
}

HRESULT CAVFileResourceObj::OpenPictureStream(IMediaStream** out) {
    const std::u16string shown = PathToShow();
    if (!CanOpenForReading(shown)) {
        FireEvent(EVENT_MEDIA_FILE_MISSING, m_filePath.c_str());
        return E_FAIL;
    }
    const ComPtr<CImageResStreamObj> stream(new (std::nothrow) CImageResStreamObj);
    if (!stream) return E_OUTOFMEMORY;
    const bool withoutCopy = shown == m_filePath && (m_imgWidth > m_thumbInfo.ImgSavedWidth ||
                                                     m_imgHeight > m_thumbInfo.ImgSavedHeight);
    if (!stream->ShowPicture(withoutCopy ? ScaledInMemory() : LoadPictureFile(shown)))
        return E_FAIL;
    return stream->QueryInterface(IID_IMediaStream, reinterpret_cast<void**>(out));
}

// The file, or for a picture larger than the saved size its scaled copy, made again when it has
// gone missing.
std::u16string CAVFileResourceObj::PathToShow() {
    if (m_imgWidth <= m_thumbInfo.ImgSavedWidth && m_imgHeight <= m_thumbInfo.ImgSavedHeight)
        return m_filePath;
    if (CanOpenForReading(m_savedPath)) return m_savedPath;
    MakeSavedImage(m_filePath, false);
    return m_savedPath.empty() ? m_filePath : m_savedPath;
}

// --- IAVFileResource ---------------------------------------------------------------------------

HRESULT CAVFileResourceObj::GetMediaInfo(IMediaInfo** info) {
    if (!info || !m_mediaInfo) return E_POINTER;
    return m_mediaInfo.CopyTo(info);
}

HRESULT CAVFileResourceObj::GetFilePath(BSTR* path) {
    if (!path) return E_POINTER;
    if (m_filePath.empty()) return E_FAIL;
    return NewBstr(m_filePath, path);
}

HRESULT CAVFileResourceObj::GetClipThumbnail(IThumbnail** thumbnail) {
    return win::GuardedCall([&] {
        const HRESULT taken = TakePendingThumbnails();
        return FAILED(taken) ? taken : HandOut(m_clipThumb, thumbnail);
    });
}

HRESULT CAVFileResourceObj::SetDecMod(INT mode) {
    m_decMod = mode;
    return S_OK;
}

INT CAVFileResourceObj::GetDecMod() {
    return m_decMod;
}

// --- IImageFileResource ------------------------------------------------------------------------

HRESULT CAVFileResourceObj::GetImageSize(INT* size) {
    if (!size || m_resType != RESTYPE_IMAGE) return E_FAIL;
    size[0] = m_imgWidth;
    size[1] = m_imgHeight;
    return S_OK;
}

HRESULT CAVFileResourceObj::GetSavedImagePath(BSTR* path) {
    if (!path) return E_FAIL;
    return win::GuardedCall([&] {
        if (m_savedPath.empty() || !CanOpenForReading(m_savedPath))
            MakeSavedImage(m_filePath, false);
        return NewBstr(m_savedPath.empty() ? m_filePath : m_savedPath, path);
    });
}

HRESULT CAVFileResourceObj::MarkRemoved() {
    m_removed = true;
    return S_OK;
}

// Only a copy this library made, a GUID-named bitmap directly inside the image-save folder, is
// ever deleted: the saved path is read from the list file and might name any file.
bool CAVFileResourceObj::IsOwnSavedCopy(const std::u16string& path) const {
    const std::u16string folder = ImageSaveFolder(m_thumbInfo);
    return path.size() > folder.size() && path.starts_with(folder) &&
           IsSavedCopyName(std::u16string_view(path).substr(folder.size()));
}

// --- ISerialize --------------------------------------------------------------------------------

HRESULT CAVFileResourceObj::SaveToFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CAVFileResourceObj::LoadFromFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CAVFileResourceObj::Save(void* target, INT) {
    auto* out = static_cast<BSTR*>(target);
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return win::GuardedCall([&] {
        // An entry whose thumbnails turn out damaged is handed out as it was read: written anew,
        // it would lose them.
        if (EntryChanged() && SUCCEEDED(TakePendingThumbnails())) {
            std::u16string text;
            const HRESULT hr = WriteEntry(text);
            if (FAILED(hr)) return hr;
            KeepEntry(text);
        }
        return NewBstr(KeptEntry(), out);
    });
}

bool CAVFileResourceObj::EntryChanged() {
    return (m_entryUtf8.empty() && m_entryUtf16.empty()) || SourceNow() != m_entrySource;
}

// Thumbnails that were not decoded are those of the entry kept.
CAVFileResourceObj::EntrySource CAVFileResourceObj::SourceNow() {
    const bool decoded = m_thumbnailState == ThumbnailState::Decoded;
    return {m_filePath,
            m_savedPath,
            m_alias,
            m_resType,
            m_decMod,
            m_imgWidth,
            m_imgHeight,
            m_mediaInfo.Get(),
            decoded ? PictureFingerprint(m_resThumb.Get()) : m_entrySource.resPicture,
            decoded ? PictureFingerprint(m_clipThumb.Get()) : m_entrySource.clipPicture};
}

// The UTF-8 is copied from the encoder's buffer, which is larger than the text, to take no more
// memory than the text needs.
void CAVFileResourceObj::KeepEntry(std::u16string_view text) {
    DropEntry();
    std::string bytes;
    if (win::EncodeUtf8(text, bytes))
        m_entryUtf8 = std::string(bytes);
    else
        m_entryUtf16 = text;
    m_entrySource = SourceNow();
}

void CAVFileResourceObj::DropEntry() {
    std::string().swap(m_entryUtf8);
    std::u16string().swap(m_entryUtf16);
}

std::u16string CAVFileResourceObj::KeptEntry() const {
    return m_entryUtf8.empty() ? m_entryUtf16 : win::Utf8ToUtf16(m_entryUtf8);
}

HRESULT CAVFileResourceObj::Load(void* source, INT) {
    if (!source) return E_FAIL;
    return InitByXMLNode(static_cast<LPCWSTR>(source));
}

HRESULT CAVFileResourceObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CAVFileResourceObj::Reserved8(void*) {
    return E_NOTIMPL;
}

// A thumbnail whose picture cannot be had (a sound file's stock picture that is missing) is left
// out of the entry rather than losing the whole entry from the list.
HRESULT CAVFileResourceObj::WriteEntry(std::u16string& text) {
    if (!m_mediaInfo) return E_FAIL;
    CXmlHandle xml;
    bool written = xml.SetElementDataByName(u"ResourceItem", nullptr) && xml.EnterElement() &&
                   WriteText(xml, u"FilePath", m_filePath) &&
                   WriteText(xml, u"ImageFileSavedPath", m_savedPath) &&
                   WriteText(xml, u"Alias", m_alias) && WriteNumber(xml, u"ResType", m_resType) &&
                   WriteNumber(xml, u"DecMod", m_decMod);
    if (written && m_resType == RESTYPE_IMAGE)
        written = WriteNumber(xml, u"ImgWidth", m_imgWidth) &&
                  WriteNumber(xml, u"ImgHeight", m_imgHeight);
    if (written) written = xml.AddSubDocument(WriteMediaInfoElement(m_mediaInfo.Get()).c_str());
    if (!written) return E_FAIL;
    if (m_resThumb) AddThumbnailElement(xml, u"ResThumbnail", m_resThumb.Get());
    if (m_clipThumb && m_resThumb && !m_resThumb->IsEmpty())
        AddThumbnailElement(xml, u"ClipThumbnail", m_clipThumb.Get());
    text = xml.GetDocText();
    return S_OK;
}

HRESULT CAVFileResourceObj::InitByXMLNode(std::u16string text, ThumbnailReading reading) {
    return win::GuardedCall([&] {
        bool parsing = false;
        const HRESULT hr = ReadEntry(std::move(text), reading, parsing);
        if (FAILED(hr) && parsing) {
            TRACE_LINE(u"Parse File Resource [%s] Failed!", m_alias.c_str());
            ReleaseThumbnails();
        }
        return hr;
    });
}

// `parsing` is set once the entry's own fields were accepted and its content is being read: a
// failure from then on is worth a trace line.
HRESULT CAVFileResourceObj::ReadEntry(std::u16string text, ThumbnailReading reading,
                                      bool& parsing) {
    DropEntry();
    m_thumbnailState = ThumbnailState::Decoded;
    CXmlHandle xml;
    if (!xml.SetDocString(std::move(text)) || !xml.FindElement() ||
        xml.GetTagName() != u"ResourceItem")
        return E_FAIL;
    // Only a well-formed entry is kept as it is read, without the white space after it.
    std::u16string entry = xml.IsWellFormed() ? xml.GetSubDocument() : std::u16string();
    entry.erase(entry.find_last_not_of(u" \t\r\n") + 1);
    if (!xml.EnterElement()) return E_FAIL;
    m_mediaInfo.Reset();
    m_filePath = ReadText(xml, u"FilePath");
    if (m_filePath.empty()) return E_FAIL;
    if (!CanOpenForReading(m_filePath)) {
        FireEvent(EVENT_MEDIA_FILE_MISSING, m_filePath.c_str());
        return E_FAIL;
    }
    m_savedPath = ReadText(xml, u"ImageFileSavedPath");
    m_alias = ReadText(xml, u"Alias");
    if (m_alias.empty()) return E_FAIL;
    m_resType = ReadField(xml, u"ResType");
    m_decMod = ReadField(xml, u"DecMod");
    if (m_resType == RESTYPE_IMAGE) {
        m_imgWidth = ReadField(xml, u"ImgWidth");
        m_imgHeight = ReadField(xml, u"ImgHeight");
    }
    if (!xml.FindElement(u"MediaInfo")) return E_FAIL;

    // A picture's media information is not read: its entry stands on its thumbnails.
    parsing = true;
    StoredMediaInfo stored;
    HRESULT hr =
        m_resType == RESTYPE_IMAGE ? E_FAIL : ReadMediaInfoElement(xml.GetSubDocument(), stored);
    if (m_resType != RESTYPE_IMAGE && FAILED(hr)) return hr;
    // Only thumbnails of an entry kept can be decoded later.
    const bool deferThumbnails = reading == ThumbnailReading::WhenUsed && !entry.empty();
    hr = ReadEntryPictures(xml, stored, hr, deferThumbnails);
    if (SUCCEEDED(hr) && !entry.empty()) KeepEntry(entry);
    return hr;
}

// Keeps the media information read and reads the thumbnails, or when they are deferred notes
// them as pending; `hr` is the result so far, which each thumbnail element present replaces.
HRESULT CAVFileResourceObj::ReadEntryPictures(CXmlHandle& xml, StoredMediaInfo& stored, HRESULT hr,
                                              bool deferThumbnails) {
    const ComPtr<CMediaInfo> info(new CMediaInfo);
    const HRESULT recorded = info->SetRecord(stored.Linked());
    m_mediaInfo = ComPtr<IMediaInfo>(info.Get());
    if (FAILED(recorded)) return recorded;
    ReleaseThumbnails();
    const HRESULT made = MakeThumbnails();
    if (FAILED(made)) return made;
    if (!deferThumbnails) return ReadThumbnails(xml, hr);
    // A picture's entry stands on its thumbnails: one without any is refused as when they are read.
    if (xml.FindElement(u"ResThumbnail")) hr = S_OK;
    if (xml.FindElement(u"ClipThumbnail")) hr = S_OK;
    if (SUCCEEDED(hr)) m_thumbnailState = ThumbnailState::Pending;
    return hr;
}

// Reads the thumbnail elements of the entry entered in `xml`; `hr` is the result so far, which
// each element present replaces (a failed resource thumbnail ends the reading).
HRESULT CAVFileResourceObj::ReadThumbnails(CXmlHandle& xml, HRESULT hr) {
    if (xml.FindElement(u"ResThumbnail")) {
        hr = ReadThumbnailElement(xml.GetSubDocument(), m_resThumb.Get());
        if (FAILED(hr)) return hr;
    }
    if (xml.FindElement(u"ClipThumbnail"))
        hr = ReadThumbnailElement(xml.GetSubDocument(), m_clipThumb.Get());
    return hr;
}

// The pictures decoded are what the entry kept says: they become its fingerprints.
HRESULT CAVFileResourceObj::TakePendingThumbnails() {
    if (m_thumbnailState == ThumbnailState::Decoded) return S_OK;
    if (m_thumbnailState == ThumbnailState::Pending) {
        CXmlHandle xml;
        const std::u16string kept = KeptEntry();
        if (xml.SetDocText(kept.c_str()) && xml.FindElement() && xml.EnterElement() &&
            SUCCEEDED(ReadThumbnails(xml, S_OK))) {
            m_thumbnailState = ThumbnailState::Decoded;
            m_entrySource.resPicture = PictureFingerprint(m_resThumb.Get());
            m_entrySource.clipPicture = PictureFingerprint(m_clipThumb.Get());
            return S_OK;
        }
        TRACE_LINE(u"Parse File Resource [%s] Thumbnails Failed!", m_alias.c_str());
        ReleaseThumbnails();
        m_thumbnailState = ThumbnailState::Damaged;
    }
    return MEDIARY_E_DAMAGED;
}

// --- Opening a file ----------------------------------------------------------------------------

HRESULT CAVFileResourceObj::InitByFileName(LPCWSTR path) {
    if (!path) return E_POINTER;
    return win::GuardedCall([&] {
        DropEntry();
        m_thumbnailState = ThumbnailState::Decoded;
        ReleaseThumbnails();
        m_filePath = path;
        m_alias = AliasOf(m_filePath);
        HRESULT hr = S_OK;
        ComPtr<IMediaStreamFactory> factory;
        if (IsImageFile(m_filePath)) {
            hr = OpenPicture();
        } else if (!CanOpenForReading(m_filePath)) {
            hr = MEDIARY_E_UNREADABLE;
        } else if (HRESULT made = CreateStreamFactory(factory.Put()); FAILED(made)) {
            hr = made;
        } else if (FAILED(ProbeMedia(factory.Get()))) {
            TRACE_LINE(u"Get Media file [%s] information failed", m_filePath.c_str());
            hr = MEDIARY_E_NOT_MEDIA;
        } else if (!CanSeekMedia(m_mediaInfo.Get())) {
            TRACE_LINE(u"this file[%s]. can not seek or get its media length\r\n",
                       m_filePath.c_str());
            hr = MEDIARY_E_NOT_MEDIA;
        } else {
            hr = OpenMedia(factory.Get());
        }
        if (FAILED(hr)) ReleaseThumbnails();
        return hr == MEDIARY_E_UNREADABLE ? UnreadableReason(m_filePath) : hr;
    });
}

bool CAVFileResourceObj::IsImageFile(const std::u16string& path) {
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos) return false;
    std::u16string entry = path.substr(dot) + u";";
    for (char16_t& c : entry)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return kPictureExtensions.find(entry) != std::u16string_view::npos;
}

HRESULT CAVFileResourceObj::OpenPicture() {
    HRESULT hr = MakeThumbnails();
    if (SUCCEEDED(hr)) hr = MakeSavedImage(m_filePath, true);
    if (FAILED(hr)) return hr;
    m_resType = RESTYPE_IMAGE;
    m_mediaInfo = ComPtr<IMediaInfo>(new CMediaInfo);
    return S_OK;
}

// The media library's information of the file, probed once per state of the file in this process.
HRESULT CAVFileResourceObj::ProbeMedia(IMediaStreamFactory* factory) {
    CProbedMediaCache& cache = CProbedMediaCache::Shared();
    const CProbedMediaCache::Key key = CProbedMediaCache::KeyOf(m_filePath);
    m_mediaInfo = cache.Find(key);
    if (m_mediaInfo) return S_OK;
    const HRESULT hr = factory->GetMediaInfo(this, m_mediaInfo.Put());
    if (SUCCEEDED(hr) && !m_mediaInfo) return E_FAIL;
    if (SUCCEEDED(hr)) cache.Store(key, m_mediaInfo.Get());
    return hr;
}

// A file with a video stream is a video; one without is a sound. The media information lists the
// video stream the decoding stream would show, so a file whose information lists none is a sound
// without opening its streams.
HRESULT CAVFileResourceObj::OpenMedia(IMediaStreamFactory* factory) {
    ComPtr<IMediaStream> video;
    const HRESULT hr =
        ListsVideo(m_mediaInfo.Get()) ? factory->CreateStream(this, nullptr, video.Put()) : S_OK;
    if (FAILED(hr)) return hr;
    if (!video) {
        m_resType = RESTYPE_AUDIO;
        return MakeAudioThumbnails();
    }
    m_resType = RESTYPE_VIDEO;
    m_savedPath = m_filePath;
    return MakeVideoThumbnails(video.Get());
}

bool CAVFileResourceObj::ListsVideo(IMediaInfo* info) {
    ComPtr<IProgramInfos> programs;
    if (!info || FAILED(info->GetPrograms(programs.Put())) || !programs) return false;
    for (LONG index = 0; index < programs->Count(); ++index) {
        ComPtr<IProgramInfo> program;
        ComPtr<IStreamInfos> streams;
        if (SUCCEEDED(programs->Item(index, program.Put())) && program &&
            SUCCEEDED(program->GetVideoStreams(streams.Put())) && streams && streams->Count() > 0)
            return true;
    }
    return false;
}

bool CAVFileResourceObj::CanSeekMedia(IMediaInfo* info) {
    ComPtr<IProgramInfos> programs;
    if (!info || FAILED(info->GetPrograms(programs.Put())) || !programs) return false;
    bool checked = false;
    bool passed = true;
    for (LONG index = 0; passed && index < programs->Count(); ++index) {
        ComPtr<IProgramInfo> program;
        if (FAILED(programs->Item(index, program.Put())) || !program) continue;
        ComPtr<IStreamInfos> streams;
        if (SUCCEEDED(program->GetAudioStreams(streams.Put())) && streams) {
            checked = true;
            passed = StreamsCanSeek(streams.Get());
        }
        if (passed && SUCCEEDED(program->GetVideoStreams(streams.Put())) && streams) {
            checked = true;
            passed = StreamsCanSeek(streams.Get());
        }
    }
    return checked && passed;
}

HRESULT CAVFileResourceObj::MakeThumbnails() {
    HRESULT hr = NewThumbnail(m_thumbInfo.ResThumbWidth, m_thumbInfo.ResThumbHeight, m_resThumb);
    if (SUCCEEDED(hr))
        hr = NewThumbnail(m_thumbInfo.ClipThumbWidth, m_thumbInfo.ClipThumbHeight, m_clipThumb);
    return hr;
}

void CAVFileResourceObj::ReleaseThumbnails() {
    m_resThumb.Reset();
    m_clipThumb.Reset();
}

// A picture larger than the saved size is shown through its scaled copy, kept in the cache of
// scaled copies: a copy there from an earlier opening gives the picture's size, and with the
// thumbnails the cache of thumbnails kept beside it, everything without decoding the picture or
// reading the copy again. Otherwise the picture is loaded only as large as its copy
// needs (a large photo decodes faster and into a quarter of the memory or less); the copy and the
// thumbnails made from it keep the sizes the whole picture gives them. The decode goes into a
// buffer of the thread's own, kept for the next photo the thread loads (the add workers load many
// of one size).
HRESULT CAVFileResourceObj::MakeSavedImage(const std::u16string& source, bool makeThumbnails) {
    const INT savedWidth = m_thumbInfo.ImgSavedWidth;
    const INT savedHeight = m_thumbInfo.ImgSavedHeight;
    CScaledCopyCache& cache = CScaledCopyCache::Shared();
    const CScaledCopyCache::Key key = cache.KeyOf(source, savedWidth, savedHeight);
    if (TakeCachedCopy(cache, key, source, makeThumbnails)) return S_OK;
    INT width = 0;
    INT height = 0;
    thread_local OwnedPicture decodeBuffer;
    if (!LoadPictureFileToFit(source, savedWidth, savedHeight, decodeBuffer, width, height))
        return PictureLoadFailure();
    if (source == m_filePath) {
        m_imgWidth = width;
        m_imgHeight = height;
    }
    if (width <= savedWidth && height <= savedHeight) {
        m_savedPath = source;
        return makeThumbnails ? SetThumbnailsFrom(decodeBuffer.get()) : S_OK;
    }
    const CopyExtent copy = CopySize(width, height, savedWidth, savedHeight);
    const OwnedPicture scaled = ScaledPicture(decodeBuffer.get(), copy.width, copy.height, 0);
    if (!scaled) return E_FAIL;
    StoreSavedCopy(cache, key, width, height, scaled.get());
    return makeThumbnails ? ThumbnailsFromCopy(key, width, height, scaled.get()) : S_OK;
}

// The picture file scaled as its copy would be, for a picture shown without a copy: loaded only
// as large as that needs. Null when it cannot be loaded or scaled.
OwnedPicture CAVFileResourceObj::ScaledInMemory() const {
    const INT savedWidth = m_thumbInfo.ImgSavedWidth;
    const INT savedHeight = m_thumbInfo.ImgSavedHeight;
    OwnedPicture loaded;
    INT width = 0;
    INT height = 0;
    if (!LoadPictureFileToFit(m_filePath, savedWidth, savedHeight, loaded, width, height))
        return nullptr;
    if (width <= savedWidth && height <= savedHeight) return loaded;
    const CopyExtent copy = CopySize(width, height, savedWidth, savedHeight);
    return ScaledPicture(loaded.get(), copy.width, copy.height, 0);
}

// Takes the picture's size, its copy and, when asked, its thumbnails from the cache; false when
// the cache has no usable copy of it (one that cannot be read is deleted).
bool CAVFileResourceObj::TakeCachedCopy(CScaledCopyCache& cache, const CScaledCopyCache::Key& key,
                                        const std::u16string& source, bool makeThumbnails) {
    const std::optional<CScaledCopyCache::Entry> entry = cache.Find(key);
    if (!entry || (entry->wholeWidth <= m_thumbInfo.ImgSavedWidth &&
                   entry->wholeHeight <= m_thumbInfo.ImgSavedHeight))
        return false;
    if (makeThumbnails && !(IsWholeCopy(entry->path) && TakeCachedThumbnails(key))) {
        // Read as it was written, by the library's own bitmap reader alone, which refuses a copy
        // cut short.
        const OwnedPicture copy(PixCreate());
        if (!copy || !LoadBmpFile(entry->path, copy.get()) || PixBitCount(copy.get()) != 32 ||
            FAILED(ThumbnailsFromCopy(key, entry->wholeWidth, entry->wholeHeight, copy.get()))) {
            cache.Forget(key);
            return false;
        }
    }
    if (source == m_filePath) {
        m_imgWidth = entry->wholeWidth;
        m_imgHeight = entry->wholeHeight;
    }
    m_savedPath = entry->path;
    return true;
}

// Both thumbnails from the cache of thumbnails, as an earlier opening made them from the copy of
// that key; false when either is not there.
bool CAVFileResourceObj::TakeCachedThumbnails(const CScaledCopyCache::Key& copy) {
    if (!TakeCachedThumbnail(copy, m_resThumb.Get())) return false;
    if (!SameThumbnailSizes()) return TakeCachedThumbnail(copy, m_clipThumb.Get());
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    return SUCCEEDED(m_resThumb->GetBitmap(&header, &bits)) &&
           SUCCEEDED(m_clipThumb->SetFromBitmap(header, bits));
}

// Both thumbnails from the scaled copy of that key, kept in the cache of thumbnails for the next
// opening.
HRESULT CAVFileResourceObj::ThumbnailsFromCopy(const CScaledCopyCache::Key& copy, INT wholeWidth,
                                               INT wholeHeight, PixImage* picture) {
    const HRESULT hr = SetThumbnailsFrom(picture);
    if (FAILED(hr)) return hr;
    StoreThumbnail(copy, wholeWidth, wholeHeight, m_resThumb.Get());
    if (!SameThumbnailSizes()) StoreThumbnail(copy, wholeWidth, wholeHeight, m_clipThumb.Get());
    return S_OK;
}

bool CAVFileResourceObj::SameThumbnailSizes() const {
    return m_thumbInfo.ClipThumbWidth == m_thumbInfo.ResThumbWidth &&
           m_thumbInfo.ClipThumbHeight == m_thumbInfo.ResThumbHeight;
}

// Both thumbnails show the picture flattened on black; an opaque picture (every photo) is that
// already and is not copied. When they have the same size the clip thumbnail is a copy of the
// resource thumbnail, which is what scaling the picture again gives.
HRESULT CAVFileResourceObj::SetThumbnailsFrom(PixImage* picture) {
    OwnedPicture canvas;
    if (!IsOpaque(picture)) {
        canvas = FlattenedOnBlack(picture);
        picture = canvas.get();
    }
    if (!picture || !m_resThumb || !m_clipThumb) return E_FAIL;
    BITMAPINFOHEADER* header = PixHeader(picture);
    BYTE* bits = PixBits(picture);
    const HRESULT hr = m_resThumb->SetFromBitmap(header, bits);
    if (FAILED(hr)) return hr;
    if (SameThumbnailSizes() && FAILED(m_resThumb->GetBitmap(&header, &bits))) return E_FAIL;
    return m_clipThumb->SetFromBitmap(header, bits);
}

// Puts the scaled copy into the cache. Without a cache folder (no home), or when the copy cannot
// be written there (a full disk, a read-only folder, another owner's folder), the picture itself
// is shown, scaled in memory as it is opened (OpenPictureStream; the engine decodes it reduced),
// and a trace line names the cache folder and the cause; a copy is never written anywhere else.
void CAVFileResourceObj::StoreSavedCopy(CScaledCopyCache& cache, const CScaledCopyCache::Key& key,
                                        INT wholeWidth, INT wholeHeight, PixImage* picture) {
    if (!cache.Folder().empty()) {
        int error = 0;
        m_savedPath = cache.Store(key, wholeWidth, wholeHeight, picture, error);
        if (!m_savedPath.empty()) return;
        const std::string cause = win::FileProblemText(
            win::WriteProblem(cache.EntryPath(key, wholeWidth, wholeHeight), error));
        TRACE_LINE(
            u"the scaled copy of %s cannot be written into the cache folder %s (%s); the "
            u"picture is scaled in memory each time it is opened",
            m_filePath.c_str(), win::Utf8ToUtf16(cache.Folder()).c_str(),
            win::Utf8ToUtf16(cause.empty() ? std::string("writing failed") : cause).c_str());
    }
    m_savedPath = m_filePath;
}

HRESULT CAVFileResourceObj::MakeVideoThumbnails(IMediaStream* stream) {
    HRESULT hr = MakeThumbnails();
    if (FAILED(hr)) return hr;
    ComPtr<IThumbExtractor> extractor;
    if (FAILED(CreateThumbExtractor(extractor.Put())) || !extractor) return E_FAIL;
    hr = ExtractThumbnail(extractor.Get(), stream, THUMB_FOR_RESOURCE, m_resThumb.Get());
    if (SUCCEEDED(hr))
        hr = ExtractThumbnail(extractor.Get(), stream, THUMB_FOR_CLIP, m_clipThumb.Get());
    return hr;
}

// Both thumbnails of a sound file show the stock picture beside the program, read when first
// shown.
HRESULT CAVFileResourceObj::MakeAudioThumbnails() {
    HRESULT hr = MakeThumbnails();
    if (FAILED(hr)) return hr;
    char16_t folder[512] = {};
    GetAppFolder(folder, 512);
    const std::u16string path = std::u16string(folder) + std::u16string(kAudioThumbnail);
    hr = m_resThumb->SetPath(path.c_str());
    if (SUCCEEDED(hr)) hr = m_clipThumb->SetPath(path.c_str());
    return hr;
}
