// The update window pictured for quellary-update --shot: made with the program folder's skin
// and English texts, it asks the update service as a manual check does and is drawn offscreen
// once it shows the reply (or the failure).
#pragma once

#include <QString>

#include "update/UpdateSetup.h"

// Writes the picture to `pngFile`; false, with `error` set, when it cannot.
bool WriteUpdateWindowShot(const QString& address, const QString& version, const TUpdateKey& key,
                           const QString& pngFile, QString& error);
