// timeline-tool render: renders a timeline's video stream into a YUV4MPEG2 file or numbered PNG
// pictures, as the player and the converter read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "enginor/Enginor.h"

// `render <file> [--size WxH] [--fps F] [--range A:B] -o out.y4m|out-%04d.png` after the file
// was loaded into `timeline`: the arguments after the file name. Exit status 0, or 1 when an
// argument is wrong or the output cannot be written, or `apartFromInputs` refuses a file to be
// written (the video, a frame's picture) before anything is written to it.
int RenderTimeline(ITimeline* timeline, const std::vector<std::string>& options,
                   const std::function<bool(const std::string&)>& apartFromInputs);

// The usage line of the command.
extern const char* const kRenderUsage;
