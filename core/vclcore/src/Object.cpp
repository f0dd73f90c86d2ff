/*
 * Supplies run-time class names and the fallback for assignment between persistent objects. Assign
 * asks the source to copy itself into the destination through AssignTo; the base AssignTo hands
 * back to the destination, which raises the error naming both classes.
 */
#include "vcl/Object.h"

#include <cxxabi.h>
#include <QObject>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "vcl/Exceptions.h"

namespace {

QString DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // The raw name is used when demangling fails. The text is then cut after its last "::", so
    // "vcl::TList" gives "TList".
    QString text = QString::fromUtf8(status == 0 && name ? name.get() : type.name());
    const qsizetype scope = text.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? text : text.mid(scope + 2);
}

}  // namespace

QString TObject::ClassName() const {
    return DemangledName(typeid(*this));
}

void TPersistent::Assign(const TPersistent* source) {
    if (!source) RaiseAssignError(nullptr);
    source->AssignTo(this);
}

TPublishedObject TPersistent::Published() {
    QObject* object = dynamic_cast<QObject*>(this);
    if (!object) return {};
    return {object->metaObject(), object, true, this};
}

void TPersistent::DefineProperties(TFiler*) {}

void TPersistent::AssignTo(TPersistent* destination) const {
    destination->RaiseAssignError(this);
}

void TPersistent::RaiseAssignError(const TPersistent* source) const {
    const QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}
