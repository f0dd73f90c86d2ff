// The reference and BSTR holders: every path drops exactly the references it took.
#include <gtest/gtest.h>

#include "base/com/BaseObject.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"

namespace {

constexpr IID IID_ICounted = MakeGuid("3B7D58A2-0D6C-4E7F-9A53-6F1D2C8B4E10");
constexpr IID IID_IOther = MakeGuid("8E2F0C41-5A7B-4D93-B1C6-2F4A9D7E3B58");

struct ICounted : IUnknown {};
struct IOther : IUnknown {};

// An object with two interfaces whose count the test reads.
class Counted final : public ICounted, public IOther, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // Counted has two IUnknown bases, so each entry casts to the interface it stands for; a
        // plain this would not say which base is meant.
        return AnswerQueryInterface(iid, out,
                                    {{IID_ICounted, static_cast<ICounted*>(this)},
                                     {IID_IOther, static_cast<IOther*>(this)}});
    }
    // This one override serves both interfaces, so references taken through either land on the
    // same count.
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
};

// A new object with one reference, and a second the test keeps so it can read the count.
ICounted* NewCounted(Counted*& object) {
    object = new Counted;
    object->AddRef();
    object->AddRef();
    return object;
}

}  // namespace

TEST(ComPtr, CopiesTakeAndDropTheirOwnReferences) {
    Counted* object = nullptr;
    ComPtr<ICounted> first;
    // Attach takes over one of the two references without adding its own, so the count stays 2.
    first.Attach(NewCounted(object));
    EXPECT_EQ(object->RefCount(), 2);
    {
        // The copy and the holder built from a raw pointer each add a reference: 2 + 1 + 1 = 4.
        ComPtr<ICounted> copy = first;
        ComPtr<ICounted> shared(first.Get());
        EXPECT_EQ(object->RefCount(), 4);
        // A move passes the reference on, emptying the source and leaving the count alone.
        ComPtr<ICounted> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(object->RefCount(), 4);
        // shared drops its old reference and takes a new one to the same object, so the count is 4
        // again and must not touch zero between.
        shared = moved;
        EXPECT_EQ(object->RefCount(), 4);
    }
    EXPECT_EQ(object->RefCount(), 2);
    first.Reset();
    EXPECT_EQ(object->RefCount(), 1);
    object->Release();
}

TEST(ComPtr, OutParametersAndQueriesBalance) {
    Counted* object = nullptr;
    ComPtr<ICounted> holder;
    *holder.Put() = NewCounted(object);
    {
        ComPtr<IOther> other;
        ASSERT_EQ(holder.As(IID_IOther, other), S_OK);
        EXPECT_EQ(object->RefCount(), 3);
        // other already holds a reference here. Emptying it gives 2 and the new query 3; without
        // the emptying the count would be 4.
        EXPECT_EQ(holder.As(IID_IUnknown, other), S_OK) << "the query empties the target first";
        EXPECT_EQ(object->RefCount(), 3);
        ComPtr<IOther> none;
        EXPECT_EQ(ComPtr<ICounted>().As(IID_IOther, none), E_POINTER);
    }
    ICounted* handedOut = nullptr;
    ASSERT_EQ(holder.CopyTo(&handedOut), S_OK);
    EXPECT_EQ(object->RefCount(), 3);
    EXPECT_EQ(holder.CopyTo(nullptr), E_POINTER);
    handedOut->Release();
    holder.Put();  // releases what it held before the callee fills it
    EXPECT_EQ(object->RefCount(), 1);
    // The count goes from 1 to 2 here, and Detach leaves it at 2 because the raw pointer now owns
    // that reference. The two releases below bring it to zero.
    ComPtr<ICounted> detaching(object);
    ICounted* detached = detaching.Detach();
    EXPECT_FALSE(detaching);
    EXPECT_EQ(object->RefCount(), 2);
    detached->Release();
    object->Release();
}

TEST(Bstr, HoldsFreesAndHandsOverText) {
    Bstr name(u"caption");
    EXPECT_EQ(name.View(), u"caption");
    BSTR* out = name.Put();
    EXPECT_EQ(*out, nullptr);
    *out = SysAllocString(u"title");
    EXPECT_EQ(name.Text(), u"title");
    Bstr moved = std::move(name);
    EXPECT_EQ(moved.View(), u"title");
    BSTR detached = moved.Detach();
    EXPECT_TRUE(moved.View().empty());
    Bstr attached;
    attached.Attach(detached);
    EXPECT_EQ(attached.View(), u"title");
    // The embedded zero must count as text: the length is 3, not 1.
    EXPECT_EQ(Bstr(std::u16string_view(u"a\0b", 3)).View().size(), 3u);
}
