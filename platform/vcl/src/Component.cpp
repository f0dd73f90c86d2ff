/*
 * Keeps the tree of components by ownership, and the links by which components hear of each
 * other's end. An owner holds its components in a list and deletes them from its destructor, while
 * free notifications are kept on both sides, so either end can drop the link. Insertion and
 * removal pass through Notification, which derived classes override to let go of pointers to a
 * component that is leaving.
 */
#include "vcl/Component.h"

#include <algorithm>

#include "vcl/List.h"
#include "vcl/SysUtils.h"

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole subtree first, so that components still alive can tell that their owner is
    // going.
    Destroying();
    // Those linked to this component forget it and hear of its end.
    while (!m_freeNotifies.empty()) {
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        other->Unlink(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // By now the parts of derived classes are gone, so the owner's Notification can use this
    // pointer only as a TComponent.
    if (m_owner) m_owner->RemoveComponent(this);
}

TComponent* TComponent::Components(std::int32_t index) const {
    if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
    return m_components[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const QString& name) const {
    // Unnamed components have an empty name too, so an empty search would otherwise match the
    // first of them.
    if (name.isEmpty()) return nullptr;
    for (TComponent* component : m_components) {
        if (SameText(component->m_name, name)) return component;
    }
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    // A component has one owner at most; inserting it again under the same owner moves it to the
    // end.
    if (component->m_owner) component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    const auto found = std::find(m_components.begin(), m_components.end(), component);
    if (found == m_components.end()) return;
    Notification(component, opRemove);
    // The notification may have changed the list: look again.
    const auto still = std::find(m_components.begin(), m_components.end(), component);
    if (still != m_components.end()) m_components.erase(still);
    component->m_owner = nullptr;
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        // Taken out before the delete, so the component's destructor finds no owner to call back.
        // The loop reads the list afresh because destructors may change it.
        RemoveComponent(component);
        delete component;
    }
}

void TComponent::Destroying() {
    if (m_state & csDestroying) return;
    m_state |= csDestroying;
    for (TComponent* component : m_components) component->Destroying();
}

void TComponent::SetDesigning(bool value) {
    m_state = value ? (m_state | csDesigning) : (m_state & ~std::uint32_t{csDesigning});
    for (TComponent* component : m_components) component->SetDesigning(value);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) ==
        m_freeNotifies.end()) {
        m_freeNotifies.push_back(component);
        // Links the other way as well. The call back from there finds the entry just added, which
        // ends the recursion.
        component->FreeNotification(this);
    }
    m_state |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    Unlink(component);
    component->Unlink(this);
}

void TComponent::Unlink(TComponent* component) {
    m_freeNotifies.erase(std::remove(m_freeNotifies.begin(), m_freeNotifies.end(), component),
                         m_freeNotifies.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == opRemove) Unlink(component);
}
