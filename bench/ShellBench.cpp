// The program's windows beside the same controls built as plain Qt widgets, offscreen, with the
// shipped German texts and default skin, over an application object in a scratch home:
// - the main window made from its form file, translated, shown and painted once (every widget
//   marked for painting), then freed, beside a QWidget tree of the same geometry, texts, hints,
//   pictures (QLabel and QToolButton with pixmaps of the same sizes), background rows drawn with
//   QPainter and menus of QActions with the same texts and shortcuts, shown and grabbed with
//   QWidget::grab: goal at most 3 times its time;
// - the same for the settings dialog (group boxes, button edit, combo boxes, buttons) beside
//   QGroupBox, QLineEdit with a QToolButton, QComboBox and QPushButton.
// The Qt side copies what it builds from one window of ours made before it is timed.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "ScratchApp.h"
#include "SkinBenchScope.h"
#include "core/App.h"
#include "core/Global.h"
#include "core/OperBase.h"
#include "core/PathMgr.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQSkinItems.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/WideFileUtils.h"
#include "shell/MainForm.h"
#include "shell/SettingsForm.h"
#include "vcl/ActnList.h"
#include "vcl/StockClasses.h"

namespace {

// The application object over a scratch home and a program folder holding the shipped
// languages, German selected, and the shipped default skin in the engine; made once.
struct TShellScope {
    QTemporaryDir scratch;
    std::unique_ptr<TApp> app;

    TShellScope() {
        bench::Skin();
        RegisterStockClasses();
        app = shelltest::MakeScratchApp(scratch.path() + QStringLiteral("/home/"),
                                        scratch.path() + QStringLiteral("/program/"),
                                        QStringLiteral(LANGUAGE_FOLDER));
        App = app.get();
        app->Output = std::make_unique<TOutput>(*app->PathMgr);
        app->SetDefLanguage(QStringLiteral("DEU"));
        if (!SelectLanguage(QStringLiteral("DEU"))) std::abort();
        shelltest::UseSkin(QStringLiteral(SHIPPED_SKIN));
    }
    ~TShellScope() {
        App = nullptr;
        app.reset();
    }
};

void Shell() {
    static TShellScope scope;
}

// ---- the Qt twin of a window of ours ----

// A background box drawing one picture along a row at its natural size, as the main window's
// background boxes do: from `firstX` every width + `gap` pixels, `top` pixels down; with a gap
// only whole pictures.
class TRowBox : public QWidget {
public:
    TRowBox(QWidget* parent, QPixmap picture, int firstX, int gap, int top)
        : QWidget(parent),
          m_picture(std::move(picture)),
          m_firstX(firstX),
          m_gap(gap),
          m_top(top) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int w = m_picture.width();
        const bool whole = m_gap > 0;
        for (int x = m_firstX; whole ? x + w < width() : x < width(); x += w + m_gap)
            painter.drawPixmap(x, m_top, m_picture);
    }

private:
    QPixmap m_picture;
    int m_firstX, m_gap, m_top;
};

// The main window's background boxes: their skin part and row.
struct TRowSpec {
    int part, firstX, gap, top;
};
const std::map<QString, TRowSpec> kRowBoxes = {{QStringLiteral("pbBkgnd"), {1, 50, 25, 0}},
                                               {QStringLiteral("pbBkgnd2"), {2, 0, 0, 29}}};

enum class TKind {
    Picture,
    ToolButton,
    PushButton,
    Label,
    GroupBox,
    ButtonEdit,
    ComboBox,
    CheckBox,
    Rows
};

// One widget of the twin: its kind, parent (index, -1 for the window), geometry and contents.
struct TTwinWidget {
    TKind kind = TKind::Label;
    int parent = -1;
    QRect bounds;
    QString text, hint;
    QFont font;
    QStringList items;
    int itemIndex = -1;
    QSize picture;  // the picture's size; none for plain controls
    TRowSpec rows{};
};

struct TTwinAction {
    QString text, hint;
    QKeySequence shortCut;
    bool visible = true;
};

// What the twin of a window holds, read from a window of ours.
struct TTwin {
    QSize client;
    QString title;
    QFont font;
    std::vector<TTwinWidget> widgets;
    std::vector<TTwinAction> actions;
    // Each menu's entries: indexes into `actions`, -1 for a separator.
    std::vector<std::vector<int>> menus;
};

QSize PartSize(const QString& item, int part) {
    TSkinItem* skin = SkinEngine()->FindItem(item);
    TSkinItemState* state =
        skin && skin->GetPart(part) ? skin->GetPart(part)->GetState(0) : nullptr;
    return state ? QSize(state->GetWidth(), state->GetHeight()) : QSize();
}

TTwinWidget Describe(TControl& control, int parent) {
    TTwinWidget twin;
    twin.parent = parent;
    twin.bounds = control.geometry();
    twin.text = control.Caption();
    twin.hint = control.Hint();
    twin.font = control.font();
    if (auto rows = kRowBoxes.find(control.Name()); rows != kRowBoxes.end()) {
        twin.kind = TKind::Rows;
        twin.rows = rows->second;
        twin.picture = PartSize(QStringLiteral("pbBkgnd"), twin.rows.part);
    } else if (dynamic_cast<TKQSkinButton*>(&control)) {
        twin.kind = TKind::ToolButton;
        twin.picture = control.size();
    } else if (dynamic_cast<TKQSkinImage*>(&control) || dynamic_cast<TKQPanel*>(&control)) {
        twin.kind = TKind::Picture;
        twin.picture = control.size();
    } else if (dynamic_cast<TKQButton*>(&control)) {
        twin.kind = TKind::PushButton;
    } else if (dynamic_cast<TKQGroupBox*>(&control)) {
        twin.kind = TKind::GroupBox;
    } else if (dynamic_cast<TKQCheckBox*>(&control)) {
        twin.kind = TKind::CheckBox;
    } else if (auto* edit = dynamic_cast<TKQButtonEdit*>(&control)) {
        twin.kind = TKind::ButtonEdit;
        twin.text = edit->Text();
        twin.itemIndex = edit->ButtonWidth();
    } else if (auto* combo = dynamic_cast<TKQComboBox*>(&control)) {
        twin.kind = TKind::ComboBox;
        for (int i = 0; i < combo->Items()->Count(); ++i) twin.items << combo->Items()->Get(i);
        twin.itemIndex = combo->ItemIndex();
    }
    return twin;
}

void DescribeChildren(TWinControl& parent, int index, TTwin& twin) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* control = parent.Controls(i);
        twin.widgets.push_back(Describe(*control, index));
        if (auto* container = dynamic_cast<TWinControl*>(control))
            DescribeChildren(*container, int(twin.widgets.size()) - 1, twin);
    }
}

TTwin DescribeForm(TCustomForm& form) {
    TTwin twin;
    twin.client = QSize(form.ClientWidth(), form.ClientHeight());
    twin.title = form.Caption();
    twin.font = form.font();
    DescribeChildren(form, -1, twin);
    std::map<const TComponent*, int> actions;
    auto addAction = [&twin](const QString& text, TShortCut shortCut, const QString& hint,
                             bool visible) {
        twin.actions.push_back({text, hint, QKeySequence(ShortCutToText(shortCut)), visible});
        return int(twin.actions.size()) - 1;
    };
    for (int i = 0; i < form.ComponentCount(); ++i) {
        if (auto* action = dynamic_cast<TAction*>(form.Components(i)))
            actions[action] =
                addAction(action->Caption(), action->ShortCut(), action->Hint(), action->Visible());
    }
    for (int i = 0; i < form.ComponentCount(); ++i) {
        auto* menu = dynamic_cast<TPopupMenu*>(form.Components(i));
        if (!menu) continue;
        std::vector<int>& entries = twin.menus.emplace_back();
        for (int j = 0; j < menu->Items()->Count(); ++j) {
            TMenuItem* item = menu->Items()->Items(j);
            const auto action = actions.find(item->Action());
            entries.push_back(
                item->IsLine() ? -1
                : action != actions.end()
                    ? action->second
                    : addAction(item->Caption(), item->ShortCut(), item->Hint(), item->Visible()));
        }
    }
    return twin;
}

// A picture of that size, made once for the whole run as a program's cached images are.
const QPixmap& Picture(QSize size) {
    static std::map<std::pair<int, int>, QPixmap> pictures;
    QPixmap& picture = pictures[{size.width(), size.height()}];
    if (picture.isNull()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(40 + x % 200, 80 + y % 160, 160, 255));
        picture = QPixmap::fromImage(image);
    }
    return picture;
}

QWidget* MakeWidget(const TTwinWidget& twin, QWidget* parent) {
    switch (twin.kind) {
        case TKind::Rows:
            return new TRowBox(parent, Picture(twin.picture), twin.rows.firstX, twin.rows.gap,
                               twin.rows.top);
        case TKind::ToolButton: {
            auto* button = new QToolButton(parent);
            button->setIcon(Picture(twin.picture));
            button->setIconSize(twin.picture);
            button->setText(twin.text);
            button->setToolButtonStyle(twin.text.isEmpty() ? Qt::ToolButtonIconOnly
                                                           : Qt::ToolButtonTextUnderIcon);
            return button;
        }
        case TKind::Picture: {
            auto* label = new QLabel(parent);
            label->setPixmap(Picture(twin.picture));
            label->setScaledContents(true);
            return label;
        }
        case TKind::PushButton:
            return new QPushButton(twin.text, parent);
        case TKind::Label:
            return new QLabel(twin.text, parent);
        case TKind::GroupBox:
            return new QGroupBox(twin.text, parent);
        case TKind::CheckBox:
            return new QCheckBox(twin.text, parent);
        case TKind::ButtonEdit: {
            auto* edit = new QLineEdit(twin.text, parent);
            edit->setReadOnly(true);
            auto* button = new QToolButton(edit);
            button->setText(QStringLiteral("..."));
            button->setGeometry(twin.bounds.width() - twin.itemIndex, 2, twin.itemIndex - 2,
                                twin.bounds.height() - 4);
            return edit;
        }
        case TKind::ComboBox: {
            auto* combo = new QComboBox(parent);
            combo->addItems(twin.items);
            combo->setCurrentIndex(twin.itemIndex);
            return combo;
        }
    }
    return nullptr;
}

// Builds the twin as plain Qt widgets.
std::unique_ptr<QWidget> MakeTwin(const TTwin& twin) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(twin.title);
    window->setFont(twin.font);
    window->resize(twin.client);
    std::vector<QWidget*> made;
    for (const TTwinWidget& each : twin.widgets) {
        QWidget* widget = MakeWidget(each, each.parent < 0 ? window.get() : made[each.parent]);
        widget->setGeometry(each.bounds);
        widget->setFont(each.font);
        widget->setToolTip(each.hint);
        made.push_back(widget);
    }
    std::vector<QAction*> actions;
    for (const TTwinAction& each : twin.actions) {
        auto* action = new QAction(each.text, window.get());
        action->setShortcut(each.shortCut);
        action->setToolTip(each.hint);
        action->setVisible(each.visible);
        window->addAction(action);
        actions.push_back(action);
    }
    for (const std::vector<int>& entries : twin.menus) {
        auto* menu = new QMenu(window.get());
        for (int entry : entries) {
            if (entry < 0)
                menu->addSeparator();
            else
                menu->addAction(actions[std::size_t(entry)]);
        }
    }
    return window;
}

// ---- the measures ----

std::unique_ptr<TfrmKQMain> MakeMainWindow() {
    return std::unique_ptr<TfrmKQMain>(CreateSkinned<TfrmKQMain>(nullptr));
}

std::unique_ptr<TfrmSettings> MakeSettings() {
    std::unique_ptr<TfrmSettings> dialog(CreateSkinned<TfrmSettings>(Application));
    dialog->InitDialog();
    return dialog;
}

// Our window made by `make`, shown with every widget marked for painting and painted once as it
// is exposed (offscreen windows are exposed from the event loop), then freed, each iteration;
// `translated` tells a German window.
template <class Make, class Translated>
void Ours(benchmark::State& state, Make make, Translated translated) {
    Shell();
    for (auto _ : state) {
        auto window = make();
        window->Show();
        for (QWidget* widget : window->template findChildren<QWidget*>()) widget->update();
        bench::WaitForExposure(*window);
        if (!translated(*window)) state.SkipWithError("the window is not in German");
    }
    bench::GoalRatio(state, 3.0);
}

// The Qt twin of the window `make` makes, built, shown and grabbed, then freed, each iteration.
template <class Make>
void Anchor(benchmark::State& state, Make make) {
    Shell();
    const TTwin twin = DescribeForm(*make());
    for (auto _ : state) {
        const std::unique_ptr<QWidget> window = MakeTwin(twin);
        window->show();
        benchmark::DoNotOptimize(window->grab());
    }
    bench::Anchor(state, "Qt Widgets");
}

void MainWindow(benchmark::State& state) {
    Ours(state, MakeMainWindow,
         [](TfrmKQMain& window) { return window.btnHelp->Hint() == QStringLiteral("Hilfe"); });
}
BENCHMARK(MainWindow)->Name("ShellMainWindow/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void MainWindowTwin(benchmark::State& state) {
    Anchor(state, MakeMainWindow);
}
BENCHMARK(MainWindowTwin)
    ->Name("ShellMainWindow/anchor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Settings(benchmark::State& state) {
    Ours(state, MakeSettings,
         [](TfrmSettings& dialog) { return dialog.Caption() == QStringLiteral("Einstellungen"); });
}
BENCHMARK(Settings)->Name("ShellSettings/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

void SettingsTwin(benchmark::State& state) {
    Anchor(state, MakeSettings);
}
BENCHMARK(SettingsTwin)->Name("ShellSettings/anchor")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
