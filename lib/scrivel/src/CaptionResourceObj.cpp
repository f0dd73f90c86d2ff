/*
 * Draws one caption template, and copies, reads and writes it. LoadText fills the fields and title
 * items from XML, and SaveText turns them back into XML. RenderFrame loads the background on first
 * use, then takes one of two paths: an image no taller than the render size gets a frame composed
 * in m_working and fitted by DrawOnto, while a taller one goes through RenderSharp, which composes
 * at the image's own size. Both paths keep their pictures between frames, and m_sharpDrawn tracks
 * which part of the sharp working picture must become background again. FreeImages drops the
 * pictures, and the next RenderFrame builds them anew.
 */
#include "CaptionResourceObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CaptionLibrary.h"
#include "CaptionStreamObj.h"
#include "TitleItemXml.h"
#include "base/com/Trace.h"
#include "base/picture/ThumbnailObj.h"
#include "base/resource/ResourceLibSettings.h"

namespace {

constexpr INT kStyleWide = 3;
constexpr INT kStyleStandard = 4;
constexpr INT kScaleAveraging = 2;
constexpr INT kScaleFiltered = 1;
// Used on width/height in FitBackground and on height/width in SetSize, so the same value is not
// equally strict in both.
constexpr double kAspectTolerance = 0.01;

// A new BSTR of the text replacing what *inout held; E_OUTOFMEMORY leaves *inout alone.
HRESULT ReplaceBstr(const std::u16string& text, BSTR* inout) {
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) return E_OUTOFMEMORY;
    // The old value is really freed, so *inout must be null or a BSTR the caller owns. Methods
    // whose argument may be uninitialised set it to null first.
    SysFreeString(*inout);
    *inout = copy;
    return S_OK;
}

// The smallest rectangle of a 32-bit picture (rows as they lie in memory) outside which every
// pixel is zero; empty when all are.
RECT DrawnRect(PixImage* picture) {
    const INT width = PixWidth(picture);
    const INT height = PixHeight(picture);
    const std::size_t stride = static_cast<std::size_t>(PixStride(picture));
    // Starts inside out, left and top at the far edges and right and bottom at 0, so that the
    // first drawn row sets all four sides through min and max.
    RECT drawn{width, height, 0, 0};
    for (INT row = 0; row < height; ++row) {
        const auto* pixels = reinterpret_cast<const DWORD*>(PixBits(picture) +
                                                            stride * static_cast<std::size_t>(row));
        // The OR of the row is nonzero only if some pixel is. That skips blank rows cheaply and
        // guarantees that the two scans below stop inside the row.
        DWORD any = 0;
        for (INT x = 0; x < width; ++x) any |= pixels[x];
        if (!any) continue;
        INT first = 0;
        while (!pixels[first]) ++first;
        INT last = width - 1;
        while (!pixels[last]) --last;
        // Right and bottom are exclusive: pixels 10 to 19 drawn on row 5 alone give {10, 5, 20,
        // 6}.
        drawn = {std::min<LONG>(drawn.left, first), std::min<LONG>(drawn.top, row),
                 std::max<LONG>(drawn.right, last + 1), row + 1};
    }
    return drawn.right > drawn.left ? drawn : RECT{};
}

// An empty rectangle is left out rather than merged, since the zeros of an empty RECT would pull
// left and top to 0 and make the result too large.
RECT Union(const RECT& a, const RECT& b) {
    if (a.right <= a.left) return b;
    if (b.right <= b.left) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

double Aspect(PixImage* image) {
    const INT height = PixHeight(image);
    return height > 0 ? static_cast<double>(PixWidth(image)) / height : 0.0;
}

// Replaces the picture by itself resampled to width x height; false when that cannot be done.
bool Resize(PixImage* picture, INT width, INT height) {
    // Resamples into a separate picture and copies the result back, so the source is not
    // overwritten while it is read and the caller's picture object stays the same.
    const OwnedPicture scaled = NewPicture(width, height);
    return scaled && PixResample(scaled.get(), picture, kScaleAveraging) &&
           PixCopy(picture, scaled.get());
}

}  // namespace

// With style 3, "$blue.jpg" becomes "16_9/blue.jpg" under the Titles folder; with a style other
// than 3 or 4 the file is looked for directly in that folder. Whatever stands before the last '$'
// is dropped.
std::u16string ResolveBackImage(std::u16string_view text, INT style) {
    const std::size_t dollar = text.rfind(u'$');
    if (dollar == std::u16string_view::npos) return std::u16string(text);
    const std::u16string_view name = text.substr(dollar + 1);
    // A separator or ".." could lead out of the Titles folder. The empty path returned instead
    // makes LoadBkImage fall back to a blank background.
    if (name.find_first_of(u"/\\") != std::u16string_view::npos ||
        name.find(u"..") != std::u16string_view::npos)
        return {};
    std::u16string path = CCaptionLibrary::TitlesFolder();
    if (style == kStyleWide) path += u"16_9/";
    if (style == kStyleStandard) path += u"4_3/";
    return path.append(name);
}

CCaptionResourceObj::CCaptionResourceObj(INT thumbWidth, INT thumbHeight)
    : m_thumbnail(new (std::nothrow) CThumbnailObj(thumbWidth, thumbHeight)) {}

// The pointer returned carries no reference, because `self` gives its own back on return; the
// caller must keep `object` alive while using it.
CCaptionResourceObj* CCaptionResourceObj::FromInterface(IUnknown* object) {
    ComPtr<IUnknown> self;
    if (!object || FAILED(object->QueryInterface(IID_CCaptionResourceObj, self.PutVoid())))
        return nullptr;
    // The cast goes back through ICaptionResource because QueryInterface answers this IID with
    // that base. With several bases the addresses can differ, so the two places must name the same
    // one.
    return static_cast<CCaptionResourceObj*>(static_cast<ICaptionResource*>(self.Get()));
}

HRESULT CCaptionResourceObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out,
                                {{IID_ICaptionResource, static_cast<ICaptionResource*>(this)},
                                 {IID_IMoxResource, static_cast<IMoxResource*>(this)},
                                 {IID_ISerialize, static_cast<ISerialize*>(this)},
                                 {IID_CCaptionResourceObj, static_cast<ICaptionResource*>(this)}});
}

HRESULT CCaptionResourceObj::SetName(LPCWSTR name) {
    if (!name) return E_POINTER;
    m_alias = name;
    return S_OK;
}

HRESULT CCaptionResourceObj::GetName(BSTR* name) {
    // An unnamed template is reported as a failure, not as an empty string.
    if (!name || m_alias.empty()) return E_FAIL;
    *name = nullptr;
    return ReplaceBstr(m_alias, name);
}

HRESULT CCaptionResourceObj::GetType(INT* type) {
    if (!type) return E_FAIL;
    *type = RESTYPE_CAPTION;
    return S_OK;
}

HRESULT CCaptionResourceObj::GetThumbnail(IThumbnail** thumbnail) {
    if (!thumbnail || !m_thumbnail) return E_FAIL;
    return m_thumbnail.CopyTo(thumbnail);
}

// A caption has no sound, so a caller asking for an audio stream gets null there while the call
// still succeeds.
HRESULT CCaptionResourceObj::CreateMediaStream(IMediaStream** out, IMediaStream** audio) {
    if (!out) return E_POINTER;
    if (audio) *audio = nullptr;
    return CCaptionStreamObj::Create(*this, out);
}

HRESULT CCaptionResourceObj::GetGUID(BSTR* guid) {
    if (!guid) return E_POINTER;
    return ReplaceBstr(m_guid, guid);
}

// `index` is the frame to draw out of `count`. The background is copied into the working picture
// before the titles draw, as they would otherwise pile up on those of the previous frame.
HRESULT CCaptionResourceObj::RenderFrame(PixImage* image, UINT index, UINT count) {
    if (!image) return E_INVALIDARG;
    LoadBkImage();
    if (!m_background || !m_working) return E_OUTOFMEMORY;
    if (PixBits(image) && PixHeight(image) > m_height) return RenderSharp(image, index, count);
    // This has to come before the copy below, which gives the working picture the size of the
    // background.
    if (PixBits(image)) FitBackground(image);
    PixCopy(m_working.get(), m_background.get());
    for (const ComPtr<CMoxTitleImp>& item : m_items) item->RenderAt(m_working.get(), index, count);
    DrawOnto(image);
    return S_OK;
}

HRESULT CCaptionResourceObj::RenderSharp(PixImage* image, UINT index, UINT count) {
    const INT width = PixWidth(image);
    const INT height = PixHeight(image);
    if (!PrepareSharpPictures(width, height) || !StartSharpWorking()) return E_OUTOFMEMORY;
    // Titles are laid out for the render height: an image 1080 high over a render height of 360
    // gives a scale of 3.0.
    const double scale = static_cast<double>(height) / m_height;
    PixImage* working = m_sharpWorking.get();
    for (const ComPtr<CMoxTitleImp>& item : m_items)
        item->RenderAtScale(working, index, count, scale);
    // When the background reaches all four edges, the drawn rectangle is the whole image anyway,
    // so the search for it is skipped.
    if (m_sharpBackdrop.left == 0 && m_sharpBackdrop.top == 0 && m_sharpBackdrop.right == width &&
        m_sharpBackdrop.bottom == height) {
        DrawOverAndRestore(image);
        return S_OK;
    }
    // Pixels left transparent would leave the frame as it is: only the rectangle the background
    // and the titles drew on is drawn over it, and made the background again for the next frame.
    const RECT shown = DrawnRect(working);
    // DrawnRect sees only pixels that are nonzero now. Adding the backdrop makes sure that a
    // background pixel a title turned to zero is restored as well.
    m_sharpDrawn = Union(shown, m_sharpBackdrop);
    if (shown.right > shown.left)
        PixDraw(image, working, shown.left, shown.top, shown.right - shown.left,
                shown.bottom - shown.top, shown.left, shown.top, 100, 100);
    return S_OK;
}

// Relies on m_sharpDrawn covering every pixel changed since the last restore; a drawing step that
// leaves it too small would let parts of old titles show in later frames.
bool CCaptionResourceObj::StartSharpWorking() {
    PixImage* working = m_sharpWorking.get();
    PixImage* background = m_sharpBackground.get();
    // A working picture just made by PrepareSharpPictures does not match yet, so it takes the full
    // copy here, and the remembered rectangle no longer applies.
    if (PixWidth(working) != PixWidth(background) || PixHeight(working) != PixHeight(background) ||
        PixBitCount(working) != 32) {
        m_sharpDrawn = {};
        return PixCopy(working, background) != 0;
    }
    // Outside the rectangle the last frame drew on, the working picture is the background still.
    const std::size_t stride = static_cast<std::size_t>(PixStride(working));
    // A pixel is 4 bytes: for {100, 900, 500, 1000} each of the 100 rows copies 1600 bytes
    // starting 400 bytes in. The stride and offset of the working picture serve both pictures, so
    // they must share one layout. An empty rectangle copies nothing.
    const std::size_t offset = 4 * static_cast<std::size_t>(m_sharpDrawn.left);
    const std::size_t bytes = 4 * static_cast<std::size_t>(m_sharpDrawn.right - m_sharpDrawn.left);
    for (LONG row = m_sharpDrawn.top; row < m_sharpDrawn.bottom; ++row) {
        const std::size_t start = stride * static_cast<std::size_t>(row) + offset;
        std::memcpy(PixBits(working) + start, PixBits(background) + start, bytes);
    }
    m_sharpDrawn = {};
    return true;
}

void CCaptionResourceObj::DrawOverAndRestore(PixImage* image) {
    PixImage* working = m_sharpWorking.get();
    // Set for the early return below, which leaves the titles in the working picture: the backdrop
    // is the whole picture here, so the next StartSharpWorking restores all of it. The row loop
    // restores as it goes and clears the rectangle at the end.
    m_sharpDrawn = m_sharpBackdrop;
    if (PixBitCount(image) != 32) {
        PixDrawOver(image, working, 0, 0);
        return;
    }
    // Each row of the working picture is made the background again right after it is drawn over
    // the frame, while it is still in the cache, instead of in a pass of its own before the next
    // frame.
    const INT width = PixWidth(image);
    const auto row = [](PixImage* picture, INT index) {
        return PixBits(picture) + static_cast<std::size_t>(PixStride(picture)) * index;
    };
    for (INT index = 0; index < PixHeight(image); ++index) {
        PixBlendRow(row(image, index), row(working, index), width);
        std::memcpy(row(working, index), row(m_sharpBackground.get(), index),
                    4 * static_cast<std::size_t>(width));
    }
    m_sharpDrawn = {};
}

// Keeps both pictures as long as the image size stays the same, so the background file is read
// again only when the size changes or after FreeImages.
bool CCaptionResourceObj::PrepareSharpPictures(INT width, INT height) {
    if (m_sharpBackground && m_sharpWorking && PixWidth(m_sharpBackground.get()) == width &&
        PixHeight(m_sharpBackground.get()) == height)
        return true;
    m_sharpBackground = NewPicture(width, height);
    m_sharpWorking.reset(PixCreate());
    if (!m_sharpBackground || !m_sharpWorking) return false;
    const OwnedPicture source(PixCreate());
    // Reads the file again instead of enlarging m_background, which has already been reduced to
    // the render size and lost detail. LoadBkImage must have run, since it settles
    // m_backgroundLoaded and m_backImage.
    if (m_backgroundLoaded && source && PixLoad(source.get(), m_backImage.c_str()))
        PixResample(m_sharpBackground.get(), source.get(), kScaleAveraging);
    m_sharpBackdrop = DrawnRect(m_sharpBackground.get());
    return true;
}

void CCaptionResourceObj::DrawOnto(PixImage* image) {
    // An image without pixels has nothing to draw over, so it becomes a copy of the working
    // picture and takes its size.
    if (!PixBits(image)) {
        PixCopy(image, m_working.get());
        return;
    }
    const INT width = PixWidth(image);
    const INT height = PixHeight(image);
    // The fitted frame goes to a picture of its own, so m_working keeps its size however the image
    // sizes vary from call to call.
    if (!m_output) m_output.reset(PixCreate());
    if (!m_output) return;
    if (PixWidth(m_output.get()) != width || PixHeight(m_output.get()) != height)
        PixSetSize(m_output.get(), width, height, 32);
    if (PixWidth(m_working.get()) == width && PixHeight(m_working.get()) == height)
        PixCopy(m_output.get(), m_working.get());
    else
        PixScale(m_working.get(), m_output.get(), kScaleFiltered);
    PixDrawOver(image, m_output.get(), 0, 0);
}

// An existing m_background ends the call at once, so a path set later through SetBackImage shows
// only after FreeImages.
void CCaptionResourceObj::LoadBkImage() {
    if (m_background) return;
    m_background.reset(PixCreate());
    if (!m_background) return;
    m_backgroundLoaded = !m_backImage.empty() && PixLoad(m_background.get(), m_backImage.c_str());
    if (!m_backgroundLoaded) {
        // With the path cleared, GetBackImage and SaveText hand out an empty one from here on.
        m_backImage.clear();
        TRACE_LINE(
            u"Set background image file does not exist or not a image file, use an black "
            u"frame as default background image.");
        PixSetSize(m_background.get(), m_width, m_height, 32);
    }
    Resize(m_background.get(), m_width, m_height);
    if (!m_working) m_working.reset(PixCreate());
    if (m_working) PixCopy(m_working.get(), m_background.get());
}

// For a 320 x 240 image, aspect 1.333, a 640 x 360 background at 1.778 is resized to 640 x 480,
// since 640 / 1.333 + 0.5 truncates to 480. DrawOnto can then shrink the frame without distorting
// it.
void CCaptionResourceObj::FitBackground(PixImage* image) {
    const double aspect = Aspect(image);
    const INT width = PixWidth(m_background.get());
    if (aspect <= 0.0 || std::fabs(aspect - Aspect(m_background.get())) <= kAspectTolerance) return;
    const INT height = static_cast<INT>(width / aspect + 0.5);
    if (height > 0) Resize(m_background.get(), width, height);
}

HRESULT CCaptionResourceObj::AddTitleItem(IMoxTitle** item) {
    // A new item would take the template's default effect, which nothing ever provides.
    (void)item;
    return E_FAIL;
}

// Compares addresses as IMoxTitle, the type the two getters below hand out, and gives end() for an
// item that is not listed.
std::vector<ComPtr<CMoxTitleImp>>::iterator CCaptionResourceObj::FindItem(IMoxTitle* item) {
    auto found = m_items.begin();
    while (found != m_items.end() && static_cast<IMoxTitle*>(found->Get()) != item) ++found;
    return found;
}

HRESULT CCaptionResourceObj::RemoveTitleItem(IMoxTitle* item) {
    const auto found = item ? FindItem(item) : m_items.end();
    if (found == m_items.end()) return E_FAIL;
    m_items.erase(found);
    return S_OK;
}

// *item must come in as null or as a reference the caller owns, because it is released. The new
// item gets its reference first, which keeps it alive even when both are the same object.
HRESULT CCaptionResourceObj::GetFirstTitleItem(IMoxTitle** item) {
    if (!item || m_items.empty()) return E_FAIL;
    IMoxTitle* first = m_items.front().Get();
    first->AddRef();
    if (*item) (*item)->Release();
    *item = first;
    return S_OK;
}

HRESULT CCaptionResourceObj::GetNextTitleItem(IMoxTitle* current, IMoxTitle** item) {
    if (!current || !item) return E_FAIL;
    const auto found = FindItem(current);
    // The failure after the last item ends a caller's loop and leaves *item untouched. The
    // successor is found before *item is released, so `current` and *item may be the same pointer.
    if (found == m_items.end() || found + 1 == m_items.end()) return E_FAIL;
    IMoxTitle* next = (found + 1)->Get();
    next->AddRef();
    if (*item) (*item)->Release();
    *item = next;
    return S_OK;
}

// An unreadable path is not an error: the stored path becomes empty and the call still returns
// S_OK.
HRESULT CCaptionResourceObj::SetBackImage(LPCWSTR path) {
    if (!path) return E_POINTER;
    m_backgroundLoaded = CCaptionLibrary::FileReadable(path);
    m_backImage = m_backgroundLoaded ? path : u"";
    SetSize(m_width, m_height);
    return S_OK;
}

HRESULT CCaptionResourceObj::GetBackImage(BSTR* path) {
    if (!path) return E_INVALIDARG;
    return ReplaceBstr(m_backImage, path);
}

// Copies the settings and clones each title item, but not the pictures, which the copy loads for
// itself. The GUID is kept, so the copy stands for the same template until MakeUserCopy gives it
// another.
HRESULT CCaptionResourceObj::Clone(ICaptionResource** copy) {
    if (!copy) return E_INVALIDARG;
    INT thumbWidth = 0;
    INT thumbHeight = 0;
    if (!m_thumbnail || FAILED(m_thumbnail->GetSize(&thumbWidth, &thumbHeight))) return E_FAIL;
    auto* clone = new (std::nothrow) CCaptionResourceObj(thumbWidth, thumbHeight);
    if (!clone) return E_OUTOFMEMORY;
    // The constructor hands out no reference; this one keeps the clone alive and frees it on each
    // failure return below.
    ComPtr<ICaptionResource> holder(static_cast<ICaptionResource*>(clone));
    clone->m_alias = m_alias;
    clone->m_backImage = m_backImage;
    clone->m_guid = m_guid;
    clone->m_thumbnailPath = m_thumbnailPath;
    clone->m_resourceType = m_resourceType;
    clone->m_backgroundLoaded = m_backgroundLoaded;
    clone->m_defaultEffect = m_defaultEffect;
    clone->m_width = m_width;
    clone->m_height = m_height;
    clone->m_style = m_style;
    for (const ComPtr<CMoxTitleImp>& item : m_items) {
        ComPtr<CMoxTitleImp> itemCopy;
        if (FAILED(item->Clone(itemCopy))) break;
        clone->m_items.push_back(itemCopy);
    }
    // An item that fails to clone ends the loop early and shows here as a shorter list, so no
    // partial copy gets out. A template without items cannot be cloned either.
    if (m_items.empty() || clone->m_items.size() != m_items.size()) {
        TRACE_LINE(u"Caption Resource Clone Failed!");
        return E_FAIL;
    }
    return holder.CopyTo(copy);
}

HRESULT CCaptionResourceObj::IsUserTemplate(INT* user) {
    if (!user) return E_INVALIDARG;
    *user = m_resourceType;
    return S_OK;
}

// Does not load the pictures itself: a RenderFrame must have come before, with no FreeImages
// since, or the call fails.
HRESULT CCaptionResourceObj::MakeThumbnail() {
    if (!m_thumbnail || !m_background || !m_working) return E_FAIL;
    PixCopy(m_working.get(), m_background.get());
    RenderFrame(m_working.get(), 0, 0);
    return m_thumbnail->SetFromBitmap(PixHeader(m_working.get()), PixBits(m_working.get()));
}

HRESULT CCaptionResourceObj::GetTemplateStyle(INT* style) {
    if (!style) return E_FAIL;
    *style = m_style;
    return S_OK;
}

// The sharp rectangles may keep old values, since PrepareSharpPictures and StartSharpWorking set
// them anew along with the new pictures.
HRESULT CCaptionResourceObj::FreeImages() {
    m_background.reset();
    m_working.reset();
    m_output.reset();
    m_sharpBackground.reset();
    m_sharpWorking.reset();
    return S_OK;
}

HRESULT CCaptionResourceObj::GetThumbnailPath(BSTR* path) {
    if (!path) return E_FAIL;
    *path = nullptr;
    return ReplaceBstr(m_thumbnailPath, path);
}

HRESULT CCaptionResourceObj::SetThumbnailPath(LPCWSTR path) {
    m_thumbnailPath = path ? path : u"";
    return S_OK;
}

// A template without any items counts as empty too.
INT CCaptionResourceObj::AreTitlesEmpty() {
    for (const ComPtr<CMoxTitleImp>& item : m_items)
        if (!item->TitlesEmpty()) return 0;
    return 1;
}

HRESULT CCaptionResourceObj::SaveToFile(LPCWSTR) {
    return E_NOTIMPL;
}

HRESULT CCaptionResourceObj::LoadFromFile(LPCWSTR) {
    return E_NOTIMPL;
}

// The text is handed out even when SaveText reports a failure, so the caller has a BSTR to free in
// both cases. What *target held before is ignored, not freed.
HRESULT CCaptionResourceObj::Save(void* target, INT) {
    if (!target) return E_POINTER;
    std::u16string text;
    const HRESULT result = SaveText(text);
    BSTR* out = static_cast<BSTR*>(target);
    *out = nullptr;
    const HRESULT handed = ReplaceBstr(text, out);
    return FAILED(handed) ? handed : result;
}

HRESULT CCaptionResourceObj::Load(void* source, INT) {
    if (!source) return E_POINTER;
    return LoadText(static_cast<const WCHAR*>(source));
}

HRESULT CCaptionResourceObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CCaptionResourceObj::Reserved8(void*) {
    return E_NOTIMPL;
}

std::u16string CCaptionResourceObj::ThumbnailFile() const {
    return CCaptionLibrary::ThumbnailFile(m_guid);
}

// Meant for a newly made object, because ReadItems adds to the list without emptying it. On a
// failure for lack of items, the other fields have already been taken over.
HRESULT CCaptionResourceObj::LoadText(const std::u16string& text) {
    CXmlHandle xml;
    if (!xml.SetDocString(text) || !xml.FindElement(u"CaptionResource") || !xml.EnterElement())
        return E_FAIL;
    m_alias = xml.GetElementDataByName(u"Alias");
    m_guid = xml.GetElementDataByName(u"GUID");
    m_thumbnailPath = xml.GetElementDataByName(u"ThumbnailPath");
    m_resourceType = ParseSettingsNumber(xml.GetElementDataByName(u"ResourceType"));
    m_style = ParseSettingsNumber(xml.GetElementDataByName(u"TemplateStyle"));
    // The style must be read before this line, as it picks the sub-folder; likewise the GUID
    // before ThumbnailFile, which derives the file from it.
    m_backImage = ResolveBackImage(xml.GetElementDataByName(u"BackImage"), m_style);
    const std::u16string thumbnailFile = ThumbnailFile();
    if (m_thumbnail && !thumbnailFile.empty()) m_thumbnail->SetPath(thumbnailFile.c_str());
    if (xml.FindElement(u"MoxTitleArray")) {
        ReadItems(xml);
        SetSize(kCaptionRenderWidth, kCaptionRenderHeight);
    }
    return m_items.empty() ? E_FAIL : S_OK;
}

void CCaptionResourceObj::ReadItems(CXmlHandle& xml) {
    if (!xml.EnterElement()) return;
    for (bool found = xml.FindElement(u"MoxTitleItem"); found;
         found = xml.FindNextElement(u"MoxTitleItem")) {
        auto* item = new (std::nothrow) CMoxTitleImp;
        if (!item) break;
        ComPtr<CMoxTitleImp> holder(item);
        // An item that does not load stays listed, as it was read.
        item->Load(xml.GetSubDocument());
        m_items.push_back(holder);
    }
    // Steps back out so that the caller's position is again inside CaptionResource.
    xml.LeaveElement();
}

HRESULT CCaptionResourceObj::SaveText(std::u16string& text) {
    CXmlHandle xml;
    HRESULT result = E_FAIL;
    // The chain stops at the first element that cannot be added. The items are then left out and
    // the result stays E_FAIL, though the text built so far is still returned.
    const bool opened = xml.Doc().AddElement(u"CaptionResource", nullptr) && xml.EnterElement() &&
                        xml.Doc().AddElement(u"Alias", m_alias.c_str()) &&
                        xml.Doc().AddElement(u"BackImage", m_backImage.c_str()) &&
                        xml.Doc().AddElement(u"GUID", m_guid.c_str()) &&
                        xml.Doc().AddElement(u"ThumbnailPath", m_thumbnailPath.c_str()) &&
                        AddIntegerElement(xml, u"ResourceType", m_resourceType) &&
                        AddIntegerElement(xml, u"TemplateStyle", m_style) &&
                        xml.Doc().AddElement(u"MoxTitleArray", nullptr) && xml.EnterElement();
    if (opened) WriteItems(xml, result);
    xml.ResetAll();
    text = xml.GetDocText();
    const std::u16string thumbnailFile = ThumbnailFile();
    if (m_thumbnail && !thumbnailFile.empty() && !CCaptionLibrary::FileReadable(thumbnailFile)) {
        const HRESULT written = m_thumbnail->SaveToFile(thumbnailFile.c_str());
        // With items present, a thumbnail that cannot be written does not fail the save. Without
        // items the write alone decides, and if no write is needed the result stays E_FAIL.
        if (m_items.empty()) result = written;
    }
    return result;
}

void CCaptionResourceObj::WriteItems(CXmlHandle& xml, HRESULT& result) {
    for (const ComPtr<CMoxTitleImp>& item : m_items) {
        std::u16string itemText;
        result = item->Save(itemText);
        if (!xml.AddSubDocument(itemText.c_str())) result = E_FAIL;
    }
}

HRESULT CCaptionResourceObj::SetSize(INT width, INT height) {
    if (width <= 0 || height <= 0) return E_FAIL;
    const double ratio = static_cast<double>(height) / width;
    // Style 3 takes 1366 x 768, whose ratio 0.5622 is within 0.01 of 0.5625, but not 640 x 480
    // with 0.75. A size that does not fit leaves the old one in place and still returns S_OK, so a
    // caller who needs to know must read the size back.
    const bool fits = (m_style == kStyleWide)       ? std::fabs(ratio - 0.5625) < kAspectTolerance
                      : (m_style == kStyleStandard) ? std::fabs(ratio - 0.75) < kAspectTolerance
                                                    : true;
    if (fits) {
        m_width = width;
        m_height = height;
    }
    return S_OK;
}

// The GUID is replaced first because the thumbnail file follows from it; in the other order the
// copy would still point at the original's thumbnail.
void CCaptionResourceObj::MakeUserCopy(const std::u16string& guid) {
    m_guid = guid;
    m_resourceType = 1;
    const std::u16string thumbnailFile = ThumbnailFile();
    if (m_thumbnail && !thumbnailFile.empty()) m_thumbnail->SetPath(thumbnailFile.c_str());
}
