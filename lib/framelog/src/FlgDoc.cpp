/*
 * Keeps the records of all frames in one list and moves a cursor over it. Seek and Forward place
 * the cursor, GetFrame, InsertFrame and DeleteFrame work from it, and AddFrame numbers new frames
 * from nextFrame. Save sorts each frame's records and writes them through a byte stream; Load
 * replaces the records and starts at the first one.
 */
#include "FlgDoc.h"

#include <algorithm>
#include <vector>

#include "FileReader.h"
#include "FileWriter.h"

FlgDoc::Position FlgDoc::FindFirstOfFrame(Position from, std::uint32_t frame) {
    return std::find_if(from, records.end(),
                        [frame](const FlgRecord& r) { return r.frame == frame; });
}

FlgDoc::Position FlgDoc::PassFrameUntil(Position from, std::uint32_t frame,
                                        const FlgRecord* record) {
    while (from != records.end() && from->frame == frame && &*from != record) ++from;
    return from;
}

bool FlgDoc::Seek(std::uint32_t frame) {
    if (frame == currentFrame + 1) return Forward();
    // A later frame is sought from the cursor on, an equal or earlier one from the start, so
    // seeking the current frame again returns to its first record.
    const Position found = FindFirstOfFrame(currentFrame < frame ? cursor : records.begin(), frame);
    if (found == records.end()) return false;
    cursor = found;
    currentFrame = frame;
    return true;
}

bool FlgDoc::Forward() {
    if (cursor == records.end()) return false;
    const Position found = FindFirstOfFrame(std::next(cursor), currentFrame + 1);
    if (found == records.end()) return false;
    cursor = found;
    ++currentFrame;
    return true;
}

// Passing each answer back in lists the frame: null gives the cursor's record, that one gives the
// next, and the last gives null.
FlgRecord* FlgDoc::GetFrame(const FlgRecord* record) {
    if (!record) return cursor == records.end() ? nullptr : &*cursor;
    const Position stop = PassFrameUntil(cursor, record->frame, record);
    if (stop == records.end()) return nullptr;
    const Position after = std::next(stop);
    return after != records.end() && after->frame == record->frame ? &*after : nullptr;
}

FlgRecord* FlgDoc::AddFrame() {
    const Position added = records.insert(records.end(), NewFlgRecord(nextFrame, 0, FLG_HIDDEN));
    if (cursor == records.end()) {
        cursor = records.begin();
        currentFrame = added->frame;
    } else {
        cursor = added;
    }
    ++nextFrame;
    return &*added;
}

FlgRecord* FlgDoc::InsertFrame(const FlgRecord* record) {
    if (!record || cursor == records.end()) return nullptr;
    const Position stop = PassFrameUntil(cursor, record->frame, record);
    // Every record to the end belongs to the frame and none is `record`: nothing to insert after.
    if (stop == records.end()) return nullptr;
    // Following records keep their groups, so inserting after group 0 in a frame with groups 0 and
    // 1 gives 0, 1, 1; the stable sort on saving leaves the new record ahead of the old one.
    FlgRecord inserted =
        NewFlgRecord(cursor->frame, static_cast<std::uint16_t>(stop->group + 1), FLG_SHOWN);
    return &*records.insert(std::next(stop), inserted);
}

bool FlgDoc::DeleteFrame(FlgRecord* record) {
    if (!record) return false;
    std::size_t recordsOfFrame = 0;
    for (Position p = cursor; p != records.end() && p->frame == currentFrame; ++p) ++recordsOfFrame;
    if (recordsOfFrame == 1) {
        // A frame always keeps a record: its last one is hidden instead of removed.
        record->visibility = FLG_HIDDEN;
        return true;
    }
    if (cursor != records.end() && &*cursor == record) {
        // erase answers the following position, so the cursor never refers to the removed record.
        cursor = records.erase(cursor);
        return false;
    }
    // The record is matched by address, not by content, and std::next must not be applied to
    // end().
    const Position from = cursor == records.end() ? cursor : std::next(cursor);
    const Position found =
        std::find_if(from, records.end(), [record](const FlgRecord& r) { return &r == record; });
    if (found != records.end()) records.erase(found);
    return false;
}

void FlgDoc::SortFramesByGroup() {
    // Within each run of records of one frame, records are put in group order; runs keep their
    // order. A stable sort keeps records of equal group as they were.
    for (Position run = records.begin(); run != records.end();) {
        const std::uint32_t frame = run->frame;
        const Position runEnd = std::find_if(
            run, records.end(), [frame](const FlgRecord& r) { return r.frame != frame; });
        std::list<FlgRecord> piece;
        // Splicing moves the list nodes without copying them, so the cursor and pointers handed
        // out stay valid.
        piece.splice(piece.end(), records, run, runEnd);
        piece.sort([](const FlgRecord& a, const FlgRecord& b) { return a.group < b.group; });
        records.splice(runEnd, piece);
        run = runEnd;
    }
    // The cursor followed its record, which may no longer be the first of its frame, so it is put
    // back on the first one.
    if (cursor != records.end()) cursor = FindFirstOfFrame(records.begin(), cursor->frame);
}

bool FlgDoc::Save(const std::u16string& path) {
    CFileWriter writer(path);
    const bool written = Write(writer);
    // Close stands first so that it runs even after a failed write.
    return writer.Close() && written;
}

bool FlgDoc::Write(CByteStreamWriter& writer) {
    // Sorting and the header update change the document itself, so they remain even when writing
    // fails.
    SortFramesByGroup();
    header.version = FLG_VERSION;
    header.recordCount = static_cast<std::uint32_t>(records.size());
    bool written = writer.WriteBytes(&header, sizeof header);
    for (const FlgRecord& record : records)
        written = written && writer.WriteBytes(&record, sizeof record);
    return written;
}

bool FlgDoc::Load(const std::u16string& path) {
    CFileReader reader(path);
    if (!reader.IsOpen()) return false;
    Read(reader);
    return true;
}

void FlgDoc::Read(CByteStreamReader& reader) {
    records.clear();
    cursor = records.end();
    currentFrame = 0;
    reader.ReadBytes(&header, sizeof header);
    FlgRecord record{};
    // The header's count is not consulted: reading goes on to the end, and an incomplete record
    // there is dropped. After a last record of frame 41, AddFrame continues with 42.
    while (reader.ReadBytes(&record, sizeof record) == sizeof record) {
        records.push_back(record);
        nextFrame = record.frame + 1;
    }
    cursor = records.begin();
}
