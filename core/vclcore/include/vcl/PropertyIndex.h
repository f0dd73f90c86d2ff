// The property index: the published properties of a class, found by name without regard to ASCII
// case, with their kinds and their values as form files write them.
//
// Published properties are Q_PROPERTY declarations with VCL names on QObjects and on gadgets
// (Q_GADGET persistents such as fonts, string lists and collections). A QObject class shows only
// what is declared at or below the topmost registered root in its class chain (RegisterProperty-
// Root), so a control that is a QWidget never shows QWidget's own font or geometry; a QObject
// class with no root in its chain shows nothing. A gadget shows everything its gadget chain
// declares, or, when a root lies in that chain, what is declared at or below it.
//
// Property kinds: integers (an identifier table registered for the declared type name, such as
// TColor's clRed, is tried before a number: decimal, or hexadecimal after "$"), 64-bit integers,
// characters, enumerations (Q_ENUM; the value's name), sets (Q_FLAG, one bit per member; "[a,b]"),
// Booleans ("False", "True"), reals (C locale), strings, variants (set as a text), objects (a
// pointer to a QObject or a gadget, reached by dotted paths such as Font.Style) and events
// (TMethodEvent, bound by handler name, see vcl/Events.h). Failures raise EPropertyError with the
// VCL's messages and leave the property as it was.
#pragma once

#include <QByteArray>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcl/Object.h"

VCL_EXCEPTION_CLASS(EPropertyError, Exception);

enum TPropertyKind {
    pkInteger,
    pkInt64,
    pkChar,
    pkEnumeration,
    pkSet,
    pkBoolean,
    pkFloat,
    pkString,
    pkVariant,
    pkClass,
    pkEvent,
    pkOther,
};

// One name of an identifier table (clRed = 0x0000FF).
struct TIdentMapEntry {
    std::int32_t Value;
    QString Name;
};

// A decimal integer, or a hexadecimal one after "$" (up to 16 digits, taken as the bits of a
// 64-bit integer); false for anything else. The text comes without surrounding blanks.
bool ParseIntegerText(QStringView trimmed, std::int64_t& value);
// The member names of a set text: names separated by ",", optionally inside "[" and "]", with
// blanks, tabs and line breaks around them ignored.
QStringList SetMemberTexts(const QString& text);

// Makes `table` the identifiers of integer properties declared with the type name `typeName`
// (as written in Q_PROPERTY, for example "TColor"), replacing an earlier table of that type.
void RegisterIntegerIdents(const QByteArray& typeName, std::vector<TIdentMapEntry> table);
// The value of an identifier (ASCII letters without case) and the identifier of a value, through
// the table of the type; false when the type has no table or the table no such entry.
bool IdentToInt(const QByteArray& typeName, const QString& ident, std::int32_t& value);
bool IntToIdent(const QByteArray& typeName, std::int32_t value, QString& ident);

// Registers a class whose properties, and those of its descendants, are published. Register
// roots before their classes are first looked up; a root registered later makes the classes
// looked up again.
void RegisterPropertyRoot(const QMetaObject* root);

// One published property.
class TPropInfo {
public:
    explicit TPropInfo(QMetaProperty property);

    QString Name() const { return QString::fromLatin1(m_property.name()); }
    TPropertyKind Kind() const { return m_kind; }
    // The type as the declaration wrote it ("TColor", not "int").
    const QByteArray& TypeName() const { return m_typeName; }
    QMetaType Type() const { return m_property.metaType(); }
    const QMetaObject* DeclaringClass() const { return m_property.enclosingMetaObject(); }
    bool Writable() const { return m_property.isWritable(); }
    // The enumeration of an enumeration or set property.
    QMetaEnum Enumerator() const { return m_property.enumerator(); }
    // The value names of an enumeration, the member names of a set, "False" and "True" for a
    // Boolean; empty for other kinds.
    QStringList ValueNames() const;

    // The reader and the writer. Write raises "Property is read-only" for a property without a
    // writer and "Invalid property value" when the value does not fit.
    QVariant Read(const TPublishedObject& object) const;
    void Write(const TPublishedObject& object, const QVariant& value) const;

    // A value as a form file writes it, and the value a form file's text means (raising
    // "Invalid property value"). Objects and events have no value text of their own: the path
    // functions below handle them.
    QString ValueToText(const QVariant& value) const;
    QVariant TextToValue(const QString& text) const;

private:
    QVariant IntegerFromText(const QString& text) const;
    QVariant EnumerationFromText(const QString& text) const;
    QVariant SetFromText(const QString& text) const;
    QString SetToText(std::int64_t value) const;

    QMetaProperty m_property;
    TPropertyKind m_kind;
    QByteArray m_typeName;
};

// The published properties of one class.
class TPropertyIndex {
public:
    // The index of the class, built on first use and kept; safe from any thread.
    static const TPropertyIndex& Of(const QMetaObject* metaObject);

    // The property of that name (ASCII letters without case), or null.
    const TPropInfo* Find(QStringView name) const;
    // Every visible property, ancestors' first; a redeclared name appears once, as redeclared.
    const std::vector<TPropInfo>& Properties() const { return m_properties; }

    TPropertyIndex(const QMetaObject* metaObject, const std::vector<const QMetaObject*>& roots);

private:
    std::vector<TPropInfo> m_properties;
    std::unordered_map<QByteArray, std::size_t> m_byFoldedName;
};

// An object as the index sees it: a QObject (its persistent side too, when it has one) or a
// persistent (whose Published decides).
TPublishedObject PublishedOf(QObject* object);
TPublishedObject PublishedOf(TPersistent* persistent);
// A control or component that is both: its persistent side knows its QObject.
template <class Object>
requires std::is_base_of_v<QObject, Object> && std::is_base_of_v<TPersistent, Object>
    TPublishedObject PublishedOf(Object* object) {
    return PublishedOf(static_cast<TPersistent*>(object));
}
// The object a property of kind pkClass holds; a null MetaObject when it holds none.
TPublishedObject PropertyObject(const TPublishedObject& owner, const TPropInfo& property);

// Where a dotted path leads: every segment but the last names a property holding an object
// (else "Property %s does not exist" or "Invalid property path"); the last names a property of
// the object reached (Property) or, when it is none, possibly data the object streams itself.
struct TPropertyTarget {
    TPublishedObject Object;
    const TPropInfo* Property = nullptr;
    QString Name;
};
TPropertyTarget ResolvePropertyPath(const TPublishedObject& object, const QString& path);

// A property's value as text by dotted path ("Font.Style" gives "[fsBold]"), and setting it from
// text as a form file writes it. A last segment that is no property names data the object
// streams itself: a string list's "Strings" are its lines, binary data are hexadecimal text, and
// other data are handed to their read routine as one string value. `handlerRoot` is the form
// whose published handlers event properties name (needed for events only).
QString GetPropertyText(const TPublishedObject& object, const QString& path,
                        QObject* handlerRoot = nullptr);
void SetPropertyText(const TPublishedObject& object, const QString& path, const QString& text,
                     QObject* handlerRoot = nullptr);
// The same for a path already resolved.
void SetTargetText(const TPropertyTarget& target, const QString& text,
                   QObject* handlerRoot = nullptr);
