// The design table by skin file: each function gives the items one file defines.
#pragma once

#include "Looks.h"
#include "SkinDesign.h"

namespace skingen {

std::vector<ItemSpec> ControlsItems();      // Controls.xml: the toolkit's controls
std::vector<ItemSpec> SkinFormItems();      // SkinForm.xml: forms, dialogs and their frames
std::vector<ItemSpec> MainItems();          // Main.xml: the main window and its pages
std::vector<ItemSpec> PlayerItems();        // Player.xml: players and track bars
std::vector<ItemSpec> EditorItems();        // Editor.xml: the media and caption editors
std::vector<ItemSpec> OutputItems();        // Output.xml: the output pages
std::vector<ItemSpec> FormatImageItems();   // FormatImage.xml: output format pictures
std::vector<ItemSpec> ProfileIconsItems();  // ProfileIcons.xml: output profile icons
std::vector<ItemSpec> OnDemandItems();      // one file per item, loaded by name

// Part sets shared by several items: a field frame (with a button and its glyph, a picture of
// `glyphSize`), and a seek bar (track, thumb and, for the trim bar, the two cut buttons).
std::vector<PartSpec> FieldParts(Glyph glyph, bool withButton, QSize glyphSize = QSize(10, 10));
std::vector<PartSpec> TrackParts(bool cuts);

}  // namespace skingen
