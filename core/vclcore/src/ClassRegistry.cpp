/*
 * Maps class names to their registered descriptions and turns untyped gadget pointers into
 * TPersistent. Registration fills a list searched by name and, for classes that carry a cast, a
 * map keyed by meta-object. The free functions all go through one registry, whose mutex guards
 * both containers.
 */
#include "vcl/ClassRegistry.h"

#include <QMetaObject>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "vcl/Collection.h"
#include "vcl/Filer.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

namespace {

class TClassRegistry {
public:
    // The three base gadgets get casts but no names: GetClass does not find them through this, yet
    // a class derived from one can be cast without being registered.
    TClassRegistry() {
        for (const TPersistentClass& gadget :
             {ClassOf<TStrings>(), ClassOf<TCollection>(), ClassOf<TCollectionItem>()}) {
            m_gadgetCasts.emplace(gadget.MetaObject, gadget.CastGadget);
        }
    }

    // Registering the same class again does nothing; another class whose name differs at most in
    // ASCII case raises EFilerError.
    void Register(const TPersistentClass& persistentClass) {
        const std::lock_guard lock(m_mutex);
        if (const TPersistentClass* known = FindLocked(persistentClass.Name)) {
            if (known->MetaObject == persistentClass.MetaObject) return;
            throw EFilerError(
                QStringLiteral("A class named %1 already exists").arg(persistentClass.Name));
        }
        m_classes.push_back(persistentClass);
        // Classes without a cast stay out, since CastGadget calls whatever it finds.
        if (persistentClass.CastGadget) {
            m_gadgetCasts.emplace(persistentClass.MetaObject, persistentClass.CastGadget);
        }
    }

    const TPersistentClass* Find(const QString& name) const {
        const std::lock_guard lock(m_mutex);
        return FindLocked(name);
    }

    // The nearest class up the ancestor chain that has a cast decides; null when none has.
    TPersistent* CastGadget(const QMetaObject* metaObject, void* gadget) const {
        const std::lock_guard lock(m_mutex);
        for (; metaObject; metaObject = metaObject->superClass()) {
            const auto found = m_gadgetCasts.find(metaObject);
            if (found != m_gadgetCasts.end()) return found->second(gadget);
        }
        return nullptr;
    }

private:
    // The caller holds m_mutex, which is not re-entrant, so Register must use this and not Find.
    const TPersistentClass* FindLocked(const QString& name) const {
        for (const TPersistentClass& persistentClass : m_classes) {
            if (SameText(persistentClass.Name, name)) return &persistentClass;
        }
        return nullptr;
    }

    mutable std::mutex m_mutex;
    // A deque keeps the entries where they are, so the pointers handed out stay valid.
    std::deque<TPersistentClass> m_classes;
    std::unordered_map<const QMetaObject*, TPersistent* (*)(void*)> m_gadgetCasts;
};

// Built on first use, so other files may register classes during their static initialisation.
TClassRegistry& Registry() {
    static TClassRegistry registry;
    return registry;
}

}  // namespace

// Drops any namespace: in "Ui::TPanel" the last "::" is at 2, so the text from 4 on, "TPanel",
// remains.
QString MetaClassName(const QMetaObject* metaObject) {
    const QString name = QString::fromLatin1(metaObject->className());
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

void RegisterClass(const TPersistentClass& persistentClass) {
    Registry().Register(persistentClass);
}

// Registers in order; if one raises, those before it stay registered.
void RegisterClasses(std::initializer_list<TPersistentClass> classes) {
    for (const TPersistentClass& persistentClass : classes) RegisterClass(persistentClass);
}

const TPersistentClass* GetClass(const QString& name) {
    return Registry().Find(name);
}

const TPersistentClass& FindClass(const QString& name) {
    const TPersistentClass* found = GetClass(name);
    if (!found) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
    return *found;
}

TPersistent* GadgetPersistent(const QMetaObject* metaObject, void* gadget) {
    return Registry().CastGadget(metaObject, gadget);
}
