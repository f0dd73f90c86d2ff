// Transcora, the encoder set-up: the program calls FCInitPlugins once at start-up, before any
// output, to learn whether the encoders its outputs use are installed.
#pragma once

#include "win/comlite.h"

#define TRANSCORA_API __attribute__((visibility("default")))

extern "C" {

// 1 when the installed FFmpeg has every encoder the converter's codes name (libx264,
// mpeg2video, mpeg1video, mpeg4, wmv2, wmv1, aac, ac3, libmp3lame, wmav2, mp2, pcm_s16le);
// else 0, with one trace line per missing encoder.
TRANSCORA_API INT FCInitPlugins(void);
}
