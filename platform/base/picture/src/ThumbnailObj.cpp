/*
 * Holds at most one picture for a thumbnail whose nominal size is fixed at construction. The
 * picture comes from a planar video frame, from a caller's bitmap or, on the first GetBitmap
 * without one, from the file named by SetPath. Each source is first turned into a temporary
 * picture, which is then copied, adopted or scaled into m_picture, so an unreadable source is
 * refused before the held pixels are touched.
 */
#include "base/picture/ThumbnailObj.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "win/filecontents.h"

namespace {

bool IsPlanarFrame(const MediaSample* sample) {
    return sample && sample->kind == SAMPLE_KIND_VIDEO &&
           sample->planar.layout == SAMPLE_LAYOUT_PLANAR;
}

}  // namespace

CThumbnailObj::CThumbnailObj(INT width, INT height) : m_width(width), m_height(height) {}

CThumbnailObj::~CThumbnailObj() {
    PixFree(m_picture);
}

HRESULT CThumbnailObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IThumbnail, static_cast<IThumbnail*>(this)}});
}

bool CThumbnailObj::EnsurePicture() {
    if (!m_picture) m_picture = PixCreate();
    return m_picture != nullptr;
}

INT CThumbnailObj::IsEmpty() {
    return m_picture ? 0 : 1;
}

HRESULT CThumbnailObj::MakeFromSample(const MediaSample* sample) {
    // A frame without any of its three planes cannot be converted; the original answered a
    // success code for a missing V plane and kept nothing.
    if (!IsPlanarFrame(sample)) return E_FAIL;
    const PlanarFrame& frame = sample->planar;
    if (!frame.y || !frame.u || !frame.v) return E_FAIL;
    OwnedPicture frameImage(PixCreate());
    if (!frameImage || !PixSetSize(frameImage.get(), frame.width, frame.height, 32)) return E_FAIL;
    if (!PixFromYuv420(frameImage.get(), frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                       frame.vStride))
        return E_FAIL;
    if (!EnsurePicture() || !PixSetSize(m_picture, m_width, m_height, 32)) return E_FAIL;
    if (frame.width == m_width && frame.height == m_height) {
        // One memcpy is enough because both pictures are 32 bits deep and equally wide, so their
        // strides agree: 160 x 120 copies 640 * 120 = 76800 bytes.
        std::memcpy(PixBits(m_picture), PixBits(frameImage.get()),
                    static_cast<std::size_t>(PixStride(m_picture)) * PixHeight(m_picture));
        return S_OK;
    }
    return PixScale(frameImage.get(), m_picture, 1) ? S_OK : E_FAIL;
}

HRESULT CThumbnailObj::SetPath(LPCWSTR path) {
    if (!path) return E_POINTER;
    // Only the name is stored. A picture already held stays and keeps GetBitmap from reading the
    // new path.
    m_path = path;
    return S_OK;
}

HRESULT CThumbnailObj::SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) {
    if (!header || !EnsurePicture()) return E_FAIL;
    const BITMAPINFOHEADER headerCopy = *header;
    OwnedPicture source(PixFromBitmap(&headerCopy, bits));
    if (!source || !PixBits(source.get())) return E_FAIL;
    // A source of the nominal size is copied without the PixSetSize to 32 bits that scaling needs
    // for its target.
    if (headerCopy.biWidth == m_width && headerCopy.biHeight == m_height)
        return PixCopy(m_picture, source.get()) ? S_OK : E_FAIL;
    if (!PixSetSize(m_picture, m_width, m_height, 32)) return E_FAIL;
    return PixScale(source.get(), m_picture, 1) ? S_OK : E_FAIL;
}

HRESULT CThumbnailObj::GetPath(BSTR* path) {
    if (!path) return E_FAIL;
    *path = SysAllocStringLen(m_path.data(), static_cast<UINT>(m_path.size()));
    // A null result means the allocation failed, since an empty path still yields a string of
    // length 0. The caller frees the string.
    return *path ? S_OK : E_OUTOFMEMORY;
}

HRESULT CThumbnailObj::LoadFromPath() {
    OwnedPicture loaded(PixCreate());
    if (!loaded || !PixLoad(loaded.get(), m_path.c_str()) || !PixBits(loaded.get())) return E_FAIL;
    if (!EnsurePicture() || !PixSetSize(m_picture, m_width, m_height, 32)) return E_FAIL;
    if (PixWidth(loaded.get()) == m_width && PixHeight(loaded.get()) == m_height) {
        PixFree(m_picture);
        // release gives up ownership, so the temporary's destructor does not free the picture now
        // held here.
        m_picture = loaded.release();
        return S_OK;
    }
    return PixScale(loaded.get(), m_picture, 1) ? S_OK : E_FAIL;
}

HRESULT CThumbnailObj::GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) {
    // The file is read only while no picture is held. The pointers handed out belong to m_picture,
    // so the caller must not free them.
    if (!m_picture && FAILED(LoadFromPath())) return E_FAIL;
    if (!header || !bits || !m_picture) return E_FAIL;
    *header = PixHeader(m_picture);
    *bits = PixBits(m_picture);
    return S_OK;
}

HRESULT CThumbnailObj::GetSize(INT* width, INT* height) {
    if (!width || !height) return E_FAIL;
    *width = m_width;
    *height = m_height;
    return S_OK;
}

HRESULT CThumbnailObj::SaveToFile(LPCWSTR path) {
    // Saving does not trigger the load: a thumbnail that has only a path fails here until
    // GetBitmap has read the file.
    if (!path || !m_picture) return E_FAIL;
    if (PixSave(m_picture, path)) return S_OK;
    // errno has to be read straight after PixSave, before another call can overwrite it.
    const int error = errno;  // the failed write's, 0 when nothing was written
    return error == 0 ? E_FAIL : win::WriteResult(error);
}
