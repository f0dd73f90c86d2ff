// TLanguageItem: one language file of the program (root LanguageResource) with what it says
// about itself (Id, name, display name, Windows locale id, code page, default font, help file),
// its text lookup by key, and the translation of forms, frames and actions by their published
// properties. The language manager (LanguageMgr.h) keeps one item per file in a TLanguageList;
// the settings dialog previews an item that is not current by calling Load and TranslateForm.
//
// The document is loaded on demand (Load, GetDocument, FindSection) and then kept; lookups of a
// form's or an action's element go through a one-entry cache of the last path selected. Once a
// lookup succeeds in the by-class layout of the Forms section (the tag is the class, the `name`
// attribute the component), the item takes component names from `name` attributes for the rest
// of its life.
//
// Translating sends the toolkit notices of the mfToolkit family: WM_TRANSLATEQUERY (wParam the
// object about to be translated as a TObject*, lParam the item) to every form, frame and scroll
// box of the owner's control tree, which may answer non-zero to keep that object as it is; and,
// after each TranslateForm, WM_FORMTRANSLATED (wParam the LangID, lParam the item) to every
// control of the form, parents first, followed by CM_SKINCHANGED for each control that is no
// form and left the result 0. Everything runs on the main thread.
#pragma once

#include <QLocale>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "kqcontrols/KQxmldom.h"
#include "vcl/Graphics.h"
#include "vcl/Object.h"

class TComponent;
class TLanguageList;
class TWinControl;

class TLanguageItem : public TObject {
public:
    // An item for the language file at `fileName` (as found; made absolute for FullPath).
    TLanguageItem(TLanguageList* list, const QString& fileName);
    ~TLanguageItem() override;

    // Loads the file unless the document is held, checks the root, reads the attributes, the
    // default font and the help file, and clears the path cache. False (and no document) when
    // the file is missing, not well-formed or has another root. A file that exists but cannot
    // be read raises EFOpenError; a default font colour that is no colour raises EConvertError.
    bool Load();
    // Loads; true when the document is a language file with a non-empty `name`.
    bool IsValid();
    // Loads, then answers the document, or none.
    XmlPtr<IXMLDocument> GetDocument();
    // Lets the document go (it is loaded again on demand).
    void FreeDocument();

    // The text of `key` in the Strings section of the document held; the default without a
    // document or without the key.
    QString GetText(const QString& key, const QString& defaultText);
    // The child element of LanguageResource with that tag (loading the document), or none.
    XmlPtr<IXMLElement> FindSection(const QString& name);

    // Applies the form's element of the Forms section to a form, frame or other container and
    // its owned components, then sends the translated notice through its controls. True, also
    // when the section has no element for it.
    bool TranslateForm(TComponent* form);
    // Applies the element `key` under the element of the action's owner to the action; true
    // when something was set.
    bool TranslateAction(TComponent* action, const QString& key);
    // Translates every form of the screen, in the screen's order; true when every one was.
    bool TranslateAll();

    TLanguageList* List() const { return m_list; }
    const QString& Id() const { return m_id; }
    const QString& Name() const { return m_name; }
    const QString& LocaleName() const { return m_localeName; }
    // The locale's own name of its language when LangID is a known Windows locale id, else
    // LocaleName.
    const QString& DisplayName() const { return m_displayName; }
    std::int32_t LangID() const { return m_langID; }
    // The locale LangID stands for; none for a LangID that is no known Windows locale id.
    std::optional<QLocale> Locale() const;
    std::int32_t CodePage() const { return m_codePage; }
    const QString& FileName() const { return m_fileName; }
    const QString& FullPath() const { return m_fullPath; }
    // The full path's folder, with a trailing '/'.
    const QString& Folder() const { return m_folder; }
    // The language's default font and help file (full path, empty when none). Read and kept;
    // nothing applies them.
    const TFont* DefaultFont() const { return &m_defaultFont; }
    const QString& HelpFile() const { return m_helpFile; }
    // Whether component names come from `name` attributes (set once, kept).
    bool UsesNameAttribute() const { return m_useNameAttribute; }

private:
    void ReadAttributes(IXMLNode* root);
    void ReadDefaults(IXMLNode* root);
    // The node a lite path selects from the document held, through the one-entry cache.
    XmlPtr<IXMLNode> Select(const QString& path);
    XmlPtr<IXMLNode> FindFormNode(TComponent* form);
    XmlPtr<IXMLNode> FindActionNode(TComponent* owner, const QString& key);
    QString ComponentName(IXMLNode* element) const;
    // One translation on behalf of an owner: the owner and the controls of its tree that the
    // translate query asks (its forms, frames and scroll boxes, depth first), found once.
    struct TTranslation {
        TComponent* Owner;
        std::vector<QPointer<TWinControl>> QueryReceivers;
    };
    static TTranslation TranslationFor(TComponent* owner);
    bool TranslateObject(const TTranslation& translation, const TPublishedObject& object,
                         IXMLNode* element, bool withSubObjects);
    bool TranslateSubObject(const TTranslation& translation, const TPublishedObject& target,
                            IXMLNode* element);
    bool SetPropText(const TPublishedObject& object, const QString& name, const QString& text);
    bool QueryTranslate(const TTranslation& translation, const TPublishedObject& object);
    void NotifyTranslated(TComponent* form);

    TLanguageList* m_list;
    XmlPtr<IXMLDocument> m_document;
    QString m_id;
    QString m_name;
    QString m_localeName;
    QString m_displayName;
    std::int32_t m_langID = 0;
    std::int32_t m_codePage = 0;
    QString m_fileName;
    QString m_fullPath;
    QString m_folder;
    TFont m_defaultFont;
    QString m_helpFile;
    QString m_lastPath;
    XmlPtr<IXMLNode> m_lastNode;
    std::atomic<int> m_queryLevel{0};
    std::atomic<int> m_notifyLevel{0};
    bool m_useNameAttribute = false;
};
