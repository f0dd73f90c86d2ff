/*
 * Checks TCollection with a small item class whose number tells the items apart, so that a whole
 * collection can be compared as a vector of ints. The tests cover order and indexes, moving items
 * between collections, copying by Assign, and the Update notifications inside and outside a
 * BeginUpdate bracket. Items belong to their collection, so a test deletes one itself only to see
 * it leave or after detaching it.
 */
#include "vcl/Collection.h"

#include <gtest/gtest.h>

#include <vector>

#include "vcl/Exceptions.h"

namespace {

class TNumberItem : public TCollectionItem {
    Q_GADGET

public:
    using TCollectionItem::TCollectionItem;
    void Assign(const TPersistent* source) override {
        const auto* item = dynamic_cast<const TNumberItem*>(source);
        // A source of another class goes to the base class, which decides what to do with it.
        if (!item) return TCollectionItem::Assign(source);
        number = item->number;
    }
    // Changed(false) reports a change of this item alone, so Update receives the item and not
    // null.
    void Touch() { Changed(false); }

    int number = 0;
};

// Records what Update hears: the changed item, or null for the whole collection.
class TRecordingCollection : public TCollection {
public:
    TRecordingCollection() : TCollection(CollectionItemClass<TNumberItem>()) {}
    std::vector<TCollectionItem*> updates;

protected:
    void Update(TCollectionItem* item) override { updates.push_back(item); }
};

std::vector<int> Numbers(const TCollection& collection) {
    std::vector<int> numbers;
    for (std::int32_t index = 0; index < collection.Count(); ++index) {
        // The static cast holds only for collections created with TNumberItem as their item class.
        numbers.push_back(static_cast<TNumberItem*>(collection.Items(index))->number);
    }
    return numbers;
}

TNumberItem* AddNumber(TCollection& collection, int number) {
    auto* item = static_cast<TNumberItem*>(collection.Add());
    // Sets the plain field without calling Changed, so the only update AddNumber causes is the one
    // from Add.
    item->number = number;
    return item;
}

TEST(TCollection, AddsInsertsMovesAndDeletesItemsOfItsClass) {
    TCollection collection(CollectionItemClass<TNumberItem>());
    AddNumber(collection, 1);
    TNumberItem* two = AddNumber(collection, 2);
    static_cast<TNumberItem*>(collection.Insert(0))->number = 0;
    EXPECT_EQ(Numbers(collection), std::vector<int>({0, 1, 2}));
    EXPECT_EQ(two->Index(), 2);
    EXPECT_EQ(collection.FindItemID(two->ID()), two);
    // Moving the last item to the front shifts the others up by one: 0, 1, 2 becomes 2, 0, 1.
    // Delete(1) then takes out the 0.
    two->SetIndex(0);
    EXPECT_EQ(Numbers(collection), std::vector<int>({2, 0, 1}));
    collection.Delete(1);
    EXPECT_EQ(Numbers(collection), std::vector<int>({2, 1}));
    // Deleting an item directly also takes it out of its collection, leaving no dangling entry.
    delete two;
    EXPECT_EQ(Numbers(collection), std::vector<int>({1}));
    EXPECT_THROW(collection.Items(1), EListError);
    // One item is left, so 3 lies beyond even the end position.
    EXPECT_THROW(collection.Insert(3), EListError);
    EXPECT_EQ(collection.Count(), 1);
}

TEST(TCollection, ItemsLeaveOneCollectionForAnotherWithFreshIds) {
    TCollection first(CollectionItemClass<TNumberItem>());
    TCollection second(CollectionItemClass<TNumberItem>());
    AddNumber(second, 9);
    TNumberItem* moving = AddNumber(first, 5);
    moving->SetCollection(&second);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(Numbers(second), std::vector<int>({9, 5}));
    EXPECT_NE(moving->ID(), second.Items(0)->ID());
    // A null collection detaches the item: its index becomes -1, and the test now has to delete
    // it.
    moving->SetCollection(nullptr);
    EXPECT_EQ(moving->Index(), -1);
    delete moving;
    EXPECT_EQ(second.Count(), 1);
}

TEST(TCollection, AssignCopiesItemsAndKeepsTheSourceApart) {
    TCollection source(CollectionItemClass<TNumberItem>());
    AddNumber(source, 3);
    AddNumber(source, 4);
    TCollection copy(CollectionItemClass<TNumberItem>());
    AddNumber(copy, 99);
    copy.Assign(&source);
    EXPECT_EQ(Numbers(copy), std::vector<int>({3, 4}));
    EXPECT_NE(copy.Items(0), source.Items(0));
    // Assigning a collection to itself must not clear the items before they are copied.
    copy.Assign(&copy);
    EXPECT_EQ(Numbers(copy), std::vector<int>({3, 4}));
}

TEST(TCollection, UpdateHearsEachChangeOrOnceAfterAnUpdateBracket) {
    TRecordingCollection collection;
    TNumberItem* item = AddNumber(collection, 1);
    item->Touch();
    // Add reported the whole collection as null, and Touch reported the one item.
    ASSERT_EQ(collection.updates.size(), 2u);
    EXPECT_EQ(collection.updates[0], nullptr);
    EXPECT_EQ(collection.updates[1], item);

    collection.updates.clear();
    collection.BeginUpdate();
    AddNumber(collection, 2);
    item->Touch();
    // This frees item as well, so the pointer must not be used below.
    collection.Clear();
    EXPECT_TRUE(collection.updates.empty());
    collection.EndUpdate();
    // Three changes inside the bracket shrink to one null entry, sent by EndUpdate when the count
    // returns to 0.
    EXPECT_EQ(collection.updates, std::vector<TCollectionItem*>({nullptr}));
    EXPECT_EQ(collection.UpdateCount(), 0);
}

}  // namespace

#include "CollectionTest.moc"
