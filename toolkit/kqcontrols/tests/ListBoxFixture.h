// What the list box, memo-bar and form-bar tests share: the generated default skin in the engine,
// and the colours on a ring of a control's picture.
#pragma once

#include <QDir>
#include <QString>
#include <set>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQSkinEngine.h"
#include "vcl/StockClasses.h"

namespace listboxtest {

class ListBoxTest : public vcltest::AppTest {
protected:
    ListBoxTest() {
        RegisterStockClasses();
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
        engine.Reload();
    }
};

// The colours on the ring `inset` pixels inside the rectangle of `pixels` (width x height).
inline std::set<COLORREF> RingColours(const stocktest::TPixels& pixels, int width, int height,
                                      int inset) {
    std::set<COLORREF> colours;
    const int right = width - 1 - inset;
    const int bottom = height - 1 - inset;
    for (int x = inset; x <= right; ++x) {
        colours.insert(pixels.At(x, inset));
        colours.insert(pixels.At(x, bottom));
    }
    for (int y = inset; y <= bottom; ++y) {
        colours.insert(pixels.At(inset, y));
        colours.insert(pixels.At(right, y));
    }
    return colours;
}

}  // namespace listboxtest
