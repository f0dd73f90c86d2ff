// The shipped language and form files: every language holds the keys and form entries the
// English one holds, and a name for every effect the effect manager lists; each form entry names
// a real form, component and property, and every form file builds its form.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "EntryFixture.h"
#include "base/com/ComPtr.h"
#include "core/KQResource.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "fxomat/Fxomat.h"
#include "kqcontrols/KQBaseDialog.h"
#include "kqcontrols/KQBaseFrame.h"
#include "kqcontrols/KQErrorInfo.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQProcessForm.h"
#include "kqcontrols/LanguageItem.h"
#include "kqcontrols/LanguageMgr.h"
#include "make/EditMedia.h"
#include "make/EditTextForm.h"
#include "make/MakeFrame.h"
#include "output/ui/JQProfileEdit.h"
#include "output/ui/ProfilePaneEx.h"
#include "output/ui/fraOutput.h"
#include "output/ui/frmConvert.h"
#include "output/ui/frmShare.h"
#include "output/ui/frmTurnOffComputer.h"
#include "output/ui/frmVideoStandard.h"
#include "player/PlayerFrame.h"
#include "shell/AboutForm.h"
#include "shell/MainForm.h"
#include "shell/MaskForm.h"
#include "shell/SettingsForm.h"
#include "shell/SplashForm.h"
#include "shell/StartForm.h"
#include "theme/PopupPlayer.h"
#include "theme/ThemePage.h"
#include "update/UpdateMainForm.h"
#include "vcl/PropertyIndex.h"

namespace {

// What a language file holds, by path: "Strings/KEY" and "Forms/form/component@Property" (with
// "Forms/form" and "Forms/form@Property" for the form itself), each with its text. The output
// profile sections repeat their tags, so their elements are told apart by ID:
// "Formats/FormatInfo[1]/name" and "Profiles/category[1]@title".
using TEntries = std::map<QString, QString>;

// Names the sections whose elements ReadEntries tells apart by ID and whose texts it reads one
// level deeper than those of Strings.
bool IsProfileSection(const QString& section) {
    return section == QLatin1String("Formats") || section == QLatin1String("Profiles");
}

// Walks the XML with a stack of the open elements' names and builds each key from it. Problems are
// reported as failed expectations that do not stop the test, so the caller still gets the entries
// read up to that point.
TEntries ReadEntries(const QString& file) {
    QFile source(file);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader reader(&source);
    TEntries entries;
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) path.removeLast();
        if (!reader.isStartElement()) continue;
        path.append(reader.name().toString());
        // Depth three is root, section, element: the level at which the profile sections repeat a
        // tag.
        const bool byId = path.size() == 3 && IsProfileSection(path[1]);
        // The ID goes onto the stack itself, so child elements inherit it: name inside the
        // FormatInfo with ID 1 becomes "Formats/FormatInfo[1]/name".
        if (byId)
            path.last() += u'[' + reader.attributes().value(QLatin1String("ID")).toString() + u']';
        // Leaves out the root element, so keys begin with the section.
        const QString here = path.mid(1).join(u'/');
        if (path.size() < 3) continue;
        // A map would silently keep one of two equal keys, so a repeated entry has to be caught
        // before it is stored.
        EXPECT_FALSE(entries.count(here)) << "twice: " << here.toStdString();
        if (path[1] == QLatin1String("Strings") ||
            (path.size() == 4 && IsProfileSection(path[1]))) {
            // This reads past the element's end tag, so the loop never sees that end and the name
            // must be taken off the stack here. Skipping that would put every later key under the
            // wrong parent.
            entries[here] = reader.readElementText();
            path.removeLast();
            continue;
        }
        // Creates the entry with an empty text, so that an element without attributes still counts
        // when the languages are compared.
        entries[here];
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            entries[here + u'@' + attribute.name().toString()] = attribute.value().toString();
    }
    // A parse error also ends the loop, so without this check a broken file would pass for a
    // shorter one.
    EXPECT_FALSE(reader.hasError())
        << file.toStdString() << ": " << reader.errorString().toStdString();
    return entries;
}

// Drops the texts, which differ by language, so that two files can be compared by what they hold.
std::set<QString> Paths(const TEntries& entries) {
    std::set<QString> paths;
    for (const auto& [path, text] : entries) paths.insert(path);
    return paths;
}

// Gives absolute paths sorted by name, and an empty list when nothing matches.
QStringList FilesIn(const QString& folder, const QString& pattern) {
    QStringList files;
    for (const QFileInfo& file : QDir(folder).entryInfoList({pattern}, QDir::Files, QDir::Name))
        files.append(file.absoluteFilePath());
    return files;
}

// Every form class with a form file, made as the program makes it.
const std::map<QString, std::function<TComponent*()>>& FormMakers() {
    // Keyed by class name, which is also the base name of the form file. Each call makes a new
    // component without an owner, so the caller must delete it; the tests do so through
    // unique_ptr.
    static const std::map<QString, std::function<TComponent*()>> makers = {
        {"TfraBase", [] { return CreateSkinned<TfraBase>(nullptr); }},
        {"TfraPlayer", [] { return CreateSkinned<TfraPlayer>(nullptr); }},
        {"TfraTheme", [] { return CreateSkinned<TfraTheme>(nullptr); }},
        {"TfraMake", [] { return CreateSkinned<TfraMake>(nullptr); }},
        {"TfrmBase", [] { return CreateSkinned<TfrmBase>(nullptr); }},
        {"TfrmErrorInfo", [] { return CreateSkinned<TfrmErrorInfo>(nullptr); }},
        {"TfrmMsgBox", [] { return CreateSkinned<TfrmMsgBox>(nullptr); }},
        {"TfrmProcess", [] { return CreateSkinned<TfrmProcess>(nullptr); }},
        {"TfrmSplash", [] { return CreateSkinned<TfrmSplash>(nullptr); }},
        {"TfrmSettings", [] { return CreateSkinned<TfrmSettings>(nullptr); }},
        {"TfrmAbout", [] { return CreateSkinned<TfrmAbout>(nullptr); }},
        {"TfrmEditMedia", [] { return CreateSkinned<TfrmEditMedia>(nullptr); }},
        {"TfrmEditText", [] { return CreateSkinned<TfrmEditText>(nullptr); }},
        {"TfrmStart", [] { return CreateSkinned<TfrmStart>(nullptr); }},
        {"TfrmPopupPlayer", [] { return CreateSkinned<TfrmPopupPlayer>(nullptr); }},
        {"TfrmKQMain", [] { return CreateSkinned<TfrmKQMain>(nullptr); }},
        {"TfrmMask", [] { return new TfrmMask(nullptr); }},
        {"TUpdateMainForm", [] { return CreateSkinned<TUpdateMainForm>(nullptr); }},
        {"TfrmConvert", [] { return CreateSkinned<TfrmConvert>(nullptr); }},
        {"TfraOutput",
         [] {
             // The page reads the output records, which the program makes with its data folder.
             static QTemporaryDir data;
             // Made only when missing, so a second page in the same test shares them. The folder
             // is static and outlives each test's App, while these objects belong to App and are
             // made again for the next one.
             if (!App->PathMgr) App->PathMgr = std::make_unique<TPathMgr>(data.path() + u'/');
             // Built on the path manager, so it has to come second.
             if (!App->Output) App->Output = std::make_unique<TOutput>(*App->PathMgr);
             // The page loads the site's categories while it is made: from a closed local port.
             App->Output->YouTube->CategoryUrl = QStringLiteral("http://127.0.0.1:9/categories");
             return CreateSkinned<TfraOutput>(nullptr);
         }},
        {"TfrmShare", [] { return CreateSkinned<TfrmShare>(nullptr); }},
        {"TfrmTurnOffComputer", [] { return CreateSkinned<TfrmTurnOffComputer>(nullptr); }},
        {"TfrmVideoStandard", [] { return CreateSkinned<TfrmVideoStandard>(nullptr); }},
    };
    return makers;
}

// The base fixture sets App, which the maker of the output page uses.
class LanguageFilesTest : public entrytest::AppEntryTest {
protected:
    static QString Languages() { return QStringLiteral(LANGUAGE_FOLDER); }
};

// The path sets must be equal, so an entry that English lacks fails just as a missing one does.
TEST_F(LanguageFilesTest, EveryLanguageHoldsTheEnglishKeysAndFormEntriesWithTextsOfItsOwn) {
    const TEntries english = ReadEntries(Languages() + QStringLiteral("/ENG.xml"));
    // Makes sure the reference was really read; two empty sets would compare as equal.
    ASSERT_TRUE(english.count(QStringLiteral("Strings/INF_AppName")));
    const QStringList files = FilesIn(Languages(), QStringLiteral("*.xml"));
    // English is among these files, so at least one other is needed for the comparison to mean
    // anything.
    ASSERT_GE(files.size(), 2);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Loads the file through the program's own class as well, whose language id must match the
        // file name, as ENG for ENG.xml.
        TLanguageItem item(nullptr, file);
        ASSERT_TRUE(item.IsValid());
        EXPECT_EQ(item.Id(), QFileInfo(file).baseName());
        const TEntries entries = ReadEntries(file);
        EXPECT_EQ(Paths(entries), Paths(english));
        for (const auto& [path, text] : entries) {
            // Text is demanded of strings, attributes and the elements inside a Formats item:
            // "Formats/FormatInfo[1]/name" has two slashes. Other element entries, such as
            // "Forms/form", are stored empty by ReadEntries and are exempt.
            const bool hasText =
                path.startsWith(QLatin1String("Strings/")) || path.contains(u'@') ||
                (path.startsWith(QLatin1String("Formats/")) && path.count(u'/') == 2);
            EXPECT_TRUE(!hasText || !text.trimmed().isEmpty()) << path.toStdString();
        }
    }
}

// The media editor's effect grid names an effect by the key "INF_Effect" + its number; without
// it the grid shows the effect manager's English name in every language.
TEST_F(LanguageFilesTest, EveryListedEffectHasANameInEveryLanguage) {
    ComPtr<IMoxResourceMgr> effects;
    ASSERT_EQ(CreateEffectMgrInstance(effects.PutVoid()), S_OK);
    INT count = 0;
    ASSERT_EQ(effects->GetCount(&count), S_OK);
    // With no effects the loop below would check nothing and still pass.
    ASSERT_GT(count, 0);
    for (const QString& file : FilesIn(Languages(), QStringLiteral("*.xml"))) {
        SCOPED_TRACE(file.toStdString());
        const TEntries entries = ReadEntries(file);
        for (INT index = 0; index < count; ++index) {
            ComPtr<IMoxResource> resource;
            ASSERT_EQ(effects->GetResource(index, resource.Put()), S_OK);
            // The key uses the effect's own number, not its place in the list: an effect numbered
            // 12 needs "INF_Effect12" wherever it stands.
            const QString key = QStringLiteral("Strings/INF_Effect") +
                                QString::number(TEffectResource(resource.Get()).GetEffectId());
            const auto name = entries.find(key);
            EXPECT_TRUE(name != entries.end() && !name->second.trimmed().isEmpty())
                << key.toStdString();
        }
    }
}

TEST_F(LanguageFilesTest, FormEntriesNameRealFormsComponentsAndProperties) {
    // Keyed by the form's Name, not its class, because that is what the language file's paths are
    // looked up by. All forms are made first and kept, as many entries refer to the same one.
    std::map<QString, std::unique_ptr<TComponent>> forms;
    for (const auto& [name, make] : FormMakers()) {
        std::unique_ptr<TComponent> form(make());
        forms[form->Name()] = std::move(form);
    }
    for (const auto& [path, text] : ReadEntries(Languages() + QStringLiteral("/ENG.xml"))) {
        if (!path.startsWith(QLatin1String("Forms/"))) continue;
        SCOPED_TRACE(path.toStdString());
        // Cuts off the property, then splits the rest: "Forms/form/component@Property" gives three
        // parts, and an entry for the form itself gives two.
        const QStringList parts = path.section(u'@', 0, 0).split(u'/');
        ASSERT_TRUE(forms.count(parts[1]));
        TComponent* target = forms[parts[1]].get();
        // Deeper elements (items of a component's collections) are checked by their owner.
        if (parts.size() > 3) continue;
        // With two parts the target stays the form itself.
        if (parts.size() == 3) target = target->FindComponent(parts[2]);
        ASSERT_NE(target, nullptr);
        // An entry without a property only has to name an existing form or component.
        if (!path.contains(u'@')) continue;
        // Everything after the first @ is resolved as a property path on the target; a null
        // Property means that no such property was found.
        const TPropertyTarget property =
            ResolvePropertyPath(PublishedOf(target), path.section(u'@', 1));
        EXPECT_NE(property.Property, nullptr);
    }
}

// The output page's profile choosers name their button of the user's own profiles in the
// language: the button belongs to its chooser, through which the language files reach it.
TEST_F(LanguageFilesTest, TheProfileChoosersOwnProfilesButtonSpeaksTheLanguage) {
    for (const auto& [language, text] : {std::pair{"DEU", "Eigene..."}, {"ENG", "Custom..."}}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(SelectLanguage(QString::fromLatin1(language)));
        // A new page is made after each change of language, so its captions come from the language
        // just selected.
        const std::unique_ptr<TComponent> made(FormMakers().at(QStringLiteral("TfraOutput"))());
        auto* page = dynamic_cast<TfraOutput*>(made.get());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ppDevice->CustomButton()->Caption().toStdString(), text);
        EXPECT_EQ(page->peFormat->Pane()->CustomButton()->Caption().toStdString(), text);
    }
}

// Goes from the files to the makers, so a new form file without an entry in FormMakers fails here.
TEST_F(LanguageFilesTest, EveryFormFileBuildsItsForm) {
    const QStringList files =
        FilesIn(QStringLiteral(DATA_FOLDER "/xforms"), QStringLiteral("*.xfm"));
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const QString className = QFileInfo(file).baseName();
        SCOPED_TRACE(className.toStdString());
        // Checked first because at() below throws for an unknown class.
        ASSERT_TRUE(FormMakers().count(className));
        std::unique_ptr<TComponent> form;
        EXPECT_NO_THROW(form.reset(FormMakers().at(className)()));
        // If the maker threw, the pointer is still empty; stopping here keeps the lines below from
        // using it.
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ClassName(), className);
        // The form entries test finds forms by this name, so an empty one could not be reached
        // from a language file.
        EXPECT_FALSE(form->Name().isEmpty());
    }
}

}  // namespace
