// The live update's entry: a check for a newer version of the program, run automatically once
// after the main window first shows (when updates are enabled, automatic updates are on and the
// configured number of days has passed) and on demand from "Check for Update...".
#pragma once

#include <QString>

class TApplication;

// Runs CheckLiveUpdateEx with the version note of the running program's file.
bool CheckLiveUpdate(TApplication* application, bool manual, const QString& productId,
                     const QString& third);
// Decides the check from the live update's settings (UpdateCheck.h): nothing when an automatic
// check is not due or no address is set; a message when a manual check has no address or the
// address is not valid; else a new update window (the old one freed) asks the service, shown at
// once for a manual check and kept hidden for an automatic one. An automatic check that was due
// records its time. Always answers true.
bool CheckLiveUpdateEx(TApplication* application, bool manual, const QString& productId,
                       const QString& version, const QString& third);
