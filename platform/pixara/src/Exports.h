// What every exported function of the library shares: no exception crosses the C boundary.
#pragma once

#include <utility>

// Runs the body of an exported function; an exception (memory exhausted in a container) gives
// the function's failure value instead.
template <class Result, class Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}
