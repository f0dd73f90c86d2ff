// The reference count shared by the document model's objects: atomic, starting at 0 (the first
// XmlPtr takes the first reference), freeing the object when the last reference goes. While the
// destructor runs the count is parked at 1, so a reference taken and dropped during destruction
// cannot free the object twice.
//
// Objects whose last reference goes while another object of the model is being destroyed on the
// same thread are freed after it, by the outermost release, instead of from inside its
// destructor: freeing a tree thousands of levels deep then takes constant stack.
#pragma once

#include <atomic>
#include <vector>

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
            Free(this);
        }
        return count;
    }

private:
    static void Free(TXMLRefCounted* object) noexcept {
        static thread_local std::vector<TXMLRefCounted*>* pending = nullptr;
        if (pending) {
            try {
                pending->push_back(object);
                return;
            } catch (...) {  // no room to defer: free it here, on the deeper stack
                delete object;
                return;
            }
        }
        std::vector<TXMLRefCounted*> freeing;
        pending = &freeing;
        delete object;
        while (!freeing.empty()) {
            TXMLRefCounted* next = freeing.back();
            freeing.pop_back();
            delete next;
        }
        pending = nullptr;
    }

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
