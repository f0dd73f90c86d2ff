// MotionFrame: where and how one frame of a motion puts its picture. For frame i of a clip of n
// frames it finds the segment that holds the frame, the picture's centre on the curve, the
// interpolated rotation, scale and opacity, and the warped corner quad of a 3-D item whose span
// holds the frame. CMotionResourceObj::DoMotion hands the result to the image library. Pure
// arithmetic: no pictures, no I/O.
#pragma once

#include "MotionData.h"

struct MotionFrame {
    INT segment;    // the segment that holds the frame
    double u;       // position of the frame within that segment, 0 to 1
    float centreX;  // centre of the picture on the target, in target pixels from the left
    float centreY;  // the same from the top
    double x;       // position handed to the image library's turned and scaled drawing
    double y;
    double rotation;  // degrees
    double scaleX;
    double scaleY;
    INT alpha;       // opacity in percent, 0 to 100
    bool warped;     // a 3-D item holds the frame: the source is first warped onto `quad`
    double quad[8];  // target pixels (x, y) of the source's corners 0,0 / w,0 / w,h / 0,h
};

// Places frame `index` of `count` for a target of targetWidth x targetHeight and a source of
// sourceWidth x sourceHeight pixels; an index past the end is the last frame. False when nothing
// is drawn: a negative index, fewer than 5 frames, no key frames, or no segment holds the frame.
bool PlaceMotionFrame(const MotionData& motion, INT index, INT count, INT targetWidth,
                      INT targetHeight, INT sourceWidth, INT sourceHeight, MotionFrame& frame);
