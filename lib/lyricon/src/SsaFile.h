// CSsaFile: the subtitle object for ".ssa" and ".ass" files. Loading reads the script information,
// the styles (both the older 18-field and the newer 23-field layout) and the dialogue events;
// every event becomes an item whose lines are split at "\N" and whose runs are split at "{\r}",
// styled after the file's first style. Saving writes a fixed header, one default style and one
// dialogue event per item.
//
// Items read from these files are numbered by one counter shared by every load in the process.
#pragma once

#include <string>
#include <vector>

#include "BaseDemux.h"

// What the "[Script Info]" section said; kept for inspection, not written back.
struct SsaScriptInfo {
    std::u16string title;
    std::u16string originalScript;
    std::u16string updateDetails;
    std::u16string scriptType;
    std::u16string collisions;
    INT playResY = 0;
    INT playResX = 0;
    INT playDepth = 0;
    double timer = 0.0;
};

// One "Style" line. The numeric fields in order: Fontsize, PrimaryColour, SecondaryColour,
// OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle,
// BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, AlphaLevel, Encoding.
struct SsaStyle {
    enum Field {
        Fontsize,
        PrimaryColour,
        SecondaryColour,
        OutlineColour,
        BackColour,
        Bold,
        Italic,
        Underline,
        StrikeOut,
        ScaleX,
        ScaleY,
        Spacing,
        Angle,
        BorderStyle,
        Outline,
        Shadow,
        Alignment,
        MarginL,
        MarginR,
        MarginV,
        AlphaLevel,
        Encoding,
        FieldCount
    };
    std::u16string name;
    std::u16string fontName;
    INT fields[FieldCount] = {};
};

class CSsaFile : public CBaseDemux {
public:
    using CBaseDemux::CBaseDemux;

    const SsaScriptInfo& ScriptInfo() const { return m_scriptInfo; }
    const std::vector<SsaStyle>& Styles() const { return m_styles; }

protected:
    void ReadItems() override;
    void WriteItems() override;

private:
    void ReadScriptInfo();
    void ReadStyles();
    void AddStyle(std::u16string_view value);
    void ReadEvents();
    void ReadEvent(std::u16string_view line);
    SubtitleRun StyledRun(std::u16string_view text) const;

    SsaScriptInfo m_scriptInfo;
    std::vector<std::u16string> m_styleFieldNames;
    std::vector<SsaStyle> m_styles;
    bool m_full = false;  // the item list is full: reading stops
};
