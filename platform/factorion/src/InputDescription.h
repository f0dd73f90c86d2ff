// The description a stream gives through IStreamInfo, read back into a StreamDesc record, so a
// stage can change a field or two and describe its output with the rest.
#pragma once

#include "base/media/StreamInterfaces.h"

// Every field IStreamInfo and IStreamInfoSrc give; the rest zero. `info` is not null.
StreamDesc ReadStreamDesc(IStreamInfo* info);
