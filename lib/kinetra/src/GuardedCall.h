// GuardedCall: runs the body of an interface operation so that no exception leaves the library:
// running out of memory answers E_OUTOFMEMORY, anything else E_FAIL.
#pragma once

#include <new>

#include "win/comlite.h"

template <class Body>
HRESULT GuardedCall(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
