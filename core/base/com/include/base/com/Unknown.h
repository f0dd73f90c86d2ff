// scombase::CUnknown: the root of objects that may be aggregated into another object and whose
// reference count may be changed from any thread (stream descriptions, media-information lists).
//
// Such an object answers IUnknown through its non-delegating part; the IUnknown slots of its
// interfaces forward to the owner: the aggregating object when one was given at construction,
// else the object's own non-delegating part. A derived class lists its interfaces after
// CUnknown, puts SCOMBASE_DECLARE_IUNKNOWN in its body, and answers its own IIDs in
// NonDelegatingQueryInterface before handing the rest to CUnknown's.
#pragma once

#include <atomic>

#include "win/comlite.h"

namespace scombase {

struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // `outer` is the aggregating object's IUnknown, or null for a stand-alone object.
    explicit CUnknown(IUnknown* outer);
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
    virtual ~CUnknown() = default;

    // IID_IUnknown gives the non-delegating IUnknown; everything else is refused.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    // Interlocked; returns the new count (at least 1).
    ULONG NonDelegatingAddRef() override;
    // Interlocked; destroys the object exactly once when the count reaches 0.
    ULONG NonDelegatingRelease() override;

    // The IUnknown that answers for the whole object.
    IUnknown* GetOwner() const { return m_outer; }
    // The object's own IUnknown, which an aggregating object holds to control its lifetime.
    IUnknown* GetNonDelegatingUnknown() { return &m_nonDelegating; }

private:
    // Presents the non-delegating operations through the IUnknown slots.
    class NonDelegatingUnknown final : public IUnknown {
    public:
        explicit NonDelegatingUnknown(CUnknown* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** out) override {
            return m_owner->NonDelegatingQueryInterface(iid, out);
        }
        ULONG AddRef() override { return m_owner->NonDelegatingAddRef(); }
        ULONG Release() override { return m_owner->NonDelegatingRelease(); }

    private:
        CUnknown* m_owner;
    };

    NonDelegatingUnknown m_nonDelegating{this};
    IUnknown* m_outer;
    std::atomic<LONG> m_refCount{0};
};

}  // namespace scombase

// Stores `part` in `out` with a new reference: E_POINTER for a null out-pointer, else S_OK.
HRESULT HandOutInterface(IUnknown* part, void** out);

// True when both pointers are the same object: equal pointers, or equal answers to IID_IUnknown.
bool IsSameObject(IUnknown* first, IUnknown* second);

// The IUnknown slots of every interface of a scombase::CUnknown object, forwarded to its owner.
#define SCOMBASE_DECLARE_IUNKNOWN                             \
    HRESULT QueryInterface(REFIID iid, void** out) override { \
        return GetOwner()->QueryInterface(iid, out);          \
    }                                                         \
    ULONG AddRef() override {                                 \
        return GetOwner()->AddRef();                          \
    }                                                         \
    ULONG Release() override {                                \
        return GetOwner()->Release();                         \
    }
