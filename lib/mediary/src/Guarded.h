// Operations of the library's objects are called from other libraries and answer HRESULTs; an
// exception (running out of memory in a string or a vector) must not leave through them. An
// operation's body runs inside Guarded, which turns an exception into a failure code.
#pragma once

#include <new>

#include "win/comlite.h"

template <class Body>
HRESULT Guarded(Body body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
