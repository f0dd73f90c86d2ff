#include "MotionResourceObj.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "MotionFrame.h"
#include "MotionIndex.h"
#include "MotionResStreamObj.h"
#include "base/com/FixedText.h"
#include "base/com/Trace.h"
#include "base/picture/ThumbnailObj.h"
#include "pixara/Pixara.h"
#include "win/codepage.h"
#include "win/filecontents.h"
#include "win/guard.h"

namespace {

constexpr std::size_t kMaxNameLength = 35;
constexpr INT kFullOpacity = 100;
constexpr const char16_t* kUserThumbnailName = u"custom.jpg";
constexpr const char16_t* kShippedThumbnailExtension = u".JPG";

HRESULT NewBstr(const std::u16string& text, BSTR* out) {
    if (!out) return E_FAIL;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The text without its last '/'-separated component (empty when it has no separator).
std::u16string ParentOf(std::u16string_view path) {
    const std::size_t separator = path.rfind(u'/');
    return std::u16string(separator == std::u16string_view::npos ? std::u16string_view()
                                                                 : path.substr(0, separator));
}

// The contents of the motion files read in this process, each with the state of its file when it
// was read. The manager reads a motion's file again every time it hands the motion out, so that a
// file changed on disk shows; a sub-picture looks its motion up once or twice per clip, and a
// project of many photos would parse the same few files hundreds of times. A file whose state is
// unchanged gives the content read before; only files that read whole are kept.
class ReadMotionFiles {
public:
    static ReadMotionFiles& Shared() {
        static ReadMotionFiles files;
        return files;
    }

    // The content of the file at `path`, read afresh unless it is unchanged since the last read.
    // On failure `content` holds what was read.
    bool Read(const std::u16string& path, MotionContent& content) {
        const std::string state = win::FileStateKey(win::Utf16ToUtf8(path));
        if (!state.empty() && Find(path, state, content)) return true;
        CXmlHandle xml;
        if (!xml.LoadFile(path.c_str()) || !xml.FindElement(u"MoxMotion") || !xml.EnterElement() ||
            !xml.FindElement(u"Motion") || !xml.EnterElement() || !ReadMotionContent(xml, content))
            return false;
        if (!state.empty()) Keep(path, state, content);
        return true;
    }

private:
    // Files a root ships and the user makes are a few dozen; past this many the list starts anew.
    static constexpr std::size_t kMostFiles = 512;

    struct Entry {
        std::string state;
        MotionContent content;
    };

    bool Find(const std::u16string& path, const std::string& state, MotionContent& content) {
        std::lock_guard lock(m_lock);
        const auto found = m_files.find(path);
        if (found == m_files.end() || found->second.state != state) return false;
        content = found->second.content;
        return true;
    }

    void Keep(const std::u16string& path, const std::string& state, const MotionContent& content) {
        std::lock_guard lock(m_lock);
        if (m_files.size() >= kMostFiles && !m_files.contains(path)) m_files.clear();
        m_files[path] = Entry{state, content};
    }

    std::mutex m_lock;
    std::unordered_map<std::u16string, Entry> m_files;
};

// The picture shown for a motion file of that type.
std::u16string ThumbnailPathFor(std::u16string_view file, INT resType) {
    if (resType == 0) {
        // Up to the extension of the file name (a dot in a folder name does not count).
        const std::size_t dot = file.rfind(u'.');
        const std::size_t separator = file.rfind(u'/');
        const bool hasExtension = dot != std::u16string_view::npos &&
                                  (separator == std::u16string_view::npos || dot > separator);
        return std::u16string(hasExtension ? file.substr(0, dot) : file) +
               kShippedThumbnailExtension;
    }
    if (resType == kUserMotionType) return ParentOf(file) + u"/" + kUserThumbnailName;
    return std::u16string();
}

// Writes a motion's content into a new document: the file form ("MoxMotion" / "Motion"), or,
// with a thumbnail path, the text form ("Motion" with "MotionThumbFullPath" first).
bool BuildMotionDocument(CXmlHandle& xml, const MotionIndexEntry& names, INT resType,
                         const MotionData& data, const std::u16string* thumbPath) {
    xml.NewDocument();
    if (thumbPath) {
        if (!xml.Doc().AddElement(u"Motion", nullptr) || !xml.EnterElement() ||
            !xml.SetElementDataByName(u"MotionThumbFullPath", thumbPath->c_str()))
            return false;
    } else {
        if (!xml.Doc().AddElement(u"MoxMotion", nullptr) || !xml.EnterElement() ||
            !xml.Doc().AddElement(u"Motion", nullptr) || !xml.EnterElement())
            return false;
    }
    return WriteMotionContent(xml, names.alias, names.guid, resType, data);
}

// A picture drawn less than two pixels wide or high shows nothing worth drawing, and the image
// library's sampling of such a footprint reaches outside the picture's pixels: it is left out.
// Scales of 0 or below, or not numbers, are left to the image library, which refuses them.
bool IsBelowTwoPixels(const MotionFrame& frame, PixImage* picture) {
    constexpr double kSmallest = 2.0;
    return (frame.scaleX > 0 && frame.scaleX * PixWidth(picture) < kSmallest) ||
           (frame.scaleY > 0 && frame.scaleY * PixHeight(picture) < kSmallest);
}

}  // namespace

CMotionResourceObj::CMotionResourceObj(INT thumbWidth, INT thumbHeight)
    : m_thumbWidth(thumbWidth), m_thumbHeight(thumbHeight) {}

HRESULT CMotionResourceObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_IMotionResource, static_cast<IMotionResource*>(this)},
                                 {IID_IMoxResource, static_cast<IMotionResource*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)},
                                 {IID_IThrDimenSetting, static_cast<IThrDimenSetting*>(this)}});
}

// --- IMoxResource ------------------------------------------------------------------------------

HRESULT CMotionResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_FAIL;
    return win::GuardedCall([&] {
        WCHAR cut[kMaxNameLength + 1];
        StoreFixedText(name, cut, kMaxNameLength + 1);
        m_content.alias = cut;
        CXmlHandle xml;
        if (!xml.LoadFile(m_filePath.c_str())) return E_FAIL;
        if (!xml.FindElement(u"MoxMotion") || !xml.EnterElement() || !xml.FindElement(u"Motion") ||
            !xml.EnterElement() || !xml.SetElementDataByName(kAliasElement, cut))
            return E_FAIL;
        if (!xml.SaveFile(m_filePath.c_str())) return E_FAIL;
        const MotionIndexEntry entry(m_content.resType, m_content.alias, m_content.guid);
        return WriteIndexEntry(entry, IndexPathOfFile()) ? S_OK : E_FAIL;
    });
}

HRESULT CMotionResourceObj::GetName(BSTR* name) {
    return NewBstr(m_content.alias, name);
}

HRESULT CMotionResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESTYPE_MOTION;
    return S_OK;
}

HRESULT CMotionResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    return win::GuardedCall([&] {
        if (!m_thumbnail) MakeThumbnail();
        if (!m_thumbnail) return E_FAIL;
        return m_thumbnail.CopyTo(thumbnail);
    });
}

HRESULT CMotionResourceObj::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    if (audio) *audio = nullptr;
    if (!out) return E_FAIL;
    return win::GuardedCall(
        [&] { return CMotionResStreamObj::Create(static_cast<IMotionResource*>(this), out); });
}

// --- IMotionResource -----------------------------------------------------------------------------

HRESULT CMotionResourceObj::GetKeyFrameCount(INT* count) {
    if (!count) return E_FAIL;
    *count = m_content.data.KeyFrameCount();
    return S_OK;
}

HRESULT CMotionResourceObj::GetSegment(INT index, MotionSegment* segment) {
    if (!segment) return E_FAIL;
    return m_content.data.GetSegment(index, *segment) ? S_OK : E_FAIL;
}

HRESULT CMotionResourceObj::SetSegment(INT index, const MotionSegment* segment) {
    if (!segment) return E_FAIL;
    CSingleLock lock(&m_lock);
    return m_content.data.SetSegment(index, *segment) ? S_OK : E_FAIL;
}

HRESULT CMotionResourceObj::InsertKeyFrame(float time, INT samples) {
    CSingleLock lock(&m_lock);
    return win::GuardedCall([&] { return m_content.data.InsertKeyFrame(time, samples); });
}

HRESULT CMotionResourceObj::DeleteKeyFrame(INT index) {
    CSingleLock lock(&m_lock);
    return m_content.data.DeleteKeyFrame(index) ? S_OK : E_FAIL;
}

HRESULT CMotionResourceObj::GetPathPoints(INT count, MotionPoint* points) {
    if (count < 1 || !points) return E_FAIL;
    m_content.data.SamplePath(count, points);
    return S_OK;
}

HRESULT CMotionResourceObj::GetGUID(BSTR* guid) {
    return NewBstr(m_content.guid, guid);
}

HRESULT CMotionResourceObj::DoMotion(PixImage* target, PixImage* source, INT index, INT count) {
    if (!target || !source || !PixBits(target) || !PixBits(source)) return E_FAIL;
    return win::GuardedCall([&] {
        const INT width = PixWidth(target), height = PixHeight(target);
        MotionFrame frame;
        if (!PlaceMotionFrame(m_content.data, index, count, width, height, PixWidth(source),
                              PixHeight(source), frame))
            return E_FAIL;
        // A warp that cannot be drawn (a quad folded flat) leaves its picture empty: nothing of
        // the source shows in that frame.
        OwnedPicture warped;
        if (frame.warped) {
            warped = NewPicture(width, height);
            if (!warped) return E_FAIL;
            PixWarp(warped.get(), source, frame.quad);
        }
        PixImage* picture = warped ? warped.get() : source;
        if (IsBelowTwoPixels(frame, picture)) return S_OK;
        // The picture is drawn onto a clear canvas that is then blended with the frame's opacity.
        // At full opacity, drawing straight onto the target gives the very same pixels, so the
        // canvas is made only for frames that fade.
        OwnedPicture canvas;
        if (frame.alpha != kFullOpacity) {
            canvas = NewPicture(width, height);
            if (!canvas || !PixBits(canvas.get())) return E_FAIL;
        }
        if (!PixDrawRotated(canvas ? canvas.get() : target, picture, frame.rotation, frame.x,
                            frame.y, frame.scaleX, frame.scaleY)) {
            TRACE_LINE(u"ImageGeometry Img Fail!");
            return E_FAIL;
        }
        if (canvas && !PixBlend(target, canvas.get(), frame.alpha)) {
            TRACE_LINE(u"DIMergeImage Img Fail!");
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT CMotionResourceObj::Clone(IMotionResource** copy) {
    if (!copy) return E_FAIL;
    return win::GuardedCall([&] {
        const ComPtr<CMotionResourceObj> clone(new CMotionResourceObj(m_thumbWidth, m_thumbHeight));
        clone->m_content = m_content;
        clone->m_thumbPath = m_thumbPath;
        return clone->QueryInterface(IID_IMotionResource, reinterpret_cast<void**>(copy));
    });
}

HRESULT CMotionResourceObj::GetMotionResType(INT* type) {
    if (!type) return E_FAIL;
    *type = m_content.resType;
    return S_OK;
}

// --- ISerialize --------------------------------------------------------------------------------

HRESULT CMotionResourceObj::SaveToFile(LPCWSTR path) {
    return win::GuardedCall([&] {
        const std::u16string target = path ? std::u16string(path) : m_filePath;
        return SaveMotionFile(*this, target, m_content.alias, m_content.guid, m_content.resType)
                   ? S_OK
                   : E_FAIL;
    });
}

HRESULT CMotionResourceObj::LoadFromFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CMotionResourceObj::Save(void* target, INT) {
    auto* text = static_cast<BSTR*>(target);
    if (!text) return E_POINTER;
    return win::GuardedCall([&] {
        CXmlHandle xml;
        const MotionIndexEntry names(m_content.resType, m_content.alias, m_content.guid);
        if (!BuildMotionDocument(xml, names, m_content.resType, m_content.data, &m_thumbPath))
            return E_FAIL;
        return NewBstr(xml.GetDocText(), text);
    });
}

HRESULT CMotionResourceObj::Load(void* source, INT) {
    const auto* text = static_cast<const WCHAR*>(source);
    if (!text) return E_FAIL;
    return win::GuardedCall([&] {
        m_content.data.Clear();
        CXmlHandle xml;
        if (!xml.SetDocText(text) || !xml.FindElement(u"Motion") || !xml.EnterElement())
            return E_FAIL;
        m_thumbPath = xml.GetElementDataByName(u"MotionThumbFullPath");
        if (m_thumbPath.empty()) return E_FAIL;
        return ReadMotionContent(xml, m_content) ? S_OK : E_FAIL;
    });
}

HRESULT CMotionResourceObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CMotionResourceObj::Reserved8(void*) {
    return E_NOTIMPL;
}

// --- IThrDimenSetting --------------------------------------------------------------------------

HRESULT CMotionResourceObj::GetItemCount(INT* count) {
    if (!count) return E_FAIL;
    *count = static_cast<INT>(m_content.data.items.size());
    return S_OK;
}

HRESULT CMotionResourceObj::GetItem(INT index, ThreeDimenItem* item) {
    const auto& items = m_content.data.items;
    if (!item || index < 0 || index >= static_cast<INT>(items.size())) return E_FAIL;
    *item = items[index];
    return S_OK;
}

HRESULT CMotionResourceObj::SetItem(INT index, const ThreeDimenItem* item) {
    auto& items = m_content.data.items;
    if (!item || index < 0 || index >= static_cast<INT>(items.size())) return E_FAIL;
    items[index] = *item;
    return S_OK;
}

HRESULT CMotionResourceObj::AddItem(const ThreeDimenItem* item) {
    if (!item) return E_FAIL;
    return win::GuardedCall([&] { return m_content.data.AddItem(*item) ? S_OK : E_FAIL; });
}

HRESULT CMotionResourceObj::DeleteItem(INT index) {
    auto& items = m_content.data.items;
    if (index < 0 || index >= static_cast<INT>(items.size())) return E_FAIL;
    items.erase(items.begin() + index);
    return S_OK;
}

// --- Files -------------------------------------------------------------------------------------

bool CMotionResourceObj::LoadMotionFile(std::u16string_view path) {
    m_content.data.Clear();
    m_filePath = path;
    if (!ReadMotionFiles::Shared().Read(m_filePath, m_content)) return false;
    m_thumbPath = ThumbnailPathFor(m_filePath, m_content.resType);
    MakeThumbnail();
    return true;
}

bool CMotionResourceObj::SaveMotionFile(const CMotionResourceObj& source, std::u16string_view path,
                                        std::u16string_view alias, std::u16string_view guid,
                                        INT resType) {
    // Alias and GUID pass through an index entry's fixed fields, so a file never holds more of
    // them than an index entry can.
    const MotionIndexEntry names(resType, alias, guid);
    CXmlHandle xml;
    if (!BuildMotionDocument(xml, names, resType, source.m_content.data, nullptr)) return false;
    return xml.SaveFile(std::u16string(path).c_str());
}

void CMotionResourceObj::MakeThumbnail() {
    m_thumbnail.Reset();
    ComPtr<IThumbnail> thumbnail(new CThumbnailObj(m_thumbWidth, m_thumbHeight));
    if (SUCCEEDED(thumbnail->SetPath(m_thumbPath.c_str()))) m_thumbnail = std::move(thumbnail);
}

std::u16string CMotionResourceObj::IndexPathOfFile() const {
    const std::u16string root = ParentOf(ParentOf(m_filePath));
    return root.empty() ? std::u16string(kMotionIndexName) : root + u"/" + kMotionIndexName;
}
