// CTitleManager: a canvas of positioned titles. The caption library makes one per caption title
// item, adds a title, sizes the canvas to the titles' extent and has them drawn onto it. The
// manager owns its titles and its canvas picture; both go with it.
#pragma once

#include <memory>
#include <vector>

#include "PixelOperations.h"
#include "VanTitle.h"
#include "base/com/BaseObject.h"
#include "glyphos/TitleInterfaces.h"

class CTitleManager final : public ITitleManager, public CBaseObject {
public:
    CTitleManager();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    INT SetCanvasSize(INT width, INT height) override;
    INT GetExtent(INT* width, INT* height) override;
    INT AddTitle() override;
    INT GetTitleCount() override;
    INT DeleteTitle(INT index) override;
    INT SetTitlePos(INT index, INT x, INT y) override;
    INT GetTitlePos(INT index, INT* x, INT* y) override;
    INT GetTitle(INT index, ITitle** out) override;
    void RenderTo(PixImage* image) override;
    PixImage* Render() override;
    INT IsEmpty() override;

private:
    struct TitleEntry {
        std::unique_ptr<CVanTitle> title;
        INT x = 0;
        INT y = 0;
    };

    bool ValidIndex(INT index) const;
    void DrawTitles(PixImage* image);

    OwnedPicture m_canvas;
    INT m_canvasWidth = 0;
    INT m_canvasHeight = 0;
    std::vector<TitleEntry> m_titles;
};
