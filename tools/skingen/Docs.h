// The design table as Markdown: per skin file, each item with the windows and controls that read
// it and its parts (id, name, states, picture size, fill, transparency, what each part is) and
// slices. docs/skin.md carries this text between its generated-section markers.
#pragma once

#include "SkinDesign.h"

#include <QString>

namespace skingen {

QString ItemTables(const std::vector<ItemSpec>& design);
QString PaletteTable();

}  // namespace skingen
