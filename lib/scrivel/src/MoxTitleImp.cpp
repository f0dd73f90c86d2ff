/*
 * Loads, saves, copies and draws one title item. Rendering runs from RenderAtScale, which picks
 * the item's own titles or a cached scaled copy, through DrawCanvas, which draws them whole or as
 * a window, to RenderCanvas, which hands the canvas to the motion or else to the effect.
 * MoveMotion carries position changes into the motion's control points, so path and parameters
 * must change together. The cached copies are checked against a signature of the titles, because
 * callers can edit those through the manager that GetTitleManager gives out.
 */
#include "MoxTitleImp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "CaptionLibrary.h"
#include "TitleWindow.h"
#include "base/com/Bstr.h"
#include "base/com/FixedText.h"
#include "glyphos/Glyphos.h"
#include "kinetra/Kinetra.h"
#include "pixara/Pixara.h"

namespace {

constexpr INT kFlipRows = 1;

// The title the manager holds at `index` (owned by the manager), or null.
ITitle* TitleAt(ITitleManager& manager, INT index) {
    ITitle* title = nullptr;
    return manager.GetTitle(index, &title) ? title : nullptr;
}

// A title's position times `scale`, less `by`, held within the 32-bit range.
INT ScaledPosition(INT position, double scale, INT by) {
    // Rounding comes before the move: 10 at 1.5 less 4 is 15 - 4 = 11. The clamp works on the
    // double because converting a value outside INT's range is undefined.
    const double moved = std::round(position * scale) - by;
    return static_cast<INT>(std::clamp(moved, double{INT32_MIN}, double{INT32_MAX}));
}

// The pixel `percent` per cent of the way along `size`, held within it.
INT PercentOf(INT size, INT percent) {
    // The product is formed in 64 bits so that it cannot overflow. 50 per cent of 1920 is 960; 150
    // per cent would be 2880 and is held at 1920.
    return static_cast<INT>(std::clamp<std::int64_t>(std::int64_t{size} * percent / 100, 0, size));
}

// Appends a title to the manager and gives it back, or null.
ITitle* AppendTitle(ITitleManager& manager) {
    return manager.AddTitle() ? TitleAt(manager, manager.GetTitleCount() - 1) : nullptr;
}

}  // namespace

ComPtr<IMotionResource> FindInstalledMotion(const std::u16string& guid) {
    ComPtr<IMoxResourceMgr> manager;
    INT count = 0;
    if (FAILED(CreateMotionResMgrInstance(manager.PutVoid())) || FAILED(manager->GetCount(&count)))
        return {};
    for (INT index = 0; index < count; ++index) {
        ComPtr<IMoxResource> resource;
        ComPtr<IMotionResource> motion;
        Bstr text;
        // Resources that cannot be read or are not motions are passed over, so one bad entry does
        // not end the search.
        if (FAILED(manager->GetResource(index, resource.Put())) ||
            FAILED(resource.As(IID_IMotionResource, motion)) || FAILED(motion->GetGUID(text.Put())))
            continue;
        if (text.View() != guid) continue;
        // The caller will change the path of what it gets, so it is given a clone and not the
        // manager's own motion.
        ComPtr<IMotionResource> copy;
        if (FAILED(motion->Clone(copy.Put()))) return {};
        return copy;
    }
    return {};
}

CMoxTitleImp::CMoxTitleImp() {
    // Without a manager the item still exists: TitlesEmpty then answers true, and LoadTitles and
    // Clone fail.
    if (FAILED(CreateTitleManager(m_titles.Put()))) m_titles.Reset();
}

HRESULT CMoxTitleImp::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMoxTitle, static_cast<IMoxTitle*>(this)}});
}

HRESULT CMoxTitleImp::SetEffectInfo(const CaptionEffectInfo* info) {
    if (!info) return E_INVALIDARG;
    CSingleLock lock(&m_lock);
    m_effect = *info;
    return S_OK;
}

HRESULT CMoxTitleImp::GetEffectInfo(CaptionEffectInfo* info) {
    if (!info) return E_INVALIDARG;
    *info = m_effect;
    return S_OK;
}

HRESULT CMoxTitleImp::GetTitleManager(ITitleManager** manager) {
    if (!manager || !m_titles) return E_FAIL;
    return m_titles.CopyTo(manager);
}

HRESULT CMoxTitleImp::SetEffectParam(const EffectParam* param) {
    if (!param) return E_INVALIDARG;
    CSingleLock lock(&m_lock);
    // The path moves by the change in position, in frames: ImagePosX going from 50 to 75 shifts it
    // by 0.25. This must run before the old parameters are overwritten below.
    MoveMotion((param->ImagePosX - m_param.param.ImagePosX) / 100.0,
               (param->ImagePosY - m_param.param.ImagePosY) / 100.0);
    m_param.param = *param;
    return S_OK;
}

HRESULT CMoxTitleImp::GetEffectParam(EffectParam* param) {
    if (!param) return E_INVALIDARG;
    *param = m_param.param;
    return S_OK;
}

HRESULT CMoxTitleImp::SetMotion(IMotionResource* motion) {
    CSingleLock lock(&m_lock);
    // The old motion goes first, so a null argument or a failed clone leaves the item without one.
    m_motion.Reset();
    if (!motion) return E_INVALIDARG;
    ComPtr<IMotionResource> copy;
    const HRESULT result = motion->Clone(copy.Put());
    if (FAILED(result)) return result;
    m_motion = copy;
    // A fresh clone has had none of the earlier moves, so it is shifted by the whole distance from
    // the anchor: with origX 50 and ImagePosX 70, by 0.2. SetEffectParam adds only later changes.
    MoveMotion((m_param.param.ImagePosX - m_param.origX) / 100.0,
               (m_param.param.ImagePosY - m_param.origY) / 100.0);
    return S_OK;
}

HRESULT CMoxTitleImp::GetMotion(IMotionResource** motion) {
    if (!motion) return E_INVALIDARG;
    return m_motion.CopyTo(motion);
}

HRESULT CMoxTitleImp::RenderAt(PixImage* image, UINT index, UINT count) {
    return RenderAtScale(image, index, count, 1.0);
}

HRESULT CMoxTitleImp::RenderAtScale(PixImage* image, UINT index, UINT count, double scale) {
    // The lock also covers the two cached title copies, which rendering replaces.
    CSingleLock lock(&m_lock);
    // An index equal to the count is allowed; it is the end of the run.
    if (!image || index > count) return E_FAIL;
    // Nothing to draw counts as success and leaves the image as it was.
    if (TitlesEmpty()) return S_OK;
    ITitleManager* titles =
        scale == 1.0 ? m_titles.Get() : CopiedTitles(m_scaledTitles, scale, 0, 0);
    PixImage* canvas = titles ? DrawCanvas(*titles, image, scale) : nullptr;
    if (!canvas) return E_FAIL;
    return RenderCanvas(image, canvas, index, count);
}

PixImage* CMoxTitleImp::DrawCanvas(ITitleManager& titles, PixImage* image, double scale) {
    INT width = 0;
    INT height = 0;
    if (!titles.GetExtent(&width, &height)) return nullptr;
    // An effect centres the title at its position; a motion moves it along its path, from the
    // frame's centre as far as this window is concerned.
    const INT frameWidth = PixWidth(image), frameHeight = PixHeight(image);
    const INT percentX = m_motion ? 50 : m_param.param.ImagePosX;
    const INT percentY = m_motion ? 50 : m_param.param.ImagePosY;
    const TitleWindow window =
        FitTitleWindow(width, height, frameWidth, frameHeight, PercentOf(frameWidth, percentX),
                       PercentOf(frameHeight, percentY));
    // The window copy is built from m_titles and not from `titles`, which may already be scaled.
    // That is why the scale is passed on again here.
    ITitleManager* drawn = &titles;
    if (window.width != width || window.height != height)
        drawn = CopiedTitles(m_windowTitles, scale, window.left, window.top);
    else
        m_windowTitles = {};  // drawn whole: the copy and its canvas are no longer needed
    if (!drawn || !drawn->SetCanvasSize(window.width, window.height)) return nullptr;
    return drawn->Render();
}

ITitleManager* CMoxTitleImp::CopiedTitles(TitleCopy& copy, double scale, INT left, INT up) {
    std::u16string signature = TitlesSignature();
    // Any difference in scale, move or signature makes the copy stale. The scale is compared
    // exactly, so even a tiny change rebuilds it.
    if (copy.titles && copy.scale == scale && copy.left == left && copy.up == up &&
        copy.signature == signature)
        return copy.titles.Get();
    // The stale copy is dropped before the new one is built. If building fails, the cache stays
    // empty and the next call tries again.
    copy.titles.Reset();
    ComPtr<ITitleManager> titles;
    if (FAILED(CreateTitleManager(titles.Put())) || !CopyTitles(*titles.Get(), scale, left, up))
        return nullptr;
    copy = {titles, scale, left, up, std::move(signature)};
    return copy.titles.Get();
}

std::u16string CMoxTitleImp::TitlesSignature() {
    std::u16string signature;
    const INT count = m_titles ? m_titles->GetTitleCount() : 0;
    for (INT index = 0; index < count; ++index) {
        ITitle* title = TitleAt(*m_titles.Get(), index);
        if (!title) continue;
        // Only what CopyTitles carries over goes into the signature: text, the style from
        // ReadTitleStyle, and position. Anything added to the copy must be added here too, or its
        // changes would not refresh the caches.
        const WCHAR* text = title->GetText();
        signature += text ? text : u"";
        signature += u'\0';
        struct {
            TitleStyle style;
            INT x = 0, y = 0;
        } layout{ReadTitleStyle(*title)};
        m_titles->GetTitlePos(index, &layout.x, &layout.y);
        // The structure is appended as 16-bit units; an odd size would lose its last byte in the
        // division below.
        static_assert(sizeof layout % sizeof(char16_t) == 0);
        signature.append(reinterpret_cast<const char16_t*>(&layout),
                         sizeof layout / sizeof(char16_t));
    }
    return signature;
}

// A failure can leave `target` partly filled, so CopiedTitles and Clone discard it when this
// returns false.
bool CMoxTitleImp::CopyTitles(ITitleManager& target, double scale, INT left, INT up) {
    const INT count = m_titles ? m_titles->GetTitleCount() : 0;
    if (count < 1) return false;
    for (INT index = 0; index < count; ++index) {
        ITitle* source = TitleAt(*m_titles.Get(), index);
        ITitle* title = AppendTitle(target);
        INT x = 0;
        INT y = 0;
        if (!source || !title || !m_titles->GetTitlePos(index, &x, &y)) return false;
        const WCHAR* text = source->GetText();
        if (!title->SetText(text ? text : u"") ||
            !ApplyTitleStyle(*title, ScaledTitleStyle(ReadTitleStyle(*source), scale)) ||
            !target.SetTitlePos(target.GetTitleCount() - 1, ScaledPosition(x, scale, left),
                                ScaledPosition(y, scale, up)))
            return false;
    }
    return true;
}

HRESULT CMoxTitleImp::RenderCanvas(PixImage* image, PixImage* canvas, UINT index, UINT count) {
    // A motion takes precedence; the effect is used only when there is none.
    if (m_motion) {
        // The canvas keeps its top line first; the motion draws bottom-up pictures.
        const OwnedPicture upright(PixFlip(canvas, kFlipRows));
        if (!upright) return E_FAIL;
        return m_motion->DoMotion(image, upright.get(), static_cast<INT>(index),
                                  static_cast<INT>(count));
    }
    if (!HasEffect()) return E_FAIL;
    // Ratio is set in a copy, so drawing a frame leaves the stored parameters alone. Index 25 of
    // 100 gives 0.25; a count of 0 or 1 gives 1.0 and avoids a division by zero.
    EffectParam param = m_param.param;
    param.Ratio = count >= 2 ? static_cast<double>(index) / count : 1.0;
    m_effect.Effect(image, canvas, &param);
    return S_OK;
}

bool CMoxTitleImp::TitlesEmpty() {
    return !m_titles || m_titles->IsEmpty();
}

void CMoxTitleImp::MoveMotion(double dx, double dy) {
    INT keyFrames = 0;
    if (!m_motion || (dx == 0.0 && dy == 0.0) || FAILED(m_motion->GetKeyFrameCount(&keyFrames)))
        return;
    MotionSegment segment{};
    INT last = -1;
    // Neighbouring segments meet in one point, P[3] of one being P[0] of the next. Moving P[0] to
    // P[2] of each therefore shifts shared points once: three key frames make two segments and 3 +
    // 3 + 1 = 7 points.
    for (INT s = 0; s + 1 < keyFrames; ++s) {
        if (FAILED(m_motion->GetSegment(s, &segment))) return;
        for (int k = 0; k < 3; ++k) {
            segment.P[k].x += static_cast<float>(dx);
            segment.P[k].y += static_cast<float>(dy);
        }
        m_motion->SetSegment(s, &segment);
        last = s;
    }
    if (last < 0) return;
    // `segment` still holds the last segment with its first three points moved; its end point
    // belongs to no later segment and is moved here.
    segment.P[3].x += static_cast<float>(dx);
    segment.P[3].y += static_cast<float>(dy);
    m_motion->SetSegment(last, &segment);
}

HRESULT CMoxTitleImp::Load(const std::u16string& text) {
    CXmlHandle xml;
    if (!xml.SetDocString(text) || !xml.FindElement() || xml.GetTagName() != u"MoxTitleItem" ||
        !xml.EnterElement())
        return E_FAIL;
    return LoadItem(xml);
}

HRESULT CMoxTitleImp::LoadItem(CXmlHandle& xml) {
    const std::u16string effectName = xml.GetElementDataByName(u"EffectID");
    // An item without an EffectID skips the lookup and goes on, as one with only a motion does.
    if (!effectName.empty() && !CCaptionLibrary::FindEffect(effectName, m_effect)) return S_OK;
    if (xml.FindElement(u"MotionParam") && !LoadMotion(xml)) return E_FAIL;
    if (!LoadTitles(xml)) return E_FAIL;
    if (!xml.FindElement(u"EffectParam") || !xml.EnterElement()) return E_FAIL;
    // The parameters are stored directly and not through SetEffectParam, because the saved path
    // already contains its moves and would be shifted twice.
    m_param = ReadEffectParam(xml);
    xml.LeaveElement();
    return S_OK;
}

bool CMoxTitleImp::LoadMotion(CXmlHandle& xml) {
    m_motion.Reset();
    if (!xml.EnterElement()) return false;
    ComPtr<IMotionResource> motion = FindInstalledMotion(xml.GetElementDataByName(u"MotionGUID"));
    const bool read = motion && ReadMotionParam(xml, *motion.Get());
    xml.LeaveElement();
    // The motion is kept only when its whole path was accepted; otherwise the item has none.
    if (read) m_motion = motion;
    return read;
}

bool CMoxTitleImp::LoadTitles(CXmlHandle& xml) {
    if (!m_titles) return false;
    bool any = false;
    for (bool found = xml.FindElement(u"TextParam"); found;
         found = xml.FindNextElement(u"TextParam")) {
        ITitle* title = AppendTitle(*m_titles.Get());
        if (!title || !xml.EnterElement()) return false;
        const bool read = ReadTextParam(xml, *title);
        xml.LeaveElement();
        if (!read) return false;
        // At least one TextParam must be read for the load to succeed.
        any = true;
    }
    return any;
}

HRESULT CMoxTitleImp::Save(std::u16string& text) {
    CXmlHandle xml;
    HRESULT result = E_FAIL;
    if (xml.Doc().AddElement(u"MoxTitleItem", nullptr) && (HasEffect() || m_motion) &&
        xml.EnterElement()) {
        result = WriteBlocks(xml) ? S_OK : E_FAIL;
        xml.ResetAll();
    }
    // The text is handed over on failure as well, so callers must go by the result.
    text = xml.GetDocText();
    return result;
}

bool CMoxTitleImp::WriteBlocks(CXmlHandle& xml) {
    if (HasEffect()) {
        // The name is a fixed-length field; the string copy gives AddElement a terminated text.
        const std::u16string name(FixedTextView(m_effect.Name, kCaptionEffectNameLength));
        if (!xml.Doc().AddElement(u"EffectID", name.c_str())) return false;
    }
    if (m_motion && !WriteMotionParam(xml, *m_motion.Get())) return false;
    const INT count = m_titles ? m_titles->GetTitleCount() : 0;
    for (INT index = 0; index < count; ++index) {
        ITitle* title = TitleAt(*m_titles.Get(), index);
        if (!title || !WriteTextParam(xml, *title)) return false;
    }
    return WriteEffectParam(xml, m_param);
}

HRESULT CMoxTitleImp::Clone(ComPtr<CMoxTitleImp>& copy) {
    auto* item = new (std::nothrow) CMoxTitleImp;
    if (!item) return E_OUTOFMEMORY;
    // The holder releases the unfinished item on the early returns; `copy` is set only once
    // everything has succeeded.
    ComPtr<CMoxTitleImp> holder(item);
    if (!item->m_titles) return E_FAIL;
    if (HasEffect()) item->m_effect = m_effect;
    item->m_param = m_param;
    if (!CopyTitles(*item->m_titles.Get(), 1.0)) return E_FAIL;
    if (m_motion) {
        // The motion is cloned directly, since SetMotion would add the distance from the anchor to
        // a path that already has it.
        const HRESULT result = m_motion->Clone(item->m_motion.Put());
        if (FAILED(result)) return result;
    }
    copy = holder;
    return S_OK;
}
