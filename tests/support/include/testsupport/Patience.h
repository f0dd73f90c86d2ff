// How long a test waits for a program it started, or for a state it expects, before it calls the
// wait a failure. Tests must pass on a busy machine: ctest runs several at once, CI may run on two
// loaded cores, and there a child that takes forty seconds alone takes several minutes. A wait
// that only guards against a hang therefore waits this long, well short of ctest's ten-minute
// limit on a whole test.
#pragma once

#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kPatience{420};

}  // namespace testsupport
