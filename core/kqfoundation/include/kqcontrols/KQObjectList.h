// TKQObjectList: a list of objects that frees those it deletes while OwnsObjects is set and
// reports every change to its owner first. Delete, Remove and Clear delete (and so free owned
// objects); Extract takes an object out without freeing it; destroying the list clears it.
// OnNotify sees each change before an object is freed.
#pragma once

#include <cstdint>

#include "vcl/List.h"
#include "vcl/Method.h"

class TKQObjectList : public TList {
public:
    explicit TKQObjectList(bool ownsObjects) : m_ownsObjects(ownsObjects) {}
    ~TKQObjectList() override;

    std::int32_t Add(TObject* object) { return TList::Add(object); }
    TObject* Items(std::int32_t index) const { return static_cast<TObject*>(Get(index)); }

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool ownsObjects) { m_ownsObjects = ownsObjects; }

    // (item, action): 0 added, 1 extracted, 2 deleted.
    TMethodEvent<void(void*, TListNotification)> OnNotify;

protected:
    void Notify(void* item, TListNotification action) override;

private:
    bool m_ownsObjects;
};
