// flg-tool: makes, dumps and measures frame metadata files ("VideoData.flg") through Framelog.
//
//   flg-tool make <out.flg> <frames> [groups] [fps]   every group shown in every frame
//   flg-tool dump <file.flg>                          the header and every record
//   flg-tool ranges <file.flg>                        each group's shown span in ms
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "base/com/ComPtr.h"
#include "framelog/Framelog.h"
#include "win/codepage.h"

namespace {

// Makes a metadata file from counts given on the command line, or opens an existing one and prints
// its records or the time range of each group. The make command works on an FlgDoc, which it frees
// itself; dump and ranges read through an IMetaDataFile view held by a ComPtr and walk the records
// from the first pointer to the end pointer. The commands' results become the exit code: 0 for
// success, 1 for a file that can't be opened or written, and 2, returned here, for bad arguments.
int Usage() {
    std::fprintf(stderr,
                 "usage: flg-tool make <out.flg> <frames> [groups] [fps]\n"
                 "       flg-tool dump <file.flg>\n"
                 "       flg-tool ranges <file.flg>\n");
    return 2;
}

// Accepts a decimal number from 1 to maximum with nothing after it: "12x" stops at the x and is
// refused, and empty text leaves end at the start. A number too large for the type comes back as
// ULONG_MAX and fails the upper limit. The value is written even when refused, so callers must go
// by the result.
bool ParseCount(const char* text, unsigned long maximum, unsigned long* value) {
    char* end = nullptr;
    *value = std::strtoul(text, &end, 10);
    return end != text && *end == 0 && *value >= 1 && *value <= maximum;
}

int Make(int argc, char** argv) {
    unsigned long frames = 0, groups = 1;
    if (argc < 4 || !ParseCount(argv[3], 1000000, &frames) ||
        (argc > 4 && !ParseCount(argv[4], 65535, &groups)))
        return Usage();
    const float fps = argc > 5 ? std::strtof(argv[5], nullptr) : 25.0f;
    // Written as a negation so that NaN is refused too; text that isn't a number is read as 0 and
    // ends here as well.
    if (!(fps > 0.0f)) return Usage();
    FlgDoc* doc = FLGCreate();
    FLGFileHeader(doc)->frameRate = fps;
    for (unsigned long frame = 0; frame < frames; ++frame) {
        FlgRecord* record = FLGAddFrame(doc);
        record->visibility = FLG_SHOWN;
        FLGSeek(doc, static_cast<std::uint32_t>(frame));
        // The frame's first record was added above, so this inserts groups - 1 more, each after
        // the one before it: 3 frames with 2 groups make 6 records.
        for (unsigned long group = 1; group < groups; ++group) record = FLGInsertFrame(doc, record);
    }
    // The result is kept so that the document is freed on both paths before the failure is
    // reported.
    const bool saved = FLGSave(doc, win::Utf8ToUtf16(argv[2]).c_str());
    FLGFree(doc);
    if (!saved) {
        std::fprintf(stderr, "flg-tool: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %lu frames x %lu groups at %.3f fps\n", argv[2], frames, groups, fps);
    return 0;
}

// Reports a failure itself; callers just test the pointer and return 1.
ComPtr<IMetaDataFile> OpenView(const char* path) {
    ComPtr<IMetaDataFile> view;
    if (!CreateMetaDataFile(win::Utf8ToUtf16(path).c_str(), view.Put()))
        std::fprintf(stderr, "flg-tool: cannot open %s\n", path);
    return view;
}

int Dump(const char* path) {
    const ComPtr<IMetaDataFile> view = OpenView(path);
    if (!view) return 1;
    const FlgHeader* header = nullptr;
    const FlgRecord* record = nullptr;
    const FlgRecord* end = nullptr;
    view->GetHeader(&header);
    view->GetFirstRecord(&record);
    view->GetEndRecord(&end);
    // The magic is taken as exactly 8 UTF-16 units, without relying on a terminator.
    std::printf("magic %s, version %u, record size %u, %.3f fps, %u records, %ux%u\n",
                win::Utf16ToUtf8(std::u16string(header->magic, 8)).c_str(), header->version,
                header->recordSize, header->frameRate, header->recordCount, header->width,
                header->height);
    // The end pointer is one past the last record, so equal pointers print no records.
    for (; record != end; ++record) {
        std::printf("frame %u group %u %s alpha %u", record->frame, record->group,
                    record->visibility == FLG_HIDDEN ? "hidden" : "shown ", record->alpha);
        for (const FlgPoint& corner : record->corners)
            std::printf(" (%.4f,%.4f)", corner.x, corner.y);
        std::printf("\n");
    }
    return 0;
}

int Ranges(const char* path) {
    const ComPtr<IMetaDataFile> view = OpenView(path);
    if (!view) return 1;
    const FlgRecord* record = nullptr;
    const FlgRecord* end = nullptr;
    view->GetFirstRecord(&record);
    view->GetEndRecord(&end);
    // The set drops repeats and sorts, so each group gets one line, in rising order.
    std::set<int> groups;
    for (; record != end; ++record) groups.insert(record->group);
    for (int group : groups) {
        LONGLONG start = 0, stop = 0;
        if (SUCCEEDED(view->GetGroupTimeRange(group, &start, &stop)))
            std::printf("group %d: %lld ms to %lld ms\n", group, static_cast<long long>(start),
                        static_cast<long long>(stop));
        else
            std::printf("group %d: never shown\n", group);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Guarantees argv[2] for every command; Make checks for its further argument itself.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    if (command == "make") return Make(argc, argv);
    if (command == "dump") return Dump(argv[2]);
    if (command == "ranges") return Ranges(argv[2]);
    return Usage();
}
