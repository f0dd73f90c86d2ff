// CCaptionLibrary: what every caption manager of the process shares: the effect table (copies of
// the caption plug-ins' records, appended by each manager's Initialize and emptied by any
// manager's Clear) and the caption folder's "Titles" and "Thumbnail" folders (set by the latest
// Initialize), which templates use for backgrounds, the preview picture and thumbnail files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "captionfx/CaptionEffect.h"

class CCaptionLibrary {
public:
    static void AppendEffects(const std::vector<CaptionEffectInfo>& records);
    static void ClearEffects();
    static INT EffectCount();
    // Copies record `index`; false outside the table.
    static bool GetEffect(INT index, CaptionEffectInfo& record);
    // Copies the first record named exactly `name`; false when none is.
    static bool FindEffect(std::u16string_view name, CaptionEffectInfo& record);

    // The caption folder's sub-folders, each with a trailing '/' (empty before Initialize).
    static void SetCaptionFolder(const std::u16string& folder);
    static std::u16string TitlesFolder();
    static std::u16string ThumbnailFolder();
    // The thumbnail file of a template: "<GUID>.bmp" in the Thumbnail folder. Empty unless the
    // GUID text is "{8-4-4-4-12}" hexadecimal, so no other text ever names a file.
    static std::u16string ThumbnailFile(std::u16string_view guid);
    // True when the file can be opened for reading.
    static bool FileReadable(const std::u16string& path);
};
