// XFormToXML: the form-file converter behind the developer switches (LanguageMgr.h). It turns
// the form element of a form file (the first element inside "xform": the form's class as tag,
// its properties as attributes, object-property elements with a ClassName, property elements
// with a ValueType, component elements with a Name) into the element a language resource file
// holds for the form.
//
// Full mode: a deep copy of the form element as read.
//
// Strings-only mode, the texts a translator works on, per object element:
// - the tag is the object's Name, or its class (the element's tag) when it has none;
// - attributes are the object's string properties: attributes whose dotted path reaches a
//   string property of the object's class (the class found by its tag in the class registry,
//   paths followed through the declared classes of object properties; ClassName and a
//   component's Name are never properties), property elements with ValueType "String", and the
//   string properties of other object-property elements (such as a font given as an element)
//   as "<property>.<name>";
// - a string list (an object-property element whose property holds a TStrings) becomes a child
//   element "<property>.Strings" whose text is the lines of its "Strings" data element;
// - a collection becomes a child element named after the property with one "item" child per
//   item, holding the item's string properties. An item's class is the registered collection-
//   item class its tag names, else the item class of that collection in a scratch instance of
//   the component's class (made without owner and freed at once);
// - component children follow as child elements, recursively; an element with nothing of the
//   above is empty.
// Everything else is dropped. An object whose class is not registered keeps nothing but its
// component children.
//
// The result is a new document whose document element is the converted form element; none for
// a null element.
#pragma once

#include "kqcontrols/KQxmldom.h"

XmlPtr<IXMLDocument> XFormToXML(IXMLElement* formElement, bool stringsOnly);
