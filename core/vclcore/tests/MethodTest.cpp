/*
 * Checks that an event value compares by object and member together, still calls correctly after a
 * trip through the untyped TMethod, and honours virtual dispatch.
 */
#include "vcl/Method.h"

#include <gtest/gtest.h>

#include "vcl/Object.h"

namespace {

class Receiver : public TObject {
public:
    int calls = 0;
    TObject* lastSender = nullptr;
    void Clicked(TObject* sender) {
        ++calls;
        lastSender = sender;
    }
    // Has the same signature as Clicked, so handlers for the two on one object differ in the
    // member alone.
    void Other(TObject*) { calls += 10; }
};

class Base {
public:
    virtual ~Base() = default;
    virtual int Value(int x) { return x; }
};
class Derived : public Base {
public:
    int Value(int x) override { return x * 2; }
};

TEST(TMethodEvent, IsEqualOnlyWhenObjectAndMemberAre) {
    Receiver one, two;
    const TNotifyEvent handler(&one, &Receiver::Clicked);
    EXPECT_TRUE(handler == TNotifyEvent(&one, &Receiver::Clicked));
    EXPECT_FALSE(handler == TNotifyEvent(&two, &Receiver::Clicked));
    EXPECT_FALSE(handler == TNotifyEvent(&one, &Receiver::Other));
    EXPECT_FALSE(TNotifyEvent());
    EXPECT_TRUE(handler);
}

TEST(TMethodEvent, CallsTheMemberOnItsObjectAndSurvivesTheUntypedForm) {
    Receiver receiver;
    const TNotifyEvent handler(&receiver, &Receiver::Clicked);
    const TMethod method = handler.Method();
    TNotifyEvent::FromMethod(method)(&receiver);
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_EQ(receiver.lastSender, &receiver);
}

TEST(TMethodEvent, DispatchesVirtualMembersThroughTheObject) {
    Derived derived;
    // The member is named through Base while the object is a Derived, so 21 comes back as 42 from
    // the override; Base's own body would return 21.
    const TMethodEvent<int(int)> handler(&derived, &Base::Value);
    EXPECT_EQ(handler(21), 42);
}

}  // namespace
