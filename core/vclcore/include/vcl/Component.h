// TComponent: the VCL's owned, named object. It is a mixin, not a QObject, so a control can be a
// QWidget and a TComponent at once (Qt allows one QObject base); ownership here (the owner frees
// what it owns) is separate from the QWidget parent that decides where a control shows.
//
// An owner keeps its components in order, finds them by name comparing ASCII letters without
// case, and destroys them, last first, when it is destroyed, each taken out of the list before it
// is deleted. FreeNotification links two components so each hears (Notification with opRemove)
// when the other is destroyed; an owner hears opInsert and opRemove for its own components.
//
// Names are identifiers (a letter or "_", then letters, digits or "_"), unique among the
// components of one owner; a name that breaks either rule raises EComponentError and changes
// nothing. An owner whose class publishes fields (vcl/PublishedFields.h) has the field named
// like a component point at it while the component is its own under that name.
//
// Form files build components through ReadState: a reader (vcl/ComponentReader.h) hands each
// component its parent and reads its data into it; controls take their parent there.
//
// C++ destroys a descendant's part before TComponent's destructor runs, so an owner's own
// Notification override no longer hears the removals its base destructor makes; a descendant
// that must hear them calls Destroying() and DestroyComponents() in its own destructor.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcl/Object.h"

VCL_EXCEPTION_CLASS(EComponentError, Exception);

class TComponentReader;

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : std::uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csFreeNotification = 1u << 7,
    // A frame placed inside another form's file: its own children are read with it as the root.
    csInline = 1u << 9,
};

// What a component class is (fixed by the class).
enum TComponentStyleFlag : std::uint32_t {
    // A component another component makes and owns for a property of its own: read with its
    // owner, and reached through that read-only property.
    csSubComponent = 1u << 2,
};

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return m_owner; }
    const QString& Name() const { return m_name; }
    // Raises EComponentError "'%s' is not a valid component name" for a name that is no
    // identifier (empty is allowed) and "A component named %s already exists" for a name another
    // component of the owner has (ASCII letters without case); the owner's published field of the
    // old name is cleared and the one of the new name set.
    virtual void SetName(const QString& name);
    std::intptr_t Tag() const { return m_tag; }
    void SetTag(std::intptr_t tag) { m_tag = tag; }
    std::uint32_t ComponentState() const { return m_state; }
    // Sets or clears state flags; for readers, which mark what they build loading and reading.
    void SetComponentStateFlags(std::uint32_t flags, bool set);
    std::uint32_t ComponentStyle() const { return m_style; }
    void SetSubComponent(bool value);

    std::int32_t ComponentCount() const { return static_cast<std::int32_t>(m_components.size()); }
    // The owned component at the index; raises the list error outside 0..ComponentCount-1.
    TComponent* Components(std::int32_t index) const;
    // The owned component of that name (ASCII letters without case), or null; an empty name
    // finds nothing.
    TComponent* FindComponent(const QString& name) const;

    // Takes the component in (out of its former owner); raises the duplicate-name error when
    // another owned component has its name.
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

    // The component's own step of being read: reads its data through the reader. Descendants
    // do their work around it (controls take the reader's parent first).
    virtual void ReadState(TComponentReader& reader);
    // Where the components read inside this one are placed (this one) and who owns them (null:
    // the root being read).
    virtual TComponent* GetChildParent() { return this; }
    virtual TComponent* GetChildOwner() { return nullptr; }
    // The component this one is placed in, as readers set it (controls: their parent).
    virtual void SetParentComponent(TComponent*) {}
    virtual TComponent* GetParentComponent() const { return nullptr; }

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    // Raises the duplicate-name error when `component` would take, among this one's components,
    // a name another of them has.
    virtual void ValidateRename(TComponent* component, const QString& currentName,
                                const QString& newName) const;
    // Marks this component and the ones it owns as being designed (csDesigning) or not.
    void SetDesigning(bool value);

private:
    void Unlink(TComponent* component);
    // Points the owner's published field of this component's name at it (or clears it).
    void SetReference(bool enable);

    TComponent* m_owner = nullptr;
    QString m_name;
    std::intptr_t m_tag = 0;
    std::uint32_t m_state = 0;
    std::uint32_t m_style = 0;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
};
