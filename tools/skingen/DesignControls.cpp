// Controls.xml: the toolkit's skinned controls by their class defaults.
#include "DesignFiles.h"
#include "Looks.h"
#include "Palette.h"

namespace skingen {

using namespace palette;

namespace {

// The side shared by the scroll bars' buttons, thumbs and tracks and by the square where two bars
// meet, so that the corner matches the bars beside it.
constexpr QSize kScroll(17, 17);

}  // namespace

namespace {

// Fills in what the items here have in common: each one belongs to the file "Controls". `readers`
// is a note on who uses the item, and the parts are moved in, so a caller must not use its vector
// afterwards if it moved it here.
ItemSpec Item(const QString& name, const QString& readers, std::vector<PartSpec> parts) {
    ItemSpec item;
    item.name = name;
    item.file = QStringLiteral("Controls");
    item.readers = readers;
    item.parts = std::move(parts);
    return item;
}

FrameLook ButtonLook() {
    return FrameLook{ButtonFills(), ButtonBorders(), 3, 1, kNoColour, true};
}

// Field frames (edits, combo boxes): white inside, the accent border when hot or pressed.
FrameLook FieldLook() {
    return FrameLook{{kSurface, kSurface, kSurface, kFaceDisabled, kSurface},
                     {kBorder, kBorderStrong, kAccentPressed, kShadeLine, kAccent},
                     2,
                     1};
}

// The small button inside a field, flat until the mouse is over it.
FrameLook FieldButtonLook() {
    // Fill and border are the same colour in each state, so no outline shows. The normal and
    // disabled colours also equal those of FieldLook(), which makes the button vanish into the
    // field until it is hot or pressed.
    return FrameLook{{kSurface, kFaceHot, kFacePressed, kFaceDisabled, kSurface},
                     {kSurface, kFaceHot, kFacePressed, kFaceDisabled, kSurface},
                     2,
                     1};
}

PartSpec Button() {
    PartSpec face =
        FramePart(0, QStringLiteral("Face"), QSize(32, 25), 5, ButtonLook(), Mode::Alpha);
    // Gives the states their text colours as fonts, because the caption is drawn with the font of
    // the state the face is in.
    SetStateFonts(face, TextColours());
    face.readers = QStringLiteral("TKQButton face; the caption takes each state's font");
    return face;
}

}  // namespace

// Builds the parts of an edit or combo box: the frame as id 0 and, if wanted, the button as id 1
// and its glyph as id 2. Without the button only the frame is returned, and `glyph` and
// `glyphSize` have no effect. The frame has five states, the button and the glyph four.
std::vector<PartSpec> FieldParts(Glyph glyph, bool withButton, QSize glyphSize) {
    PartSpec frame =
        FramePart(0, QStringLiteral("Frame"), QSize(24, 22), 5, FieldLook(), Mode::Key);
    frame.readers = QStringLiteral("the field's border and the background behind its text");
    // The list takes a copy of the frame, so the frame's fields have to be complete by this point.
    std::vector<PartSpec> parts{frame};
    if (!withButton) return parts;
    PartSpec button =
        FramePart(1, QStringLiteral("Button"), QSize(18, 18), 4, FieldButtonLook(), Mode::Key);
    button.readers = QStringLiteral("the button inside the field's right border");
    PartSpec mark =
        GlyphPart(2, QStringLiteral("Glyph"), glyphSize, 4, glyph, GlyphColours(), Mode::Alpha);
    mark.readers = QStringLiteral("the button's glyph, centred");
    parts.push_back(button);
    parts.push_back(mark);
    return parts;
}

namespace {

// A check or radio mark: id 0 checked, id 1 unchecked.
std::vector<PartSpec> MarkParts(int radius, Glyph glyph) {
    // Border and fill match, so a checked mark is a solid block of accent colour with the glyph on
    // it. The radius decides the shape on the 13 pixel picture: 2 gives a box with softened
    // corners, and 6, about half the side, gives a disc.
    const FrameLook checked{{kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                            {kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                            radius,
                            1};
    const FrameLook unchecked{{kSurface, kFaceHot, kFacePressed, kFaceDisabled},
                              {kBorderStrong, kAccent, kAccentPressed, kShadeLine},
                              radius,
                              1};
    PartSpec on;
    on.id = 0;
    on.name = QStringLiteral("Checked");
    on.size = QSize(13, 13);
    on.states = 4;
    on.mode = Mode::Alpha;
    // Centred and not stretched, so the mark keeps its 13 x 13 pixels in a control of another
    // size.
    on.fill = Fill::Centre;
    on.paint = FramedGlyphPainter(checked, glyph, {kTextOnAccent}, Mode::Alpha);
    on.readers = QStringLiteral("the mark of a checked control, natural size");
    // Starts as a copy so that both marks share size, states, mode and fill, and the mark does not
    // jump when the control is toggled. Id, name, painter and note must then all be replaced.
    PartSpec off = on;
    off.id = 1;
    off.name = QStringLiteral("Unchecked");
    off.paint = FramePainter(unchecked, Mode::Alpha);
    off.readers = QStringLiteral("the mark of an unchecked control, natural size");
    return {on, off};
}

// Builds both scroll bars as one list of 14 parts, seven for each axis, with the same layout in
// each half.
std::vector<PartSpec> ScrollParts() {
    const StateColours buttonFills{kSunken, kFaceHot, kFacePressed, kFaceDisabled};
    const FrameLook thumb{{kBorder, kBorderStrong, kGlyph, kShadeLine},
                          {kBorder, kBorderStrong, kGlyph, kShadeLine},
                          3,
                          1};
    const StateColours glyphs{kGlyph, kAccentHot, kAccentPressed, kGlyphDisabled};
    // Three colours, one for each of the thumb's three states, since the grip is drawn on the
    // thumb. The grip lightens as the thumb darkens, which keeps it visible.
    const StateColours grips{kTextMuted, kSurface, kAccentSoft};
    std::vector<PartSpec> parts;
    // Adds one axis. The ids are `first` plus a fixed offset: 0 button before, 1 thumb, 2 button
    // after, 3 track, 4 and 5 the arrow glyphs, 6 the grip. The vertical track is therefore 7 + 3
    // = 10. A new part inside this run would shift the ids after it.
    const auto bar = [&](int first, const QString& axis, Glyph before, Glyph after, Glyph grip) {
        parts.push_back(
            SolidPart(first, axis + QStringLiteral("ButtonBefore"), kScroll, 4, buttonFills));
        PartSpec body =
            FramePart(first + 1, axis + QStringLiteral("Thumb"), kScroll, 3, thumb, Mode::Alpha);
        parts.push_back(body);
        parts.push_back(
            SolidPart(first + 2, axis + QStringLiteral("ButtonAfter"), kScroll, 4, buttonFills));
        parts.push_back(
            SolidPart(first + 3, axis + QStringLiteral("Track"), kScroll, 1, {kSunken}));
        parts.push_back(GlyphPart(first + 4, axis + QStringLiteral("GlyphBefore"), QSize(9, 9), 4,
                                  before, glyphs, Mode::Alpha));
        parts.push_back(GlyphPart(first + 5, axis + QStringLiteral("GlyphAfter"), QSize(9, 9), 4,
                                  after, glyphs, Mode::Alpha));
        parts.push_back(GlyphPart(first + 6, axis + QStringLiteral("Grip"), QSize(8, 8), 3, grip,
                                  grips, Mode::Alpha));
    };
    bar(0, QStringLiteral("H"), Glyph::ArrowLeft, Glyph::ArrowRight, Glyph::Grip);
    // Starts at 7 because the horizontal bar has used ids 0 to 6.
    bar(7, QStringLiteral("V"), Glyph::ArrowUp, Glyph::ArrowDown, Glyph::GripRows);
    return parts;
}

// A combo box face with its parts button first (id 0, more than two states), glyph (id 1), frame
// (id 2, named "Frame"): an accent button with a white arrow on a square white field.
std::vector<PartSpec> FlatComboParts() {
    // Fill and border match in each state, so the button is a plain accent block that stands out
    // from the white field.
    const FrameLook buttonLook{{kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                               {kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                               2,
                               1};
    PartSpec button =
        FramePart(0, QStringLiteral("Button"), QSize(18, 18), 4, buttonLook, Mode::Key);
    button.readers = QStringLiteral("the drop-down button, stretched into its rectangle");
    PartSpec glyph = GlyphPart(1, QStringLiteral("Glyph"), QSize(10, 10), 4, Glyph::ArrowDown,
                               {kTextOnAccent, kFaceHot, kAccentSoft, kFaceDisabled}, Mode::Alpha);
    glyph.readers = QStringLiteral("the arrow, natural size, centred on the button");
    const FrameLook frameLook{{kSurface, kSurface, kSurface, kFaceDisabled},
                              {kBorderStrong, kAccent, kAccentPressed, kShadeLine},
                              0,
                              1};
    // The frame comes last here, while FieldParts() has it as id 0, so code that handles both
    // faces cannot take a part's role from its id alone.
    PartSpec frame = FramePart(2, QStringLiteral("Frame"), QSize(24, 22), 4, frameLook, Mode::None);
    frame.readers = QStringLiteral("the field's border and background over the whole control");
    return {button, glyph, frame};
}

std::vector<PartSpec> ProgressParts() {
    // The first colour of each pair paints the empty track and the second the filled one.
    const FrameLook track{{kSunken, kAccent}, {kBorder, kAccentPressed}, 3, 1};
    PartSpec bar = FramePart(0, QStringLiteral("Bar"), QSize(16, 16), 2, track, Mode::Key);
    // One extra for each of the two states; the list has to be this long before it is indexed
    // below. Dark text goes on the empty track and light text on the accent fill, so the
    // percentage stays legible on both.
    bar.extras.resize(2);
    bar.extras[0].font = TextFont(kText);
    bar.extras[1].font = TextFont(kTextOnAccent);
    bar.readers = QStringLiteral(
        "state 0 the empty track, state 1 the filled track; their fonts draw the percentage");
    return {bar};
}

}  // namespace

// Builds a seek bar or slider: the track, the thumb and, when `cuts` is set, two markers for the
// ends of a cut. The Positions of the parts depend on one another, so a change to the size or
// inset of one has to be carried through to the others.
std::vector<PartSpec> TrackParts(bool cuts) {
    const FrameLook track{{kShadeLine, kAccent}, {kBorder, kAccent}, 2, 1};
    PartSpec line = FramePart(0, QStringLiteral("Track"), QSize(12, 6), 2, track, Mode::Key);
    // An inset of 8 at each side is the thumb's own inset of 1 plus half its width of 14, so the
    // thumb's middle reaches exactly the ends of the track.
    line.position = Position{0, 8, 9, 8, 0, 0, 6};
    line.readers =
        QStringLiteral("state 0 unplayed, state 1 played; Position gives the track's insets");
    const FrameLook knob{{kSurface, kFaceHot, kFacePressed, kFaceDisabled},
                         {kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                         6,
                         2};
    PartSpec thumb = FramePart(1, QStringLiteral("Thumb"), QSize(14, 14), 4, knob, Mode::Alpha);
    // Top 5 and height 14 put the thumb's middle at 12, the same as the track's with top 9 and
    // height 6.
    thumb.position = Position{0, 1, 5, 1, 0, 14, 14};
    thumb.readers = QStringLiteral("the thumb, stretched into its Position's width and height");
    std::vector<PartSpec> parts{line, thumb};
    if (!cuts) return parts;
    // The cut marks: tabs as wide as the thumb in a row of their own below it (the bar is 30
    // high), so that a press on a mark grips it wherever the thumb stands; they slide over the
    // thumb's span.
    const FrameLook tab{{kAccent, kAccentHot, kAccentPressed, kAccentMuted},
                        {kAccentPressed, kAccentPressed, kAccentPressed, kAccentMuted},
                        3,
                        1};
    PartSpec start = FramePart(2, QStringLiteral("CutStart"), QSize(14, 9), 4, tab, Mode::Alpha);
    // The top of 19 is where the thumb ends (5 + 14), and a height of 9 takes the mark down to 28,
    // inside the bar's 30. The side insets of 1 and the width of 14 are the thumb's, so a mark
    // lines up with the thumb at the same value.
    start.position = Position{0, 1, 19, 1, 0, 14, 9};
    start.readers = QStringLiteral("the cut-start marker, stretched into its Position's size");
    // A copy, so both marks look alike and have the same size and Position; only the id, the name
    // and the note tell them apart.
    PartSpec end = start;
    end.id = 3;
    end.name = QStringLiteral("CutEnd");
    end.readers = QStringLiteral("the cut-end marker, stretched into its Position's size");
    parts.push_back(start);
    parts.push_back(end);
    return parts;
}

// Lists the items of Controls.xml; Design() puts them at the head of the whole table. Within an
// item the part ids start at 0 and follow the order of the parts, and each part's states are told
// apart by index, so reordering either changes what a control draws.
std::vector<ItemSpec> ControlsItems() {
    std::vector<ItemSpec> items;
    items.push_back(Item(QStringLiteral("Button"),
                         QStringLiteral("TKQButton (class default): every dialog's buttons"),
                         {Button()}));
    // The two marks differ only in radius and glyph: 2 with a tick here, 6 with a dot for the
    // radio button.
    items.push_back(Item(QStringLiteral("CheckBox"), QStringLiteral("TKQCheckBox (class default)"),
                         MarkParts(2, Glyph::Check)));
    items.push_back(Item(QStringLiteral("RadioButton"),
                         QStringLiteral("TKQRadioButton (class default)"),
                         MarkParts(6, Glyph::Dot)));
    items.push_back(
        Item(QStringLiteral("ComboBox"),
             QStringLiteral("TKQComboBox (class default): settings dialog, output page"),
             FieldParts(Glyph::ArrowDown, true)));
    // Not a class default: a combo box gets this face by naming it in SkinName, so the item's name
    // has to stay as it is.
    items.push_back(Item(QStringLiteral("ComboBoxFlat"),
                         QStringLiteral("TKQComboBox (SkinName \"ComboBoxFlat\"): the face whose "
                                        "button part comes first"),
                         FlatComboParts()));
    // The arrow is only there to fill the parameter; with `false` no glyph part is made.
    items.push_back(Item(QStringLiteral("Edit"), QStringLiteral("TKQEdit (class default)"),
                         FieldParts(Glyph::ArrowDown, false)));
    items.push_back(Item(QStringLiteral("ButtonEdit"),
                         QStringLiteral("TKQButtonEdit (class default): output page folder fields"),
                         FieldParts(Glyph::Folder, true)));
    {
        // The page and its tabs are rounded looks painted with Mode::None, and both pass kWindow
        // as an extra colour. The other rounded looks here use Key or Alpha instead.
        const FrameLook page{{kSurface}, {kBorder}, 3, 1, kWindow};
        PartSpec frame = FramePart(0, QStringLiteral("Frame"), QSize(24, 24), 1, page, Mode::None);
        frame.readers = QStringLiteral("the page frame");
        const FrameLook tabLook{
            {kSunken, kFaceHot, kSurface}, {kBorder, kBorderStrong, kAccent}, 3, 1, kWindow};
        PartSpec tab = FramePart(1, QStringLiteral("Tab"), QSize(24, 24), 3, tabLook, Mode::None);
        // One colour for each of the three states in order, so the text of a tab at rest is muted
        // while the hot and the selected tab have full text colour. The selected tab also has the
        // page's kSurface fill, which ties the two together.
        SetStateFonts(tab, {kTextMuted, kText, kText});
        tab.readers = QStringLiteral("state 0 a tab, 1 a hot tab, 2 the selected tab");
        items.push_back(Item(QStringLiteral("TabControl"),
                             QStringLiteral("TKQPageControl, TKQCustomTabControl (class default)"),
                             {frame, tab}));
    }
    // Passes false, so the class default has only the track and the thumb, without cut marks.
    items.push_back(
        Item(QStringLiteral("VideoTrackBar"),
             QStringLiteral("TKQVideoTrackBar (class default): players' seek bars, volume sliders"),
             TrackParts(false)));
    items.push_back(
        Item(QStringLiteral("ProgressBar"),
             QStringLiteral("TKQProgressBar, TKQProgressBar2 (class default): the progress window"),
             ProgressParts()));
    items.push_back(
        Item(QStringLiteral("ScrollBar"),
             QStringLiteral("TNCScrollBar and TKQScrollBar (class default): every scrolled window"),
             ScrollParts()));
    {
        // Has the scroll bars' size and their track colour at rest, so the corner continues the
        // two tracks that meet there.
        PartSpec back = SolidPart(0, QStringLiteral("Back"), kScroll, 2, {kSunken, kFaceHot});
        back.readers = QStringLiteral("the square where two scroll bars meet; 1 hot");
        PartSpec grip = GlyphPart(1, QStringLiteral("Grip"), QSize(12, 12), 1, Glyph::Grip,
                                  {kBorderStrong}, Mode::Alpha);
        grip.fill = Fill::Stretch;
        grip.readers = QStringLiteral("the grip in the bottom-right corner, natural size");
        items.push_back(Item(QStringLiteral("SizeGrid"), QStringLiteral("TNCScrollBar size grip"),
                             {back, grip}));
    }
    {
        const FrameLook look{
            {kSunken, kFaceHot, kFacePressed}, {kBorder, kBorder, kBorderStrong}, 0, 1};
        // The height of 24 is more than a picture size: the header takes its own height from state
        // 0, so changing it resizes the column headers.
        PartSpec section =
            FramePart(0, QStringLiteral("Section"), QSize(24, 24), 3, look, Mode::None);
        section.margins = Margins{1, 1, 1, 1};
        SetStateFonts(section, {kText, kText, kText});
        section.readers = QStringLiteral(
            "column header sections: 0 normal, 1 hot, 2 pressed; state 0's height is the header "
            "height");
        // The width of 1 is the width of the divider on screen, and the height of 24 matches the
        // section beside it.
        PartSpec divider =
            SolidPart(1, QStringLiteral("Divider"), QSize(1, 24), 1, {kBorderStrong});
        divider.readers =
            QStringLiteral("the divider left of each section, as wide as its picture");
        items.push_back(Item(QStringLiteral("Header"),
                             QStringLiteral("the skinned list view's header (TKQCustomListView)"),
                             {section, divider}));
    }
    {
        PartSpec back = SolidPart(0, QStringLiteral("Back"), QSize(8, 8), 1, {kWindow});
        // Makes room for state 0's extra before it is indexed. Its colour repeats the picture's
        // kWindow, and the two have to change together to stay alike.
        back.extras.resize(1);
        back.extras[0].color = kWindow;
        back.readers = QStringLiteral("the panel's background, state 0 only");
        items.push_back(
            Item(QStringLiteral("Panel"), QStringLiteral("TKQPanel (default)"), {back}));
    }
    {
        // An alpha frame makes the group box transparent: the dialog's own ground shows above
        // the frame and around the heading (no band of the control's own colour). The heading
        // keeps the control's font, which its children take too.
        const FrameLook look{{kWindow, kWindow, kWindow, kWindow},
                             {kBorder, kBorderStrong, kAccent, kShadeLine},
                             3,
                             1};
        // Four states although the note names three, because disabled has to stay at index 3.
        PartSpec frame = FramePart(0, QStringLiteral("Frame"), QSize(24, 24), 4, look, Mode::Alpha);
        frame.readers = QStringLiteral("the group frame: 0 normal, 1 hot, 3 disabled");
        items.push_back(
            Item(QStringLiteral("GroupBox"), QStringLiteral("TKQGroupBox (default)"), {frame}));
    }
    {
        // A small boxed cell repeated from the top left corner, the last ones cut off: sides
        // that divide no usual size, so that cut tiles show.
        const FrameLook look{{kWindow}, {kAccentSoft}, 0, 1};
        PartSpec tile = FramePart(0, QStringLiteral("Tile"), QSize(7, 5), 1, look, Mode::None);
        // Repeated at its own size. A control of 100 x 24 takes 14 whole tiles across and a strip
        // of 2 pixels, and 4 whole rows and a strip of 4.
        tile.fill = Fill::Tile;
        // Puts back the default margins in place of those from FramePart(), since the picture is
        // repeated as a whole and not stretched between fixed edges.
        tile.margins = Margins{};
        tile.readers = QStringLiteral("a tiled backdrop, state 0 repeated over the whole control");
        items.push_back(Item(QStringLiteral("TileBack"),
                             QStringLiteral("TKQSkinImage (SkinName \"TileBack\")"), {tile}));
    }
    return items;
}

}  // namespace skingen
