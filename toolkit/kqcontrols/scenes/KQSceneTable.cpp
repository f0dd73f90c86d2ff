// The scene table: plain data, also compiled into the skin generator, which draws each cell's
// expected picture from it.
#include "kqcontrols/scenes/KQControlScenes.h"

#include <utility>
#include <vector>

namespace kqscenes {

namespace {

// The sizes and states a scene is shown in, with what every one of its cells sets.
struct TScene {
    const char* className;
    const char* scene;
    std::vector<QSize> sizes;
    std::vector<TSceneSetting> settings;
    std::vector<const char*> states;
    QRgb parentColour = qRgb(255, 255, 255);
};

// A parent colour that shows what a transparent control lets through.
constexpr QRgb kColouredParent = qRgb(0x3A, 0x7B, 0xC4);

// The combo boxes, progress bars and memos: their rows are alike for several classes and skins.
void AddBoxScenes(std::vector<TScene>& scenes) {
    const auto setting = [](const char* name, const QString& value) {
        return TSceneSetting{QString::fromLatin1(name), value};
    };
    // Combo boxes with three items and none selected, over the default item (its frame first)
    // and over an item whose button part comes first; the button hot (the mouse over its
    // middle) and its list dropped down by a press there.
    const QString items = QStringLiteral("One\nTwo\nThree");
    const std::vector<const char*> comboStates = {"normal", "button-hot", "dropped", "focused",
                                                  "disabled"};
    for (const auto& [skin, scene] :
         {std::pair{"ComboBox", "frame-first"}, std::pair{"ComboBoxFlat", "button-first"}}) {
        scenes.push_back(
            {"TKQComboBox",
             scene,
             {{145, 25}, {90, 21}},
             {setting("SkinName", QString::fromLatin1(skin)), setting("Items.Strings", items)},
             comboStates,
             kColouredParent});
    }
    scenes.push_back(
        {"TKQComboBox",
         "list",
         {{145, 25}},
         {setting("Style", QStringLiteral("csDropDownList")), setting("Items.Strings", items)},
         comboStates,
         kColouredParent});
    // Both progress bars empty, half and fully filled; 121 pixels split at 60.5, rounded to 60.
    for (const char* className : {"TKQProgressBar", "TKQProgressBar2"}) {
        for (const auto& [scene, position] :
             {std::pair{"empty", "0"}, std::pair{"half", "50"}, std::pair{"full", "100"}}) {
            scenes.push_back({className,
                              scene,
                              {{200, 16}, {121, 20}},
                              {setting("Position", QString::fromLatin1(position))},
                              {"normal"},
                              kColouredParent});
        }
    }
    // Memos of many empty lines (their text draws nothing): the thumb at the top at its least
    // length; with both bars the horizontal one has nothing to scroll, and the corner between
    // them holds the size grip's background.
    const QString lines(100, QLatin1Char('\n'));
    scenes.push_back(
        {"TKQMemo",
         "vertical",
         {{100, 80}, {60, 120}},
         {setting("ScrollBars", QStringLiteral("ssVertical")), setting("Lines.Strings", lines)},
         {"normal", "focused"}});
    scenes.push_back(
        {"TKQMemo",
         "both",
         {{100, 80}},
         {setting("ScrollBars", QStringLiteral("ssBoth")),
          setting("WordWrap", QStringLiteral("False")), setting("Lines.Strings", lines)},
         {"normal", "focused"}});
}

std::vector<TSceneCell> BuildCells() {
    const auto setting = [](const char* name, const char* value) {
        return TSceneSetting{QString::fromLatin1(name), QString::fromLatin1(value)};
    };
    const std::vector<const char*> pushStates = {"normal",  "hot",      "pressed",
                                                 "focused", "disabled", "default"};
    const std::vector<const char*> markStates = {"normal", "hot", "pressed", "disabled"};
    std::vector<TScene> scenes = {
        {"TKQButton", "plain", {{75, 25}, {32, 25}}, {setting("Caption", "OK")}, pushStates},
        {"TKQButton",
         "glyph",
         {{45, 34}, {24, 21}},
         {setting("GlyphSkinName", "ComboBox(2)")},
         pushStates},
        {"TKQCheckBox",
         "checked",
         {{80, 17}, {60, 26}},
         {setting("AutoSize", "False"), setting("Caption", "Box"), setting("Checked", "True")},
         markStates},
        {"TKQCheckBox",
         "unchecked",
         {{80, 17}, {60, 26}},
         {setting("AutoSize", "False"), setting("Caption", "Box")},
         markStates},
        {"TKQRadioButton",
         "checked",
         {{80, 17}, {60, 26}},
         {setting("AutoSize", "False"), setting("Caption", "Radio"), setting("Checked", "True")},
         markStates},
        {"TKQRadioButton",
         "unchecked",
         {{80, 17}, {60, 26}},
         {setting("AutoSize", "False"), setting("Caption", "Radio")},
         markStates},
        {"TKQSkinButton",
         "face",
         {{96, 30}},
         {setting("SkinName", "BtnNextSign"), setting("Caption", "Next")},
         {"up", "hot", "down", "disabled"}},
        {"TKQSkinButton",
         "exclusive",
         {{96, 30}},
         {setting("SkinName", "BtnNextSign"), setting("Caption", "Next"),
          setting("Exclusive", "True"), setting("GroupIndex", "1")},
         {"down"}},
        {"TKQSkinButton",
         "stretched",
         {{131, 41}},
         {setting("SkinName", "BtnNextSign"), setting("Caption", "Next")},
         {"up", "hot", "down"}},
        {"TKQSkinButton",
         "centred",
         {{101, 35}, {90, 27}},
         {setting("SkinName", "BtnOpenMedia")},
         {"up", "hot", "down", "disabled"}},
        {"TAssociateSkinButton",
         "skinned",
         {{16, 16}, {18, 18}, {27, 22}},
         {setting("SkinName", "ComboBox(1)")},
         {"normal", "hot", "pressed", "disabled"}},
        {"TKQPanel",
         "opaque",
         {{60, 40}, {21, 17}},
         {setting("SkinName", "Panel")},
         {"normal"},
         kColouredParent},
        {"TKQPanel",
         "alpha",
         {{60, 40}},
         {setting("SkinName", "BtnTheme"), setting("Transparent", "True")},
         {"normal"},
         kColouredParent},
        {"TKQGroupBox", "bare", {{80, 60}, {37, 33}}, {}, {"normal", "hot", "disabled"}},
        {"TKQGroupBox",
         "caption",
         {{80, 60}, {45, 36}},
         {setting("Caption", "Group"), setting("Transparent", "True")},
         {"normal", "hot", "disabled"},
         kColouredParent},
        // Three tabs side by side (37 x 29, drawn 37 x 33 from the left edge) over the frame;
        // the control's centre lies over the second tab.
        {"TKQPageControl",
         "tabs",
         {{111, 60}},
         {setting("TabWidth", "37"), setting("TabHeight", "29"), setting("TabIndex", "0")},
         {"normal", "hot"}},
        {"TKQPageControl",
         "third",
         {{111, 60}},
         {setting("TabWidth", "37"), setting("TabHeight", "29"), setting("TabIndex", "2")},
         {"normal", "hot"}},
        {"TKQSkinImage",
         "stretch",
         {{120, 40}, {60, 15}},
         {setting("SkinName", "imgTitle")},
         {"normal"}},
        {"TKQSkinImage",
         "none",
         {{120, 40}},
         {setting("SkinName", "imgTitle"), setting("Stretch", "False"), setting("Center", "False")},
         {"normal"}},
        {"TKQSkinImage",
         "tile",
         {{40, 23}, {5, 4}},
         {setting("SkinName", "TileBack")},
         {"normal"},
         kColouredParent},
        {"TKQSkinImage",
         "centre",
         {{101, 35}},
         {setting("SkinName", "BtnOpenMedia")},
         {"normal"},
         kColouredParent},
        {"TKQLabel",
         "plain",
         {{90, 20}},
         {setting("AutoSize", "False"), setting("Transparent", "True"),
          setting("Caption", "Label text")},
         {"normal", "disabled"}},
        {"TKQLabel",
         "link",
         {{90, 20}},
         {setting("AutoSize", "False"), setting("Transparent", "True"),
          setting("Caption", "Web page"), setting("IsHyperLink", "True")},
         {"idle", "hot"}},
        {"TKQLabel",
         "ellipsis",
         {{60, 20}},
         {setting("AutoSize", "False"), setting("Transparent", "True"),
          setting("Caption", "A caption far too long"),
          setting("EllipsisPosition", "epEndEllipsis")},
         {"normal"}},
        {"TKQLabel",
         "shadow",
         {{90, 20}},
         {setting("AutoSize", "False"), setting("Transparent", "True"),
          setting("Caption", "Shadowed"), setting("ShadowFontColor", "clSilver")},
         {"normal"},
         kColouredParent},
        // Scroll bars: the mouse on the thumb (at 50 the thumb lies on the bar's centre), and on
        // the second arrow of a bar too short for a track. A press on the thumb drags it until the
        // button comes up: the pressed thumb is shot while the drag runs.
        {"TKQScrollBar",
         "thumb",
         {{121, 16}},
         {setting("Position", "50")},
         {"normal", "hot", "pressed", "disabled"}},
        {"TKQScrollBar",
         "vertical",
         {{16, 121}},
         {setting("Kind", "sbVertical"), setting("Position", "50")},
         {"normal", "hot", "pressed", "disabled"}},
        {"TKQScrollBar", "arrows", {{32, 16}}, {}, {"normal", "hot", "pressed", "disabled"}},
        // A list box with more rows than it shows (rows without text): its window's vertical bar,
        // the mouse over (and pressed on) its first arrow and its thumb, which lie at the top
        // (pressing the first arrow there scrolls nothing).
        {"TKQListBox",
         "filled",
         {{90, 100}},
         {setting("ItemHeight", "16"), {QStringLiteral("Items.Strings"), QString(10, u'\n')}},
         {"normal", "up-hot", "up-pressed", "thumb-hot", "thumb-pressed"}},
        // With AddSizeGrid the grip takes the bottom of the lone vertical bar: the mouse over it.
        {"TKQListBox",
         "grip",
         {{90, 100}},
         {setting("ItemHeight", "16"),
          {QStringLiteral("Items.Strings"), QString(10, u'\n')},
          setting("ScrollBar.AddSizeGrid", "True")},
         {"normal", "grip-hot"}},
        // Rows wider than the list box: both window bars, and the corner where they meet.
        {"TKQListBox",
         "wide",
         {{90, 100}},
         {setting("ItemHeight", "16"),
          {QStringLiteral("Items.Strings"), QString(10, u'\n')},
          setting("ScrollWidth", "150")},
         {"normal"}},
        {"TKQVideoTrackBar",
         "seek",
         {{200, 24}, {120, 24}},
         {setting("Position", "50")},
         {"normal", "hot", "pressed", "disabled"}},
        {"TKQVideoTrackBar",
         "ticks",
         {{200, 24}},
         {setting("Position", "50"), setting("ShowTicks", "True"), setting("TickStep", "10"),
          setting("TickColor", "clRed")},
         {"normal"}},
        // The cut start under the middle (the mouse's place in hot and pressed), the thumb at
        // the left: the bar is as high as puts the middle on the row of the cut marks, below
        // the thumb's.
        {"TKQVideoTrackBar",
         "cut",
         {{200, 46}},
         {setting("SkinName", "VideoTrackBarForCut"), setting("ShowCuts", "True"),
          setting("CutEndPos", "80"), setting("CutStartPos", "50")},
         {"normal", "hot", "pressed", "disabled"}},
        {"TKQEdit",
         "skinned",
         {{100, 21}, {60, 30}},
         {},
         {"normal", "hot", "pressed", "focused", "disabled"},
         kColouredParent},
        {"TKQButtonEdit",
         "skinned",
         {{120, 21}, {70, 26}},
         {},
         {"normal", "hot", "pressed", "button-hot", "button-pressed", "focused", "disabled"},
         kColouredParent},
    };
    AddBoxScenes(scenes);
    std::vector<TSceneCell> cells;
    for (const TScene& scene : scenes) {
        for (const QSize& size : scene.sizes) {
            for (const char* state : scene.states) {
                TSceneCell cell;
                cell.className = QString::fromLatin1(scene.className);
                cell.scene = QString::fromLatin1(scene.scene);
                cell.state = QString::fromLatin1(state);
                cell.size = size;
                cell.settings = scene.settings;
                cell.parentColour = scene.parentColour;
                cells.push_back(cell);
            }
        }
    }
    return cells;
}

}  // namespace

QString TSceneCell::FileName() const {
    return QStringLiteral("%1-%2-%3-%4x%5.png")
        .arg(className, scene, state)
        .arg(size.width())
        .arg(size.height());
}

QString TSceneCell::Label() const {
    return QStringLiteral("%1 %2 %3 %4x%5")
        .arg(className, scene, state)
        .arg(size.width())
        .arg(size.height());
}

QString TSceneCell::Setting(const QString& name, const QString& fallback) const {
    for (const TSceneSetting& entry : settings)
        if (entry.name.compare(name, Qt::CaseInsensitive) == 0) return entry.value;
    return fallback;
}

const std::vector<TSceneCell>& SceneCells() {
    static const std::vector<TSceneCell> cells = BuildCells();
    return cells;
}

std::vector<QString> SceneClasses() {
    std::vector<QString> classes;
    for (const TSceneCell& cell : SceneCells())
        if (classes.empty() || classes.back() != cell.className) classes.push_back(cell.className);
    return classes;
}

}  // namespace kqscenes
