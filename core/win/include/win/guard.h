// The exception guard of every interface operation and exported function: no C++ exception leaves
// a library. Operations are called from other libraries (and from the program) through plain
// tables and C functions, where an exception would terminate the process.
//
//   HRESULT CThing::Load(LPCWSTR path) { return win::GuardedCall([&] { return LoadFrom(path); }); }
//   BOOL PixSave(...) { return win::GuardedCall(FALSE, [&] { return SaveTo(...); }); }
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "win/comlite.h"

namespace win {

// Runs the body of an operation that answers an HRESULT: running out of memory (in a string or a
// container) answers E_OUTOFMEMORY, any other exception E_FAIL. A body that answers nothing is
// run with every exception swallowed.
template <class Body>
auto GuardedCall(Body&& body) noexcept -> decltype(body()) {
    using Result = decltype(body());
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, HRESULT>,
                  "a body that answers another type names its failure value");
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        if constexpr (!std::is_void_v<Result>) return E_OUTOFMEMORY;
    } catch (...) {
        if constexpr (!std::is_void_v<Result>) return E_FAIL;
    }
}

// Runs the body of a function that answers some other value (a flag, a count, a pointer): any
// exception answers `failure`.
template <class Result, class Body>
Result GuardedCall(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return failure;
    }
}

// Runs an operation on the object behind a C function's handle: a null handle or any exception
// answers `failure`.
template <class Result, class Object, class Operation>
Result GuardedCallOn(Object* object, Result failure, Operation&& operation) noexcept {
    if (!object) return failure;
    return GuardedCall(failure, [&] { return std::forward<Operation>(operation)(*object); });
}

}  // namespace win
