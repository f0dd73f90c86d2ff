/*
 * Turns a picture file into a frame that can be drawn behind another picture and stored as an XML
 * element. TakeFile is the common entry: both MakeFromFile and ReadElement go through it to find
 * the file and set the defaults, and ReadElement then lays the stored values over them. Pixels are
 * not kept in the object; ScaledFrame gets them by path and size at each draw, through the image
 * library's cache.
 */
#include "PhotoFrameResourceObj.h"

#include <cmath>
#include <new>

#include "OverletFiles.h"
#include "OverletText.h"
#include "ResourceList.h"
#include "base/picture/ThumbnailObj.h"
#include "base/resource/ResourceLibSettings.h"
#include "win/guard.h"

namespace {

constexpr char16_t kElement[] = u"PhotoFrame";
constexpr char16_t kRectElement[] = u"FrameRect";

}  // namespace

std::vector<std::u16string> CPhotoFrameResourceObj::SearchFolders(const std::u16string& folder) {
    std::vector<std::u16string> folders;
    if (!folder.empty()) folders.push_back(folder);
    folders.push_back(overlet::JoinPath(overlet::ProgramFolder(), overlet::kPhotoFrameFolder));
    return folders;
}

ComPtr<CPhotoFrameResourceObj> CPhotoFrameResourceObj::MakeFromFile(
    const std::u16string& path, const std::vector<std::u16string>& folders) {
    ComPtr<CPhotoFrameResourceObj> frame(new CPhotoFrameResourceObj);
    if (!frame->TakeFile(path, folders)) return {};
    return frame;
}

// Nothing changes when the file is not found, so a failed call leaves an existing frame as it was.
bool CPhotoFrameResourceObj::TakeFile(const std::u16string& path,
                                      const std::vector<std::u16string>& folders) {
    const std::u16string found = overlet::FindFile(path, folders);
    if (found.empty()) return false;
    m_path = found;
    // The name comes from the path asked for, not from the place where the file was found.
    m_name = overlet::WithoutExtension(overlet::NamePart(path));
    INT size[2] = {0, 0};
    OwnedPicture picture(PixCreate());
    // Only the reported size matters here, so the picture is loaded to fit 1 x 1 and then dropped.
    // A picture that cannot be read leaves width and height alone, and the file is still accepted.
    if (picture && PixLoadToFit(picture.get(), found.c_str(), 1, 1, size)) {
        m_width = size[0];
        m_height = size[1];
    }
    // The rectangle is in fractions of the picture, so 0 to 1 on both axes is all of it.
    m_rect = FrameRect{0.0f, 0.0f, 1.0f, 1.0f};
    return true;
}

HRESULT CPhotoFrameResourceObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_IMoxResource, static_cast<IMoxResource*>(this)},
                                 {IID_IPhotoFrameResource, static_cast<IPhotoFrameResource*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)}});
}

HRESULT CPhotoFrameResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_FAIL;
    return win::GuardedCall([&] {
        m_name = name;
        return S_OK;
    });
}

HRESULT CPhotoFrameResourceObj::GetName(BSTR* name) {
    return CopyText(m_name, name);
}

HRESULT CPhotoFrameResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESTYPE_PHOTO_FRAME;
    return S_OK;
}

// Made on first request and then shared by later ones.
HRESULT CPhotoFrameResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail) return E_FAIL;
    return win::GuardedCall([&] {
        if (!m_thumbnail) {
            ComPtr<IThumbnail> made(new CThumbnailObj(kThumbWidth, kThumbHeight));
            const HRESULT result = made->SetPath(m_path.c_str());
            if (FAILED(result)) return result;
            // Stored only after SetPath succeeded, so a failure is reported and the next call
            // tries again.
            m_thumbnail = made;
        }
        return m_thumbnail.CopyTo(thumbnail);
    });
}

HRESULT CPhotoFrameResourceObj::CreateMediaStream(IMediaStream**, IMediaStream**) {
    return E_NOTIMPL;
}

// Text and numbers are copied, so changing them on the copy leaves this frame alone; a thumbnail
// already made is the same object in both.
HRESULT CPhotoFrameResourceObj::Clone(IPhotoFrameResource** copy) {
    if (!copy) return E_FAIL;
    return win::GuardedCall([&] {
        ComPtr<CPhotoFrameResourceObj> clone(new CPhotoFrameResourceObj);
        clone->m_name = m_name;
        clone->m_path = m_path;
        clone->m_guid = m_guid;
        clone->m_rect = m_rect;
        clone->m_width = m_width;
        clone->m_height = m_height;
        clone->m_borderSize = m_borderSize;
        clone->m_blendOperation = m_blendOperation;
        clone->m_thumbnail = m_thumbnail;
        *copy = clone.Detach();
        return S_OK;
    });
}

HRESULT CPhotoFrameResourceObj::GetPath(BSTR* path) {
    return CopyText(m_path, path);
}

HRESULT CPhotoFrameResourceObj::GetSize(INT* width, INT* height) {
    if (!width || !height) return E_INVALIDARG;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

HRESULT CPhotoFrameResourceObj::GetGUID(BSTR* guid) {
    return CopyText(m_guid, guid);
}

HRESULT CPhotoFrameResourceObj::GetFrameRect(FrameRect* rect) {
    if (!rect) return E_INVALIDARG;
    *rect = m_rect;
    return S_OK;
}

// Path, width and height together form the cache key, so each size drawn gets its own entry. A
// failure to load or scale returns an empty picture and caches nothing, and the next draw starts
// afresh.
OwnedPicture CPhotoFrameResourceObj::ScaledFrame(INT width, INT height) const {
    OwnedPicture cached(PixCacheGet(m_path.c_str(), width, height));
    if (cached) return cached;
    OwnedPicture loaded(PixCreate());
    OwnedPicture scaled = NewPicture(width, height);
    INT fullSize[2] = {0, 0};
    if (!loaded || !scaled || !PixLoadToFit(loaded.get(), m_path.c_str(), width, height, fullSize))
        return {};
    if (!PixScale(loaded.get(), scaled.get(), 0)) return {};
    // The size and path must match those given to PixCacheGet above, though in another order, or
    // later lookups would miss.
    PixCachePut(scaled.get(), width, height, m_path.c_str());
    return scaled;
}

// The frame is scaled to the whole size of the picture and copied first, then the picture is drawn
// over it at 0, 0; the other way round the frame would cover the picture. The frame therefore
// shows where the picture is transparent. The inner rectangle and border size play no part here.
HRESULT CPhotoFrameResourceObj::DrawFrame(PixImage* target, PixImage* picture) {
    if (!target || !picture || !PixBits(picture) || m_path.empty()) return E_FAIL;
    return win::GuardedCall([&] {
        const OwnedPicture frame = ScaledFrame(PixWidth(picture), PixHeight(picture));
        if (!frame || !PixCopy(target, frame.get()) || !PixDrawOver(target, picture, 0, 0))
            return E_FAIL;
        return S_OK;
    });
}

HRESULT CPhotoFrameResourceObj::GetBorderSize(double* size) {
    if (!size) return E_FAIL;
    *size = m_borderSize;
    return S_OK;
}

// The value is a fraction, while the XML holds it in percent.
HRESULT CPhotoFrameResourceObj::SetBorderSize(double size) {
    m_borderSize = size;
    return S_OK;
}

HRESULT CPhotoFrameResourceObj::GetBlendOpe(INT* operation) {
    if (!operation) return E_FAIL;
    *operation = m_blendOperation;
    return S_OK;
}

HRESULT CPhotoFrameResourceObj::SetBlendOpe(INT operation) {
    m_blendOperation = operation;
    return S_OK;
}

HRESULT CPhotoFrameResourceObj::SaveToFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CPhotoFrameResourceObj::LoadFromFile(LPCWSTR) {
    return E_NOTIMPL;
}

// The pointer must be a CXmlHandle, which the cast cannot check; Load, in contrast, takes a
// pointer to text, so the two arguments are not interchangeable.
HRESULT CPhotoFrameResourceObj::Save(void* target, INT) {
    if (!target) return E_INVALIDARG;
    return win::GuardedCall(
        [&] { return WriteElement(*static_cast<CXmlHandle*>(target)) ? S_OK : E_FAIL; });
}

// Parses into a handle of its own. A text that is malformed, lacks the element or names a file
// that is not found gives E_FAIL and leaves the frame's fields as they were.
HRESULT CPhotoFrameResourceObj::Load(void* source, INT) {
    if (!source) return E_INVALIDARG;
    return win::GuardedCall([&] {
        CXmlHandle xml;
        if (!xml.SetDocText(static_cast<const WCHAR*>(source)) || !xml.IsWellFormed())
            return E_FAIL;
        return ReadElement(xml, SearchFolders({})) ? S_OK : E_FAIL;
    });
}

HRESULT CPhotoFrameResourceObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CPhotoFrameResourceObj::Reserved8(void*) {
    return E_NOTIMPL;
}

bool CPhotoFrameResourceObj::WriteElement(CXmlHandle& xml) const {
    // A border of 0.125 is written as 12 (percent, truncated toward zero).
    const INT borderPercent = static_cast<INT>(std::trunc(m_borderSize * 100));
    // The element is made empty and then entered, so that the values below become its children.
    if (!xml.SetElementDataByName(kElement, u"") || !xml.EnterElement()) return false;
    // The chain stops at the first failure. FrameRect has to be set right before its attributes,
    // since they go to the element set last.
    const bool written =
        xml.SetElementDataByName(u"GUID", m_guid.c_str()) &&
        xml.SetElementDataByName(u"FileName", m_path.c_str()) &&
        xml.SetElementDataByName(u"BorderSize", FormatText(u"%d", borderPercent).c_str()) &&
        xml.SetElementDataByName(u"BlendOpe", FormatText(u"%d", m_blendOperation).c_str()) &&
        xml.SetElementDataByName(kRectElement, u"") &&
        xml.SetAttribute(u"Left", FixedText(m_rect.left).c_str()) &&
        xml.SetAttribute(u"Right", FixedText(m_rect.right).c_str()) &&
        xml.SetAttribute(u"Top", FixedText(m_rect.top).c_str()) &&
        xml.SetAttribute(u"Bottom", FixedText(m_rect.bottom).c_str());
    // Runs after a failed write too, so that the caller's handle is back at its own level either
    // way.
    xml.LeaveElement();
    return written;
}

bool CPhotoFrameResourceObj::ReadElement(CXmlHandle& xml,
                                         const std::vector<std::u16string>& folders) {
    if (!xml.FindElement(kElement) || !xml.EnterElement()) return false;
    const std::u16string guid = xml.GetElementDataByName(u"GUID");
    const std::u16string file = xml.GetElementDataByName(u"FileName");
    // Has to come before the other fields are set: TakeFile resets the rectangle, and its failure
    // must leave the old GUID, border and blend values in place.
    const bool found = !file.empty() && TakeFile(file, folders);
    if (found) {
        m_guid = guid;
        // Percent back to a fraction: 12 becomes 0.12.
        m_borderSize = ParseSettingsNumber(xml.GetElementDataByName(u"BorderSize")) / 100.0;
        m_blendOperation = ParseSettingsNumber(xml.GetElementDataByName(u"BlendOpe"));
        // Without a FrameRect element the full rectangle set by TakeFile stays.
        if (xml.FindElement(kRectElement)) {
            m_rect.left = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"Left")));
            m_rect.right = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"Right")));
            m_rect.top = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"Top")));
            m_rect.bottom = static_cast<float>(ReadDecimalText(xml.GetAttribute(u"Bottom")));
        }
    }
    xml.LeaveElement();
    return found;
}
