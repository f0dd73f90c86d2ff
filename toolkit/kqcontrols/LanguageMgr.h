// TLanguageMgr: the program's one language manager (reached through LanguageMgr(), made on
// first use and freed at program exit): the list of language files found beside the program,
// the current language, text lookup by key, and the translation of forms, frames and actions
// with the current language (see LanguageItem.h for what a translation does). The global
// routines below act on it; at start-up the application object calls LoadLanguages with the
// mask "Languages/*.xml" in the program folder, then SelectLanguage, and TranslateAllForms
// after a change of language. Qt's own texts (its file and folder dialogs, its standard buttons)
// follow the current language too.
//
// LoadLanguages also runs the developer switches (MakeLanguageResource): started with
// "-MakeLangRes[:file]" or "/MakeFormRes[:file]", the program writes the texts (or the whole
// content) of the form files compiled into it (Qt resources ":/xforms/*.xfm") into a language
// resource file, says so in a message box and ends.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "kqcontrols/LanguageItem.h"
#include "kqcontrols/LanguageList.h"
#include "kqcontrols/Singleton.h"

class QTranslator;
class TComponent;
class TStrings;

class TLanguageMgr : public TSingleton {
public:
    TLanguageMgr();
    ~TLanguageMgr() override;

    // Forgets the current language and, for a non-empty mask ("folder/*.xml"), rebuilds the list
    // from the matching files in byte order of their names, keeping the valid language files. An
    // exception while reading one goes to the application's exception handler and the next file
    // is tried. Answers the number of languages.
    std::int32_t LoadLanguages(const QString& mask);
    // Makes the language with that Id (ASCII letters without case) current, loading it; answers
    // whether it loaded. An unknown id answers false, leaves the current item as it was and sets
    // ItemIndex to -1; a listed language whose file no longer loads becomes current anyway.
    // Qt's translations of its own texts for the language's locale ("qtbase" in Qt's translations
    // folder) take the place of the ones before; without a locale or a translation for it, Qt's
    // texts are its English ones.
    bool SelectLanguage(const QString& id);
    // The text of `key` in the current language; the default without one or without the key.
    QString GetText(const QString& key, const QString& defaultText);
    // Translate with the current language; false, doing nothing, when there is none.
    bool TranslateForm(TComponent* form);
    bool TranslateAction(TComponent* action, const QString& key);
    bool TranslateAll();
    // Clears `strings` and adds each language's display name with its item as the object, in
    // list order; answers the count.
    std::int32_t GetLanguages(TStrings* strings);

    TLanguageList* Languages() { return &m_list; }
    std::int32_t ItemIndex() const { return m_itemIndex; }
    TLanguageItem* Current() const { return m_current; }
    // The current language's Windows locale id (for the skin engine), 0 without one.
    std::int32_t LangID() const { return m_current ? m_current->LangID() : 0; }

private:
    void SelectQtTexts();

    TLanguageList m_list;
    std::int32_t m_itemIndex = -1;
    TLanguageItem* m_current = nullptr;
    // Qt's texts in the current language, installed in the application; none while Qt's own
    // English texts apply.
    std::unique_ptr<QTranslator> m_qtTexts;
};

TLanguageMgr* LanguageMgr();

// The global routines over LanguageMgr(). LoadLanguages runs the developer switches afterwards
// with the arguments of the running QCoreApplication.
std::int32_t LoadLanguages(const QString& mask);
bool SelectLanguage(const QString& id);
QString GetLangText(const QString& key);
QString GetLangTextDef(const QString& key, const QString& defaultText);
// A language text used as a printf-style pattern: each "%s" takes the next argument (empty once
// they run out) and "%%" gives "%"; any other "%" directive is kept as it is, so a translated
// text can never make the program read arguments it was not given.
QString FormatLangPattern(const QString& pattern, const QStringList& arguments);
// FormatLangPattern over the text of `key` (the default without a language or the key).
QString FormatLangText(const QString& key, const QStringList& arguments,
                       const QString& defaultText = QString());
bool TranslateForm(TComponent* form);
bool TranslateFrame(TComponent* container);
bool TranslateAllForms();
bool TranslateAction(TComponent* action, const QString& key);

// The developer switches, over a program's arguments (the program's path first, as
// QCoreApplication::arguments gives them): an argument "-" or "/" followed by MakeLangRes
// (texts only) or MakeFormRes (everything; ASCII letters without case), optionally followed by
// ":" and the output file ("MakeNewLang.dat" / "MakeForms.xml" without one). Each embedded form
// file is converted with XFormToXML and put under LanguageResource/Forms in place of an entry
// of the same name (its file name without ".xfm"); a file that does not convert is skipped.
// With a switch and at least one embedded form file the result is saved, a message box says so
// and LanguageResourceExit(0) ends the program; a file that cannot be written raises
// EFCreateError instead. Without a switch or embedded form files nothing happens.
void MakeLanguageResource(const QStringList& arguments);
// How the developer switches end the program (std::exit by default); tests put their own here.
extern void (*LanguageResourceExit)(int exitCode);
