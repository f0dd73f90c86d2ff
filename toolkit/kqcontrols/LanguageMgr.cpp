/*
 * Keeps the list of language items and a borrowed pointer to the current one, which answers text
 * lookups and translations. The list has to be loaded first, because selecting a language searches
 * it by Id; while no item is current, lookups give the default text and translations answer false.
 * Selecting also exchanges the Qt translator installed in the application. The global routines
 * forward to the one manager, and the last part builds a language resource file from the embedded
 * forms when the command line asks for it.
 */
#include "LanguageMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <cstdlib>

#include "XFormToXML.h"
#include "XMLReader.h"
#include "XmlElements.h"
#include "kqcontrols/CommandLine.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/Application.h"
#include "vcl/Dispatcher.h"
#include "vcl/Strings.h"
#include "vcl/SysUtils.h"

void (*LanguageResourceExit)(int exitCode) = [](int exitCode) { std::exit(exitCode); };

TLanguageMgr::TLanguageMgr() = default;

TLanguageMgr::~TLanguageMgr() = default;

std::int32_t TLanguageMgr::LoadLanguages(const QString& mask) {
    // The list owns the item that m_current points to, so the pointer is dropped before Clear
    // frees the items; otherwise it would dangle.
    m_current = nullptr;
    m_itemIndex = -1;
    if (mask.isEmpty()) return 0;
    m_list.Clear();
    const QString folder = WideExtractFilePath(mask);
    TSearchRecW search;
    for (int found = WideFindFirst(mask, faAnyFile & ~faDirectory, search); found == 0;
         found = WideFindNext(search)) {
        // The try block sits inside the loop, so a file that raises costs its own entry and the
        // search is still closed below. A file that is merely no valid language file raises
        // nothing; AddFromFile answers null and the list does not grow.
        try {
            m_list.AddFromFile(folder + search.Name);
        } catch (...) {
            ApplicationHandleException(this, std::current_exception());
        }
    }
    WideFindClose(search);
    return m_list.Count();
}

bool TLanguageMgr::SelectLanguage(const QString& id) {
    m_itemIndex = m_list.IndexOfId(id);
    if (m_itemIndex < 0) return false;
    m_current = m_list.GetItem(m_itemIndex);
    const bool loaded = m_current->Load();
    // Runs even when Load failed, because the item is current by then and Qt's texts should match
    // it. SelectQtTexts reads m_current without a check, so it must be set first.
    SelectQtTexts();
    return loaded;
}

void TLanguageMgr::SelectQtTexts() {
    // Translators belong to the application object: without one there is nothing to translate.
    if (!QCoreApplication::instance()) return;
    // The application holds a plain pointer to an installed translator, so the old one is taken
    // out before it is destroyed. This happens before the new locale is looked at, so each early
    // return below leaves Qt with its built-in English texts.
    if (m_qtTexts) QCoreApplication::removeTranslator(m_qtTexts.get());
    m_qtTexts.reset();
    const std::optional<QLocale> locale = m_current->Locale();
    if (!locale) return;
    auto texts = std::make_unique<QTranslator>();
    // Qt builds the file name from these parts and falls back from the specific to the general:
    // for a German locale it can try "qtbase_de_DE" and then "qtbase_de".
    if (!texts->load(*locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(texts.get());
    // Installing does not pass ownership, so the translator is kept here for as long as it is in
    // use.
    m_qtTexts = std::move(texts);
}

QString TLanguageMgr::GetText(const QString& key, const QString& defaultText) {
    return m_current ? m_current->GetText(key, defaultText) : defaultText;
}

bool TLanguageMgr::TranslateForm(TComponent* form) {
    return m_current && m_current->TranslateForm(form);
}

bool TLanguageMgr::TranslateAction(TComponent* action, const QString& key) {
    return m_current && m_current->TranslateAction(action, key);
}

bool TLanguageMgr::TranslateAll() {
    return m_current && m_current->TranslateAll();
}

std::int32_t TLanguageMgr::GetLanguages(TStrings* strings) {
    strings->Clear();
    for (std::int32_t i = 0; i < m_list.Count(); ++i) {
        TLanguageItem* item = m_list.GetItem(i);
        // The objects are the list's own items, so they become invalid once LoadLanguages rebuilds
        // the list.
        strings->AddObject(item->DisplayName(), item);
    }
    return m_list.Count();
}

TLanguageMgr* LanguageMgr() {
    struct THolder {
        TLanguageMgr* manager = TSingleton::Acquire<TLanguageMgr>();
        ~THolder() { TSingleton::Release(manager); }
    };
    // A function-local static is built on the first call and destroyed at program exit, where its
    // destructor releases the manager.
    static THolder holder;
    return holder.manager;
}

std::int32_t LoadLanguages(const QString& mask) {
    const std::int32_t count = LanguageMgr()->LoadLanguages(mask);
    // The switches are looked at after the languages are loaded; when one applies, this call
    // normally ends the program and the count is never returned.
    if (QCoreApplication::instance()) MakeLanguageResource(QCoreApplication::arguments());
    return count;
}

bool SelectLanguage(const QString& id) {
    return LanguageMgr()->SelectLanguage(id);
}

QString GetLangText(const QString& key) {
    return LanguageMgr()->GetText(key, QString());
}

QString GetLangTextDef(const QString& key, const QString& defaultText) {
    return LanguageMgr()->GetText(key, defaultText);
}

// Copies the pattern in one pass and appends arguments straight to the result, so a "%s" inside an
// argument is not expanded again. For example, "%s of %s: 100%% %d" with the single argument "3"
// gives "3 of : 100% %d".
QString FormatLangPattern(const QString& pattern, const QStringList& arguments) {
    QString result;
    qsizetype next = 0;
    for (qsizetype index = 0; index < pattern.size(); ++index) {
        // A "%" at the very end has no directive; the null character matches neither case, so the
        // "%" is copied as it is.
        const QChar directive = index + 1 < pattern.size() ? pattern[index + 1] : QChar();
        if (pattern[index] == u'%' && directive == u's') {
            if (next < arguments.size()) result += arguments[next];
            // Counted even when the arguments have run out, so each further "%s" also gives
            // nothing.
            ++next;
            ++index;
        } else if (pattern[index] == u'%' && directive == u'%') {
            result += u'%';
            ++index;
        } else {
            result += pattern[index];
        }
    }
    return result;
}

QString FormatLangText(const QString& key, const QStringList& arguments,
                       const QString& defaultText) {
    return FormatLangPattern(GetLangTextDef(key, defaultText), arguments);
}

bool TranslateForm(TComponent* form) {
    return LanguageMgr()->TranslateForm(form);
}

bool TranslateFrame(TComponent* container) {
    return LanguageMgr()->TranslateForm(container);
}

bool TranslateAllForms() {
    return LanguageMgr()->TranslateAll();
}

bool TranslateAction(TComponent* action, const QString& key) {
    return LanguageMgr()->TranslateAction(action, key);
}

// ---- developer switches ----

namespace {

const QString kEmbeddedForms = QStringLiteral(":/xforms");

// The embedded form files, in byte order of their names.
QStringList EmbeddedFormFiles() {
    QStringList names = QDir(kEmbeddedForms).entryList({QStringLiteral("*.xfm")}, QDir::Files);
    // QDir's default order ignores case; comparing the UTF-8 bytes puts "B" before "a" and fixes
    // the order in which the forms are written to the resource file.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names;
}

// The converted form element of an embedded form file; none when it is no form file or was not
// read whole.
XmlPtr<IXMLElement> ConvertedForm(const QString& fileName, bool stringsOnly) {
    QFile file(kEmbeddedForms + u'/' + fileName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    XmlPtr<IXMLDocument> source = XMLDocumentFromUTF8(file.readAll());
    TXMLReader reader;
    // The order matters: the reader is given the document only after it has proved well-formed,
    // and FormElement is used only after a successful load.
    if (!WellFormed(source.Get()) || !reader.LoadFromDocument(source)) return {};
    XmlPtr<IXMLDocument> converted = XFormToXML(reader.FormElement().Get(), stringsOnly);
    return converted ? converted->GetDocumentElement() : XmlPtr<IXMLElement>();
}

// Which switch the arguments hold and the file it names; false without one.
bool FindLanguageResourceSwitch(const QStringList& arguments, bool& stringsOnly,
                                QString& outputFile) {
    struct TSwitch {
        const char16_t* name;
        const char16_t* defaultFile;
        bool stringsOnly;
    };
    static constexpr TSwitch kSwitches[] = {{u"MakeLangRes", u"MakeNewLang.dat", true},
                                            {u"MakeFormRes", u"MakeForms.xml", false}};
    const QStringList parameters = commandline::Parameters(arguments);
    // The table order decides when both switches are given: MakeLangRes wins and the other is
    // ignored.
    for (const TSwitch& candidate : kSwitches) {
        QString rest;
        if (!commandline::FindSwitch(parameters, QString::fromUtf16(candidate.name),
                                     QStringLiteral("-/"), true, rest)) {
            continue;
        }
        // For "-MakeLangRes:out.dat" the rest is ":out.dat" and the file "out.dat"; a lone ":"
        // leaves nothing, so the default file is used.
        if (rest.startsWith(u':')) rest.remove(0, 1);
        outputFile = rest.isEmpty() ? QString::fromUtf16(candidate.defaultFile) : rest;
        stringsOnly = candidate.stringsOnly;
        return true;
    }
    return false;
}

}  // namespace

void MakeLanguageResource(const QStringList& arguments) {
    bool stringsOnly = true;
    QString outputFile;
    if (!FindLanguageResourceSwitch(arguments, stringsOnly, outputFile)) return;
    const QStringList formFiles = EmbeddedFormFiles();
    if (formFiles.isEmpty()) return;
    XmlPtr<IXMLDocument> resource =
        TXMLDocument::CreateWithRoot(QStringLiteral("LanguageResource"));
    for (const QString& fileName : formFiles) {
        XmlPtr<IXMLElement> converted;
        try {
            converted = ConvertedForm(fileName, stringsOnly);
        } catch (const Exception&) {
            // Skips a form whose conversion raises a toolkit exception, just as the null check
            // below skips one that gave no element.
            continue;
        }
        if (!converted) continue;
        XmlPtr<IXMLElement> forms =
            resource->GetDocumentElement()->ChildNode(QStringLiteral("Forms"));
        // Cuts off ".xfm", which the file filter guarantees: "Main.xfm" has 8 characters and
        // leaves "Main".
        const QString formName = fileName.left(fileName.size() - 4);
        if (XmlPtr<IXMLNode> old = forms->ChildNodes()->FindNode(formName))
            forms->RemoveChild(old.Get());
        // The converted element belongs to its own document, so a deep copy made for the resource
        // document is appended instead.
        forms->AppendChild(converted->CloneNodeTo(resource.Get(), true).Get());
    }
    if (!SaveXMLDocument(resource.Get(), outputFile))
        throw EFCreateError(Format(u"Cannot create file \"%s\"", {outputFile}));
    Application->MessageBox(
        QStringLiteral("Make language resource file successfully complete.\r\n") + outputFile,
        QStringLiteral("Information"), MB_OK | MB_ICONINFORMATION);
    // The default hook does not return, and std::exit still destroys static objects, the manager's
    // holder among them. With a hook that returns, control goes back to the caller as usual.
    LanguageResourceExit(0);
}
