/*
 * Builds the tree of components, where an owner destroys what it owns, and keeps fields of the
 * owner pointing at the components named after them. Beside the tree, components hold mutual
 * links, so that the end of one reaches the others through Notification. Insertion, removal and
 * renaming all pass through SetReference, which needs both the owner and the current name to find
 * the field.
 */
#include "vcl/Component.h"

#include <algorithm>

#include "vcl/ComponentReader.h"
#include "vcl/Fixups.h"
#include "vcl/GlobalLoading.h"
#include "vcl/List.h"
#include "vcl/PublishedFields.h"
#include "vcl/SysUtils.h"

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole subtree before anyone is notified, so the flag is already set when the calls
    // below arrive.
    Destroying();
    // Those linked to this component forget it and hear of its end.
    while (!m_freeNotifies.empty()) {
        // Both sides drop the link before the call, so neither list holds the other during
        // Notification, and the loop shrinks on each pass.
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        other->Unlink(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    // Null already when the owner's DestroyComponents started this, since that removes the
    // component first.
    if (m_owner) m_owner->RemoveComponent(this);
    ForgetGlobalLoaded(this);
    RemoveFixupsOf(this);
}

void TComponent::SetName(const QString& name) {
    if (m_name == name) return;
    if (!name.isEmpty() && !IsValidIdent(name)) {
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    }
    // The checks come before any change, so a refused name leaves the old name and field as they
    // were.
    if (m_owner) {
        m_owner->ValidateRename(this, m_name, name);
        const TFieldEntry* field = FindField(m_owner, name);
        if (field && !field->Fits(this)) {
            throw EComponentError(
                QStringLiteral("The field %1 cannot hold a %2").arg(name, ClassName()));
        }
    }
    // The field is looked up by m_name, so the old one is cleared before the name changes and the
    // new one set after.
    SetReference(false);
    m_name = name;
    SetReference(true);
}

void TComponent::ValidateRename(TComponent* component, const QString& currentName,
                                const QString& newName) const {
    // A spelling that SameText holds equal to the current name passes; otherwise the component
    // would find itself and be refused.
    if (component && !SameText(currentName, newName) && FindComponent(newName)) {
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
    }
}

void TComponent::SetReference(bool enable) {
    if (!m_owner || m_name.isEmpty()) return;
    const TFieldEntry* field = FindField(m_owner, m_name);
    if (field) field->Assign(m_owner, enable ? this : nullptr);
}

void TComponent::SetComponentStateFlags(std::uint32_t flags, bool set) {
    m_state = set ? (m_state | flags) : (m_state & ~flags);
}

void TComponent::SetSubComponent(bool value) {
    m_style = value ? (m_style | csSubComponent) : (m_style & ~std::uint32_t{csSubComponent});
}

TComponent* TComponent::Components(std::int32_t index) const {
    if (index < 0 || index >= ComponentCount()) RaiseListIndexError(index);
    return m_components[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const QString& name) const {
    // Without this, unnamed components would match an empty name.
    if (name.isEmpty()) return nullptr;
    for (TComponent* component : m_components) {
        if (SameText(component->m_name, name)) return component;
    }
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (component->m_owner == this) return;
    // Done before leaving the old owner, so a name clash leaves the component where it was.
    ValidateRename(component, QString(), component->m_name);
    if (component->m_owner) component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    component->SetReference(true);
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    const auto found = std::find(m_components.begin(), m_components.end(), component);
    if (found == m_components.end()) return;
    Notification(component, opRemove);
    // Needs m_owner to reach the field, so it must run before the owner is cleared.
    component->SetReference(false);
    // The notification may have changed the list: look again.
    const auto still = std::find(m_components.begin(), m_components.end(), component);
    if (still != m_components.end()) m_components.erase(still);
    component->m_owner = nullptr;
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        TComponent* component = m_components.back();
        // Removed before the delete, so the owner's Notification still gets a whole component and
        // the destructor has no owner to call back.
        RemoveComponent(component);
        delete component;
    }
}

void TComponent::Destroying() {
    // Ends the repeat walk when an owned component's destructor calls this again.
    if (m_state & csDestroying) return;
    m_state |= csDestroying;
    for (TComponent* component : m_components) component->Destroying();
}

void TComponent::ReadState(TComponentReader& reader) {
    reader.ReadData(this);
}

void TComponent::SetDesigning(bool value) {
    m_state = value ? (m_state | csDesigning) : (m_state & ~std::uint32_t{csDesigning});
    for (TComponent* component : m_components) component->SetDesigning(value);
}

void TComponent::FreeNotification(TComponent* component) {
    if (!component || component == this) return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) ==
        m_freeNotifies.end()) {
        // Added before the call back: the other side then calls here once more, finds itself
        // listed and stops the recursion.
        m_freeNotifies.push_back(component);
        component->FreeNotification(this);
    }
    m_state |= csFreeNotification;
}

// Both lists lose the link, but csFreeNotification stays set. The component must not be null.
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
