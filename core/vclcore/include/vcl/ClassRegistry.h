// The registry of the classes form files name: RegisterClasses makes classes findable by their
// names (ASCII letters without case), GetClass and FindClass find them, and a component class
// creates its instances with an owner. The registry also knows which gadget classes are
// persistents, so the property index can reach a persistent (and the data it streams itself)
// through a property that holds a pointer to it; VclCore's own gadgets (TStrings, TCollection,
// TCollectionItem) are known from the start.
//
//   RegisterClasses({ClassOf<TButton>(), ClassOf<TPanel>()});
//   TComponent* button = FindClass(u"TButton"_s).Create(form);
#pragma once

#include <QObject>
#include <QString>
#include <initializer_list>
#include <type_traits>

#include "vcl/Component.h"
#include "vcl/Object.h"

struct TPersistentClass {
    // The class name without namespaces, as ClassName gives it.
    QString Name;
    const QMetaObject* MetaObject = nullptr;
    // The persistent at a gadget's address (null for QObject classes, which need no help).
    TPersistent* (*CastGadget)(void* gadget) = nullptr;
    // A new instance with the owner (null for classes that are no components).
    TComponent* (*Create)(TComponent* owner) = nullptr;
};

// The class name a metaobject declares, without namespaces.
QString MetaClassName(const QMetaObject* metaObject);

template <class T>
TPersistentClass ClassOf() {
    static_assert(std::is_base_of_v<TPersistent, T>, "only persistent classes are registered");
    TPersistentClass result;
    result.MetaObject = &T::staticMetaObject;
    result.Name = MetaClassName(result.MetaObject);
    if constexpr (!std::is_base_of_v<QObject, T>) {
        result.CastGadget = [](void* gadget) -> TPersistent* { return static_cast<T*>(gadget); };
    }
    if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>) {
        result.Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
    }
    return result;
}

// Registering a class again does nothing; another class under a name already registered raises
// EFilerError "A class named %s already exists".
void RegisterClass(const TPersistentClass& persistentClass);
void RegisterClasses(std::initializer_list<TPersistentClass> classes);
// The registered class of that name, or null.
const TPersistentClass* GetClass(const QString& name);
// The same; an unknown name raises EClassNotFound "Class %s not found".
const TPersistentClass& FindClass(const QString& name);

// The persistent at a gadget's address, found through the nearest class in its metaobject's
// chain that the registry knows as a persistent gadget; null when none is known.
TPersistent* GadgetPersistent(const QMetaObject* metaObject, void* gadget);
