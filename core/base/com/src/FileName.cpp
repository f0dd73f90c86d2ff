/*
 * Cuts a path after its last '/': "a/b.txt" gives "b.txt", "a/" an empty string.
 */
#include "base/com/FileName.h"

std::u16string GetFileNamePart(std::u16string_view path) {
    const std::size_t separator = path.rfind(u'/');
    return std::u16string(separator == std::u16string_view::npos ? path
                                                                 : path.substr(separator + 1));
}
