// GuardedCall: runs the body of an interface operation so that no exception leaves the library.
// Operations are called from other libraries and answer HRESULTs: running out of memory (in a
// string or a vector) answers E_OUTOFMEMORY, any other exception E_FAIL.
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
