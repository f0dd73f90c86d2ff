// A shared module with its own copy of the TLS loader, as an upload library that carries the
// network stack has: the loader test copies it into a folder and asks it to load the library.
#include "jqcontrols/SSLInterface.h"

// 1 when the loader found the library and its table holds the digest slot, else 0.
extern "C" __attribute__((visibility("default"))) int ProbeLoadSSL() {
    const TSSLFunctions* functions = LoadSSLFunctions();
    const int found = functions && functions->Sha256File ? 1 : 0;
    UnloadSSLFunctions();
    return found;
}
