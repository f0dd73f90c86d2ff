// The description a stream gives through IStreamInfo, read back into a StreamDesc record, so a
// stage can change a field or two and describe its output with the rest; and the length alone,
// for the converter and the player.
#pragma once

#include "base/media/StreamInterfaces.h"

// Every field IStreamInfo and IStreamInfoSrc give; the rest zero. `info` is not null.
StreamDesc ReadStreamDesc(IStreamInfo* info);

// The length a stream describes in seconds, 0 when it gives none (or none that is finite and
// positive). Null is a stream of length 0.
double InputLength(IMediaStream* stream);
