// Property fixups: a form-file reader meets properties that hold components by name
// (PopupMenu="pmMain") before every named component exists, so it records a fixup and resolves
// it once the data of the outermost object are read. A name is looked up inside the root being
// read, segment by segment ("pnlTop.btnOk", "Owner->pmMain"); a name of another root
// ("frmOther.pmShared") that is not loaded yet waits in the global fixup list until that root
// is loaded (GlobalFixupReferences, which finds roots through FindGlobalComponent).
//
// A component the property cannot hold (a button for a pop-up menu) is refused with
// EPropertyError "Invalid property value"; the property keeps its value. A component destroyed
// while global fixups still name it as the object that waits or as its root takes those fixups
// with it, so none is ever resolved into freed memory.
#pragma once

#include <QString>

#include "vcl/Object.h"

class TComponent;
class TPropInfo;

struct TPropFixup {
    // The object whose property receives the component, and the component whose data it
    // belongs to (the object itself, or the component a sub-object such as a font is part of).
    TPublishedObject Instance;
    TComponent* InstanceComponent = nullptr;
    const TPropInfo* Property = nullptr;
    // The root being read when the fixup was recorded; names are looked up inside it.
    TComponent* Root = nullptr;
    // The component's name as written; for a waiting global fixup, the part after the root's
    // name.
    QString Name;
    // A waiting global fixup's root name.
    QString RootName;
};

// The component a path of names reaches from `root`: segments are separated by "." or "->",
// each found among the components the one reached so far owns; a segment "Owner" that names no
// component stands for the component reached so far. Null when a segment is not found or the
// path is empty.
TComponent* FindNestedComponent(TComponent* root, const QString& namePath);

// Writes `component` (null: none) into an object property; EPropertyError "Invalid property
// value" when the property's class cannot hold it.
void SetComponentProperty(const TPublishedObject& instance, const TPropInfo& property,
                          TComponent* component);

// Resolves a fixup of the current read: global fixups of the same object and property are
// dropped; a name not found that is a root name, a dot and a component name waits in the global
// list; otherwise the property is set (to none when the name was not found).
void ResolveFixup(const TPropFixup& fixup);

// Resolves the global fixups whose root is now loaded (found and no longer loading).
void GlobalFixupReferences();
// Drops the global fixups recorded while reading `root` (every root when null) and, when
// `rootName` is not empty, only those waiting for that root.
void RemoveFixupReferences(TComponent* root, const QString& rootName);
// Drops the global fixups whose waiting object or root is `component` (its destructor calls it).
void RemoveFixupsOf(TComponent* component);
// The number of global fixups waiting.
int GlobalFixupCount();
