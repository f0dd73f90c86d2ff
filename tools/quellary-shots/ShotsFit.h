// quellary-shots' fit check: the captions of a window's visible controls whose text, in the font
// the control draws it in, needs more room than the control gives it (a German word cut off at a
// button's edge, a label's colon under the icon beside it), texts that hardly stand out from
// what lies under them, and skin buttons that draw neither a sign nor a caption. The window is
// painted first, so each control has laid its caption out as a person sees it.
#pragma once

#include <QStringList>

class TWinControl;

// One line per finding, in the order of the window's control tree. FORM is the class of the
// form or frame whose form file holds the control, CONTROL its name (a control owned by another
// control is named after that control first: ppDevice.CustomButton).
//   clipped FORM.CONTROL text="..." need=W have=W
//     a caption wider than its room; a caption broken into lines is measured by its height and
//     logged as need=WxH have=WxH. A button's room is its face less the border the skin draws
//     round it and, inside that, the button's margin as the caption's padding. A drop-down list's
//     current item counts as its caption, its room the part left of its arrow. The texts some
//     controls draw themselves count too, each logged after its control's name: a theme board's
//     card buttons (CONTROL.buttonTAG), a resource grid's item captions (CONTROL.item, every item,
//     in view or not) and a profile chooser's rows of the shown category (CONTROL.name,
//     CONTROL.description: a description broken into lines as wide as its row must fit the part of
//     the row the chooser shows).
//   lowcontrast FORM.CONTROL ratio=R
//     an enabled label's, button's, check box's, group box's or empty board's text whose
//     contrast ratio (WCAG) against the picture under it is below 4.5 (3 for bold text 14 pixels
//     high or more); the text's colour and its background are read from the painted window.
//   emptyglyph FORM.CONTROL skin=NAME
//     a skin button without caption whose middle draws nothing but its face.
QStringList FitFindings(TWinControl& window);
