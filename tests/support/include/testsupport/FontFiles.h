// Font files that scripts/setup installs, for tests that copy the fonts they need into a scratch
// folder (QUELLARY_FONT_DIR) so that font lists do not depend on the machine.
#pragma once

#include <filesystem>

namespace testsupport {

inline const std::filesystem::path kLiberationFolder = "/usr/share/fonts/truetype/liberation2";
inline const std::filesystem::path kLiberationSansRegular =
    kLiberationFolder / "LiberationSans-Regular.ttf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A collection: face 0 is "WenQuanYi Micro Hei".
inline const std::filesystem::path kWenQuanYiMicroHei =
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

}  // namespace testsupport
