/*
 * Keeps one shared set of field tables by form class: registrations fill it as they are
 * constructed, and a lookup starts from the owner's meta-object.
 */
#include "vcl/PublishedFields.h"

#include <QObject>

#include "ClassTables.h"
#include "vcl/SysUtils.h"

namespace {

TClassTables<TFieldEntry>& Tables() {
    // Built on first use, so registrations run during static initialisation find it ready.
    static TClassTables<TFieldEntry> tables;
    return tables;
}

}  // namespace

TFieldTableRegistration::TFieldTableRegistration(const QMetaObject* formClass,
                                                 std::deque<TFieldEntry> fields) {
    Tables().Register(formClass, std::move(fields));
}

const TFieldEntry* FindField(TComponent* owner, const QString& name) {
    const auto* object = dynamic_cast<QObject*>(owner);
    if (!object || name.isEmpty()) return nullptr;
    return Tables().Find(object->metaObject(), [&name](const TFieldEntry& entry) {
        return SameText(QString::fromLatin1(entry.Name), name);
    });
}
