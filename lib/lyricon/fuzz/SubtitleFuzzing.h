// What both subtitle reader fuzzers do with one input: load it as a file image, check that every
// item the reader kept is well formed, then save the items and load the saved image again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BaseDemux.h"

namespace subtitlefuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

inline void CheckItems(CBaseDemux& file) {
    INT count = -1;
    Require(file.GetCount(&count) == S_OK && count >= 0);
    for (INT i = 0; i < count; ++i) {
        SubtitleItem* item = nullptr;
        Require(file.GetItem(i, &item) == S_OK && item);
        Require(item->lines.count >= 0 && (item->lines.count == 0 || item->lines.items));
        for (INT l = 0; l < item->lines.count; ++l) {
            const SubtitleBlock& block = item->lines.items[l];
            Require(block.runs.count >= 0 && (block.runs.count == 0 || block.runs.items));
            for (INT r = 0; r < block.runs.count; ++r) {
                const SubtitleRun& run = block.runs.items[r];
                Require(run.text[kSubtitleRunTextUnits - 1] == 0);
                Require(run.faceName[kSubtitleFaceUnits - 1] == 0);
            }
        }
    }
}

template <class Format>
void FuzzOneInput(const std::uint8_t* data, std::size_t size, const char16_t* path) {
    Format file(path);
    file.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckItems(file);
    const std::string saved = file.SaveToBytes();
    INT count = 0;
    file.GetCount(&count);

    Format reread(path);
    reread.LoadFromBytes(saved);
    CheckItems(reread);
    // Saving then loading never invents items; it can only merge text the format cannot separate.
    INT rereadCount = 0;
    reread.GetCount(&rereadCount);
    Require(rereadCount <= count);
}

}  // namespace subtitlefuzz
