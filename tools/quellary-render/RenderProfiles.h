// The output profiles of quellary-render: a name ("mp4", "dvd-pal", ...) stands for a container
// and its codecs, filled into the encoder parameter record the converter takes. The parameter
// check corrects the record afterwards (DVD sizes and rates, legal bit rates), as the program's
// output page has it corrected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "factorion/EncParams.h"

namespace quellaryrender {

struct OutputShape {
    int width = 1280;
    int height = 720;
    double frameRate = 25.0;  // 0: the profile's own (25, or the TV standard's for DVD)
};

// The record of profile `name` at `shape`; none for an unknown name.
std::optional<TEncParams> ProfileRecord(std::string_view name, const OutputShape& shape);

// The profile a file name's extension implies (".mp4" -> "mp4", ".asf" -> "wmv"); empty when
// the extension names none (the DVD profiles are chosen by name only).
std::string ProfileForFile(std::string_view path);

// Every profile name, for the usage text: "mp4|mov|...".
std::string ProfileNames();

}  // namespace quellaryrender
