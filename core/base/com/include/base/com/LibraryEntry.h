// The entry point of a library: what it does when it is loaded into a process and when it is
// unloaded. Write, once in a library, at namespace scope:
//
//   QUELLARY_LIBRARY_ENTRY(StartImageLibrary, StopImageLibrary)
//
// Both run on the loading thread; thread attach and detach do nothing. An exception thrown by
// either is swallowed: loading a library always succeeds.
#pragma once

#include "win/guard.h"

#define QUELLARY_LIBRARY_ENTRY(onAttach, onDetach)                     \
    __attribute__((constructor)) static void QuellaryLibraryAttach() { \
        win::GuardedCall(onAttach);                                    \
    }                                                                  \
    __attribute__((destructor)) static void QuellaryLibraryDetach() {  \
        win::GuardedCall(onDetach);                                    \
    }
