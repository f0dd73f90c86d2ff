// The instructions the DVD helper hands dvdauthor: one title set whose titles are the added MPEG
// files, each one program chain of one chapter, with the video and audio attributes the caller
// set, and a video manager without menus that only carries the TV standard.
#pragma once

#include <string>
#include <vector>

#include "win/comlite.h"

struct DvdAuthoring {
    INT tvStandard;                   // DVD_TV_NTSC or DVD_TV_PAL
    INT channels;                     // 1 to 8
    INT sampleRate;                   // 48000 or 96000
    std::string language;             // two lower-case ASCII letters
    std::vector<std::string> titles;  // absolute paths, UTF-8, without control characters
};

// The UTF-8 XML document; paths are escaped as attribute values.
std::string DvdauthorXml(const DvdAuthoring& authoring);
