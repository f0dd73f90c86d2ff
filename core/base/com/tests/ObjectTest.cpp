/*
 * Checks counting, interface lookup and identity on two probe objects, one built on CBaseObject
 * and one on the aggregatable scombase::CUnknown, and on a list built from CUnknownList. Each
 * probe adds to an int owned by the test when it is destroyed, so a missing, early or repeated
 * destruction shows without touching the dead object. The probes start with a count of zero, so a
 * reference must be taken before a Release can properly destroy them.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/Guid.h"
#include "base/com/Unknown.h"
#include "base/com/UnknownList.h"

namespace {

constexpr IID IID_IProbe = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
constexpr IID IID_IOther = MakeGuid("11111111-2222-3333-4444-555555555555");
constexpr IID IID_IProbeList = MakeGuid("66666666-7777-8888-9999-AAAAAAAAAAAA");

struct IProbe : IUnknown {
    virtual INT Value() = 0;
};
struct IOther : IUnknown {
    virtual INT Other() = 0;
};

// A plain library object with two interfaces that counts its destructions.
class CProbeObj : public IProbe, public IOther, public CBaseObject {
public:
    explicit CProbeObj(int* destroyed, bool touchCountWhileDying = false)
        : m_destroyed(destroyed), m_touchCountWhileDying(touchCountWhileDying) {}
    ~CProbeObj() override {
        // Imitates a destructor that hands the object to code which takes and drops a reference.
        // If that Release reached zero, it would delete the object again from inside its own
        // destructor.
        if (m_touchCountWhileDying) {
            AddRef();
            Release();
        }
        ++*m_destroyed;
    }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        return AnswerQueryInterface(
            iid, out,
            {{IID_IProbe, static_cast<IProbe*>(this)}, {IID_IOther, static_cast<IOther*>(this)}});
    }
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    INT Value() override { return 7; }
    INT Other() override { return 8; }

private:
    int* m_destroyed;
    bool m_touchCountWhileDying;
};

// An aggregatable object over scombase::CUnknown.
class CProbeUnknown : public scombase::CUnknown, public IProbe {
public:
    CProbeUnknown(IUnknown* outer, int* destroyed, bool touchCountWhileDying = false)
        : CUnknown(outer), m_destroyed(destroyed), m_touchCountWhileDying(touchCountWhileDying) {}
    ~CProbeUnknown() override {
        // CUnknown sets the count to 1 before deleting, so this pair moves it to 2 and back to 1
        // and never reaches the delete.
        if (m_touchCountWhileDying) {
            NonDelegatingAddRef();
            NonDelegatingRelease();
        }
        ++*m_destroyed;
    }
    // Supplies IProbe's three IUnknown methods, which go to the outer object when there is one.
    // The NonDelegating methods below stay with this object.
    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
        // A null out falls through to the base class, which answers E_POINTER.
        if (out && IsSameGuid(iid, IID_IProbe))
            return HandOutInterface(static_cast<IProbe*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }
    INT Value() override { return 9; }

private:
    int* m_destroyed;
    bool m_touchCountWhileDying;
};

// Returns the interface with the reference the query took, which the caller must release, or null
// on failure. T must be the type that iid names, because the cast from void* cannot check it.
template <class T>
T* Query(IUnknown* object, REFIID iid) {
    void* out = nullptr;
    return SUCCEEDED(object->QueryInterface(iid, &out)) ? static_cast<T*>(out) : nullptr;
}

}  // namespace

TEST(BaseObject, CountsFromZeroAndDestroysAtZero) {
    int destroyed = 0;
    auto* object = new CProbeObj(&destroyed);
    EXPECT_EQ(object->RefCount(), 0);
    // The calls alternate between the two interfaces to show that both work on one count.
    EXPECT_EQ(static_cast<IProbe*>(object)->AddRef(), 1u);
    EXPECT_EQ(static_cast<IOther*>(object)->AddRef(), 2u);
    EXPECT_EQ(static_cast<IProbe*>(object)->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(static_cast<IOther*>(object)->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(BaseObject, DestructorTakingAndDroppingAReferenceDestroysOnce) {
    int destroyed = 0;
    IProbe* object = new CProbeObj(&destroyed, true);
    object->AddRef();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(BaseObject, QueryInterfaceAnswersEachPartAndRefusesOthers) {
    int destroyed = 0;
    IProbe* probe = new CProbeObj(&destroyed);
    probe->AddRef();

    IOther* other = Query<IOther>(probe, IID_IOther);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Other(), 8);
    IUnknown* identity = Query<IUnknown>(other, IID_IUnknown);
    // The object has two IUnknown bases at different addresses. Asking through IOther must still
    // give the one belonging to IProbe, since COM identity needs a single answer for the whole
    // object.
    EXPECT_EQ(identity, static_cast<IUnknown*>(probe));
    EXPECT_TRUE(IsSameObject(probe, other));

    // Starts as a non-null value so that the null seen afterwards must have been written by the
    // failed query.
    void* refused = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(probe->QueryInterface(IID_IProbeList, &refused), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(probe->QueryInterface(IID_IProbe, nullptr), E_POINTER);

    // Three references are open here: the test's own and one from each successful query. The last
    // Release below therefore returns 0.
    identity->Release();
    other->Release();
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CUnknown, AddRefFromZeroGivesOneAndReleaseDestroysExactlyOnce) {
    int destroyed = 0;
    auto* object = new CProbeUnknown(nullptr, &destroyed, true);
    EXPECT_EQ(object->NonDelegatingAddRef(), 1u);
    EXPECT_EQ(object->NonDelegatingAddRef(), 2u);
    EXPECT_EQ(object->NonDelegatingRelease(), 1u);
    EXPECT_EQ(object->NonDelegatingRelease(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CUnknown, StandAloneInterfacesCountOnTheObjectItself) {
    int destroyed = 0;
    auto* object = new CProbeUnknown(nullptr, &destroyed);
    IProbe* probe = object;
    probe->AddRef();
    IUnknown* identity = Query<IUnknown>(probe, IID_IUnknown);
    ASSERT_NE(identity, nullptr);
    // With no outer object, the identity is the object's own non-delegating IUnknown, and the
    // reference it adds is counted together with the one taken through probe.
    EXPECT_EQ(identity, object->GetNonDelegatingUnknown());
    EXPECT_EQ(identity->Release(), 1u);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CUnknown, AggregatedInterfacesForwardToTheOuterObject) {
    int outerDestroyed = 0;
    int innerDestroyed = 0;
    auto* outer = new CProbeObj(&outerDestroyed);
    IUnknown* outerUnknown = static_cast<IProbe*>(outer);
    outerUnknown->AddRef();
    auto* inner = new CProbeUnknown(outerUnknown, &innerDestroyed);
    IUnknown* innerOwn = inner->GetNonDelegatingUnknown();
    // The inner object's own count becomes 1 here. It is separate from the outer count and alone
    // decides when the inner object is destroyed.
    innerOwn->AddRef();

    IProbe* innerProbe = inner;
    EXPECT_EQ(innerProbe->AddRef(), 2u);  // the outer object's count
    // One reference is the test's and one came through innerProbe; creating the inner object added
    // none to the outer.
    EXPECT_EQ(outer->RefCount(), 2);
    IOther* other = Query<IOther>(innerProbe, IID_IOther);  // answered by the outer object
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Other(), 8);
    other->Release();
    innerProbe->Release();

    // Destroys the inner object while the outer is still alive, which matters because the inner
    // forwards its interface calls to the outer.
    EXPECT_EQ(innerOwn->Release(), 0u);
    EXPECT_EQ(innerDestroyed, 1);
    EXPECT_EQ(outerDestroyed, 0);
    outerUnknown->Release();
    EXPECT_EQ(outerDestroyed, 1);
}

// Eight threads take and drop references on one object; the count must end where it began, so
// the last Release destroys the object exactly once.
void ExpectCountSafeAcrossThreads(IProbe* probe, const int& destroyed) {
    // This reference keeps the count at 1 or more during all 160000 pairs, so none of the threads'
    // releases may destroy the object. A lost update would show as an early destruction or a final
    // result other than 0.
    probe->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([probe] {
            for (int i = 0; i < 20000; ++i) {
                probe->AddRef();
                probe->Release();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(CUnknown, CountIsSafeAcrossThreads) {
    int destroyed = 0;
    ExpectCountSafeAcrossThreads(new CProbeUnknown(nullptr, &destroyed), destroyed);
}

TEST(BaseObject, CountIsSafeAcrossThreads) {
    int destroyed = 0;
    ExpectCountSafeAcrossThreads(new CProbeObj(&destroyed), destroyed);
}

TEST(HandOutInterface, AddsAReferenceOrRefusesNullOut) {
    int destroyed = 0;
    IProbe* probe = new CProbeObj(&destroyed);
    void* out = nullptr;
    EXPECT_EQ(HandOutInterface(probe, &out), S_OK);
    EXPECT_EQ(out, probe);
    // The refused call must add no reference: the count is still 1, so the single Release below
    // destroys the object.
    EXPECT_EQ(HandOutInterface(probe, nullptr), E_POINTER);
    EXPECT_EQ(probe->Release(), 0u);
}

TEST(IsSameObject, DistinctObjectsAndNullDiffer) {
    int destroyed = 0;
    IProbe* first = new CProbeObj(&destroyed);
    IProbe* second = new CProbeObj(&destroyed);
    first->AddRef();
    second->AddRef();
    // Two live objects of the same class have different identities. The null cases below are
    // settled before any query is made.
    EXPECT_FALSE(IsSameObject(first, second));
    EXPECT_FALSE(IsSameObject(first, nullptr));
    EXPECT_TRUE(IsSameObject(nullptr, nullptr));
    first->Release();
    second->Release();
    EXPECT_EQ(destroyed, 2);
}

namespace {

struct IProbeList : IUnknown {
    virtual LONG Count() = 0;
    virtual HRESULT Item(LONG index, IProbe** out) = 0;
};

class CProbeList : public scombase::CUnknownList<IProbe, IProbeList, IID_IProbeList> {
public:
    // Gives the test a way to fill the list through Append.
    void Add(IProbe* item) { Append(item); }
};

}  // namespace

TEST(CUnknownList, HoldsItemsAndReleasesThemWithTheList) {
    int destroyed = 0;
    auto* list = new CProbeList;
    // This query takes the only reference to the list, so releasing listInterface later destroys
    // it.
    IProbeList* listInterface = Query<IProbeList>(list->GetNonDelegatingUnknown(), IID_IProbeList);
    ASSERT_NE(listInterface, nullptr);
    // The test takes no reference on the new items, so they live by the list's references and go
    // when the list goes.
    list->Add(new CProbeObj(&destroyed));
    list->Add(new CProbeUnknown(nullptr, &destroyed));
    EXPECT_EQ(listInterface->Count(), 2);

    IProbe* item = nullptr;
    ASSERT_EQ(listInterface->Item(1, &item), S_OK);
    EXPECT_EQ(item->Value(), 9);
    item->Release();
    // With two items the valid indexes are 0 and 1; these are the nearest values outside. A
    // refused index must also null the caller's pointer.
    for (LONG index : {-1, 2}) {
        item = reinterpret_cast<IProbe*>(0x1);
        EXPECT_EQ(listInterface->Item(index, &item), E_INVALIDARG);
        EXPECT_EQ(item, nullptr);
    }
    EXPECT_EQ(listInterface->Item(0, nullptr), E_POINTER);

    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(listInterface->Release(), 0u);
    EXPECT_EQ(destroyed, 2);
}
