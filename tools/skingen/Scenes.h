// The expected pictures of the skinned controls' scenes: each cell of the scene table drawn from
// the design by the controls' layout rules worked out by hand (where each part goes, which state
// it shows, what lies behind it), with the oracle's pixel rules for the parts themselves. Text is
// not drawn: the controls' pictures are compared outside the rectangles their text took.
#pragma once

#include "SkinWriter.h"
#include "kqcontrols/scenes/KQControlScenes.h"

#include <QImage>
#include <QString>

namespace skingen {

// The cell's expected picture (24-bit); a null picture when the cell shows nothing the skin
// decides (a class or scene the generator has no rules for).
QImage SceneOracle(const SkinLayout& layout, const kqscenes::TSceneCell& cell);

// Writes every cell's picture as CLASS-SCENE-STATE-WxH.png and index.txt (one label and file a
// line) into the folder.
bool WriteSceneOracles(const SkinLayout& layout, const QString& folder, QString& error);

}  // namespace skingen
