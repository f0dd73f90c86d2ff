// The blocks of a MoxTitleItem element and their reading and writing: a title's text and styles
// (TextParam), the placement and timing of the item (EffectParam) and the path and key frames of
// its motion (MotionParam). Numbers are decimal in the C locale; Ratio is kept in ten-thousandths
// and EffectIn/EffectOut in hundredths of a percent, each written as the nearest integer so that
// a value read back is written back unchanged.
//
// Writers add the block after the handle's current element at its level and leave the block
// current; readers take the handle positioned inside the block.
#pragma once

#include "base/xml/XmlHandle.h"
#include "captionfx/CaptionEffect.h"
#include "glyphos/TitleInterfaces.h"
#include "kinetra/MotionInterfaces.h"

// Adds an element holding the decimal integer after the current one.
bool AddIntegerElement(CXmlHandle& xml, LPCWSTR name, INT value);

// The styles of a title as one block: those of line 0, character 0, and of line 0.
struct TitleStyle {
    TitleFont font{};
    TitleFill fill{};
    TitleShadow shadow{};
    TitleBorder border{};
    INT rowSpace = 0;
    INT lineSpace = 0;
    INT align = 0;
};

// Reads the title's first character's and first line's styles.
TitleStyle ReadTitleStyle(ITitle& title);
// The styles with every size, distance, blur radius and spacing times `scale` (rounded; a font
// keeps at least 1 pixel).
TitleStyle ScaledTitleStyle(TitleStyle style, double scale);
// Gives the whole title the styles; the font falls back to "Arial" when refused. False when the
// renderer refuses a value.
bool ApplyTitleStyle(ITitle& title, TitleStyle style);

bool WriteTextParam(CXmlHandle& xml, ITitle& title);
// Reads a TextParam (entered) into the title; false when a block is missing or refused.
bool ReadTextParam(CXmlHandle& xml, ITitle& title);

struct AnchoredParam {
    EffectParam param{};
    INT origX = 0;
    INT origY = 0;
};
bool WriteEffectParam(CXmlHandle& xml, const AnchoredParam& value);
// Reads an EffectParam (entered); missing children read 0.
AnchoredParam ReadEffectParam(CXmlHandle& xml);

bool WriteMotionParam(CXmlHandle& xml, IMotionResource& motion);
// Sets the motion's segments and key frames from a MotionParam (entered). False when there is no
// MotionEffectList, fewer than two key frames, fewer path points than the key frames need, or
// the motion refuses an edit.
bool ReadMotionParam(CXmlHandle& xml, IMotionResource& motion);
