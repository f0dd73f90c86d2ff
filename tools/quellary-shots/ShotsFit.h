// quellary-shots' fit check: the captions of a window's visible controls whose text, in the font
// the control draws it in, needs more room than the control gives it (a German word cut off at a
// button's edge, a label's colon under the icon beside it). The window is painted first, so each
// control has laid its caption out as a person sees it.
#pragma once

#include <QStringList>

class TWinControl;

// One line per clipped caption, in the order of the window's control tree:
//   clipped FORM.CONTROL text="..." need=W have=W
// FORM is the class of the form or frame whose form file holds the control, CONTROL its name (a
// control owned by another control is named after that control first: ppDevice.CustomButton); a
// caption broken into lines is measured by its height and logged as need=WxH have=WxH.
QStringList ClippedCaptions(TWinControl& window);
