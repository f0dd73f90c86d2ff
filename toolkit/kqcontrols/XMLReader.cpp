/*
 * Reads form files into live components. InitInheritedXForm reads one file per class level through
 * ReadXFormFile, which loads the document and hands its form element to ReadRootComponent. From
 * there the reading recurses over the component elements, while the current element, owner, parent
 * and roots are swapped for each level and put back on the way out. References to other objects
 * are collected during the walk and resolved once the outermost component has been read. A
 * document has to be loaded before ReadRootComponent is called, otherwise that method returns its
 * argument unchanged.
 */
#include "kqcontrols/XMLReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>

#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/XmlElements.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Collection.h"
#include "vcl/DateTime.h"
#include "vcl/Dispatcher.h"
#include "vcl/GlobalLoading.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

namespace {

const QString kClassNameAttribute = QStringLiteral("ClassName");
const QString kNameAttribute = QStringLiteral("Name");
const QString kValueTypeAttribute = QStringLiteral("ValueType");
const QString kDataTypeAttribute = QStringLiteral("DataType");
const QString kInheritedAttribute = QStringLiteral("Inherited");

// Sets a variable for the lifetime of the object and puts the old value back afterwards.
template <class T>
class TRestoreOnExit {
public:
    // The old value is saved in the initializer list, before the body overwrites the variable.
    // Because the destructor restores it, the reader's state is also put back when an exception
    // leaves a nested level.
    TRestoreOnExit(T& variable, T value) : m_variable(variable), m_saved(variable) {
        m_variable = std::move(value);
    }
    ~TRestoreOnExit() { m_variable = std::move(m_saved); }
    TRestoreOnExit(const TRestoreOnExit&) = delete;
    TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

private:
    T& m_variable;
    T m_saved;
};

// How an error names an object: a component by its name, anything else by its class.
QString ObjectName(const TPublishedObject& object) {
    if (const auto* component = dynamic_cast<const TComponent*>(object.Persistent);
        component && !component->Name().isEmpty()) {
        return component->Name();
    }
    if (object.Persistent) return object.Persistent->ClassName();
    return object.MetaObject ? MetaClassName(object.MetaObject) : QString();
}

[[noreturn]] void RaiseReadError(const QString& objectName, const QString& path,
                                 const QString& message) {
    // A bad Width on a component named Button1 reads "Error reading Button1.Width: Invalid
    // property value".
    throw EReadError(Format(u"Error reading %s%s%s: %s", {objectName, u".", path, message}));
}

// Runs `body`, raising its error again as the reading error of the object's property.
template <class Body>
void ReadingProperty(const TPublishedObject& object, const QString& path, Body body) {
    // The new error replaces the caught one and keeps only its message text, so callers see
    // EReadError whatever was raised inside. Nesting two of these calls would therefore put one
    // prefix in front of another.
    try {
        body();
    } catch (const Exception& error) {
        RaiseReadError(ObjectName(object), path, error.Message());
    }
}

[[noreturn]] void RaiseInvalidValue() {
    throw EPropertyError(QStringLiteral("Invalid property value"));
}

[[noreturn]] void RaiseClassNotFound(const QString& className) {
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(className));
}

const TPersistentClass& FindComponentClass(const QString& className) {
    const TPersistentClass& found = FindClass(className);
    // A class can be registered without a Create function. It cannot be instantiated from a form,
    // so it is reported just like an unknown one.
    if (!found.Create) RaiseClassNotFound(className);
    return found;
}

// --- values handed to the read routines of streamed data ---

TValueType ValueTypeCode(const QString& name) {
    struct TValueTypeName {
        const char16_t* Name;
        TValueType Code;
    };
    // Boolean shares the identifier code because its text, True or False, is streamed as an
    // identifier. A name that is not in the table gives vaNull, which the callers treat as "no
    // usable type".
    static constexpr TValueTypeName kNames[] = {
        {u"Integer", vaInt32},  {u"String", vaWString},
        {u"Ident", vaIdent},    {u"Boolean", vaIdent},
        {u"Float", vaExtended}, {u"Single", vaSingle},
        {u"Double", vaDouble},  {u"Currency", vaCurrency},
        {u"Int64", vaInt64},    {u"Date", vaDate},
        {u"Set", vaSet},        {u"Binary", vaBinary},
        {u"List", vaList},      {u"Collection", vaCollection},
        {u"nil", vaNil},
    };
    for (const TValueTypeName& entry : kNames) {
        if (SameText(QString::fromUtf16(entry.Name), name.trimmed())) return entry.Code;
    }
    return vaNull;
}

std::int64_t IntegerOfText(const QString& text) {
    std::int64_t value = 0;
    if (!ParseIntegerText(QStringView(text).trimmed(), value)) RaiseInvalidValue();
    return value;
}

double RealOfText(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) RaiseInvalidValue();
    return value;
}

// A date as ISO 8601 writes it ("2024-05-01" or "2024-05-01T12:30:00").
TDateTime DateOfText(const QString& text) {
    const QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // Text that does not parse as a date with a time gets a second try as a plain date, and its
    // time is then midnight.
    const QDate date =
        moment.isValid() ? moment.date() : QDate::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid()) RaiseInvalidValue();
    const QTime time = moment.isValid() ? moment.time() : QTime(0, 0);
    return EncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec()});
}

// Writes one text in the binary form a TReader expects. Numbers, dates and identifiers ignore
// surrounding blanks, while a string is written exactly as it stands. Types without a case of
// their own fall through to the string form, so lists have to be handled by WriteListValue
// instead.
void WriteTextValue(TWriter& writer, TValueType type, const QString& text) {
    switch (type) {
        case vaInt32: {
            const std::int64_t value = IntegerOfText(text);
            // Checked before the cast, which would otherwise cut a larger number down to 32 bits:
            // 2147483648 is refused, not turned into a negative value.
            if (value < INT32_MIN || value > INT32_MAX) RaiseInvalidValue();
            return writer.WriteInteger(static_cast<std::int32_t>(value));
        }
        case vaInt64:
            return writer.WriteInt64(IntegerOfText(text));
        case vaExtended:
        case vaSingle:
        case vaDouble:
            return writer.WriteFloat(RealOfText(text));
        case vaCurrency:
            return writer.WriteCurrency(RealOfText(text));
        case vaDate:
            return writer.WriteDate(DateOfText(text));
        case vaIdent:
            return writer.WriteIdent(text.trimmed());
        case vaSet:
            return writer.WriteSet(SetMemberTexts(text));
        case vaBinary:
            return writer.WriteBinary(HexTextToBytes(text));
        case vaCollection:
            // An empty collection: no items.
            writer.WriteCollectionBegin();
            return writer.WriteListEnd();
        case vaNil:
            return writer.WriteValue(vaNil);
        default:
            return writer.WriteString(text);
    }
}

// A "List" element: each line of its text is an item, or, when it has child elements, each
// child's text; items are of the element's DataType ("String" when absent or unknown).
void WriteListValue(TWriter& writer, IXMLNode* element) {
    TValueType itemType = ValueTypeCode(element->GetAttribute(kDataTypeAttribute));
    // A list inside a list is not supported as an item type either, so its items are written as
    // strings.
    if (itemType == vaNull || itemType == vaList) itemType = vaWString;
    QStringList items;
    ForEachElement(element, [&items](IXMLNode* child) { items.append(child->Text()); });
    // Lines are used only when there are no child elements. Once a child exists, text standing
    // directly in the list element no longer counts.
    if (items.isEmpty()) {
        TStringList lines;
        lines.SetText(element->Text());
        for (std::int32_t index = 0; index < lines.Count(); ++index) items.append(lines.Get(index));
    }
    writer.WriteListBegin();
    for (const QString& item : items) WriteTextValue(writer, itemType, item);
    writer.WriteListEnd();
}

// --- the levels of a form ---

// The classes of `metaObject` strictly below `rootAncestor`, top first; Qt's own classes are
// never levels.
std::vector<const QMetaObject*> ClassLevels(const QMetaObject* metaObject,
                                            const QMetaObject* rootAncestor) {
    // The walk goes from the class itself up to its ancestors, and the reversal then puts the base
    // class first. That order matters to InitInheritedXForm, because a derived level's file refers
    // to components an ancestor's file has created. Passing null as rootAncestor lets the walk run
    // up to Qt's own classes.
    std::vector<const QMetaObject*> levels;
    for (const QMetaObject* level = metaObject;
         level && level != rootAncestor && level != &QWidget::staticMetaObject &&
         level != &QObject::staticMetaObject;
         level = level->superClass()) {
        levels.push_back(level);
    }
    std::reverse(levels.begin(), levels.end());
    return levels;
}

QString FolderWithDelimiter(const QString& folder) {
    // An empty folder stands for the directory of the executable.
    QString path = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

// The name itself when no other global component has it, else "name_1", "name_2", ...
QString UniqueGlobalName(TComponent* instance, const QString& name) {
    QString candidate = name;
    for (int suffix = 1;; ++suffix) {
        const TComponent* found = FindGlobalComponent(candidate);
        // Finding the instance itself is no clash, so a form read again for its next class level
        // keeps its name. If another component is called Main, the first candidate tried after it
        // is Main_1.
        if (!found || found == instance) return candidate;
        candidate = QStringLiteral("%1_%2").arg(name).arg(suffix);
    }
}

std::vector<TComponent*> SubComponents(TComponent* component) {
    std::vector<TComponent*> parts;
    for (std::int32_t index = 0; index < component->ComponentCount(); ++index) {
        TComponent* owned = component->Components(index);
        // Only directly owned components are looked at; parts of parts are not collected.
        if (owned->ComponentStyle() & csSubComponent) parts.push_back(owned);
    }
    return parts;
}

}  // namespace

// The order of the tests settles elements that fit several kinds: ClassName wins over ValueType,
// and ValueType over Name. An element with a ValueType but with child elements fails the text
// test, so without a Name it ends up as Other. ReadObject passes over such an element, and
// DefineProperty can still find it by its tag.
TXFormElementKind XFormElementKind(IXMLNode* element) {
    if (!element->GetAttribute(kClassNameAttribute).isEmpty()) {
        return TXFormElementKind::ObjectProperty;
    }
    if (!element->GetAttribute(kValueTypeAttribute).isEmpty() && element->IsTextElement()) {
        return TXFormElementKind::Property;
    }
    if (!element->GetAttribute(kNameAttribute).isEmpty()) return TXFormElementKind::Component;
    return TXFormElementKind::Other;
}

// --- loading the file ---

bool TXMLReader::LoadFromFile(const QString& fileName) {
    // The prefix ":/" marks a Qt resource, which is read through QFile and parsed from memory.
    if (!fileName.startsWith(QStringLiteral(":/")))
        return LoadFromDocument(LoadXMLDocument(fileName));
    QFile resource(fileName);
    // Passing null clears whatever an earlier load left in the reader and reports failure.
    if (!resource.open(QIODevice::ReadOnly)) return LoadFromDocument(nullptr);
    return LoadFromDocument(XMLDocumentFromUTF8(resource.readAll()));
}

// Both members are reset first, so a failed load never leaves an earlier form behind. The result
// tells only whether the root is an xform element: an xform without children still gives true,
// with m_formElement left null.
bool TXMLReader::LoadFromDocument(const XmlPtr<IXMLDocument>& document) {
    m_document = nullptr;
    m_formElement = nullptr;
    if (!document) return false;
    const XmlPtr<IXMLElement> root = document->GetDocumentElement();
    if (!SameText(root->NodeName(), QStringLiteral("xform"))) return false;
    m_document = document;
    ForEachElement(root.Get(), [this](IXMLNode* element) {
        // Only the first element is the form; the null test ignores those after it.
        if (!m_formElement) m_formElement = XmlPtr<IXMLNode>(element);
    });
    return true;
}

void TXMLReader::SetRoot(TComponent* root) {
    m_root = root;
    m_lookupRoot = root;
}

// --- reading the root ---

TComponent* TXMLReader::ReadRootComponent(TComponent* root) {
    if (!m_formElement) return root;
    // Owns a root made here until the read has succeeded, so an exception deletes it. A root
    // passed in stays with the caller in either case.
    std::unique_ptr<TComponent> created;
    if (!root) {
        created.reset(FindComponentClass(m_formElement->NodeName()).Create(nullptr));
        root = created.get();
    }
    // Everything read is listed for its Loaded step: in the bracket an enclosing load opened,
    // else in one of this read's own.
    std::optional<TGlobalLoadingBracket> ownList;
    if (!GlobalLoaded()) ownList.emplace();
    m_loaded = GlobalLoaded();
    try {
        // Only csReading is taken off again in this method, on success as well as on failure.
        root->SetComponentStateFlags(csLoading | csReading, true);
        // A root in design mode keeps the name it has.
        if (!(root->ComponentState() & csDesigning)) {
            root->SetName(UniqueGlobalName(root, m_formElement->GetAttribute(kNameAttribute)));
        }
        SetRoot(root);
        m_owner = root;
        MarkLoaded(root);
        {
            // ReadData takes its element from m_current, so this has to be set before ReadState
            // runs.
            const TRestoreOnExit current(m_current, m_formElement);
            root->ReadState(*this);
        }
        root->SetComponentStateFlags(csReading, false);
        // The Loaded steps run only after csReading is off, and references between forms are
        // resolved after them. With an enclosing bracket the notification is left to whoever
        // opened it.
        if (ownList) ownList->Notify();
        GlobalFixupReferences();
    } catch (...) {
        root->SetComponentStateFlags(csReading, false);
        // References still waiting on behalf of this root are dropped before the exception goes
        // on, because a root created here is deleted as the stack unwinds.
        RemoveFixupReferences(root, QString());
        throw;
    }
    created.release();
    return root;
}

// --- reading a component's data ---

void TXMLReader::ReadData(TComponent* instance) {
    // The outermost call supplies the list and nested calls for child components append to the
    // same one. Resolving waits until the whole tree exists, since a property may name a component
    // that stands later in the file. By then m_fixups is back to null and the list lives on only
    // in this local.
    std::vector<TPendingFixup> fixups;
    const bool outermost = !m_fixups;
    {
        const TRestoreOnExit fixupList(m_fixups, outermost ? &fixups : m_fixups);
        const TRestoreOnExit component(m_component, instance);
        std::vector<XmlPtr<IXMLNode>> components;
        // Properties are applied before any child is created. The child elements are merely
        // gathered here and read in the next step.
        ReadObject(PublishedOf(instance), m_current.Get(), &components);
        ReadChildComponents(instance, components);
    }
    if (outermost) ResolveFixups(fixups);
}

void TXMLReader::ReadChildComponents(TComponent* instance,
                                     const std::vector<XmlPtr<IXMLNode>>& components) {
    // An inline frame becomes the root for its own children, so the names in their references are
    // looked up inside the frame and not in the surrounding form.
    const bool inlineFrame = instance->ComponentState() & csInline;
    const TRestoreOnExit root(m_root, inlineFrame ? instance : m_root);
    const TRestoreOnExit lookupRoot(m_lookupRoot, inlineFrame ? instance : m_lookupRoot);
    const TRestoreOnExit parent(m_parent, instance->GetChildParent());
    TComponent* childOwner = instance->GetChildOwner();
    // This has to follow the change of m_root above: a frame without a child owner of its own then
    // owns its children itself.
    const TRestoreOnExit owner(m_owner, childOwner ? childOwner : m_root);
    for (const XmlPtr<IXMLNode>& component : components) ReadComponentElement(component.Get());
}

void TXMLReader::ReadComponentElement(IXMLNode* element) {
    if (SameText(element->GetAttribute(kInheritedAttribute), QStringLiteral("True"))) {
        // The component already exists, so its parent and name are left alone and only its state
        // is read.
        ReadComponentState(InheritedComponent(element), element);
        return;
    }
    // The pointer covers the time until the state is read, so a failure deletes the half-read
    // component. After release it belongs to the owner it was created with.
    std::unique_ptr<TComponent> component(CreateComponent(element));
    component->SetParentComponent(m_parent);
    component->SetName(element->GetAttribute(kNameAttribute));
    ReadComponentState(component.get(), element);
    component.release();
}

TComponent* TXMLReader::InheritedComponent(IXMLNode* element) const {
    const QString name = element->GetAttribute(kNameAttribute);
    TComponent* component = m_owner ? m_owner->FindComponent(name) : nullptr;
    // The tag must also match the class of the component found. A name that now belongs to another
    // class is reported like a missing one.
    if (!component || !SameText(component->ClassName(), element->NodeName())) {
        throw EReadError(QStringLiteral("Ancestor for '%1' not found").arg(name));
    }
    component->SetComponentStateFlags(csLoading, true);
    return component;
}

void TXMLReader::ReadComponentState(TComponent* component, IXMLNode* element) {
    // The parts are listed before ReadState, so components created while reading are not among
    // them. The component itself already has csLoading, from CreateComponent or
    // InheritedComponent.
    const std::vector<TComponent*> parts = SubComponents(component);
    for (TComponent* part : parts) part->SetComponentStateFlags(csLoading | csReading, true);
    component->SetComponentStateFlags(csReading, true);
    {
        const TRestoreOnExit current(m_current, XmlPtr<IXMLNode>(element));
        component->ReadState(*this);
    }
    component->SetComponentStateFlags(csReading, false);
    for (TComponent* part : parts) part->SetComponentStateFlags(csReading, false);
    // Components read as children have been listed during ReadState, so they stand in the list
    // before the component that contains them. The root is the exception: it is listed first.
    MarkLoaded(component);
    for (TComponent* part : parts) MarkLoaded(part);
}

TComponent* TXMLReader::CreateComponent(IXMLNode* element) {
    // This lookup stands outside the try block, so an unknown class is raised without going
    // through the application's handler first.
    const TPersistentClass& componentClass = FindComponentClass(element->NodeName());
    TComponent* component = nullptr;
    try {
        component = componentClass.Create(m_owner);
    } catch (...) {
        // The user sees what went wrong with the component before the load fails.
        ApplicationHandleException(nullptr, std::current_exception());
        throw;
    }
    // Set before the caller assigns parent and name, so both already happen in the loading state.
    component->SetComponentStateFlags(csLoading, true);
    return component;
}

void TXMLReader::MarkLoaded(TComponent* component) {
    // The same component can come up again when a later class level reads it as inherited. The
    // search keeps it to one entry.
    if (std::find(m_loaded->begin(), m_loaded->end(), component) == m_loaded->end()) {
        m_loaded->push_back(component);
    }
}

// --- properties ---

void TXMLReader::ReadObject(const TPublishedObject& object, IXMLNode* element,
                            std::vector<XmlPtr<IXMLNode>>* components) {
    // Applies an element to an object in three steps: attributes, then child elements in document
    // order, then the data the object streams itself. A null components pointer means the object
    // is not a component. Its Name and Inherited are then ordinary properties, and component
    // elements below it are dropped.
    const TRestoreOnExit current(m_current, XmlPtr<IXMLNode>(element));
    const bool isComponent = components != nullptr;
    const auto isProperty = [isComponent](const QString& name) {
        return !SameText(name, kClassNameAttribute) &&
               !(isComponent &&
                 (SameText(name, kNameAttribute) || SameText(name, kInheritedAttribute)));
    };
    const XmlPtr<IXMLNamedNodeMap> attributes = element->Attributes();
    const std::int32_t attributeCount = attributes->Count();
    for (std::int32_t index = 0; index < attributeCount; ++index) {
        const XmlPtr<IXMLNode> attribute = attributes->Item(index);
        const QString name = attribute->NodeName();
        if (isProperty(name)) ReadProperty(object, name, attribute->NodeValue(), {}, false);
    }
    ForEachElement(element, [&](IXMLNode* child) {
        switch (XFormElementKind(child)) {
            case TXFormElementKind::ObjectProperty:
                return ReadObjectPropertyElement(object, child);
            case TXFormElementKind::Property: {
                const QString name = child->NodeName();
                if (!isProperty(name)) return;
                return ReadProperty(object, name, child->Text(),
                                    child->GetAttribute(kValueTypeAttribute), true);
            }
            case TXFormElementKind::Component:
                if (components) components->emplace_back(child);
                return;
            default:
                return;
        }
    });
    if (object.Persistent) {
        // DefinePropertiesOf calls back into DefineProperty and DefineBinaryProperty, which learn
        // from m_defining whose data they read and from m_current where to look.
        const TRestoreOnExit defining(m_defining, object.Persistent);
        DefinePropertiesOf(*object.Persistent, *this);
    }
}

void TXMLReader::ReadProperty(const TPublishedObject& object, const QString& path,
                              const QString& text, const QString& valueType, bool fromElement) {
    ReadingProperty(object, path, [&] {
        const TPropertyTarget target = ResolvePropertyPath(object, path);
        QObject* handlerRoot = dynamic_cast<QObject*>(m_root);
        if (!target.Property) {
            // Data the object streams itself: an element of its own name is read with the rest
            // of those data; other text is taken as the property index takes it.
            TDefinedProperty defined;
            if (fromElement && !path.contains(u'.') && target.Object.Persistent &&
                FindDefinedProperty(*target.Object.Persistent, path, defined)) {
                return;
            }
            return SetTargetText(target, text, handlerRoot);
        }
        switch (target.Property->Kind()) {
            case pkClass:
                return SetObjectProperty(object, target, path, text, valueType);
            // Kinds the reader has no text form for are skipped without an error.
            case pkOther:
                return;
            default:
                return SetTargetText(target, text, handlerRoot);
        }
    });
}

void TXMLReader::SetObjectProperty(const TPublishedObject& object, const TPropertyTarget& target,
                                   const QString& path, const QString& text,
                                   const QString& valueType) {
    // A reference to another object is not assigned here, because its target may not exist yet. It
    // is queued as a fixup, and only the Collection value type acts at once.
    const TPublishedObject held = PropertyObject(target.Object, *target.Property);
    if (SameText(valueType.trimmed(), QStringLiteral("Collection"))) {
        // A property element holds only text, so the collection ends up empty.
        auto* collection = dynamic_cast<TCollection*>(held.Persistent);
        if (!collection) RaiseInvalidValue();
        return collection->Clear();
    }
    // A read-only property holding a subcomponent is passed over quietly, since that part exists
    // already and its name in the file has nothing to set. Any other read-only object property is
    // an error.
    if (!target.Property->Writable()) {
        const auto* part = dynamic_cast<const TComponent*>(held.Persistent);
        if (part && (part->ComponentStyle() & csSubComponent)) return;
        throw EPropertyError(QStringLiteral("Property is read-only"));
    }
    // Component, lookup root and the object's name for errors are recorded now, because the
    // reader's members will have moved on when the fixup is resolved.
    TPropFixup fixup;
    fixup.Instance = target.Object;
    fixup.InstanceComponent = m_component;
    fixup.Property = target.Property;
    fixup.Root = m_lookupRoot;
    fixup.Name = text.trimmed();
    m_fixups->push_back({std::move(fixup), ObjectName(object), path});
}

void TXMLReader::ReadObjectPropertyElement(const TPublishedObject& object, IXMLNode* element) {
    const QString tag = element->NodeName();
    // Declared outside the guarded block so that the nested read below runs outside it. Errors
    // inside the held object then name that object and are not wrapped a second time.
    TPublishedObject held;
    ReadingProperty(object, tag, [&] {
        const TPropertyTarget target = ResolvePropertyPath(object, tag);
        if (!target.Property) {
            throw EPropertyError(QStringLiteral("Property %1 does not exist").arg(target.Name));
        }
        if (target.Property->Kind() != pkClass) {
            throw EPropertyError(QStringLiteral("Invalid property path"));
        }
        held = PropertyObject(target.Object, *target.Property);
    });
    // A property that currently holds no object leaves nothing to read into, so the element is
    // skipped.
    if (!held.MetaObject) return;
    if (auto* collection = dynamic_cast<TCollection*>(held.Persistent)) {
        return ReadCollection(*collection, element);
    }
    ReadObject(held, element, nullptr);
}

void TXMLReader::ReadCollection(TCollection& collection, IXMLNode* element) {
    collection.BeginUpdate();
    try {
        // The items in the file replace those already there, including items read from an
        // ancestor's file. Each child element makes one item, whatever its tag, because Add picks
        // the class.
        collection.Clear();
        ForEachElement(element, [this, &collection](IXMLNode* child) {
            ReadObject(PublishedOf(collection.Add()), child, nullptr);
        });
    } catch (...) {
        collection.EndUpdate();
        throw;
    }
    collection.EndUpdate();
}

void TXMLReader::ResolveFixups(std::vector<TPendingFixup>& fixups) {
    // The first reference that fails ends the loop, and the ones after it stay unresolved. The
    // stored name and path give the error the same form as one raised while reading.
    for (const TPendingFixup& pending : fixups) {
        try {
            ResolveFixup(pending.Fixup);
        } catch (const Exception& error) {
            RaiseReadError(pending.ObjectName, pending.Path, error.Message());
        }
    }
}

// --- data the objects stream themselves ---

XmlPtr<IXMLNode> TXMLReader::FindDataElement(const QString& name) const {
    XmlPtr<IXMLNode> found;
    // Looks only at direct children of the current element. The visit runs on to the end, so the
    // null test is what makes the first match win.
    ForEachElement(m_current.Get(), [&](IXMLNode* child) {
        if (!found && SameText(child->NodeName(), name)) found = XmlPtr<IXMLNode>(child);
    });
    return found;
}

void TXMLReader::DefineProperty(const QString& name, TReaderProc readData, TWriterProc, bool) {
    if (!m_defining) return;
    const XmlPtr<IXMLNode> element = FindDataElement(name);
    if (!element) return;
    // A string list takes the element's text whole, whatever its ValueType, and readData is not
    // called.
    if (auto* strings = dynamic_cast<TStrings*>(m_defining))
        return strings->SetText(element->Text());
    const TValueType type = ValueTypeCode(element->GetAttribute(kValueTypeAttribute));
    if (!readData || type == vaNull) return;
    TMemoryStream stream;
    TWriter writer(stream);
    // The text is turned into the stream form that readData expects. For ValueType Integer and
    // text "5" the writer stores the integer 5, and after the rewind readData gets it back through
    // a TReader. Text that does not fit its type raises a reading error, unlike a failure in
    // readData below.
    ReadingProperty(PublishedOf(m_defining), name, [&] {
        if (type == vaList) return WriteListValue(writer, element.Get());
        WriteTextValue(writer, type, element->Text());
    });
    stream.SetPosition(0);
    TReader reader(stream);
    try {
        readData(&reader);
    } catch (...) {
        // What the object makes of its own data is its own affair.
    }
}

void TXMLReader::DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc,
                                      bool) {
    if (!m_defining || !readData) return;
    const XmlPtr<IXMLNode> element = FindDataElement(name);
    if (!element) return;
    ReadingProperty(PublishedOf(m_defining), name, [&] {
        // The element's text is hex and needs no ValueType. Here readData runs inside the guarded
        // block, so unlike in DefineProperty its errors are raised as reading errors.
        const QByteArray bytes = HexTextToBytes(element->Text());
        TMemoryStream stream;
        stream.WriteBuffer(bytes.constData(), bytes.size());
        stream.SetPosition(0);
        readData(&stream);
    });
}

// --- the files of a form ---

bool ReadXFormFile(const QString& fileName, TComponent*& instance) {
    // When the file cannot be loaded, instance is left as it was. With a null instance, the
    // component created from the form's class is handed back through it.
    TXMLReader reader;
    if (!reader.LoadFromFile(fileName)) return false;
    instance = reader.ReadRootComponent(instance);
    return true;
}

bool InitInheritedXForm(TComponent* instance, const QMetaObject* rootAncestor,
                        const QString& folder, QString& fileName,
                        const std::function<void(const QString&)>& levelRead) {
    auto* object = dynamic_cast<QObject*>(instance);
    if (!object) return false;
    // Held until the function returns, over all levels and the final fixups.
    const TGlobalNameSpaceWriteLock nameSpace;
    // A form read as part of another load gets its Loaded step with that load's components.
    std::optional<TGlobalLoadingBracket> bracket;
    if (!(instance->ComponentState() & (csLoading | csInline))) bracket.emplace();
    const QString base = FolderWithDelimiter(folder);
    bool read = false;
    // Base classes come first: a form class TChild derived from TBase reads TBase.xfm and then
    // TChild.xfm, whose inherited elements find the components made before. With the bracket open,
    // the single reads start no list of their own, so Loaded runs once after the last level.
    for (const QMetaObject* level : ClassLevels(object->metaObject(), rootAncestor)) {
        const QString path = base + MetaClassName(level) + QStringLiteral(".xfm");
        TComponent* target = instance;
        // A level without a readable file is skipped, and fileName ends up as the last file that
        // was read. It stays untouched when there was none.
        if (!ReadXFormFile(path, target)) continue;
        read = true;
        fileName = path;
        if (levelRead) levelRead(path);
    }
    if (bracket) {
        bracket->Notify();
        // The form is loaded now: references other forms made to it wait no longer.
        GlobalFixupReferences();
    }
    return read;
}
