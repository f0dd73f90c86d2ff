// xform-tool's "languages", "text" and "strings" commands. Paths starting with ":/" name the
// tool's compiled-in fixtures (":/xforms/*.xfm", ":/languages/*.xml"); they are copied into a
// scratch folder first, since the language manager lists files of the file system.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ToolForms.h"
#include "XFormCommands.h"
#include "kqcontrols/KQXmlDocument.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/XFormToXML.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/Exceptions.h"
#include "vcl/Stream.h"

namespace {

constexpr std::int32_t kUtf8CodePage = 65001;

// The item of a single language file, loaded.
TLanguageItem& LoadedItem(TLanguageList& list, const QString& file) {
    // A missing item and a failed load give the same message, with the path as the user typed it
    // and not the scratch copy. The item comes from the caller's list, which has to outlive the
    // use of the reference.
    TLanguageItem* item = list.AddFromFile(LocalPath(file));
    if (!item || !item->Load()) throw Exception(QStringLiteral("%1 is no language file").arg(file));
    return *item;
}

}  // namespace

QString LocalPath(const QString& path) {
    if (!path.startsWith(QStringLiteral(":/"))) return path;
    // Static, so all calls share one folder that lasts until the program ends; a local one would
    // be deleted on return, before the caller could open the copies.
    static QTemporaryDir scratch;
    const QFileInfo info(path);
    const QDir folder(info.path());
    for (const QString& name : folder.entryList({info.fileName()}, QDir::Files, QDir::Name)) {
        const QString copy = scratch.filePath(name);
        // QFile::copy refuses to overwrite, so without this a second request for the same file
        // would fail. On the first request there is nothing to remove, hence the unchecked result.
        QFile::remove(copy);
        if (!QFile::copy(folder.filePath(name), copy)) {
            throw Exception(QStringLiteral("Cannot copy %1").arg(folder.filePath(name)));
        }
    }
    return scratch.filePath(info.fileName());
}

int RunLanguagesCommand(const QStringList& arguments) {
    if (arguments.size() != 1) throw TUsageError();
    TLanguageMgr& manager = *LanguageMgr();
    // The argument may be a wildcard path, so one call can bring in several languages; the loop
    // prints a line for each, followed by the total.
    const std::int32_t count = manager.LoadLanguages(LocalPath(arguments[0]));
    for (std::int32_t index = 0; index < count; ++index) {
        TLanguageItem& item = *manager.Languages()->GetItem(index);
        item.Load();
        Say(QStringLiteral("language %1|%2|%3|%4|%5")
                .arg(item.Id(), item.Name(), item.DisplayName())
                .arg(item.LangID())
                .arg(item.CodePage()));
    }
    Say(QStringLiteral("count %1").arg(count));
    return 0;
}

int RunTextCommand(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.size() > 3) throw TUsageError();
    TLanguageList list;
    TLanguageItem& item = LoadedItem(list, arguments[0]);
    // value(2) gives an empty string when the third argument is left out, where operator[] would
    // be out of range.
    Say(item.GetText(arguments[1], arguments.value(2)));
    return 0;
}

int RunStringsCommand(const QStringList& arguments) {
    RegisterToolClasses();
    bool full = false;
    QString output;
    QStringList files;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        if (arguments[index] == u"--full") {
            // A trailing -o without a file name does not match here and falls to the next branch,
            // which rejects it as an unknown option.
            full = true;
        } else if (arguments[index] == u"-o" && index + 1 < arguments.size()) {
            output = arguments[++index];
        } else if (arguments[index].startsWith(u'-')) {
            throw TUsageError();
        } else {
            files.append(arguments[index]);
        }
    }
    if (files.isEmpty()) throw TUsageError();
    const XmlPtr<IXMLDocument> resource =
        TXMLDocument::CreateWithRoot(QStringLiteral("LanguageResource"));
    // The single parent under which the forms of all the input files are gathered.
    const XmlPtr<IXMLElement> forms =
        resource->GetDocumentElement()->ChildNode(QStringLiteral("Forms"));
    for (const QString& file : files) {
        TXMLReader reader;
        if (!reader.LoadFromFile(file))
            throw Exception(QStringLiteral("%1 is no form file").arg(file));
        // Without --full the second argument is true. A conversion that yields nothing adds no
        // entry. Otherwise a deep copy of its root is appended, since the converted document
        // itself is dropped at the end of each pass.
        const XmlPtr<IXMLDocument> converted = XFormToXML(reader.FormElement().Get(), !full);
        if (converted) forms->AppendChild(converted->GetDocumentElement()->CloneNode(true).Get());
    }
    if (output.isEmpty()) {
        TMemoryStream text;
        resource->SaveToStream(&text, XML_OUTPUT_INDENTED, kUtf8CodePage);
        QByteArray bytes(static_cast<const char*>(text.Memory()),
                         static_cast<qsizetype>(text.Size()));
        // Drops the three-byte UTF-8 byte order mark so that the printed text starts with the XML
        // itself; trimmed() would not remove it, as it is no white space. Trimming takes off the
        // final line break, because Say adds its own.
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        Say(QString::fromUtf8(bytes).trimmed());
    } else if (!SaveXMLDocument(resource.Get(), output)) {
        throw Exception(QStringLiteral("Cannot write %1").arg(output));
    }
    return 0;
}
