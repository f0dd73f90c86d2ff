/*
 * Clones a tree of media-information records in two stages: the counts and array pointers at both
 * levels are checked first, then the record, its program array and each program's stream arrays
 * are rebuilt in turn. While it is being built, the clone counts only those programs whose
 * pointers are its own, so one freeing routine serves a finished copy and a half-built one alike.
 */
#include "probix/Probix.h"

#include "win/guard.h"

namespace {

bool ArrayMatchesCount(const void* array, INT count) {
    return count >= 0 && (count == 0 || array != nullptr);
}

bool IsConsistent(const MediaInfoRecord& record) {
    // This check comes before the loop so that a null ProgramInfos is never indexed; a count of 0
    // passes and skips the loop.
    if (!ArrayMatchesCount(record.ProgramInfos, record.ProgramCount)) return false;
    for (INT index = 0; index < record.ProgramCount; ++index) {
        const ProgramInfoRecord& program = record.ProgramInfos[index];
        if (!ArrayMatchesCount(program.VideoStreams, program.VideoStreamCount) ||
            !ArrayMatchesCount(program.AudioStreams, program.AudioStreamCount) ||
            !ArrayMatchesCount(program.SubPicStreams, program.SubPicStreamCount))
            return false;
    }
    return true;
}

// A copy of `count` items, or null for none; throws std::bad_alloc.
template <class Item>
Item* CopyArray(const Item* items, INT count) {
    // A zero count gives null even when the source pointer is set, so the copy never shares that
    // pointer.
    if (count == 0) return nullptr;
    Item* copy = new Item[static_cast<unsigned>(count)];
    for (INT index = 0; index < count; ++index) copy[index] = items[index];
    return copy;
}

void FreeProgramArrays(ProgramInfoRecord& program) {
    delete[] program.VideoStreams;
    delete[] program.AudioStreams;
    delete[] program.SubPicStreams;
}

void FreeRecord(MediaInfoRecord* record) {
    for (INT index = 0; index < record->ProgramCount; ++index)
        FreeProgramArrays(record->ProgramInfos[index]);
    delete[] record->ProgramInfos;
    delete record;
}

MediaInfoRecord* CloneRecord(const MediaInfoRecord& source) {
    auto* copy = new MediaInfoRecord(source);
    // The member-wise copy brought the source's pointer along; left there, a failed allocation
    // below would make FreeRecord delete the source's arrays.
    copy->ProgramInfos = nullptr;
    copy->ProgramCount = 0;
    try {
        if (source.ProgramCount > 0)
            copy->ProgramInfos =
                new ProgramInfoRecord[static_cast<unsigned>(source.ProgramCount)]{};
        for (INT index = 0; index < source.ProgramCount; ++index) {
            const ProgramInfoRecord& from = source.ProgramInfos[index];
            ProgramInfoRecord& to = copy->ProgramInfos[index];
            to = from;
            to.VideoStreams = to.AudioStreams = nullptr;
            to.SubPicStreams = nullptr;
            // If the second program's audio copy throws, ProgramCount is 2: its video array is
            // freed and its null pointers are skipped.
            ++copy->ProgramCount;  // the arrays below are freed with it from here on
            to.VideoStreams = CopyArray(from.VideoStreams, from.VideoStreamCount);
            to.AudioStreams = CopyArray(from.AudioStreams, from.AudioStreamCount);
            to.SubPicStreams = CopyArray(from.SubPicStreams, from.SubPicStreamCount);
        }
    } catch (...) {
        FreeRecord(copy);
        throw;
    }
    return copy;
}

}  // namespace

extern "C" {

MediaInfoRecord* MFIClone(const MediaInfoRecord* record) {
    if (!record || !IsConsistent(*record)) return nullptr;
    return win::GuardedCall<MediaInfoRecord*>(nullptr, [&] { return CloneRecord(*record); });
}

void MFIRelease(MediaInfoRecord* record) {
    if (record) FreeRecord(record);
}
}
