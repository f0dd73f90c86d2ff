/*
 * Looks up event handlers per form class in both directions: from a name to its entry, and from an
 * assigned method back to its name. Registration objects fill the table, which is built on first
 * use.
 */
#include "vcl/Events.h"

#include "ClassTables.h"
#include "vcl/SysUtils.h"

namespace {

TClassTables<THandlerEntry>& Tables() {
    static TClassTables<THandlerEntry> tables;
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
        // An entry is bound to this root before comparing, so a method assigned from another
        // object does not match.
        return EventMethod(entry.Bind(root)) == event;
    });
    return found ? QString::fromLatin1(found->Name) : QString();
}

bool IsEventType(QMetaType type) {
    return type.isValid() && QByteArrayView(type.name()).startsWith("TMethodEvent<");
}

// The variant must hold a type that IsEventType accepts, and the reference lasts only as long as
// its value.
const TMethod& EventMethod(const QVariant& event) {
    // Every TMethodEvent is standard layout with one TMethod, so the value's address is the
    // method's.
    return *static_cast<const TMethod*>(event.constData());
}
