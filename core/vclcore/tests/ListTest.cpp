/*
 * Checks the pointer list TList with its notifications, range errors and growth, then the two
 * classes TObjList and TQueue. RecordingList logs each notification as text, and Tracked notes its
 * own destruction, so order and ownership can be compared as lists of strings. The plain lists
 * hold addresses of the three file-level strings and never free them.
 */
#include "vcl/List.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Exceptions.h"

namespace {

// Records every notification as "action:item".
class RecordingList : public TList {
public:
    // Clears while this class's Notify is still in force; in the base destructor the call would no
    // longer reach it.
    ~RecordingList() override { Clear(); }
    std::vector<std::string> log;

protected:
    void Notify(void* item, TListNotification action) override {
        // Every item except null must be a std::string, as the cast relies on it.
        log.push_back(std::to_string(action) + ":" + *static_cast<std::string*>(item));
    }
};

std::string a = "a", b = "b", c = "c";

TEST(TList, NotifiesAddedExtractedAndDeletedAfterTheChange) {
    RecordingList list;
    list.Add(&a);
    list.Add(&b);
    list.Insert(0, &c);
    // A null item is stored without a notification, so Notify never dereferences it and the log
    // has no entry for it.
    list.Add(nullptr);
    EXPECT_EQ(list.Extract(&b), &b);
    list.Delete(0);
    EXPECT_EQ(list.Remove(&b), -1);
    list.Clear();
    // 0 is added, 1 extracted and 2 deleted. The list was c, a, b, null: Extract takes b,
    // Delete(0) takes c, the failed Remove logs nothing, and Clear reports the a that is left.
    EXPECT_EQ(list.log, (std::vector<std::string>{"0:a", "0:b", "0:c", "1:b", "2:c", "2:a"}));
    EXPECT_EQ(list.Count(), 0);
}

TEST(TList, RaisesTheIndexErrorAndStaysAsItWas) {
    TList list;
    list.Add(&a);
    const std::pair<int, const char*> cases[] = {{-1, "List index out of bounds (-1)"},
                                                 {1, "List index out of bounds (1)"}};
    for (const auto& [index, message] : cases) {
        try {
            list.Get(index);
            ADD_FAILURE() << "no error for " << index;
        } catch (const EListError& error) {
            EXPECT_STREQ(error.what(), message);
        }
        EXPECT_THROW(list.Delete(index), EListError);
    }
    // With one item, 1 would be the last valid place to insert, as it appends.
    EXPECT_THROW(list.Insert(2, &b), EListError);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.First(), &a);
}

TEST(TList, GrowsByFourSixteenThenAQuarter) {
    TList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        list.Add(nullptr);
        // Notes a capacity only when it differs from the last one noted.
        if (capacities.empty() || capacities.back() != list.Capacity()) {
            capacities.push_back(list.Capacity());
        }
    }
    // The steps are 4 up to 12, then 16 up to 76, then a quarter rounded down: 76 + 19 is 95, and
    // 95 + 23 is 118.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    try {
        // 99 is below the 100 items held, so it is refused instead of dropping one.
        list.SetCapacity(list.Count() - 1);
        ADD_FAILURE();
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "List capacity out of bounds (99)");
    }
    EXPECT_THROW(list.SetCapacity(kMaxListSize + 1), EListError);
}

TEST(TList, MovesAndExchanges) {
    TList list;
    for (std::string* item : {&a, &b, &c}) list.Add(item);
    // Takes the item out and puts it in at its new index: a, b, c becomes b, c, a. The exchange
    // then gives c, b, a.
    list.Move(0, 2);
    EXPECT_EQ(list.Get(2), &a);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Get(0), &c);
    EXPECT_EQ(list.Get(1), &b);
}

// Notes its name in `freed` when it is freed.
class Tracked : public TObject {
public:
    Tracked(std::string name, std::vector<std::string>& freed)
        : m_name(std::move(name)), m_freed(freed) {}
    ~Tracked() override { m_freed.push_back(m_name); }

private:
    std::string m_name;
    // A reference, so the vector must outlive every Tracked that reports to it.
    std::vector<std::string>& m_freed;
};

TEST(TObjList, AnOwningListFreesWhatLeavesItExceptByExtract) {
    std::vector<std::string> freed;
    auto* kept = new Tracked("extracted", freed);
    {
        TObjList<Tracked> list;
        for (const char* name : {"deleted", "removed", "replaced", "left"})
            list.Add(new Tracked(name, freed));
        list.Add(kept);
        list.Delete(0);
        // Returns the index the item had, 0, and frees it; the argument is dangling afterwards.
        EXPECT_EQ(list.Remove(list[0]), 0);
        // Storing over an item frees the old one, so "replaced" goes and "put" takes its place
        // before "left".
        list.Put(0, new Tracked("put", freed));
        EXPECT_EQ(list.Extract(kept), kept);
        EXPECT_EQ(list.Count(), 2);
        EXPECT_EQ(list.IndexOf(kept), -1);
        EXPECT_EQ(freed, (std::vector<std::string>{"deleted", "removed", "replaced"}));
    }
    // The destructor frees the rest from the end: "left" at index 1, then "put" at index 0.
    EXPECT_EQ(freed, (std::vector<std::string>{"deleted", "removed", "replaced", "left", "put"}));
    {
        // A list created with false does not own its items: neither Clear nor its destructor frees
        // kept, which the test deletes itself.
        TObjList<Tracked> borrowed(false);
        borrowed.Add(kept);
        borrowed.Clear();
        borrowed.Add(kept);
    }
    EXPECT_EQ(freed.size(), 5u);
    delete kept;
}

TEST(TQueue, PushesAtTheFrontAndPopsTheOldest) {
    TQueue queue;
    for (std::string* item : {&a, &b, &c}) queue.Push(item);
    // Push inserts at index 0, so the newest item is first and the oldest, which Peek and Pop
    // take, is last.
    EXPECT_EQ(queue.List().Get(0), &c);
    EXPECT_EQ(queue.Peek(), &a);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), &c);
    try {
        queue.Pop();
        ADD_FAILURE();
    } catch (const EListError& error) {
        // Pop asks for index Count - 1, which is -1 on an empty queue, and the list's range check
        // raises the error.
        EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
    }
}

}  // namespace
