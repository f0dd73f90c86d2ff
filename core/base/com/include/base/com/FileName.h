// File-name helpers over paths whose separator is '/'.
#pragma once

#include <string>
#include <string_view>

// The units after the last '/', or the whole path when it has none.
std::u16string GetFileNamePart(std::u16string_view path);
