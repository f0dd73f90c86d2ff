// The reference count shared by the document model's objects: atomic, starting at 0 (the first
// XmlPtr takes the first reference), freeing the object when the last reference goes. While the
// destructor runs the count is parked at 1, so a reference taken and dropped during destruction
// cannot free the object twice.
#pragma once

#include <atomic>

#include "win/comlite.h"

class TXMLRefCounted {
public:
    TXMLRefCounted() = default;
    TXMLRefCounted(const TXMLRefCounted&) = delete;
    TXMLRefCounted& operator=(const TXMLRefCounted&) = delete;

protected:
    virtual ~TXMLRefCounted() = default;

    ULONG AddReference() noexcept { return ++m_count; }
    ULONG ReleaseReference() noexcept {
        const ULONG count = --m_count;
        if (count == 0) {
            m_count = 1;
            delete this;
        }
        return count;
    }

private:
    std::atomic<ULONG> m_count{0};
};

// IUnknown's counting operations over TXMLRefCounted, for a class implementing one interface.
#define KQXML_REFERENCE_COUNTING   \
    ULONG AddRef() override {      \
        return AddReference();     \
    }                              \
    ULONG Release() override {     \
        return ReleaseReference(); \
    }
