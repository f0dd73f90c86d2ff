// The size in pixels of a photo or video clip's source picture, as the media editor maps crops
// with it: read through the engine clip's sub-picture resource. Kept apart from the editor's
// window code because the sub-picture interfaces and the drawing layer share names.
#pragma once

#include <QSize>

struct IClip;

// 0 x 0 when the clip has no sub-picture or it does not answer.
QSize ClipSourceSize(IClip* clip);
