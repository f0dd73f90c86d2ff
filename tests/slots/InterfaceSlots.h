// Reads the slot of a virtual member function, so that tests can check that every interface
// keeps its documented slot numbers: QueryInterface 0, AddRef 1, Release 2, then the interface's
// own operations in order, parent operations before the child's. Objects made by one library are
// called by slot from another, so a reordered declaration is a broken contract.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "win/comlite.h"

namespace slots {

// The slot of a virtual member function, read from its pointer-to-member value: in this ABI the
// value is 1 + the function's byte offset in the table of virtual functions.
template <class Member>
long SlotOf(Member member) {
    struct Representation {
        std::uintptr_t value;
        std::ptrdiff_t adjustment;
    };
    static_assert(sizeof(Member) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.value & 1) == 0) return -1;  // not a virtual function
    return static_cast<long>((representation.value - 1) / sizeof(void*));
}

struct Slot {
    std::string name;
    long actual;
    long expected;
};

inline Slot MakeSlot(const char* name, long actual, long expected) {
    return {name, actual, expected};
}

#define SLOT(Interface, Operation, number) \
    MakeSlot(#Interface "::" #Operation, SlotOf(&Interface::Operation), number)

inline std::vector<Slot> UnknownSlots() {
    return {SLOT(IUnknown, QueryInterface, 0), SLOT(IUnknown, AddRef, 1),
            SLOT(IUnknown, Release, 2)};
}

inline void ExpectSlots(const std::vector<Slot>& slots) {
    for (const Slot& slot : slots) EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

}  // namespace slots
