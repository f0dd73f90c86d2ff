/*
 * Keeps a process-wide list of component references whose target lives in another root, and writes
 * them once that root is loaded. ResolveFixup first looks inside the fixup's own root; a dotted
 * name that fails there is split and parked in the shared list. GlobalFixupReferences later takes
 * parked entries out one at a time and writes the component into the waiting property. The removal
 * functions drop entries so that the list does not keep pointers to components that are going
 * away.
 */
#include "vcl/Fixups.h"

#include <QObject>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <vector>

#include "vcl/Component.h"
#include "vcl/GlobalLoading.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

namespace {

// Each change to the vector refreshes the counter before the lock is released. Predicates run with
// the lock held, and std::mutex is not recursive, so a predicate must not call back into this
// object.
class TGlobalFixups {
public:
    void Add(TPropFixup fixup) {
        const std::lock_guard lock(m_mutex);
        m_fixups.push_back(std::move(fixup));
        m_count = static_cast<int>(m_fixups.size());
    }

    template <class Predicate>
    void RemoveIf(Predicate predicate) {
        if (m_count == 0) return;
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_fixups, predicate);
        m_count = static_cast<int>(m_fixups.size());
    }

    // Takes out the first fixup the predicate picks; false when there is none.
    template <class Predicate>
    bool TakeFirst(Predicate predicate, TPropFixup& taken) {
        if (m_count == 0) return false;
        const std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_fixups.begin(), m_fixups.end(), predicate);
        if (found == m_fixups.end()) return false;
        taken = std::move(*found);
        m_fixups.erase(found);
        m_count = static_cast<int>(m_fixups.size());
        return true;
    }

    int Count() const { return m_count; }

private:
    std::mutex m_mutex;
    std::vector<TPropFixup> m_fixups;
    // Read without the lock by the destructors of every component: most runs have no fixups.
    std::atomic<int> m_count{0};
};

TGlobalFixups& GlobalFixups() {
    // Never destroyed: components destroyed at exit still look at it.
    static auto* fixups = new TGlobalFixups;
    return *fixups;
}

// The next segment of a name path from `position`, which moves past it and its separator.
QStringView NextSegment(QStringView path, qsizetype& position) {
    // Splits at a dot, at "->" or at a lone dash. For "A->B.C" the calls return A, B and C while
    // the position goes 0, 3, 5, 6.
    const qsizetype start = position;
    while (position < path.size() && path[position] != u'.' && path[position] != u'-') ++position;
    const QStringView segment = path.mid(start, position - start);
    if (path.mid(position).startsWith(u"->")) {
        position += 2;
    } else if (position < path.size()) {
        ++position;
    }
    return segment;
}

bool SameTarget(const TPropFixup& a, const TPropFixup& b) {
    return a.Instance.Instance == b.Instance.Instance && a.Property == b.Property;
}

}  // namespace

TComponent* FindNestedComponent(TComponent* root, const QString& namePath) {
    // A trailing separator has to be refused here: NextSegment steps past it, so "A." would
    // otherwise end the loop having reached A.
    if (!root || namePath.isEmpty() || namePath.endsWith(u'.') || namePath.endsWith(u"->")) {
        return nullptr;
    }
    TComponent* reached = root;
    qsizetype position = 0;
    while (position < namePath.size()) {
        const QString segment = NextSegment(namePath, position).toString();
        if (segment.isEmpty()) return nullptr;
        TComponent* next = reached->FindComponent(segment);
        // "Owner" stays at the component already reached rather than stepping up, and a child
        // really named Owner is found first.
        if (!next && SameText(segment, QStringLiteral("Owner"))) next = reached;
        if (!next) return nullptr;
        reached = next;
    }
    return reached;
}

void SetComponentProperty(const TPublishedObject& instance, const TPropInfo& property,
                          TComponent* component) {
    const QMetaType type = property.Type();
    QObject* object = nullptr;
    // A null component skips the type checks and writes a null pointer, which clears the property.
    if (component) {
        object = dynamic_cast<QObject*>(component);
        const QMetaObject* held = type.metaObject();
        if (!object || !(type.flags() & QMetaType::PointerToQObject) || !held ||
            !object->metaObject()->inherits(held)) {
            throw EPropertyError(QStringLiteral("Invalid property value"));
        }
    }
    // moc places QObject first in every class it knows, so the object's address is the address
    // of the property's class too.
    property.Write(instance, QVariant(type, &object));
}

void ResolveFixup(const TPropFixup& fixup) {
    TComponent* component = FindNestedComponent(fixup.Root, fixup.Name);
    // Runs whether or not the name was found, so a newer reference to the same property of the
    // same object replaces one still waiting.
    GlobalFixups().RemoveIf(
        [&fixup](const TPropFixup& waiting) { return SameTarget(waiting, fixup); });
    const qsizetype dot = fixup.Name.indexOf(u'.');
    // Text is needed on both sides of the dot: "Form2.Table1" has its dot at 5 and waits for root
    // "Form2" with the name "Table1". Other unresolved names fall through and write null.
    if (!component && dot > 0 && dot < fixup.Name.size() - 1) {
        TPropFixup waiting = fixup;
        waiting.RootName = fixup.Name.left(dot);
        waiting.Name = fixup.Name.mid(dot + 1);
        GlobalFixups().Add(std::move(waiting));
        return;
    }
    SetComponentProperty(fixup.Instance, *fixup.Property, component);
}

void GlobalFixupReferences() {
    // The root of the fixup taken: the search stops at the first fixup whose root is loaded.
    TComponent* root = nullptr;
    const auto rootLoaded = [&root](const TPropFixup& fixup) {
        root = FindGlobalComponent(fixup.RootName);
        return root && !(root->ComponentState() & csLoading);
    };
    TPropFixup fixup;
    // The entry leaves the list before the write, and the lock is free by then, so a property
    // setter may add or remove fixups. A name not found in its loaded root writes null and is not
    // tried again.
    while (GlobalFixups().TakeFirst(rootLoaded, fixup)) {
        SetComponentProperty(fixup.Instance, *fixup.Property,
                             FindNestedComponent(root, fixup.Name));
    }
}

void RemoveFixupReferences(TComponent* root, const QString& rootName) {
    // A null root and an empty name each match everything, so passing both empties the list.
    GlobalFixups().RemoveIf([root, &rootName](const TPropFixup& fixup) {
        return (!root || fixup.Root == root) &&
               (rootName.isEmpty() || SameText(fixup.RootName, rootName));
    });
}

void RemoveFixupsOf(TComponent* component) {
    GlobalFixups().RemoveIf([component](const TPropFixup& fixup) {
        return fixup.InstanceComponent == component || fixup.Root == component;
    });
}

int GlobalFixupCount() {
    return GlobalFixups().Count();
}
