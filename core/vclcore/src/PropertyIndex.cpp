/*
 * Finds published properties by name and converts their values to and from text, on top of Qt's
 * metaobjects. A dotted path is resolved one segment at a time through a cached index per class,
 * ending in a target that holds the object and, if one was declared, the property. Reading and
 * writing text then branch on the property's kind; a name without a declared property goes to the
 * object's defined data instead. The identifier tables and the index cache are shared by the whole
 * process, each behind its own mutex. Property roots decide which inherited properties are
 * visible.
 */
#include "vcl/PropertyIndex.h"

#include <QLocale>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "vcl/ClassRegistry.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Filer.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

namespace {

[[noreturn]] void RaiseUnknownProperty(const QString& name) {
    throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(name));
}

[[noreturn]] void RaiseInvalidPath() {
    throw EPropertyError(QStringLiteral("Invalid property path"));
}

[[noreturn]] void RaiseInvalidValue() {
    throw EPropertyError(QStringLiteral("Invalid property value"));
}

// The index is built and searched through this same fold, so both sides must keep using it. The
// empty result for a non-ASCII name matches no declared property.
QByteArray FoldedName(QStringView name) {
    QByteArray folded;
    folded.reserve(name.size());
    for (const QChar character : name) {
        // Declared names are ASCII; anything else cannot match one.
        if (character.unicode() > 0x7F) return {};
        folded.append(static_cast<char>(FoldAscii(character.unicode())));
    }
    return folded;
}

// --- identifier tables ---

class TIdentTables {
public:
    void Register(const QByteArray& typeName, std::vector<TIdentMapEntry> table) {
        const std::lock_guard lock(m_mutex);
        // Registering a type name again replaces its whole table; the entries are not merged.
        m_tables[typeName] = std::move(table);
    }

    // Copies the entry that matches into `found`; false when there is none.
    template <class Match>
    bool Find(const QByteArray& typeName, Match match, TIdentMapEntry& found) const {
        const std::lock_guard lock(m_mutex);
        const auto table = m_tables.find(typeName);
        if (table == m_tables.end()) return false;
        const auto entry = std::find_if(table->second.begin(), table->second.end(), match);
        if (entry == table->second.end()) return false;
        // Copied while the lock is held, because a later Register may replace the table the entry
        // lives in.
        found = *entry;
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<QByteArray, std::vector<TIdentMapEntry>> m_tables;
};

TIdentTables& IdentTables() {
    static TIdentTables tables;
    return tables;
}

// --- the declared type name ---

// Qt answers a property's type by its metatype, so a property declared as TColor (an alias of
// int) reports "int". moc keeps the name as written in the metaobject's string table for every
// type that is not one of Qt's own; this reads it there. The layout is the one moc writes for Qt
// 6 (output revisions 10 to 12): each property is five integers whose second is the type, with
// the top bit set when it indexes the string table. Other revisions fall back to Qt's name.
QByteArray DeclaredTypeName(const QMetaProperty& property) {
    constexpr int kFirstKnownRevision = 10;
    constexpr int kLastKnownRevision = 12;
    constexpr int kPropertyDataField = 7;
    constexpr int kIntsPerProperty = 5;
    constexpr uint kUnresolvedType = 0x80000000u;
    const QMetaObject* declaring = property.enclosingMetaObject();
    const uint* data = declaring->d.data;
    const auto revision = static_cast<int>(data[0]);
    const QByteArray qtName(property.typeName());
    if (revision < kFirstKnownRevision || revision > kLastKnownRevision) return qtName;
    // propertyIndex counts from the base class, while the table holds just this class's own
    // properties. With an offset of 3, property 5 is local entry 2, and its type is the integer at
    // 5 * 2 + 1 past the start of the property data.
    const int local = property.propertyIndex() - declaring->propertyOffset();
    const uint type = data[data[kPropertyDataField] + kIntsPerProperty * local + 1];
    if ((type & kUnresolvedType) == 0) return qtName;
    const uint stringIndex = type & ~kUnresolvedType;
    const uint* strings = declaring->d.stringdata;
    const char* base = reinterpret_cast<const char*>(strings);
    // The string table starts with pairs of offset and length, the offset counted in bytes from
    // the table's start. String 4 has its pair in integers 8 and 9.
    return QByteArray(base + strings[2 * stringIndex], strings[2 * stringIndex + 1]);
}

// --- kinds and numbers ---

TPropertyKind KindOf(const QMetaProperty& property) {
    const QMetaType type = property.metaType();
    // The order of these tests matters. Events are taken out before the general checks, and flags
    // come before enumerations because Qt answers true to isEnumType for a flag type too.
    if (IsEventType(type)) return pkEvent;
    if (property.isFlagType()) return pkSet;
    if (property.isEnumType()) return pkEnumeration;
    if (type.flags() & (QMetaType::PointerToQObject | QMetaType::PointerToGadget)) return pkClass;
    switch (type.id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return pkInteger;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return pkInt64;
        case QMetaType::QChar:
            return pkChar;
        case QMetaType::Bool:
            return pkBoolean;
        case QMetaType::Double:
        case QMetaType::Float:
            return pkFloat;
        case QMetaType::QString:
            return pkString;
        case QMetaType::QVariant:
            return pkVariant;
        default:
            return pkOther;
    }
}

struct TIntegerRange {
    std::int64_t Lowest;
    std::int64_t Highest;
};

template <class Integer>
constexpr TIntegerRange RangeOf() {
    return {std::numeric_limits<Integer>::min(),
            static_cast<std::int64_t>(std::numeric_limits<Integer>::max())};
}

TIntegerRange IntegerRange(QMetaType type) {
    switch (type.id()) {
        case QMetaType::UInt:
            return RangeOf<std::uint32_t>();
        case QMetaType::Short:
            return RangeOf<std::int16_t>();
        case QMetaType::UShort:
            return RangeOf<std::uint16_t>();
        case QMetaType::SChar:
            return RangeOf<std::int8_t>();
        case QMetaType::UChar:
            return RangeOf<std::uint8_t>();
        case QMetaType::Int:
            return RangeOf<std::int32_t>();
        default:
            // 64-bit types end here; any parsed std::int64_t lies within this range, so the later
            // range check lets it through.
            return RangeOf<std::int64_t>();
    }
}

// A hexadecimal text of up to eight digits is the bits of a 32-bit value ($FFFFFFFF is -1).
std::int64_t NarrowHexadecimal(QStringView trimmed, std::int64_t value, TIntegerRange range) {
    // The 9 counts the dollar sign. An unsigned type has a lowest value of 0 and is left alone, so
    // $FFFFFFFF stays 4294967295 for a UInt property and becomes -1 for an Int one.
    if (trimmed.startsWith(u'$') && trimmed.size() <= 9 && range.Highest < (1ll << 32) &&
        range.Lowest < 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    return value;
}

QVariant Converted(QVariant value, QMetaType type) {
    if (!value.convert(type)) RaiseInvalidValue();
    return value;
}

// Taking one away flips the lowest set bit and those below it: 8 & 7 is 0, so 8 passes, while 6 &
// 5 is 4, so 6 does not. Zero and negative values are refused first.
bool IsSingleBit(std::int64_t value) {
    return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace

bool ParseIntegerText(QStringView trimmed, std::int64_t& value) {
    bool ok = false;
    if (trimmed.startsWith(u'$')) {
        const QStringView digits = trimmed.mid(1);
        if (digits.isEmpty() || digits.size() > 16) return false;
        // Sixteen digits fill all 64 bits, so $FFFFFFFFFFFFFFFF comes out as -1. The caller may
        // use the value just when the function returns true.
        value = static_cast<std::int64_t>(digits.toULongLong(&ok, 16));
    } else {
        value = trimmed.toLongLong(&ok, 10);
    }
    return ok;
}

// Brackets are optional: "[a, b]" and "a, b" both give a and b, and "[]" gives an empty list. A
// stray comma leaves an empty name in the list, which SetFromText then refuses as unknown.
QStringList SetMemberTexts(const QString& text) {
    QString members = text.trimmed();
    if (members.startsWith(u'[') && members.endsWith(u']')) {
        members = members.mid(1, members.size() - 2).trimmed();
    }
    if (members.isEmpty()) return {};
    QStringList names = members.split(u',');
    for (QString& name : names) name = name.trimmed();
    return names;
}

void RegisterIntegerIdents(const QByteArray& typeName, std::vector<TIdentMapEntry> table) {
    IdentTables().Register(typeName, std::move(table));
}

// The type name is the key the table was registered under, such as the declared alias rather than
// Qt's "int". The output is left as it was when nothing matches.
bool IdentToInt(const QByteArray& typeName, const QString& ident, std::int32_t& value) {
    TIdentMapEntry found{};
    const auto named = [&ident](const TIdentMapEntry& entry) {
        return SameText(entry.Name, ident);
    };
    if (!IdentTables().Find(typeName, named, found)) return false;
    value = found.Value;
    return true;
}

bool IntToIdent(const QByteArray& typeName, std::int32_t value, QString& ident) {
    TIdentMapEntry found{};
    const auto valued = [value](const TIdentMapEntry& entry) { return entry.Value == value; };
    // When several identifiers share a value, the first in the table's order is returned.
    if (!IdentTables().Find(typeName, valued, found)) return false;
    ident = found.Name;
    return true;
}

// --- TPropInfo ---

TPropInfo::TPropInfo(QMetaProperty property)
    : m_property(property), m_kind(KindOf(property)), m_typeName(DeclaredTypeName(property)) {}

QStringList TPropInfo::ValueNames() const {
    if (m_kind == pkBoolean) return {QStringLiteral("False"), QStringLiteral("True")};
    if (m_kind != pkEnumeration && m_kind != pkSet) return {};
    const QMetaEnum enumerator = Enumerator();
    QStringList names;
    for (int index = 0; index < enumerator.keyCount(); ++index) {
        // A set lists just its single-bit members. A key for none (0) or for a combination such as
        // 3 is passed over, as in SetToText.
        if (m_kind == pkSet && !IsSingleBit(enumerator.value(index))) continue;
        names.append(QString::fromLatin1(enumerator.key(index)));
    }
    return names;
}

QVariant TPropInfo::Read(const TPublishedObject& object) const {
    // Instance is a void pointer, so for a QObject it must hold the address of the QObject part,
    // not of some other base; the cast cannot adjust it.
    if (object.IsQObject) return m_property.read(static_cast<QObject*>(object.Instance));
    return m_property.readOnGadget(object.Instance);
}

void TPropInfo::Write(const TPublishedObject& object, const QVariant& value) const {
    // Tested apart from the write so that a read-only property gets its own message; a write that
    // Qt refuses is reported as an invalid value.
    if (!Writable()) throw EPropertyError(QStringLiteral("Property is read-only"));
    const bool written = object.IsQObject
                             ? m_property.write(static_cast<QObject*>(object.Instance), value)
                             : m_property.writeOnGadget(object.Instance, value);
    if (!written) RaiseInvalidValue();
}

QString TPropInfo::ValueToText(const QVariant& value) const {
    switch (m_kind) {
        case pkInteger: {
            QString ident;
            const auto number = value.toLongLong();
            // The range test must come before the cast: a UInt value of 4294967295 would otherwise
            // be looked up as -1 and could pick up the wrong identifier.
            if (number >= INT32_MIN && number <= INT32_MAX &&
                IntToIdent(m_typeName, static_cast<std::int32_t>(number), ident)) {
                return ident;
            }
            return QString::number(number);
        }
        case pkInt64:
            return value.toString();
        case pkChar: {
            const QChar character = value.value<QChar>();
            return character.isNull() ? QString() : QString(character);
        }
        case pkEnumeration: {
            const auto number = value.toInt();
            const char* key = Enumerator().valueToKey(number);
            // valueToKey returns null for a value that has no key of its own, and the number is
            // shown instead.
            return key ? QString::fromLatin1(key) : QString::number(number);
        }
        case pkSet:
            return SetToText(value.toLongLong());
        case pkBoolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case pkFloat:
            // Uses the fewest digits that still read back as the same double, so 0.1 is written as
            // "0.1".
            return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        default:
            return value.toString();
    }
}

QVariant TPropInfo::TextToValue(const QString& text) const {
    switch (m_kind) {
        case pkInteger:
        case pkInt64:
            return IntegerFromText(text);
        case pkChar:
            // Characters after the first are ignored. Empty text gives the null character, which
            // ValueToText in turn writes as empty text.
            return Converted(QVariant(text.isEmpty() ? QChar() : text.front()), Type());
        case pkEnumeration:
            return EnumerationFromText(text);
        case pkSet:
            return SetFromText(text);
        case pkBoolean:
            if (SameText(text, QStringLiteral("True"))) return true;
            if (SameText(text, QStringLiteral("False"))) return false;
            RaiseInvalidValue();
        case pkFloat: {
            bool ok = false;
            const double value = text.toDouble(&ok);
            // Qt reads "inf" and "nan" as doubles, so a successful parse is not enough.
            if (!ok || !std::isfinite(value)) RaiseInvalidValue();
            return Converted(QVariant(value), Type());
        }
        case pkString:
            return text;
        case pkVariant:
            return QVariant::fromValue(QVariant(text));
        default:
            RaiseInvalidValue();
    }
}

QVariant TPropInfo::IntegerFromText(const QString& text) const {
    const TIntegerRange range = IntegerRange(Type());
    const QStringView trimmed = QStringView(text).trimmed();
    // Identifiers begin with a letter, so no number is taken for one; numbers are tried first.
    std::int64_t value = 0;
    std::int32_t identValue = 0;
    if (ParseIntegerText(trimmed, value)) {
        value = NarrowHexadecimal(trimmed, value, range);
    } else if (m_kind == pkInteger && IdentToInt(m_typeName, trimmed.toString(), identValue)) {
        value = identValue;
    } else {
        RaiseInvalidValue();
    }
    // Checked in 64 bits before the value is narrowed: 40000 for a Short property is above 32767
    // and raises here. Values that came from an identifier pass the same check.
    if (value < range.Lowest || value > range.Highest) RaiseInvalidValue();
    return Converted(QVariant(static_cast<qlonglong>(value)), Type());
}

QVariant TPropInfo::EnumerationFromText(const QString& text) const {
    const QMetaEnum enumerator = Enumerator();
    const QString name = text.trimmed();
    for (int index = 0; index < enumerator.keyCount(); ++index) {
        // Keys are tried in declaration order, and a number is not accepted in place of a key.
        if (SameText(QString::fromLatin1(enumerator.key(index)), name)) {
            return Converted(QVariant(enumerator.value(index)), Type());
        }
    }
    RaiseInvalidValue();
}

QVariant TPropInfo::SetFromText(const QString& text) const {
    const QMetaEnum enumerator = Enumerator();
    std::int64_t members = 0;
    for (const QString& name : SetMemberTexts(text)) {
        int index = 0;
        while (index < enumerator.keyCount() &&
               !SameText(QString::fromLatin1(enumerator.key(index)), name)) {
            ++index;
        }
        if (index == enumerator.keyCount()) RaiseInvalidValue();
        // Going through 32 unsigned bits keeps a member that uses the top bit from spreading its
        // sign over the upper half. Members 1 and 4 combine to 5, and a name given twice changes
        // nothing.
        members |= static_cast<std::uint32_t>(enumerator.value(index));
    }
    return Converted(QVariant(static_cast<int>(members)), Type());
}

QString TPropInfo::SetToText(std::int64_t value) const {
    const QMetaEnum enumerator = Enumerator();
    QStringList names;
    for (int index = 0; index < enumerator.keyCount(); ++index) {
        const int member = enumerator.value(index);
        // Members come out in declaration order: with keys a = 1 and b = 4, the value 5 gives
        // "[a,b]" and 0 gives "[]". Bits that belong to no single-bit key are not shown.
        if (IsSingleBit(member) && (value & member) != 0) {
            names.append(QString::fromLatin1(enumerator.key(index)));
        }
    }
    return u'[' + names.join(u',') + u']';
}

// --- TPropertyIndex ---

namespace {

// Where a class's visible properties begin: the first property of the topmost registered root
// in its chain; for a gadget without a root, its first property; for a QObject class without a
// root, past its last.
int FirstVisibleProperty(const QMetaObject* metaObject,
                         const std::vector<const QMetaObject*>& roots) {
    const QMetaObject* topmostRoot = nullptr;
    for (const QMetaObject* ancestor = metaObject; ancestor; ancestor = ancestor->superClass()) {
        // The walk goes on after a match, so a root nearer the base replaces one found earlier and
        // the widest set of properties is shown.
        if (std::find(roots.begin(), roots.end(), ancestor) != roots.end()) topmostRoot = ancestor;
    }
    if (topmostRoot) return topmostRoot->propertyOffset();
    // Starting at the count leaves the index of a rootless QObject class empty, as the loop in the
    // TPropertyIndex constructor then has nothing to visit.
    return metaObject->inherits(&QObject::staticMetaObject) ? metaObject->propertyCount() : 0;
}

// Builds an index on first use, under the lock, and keeps it until the process ends. That is what
// lets callers hold on to the references from Of and to the TPropInfo pointers from Find.
class TIndexCache {
public:
    const TPropertyIndex& Of(const QMetaObject* metaObject) {
        const std::lock_guard lock(m_mutex);
        auto& index = m_indexes[metaObject];
        if (!index) index = std::make_unique<TPropertyIndex>(metaObject, m_roots);
        return *index;
    }

    // Indexes already handed out stay alive (callers may hold them); new lookups rebuild.
    void AddRoot(const QMetaObject* root) {
        const std::lock_guard lock(m_mutex);
        if (std::find(m_roots.begin(), m_roots.end(), root) != m_roots.end()) return;
        m_roots.push_back(root);
        // Just the owning pointer moves; the index stays at its address, so references to it
        // remain good. The map is cleared because a new root can change where visible properties
        // begin.
        for (auto& entry : m_indexes) m_retired.push_back(std::move(entry.second));
        m_indexes.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<const QMetaObject*> m_roots;
    std::unordered_map<const QMetaObject*, std::unique_ptr<TPropertyIndex>> m_indexes;
    std::vector<std::unique_ptr<TPropertyIndex>> m_retired;
};

TIndexCache& IndexCache() {
    static TIndexCache cache;
    return cache;
}

}  // namespace

void RegisterPropertyRoot(const QMetaObject* root) {
    IndexCache().AddRoot(root);
}

TPropertyIndex::TPropertyIndex(const QMetaObject* metaObject,
                               const std::vector<const QMetaObject*>& roots) {
    const int first = FirstVisibleProperty(metaObject, roots);
    // From the most derived down, so a redeclared name keeps its redeclaration.
    std::vector<TPropInfo> newestFirst;
    for (int index = metaObject->propertyCount() - 1; index >= first; --index) {
        const QMetaProperty property = metaObject->property(index);
        const QByteArray folded = FoldedName(QString::fromLatin1(property.name()));
        if (m_byFoldedName.count(folded)) continue;
        // The zero is a placeholder that marks the name as taken; real positions are known after
        // the reversal below. If a base declares A and B and a derived class declares A again, the
        // walk keeps the derived A, then B, and skips the base's A. Reversed, B is at 0 and A at
        // 1.
        m_byFoldedName.emplace(folded, 0);
        newestFirst.emplace_back(property);
    }
    m_properties.assign(newestFirst.rbegin(), newestFirst.rend());
    for (std::size_t position = 0; position < m_properties.size(); ++position) {
        m_byFoldedName[FoldedName(m_properties[position].Name())] = position;
    }
}

const TPropertyIndex& TPropertyIndex::Of(const QMetaObject* metaObject) {
    return IndexCache().Of(metaObject);
}

const TPropInfo* TPropertyIndex::Find(QStringView name) const {
    const auto found = m_byFoldedName.find(FoldedName(name));
    // The pointer leads into this index's own storage and lives as long as the index does.
    return found == m_byFoldedName.end() ? nullptr : &m_properties[found->second];
}

// --- objects and paths ---

TPublishedObject PublishedOf(QObject* object) {
    if (!object) return {};
    // The last field is null for a QObject that is not a TPersistent; such an object has no
    // defined properties to fall back on.
    return {object->metaObject(), object, true, dynamic_cast<TPersistent*>(object)};
}

TPublishedObject PublishedOf(TPersistent* persistent) {
    return persistent ? persistent->Published() : TPublishedObject{};
}

TPublishedObject PropertyObject(const TPublishedObject& owner, const TPropInfo& property) {
    if (property.Kind() != pkClass) return {};
    const QVariant value = property.Read(owner);
    // The variant holds a pointer, so its data is the address of that pointer and needs one more
    // step to reach the object. The pkClass check above is what makes this reading valid.
    void* pointee = *static_cast<void* const*>(value.constData());
    if (!pointee) return {};
    if (property.Type().flags() & QMetaType::PointerToQObject) {
        return PublishedOf(static_cast<QObject*>(pointee));
    }
    const QMetaObject* declared = property.Type().metaObject();
    TPersistent* persistent = GadgetPersistent(declared, pointee);
    if (persistent) {
        TPublishedObject published = persistent->Published();
        // The object's own description wins, as it may know a more derived class than the property
        // declares. The base Published returns an empty one for a non-QObject, and then the
        // declared class is used.
        if (published.MetaObject) return published;
    }
    return {declared, pointee, false, persistent};
}

// Each segment but the last must name a class property, whose object becomes the place to search
// next. In "Font.Size" the dot is at 4: Font is looked up and entered, then the search restarts at
// 5 with Size. An unknown last segment is not an error here: Property stays null and Name is kept,
// so the caller can try defined data. A null object on the way has no metaobject and raises on the
// next turn.
TPropertyTarget ResolvePropertyPath(const TPublishedObject& object, const QString& path) {
    TPropertyTarget target{object, nullptr, {}};
    qsizetype start = 0;
    while (true) {
        const qsizetype dot = path.indexOf(u'.', start);
        const QStringView segment = QStringView(path).mid(start, dot < 0 ? -1 : dot - start);
        if (segment.isEmpty() || !target.Object.MetaObject) RaiseInvalidPath();
        const TPropInfo* property = TPropertyIndex::Of(target.Object.MetaObject).Find(segment);
        if (dot < 0) {
            target.Property = property;
            target.Name = segment.toString();
            return target;
        }
        if (!property) RaiseUnknownProperty(segment.toString());
        if (property->Kind() != pkClass) RaiseInvalidPath();
        target.Object = PropertyObject(target.Object, *property);
        start = dot + 1;
    }
}

namespace {

TDefinedProperty DefinedPropertyOf(const TPropertyTarget& target) {
    TDefinedProperty defined;
    if (!target.Object.Persistent ||
        !FindDefinedProperty(*target.Object.Persistent, target.Name, defined)) {
        RaiseUnknownProperty(target.Name);
    }
    return defined;
}

QString EventText(const TPropertyTarget& target, QObject* handlerRoot) {
    return HandlerName(handlerRoot, EventMethod(target.Property->Read(target.Object)));
}

void SetEvent(const TPropertyTarget& target, const QString& handlerName, QObject* handlerRoot) {
    const QMetaType eventType = target.Property->Type();
    // An empty name detaches the event by writing a default value of its type.
    if (handlerName.isEmpty()) {
        target.Property->Write(target.Object, QVariant(eventType));
        return;
    }
    const THandlerEntry* handler =
        handlerRoot ? FindHandler(handlerRoot->metaObject(), handlerName) : nullptr;
    if (!handler) RaiseInvalidValue();
    // The types must be identical, since the bound handler is written straight into the property.
    if (handler->EventType != eventType) {
        throw EPropertyError(QStringLiteral("Handler %1 does not fit the event %2")
                                 .arg(handlerName, target.Property->Name()));
    }
    target.Property->Write(target.Object, handler->Bind(handlerRoot));
}

// A string list's lines are its whole text; any other object's data are written through its
// write routine and read back as text (binary data as hexadecimal).
QString DefinedText(const TPropertyTarget& target) {
    // Looked up before the string list shortcut, so that an unknown name raises for string lists
    // as well.
    const TDefinedProperty defined = DefinedPropertyOf(target);
    if (auto* strings = dynamic_cast<TStrings*>(target.Object.Persistent)) return strings->Text();
    if (!defined.HasData) return {};
    TMemoryStream stream;
    TWriter writer(stream);
    if (defined.IsBinary && defined.WriteBinary) {
        writer.WriteBinary(defined.WriteBinary);
    } else if (!defined.IsBinary && defined.WriteData) {
        defined.WriteData(&writer);
    } else {
        return {};
    }
    // Writing leaves the position at the end, so the stream is rewound before the same data are
    // read back.
    stream.SetPosition(0);
    TReader reader(stream);
    return reader.ReadValueText();
}

void SetDefinedText(const TPropertyTarget& target, const QString& text) {
    const TDefinedProperty defined = DefinedPropertyOf(target);
    if (auto* strings = dynamic_cast<TStrings*>(target.Object.Persistent)) {
        strings->SetText(text);
        return;
    }
    // The routine that fits the data's form must exist; without it there is no way to hand the
    // text over.
    if (defined.IsBinary ? !defined.ReadBinary : !defined.ReadData) {
        throw EPropertyError(QStringLiteral("Property is read-only"));
    }
    TMemoryStream stream;
    if (defined.IsBinary) {
        // Binary data go to the routine as bare bytes, while text is first written as a string
        // value, the form a TReader expects.
        const QByteArray bytes = HexTextToBytes(text);
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        defined.ReadBinary(&stream);
        return;
    }
    TWriter(stream).WriteString(text);
    stream.SetPosition(0);
    TReader reader(stream);
    defined.ReadData(&reader);
}

}  // namespace

QString GetPropertyText(const TPublishedObject& object, const QString& path, QObject* handlerRoot) {
    const TPropertyTarget target = ResolvePropertyPath(object, path);
    if (!target.Property) return DefinedText(target);
    switch (target.Property->Kind()) {
        case pkEvent:
            return EventText(target, handlerRoot);
        case pkClass: {
            const TPublishedObject held = PropertyObject(target.Object, *target.Property);
            // An empty reference gives empty text. A component is shown by its name, and another
            // object by its class in parentheses, such as "(TFont)".
            if (!held.MetaObject) return {};
            if (const auto* component = dynamic_cast<TComponent*>(held.Persistent)) {
                return component->Name();
            }
            return u'(' +
                   (held.Persistent ? held.Persistent->ClassName()
                                    : MetaClassName(held.MetaObject)) +
                   u')';
        }
        default:
            return target.Property->ValueToText(target.Property->Read(target.Object));
    }
}

void SetPropertyText(const TPublishedObject& object, const QString& path, const QString& text,
                     QObject* handlerRoot) {
    SetTargetText(ResolvePropertyPath(object, path), text, handlerRoot);
}

void SetTargetText(const TPropertyTarget& target, const QString& text, QObject* handlerRoot) {
    // Without a declared property the name must be defined data, or SetDefinedText raises. The
    // read-only test comes before the text is parsed. Object references cannot be set from text
    // here: TextToValue has no case for pkClass and raises.
    if (!target.Property) return SetDefinedText(target, text);
    if (!target.Property->Writable()) throw EPropertyError(QStringLiteral("Property is read-only"));
    if (target.Property->Kind() == pkEvent) return SetEvent(target, text, handlerRoot);
    target.Property->Write(target.Object, target.Property->TextToValue(text));
}
