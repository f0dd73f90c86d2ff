// TList, the VCL's list of untyped pointers, TObjList<T>, a typed list of objects that may own
// them, and TQueue, the first-in first-out queue over a TList.
// Every change that puts a non-null item in or takes one out is reported to the virtual Notify,
// after the list has changed: added, extracted (taken out without being deleted) or deleted
// (removed by Delete, Remove, Clear or a smaller count), which is how owning lists free what
// they hold. An index outside the list raises EListError with "List index out of bounds (%d)".
#pragma once

#include <cstdint>
#include <deque>
#include <type_traits>

#include "vcl/Object.h"

enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

// The largest capacity a list accepts ("List capacity out of bounds (%d)" above it).
inline constexpr std::int32_t kMaxListSize = 0x7FFFFFF;

// How much a full list grows: 4 while the capacity is 8 or less, 16 up to 64, a quarter above.
std::int32_t ListGrowthDelta(std::int32_t capacity);

[[noreturn]] void RaiseListIndexError(std::int32_t index);
[[noreturn]] void RaiseListCapacityError(std::int32_t capacity);

class TList : public TObject {
public:
    TList() = default;
    // Clears the list; TList's own Notify runs then, not a descendant's: a descendant that
    // frees its items clears itself in its own destructor.
    ~TList() override;

    std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t Capacity() const { return m_capacity; }
    void SetCapacity(std::int32_t capacity);
    // A larger count appends null items, a smaller one deletes from the end.
    void SetCount(std::int32_t count);

    void* Get(std::int32_t index) const;
    void Put(std::int32_t index, void* item);
    void* First() const { return Get(0); }
    void* Last() const { return Get(Count() - 1); }

    std::int32_t Add(void* item);
    void Insert(std::int32_t index, void* item);
    void Delete(std::int32_t index);
    // Deletes the first occurrence; its former index, or -1.
    std::int32_t Remove(void* item);
    // Takes the first occurrence out without deleting it; the item, or null when absent.
    void* Extract(void* item);
    std::int32_t IndexOf(void* item) const;
    void Exchange(std::int32_t index1, std::int32_t index2);
    void Move(std::int32_t currentIndex, std::int32_t newIndex);
    virtual void Clear();

protected:
    virtual void Notify(void* item, TListNotification action);

private:
    void CheckIndex(std::int32_t index) const {
        if (index < 0 || index >= Count()) RaiseListIndexError(index);
    }
    void Grow();

    // A deque, so inserting at the front (as TQueue does for every push) takes constant time.
    std::deque<void*> m_items;
    std::int32_t m_capacity = 0;
};

// A list of objects of class T. A list made owning frees each object deleted from it (Delete,
// Remove, Clear, a smaller count, Put over it) and those it holds when it is freed; Extract hands
// an object out without freeing it. A list that does not own its objects never frees them.
template <class T>
class TObjList : public TList {
    static_assert(std::is_base_of_v<TObject, T>, "TObjList holds TObject descendants");

public:
    explicit TObjList(bool ownsObjects = true) : m_ownsObjects(ownsObjects) {}
    ~TObjList() override { Clear(); }

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool value) { m_ownsObjects = value; }

    T* Get(std::int32_t index) const { return static_cast<T*>(TList::Get(index)); }
    T* operator[](std::int32_t index) const { return Get(index); }
    void Put(std::int32_t index, T* item) { TList::Put(index, item); }
    T* First() const { return Get(0); }
    T* Last() const { return Get(Count() - 1); }
    std::int32_t Add(T* item) { return TList::Add(item); }
    void Insert(std::int32_t index, T* item) { TList::Insert(index, item); }
    std::int32_t Remove(T* item) { return TList::Remove(item); }
    T* Extract(T* item) { return static_cast<T*>(TList::Extract(item)); }
    std::int32_t IndexOf(const T* item) const { return TList::IndexOf(const_cast<T*>(item)); }

protected:
    void Notify(void* item, TListNotification action) override {
        if (m_ownsObjects && action == lnDeleted) delete static_cast<T*>(item);
    }

private:
    bool m_ownsObjects;
};

// A first-in first-out queue: Push inserts at index 0 of its list, Pop and Peek take the last
// item, so the list shows the newest item first. Pop and Peek of an empty queue raise the list
// error with -1.
class TQueue : public TObject {
public:
    std::int32_t Count() const { return m_list.Count(); }
    bool AtLeast(std::int32_t count) const { return m_list.Count() >= count; }
    void* Push(void* item) {
        m_list.Insert(0, item);
        return item;
    }
    void* Pop() {
        void* item = Peek();
        m_list.Delete(m_list.Count() - 1);
        return item;
    }
    void* Peek() const { return m_list.Get(m_list.Count() - 1); }
    // The underlying list, newest item at index 0.
    TList& List() { return m_list; }
    const TList& List() const { return m_list; }

private:
    TList m_list;
};
