// The palette and the design table as Markdown: each colour as RGB, and per skin file each item
// with the windows and controls that read it and its parts (id, name, states, picture size, fill,
// transparency, what each part is) and slices.
#pragma once

#include "SkinDesign.h"

#include <QString>

namespace skingen {

QString ItemTables(const std::vector<ItemSpec>& design);
QString PaletteTable();
// What `skingen docs` prints and docs/skin.md carries between its markers: the palette under its
// heading, then the item tables.
QString PageTables(const std::vector<ItemSpec>& design);

}  // namespace skingen
