// One state of a skin part drawn the way a skinned control draws it, into a picture of its own:
// what skin-tool's "render" command and the oracle test share.
//
// The state is given by its index, or chosen from the control state as controls choose it (a
// disabled control without a disabled state of its own draws the grey copy of the normal one).
// The picture is the state's natural size unless a size is given, on white unless another
// background is asked for, and the state is drawn over all of it.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "vcl/Graphics.h"

class TArguments;
class TKQSkinEngine;

struct TSkinRenderOptions {
    QString SkinName;
    int State = -1;  // an explicit state index, else chosen from the four flags below
    bool Enabled = true;
    bool Hot = false;
    bool Pressed = false;
    bool Focused = false;
    QSize Size;  // empty: the state's image size
    int Frame = 0;
    int Pieces = 0;
    std::optional<TRect> Clip;
    bool Centre = false;
    bool NoShrink = false;
    bool Checker = false;  // a checker board under the state
    TColor Background = clWhite;

    // Reads the render options ([--state N | --enabled 0|1 --hot --pressed --focused] --size WxH
    // --frame K --pieces S --clip l,t,r,b --centre --noshrink --bg 0xRRGGBB|checker); raises
    // TUsageError for bad ones.
    static TSkinRenderOptions Read(TArguments& arguments);
};

struct TSkinRendering {
    QString ItemName;
    int PartId = 0;
    QString StateText;  // the state index, or "grey" for the automatic disabled state
    QSize Size;
    bool Result = false;  // what the state's Draw answered
    QImage Picture;       // 24-bit
};

// Draws the state; raises std::runtime_error when the item, part or state is not found or no
// size is known.
TSkinRendering RenderSkinState(TKQSkinEngine& engine, const TSkinRenderOptions& options);
