/*
 * Checks that an exception thrown by a guarded callable comes back as a failure value, an HRESULT
 * or the fallback passed in, while ordinary results go through unchanged.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "win/guard.h"

TEST(GuardedCall, ExceptionsBecomeTheFailureAnswer) {
    EXPECT_EQ(win::GuardedCall([] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(win::GuardedCall([]() -> HRESULT { throw std::bad_alloc(); }), E_OUTOFMEMORY);
    EXPECT_EQ(win::GuardedCall([]() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);

    EXPECT_EQ(win::GuardedCall(-1, [] { return 7; }), 7);
    EXPECT_EQ(win::GuardedCall(-1, []() -> int { throw std::bad_alloc(); }), -1);
    // The thrown int is no std::exception. The type is spelled out because nullptr by itself has
    // the type std::nullptr_t.
    EXPECT_EQ(win::GuardedCall<const char*>(nullptr, []() -> const char* { throw 1; }), nullptr);

    bool ran = false;
    win::GuardedCall([&] {
        ran = true;
        throw std::logic_error("swallowed");
    });
    EXPECT_TRUE(ran);
}

TEST(GuardedCallOn, ANullHandleOrAnExceptionAnswersTheFailure) {
    int object = 41;
    EXPECT_EQ(win::GuardedCallOn(&object, -1, [](int& value) { return value + 1; }), 42);
    // The callable would answer 0, so -1 shows that it was not run.
    EXPECT_EQ(win::GuardedCallOn(static_cast<int*>(nullptr), -1, [](int&) { return 0; }), -1);
    EXPECT_EQ(win::GuardedCallOn(&object, -1, [](int&) -> int { throw std::bad_alloc(); }), -1);
}
