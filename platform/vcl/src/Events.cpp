/*
 * Maps handler names to the methods of form classes and back. Registrations fill one shared table
 * per class, keyed by its meta-object, and a search walks from the form's class up through its
 * ancestors, so a derived class's entry wins over an inherited one. FindHandler searches by name,
 * HandlerName by the method an event holds.
 */
#include "vcl/Events.h"

#include <mutex>
#include <unordered_map>

#include "vcl/SysUtils.h"

namespace {

class THandlerTables {
public:
    void Register(const QMetaObject* formClass, std::deque<THandlerEntry> handlers) {
        const std::lock_guard lock(m_mutex);
        auto& table = m_tables[formClass];
        for (THandlerEntry& entry : handlers) table.push_back(entry);
    }

    // Searches the class, then its ancestors.
    template <class Match>
    const THandlerEntry* Find(const QMetaObject* formClass, Match match) const {
        // The match runs under this lock, which is not recursive, so neither a match nor the Bind
        // it calls may register or look up handlers.
        const std::lock_guard lock(m_mutex);
        for (; formClass; formClass = formClass->superClass()) {
            const auto table = m_tables.find(formClass);
            if (table == m_tables.end()) continue;
            for (const THandlerEntry& entry : table->second) {
                if (match(entry)) return &entry;
            }
        }
        return nullptr;
    }

private:
    mutable std::mutex m_mutex;
    // Deques, so entries stay where they are when a class registers more.
    std::unordered_map<const QMetaObject*, std::deque<THandlerEntry>> m_tables;
};

THandlerTables& Tables() {
    // Built on first use, so a registration made during static initialisation finds it ready
    // whichever source file starts first.
    static THandlerTables tables;
    return tables;
}

}  // namespace

THandlerTableRegistration::THandlerTableRegistration(const QMetaObject* formClass,
                                                     std::deque<THandlerEntry> handlers) {
    Tables().Register(formClass, std::move(handlers));
}

const THandlerEntry* FindHandler(const QMetaObject* formClass, const QString& name) {
    return Tables().Find(formClass, [&name](const THandlerEntry& entry) {
        return SameText(QString::fromLatin1(entry.Name), name);
    });
}

QString HandlerName(QObject* root, const TMethod& event) {
    if (!root || !event.Assigned()) return {};
    const THandlerEntry* found = Tables().Find(root->metaObject(), [&](const THandlerEntry& entry) {
        // Entries hold no object, so each is bound to the root before it can equal the event's
        // method.
        return EventMethod(entry.Bind(root)) == event;
    });
    return found ? QString::fromLatin1(found->Name) : QString();
}

bool IsEventType(QMetaType type) {
    return type.isValid() && QByteArrayView(type.name()).startsWith("TMethodEvent<");
}

const TMethod& EventMethod(const QVariant& event) {
    // Every TMethodEvent is standard layout with one TMethod, so the value's address is the
    // method's.
    return *static_cast<const TMethod*>(event.constData());
}
