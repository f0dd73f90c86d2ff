/*
 * Converts a form element into a new XML document, either by cloning the whole tree or by
 * collecting only its string data. In the second case Component walks the component elements,
 * while Properties and ObjectProperty call each other down through nested objects, passing along a
 * growing name prefix so that nested values become attributes of the enclosing component or item.
 * Class information decides which names count as strings, so component classes must be registered
 * before a conversion. Item classes found on the way are cached for the length of one conversion.
 */
#include "XFormToXML.h"

#include <map>
#include <memory>
#include <utility>

#include "XMLReader.h"
#include "XmlElements.h"
#include "kqcontrols/KQXmlDocument.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Collection.h"
#include "vcl/PropertyIndex.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

namespace {

const QString kClassName = QStringLiteral("ClassName");
const QString kName = QStringLiteral("Name");

bool IsObjectPropertyElement(IXMLNode* element) {
    return XFormElementKind(element) == TXFormElementKind::ObjectProperty;
}

// The kind test comes first, so an element that also carries a ClassName counts as an object
// property and is not matched here, even if its ValueType is String.
bool IsStringPropertyElement(IXMLNode* element) {
    return XFormElementKind(element) == TXFormElementKind::Property &&
           SameText(element->GetAttribute(QStringLiteral("ValueType")), QStringLiteral("String"));
}

bool IsComponentElement(IXMLNode* element) {
    return XFormElementKind(element) == TXFormElementKind::Component;
}

// The class a property of kind pkClass declares it holds.
const QMetaObject* HeldClass(const TPropInfo& property) {
    return property.Kind() == pkClass ? property.Type().metaObject() : nullptr;
}

// Whether a dotted path from the class reaches a string property.
bool IsStringPath(const QMetaObject* metaObject, const QString& path) {
    // For "Font.Name" the first pass finds Font and moves on to the class it declares, and the
    // second finds Name, whose kind decides. An unknown segment, or a property before the last one
    // that declares no class, gives false.
    const QStringList segments = path.split(u'.');
    for (qsizetype i = 0; i < segments.size() && metaObject; ++i) {
        const TPropInfo* property = TPropertyIndex::Of(metaObject).Find(segments[i]);
        if (!property) return false;
        if (i == segments.size() - 1) return property->Kind() == pkString;
        metaObject = HeldClass(*property);
    }
    return false;
}

class TStringsOnlyConverter {
public:
    // Fills `target` from the form or component element `source`.
    void Component(IXMLNode* source, IXMLElement* target) {
        // An unregistered class only costs the element its own properties. The loop over the
        // children still runs, since their classes may be registered.
        const TPersistentClass* persistentClass = GetClass(source->NodeName());
        if (persistentClass) {
            Properties(source, persistentClass->MetaObject, persistentClass, QString(), target);
        }
        for (const XmlPtr<IXMLNode>& child : ChildElements(source)) {
            if (!IsComponentElement(child.Get())) continue;
            XmlPtr<IXMLElement> converted = target->AddChild(ConvertedTag(child.Get()));
            Component(child.Get(), converted.Get());
        }
    }

    static QString ConvertedTag(IXMLNode* source) {
        const QString name = source->GetAttribute(kName);
        return name.isEmpty() ? source->NodeName() : name;
    }

private:
    // The string properties of the object element `source` of class `metaObject` into `target`,
    // each named `prefix` + its name. `componentClass` is the object's class when the object is
    // a component itself, else null.
    void Properties(IXMLNode* source, const QMetaObject* metaObject,
                    const TPersistentClass* componentClass, const QString& prefix,
                    IXMLElement* target) {
        XmlPtr<IXMLNamedNodeMap> attributes = source->Attributes();
        for (std::int32_t i = 0; i < attributes->Count(); ++i) {
            XmlPtr<IXMLNode> attribute = attributes->Item(i);
            const QString name = attribute->NodeName();
            // Name is skipped only for components. On a nested object such as a font it can be a
            // real property, so there it goes on to the path check.
            if (SameText(name, kClassName) || (componentClass && SameText(name, kName))) continue;
            if (IsStringPath(metaObject, name))
                target->SetAttribute(prefix + name, attribute->NodeValue());
        }
        for (const XmlPtr<IXMLNode>& child : ChildElements(source)) {
            const QString name = child->NodeName();
            if (IsStringPropertyElement(child.Get())) {
                target->SetAttribute(prefix + name, child->Text());
            } else if (IsObjectPropertyElement(child.Get())) {
                const TPropInfo* property = TPropertyIndex::Of(metaObject).Find(name);
                if (property) {
                    ObjectProperty(child.Get(), *property, componentClass, prefix + name, target);
                }
            }
        }
    }

    void ObjectProperty(IXMLNode* source, const TPropInfo& property,
                        const TPersistentClass* componentClass, const QString& path,
                        IXMLElement* target) {
        const QMetaObject* held = HeldClass(property);
        if (!held) return;
        if (held->inherits(&TStrings::staticMetaObject)) {
            // A string list without this child adds nothing to the target.
            XmlPtr<IXMLNode> lines = source->ChildNodes()->FindNode(QStringLiteral("Strings"));
            if (lines) target->AddChild(path + QStringLiteral(".Strings"))->SetText(lines->Text());
            return;
        }
        // A nested object writes into the same target under a longer prefix, so Name inside Font
        // becomes Font.Name. With null as the component class, collections further down can get
        // their item class only from the item's tag.
        if (!held->inherits(&TCollection::staticMetaObject)) {
            Properties(source, held, nullptr, path + u'.', target);
            return;
        }
        XmlPtr<IXMLElement> collection = target->AddChild(path);
        for (const XmlPtr<IXMLNode>& item : ChildElements(source)) {
            // The item element is added before its class is looked up, so an item of unknown class
            // stays as an empty element and the items after it keep their positions.
            XmlPtr<IXMLElement> converted = collection->AddChild(QStringLiteral("item"));
            if (const QMetaObject* itemClass = ItemClass(item.Get(), property, componentClass))
                Properties(item.Get(), itemClass, nullptr, QString(), converted.Get());
        }
    }

    // The class of a collection item element (see the header).
    const QMetaObject* ItemClass(IXMLNode* item, const TPropInfo& property,
                                 const TPersistentClass* componentClass) {
        const TPersistentClass* named = GetClass(item->NodeName());
        if (named && named->MetaObject->inherits(&TCollectionItem::staticMetaObject))
            return named->MetaObject;
        if (!componentClass || !componentClass->Create) return nullptr;
        const auto key = std::make_pair(componentClass->MetaObject, property.Name());
        const auto known = m_itemClasses.find(key);
        if (known != m_itemClasses.end()) return known->second;
        // The subscript stores a null entry first and found refers to that slot. If creation
        // throws or the property holds no collection, null remains as the cached answer and the
        // component is not created again for this property.
        const QMetaObject*& found = m_itemClasses[key];
        try {
            const std::unique_ptr<TComponent> scratch(componentClass->Create(nullptr));
            const TPublishedObject held = PropertyObject(scratch->Published(), property);
            if (auto* collection = dynamic_cast<TCollection*>(held.Persistent))
                found = collection->ItemClass().MetaObject;
        } catch (const Exception&) {
            // A class that cannot be made leaves its collection items without properties.
        }
        return found;
    }

    std::map<std::pair<const QMetaObject*, QString>, const QMetaObject*> m_itemClasses;
};

}  // namespace

XmlPtr<IXMLDocument> XFormToXML(IXMLElement* formElement, bool stringsOnly) {
    if (!formElement) return {};
    if (!stringsOnly) {
        XmlPtr<IXMLDocument> document = TXMLDocument::CreateWithRoot(formElement->NodeName());
        // The clone is made for the new document and then takes the place of the bare root that
        // CreateWithRoot built.
        document->SetDocumentElement(
            formElement->CloneNodeTo(document.Get(), true).Query<IXMLElement>().Get());
        return document;
    }
    XmlPtr<IXMLDocument> document =
        TXMLDocument::CreateWithRoot(TStringsOnlyConverter::ConvertedTag(formElement));
    TStringsOnlyConverter().Component(formElement, document->GetDocumentElement().Get());
    return document;
}
