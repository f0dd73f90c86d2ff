// CMoxTitleImp: one title item of a caption template: its own title manager (titles drawn by the
// font and title renderer), and either a copy of a caption plug-in's effect record or a copy of a
// motion, with the placement and timing parameters. Read and written as a MoxTitleItem element.
//
// The setters and RenderAt hold the item's lock; the getters, Load, Save and Clone do not, so
// the template that owns the item calls those from one thread.
#pragma once

#include <string>

#include "TitleItemXml.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"
#include "scrivel/CaptionInterfaces.h"

class CMoxTitleImp : public IMoxTitle, public CBaseObject {
public:
    // A new item with its title manager (none when the renderer cannot make one); no reference.
    CMoxTitleImp();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetEffectInfo(const CaptionEffectInfo* info) override;
    HRESULT GetEffectInfo(CaptionEffectInfo* info) override;
    HRESULT GetTitleManager(ITitleManager** manager) override;
    HRESULT SetEffectParam(const EffectParam* param) override;
    HRESULT GetEffectParam(EffectParam* param) override;
    HRESULT SetMotion(IMotionResource* motion) override;
    HRESULT GetMotion(IMotionResource** motion) override;
    HRESULT RenderAt(PixImage* image, UINT index, UINT count) override;

    // RenderAt onto an image `scale` times the render size: the titles are laid out with every
    // size and distance of their styles times `scale`, so they are drawn at the image's own
    // resolution (each title takes its first character's and first line's styles, as a clone
    // does). A scale of 1 is RenderAt. Of titles far larger than the image, only the window
    // of their canvas that the image can show is drawn (TitleWindow.h), from such a copy too.
    HRESULT RenderAtScale(PixImage* image, UINT index, UINT count, double scale);
    // Reads a MoxTitleItem text. An effect no plug-in provides leaves the item empty with S_OK;
    // E_FAIL for another root, a motion that is not installed or cannot take the path, a
    // missing or refused TextParam, or no EffectParam.
    HRESULT Load(const std::u16string& text);
    // Writes the MoxTitleItem text; E_FAIL (the text then holds only the root) for an item with
    // neither effect nor motion or a block that cannot be written.
    HRESULT Save(std::u16string& text);
    // A copy with its own titles and motion; E_FAIL when the item has no title to copy.
    HRESULT Clone(ComPtr<CMoxTitleImp>& copy);
    // 1 when no title has text (also without a title manager).
    bool TitlesEmpty();

private:
    ~CMoxTitleImp() override = default;

    bool HasEffect() const { return m_effect.Effect != nullptr; }
    HRESULT LoadItem(CXmlHandle& xml);
    bool LoadMotion(CXmlHandle& xml);
    bool LoadTitles(CXmlHandle& xml);
    bool WriteBlocks(CXmlHandle& xml);
    // A copy of the titles at a scale, moved `left` and `up` pixels (after scaling), and what
    // it was made from.
    struct TitleCopy {
        ComPtr<ITitleManager> titles;
        double scale = 0;
        INT left = 0;
        INT up = 0;
        std::u16string signature;
    };

    // Appends this item's titles (text, the first character's and line's styles, position) to
    // `target`, every size and distance times `scale`, each moved `left` and `up` pixels; false
    // when there is none to copy or the renderer refuses one.
    bool CopyTitles(ITitleManager& target, double scale, INT left = 0, INT up = 0);
    // A title manager holding this item's titles at `scale`, moved `left` and `up`, kept in
    // `copy`; null when one cannot be made. It is kept between frames and made again only when
    // the scale, the move or a title's text, styles or position changed, so that its canvas is
    // drawn once rather than on every frame.
    ITitleManager* CopiedTitles(TitleCopy& copy, double scale, INT left, INT up);
    // The text, styles and position of every title, as one text to compare.
    std::u16string TitlesSignature();
    // The canvas of the titles at `scale` for the image: their whole canvas, or of titles too
    // large for it, its window drawn from a copy; null when it cannot be drawn.
    PixImage* DrawCanvas(ITitleManager& titles, PixImage* image, double scale);
    // Moves every distinct control point of the motion's path by (dx, dy) frames.
    void MoveMotion(double dx, double dy);
    HRESULT RenderCanvas(PixImage* image, PixImage* canvas, UINT index, UINT count);

    CaptionEffectInfo m_effect{};
    AnchoredParam m_param;
    ComPtr<ITitleManager> m_titles;
    ComPtr<IMotionResource> m_motion;
    TitleCopy m_scaledTitles;  // the titles at the scale of large images
    TitleCopy m_windowTitles;  // the titles moved into the window of their canvas
    CCriticalSection m_lock;
};

// The installed motion whose GUID text is exactly `guid`, as a copy; null when none.
ComPtr<IMotionResource> FindInstalledMotion(const std::u16string& guid);
