// Form files: the XML files ("<ClassName>.xfm") that give a form or frame its components and
// their property values, one file per class level, and the reader that turns them into live
// components.
//
//   <xform>
//     <TfrmMain Name="frmMain" Caption="Quellary" Width="800" OnCreate="FormCreate">
//       <Font ClassName="TFont" Style="[fsBold]"/>
//       <TPanel Name="pnlTop" Align="alTop" Font.Color="clRed">
//         <TButton Name="btnOk" Caption="OK" PopupMenu="pmMain" OnClick="btnOkClick"/>
//       </TPanel>
//       <Hint ValueType="String">Two&#10;lines</Hint>
//       <TPopupMenu Name="pmMain"/>
//     </TfrmMain>
//   </xform>
//
// An object element's attributes are properties (dotted paths reach the properties of held
// objects); a child element with a ClassName attribute fills the object a property holds (a
// collection gets one item per child element); a child with a ValueType attribute and text is a
// property; a child with a Name is a component to create, its tag the class (found through the
// class registry), or, with Inherited="True", the component of that name and class an earlier
// class level made, whose values it changes; a child named after data the object streams itself (a
// string list's "Strings", binary data) is read when the object asks for it. Properties that hold
// components are fixups resolved once the whole root is read; events name the root's published
// handlers.
//
// InitInheritedXForm reads the files of every class level of a form, top ancestor first, into
// the one instance; a folder "" is the program folder, a folder starting ":/" reads the Qt
// resources compiled in with quellary_embed_xforms. Any error stops the load, leaves no component
// it made behind and propagates; reading errors say which object and property failed ("Error
// reading btnOk.Width: Invalid property value").
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "kqcontrols/KQxmldom.h"
#include "vcl/Component.h"
#include "vcl/ComponentReader.h"
#include "vcl/Filer.h"
#include "vcl/Fixups.h"
#include "vcl/PropertyIndex.h"

struct QMetaObject;

class TXMLReader : public TFiler, public TComponentReader {
public:
    TXMLReader() = default;
    ~TXMLReader() override = default;

    // Loads a form file; true when it exists and its root is "xform" (also without a form
    // element, which then sets nothing).
    bool LoadFromFile(const QString& fileName);
    // The same for a document already parsed; false for none.
    bool LoadFromDocument(const XmlPtr<IXMLDocument>& document);
    // Reads the form element into `root` and answers it; without a root, creates one of the form
    // element's class, without owner (freed again on errors).
    TComponent* ReadRootComponent(TComponent* root);

    // The data a persistent streams itself, found as child elements named like them.
    void DefineProperty(const QString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;
    // The form element of the file loaded (the first element inside "xform"), or none.
    XmlPtr<IXMLElement> FormElement() const { return m_formElement.Query<IXMLElement>(); }
    // Sets the root and the root names are looked up in.
    void SetRoot(TComponent* root);
    // Nothing is buffered: the data come from the document.
    void FlushBuffer() {}

    TComponent* Parent() const override { return m_parent; }
    TComponent* Owner() const override { return m_owner; }
    TComponent* Root() const override { return m_root; }
    TComponent* LookupRoot() const { return m_lookupRoot; }
    void ReadData(TComponent* instance) override;

private:
    // A fixup of the current read, with what its error message names.
    struct TPendingFixup {
        TPropFixup Fixup;
        QString ObjectName;
        QString Path;
    };

    void ReadComponentElement(IXMLNode* element);
    TComponent* CreateComponent(IXMLNode* element);
    // The component an earlier level made that an Inherited="True" element names (same name,
    // same class), marked loading; raises EReadError "Ancestor for '<name>' not found".
    TComponent* InheritedComponent(IXMLNode* element) const;
    // Reads the element's data into the component and its sub-components.
    void ReadComponentState(TComponent* component, IXMLNode* element);
    // Reads the component elements found among the instance's children, placed and owned as
    // the instance decides.
    void ReadChildComponents(TComponent* instance, const std::vector<XmlPtr<IXMLNode>>& components);
    // Attributes, property and object-property elements, then the data the object streams
    // itself, of `element` into `object`. For a component, `components` receives its component
    // elements (its Name is no property); other objects pass none and have no components.
    void ReadObject(const TPublishedObject& object, IXMLNode* element,
                    std::vector<XmlPtr<IXMLNode>>* components);
    void ReadProperty(const TPublishedObject& object, const QString& path, const QString& text,
                      const QString& valueType, bool fromElement);
    void SetObjectProperty(const TPublishedObject& object, const TPropertyTarget& target,
                           const QString& path, const QString& text, const QString& valueType);
    void ReadObjectPropertyElement(const TPublishedObject& object, IXMLNode* element);
    void ReadCollection(class TCollection& collection, IXMLNode* element);
    void ResolveFixups(std::vector<TPendingFixup>& fixups);
    void MarkLoaded(TComponent* component);
    // The child element of the current element with that tag, or null.
    XmlPtr<IXMLNode> FindDataElement(const QString& name) const;

    XmlPtr<IXMLDocument> m_document;
    XmlPtr<IXMLNode> m_formElement;
    XmlPtr<IXMLNode> m_current;
    TComponent* m_root = nullptr;
    TComponent* m_lookupRoot = nullptr;
    TComponent* m_owner = nullptr;
    TComponent* m_parent = nullptr;
    // The component whose data are being read (the one fixups of its sub-objects belong to).
    TComponent* m_component = nullptr;
    // The persistent whose streamed data are being read.
    TPersistent* m_defining = nullptr;
    std::vector<TComponent*>* m_loaded = nullptr;
    std::vector<TPendingFixup>* m_fixups = nullptr;
};

// What a child element of an object element is: an object-property element (it has a
// ClassName), a property element (a ValueType and exactly one text), a component element (a
// Name), or anything else (data an object streams itself, or nothing).
enum class TXFormElementKind { ObjectProperty, Property, Component, Other };
TXFormElementKind XFormElementKind(IXMLNode* element);

// Reads one form file into `instance` (without one, creates the form element's class and hands
// it back); true when the file exists and is a form file.
bool ReadXFormFile(const QString& fileName, TComponent*& instance);

// Reads the form files of every class level of `instance` strictly below `rootAncestor`
// ("<ClassName>.xfm" in `folder`), top level first; true when any level was read, with the path
// of the last level read in `fileName`; `levelRead`, when given, hears each file read. Components
// built meanwhile get their Loaded step once, at the end, unless the instance is itself being
// loaded inside another load.
bool InitInheritedXForm(TComponent* instance, const QMetaObject* rootAncestor,
                        const QString& folder, QString& fileName,
                        const std::function<void(const QString&)>& levelRead = {});
