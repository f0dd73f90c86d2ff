// Where a media file a timeline file names lies, by the timeline files' rule
// (docs/timeline-format.md): "\" counts as "/", and a path that starts with the template marker
// "|?" or does not start with "/" lies relative to the folder of the timeline file. The editing
// engine opens a clip's file by it, and the template library checks a theme's files by it, so
// that a theme it finds whole is one the engine opens.
#pragma once

#include <string>

// The file `text` names in a timeline file that lies in `folder` (given without a trailing "/").
inline std::u16string ResolveTimelineSource(std::u16string text, const std::u16string& folder) {
    for (char16_t& unit : text)
        if (unit == u'\\') unit = u'/';
    bool relative = text.empty() || text.front() != u'/';
    if (text.starts_with(u"|?")) {
        text.erase(0, 2);
        while (!text.empty() && text.front() == u'/') text.erase(0, 1);
        relative = true;
    }
    return relative ? folder + u'/' + text : text;
}
