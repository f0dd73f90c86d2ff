// control-gallery --all-states: every cell of the controls' scene table (class, scene, state,
// size) brought about on a shown form by the scene driver, compared with its expected picture
// outside the rectangles the control's text went into, reported and drawn on one sheet. For each
// cell it prints
//
//   CLASS SCENE STATE WxH match | differs N | no-oracle | failed: WHY
//
// and at the end "N/M cells match their oracle outside text rectangles".
#pragma once

#include <QString>
#include <QStringList>

struct TAllStatesOptions {
    QString Sheet;        // the sheet's PNG file
    QStringList Classes;  // only these classes; empty: all
    QString Cells;        // a folder for each cell's picture (CLASS-SCENE-STATE-WxH.png), or empty
    QString Oracles;      // the expected pictures' folder; empty: the build's
};

// Runs on the skin the engine has. Answers 0 when every cell matches, 1 otherwise, 2 for a
// class the table does not have or a folder that cannot be used.
int RunAllStates(const TAllStatesOptions& options);
