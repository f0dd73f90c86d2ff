// TComponent: the VCL's owned, named object. It is a mixin, not a QObject, so a control can be a
// QWidget and a TComponent at once (Qt allows one QObject base); ownership here (the owner frees
// what it owns) is separate from the QWidget parent that decides where a control shows.
//
// An owner keeps its components in order, finds them by name comparing ASCII letters without
// case, and destroys them, last first, when it is destroyed, each taken out of the list before it
// is deleted. FreeNotification links two components so each hears (Notification with opRemove)
// when the other is destroyed; an owner hears opInsert and opRemove for its own components.
//
// C++ destroys a descendant's part before TComponent's destructor runs, so an owner's own
// Notification override no longer hears the removals its base destructor makes; a descendant
// that must hear them calls Destroying() and DestroyComponents() in its own destructor.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "vcl/Object.h"

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : std::uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csFreeNotification = 1u << 7,
};

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return m_owner; }
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    std::intptr_t Tag() const { return m_tag; }
    void SetTag(std::intptr_t tag) { m_tag = tag; }
    std::uint32_t ComponentState() const { return m_state; }

    std::int32_t ComponentCount() const { return static_cast<std::int32_t>(m_components.size()); }
    // The owned component at the index; raises the list error outside 0..ComponentCount-1.
    TComponent* Components(std::int32_t index) const;
    // The owned component of that name (ASCII letters without case), or null; an empty name
    // finds nothing.
    TComponent* FindComponent(const QString& name) const;

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // Deletes every owned component, the last first, each removed from the list beforehand.
    void DestroyComponents();
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Marks loading from a form file (csLoading) and its end (Loaded).
    void BeginLoading() { m_state |= csLoading; }
    virtual void Loaded() { m_state &= ~std::uint32_t{csLoading}; }

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    // Marks this component and the ones it owns as being designed (csDesigning) or not.
    void SetDesigning(bool value);

private:
    void Unlink(TComponent* component);

    TComponent* m_owner = nullptr;
    QString m_name;
    std::intptr_t m_tag = 0;
    std::uint32_t m_state = 0;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
};
