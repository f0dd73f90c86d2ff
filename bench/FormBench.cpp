// Form files beside Qt's own form loading, offscreen:
// - a form of three class levels, 100 components each (25 panels, each holding a button with an
//   event and anchors, a label with a font, and an edit or, on every fifth, a list box with
//   items), read through InitInheritedXForm, beside QUiLoader loading one .ui file of the same
//   300 widgets with their geometry, texts, fonts, items and one signal connection per button
//   (goal within 1.5 times);
// - translating that form from a language file (600 texts: a caption and a hint for each
//   component): reading the file and TranslateForm, beside reading the file and its texts with
//   QXmlStreamReader and setting each on the widget found by findChild with
//   QObject::setProperty (goal within 1.5 times).
// The files are written into a scratch folder when the program starts.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>
#include <cstdlib>
#include <memory>

#include "BenchSupport.h"
#include "kqcontrols/LanguageItem.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/StockClasses.h"

class TbfLevel1 : public TForm {
    Q_OBJECT

public:
    using TForm::TForm;
    int clicks = 0;
    void ButtonClick(TObject*) { ++clicks; }
};

class TbfLevel2 : public TbfLevel1 {
    Q_OBJECT

public:
    using TbfLevel1::TbfLevel1;
};

class TbfLevel3 : public TbfLevel2 {
    Q_OBJECT

public:
    using TbfLevel2::TbfLevel2;
};

PUBLISH_HANDLERS(TbfLevel1, PUBLISHED_HANDLER(ButtonClick));

namespace {

constexpr int kLevels = 3;
constexpr int kPanelsPerLevel = 25;  // 25 panels with 3 children: 100 components a level
constexpr double kGoalRatio = 1.5;

QString PanelName(int level, int panel) {
    return QStringLiteral("pnl%1_%2").arg(level).arg(panel);
}

QString ChildName(const char* kind, int level, int panel) {
    return QStringLiteral("%1%2_%3").arg(QLatin1String(kind)).arg(level).arg(panel);
}

// The position of a panel of a level on the form.
QRect PanelBounds(int level, int panel) {
    return QRect(8 + (panel % 5) * 200, 8 + (level * 5 + panel / 5) * 90, 190, 84);
}

// One class level's form file: its panels, each with a button, a label and an edit, and on
// every fifth panel a list box in place of the edit.
QString LevelForm(int level) {
    QString body;
    for (int panel = 0; panel < kPanelsPerLevel; ++panel) {
        const QRect bounds = PanelBounds(level, panel);
        body += QStringLiteral(
                    R"(<TPanel Name="%1" Left="%2" Top="%3" Width="%4" Height="%5" Caption="">)")
                    .arg(PanelName(level, panel))
                    .arg(bounds.x())
                    .arg(bounds.y())
                    .arg(bounds.width())
                    .arg(bounds.height());
        body +=
            QStringLiteral(
                R"(<TButton Name="%1" Left="4" Top="4" Width="80" Height="24" Caption="Button %2" Hint="Press %2" Anchors="[akTop,akRight]" OnClick="ButtonClick"/>)")
                .arg(ChildName("btn", level, panel))
                .arg(panel);
        body +=
            QStringLiteral(
                R"(<TLabel Name="%1" Left="90" Top="8" Width="90" Height="16" Caption="Label %2" Hint="About %2" Font.Name="Arial" Font.Style="[fsBold]"/>)")
                .arg(ChildName("lbl", level, panel))
                .arg(panel);
        if (panel % 5 == 4) {
            body +=
                QStringLiteral(
                    R"(<TListBox Name="%1" Left="4" Top="32" Width="180" Height="48" Items.Strings="one&#10;two&#10;three"/>)")
                    .arg(ChildName("edt", level, panel));
        } else {
            body +=
                QStringLiteral(
                    R"(<TEdit Name="%1" Left="4" Top="32" Width="180" Height="21" Text="Edit %2"/>)")
                    .arg(ChildName("edt", level, panel))
                    .arg(panel);
        }
        body += QStringLiteral("</TPanel>");
    }
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="utf-8"?><xform><TbfLevel%1 Name="frmBench" Caption="Level %1" Width="1024" Height="1400">%2</TbfLevel%1></xform>)")
        .arg(level + 1)
        .arg(body);
}

QString UiGeometry(const QRect& bounds) {
    return QStringLiteral(
               "<property name=\"geometry\"><rect><x>%1</x><y>%2</y><width>%3</width>"
               "<height>%4</height></rect></property>")
        .arg(bounds.x())
        .arg(bounds.y())
        .arg(bounds.width())
        .arg(bounds.height());
}

QString UiString(const char* property, const QString& text) {
    return QStringLiteral("<property name=\"%1\"><string>%2</string></property>")
        .arg(QLatin1String(property), text);
}

// The same 300 widgets as one .ui file.
QString UiForm() {
    QString widgets;
    QString connections;
    for (int level = 0; level < kLevels; ++level) {
        for (int panel = 0; panel < kPanelsPerLevel; ++panel) {
            const QString button = ChildName("btn", level, panel);
            const QString label = ChildName("lbl", level, panel);
            widgets += QStringLiteral("<widget class=\"QFrame\" name=\"%1\">%2")
                           .arg(PanelName(level, panel), UiGeometry(PanelBounds(level, panel)));
            widgets += QStringLiteral("<widget class=\"QPushButton\" name=\"%1\">%2%3%4</widget>")
                           .arg(button, UiGeometry(QRect(4, 4, 80, 24)),
                                UiString("text", QStringLiteral("Button %1").arg(panel)),
                                UiString("toolTip", QStringLiteral("Press %1").arg(panel)));
            widgets += QStringLiteral(
                           "<widget class=\"QLabel\" name=\"%1\">%2%3%4<property name=\"font\">"
                           "<font><family>Arial</family><bold>true</bold></font></property>"
                           "</widget>")
                           .arg(label, UiGeometry(QRect(90, 8, 90, 16)),
                                UiString("text", QStringLiteral("Label %1").arg(panel)),
                                UiString("toolTip", QStringLiteral("About %1").arg(panel)));
            const QString edit = ChildName("edt", level, panel);
            if (panel % 5 == 4) {
                widgets += QStringLiteral("<widget class=\"QListWidget\" name=\"%1\">%2")
                               .arg(edit, UiGeometry(QRect(4, 32, 180, 48)));
                for (const char* item : {"one", "two", "three"}) {
                    widgets += QStringLiteral("<item>%1</item>")
                                   .arg(UiString("text", QLatin1String(item)));
                }
                widgets += QStringLiteral("</widget>");
            } else {
                widgets += QStringLiteral("<widget class=\"QLineEdit\" name=\"%1\">%2%3</widget>")
                               .arg(edit, UiGeometry(QRect(4, 32, 180, 21)),
                                    UiString("text", QStringLiteral("Edit %1").arg(panel)));
            }
            widgets += QStringLiteral("</widget>");
            connections += QStringLiteral(
                               "<connection><sender>%1</sender><signal>clicked()</signal>"
                               "<receiver>%2</receiver><slot>clear()</slot></connection>")
                               .arg(button, label);
        }
    }
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="UTF-8"?><ui version="4.0"><class>Bench</class><widget class="QWidget" name="frmBench">%1%2%3</widget><connections>%4</connections></ui>)")
        .arg(UiGeometry(QRect(0, 0, 1024, 1400)),
             UiString("windowTitle", QStringLiteral("Level 3")), widgets, connections);
}

// The language file of the form: a new caption and hint for every one of its 300 components.
QString LanguageFile() {
    QString components;
    for (int level = 0; level < kLevels; ++level) {
        for (int panel = 0; panel < kPanelsPerLevel; ++panel) {
            components += QStringLiteral(R"(<%1 Caption="pnl %2" Hint="Help pnl %2"/>)")
                              .arg(PanelName(level, panel))
                              .arg(level * 100 + panel);
            for (const char* kind : {"btn", "lbl", "edt"}) {
                components += QStringLiteral(R"(<%1 Caption="%2 %3" Hint="Help %2 %3"/>)")
                                  .arg(ChildName(kind, level, panel), QLatin1String(kind))
                                  .arg(level * 100 + panel);
            }
        }
    }
    return QStringLiteral(
               R"(<?xml version="1.0" encoding="utf-8"?><LanguageResource Id="BEN" name="Bench" LocaleName="Bench"><Forms><frmBench Caption="Translated">%1</frmBench></Forms></LanguageResource>)")
        .arg(components);
}

// The scratch folder with the three form files, the .ui file and the language file.
struct TBenchFiles {
    TBenchFiles() {
        for (int level = 0; level < kLevels; ++level) {
            Write(QStringLiteral("TbfLevel%1.xfm").arg(level + 1), LevelForm(level));
        }
        Write(QStringLiteral("Bench.ui"), UiForm());
        Write(QStringLiteral("Bench.xml"), LanguageFile());
    }
    void Write(const QString& name, const QString& text) const {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(text.toUtf8());
    }
    QString Path(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
};

const TBenchFiles& Files() {
    static const TBenchFiles files;
    return files;
}

std::unique_ptr<TbfLevel3> LoadBenchForm() {
    auto form = std::make_unique<TbfLevel3>(nullptr);
    QString fileName;
    InitInheritedXForm(form.get(), &TForm::staticMetaObject, Files().folder.path(), fileName);
    return form;
}

void ReadForm(benchmark::State& state) {
    RegisterStockClasses();
    int components = 0;
    for (auto _ : state) components = LoadBenchForm()->ComponentCount();
    if (components != kLevels * kPanelsPerLevel * 4) state.SkipWithError("components missing");
    bench::GoalRatio(state, kGoalRatio);
}
BENCHMARK(ReadForm)->Name("ReadThreeLevelForm/ours")->Unit(benchmark::kMillisecond);

void LoadUi(benchmark::State& state) {
    QUiLoader loader;
    int widgets = 0;
    for (auto _ : state) {
        QFile file(Files().Path(QStringLiteral("Bench.ui")));
        file.open(QIODevice::ReadOnly);
        std::unique_ptr<QWidget> form(loader.load(&file));
        widgets = form ? int(form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()) : 0;
    }
    if (widgets != kLevels * kPanelsPerLevel) state.SkipWithError("widgets missing");
    bench::Anchor(state, "QUiLoader");
}
BENCHMARK(LoadUi)->Name("ReadThreeLevelForm/anchor")->Unit(benchmark::kMillisecond);

void TranslateBenchForm(benchmark::State& state) {
    RegisterStockClasses();
    const std::unique_ptr<TbfLevel3> form = LoadBenchForm();
    const QString path = Files().Path(QStringLiteral("Bench.xml"));
    for (auto _ : state) {
        TLanguageItem item(nullptr, path);
        if (!item.Load()) state.SkipWithError("the language file does not load");
        item.TranslateForm(form.get());
    }
    auto* label = dynamic_cast<TLabel*>(form->FindComponent(QStringLiteral("lbl2_24")));
    if (!label || label->Caption() != QStringLiteral("lbl 224")) {
        state.SkipWithError("the form was not translated");
    }
    bench::GoalRatio(state, kGoalRatio);
}
BENCHMARK(TranslateBenchForm)->Name("TranslateForm/ours")->Unit(benchmark::kMicrosecond);

// Reads the language file's form entry as a stream of elements and sets each attribute on the
// child of that name, as a plain Qt program would.
void TranslateWithQt(benchmark::State& state) {
    QUiLoader loader;
    QFile uiFile(Files().Path(QStringLiteral("Bench.ui")));
    uiFile.open(QIODevice::ReadOnly);
    const std::unique_ptr<QWidget> form(loader.load(&uiFile));
    for (auto _ : state) {
        QFile languageFile(Files().Path(QStringLiteral("Bench.xml")));
        languageFile.open(QIODevice::ReadOnly);
        QXmlStreamReader reader(languageFile.readAll());
        int depth = 0;
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::EndElement) --depth;
            if (!reader.isStartElement()) continue;
            ++depth;
            QObject* target = depth == 3   ? form.get()
                              : depth == 4 ? form->findChild<QObject*>(reader.name().toString())
                                           : nullptr;
            if (!target) continue;
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                const QString name = attribute.name().toString();
                const char* property = name == QLatin1String("Caption")
                                           ? (depth == 3 ? "windowTitle" : "text")
                                           : "toolTip";
                target->setProperty(property, attribute.value().toString());
            }
        }
    }
    if (form->findChild<QLabel*>(QStringLiteral("lbl2_24"))->text() != QStringLiteral("lbl 224")) {
        state.SkipWithError("the form was not translated");
    }
    bench::Anchor(state, "QXmlStreamReader + setProperty");
}
BENCHMARK(TranslateWithQt)->Name("TranslateForm/anchor")->Unit(benchmark::kMicrosecond);

}  // namespace

#include "FormBench.moc"
