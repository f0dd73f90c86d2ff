#include "fontaliases/FontAliases.h"

namespace {

struct Alias {
    std::string_view name;
    std::string_view face;
};

constexpr Alias kAliases[] = {
    {"Arial", "Liberation Sans"},             // metric-compatible
    {"Times New Roman", "Liberation Serif"},  // metric-compatible
    {"Courier New", "Liberation Mono"},       // metric-compatible
    {"Tahoma", "DejaVu Sans"},                // a similar humanist sans
    {"MS Sans Serif", "Liberation Sans"},     // the dialog face, close to Arial in shape
    {"SimSun", "WenQuanYi Micro Hei"},        // the CJK fallback face
};

}  // namespace

std::string_view FaceForAlias(std::string_view name) {
    for (const Alias& alias : kAliases)
        if (alias.name == name) return alias.face;
    return {};
}
