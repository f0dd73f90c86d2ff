// CSrtFile: the subtitle object for ".srt" files. Loading turns every entry (index line, timing
// line, text lines, blank line) into an item with one line per text line and one run per line in
// the default style (face "Arial", colour 255, size 30); saving writes the items back as entries.
// Markup in the text is kept as written, except that a text holding both '{' and '}' keeps only
// what follows its last '}'.
#pragma once

#include "BaseDemux.h"

class CSrtFile : public CBaseDemux {
public:
    using CBaseDemux::CBaseDemux;

protected:
    void ReadItems() override;
    void WriteItems() override;
};
