/*
 * Checks three lists: one of handlers that keeps no duplicates, one of objects that may own and
 * free them, and one of number and object pairs that allows a number twice. Bad indexes are
 * checked by their message through MessageOf. Tracked and ListOwner write to the shared g_events,
 * so that notices and frees can be compared as one sequence; a test that reads it clears it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kqcontrols/IdentList.h"
#include "kqcontrols/KQEventList.h"
#include "kqcontrols/KQObjectList.h"
#include "vcl/Exceptions.h"
#include "vcltest/QtPrinters.h"

namespace {

struct Handlers {
    void First(TObject*) {}
    void Second(TObject*) {}
};

TMethod MethodOf(Handlers& object, void (Handlers::*member)(TObject*)) {
    return TNotifyEvent(&object, member).Method();
}

// Catches EListError alone; another exception escapes and fails the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EListError& error) {
        return error.what();
    }
    return "no error";
}

TEST(TKQEventList, KeepsEachHandlerOnce) {
    Handlers one, two;
    TKQEventList list;
    EXPECT_EQ(list.Add(MethodOf(one, &Handlers::First)), 0);
    EXPECT_EQ(list.Add(MethodOf(one, &Handlers::First)), 0);
    EXPECT_EQ(list.Add(MethodOf(two, &Handlers::First)), 1);
    EXPECT_EQ(list.Add(MethodOf(one, &Handlers::Second)), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Remove(MethodOf(two, &Handlers::Second)), -1);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Remove(MethodOf(two, &Handlers::First)), 1);
    // Removing index 1 moved the last handler from 2 to 1.
    TMethod item;
    list.GetItem(1, item);
    EXPECT_TRUE(item == MethodOf(one, &Handlers::Second));
    EXPECT_EQ(list.IndexOf(MethodOf(one, &Handlers::Second)), 1);
}

TEST(TKQEventList, RefusesIndexesAndCapacitiesOutsideTheList) {
    Handlers one;
    TKQEventList list;
    list.Add(MethodOf(one, &Handlers::First));
    TMethod item;
    EXPECT_EQ(MessageOf([&] { list.Delete(1); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf([&] { list.GetItem(1, item); }), "List index out of bounds (1)");
    EXPECT_EQ(MessageOf([&] { list.GetItem(-1, item); }), "List index out of bounds (-1)");
    EXPECT_FALSE(item.Assigned());
    // Capacity 0 would not hold the handler already in the list; the refused calls leave the
    // capacity at 4.
    EXPECT_EQ(MessageOf([&] { list.SetCapacity(0); }), "List capacity out of bounds (0)");
    EXPECT_EQ(MessageOf([&] { list.SetCapacity(134217728); }),
              "List capacity out of bounds (134217728)");
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Count(), 1);
}

std::vector<std::string> g_events;

class Tracked : public TObject {
public:
    explicit Tracked(std::string name) : m_name(std::move(name)) {}
    ~Tracked() override { g_events.push_back("free " + m_name); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

struct ListOwner {
    // Reads the name through the item, so the list must call this while the object still lives: "2
    // a" comes before "free a".
    void Changed(void* item, TListNotification action) {
        g_events.push_back(std::to_string(action) + " " + static_cast<Tracked*>(item)->Name());
    }
};

TEST(TKQObjectList, FreesOwnedObjectsOnDeleteAndClearButNotOnExtract) {
    g_events.clear();
    ListOwner owner;
    // Extract hands this object back, so the test deletes it, after the comparison, which must not
    // contain "free c".
    auto* kept = new Tracked("c");
    {
        TKQObjectList list(true);
        list.OnNotify = TMethodEvent<void(void*, TListNotification)>(&owner, &ListOwner::Changed);
        list.Add(new Tracked("a"));
        list.Add(new Tracked("b"));
        list.Add(kept);
        list.Add(new Tracked("d"));
        list.Delete(0);
        EXPECT_EQ(list.Extract(kept), kept);
        // Clear goes from the back: b and d are left, and d is reported and freed before b. The
        // object added afterwards, e, goes with the list at the end of the block.
        list.Clear();
        list.Add(new Tracked("e"));
    }
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"0 a", "0 b", "0 c", "0 d", "2 a", "free a", "1 c", "2 d",
                                        "free d", "2 b", "free b", "0 e", "2 e", "free e"}));
    delete kept;
}

TEST(TKQObjectList, LeavesObjectsAliveOnceItNoLongerOwnsThem) {
    g_events.clear();
    // These live on the stack, so a list that still owned them at Clear or at its own end would
    // delete what was never allocated with new.
    Tracked a("a"), b("b");
    TKQObjectList list(true);
    list.Add(&a);
    list.Add(&b);
    list.SetOwnsObjects(false);
    list.Clear();
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(list.Count(), 0);
}

TEST(TIdentList, FindsTheFirstPairOfAnIdent) {
    TObject first, second;
    TIdentList list;
    EXPECT_EQ(list.AddObject(7, &first), 0);
    EXPECT_EQ(list.AddObject(7, &second), 1);
    EXPECT_EQ(list.FindObject(7), &first);
    EXPECT_EQ(list.FindObject(8), nullptr);
    EXPECT_EQ(list.IndexOf(8), -1);
    EXPECT_EQ(list.Idents(1), 7);
    EXPECT_EQ(list.Objects(1), &second);
    EXPECT_EQ(MessageOf([&] { list.Objects(2); }), "List index out of bounds (2)");
    EXPECT_EQ(MessageOf([&] { list.Idents(-1); }), "List index out of bounds (-1)");
}

}  // namespace
