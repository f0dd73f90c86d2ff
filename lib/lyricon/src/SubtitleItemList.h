// CSubtitleItemList: the items a subtitle object owns, in file or append order, each with its own
// storage for the line and run lists that its public SubtitleItem record points into.
//
// Readers append drafts (items under construction with plain vectors); AddItem appends a checked
// deep copy of a caller's record. The list holds at most kMaxStoredBytes of records, so a small
// malformed file that expands into many runs cannot exhaust memory.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lyricon/SubtitleRecords.h"

struct SubtitleLineDraft {
    INT lineNumber = 0;
    INT reserved[4] = {};
    std::vector<SubtitleRun> runs;
};

struct SubtitleItemDraft {
    INT number = 0;
    INT timeForm = SUBTITLE_TIME_CLOCKS;
    SubtitleClock start{};
    SubtitleClock end{};
    std::vector<SubtitleLineDraft> lines;
};

class CSubtitleItemList {
public:
    static constexpr std::size_t kMaxStoredBytes = std::size_t{256} << 20;

    CSubtitleItemList() = default;
    CSubtitleItemList(const CSubtitleItemList&) = delete;
    CSubtitleItemList& operator=(const CSubtitleItemList&) = delete;

    INT Count() const { return static_cast<INT>(m_items.size()); }
    // The stored record, or null outside 0..Count()-1.
    SubtitleItem* At(INT index);
    // Appends the draft; false, storing nothing, when it would pass the size cap.
    bool Append(SubtitleItemDraft&& draft);
    // Appends a copy of a caller's record with every line and run: S_OK, E_FAIL for a malformed
    // record (time form other than 0 or 1, negative counts, null lists with non-zero counts),
    // E_OUTOFMEMORY past the size cap. Copied texts are terminated within their fields.
    HRESULT AppendCopy(const SubtitleItem& item);
    bool RemoveAt(INT index);

private:
    struct StoredItem {
        SubtitleItem record{};
        std::vector<SubtitleBlock> blocks;
        std::vector<std::vector<SubtitleRun>> runs;
        std::size_t bytes = 0;
    };

    std::vector<std::unique_ptr<StoredItem>> m_items;
    std::size_t m_storedBytes = 0;
};
