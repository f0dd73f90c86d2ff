// ClipOrientation: how the media editor shows a photo or video, as the editing engine's video
// processor keeps it: an angle (0, 90 or 270) and a flip (0 none, 1, 2 or 3). It maps a crop
// rectangle between the displayed picture and the source picture, and gives the orientation the
// editor's four tool buttons lead to. The media editor applies it to the engine clip; it needs
// no window.
//
// Display-to-source mapping of a crop rectangle (l, t, r, b), W x H the source picture's size:
//
//   angle  flip 0             flip 1                flip 2               flip 3
//   0      (l, t, r, b)       (W-r, t, W-l, b)      (l, H-b, r, H-t)     (W-r, H-b, W-l, H-t)
//   90     (W-b, l, W-t, r)   (W-b, H-r, W-t, H-l)  (t, l, b, r)         (t, H-r, b, H-l)
//   270    (t, H-r, b, H-l)   (t, l, b, r)          (W-b, H-r, W-t, H-l) (W-b, l, W-t, r)
//
// Twelve (angle, flip) pairs name the eight pictures a photo can show (270/1 shows what 90/2
// shows, and so on); the engine receives the pair, so each change gives one fixed pair.
#pragma once

// A rectangle by its edges, in pixels.
struct TCropRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool operator==(const TCropRect&) const = default;
};

// The editor's four orientation tools, numbered as their buttons' tags.
enum TOrientationChange {
    ocRotateAnticlockwise = 0,  // a rotation by 90
    ocRotateClockwise = 1,      // a rotation by 270
    ocFlipHorizontal = 2,
    ocFlipVertical = 3,
};

// The change that undoes `change`: the other rotation, or the same flip.
TOrientationChange InverseChange(TOrientationChange change);

struct ClipOrientation {
    int Angle = 0;
    int Flip = 0;

    // An angle of 0, 90 or 270 and a flip of 0 to 3. Others are left alone by every change
    // and mapping.
    bool Known() const;
    // The orientation after the change.
    ClipOrientation Changed(TOrientationChange change) const;
    // A rectangle of the displayed picture in source coordinates, and back (the inverse), for a
    // source picture of width x height.
    TCropRect DisplayToSource(const TCropRect& display, int width, int height) const;
    TCropRect SourceToDisplay(const TCropRect& source, int width, int height) const;

    bool operator==(const ClipOrientation&) const = default;
};
