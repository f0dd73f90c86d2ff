// Why the media-file library did not make a file into a media-file resource, in the words every
// tool gives: the library's reason, else the words of a failure it does not name. The tools
// include it beside mediary/Mediary.h and link Mediary.
#pragma once

#include <string>

#include "mediary/Mediary.h"

namespace toolsupport {

inline std::string MediaRefusalText(HRESULT reason) {
    if (const char* text = MediaryErrorText(reason)) return text;
    if (reason == E_OUTOFMEMORY) return "there is not enough memory for it";
    return "the media-file library cannot make it";
}

}  // namespace toolsupport
