// A module with an entry point: counts its attaches, throws from one to show loading still works,
// and marks its detach in the file that ENTRY_PROBE_DETACH_MARK names.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/com/LibraryEntry.h"

namespace {

int attachCount = 0;

void Attach() {
    ++attachCount;
    throw std::runtime_error("an entry point's failure must not stop the load");
}

void Detach() {
    if (const char* mark = std::getenv("ENTRY_PROBE_DETACH_MARK")) {
        if (FILE* file = std::fopen(mark, "w")) std::fclose(file);
    }
}

}  // namespace

QUELLARY_LIBRARY_ENTRY(Attach, Detach)

extern "C" __attribute__((visibility("default"))) int EntryProbeAttachCount() {
    return attachCount;
}
