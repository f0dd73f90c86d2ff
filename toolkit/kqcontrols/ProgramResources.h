// ProgramResources: the program's own compiled-in resources, as the toolkit's units load them
// at initialisation: cursors (a PNG with its hot spot in the text chunk "HotSpot" = "x,y", at
// ":/cursors/<Name>.png"), icons (a PNG at ":/icons/<Name>.png") and raw data by resource type and
// name (type "RCDATA" is
// ":/rcdata/<Name>"). The resources live in the QuellaryProgramResources library, which the
// program and its tests link.
#pragma once

#include "gdi/Gdi.h"

#include <QByteArray>
#include <QString>

using HCURSOR = HICON;

// The named cursor as a cursor handle (an icon handle made as a cursor: its 32-bit picture with
// alpha and its hot spot); null when there is no such cursor. The caller destroys it.
HCURSOR LoadCursorResource(const QString& name);

// The named icon as an icon handle (its 32-bit picture with alpha); null when there is no such
// icon. The caller destroys it.
HICON LoadIconResource(const QString& name);

// The bytes of a resource by type and name; empty when there is none.
QByteArray LoadResourceData(const QString& type, const QString& name);
