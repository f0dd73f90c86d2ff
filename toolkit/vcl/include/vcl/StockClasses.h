// Makes the stock classes known by name, so form files, the gallery and tests can create them
// with FindClass and set their properties through the property index:
//
//   RegisterStockClasses();
//   TComponent* button = FindClass(u"TButton"_s).Create(form);
//   SetPropertyText(PublishedOf(button), u"Color"_s, u"clBtnFace"_s);
//
// It registers every stock control, form and component class, the persistent gadgets their
// properties hold (margins, padding, constraints, fonts), the property roots (so a control never
// shows QWidget's own properties such as font) and the identifier tables of TColor (clXxx),
// TCursor (crXxx) and TFontCharset (ANSI_CHARSET, ..., the table of Graphics.h).
// Application.Initialize calls it; calling it again, from any thread, does nothing. It is a
// function rather than static initialisers because a static library drops initialisers nothing
// refers to.
#pragma once

#include <QString>
#include <vector>

#include "vcl/PropertyIndex.h"

void RegisterStockClasses();

// The crXxx names of the stock cursor numbers, crSizeAll before its alias crSize.
const std::vector<TIdentMapEntry>& CursorIdents();
