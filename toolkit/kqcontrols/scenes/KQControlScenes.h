// The scenes of the skinned controls: for each class, scene, state and size a description (the
// table, plain data that the skin generator reads too, to draw each cell's expected picture) and
// a driver that builds the control on a form, brings it into the state by real input through the
// form's window, lets its fades run to their end and returns its painted picture together with
// the rectangles its last paint put text into.
//
// A cell's expected picture is named FileName() ("CLASS-SCENE-STATE-WxH.png"); the pictures
// are compared outside the text rectangles, the text by its own invariants.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class TForm;

namespace kqscenes {

// A published property and its value as a form file writes it ("Caption", "OK").
struct TSceneSetting {
    QString name;
    QString value;
};

struct TSceneCell {
    QString className;  // the control's class ("TKQButton")
    QString scene;      // the scene within the class ("plain", "glyph", "checked" ...)
    QString state;      // "normal", "hot", "pressed", "focused", "disabled", "default", "up",
                        // "down", "button-hot", "dropped" ... as the class's scenes name them
    QSize size;         // the control's width and height
    std::vector<TSceneSetting> settings;      // set on the control in this order before the input
    QRgb parentColour = qRgb(255, 255, 255);  // the colour of the form the control sits on

    // "CLASS-SCENE-STATE-WxH.png".
    QString FileName() const;
    // "CLASS SCENE STATE WxH".
    QString Label() const;
    // The value of a setting, or `fallback` when the cell sets none.
    QString Setting(const QString& name, const QString& fallback = QString()) const;
};

// Every cell, grouped by class in the order of the classes, then by scene, then by state.
const std::vector<TSceneCell>& SceneCells();

// The classes the table holds, in table order.
std::vector<QString> SceneClasses();

// What a cell's driver brought back.
struct TSceneShot {
    QImage picture;                // 24-bit (RGB888), the cell's size
    std::vector<QRect> textRects;  // in control coordinates: every pixel the last paint's text
                                   // (with its shadow) may have touched
    QString error;                 // why the cell could not be shot; empty on success
    bool Ok() const { return error.isEmpty(); }
};

// Builds the cell's control on `form`, brings it into its state and returns its picture. The
// form must be shown; its colour is set to the cell's parent colour, and the control (with any
// helper controls) is destroyed before returning. The skin the controls use is the engine's
// current one (the caller loads it). Fades run on a stepped clock of the driver's own, which it
// installs for the duration of the call; the skin's tick source is the system clock afterwards.
// A press the control holds in a loop of its own until the button comes up (the scroll bar's
// thumb drag) is shot from inside that loop, which the release then ends. Cells whose settings
// fail or whose state the driver does not know come back with an error.
// A page control gets kScenePages pages without captions before its settings are applied.
TSceneShot ShootScene(TForm& form, const TSceneCell& cell);

inline constexpr int kScenePages = 3;

}  // namespace kqscenes
