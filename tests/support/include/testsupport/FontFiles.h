// Font files that scripts/setup installs, for tests that copy the fonts they need into a scratch
// folder (QUELLARY_FONT_DIR) so that font lists do not depend on the machine, and edits of a
// font file's bytes that make fixtures no installed font provides.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

inline const std::filesystem::path kLiberationFolder = "/usr/share/fonts/truetype/liberation2";
inline const std::filesystem::path kLiberationSansRegular =
    kLiberationFolder / "LiberationSans-Regular.ttf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A collection: face 0 is "WenQuanYi Micro Hei".
inline const std::filesystem::path kWenQuanYiMicroHei =
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// A copy of a TrueType file whose only names are `name` as family (SFNT name 1) and full name
// (SFNT name 4), in Windows UTF-16.
std::string WithFullName(std::string font, const std::u16string& name);

// A copy of a TrueType file whose Unicode character maps (format 4) end the range holding `code`
// just before it, so the font has no glyph for `code` and the characters after it in that range.
std::string WithMapEndingBefore(std::string font, char16_t code);

}  // namespace testsupport
