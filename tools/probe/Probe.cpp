// quellary-probe: reports what the program folder's libraries can do so far: where the program
// runs from, a new identifier for a resource, and a trace line through the logging library into
// the run's log in $XDG_STATE_HOME/Quellary.
#include <cstdio>
#include <string>

#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "journa/Journa.h"
#include "win/codepage.h"

int main() {
    char16_t folder[512];
    GetAppFolder(folder, 512);
    std::printf("Program folder: %s\n", win::Utf16ToUtf8(folder).c_str());

    GUID guid{};
    std::printf("New resource identifier: %s\n",
                win::Utf16ToUtf8(GuidToString(*NewGuid(&guid))).c_str());

    if (JQLogInit(u"probe-log.txt", -1, -1, 0) == 0) {
        std::fprintf(stderr, "The log in $XDG_STATE_HOME/Quellary cannot be opened.\n");
        return 1;
    }
    TRACE_LINE(u"probe ran from %s", folder);
    std::printf(
        "Trace line written to the probe log in $XDG_STATE_HOME/Quellary (probe-log.txt).\n");
    return 0;
}
