// xform-tool's "load" command: a form class read from its form files (or one form file read into
// the class it names), then translated, its properties printed, controls clicked, a picture saved.
#include "XFormCommands.h"

#include <QApplication>
#include <QPixmap>
#include <memory>
#include <vector>

#include "ToolForms.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"
#include "vcl/SysUtils.h"

namespace {

// An empty string means the option was not given. Gets and clicks are lists because their options
// may be repeated, and they keep command-line order; for the other options the last one wins.
struct TLoadOptions {
    QString folder;
    int count = 1;
    QString language;
    QStringList gets;
    QStringList clicks;
    QString shot;
    QString target;
};

TLoadOptions ParseLoadOptions(const QStringList& arguments) {
    TLoadOptions options;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        // Moves the loop's own index on to the option's value, so the loop then steps past it: for
        // "--count 2 TxfBase" the index goes from 0 to 1 here and the loop continues at 2.
        // Whatever follows is taken as the value, even a word that starts with "--".
        const auto value = [&]() -> QString {
            if (++index >= arguments.size()) throw TUsageError();
            return arguments[index];
        };
        if (argument == u"--folder") {
            options.folder = value();
        } else if (argument == u"--count") {
            bool ok = false;
            options.count = value().toInt(&ok);
            if (!ok || options.count < 1) throw TUsageError();
        } else if (argument == u"--lang") {
            options.language = value();
        } else if (argument == u"--get") {
            options.gets.append(value());
        } else if (argument == u"--click") {
            options.clicks.append(value());
        } else if (argument == u"--shot") {
            options.shot = value();
        } else if (argument.startsWith(u"--") || !options.target.isEmpty()) {
            // Reached by an unknown "--" option and also by a second target, since only one is
            // allowed.
            throw TUsageError();
        } else {
            options.target = argument;
        }
    }
    if (options.target.isEmpty()) throw TUsageError();
    return options;
}

void SayForm(const TComponent& form) {
    Say(QStringLiteral("form %1 %2").arg(form.Name(), form.ClassName()));
}

// Live instances of a class, each read from its form files through its class levels.
std::vector<std::unique_ptr<TComponent>> LoadInstances(const TLoadOptions& options) {
    // The class must be one that can be created and must descend from TForm, as the reading below
    // climbs its levels with TForm as the base.
    const TPersistentClass& formClass = FindClass(options.target);
    if (!formClass.Create || !formClass.MetaObject->inherits(&TForm::staticMetaObject)) {
        throw Exception(QStringLiteral("%1 is no form class").arg(options.target));
    }
    std::vector<std::unique_ptr<TComponent>> forms;
    for (int index = 0; index < options.count; ++index) {
        // Made without an owner, so the vector alone deletes it. It is stored before the reading
        // starts, so an exception from there on still frees it.
        forms.emplace_back(formClass.Create(nullptr));
        QString fileName;
        const bool read = InitInheritedXForm(
            forms.back().get(), &TForm::staticMetaObject, options.folder, fileName,
            [](const QString& file) { Say(QStringLiteral("read ") + file); });
        if (!read) throw Exception(QStringLiteral("No form file of %1 found").arg(options.target));
        SayForm(*forms.back());
    }
    // The instances stay alive together, so with --count 3 the third is read while the first two
    // still exist.
    return forms;
}

// One form file read without an instance: the file's class is made.
std::vector<std::unique_ptr<TComponent>> LoadFile(const TLoadOptions& options) {
    TComponent* made = nullptr;
    if (!ReadXFormFile(options.target, made)) {
        throw Exception(QStringLiteral("%1 is no form file").arg(options.target));
    }
    // A list of one, so that RunLoadCommand can treat a file and a class alike.
    std::vector<std::unique_ptr<TComponent>> forms;
    forms.emplace_back(made);
    Say(QStringLiteral("read ") + options.target);
    SayForm(*made);
    return forms;
}

// Loading comes first, as selecting needs the Id of a loaded item, and the form is translated only
// after the selection. If the path matches several language files, the first in the manager's list
// is used.
void Translate(TComponent& form, const QString& languageFile) {
    TLanguageMgr& manager = *LanguageMgr();
    if (manager.LoadLanguages(LocalPath(languageFile)) == 0) {
        throw Exception(QStringLiteral("%1 is no language file").arg(languageFile));
    }
    manager.SelectLanguage(manager.Languages()->GetItem(0)->Id());
    manager.TranslateForm(dynamic_cast<TCustomForm*>(&form));
}

// "NAME.PATH": NAME is a component of the form or the form itself.
void SayProperty(TComponent& form, const QString& namePath) {
    // Splits at the first dot only: "btnOk.Font.Color" gives the component "btnOk" and the path
    // "Font.Color". The test for <= 0 catches both a missing dot (-1) and an empty name (0).
    const qsizetype dot = namePath.indexOf(u'.');
    if (dot <= 0) throw Exception(QStringLiteral("%1 is no NAME.PATH").arg(namePath));
    const QString name = namePath.left(dot);
    TComponent* component = form.FindComponent(name);
    // The form's own name is tried only after its components, so a component with the same name
    // wins.
    if (!component && SameText(name, form.Name())) component = &form;
    if (!component) throw Exception(QStringLiteral("No component %1").arg(name));
    QString value = GetPropertyText(PublishedOf(component), namePath.mid(dot + 1),
                                    dynamic_cast<QObject*>(&form));
    // Keeps the output at one line per property by writing line breaks as a visible \n. CR LF has
    // to be replaced first; the other way round, each would leave a stray CR behind.
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(u'\n', QStringLiteral("\\n"));
    Say(namePath + u'=' + value);
}

void Click(TComponent& form, const QString& name) {
    // The cast of a null pointer is null, so an unknown name and a component that is no control
    // end in the same error. Unlike SayProperty, this does not accept the form's own name.
    auto* control = dynamic_cast<TControl*>(form.FindComponent(name));
    if (!control) throw Exception(QStringLiteral("No control %1").arg(name));
    control->Click();
}

void SaveShot(TComponent& form, const QString& path) {
    auto* control = dynamic_cast<TControl*>(&form);
    control->Show();
    // Lets the events queued by Show, such as layout and painting, run before the picture is
    // taken.
    QApplication::processEvents();
    // The format is given explicitly, so the picture is a PNG whatever the file name ends in.
    if (!control->grab().save(path, "PNG")) {
        throw Exception(QStringLiteral("Cannot write %1").arg(path));
    }
}

}  // namespace

// The order of steps shows in the output: classes are registered before any is looked up by name,
// properties are printed after translation but before the clicks, and the picture comes last, so
// it shows what the clicks changed. Only the last loaded form goes through these steps.
int RunLoadCommand(const QStringList& arguments) {
    RegisterToolClasses();
    const TLoadOptions options = ParseLoadOptions(arguments);
    // The ending alone decides how the target is read. For a form file, --folder and --count have
    // no effect.
    const bool isFile = options.target.endsWith(QStringLiteral(".xfm"), Qt::CaseInsensitive);
    const std::vector<std::unique_ptr<TComponent>> forms =
        isFile ? LoadFile(options) : LoadInstances(options);
    TComponent& last = *forms.back();
    if (!options.language.isEmpty()) Translate(last, options.language);
    for (const QString& namePath : options.gets) SayProperty(last, namePath);
    for (const QString& name : options.clicks) Click(last, name);
    if (!options.shot.isEmpty()) SaveShot(last, options.shot);
    return 0;
}
