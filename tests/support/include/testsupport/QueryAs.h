// Another interface of an object as a holder of its own, for tests that use one operation of
// that interface in an expression:
//
//   testsupport::QueryAs<IEventHandle>(manager.Get(), IID_IEventHandle)->Add(&listener);
//
// The holders themselves are the object base's (base/com/ComPtr.h, base/com/Bstr.h), which every
// test suite reaches through QuellaryTestSupport.
#pragma once

#include "base/com/ComPtr.h"

namespace testsupport {

// The object's `iid` interface with a reference of its own; empty when the object is null or
// does not have that interface.
template <class Interface>
ComPtr<Interface> QueryAs(IUnknown* object, REFIID iid) {
    ComPtr<Interface> answer;
    if (object) object->QueryInterface(iid, answer.PutVoid());
    return answer;
}

}  // namespace testsupport
