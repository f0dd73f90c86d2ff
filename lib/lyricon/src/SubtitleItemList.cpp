/*
 * Keeps subtitle items at fixed addresses and holds their combined size under a byte cap. A
 * reader's draft is moved straight into a stored item; a caller's raw record is first checked,
 * counted and copied into a draft, and then takes the same path, so the pointers of the public
 * record are set up in one place. The running total is raised on append and lowered on removal,
 * and every size check relies on it.
 */
#include "SubtitleItemList.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "SubtitleText.h"
#include "base/com/FixedText.h"

namespace {

// Counts the record, line and run structures, not the overhead of the vectors. AppendCopy and
// Append share it, so they agree on what fits.
std::size_t RecordBytes(std::size_t lines, std::size_t runs) {
    return sizeof(SubtitleItem) + lines * sizeof(SubtitleBlock) + runs * sizeof(SubtitleRun);
}

// The caller's text fields may lack a terminator; a copy always has one, and a text that fills
// its field is cut before the last unit, never between the halves of a surrogate pair.
SubtitleRun TerminatedCopy(const SubtitleRun& run) {
    SubtitleRun copy;
    // Carries over the fields other than the two texts, which are then stored again from views
    // bounded by their field sizes.
    std::memcpy(&copy, &run, sizeof copy);
    StoreFixedText(FixedTextView(run.text, kSubtitleRunTextUnits), copy.text,
                   kSubtitleRunTextUnits);
    StoreFixedText(FixedTextView(run.faceName, kSubtitleFaceUnits), copy.faceName,
                   kSubtitleFaceUnits);
    return copy;
}

template <class Element>
bool IsWellFormed(const SubtitleList<Element>& list) {
    return list.count >= 0 && (list.count == 0 || list.items != nullptr);
}

}  // namespace

SubtitleItem* CSubtitleItemList::At(INT index) {
    if (index < 0 || index >= Count()) return nullptr;
    return &m_items[static_cast<std::size_t>(index)]->record;
}

bool CSubtitleItemList::Append(SubtitleItemDraft&& draft) {
    std::size_t runCount = 0;
    for (const SubtitleLineDraft& line : draft.lines) runCount += line.runs.size();
    const std::size_t bytes = RecordBytes(draft.lines.size(), runCount);
    // The subtraction cannot wrap because the total never passes the cap. A refused draft has not
    // been moved from yet.
    if (bytes > kMaxStoredBytes - m_storedBytes) return false;

    auto stored = std::make_unique<StoredItem>();
    stored->bytes = bytes;
    // Both vectors get their final size before any address is taken; growing them later would
    // leave the record pointing at freed storage.
    stored->blocks.resize(draft.lines.size());
    stored->runs.resize(draft.lines.size());
    for (std::size_t i = 0; i < draft.lines.size(); ++i) {
        SubtitleBlock& block = stored->blocks[i];
        block = SubtitleBlock{};
        block.lineNumber = draft.lines[i].lineNumber;
        std::copy(std::begin(draft.lines[i].reserved), std::end(draft.lines[i].reserved),
                  std::begin(block.reserved));
        stored->runs[i] = std::move(draft.lines[i].runs);
        block.runs = {stored->runs[i].data(), static_cast<INT>(stored->runs[i].size())};
    }
    SubtitleItem& record = stored->record;
    record.number = draft.number;
    record.timeForm = draft.timeForm;
    record.start = draft.start;
    record.end = draft.end;
    record.lines = {stored->blocks.data(), static_cast<INT>(stored->blocks.size())};
    // Only the owning pointer moves when this vector grows, so the record and its lists stay where
    // they are.
    m_items.push_back(std::move(stored));
    m_storedBytes += bytes;
    return true;
}

HRESULT CSubtitleItemList::AppendCopy(const SubtitleItem& item) {
    if (item.timeForm != SUBTITLE_TIME_CLOCKS && item.timeForm != SUBTITLE_TIME_MILLISECONDS)
        return E_FAIL;
    if (!IsWellFormed(item.lines)) return E_FAIL;
    // Check every count before allocating anything.
    const std::size_t room = kMaxStoredBytes - m_storedBytes;
    // Dividing the room avoids a product that could overflow, and bounds the count before the loop
    // reads that many blocks.
    if (static_cast<std::size_t>(item.lines.count) > room / sizeof(SubtitleBlock))
        return E_OUTOFMEMORY;
    std::size_t runCount = 0;
    for (INT i = 0; i < item.lines.count; ++i) {
        const SubtitleBlock& block = item.lines.items[i];
        if (!IsWellFormed(block.runs)) return E_FAIL;
        runCount += static_cast<std::size_t>(block.runs.count);
        // Checked after every line, so the sum stays small however many lines claim huge counts.
        if (runCount > room / sizeof(SubtitleRun)) return E_OUTOFMEMORY;
    }
    // Lines and runs may each fit alone and still be too large together with the record itself.
    if (RecordBytes(static_cast<std::size_t>(item.lines.count), runCount) > room)
        return E_OUTOFMEMORY;

    SubtitleItemDraft draft;
    draft.number = item.number;
    draft.timeForm = item.timeForm;
    if (item.timeForm == SUBTITLE_TIME_CLOCKS) {
        draft.start = item.start;
        draft.end = item.end;
    } else {
        // In the millisecond form these two fields hold the start and end times; the other clock
        // fields stay zero.
        draft.start.hours = item.start.hours;
        draft.start.minutes = item.start.minutes;
    }
    draft.lines.resize(static_cast<std::size_t>(item.lines.count));
    for (std::size_t i = 0; i < draft.lines.size(); ++i) {
        const SubtitleBlock& block = item.lines.items[i];
        draft.lines[i].lineNumber = block.lineNumber;
        std::copy(std::begin(block.reserved), std::end(block.reserved),
                  std::begin(draft.lines[i].reserved));
        draft.lines[i].runs.reserve(static_cast<std::size_t>(block.runs.count));
        for (INT r = 0; r < block.runs.count; ++r)
            draft.lines[i].runs.push_back(TerminatedCopy(block.runs.items[r]));
    }
    return Append(std::move(draft)) ? S_OK : E_OUTOFMEMORY;
}

bool CSubtitleItemList::RemoveAt(INT index) {
    if (index < 0 || index >= Count()) return false;
    const auto position = m_items.begin() + index;
    // Must come before the erase, which destroys the item that holds the size.
    m_storedBytes -= (*position)->bytes;
    m_items.erase(position);
    return true;
}
