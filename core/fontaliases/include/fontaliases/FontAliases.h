// FaceForAlias: face names the system names in its defaults and data but Linux does not ship,
// and the installed face that stands in for each (metric-compatible where one exists), so that
// a default title never draws nothing. The one table of stand-ins: the main program's fonts
// resolve their names through it too.
#pragma once

#include <string_view>

// The face that stands in for `name`, or an empty view when `name` is no alias.
std::string_view FaceForAlias(std::string_view name);
