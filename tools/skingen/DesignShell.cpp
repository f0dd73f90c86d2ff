// The application's own items: forms (SkinForm.xml), the main window and its pages (Main.xml),
// the players (Player.xml), the editors (Editor.xml), the output pages (Output.xml), the format
// and profile icons, and the items loaded on demand from their own files.
#include "DesignFiles.h"
#include "Looks.h"
#include "Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace skingen {

using namespace palette;

namespace {

// The kinds of the shell's simple items.
enum class Kind {
    Face,         // a skin button's face with a caption drawn by the button (state fonts)
    GlyphFace,    // a skin button's face whose picture holds its sign (no caption)
    Sign,         // a glyph drawn at natural size on another face
    Push,         // a push button face (five states, state fonts)
    Panel,        // a panel background (state 0)
    Picture,      // a skin image: a calm picture with a sign in its middle (state 0)
    Busy,         // a skin image of work under way: a picture whose marks run (state 0, frames)
    DarkStrip,    // a dark band that the code writes light text on
    MainGlyph,    // a button of the main window's dark title row: a light sign on the dark face
    MainText,     // a button of the main window's dark title row whose caption the button draws
    MainPicture,  // a picture on the main window's dark ground
    Guide,        // the three steps of the main window's pages, the row glyph's step lit
    Logo,         // the program's mark: the row glyph on an accent tile at the picture's left
};

// The marks of a busy picture run one step every 120 ms.
constexpr int kBusyFrames = 8;
// One loop of a busy picture takes 8 frames of 120 ms, which is 960 ms. The frame count goes both
// into the part and into BusyPainter, so change it through kBusyFrames and the two stay equal.
constexpr int kBusyFrameDelay = 120;

// One line of the table below, and the whole description of an item with a single part. RowItems
// picks the lines of a file and PartOf turns the kind into a part; items with several parts are
// put together in the functions further down.
struct Row {
    const char* name;
    // Compared as text with the name that MainItems, PlayerItems, EditorItems or OutputItems
    // passes to RowItems. A row with any other spelling lands in no list, and nothing reports it.
    const char* file;
    Kind kind;
    // Width and height are the size of one cell in pixels, not of the whole sheet with its states.
    int width;
    int height;
    // Read for the button and sign kinds. Panel, Picture, Busy and DarkStrip set one state
    // themselves, and MainPicture, Logo and Guide take that over from Picture, so a larger number
    // in such a row changes nothing.
    int states;
    // Face, Push, Panel, DarkStrip and MainText draw no sign, so PartOf does not read the glyph
    // for them; Star in a Panel row has no effect on the picture. For Guide the glyph is not the
    // sign to draw but the key that picks the lit step.
    Glyph glyph;
    // Names the controls that use the item. RowItems writes the text into both the item and its
    // one part; PartOf itself does not set it.
    const char* readers;
};

// The shell's simple items, by file.
const Row kRows[] = {
    // Main window and pages.
    {"btnClose", "Main", Kind::MainGlyph, 32, 17, 3, Glyph::Close,
     "TfrmKQMain btnClose (close caption button)"},
    {"btnMax", "Main", Kind::MainGlyph, 32, 17, 3, Glyph::Maximize, "TfrmKQMain btnMax"},
    {"btnMin", "Main", Kind::MainGlyph, 32, 17, 3, Glyph::Minimize, "TfrmKQMain btnMin"},
    {"btnRestore", "Main", Kind::MainGlyph, 32, 17, 3, Glyph::Restore,
     "TfrmKQMain btnMax while maximised"},
    {"btnFile", "Main", Kind::MainGlyph, 52, 54, 3, Glyph::Menu, "TfrmKQMain btnFile (file menu)"},
    {"btnHelp", "Main", Kind::MainGlyph, 32, 17, 3, Glyph::Help, "TfrmKQMain btnHelp (help menu)"},
    {"btnSave", "Main", Kind::MainText, 56, 20, 4, Glyph::Stop,
     "TfrmKQMain btnSave (caption from actSaveProj; disabled while nothing to save)"},
    {"BtnTheme", "Main", Kind::Face, 110, 30, 3, Glyph::Star,
     "TfraTheme page switch buttons (Down = state 2)"},
    {"BtnNextSign", "Main", Kind::Push, 96, 30, 5, Glyph::Forward,
     "TfrmKQMain guide bar: the next-step button"},
    {"BtnPrevSign", "Main", Kind::Push, 96, 30, 5, Glyph::Back,
     "TfrmKQMain guide bar: the previous-step button"},
    {"BtnOpenMedia", "Main", Kind::GlyphFace, 88, 26, 3, Glyph::ArrowUp,
     "TfraMake btnExpand (storyboard collapsed)"},
    {"BtnCloseMedia", "Main", Kind::GlyphFace, 88, 26, 3, Glyph::ArrowDown,
     "TfraMake btnExpand (storyboard expanded)"},
    {"BtnAddMediaSign", "Main", Kind::Sign, 20, 20, 4, Glyph::Plus, "TfraMake btnAddMedia glyph"},
    {"BtnAddTextSign", "Main", Kind::Sign, 20, 20, 4, Glyph::Text, "TfraMake btnAddSubTitle glyph"},
    {"BtnEditSign", "Main", Kind::Sign, 20, 20, 4, Glyph::Edit, "TfraMake btnEdit glyph"},
    {"BtnDeleteSign", "Main", Kind::Sign, 20, 20, 4, Glyph::Trash, "TfraMake btnDelete glyph"},
    {"BtnMusicSign", "Main", Kind::Sign, 20, 20, 3, Glyph::Music, "TfraMake btnMusic glyph"},
    {"BtnForwardSign", "Main", Kind::Sign, 20, 20, 4, Glyph::Forward,
     "TfraTheme btnNext and btnReEdit glyph (the buttons have no caption)"},
    {"btnDownloadSign", "Main", Kind::Sign, 16, 16, 4, Glyph::ArrowDown,
     "TfraTheme btnDownloadAll glyph"},
    {"btnDownSign", "Main", Kind::Sign, 12, 12, 3, Glyph::ArrowDown,
     "TfraTheme btnDown glyph (online panel collapsed)"},
    {"btnUpSign", "Main", Kind::Sign, 12, 12, 3, Glyph::ArrowUp,
     "TfraTheme btnDown glyph (online panel expanded)"},
    {"BtnFaceBook", "Main", Kind::Face, 24, 20, 3, Glyph::People,
     "TfrmKQMain first social link button"},
    {"BtnTwitter", "Main", Kind::Face, 24, 20, 3, Glyph::Bubble,
     "TfrmKQMain second social link button"},
    {"BtnFaceBookSign", "Main", Kind::Sign, 16, 16, 3, Glyph::People, "first social site's sign"},
    {"BtnTwitterSign", "Main", Kind::Sign, 16, 16, 3, Glyph::Bubble, "second social site's sign"},
    {"ImgBtnBack", "Main", Kind::Panel, 24, 24, 1, Glyph::Star, "TfraTheme pnlBtnBack"},
    {"PnlBackBarT", "Main", Kind::Panel, 24, 12, 1, Glyph::Star,
     "TfraTheme ImgBackBar (TKQSkinImage)"},
    {"PnlBackBarM", "Main", Kind::Panel, 24, 44, 1, Glyph::Star, "TfraMake pnlTool (tool bar)"},
    {"PnlToolBack", "Main", Kind::Panel, 24, 24, 1, Glyph::Star, "TfraMake pnlToolBack"},
    {"PnlMusicBack", "Main", Kind::Panel, 24, 24, 1, Glyph::Star, "TfraMake pnlMusicBack"},
    {"PnlEditMusic", "Main", Kind::Panel, 165, 74, 1, Glyph::Star,
     "TfraMake pnlEditMusic (music pop-up)"},
    {"pnlDownBack", "Main", Kind::Panel, 24, 21, 1, Glyph::Star, "TfraTheme pnlDownBack"},
    {"pnlOnline", "Main", Kind::Panel, 24, 48, 1, Glyph::Star, "TfraTheme pnlOnline"},
    {"imgDown", "Main", Kind::DarkStrip, 28, 16, 1, Glyph::Star,
     "TfraTheme imgDown (badge under the white count)"},
    {"ImgWebBack", "Main", Kind::DarkStrip, 150, 24, 1, Glyph::Star,
     "TfrmKQMain pnlWebBack2 (\"Follow us\" strip)"},
    {"imgTitle", "Main", Kind::Logo, 90, 23, 1, Glyph::Play, "TfrmKQMain imgTitle"},
    {"ImgGuide", "Main", Kind::Guide, 382, 60, 1, Glyph::Star,
     "TfrmKQMain imgGuide on the theme page"},
    {"ImgGuide2", "Main", Kind::Guide, 382, 60, 1, Glyph::Film,
     "TfrmKQMain imgGuide on the make page"},
    {"ImgGuide3", "Main", Kind::Guide, 382, 60, 1, Glyph::Disc,
     "TfrmKQMain imgGuide on the output page"},
    {"ImgSplash", "Main", Kind::Picture, 511, 255, 1, Glyph::Film,
     "TfrmSplash (the splash window's picture)"},
    {"ImgAbout", "Main", Kind::Picture, 494, 309, 1, Glyph::Film, "TfrmAbout imgAbout"},
    // Players.
    {"BtnPlay", "Player", Kind::GlyphFace, 22, 22, 3, Glyph::Play,
     "TfraPlayer, TfrmPopupPlayer play button"},
    {"BtnPause", "Player", Kind::GlyphFace, 22, 22, 3, Glyph::Pause,
     "TfraPlayer, TfrmPopupPlayer pause button"},
    {"BtnStop", "Player", Kind::GlyphFace, 18, 18, 4, Glyph::Stop,
     "TfraPlayer, TfrmPopupPlayer stop button"},
    {"BtnFullScreen", "Player", Kind::GlyphFace, 22, 22, 3, Glyph::Fullscreen,
     "TfraPlayer full-screen button"},
    {"BtnExitFullScreen", "Player", Kind::GlyphFace, 22, 22, 3, Glyph::Restore,
     "TfraPlayer leave-full-screen button"},
    {"ImgVolumeSign", "Player", Kind::Sign, 16, 16, 4, Glyph::Speaker,
     "TfraPlayer btnVolume (TKQSkinImage, disabled)"},
    {"PnlPlayerBack", "Player", Kind::Panel, 24, 24, 1, Glyph::Star, "TfraPlayer pnlPlayer"},
    {"PnlPlayerBar", "Player", Kind::Panel, 24, 36, 1, Glyph::Star,
     "TfraPlayer, TfrmPopupPlayer pnlPlayerBar"},
    // Editors.
    {"BtnPlayEditor", "Editor", Kind::GlyphFace, 22, 22, 3, Glyph::Play,
     "TfrmEditMedia play button"},
    {"BtnPauseEditor", "Editor", Kind::GlyphFace, 22, 22, 3, Glyph::Pause,
     "TfrmEditMedia pause button"},
    {"BtnStopEditor", "Editor", Kind::GlyphFace, 22, 22, 3, Glyph::Stop,
     "TfrmEditMedia stop button"},
    {"ImgVolumeEditor", "Editor", Kind::Sign, 16, 16, 4, Glyph::Speaker, "TfrmEditMedia btnVolume"},
    {"BtnCrop", "Editor", Kind::Push, 65, 21, 5, Glyph::Star,
     "TfrmEditMedia btnCancelCrop, btnApplyCrop"},
    {"BtnEditOK", "Editor", Kind::GlyphFace, 72, 26, 5, Glyph::Check,
     "TfrmEditMedia btnOk (no caption)"},
    {"BtnUse", "Editor", Kind::GlyphFace, 72, 26, 5, Glyph::Check,
     "the theme page's use-theme button"},
    {"ImgClient", "Editor", Kind::Panel, 24, 24, 1, Glyph::Star,
     "TfrmEditMedia imgClient (TKQSkinImage)"},
    {"ImgMediaTop", "Editor", Kind::Panel, 24, 24, 1, Glyph::Star,
     "TfrmEditMedia imgMedia (TKQSkinImage)"},
    {"PnlCropBack", "Editor", Kind::Panel, 24, 24, 1, Glyph::Star, "TfrmEditMedia pnlCrop"},
    {"PnlEditorPlayBar", "Editor", Kind::Panel, 24, 36, 1, Glyph::Star, "TfrmEditMedia pnlPlayBar"},
    {"BtnRotateLeft", "Editor", Kind::GlyphFace, 48, 26, 4, Glyph::RotateLeft,
     "TfrmEditMedia btnRotationL"},
    {"BtnRotateRight", "Editor", Kind::GlyphFace, 48, 26, 4, Glyph::RotateRight,
     "TfrmEditMedia btnRotationR"},
    {"BtnFlipHorz", "Editor", Kind::GlyphFace, 48, 26, 4, Glyph::FlipHorz,
     "TfrmEditMedia btnHorzFlip"},
    {"BtnFlipVert", "Editor", Kind::GlyphFace, 48, 26, 4, Glyph::FlipVert,
     "TfrmEditMedia btnVertFlip"},
    {"PnlEditorTools", "Editor", Kind::Panel, 24, 24, 1, Glyph::Star, "TfrmEditMedia pnlTools"},
    // Output pages.
    {"BtnFormat", "Output", Kind::Face, 120, 36, 3, Glyph::Film,
     "TfraOutput btnFormat (mode button, Down = state 2)"},
    {"BtnDVD", "Output", Kind::Face, 120, 36, 3, Glyph::Disc, "TfraOutput btnDVD"},
    {"BtnDevice", "Output", Kind::Face, 120, 36, 3, Glyph::Device, "TfraOutput btnDevice"},
    {"BtnYouTube", "Output", Kind::Face, 120, 36, 3, Glyph::Upload, "TfraOutput btnYouTube"},
    {"BtnShareSign", "Output", Kind::Push, 96, 30, 5, Glyph::Upload,
     "TfraOutput create/share button"},
    {"BtnShareFacebook", "Output", Kind::GlyphFace, 48, 48, 3, Glyph::People,
     "TfrmShare first site's button"},
    {"BtnShareTwitter", "Output", Kind::GlyphFace, 48, 48, 3, Glyph::Bubble,
     "TfrmShare second site's button"},
    {"ImgSign", "Output", Kind::Sign, 12, 20, 1, Glyph::ArrowRight,
     "TfraOutput imgSign (marker beside the chosen mode)"},
    {"BtnRefreshSign", "Output", Kind::Sign, 20, 20, 4, Glyph::Rotate,
     "TfraOutput btnReflash and btnReflashDriver glyph"},
    {"PnlOutputArea", "Output", Kind::Panel, 24, 24, 1, Glyph::Star, "TfraOutput pnlShare"},
    {"ImgTaskFinish", "Output", Kind::Picture, 176, 99, 1, Glyph::Check,
     "TfrmConvert imgPreview: finished"},
    {"ImgConvertMusic", "Output", Kind::Busy, 176, 99, 1, Glyph::Music,
     "TfrmConvert imgPreview: converting sound"},
    {"ImgYouTube", "Output", Kind::Busy, 176, 99, 1, Glyph::Upload,
     "TfrmConvert imgPreview: uploading"},
    {"ImgBuildDVD", "Output", Kind::Busy, 176, 99, 1, Glyph::Film,
     "TfrmConvert imgPreview: DVD files"},
    {"ImgCreateISO", "Output", Kind::Busy, 176, 99, 1, Glyph::Disc,
     "TfrmConvert imgPreview: image file"},
    {"ImgBurnDVD", "Output", Kind::Busy, 176, 99, 1, Glyph::Disc,
     "TfrmConvert imgPreview: burning"},
};

// Fills the four fields that the items here have in common and leaves the rest of ItemSpec at its
// defaults. Items made of slices pass an empty part list and then set sliceMode and slices
// themselves.
ItemSpec NewItem(const QString& name, const QString& file, const QString& readers,
                 std::vector<PartSpec> parts) {
    ItemSpec item;
    item.name = name;
    item.file = file;
    item.readers = readers;
    // The list is taken by value and moved on, so the caller's own vector stays usable.
    item.parts = std::move(parts);
    return item;
}

// The common look of the light buttons, returned by value. PartOf changes its own copy to get the
// shaded push button, so Face and GlyphFace keep the flat one.
FrameLook FaceLook() {
    return FrameLook{ButtonFills(), ButtonBorders(), 3, 1, kNoColour, false};
}

// The title-row buttons of the main window: the dark ground, lighter under the mouse, darker
// pressed, with an outline only while the mouse is on them.
FrameLook MainFaceLook() {
    // The values belong to state 0 normal, 1 hot, 2 pressed and 3 disabled. In states 0 and 3 the
    // border has the colour of the fill, which hides the outline without changing the button's
    // shape. MainGlyph, MainText and part 7 of MainForm share this look, so a change shows on all
    // of them.
    return FrameLook{{kMainBack, kMainFaceHot, kMainFacePressed, kMainFaceDisabled},
                     {kMainBack, kMainLine, kMainLine, kMainFaceDisabled},
                     3,
                     1};
}

// In the same state order as MainFaceLook. MainGlyph takes these as the colours of its sign and
// MainText as the colours of its state fonts, so signs and captions in the title row match.
StateColours MainSignColours() {
    return {kMainSign, kTextOnAccent, kTextOnAccent, kMainSignDisabled};
}

// The pages' steps in order: themes, making, output.
constexpr std::array<Glyph, 3> kGuideSteps{Glyph::Star, Glyph::Film, Glyph::Disc};

// Where the band under the guide draws its rule ("pbBkgnd" part 2 lies 29 pixels into the band
// that starts 17 pixels below the guide's top): the guide's own rule lies on the same row, so
// the two read as one line across the window.
constexpr int kGuideRuleRow = 46;
constexpr int kGuideRule = 2;  // the rule's thickness, the band strip's height

// Three step marks standing on the rule on the dark ground: the steps before `current` done
// (muted accent), `current` lit with an accent bar on the rule under it, the later ones grey.
Painter GuidePainter(int current) {
    // With a top of 4 and a side of 36 a mark covers rows 4 to 39 of the cell. The bar begins at
    // row 44, so four rows of ground stay between them; a larger mark uses up that gap first.
    constexpr int kMark = 36;
    constexpr int kMarkTop = 4;
    constexpr int kBar = 4;          // the current step's bar, ending on the rule's last row
    constexpr int kBarOverhang = 8;  // how far the bar reaches past the mark at each side
    // The painter runs after this function has returned, so the step is captured by value. State
    // and frame are ignored: the lit step is fixed when the painter is made, and each guide
    // picture gets a painter of its own.
    return [current](QImage& sheet, const QRect& cell, int, int) {
        // The ground must come first, as it fills the whole cell and would wipe out whatever was
        // drawn before it.
        SolidPainter({kMainBack})(sheet, cell, 0, 0);
        const int steps = int(kGuideSteps.size());
        const int top = cell.top() + kMarkTop;
        const int rule = cell.top() + kGuideRuleRow;
        const auto left = [&](int step) {
            // Divides the cell into equal columns and centres a mark in each. The product is taken
            // before the division to lose less to rounding: at a width of 382 the centres are 382
            // / 6 = 63, 1146 / 6 = 191 and 1910 / 6 = 318, so the marks start at 45, 173 and 300.
            return cell.left() + (2 * step + 1) * cell.width() / (2 * steps) - kMark / 2;
        };
        // Drawn over the full width before the marks, so that the lit step's bar can cover its
        // stretch of the rule later.
        SolidPainter({kMainLine})(sheet, QRect(cell.left(), rule, cell.width(), kGuideRule), 0, 0);
        for (int step = 0; step < steps; ++step) {
            const bool lit = step == current;
            const Colour fill = lit ? kAccent : kMainBack;
            // With `current` 1 the first step gets the muted accent, the second the light sign on
            // an accent tile and the third the grey. An index past the last step lights none and
            // shows them all as done.
            const Colour sign = lit              ? kTextOnAccent
                                : step < current ? kAccentMuted
                                                 : kMainStepLater;
            // A step that is not lit has the ground as its fill and its sign's colour as its
            // border, so it reads as an outline; the lit one is a solid tile. The last value is
            // the ground round the mark.
            const FrameLook look{{fill}, {lit ? kAccent : sign}, 8, 2, kMainBack};
            // FramedGlyphPainter only returns a painter; it is called at once on the mark's own
            // rectangle, with state 0 and frame 0, since the look holds a single colour for each
            // list.
            FramedGlyphPainter(look, kGuideSteps[std::size_t(step)], {sign}, Mode::None)(
                sheet, QRect(left(step), top, kMark, kMark), 0, 0);
            // The bar shares its last row with the rule: 46 + 2 - 4 = 44, so it covers rows 44 to
            // 47 and stands two rows above the rule. Its width is 36 + 2 * 8 = 52, which for the
            // first step of a 382 pixel guide means columns 37 to 88.
            if (lit)
                SolidPainter({kAccent})(sheet,
                                        QRect(left(step) - kBarOverhang, rule + kGuideRule - kBar,
                                              kMark + 2 * kBarOverhang, kBar),
                                        0, 0);
        }
    };
}

// Builds the one part of a simple item, with id 0 in each case. Kinds that differ from another
// only in their drawing call this function again with the other kind and then replace the painter,
// so a change to GlyphFace also reaches MainGlyph, and one to Picture reaches MainPicture, Logo
// and Guide.
PartSpec PartOf(const Row& row) {
    const QSize size(row.width, row.height);
    PartSpec part;
    switch (row.kind) {
        case Kind::Face:
        case Kind::Push: {
            FrameLook look = FaceLook();
            // The two kinds differ in the shading alone; size, states, mode and fonts are treated
            // alike.
            look.shade = row.kind == Kind::Push;
            part = FramePart(0, QStringLiteral("Face"), size, row.states, look, Mode::Alpha);
            // The button writes the caption itself, so the part has to carry a text colour for
            // each state besides the picture.
            SetStateFonts(part, TextColours());
            break;
        }
        case Kind::GlyphFace: {
            part.id = 0;
            part.name = QStringLiteral("Face");
            part.size = size;
            part.states = row.states;
            part.mode = Mode::Alpha;
            // The sign is painted into the face, so the part is set to be centred, as are the
            // round buttons and the progress circle of the boards. No state fonts are set, as
            // there is no caption to write.
            part.fill = Fill::Centre;
            part.paint = FramedGlyphPainter(FaceLook(), row.glyph, GlyphColours(), Mode::Alpha);
            break;
        }
        case Kind::Sign:
            part = GlyphPart(0, QStringLiteral("Sign"), size, row.states, row.glyph, GlyphColours(),
                             Mode::Alpha);
            break;
        case Kind::Panel: {
            // One fill and one border colour are enough because the state count is fixed at 1 in
            // the call below, whatever the row says.
            const FrameLook look{{kSurface}, {kBorder}, 4, 1, kWindow};
            part = FramePart(0, QStringLiteral("Back"), size, 1, look, Mode::None);
            break;
        }
        case Kind::Picture: {
            part.id = 0;
            part.name = QStringLiteral("Picture");
            part.size = size;
            part.states = 1;
            part.mode = Mode::None;
            // The last argument is the ground under the sign. MainPicture makes the same call with
            // the dark ground of the main window in its place.
            part.paint = GlyphPainter(row.glyph, {kAccentMuted}, Mode::None, kSunken);
            break;
        }
        case Kind::Busy: {
            part.id = 0;
            part.name = QStringLiteral("Picture");
            part.size = size;
            part.states = 1;
            part.mode = Mode::None;
            // The part stays at one state and gets its movement from frames. The count here and
            // the one given to BusyPainter must agree, or the marks would not close their circle
            // when the loop starts again.
            part.frames = kBusyFrames;
            part.frameDelay = kBusyFrameDelay;
            part.paint =
                BusyPainter(row.glyph, kAccentMuted, kSunken, kAccentMuted, kAccent, kBusyFrames);
            break;
        }
        case Kind::DarkStrip: {
            // Fill and border are the same colour, so the strip shows no outline.
            const FrameLook look{{kStage}, {kStage}, 4, 1};
            part = FramePart(0, QStringLiteral("Back"), size, 1, look, Mode::Key);
            break;
        }
        // The inner call with GlyphFace supplies the id, name, size, states, mode and fill; only
        // the painter with the dark look is replaced here.
        case Kind::MainGlyph:
            part = PartOf(Row{row.name, row.file, Kind::GlyphFace, row.width, row.height,
                              row.states, row.glyph, row.readers});
            part.paint =
                FramedGlyphPainter(MainFaceLook(), row.glyph, MainSignColours(), Mode::Alpha);
            break;
        case Kind::MainText:
            part =
                FramePart(0, QStringLiteral("Face"), size, row.states, MainFaceLook(), Mode::Alpha);
            // Sets the same fonts as Face gets, but in the light title-row colours and in bold.
            SetStateFonts(part, MainSignColours(), QStringLiteral("bold"));
            break;
        case Kind::MainPicture:
            part = PartOf(Row{row.name, row.file, Kind::Picture, row.width, row.height, row.states,
                              row.glyph, row.readers});
            part.paint = GlyphPainter(row.glyph, {kAccentMuted}, Mode::None, kMainBack);
            break;
        // Starts as a Picture of the row's size and then gets a painter of its own, which covers
        // only part of the cell with the mark.
        case Kind::Logo: {
            part = PartOf(Row{row.name, row.file, Kind::Picture, row.width, row.height, row.states,
                              row.glyph, row.readers});
            // Copied out of the row, because the painter outlives this call and must not hold a
            // reference to the parameter.
            const Glyph glyph = row.glyph;
            part.paint = [glyph](QImage& sheet, const QRect& cell, int, int) {
                SolidPainter({kMainBack})(sheet, cell, 0, 0);
                // The tile is a square with the cell's height as its side, set at the top left. In
                // the 90 by 23 title picture it covers 23 columns, and the other 67 stay plain
                // ground.
                const FrameLook tile{{kAccent}, {kAccent}, 5, 1, kMainBack};
                FramedGlyphPainter(tile, glyph, {kTextOnAccent}, Mode::None)(
                    sheet, QRect(cell.topLeft(), QSize(cell.height(), cell.height())), 0, 0);
            };
            break;
        }
        case Kind::Guide: {
            part = PartOf(Row{row.name, row.file, Kind::Picture, row.width, row.height, row.states,
                              row.glyph, row.readers});
            // The position of the glyph in kGuideSteps is the step to light: Film is at index 1,
            // so ImgGuide2 lights the second. A glyph that is not in the list gives index 3, and
            // then no step is lit. Reordering the list therefore changes the order of the marks
            // and the meaning of the rows together.
            const auto step = std::find(kGuideSteps.begin(), kGuideSteps.end(), row.glyph);
            part.paint = GuidePainter(int(step - kGuideSteps.begin()));
            break;
        }
    }
    return part;
}

// A frame picture: a one-pixel `edge` round `band` rows at the top and `ground` below.
void PaintFrameCell(QImage& sheet, const QRect& cell, Colour edge, Colour band, int bandRows,
                    Colour ground) {
    // The coordinates count from the cell's own corner, so the same code serves whichever cell of
    // the sheet is asked for.
    for (int y = 0; y < cell.height(); ++y) {
        // Writes straight into the image's rows as QRgb values, which needs a sheet with 32 bits
        // per pixel and a cell that lies wholly inside it; neither is checked here.
        auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(cell.top() + y)) + cell.left();
        for (int x = 0; x < cell.width(); ++x) {
            const bool onEdge = x == 0 || y == 0 || x == cell.width() - 1 || y == cell.height() - 1;
            // The edge is tested first and wins over the band. The band's rows are counted from
            // the top of the cell with the edge included: with 25 rows, row 0 is edge, rows 1 to
            // 24 are band and row 25 is the first of the ground. With 0 rows there is no band.
            const Colour colour = onEdge ? edge : y < bandRows ? band : ground;
            // qRgb sets the alpha to 255, so the frame is opaque throughout.
            row[x] = qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
        }
    }
}

// A frame of one ground colour with a one-pixel edge, lighter while the form is active.
Painter SolidFramePainter(Colour inactiveEdge, Colour activeEdge, Colour ground) {
    // The colours are copied into the painter, which is called after this function has returned.
    return [=](QImage& sheet, const QRect& cell, int state, int) {
        // Any state other than 1 counts as inactive. With 0 band rows the band colour is never
        // used, so the ground is passed in its place.
        PaintFrameCell(sheet, cell, state == 1 ? activeEdge : inactiveEdge, ground, 0, ground);
    };
}

// A form's frame: a one-pixel border, the caption band and the client background, the caption
// text, the system-menu icon's place and the caption buttons.
ItemSpec FormItem(const QString& name, const QString& readers, bool maxPart7) {
    // Used twice: as the top margin of the frame and as the number of band rows in its picture.
    // That keeps the painted band ending exactly where the top margin ends.
    constexpr int kBand = 25;  // top border and caption band
    constexpr int kSide = 5;
    PartSpec frame;
    frame.id = 0;
    frame.name = QStringLiteral("Frame");
    // Margins of 5 at the sides and the bottom and 25 at the top leave a middle of 30 by 10 pixels
    // in the 40 by 40 cell, all of it plain ground, so it can be stretched without showing.
    frame.size = QSize(40, 40);
    frame.states = 2;
    frame.mode = Mode::None;
    frame.margins = Margins{kSide, kBand, kSide, kSide};
    // The two sets of margins are kept equal, so the cuts in the picture and the sizes of the
    // frame do not drift apart.
    frame.partMargins = frame.margins;
    frame.paint = [](QImage& sheet, const QRect& cell, int state, int) {
        PaintFrameCell(sheet, cell, kBorderStrong, state == 1 ? kTitle : kSunken, kBand, kWindow);
    };
    // One entry for each of the two states. The colour set in the first is the same one the
    // painter uses for the ground below the band.
    frame.extras.resize(2);
    frame.extras[0].color = kWindow;
    frame.readers =
        QStringLiteral("state 0 inactive, 1 active; the part's Margins are the frame's sizes");
    PartSpec caption = TextPart(1, QStringLiteral("Caption"), 2, {kTextMuted, kText}, kTitle,
                                QStringLiteral("bold"));
    caption.position = Position{5, 28, 1, 96, 0, 0, 23};
    // Overrides the alignment in both states. This relies on TextPart having made an entry for
    // each of the two states it was asked for.
    caption.extras[0].alignment = 0;
    caption.extras[1].alignment = 0;
    caption.readers =
        QStringLiteral("the caption text: state fonts, alignment; Position gives its rectangle");
    // A part with a place but no painter.
    PartSpec icon = PlacedPart(2, QStringLiteral("SysMenuIcon"), Position{0, 6, 5, 0, 0, 16, 16});
    icon.readers = QStringLiteral("where the form's icon is drawn");
    // Makes one caption button; the five buttons of a form differ only in id, name, place, glyph
    // and the `danger` colours, which the close button alone uses.
    const auto captionButton = [](int id, const QString& partName, int x, Glyph glyph,
                                  bool danger) {
        // Fills and borders are the same lists, so these buttons show no outline. In states 0 and
        // 3 they have the colour of the active caption band, so that only the glyph is seen until
        // the mouse is over the button.
        const FrameLook look{
            {kTitle, danger ? kDanger : kFaceHot, danger ? kDangerPressed : kFacePressed, kTitle},
            {kTitle, danger ? kDanger : kFaceHot, danger ? kDangerPressed : kFacePressed, kTitle},
            3,
            1};
        // The hot sign depends on the face under it: light on the strong `danger` colour, accent
        // on the pale hot face of the other buttons. The pressed sign is light for both.
        const StateColours glyphs{kGlyph, danger ? kTextOnAccent : kAccentHot, kTextOnAccent,
                                  kGlyphDisabled};
        PartSpec button;
        button.id = id;
        button.name = partName;
        button.size = QSize(30, 22);
        button.states = 4;
        button.mode = Mode::Alpha;
        button.margins = Margins{3, 3, 3, 3};
        button.paint = FramedGlyphPainter(look, glyph, glyphs, Mode::Alpha);
        // The last two values repeat the button's size, so a change of 30 by 22 has to be made
        // here as well.
        button.position = Position{1, x, 1, 0, 0, 30, 22};
        button.readers = QStringLiteral("caption button: 0 normal, 1 hot, 2 pressed, 3 disabled");
        return button;
    };
    // The places go in steps of 30, the width of a button: close at 1, maximise and restore at 31,
    // minimise at 61, which sets them side by side without gaps. Maximise and restore share a
    // place because a window needs just one of them at a time. The ids, not the order in this
    // list, are what a binding such as SkinForm(7) names.
    std::vector<PartSpec> parts{
        frame,
        caption,
        icon,
        captionButton(3, QStringLiteral("RestoreButton"), 31, Glyph::Restore, false),
        captionButton(4, QStringLiteral("MinButton"), 61, Glyph::Minimize, false),
        captionButton(5, QStringLiteral("MaxButton"), 31, Glyph::Maximize, false),
        captionButton(6, QStringLiteral("CloseButton"), 1, Glyph::Close, true)};
    // A second maximise look under its own id, with the same place and picture as part 5. Only the
    // SkinForm item asks for it, because a button binds to it there.
    if (maxPart7)
        parts.push_back(captionButton(7, QStringLiteral("MaxButton2"), 31, Glyph::Maximize, false));
    return NewItem(name, QStringLiteral("SkinForm"), readers, parts);
}

// The main window's frame: a dark ground with a dark outline, a caption band of one pixel (the
// window draws its own title row in its client area) and no caption buttons of the frame: their
// parts (the icon, restore, minimise and close) are placed nowhere, so that no button of the
// frame lies over the title row's own buttons or the resize corner; part 7 is the look its
// maximise button binds ("MainForm(7)"), placed nowhere as well.
ItemSpec MainFormItem() {
    PartSpec frame;
    frame.id = 0;
    frame.name = QStringLiteral("Frame");
    frame.size = QSize(40, 40);
    frame.states = 2;
    frame.mode = Mode::None;
    // The top margin is the border of 4, as on the other sides, plus the single row of caption
    // band. The painter draws no band for that row; it has the ground's colour.
    frame.margins = Margins{4, 5, 4, 4};
    frame.partMargins = frame.margins;
    // The two states differ in the outline alone; the ground stays the same, so the client area
    // does not change when the window becomes active.
    frame.paint = SolidFramePainter(kMainEdge, kMainLine, kMainBack);
    frame.extras.resize(2);
    frame.extras[0].color = kMainBack;
    frame.readers = QStringLiteral("state 0 inactive, 1 active; the Margins are the frame's sizes");
    PartSpec maxButton =
        FramePart(7, QStringLiteral("MaxButton2"), QSize(30, 22), 4, MainFaceLook(), Mode::Alpha);
    maxButton.readers = QStringLiteral("the maximise button's look; the frame shows no buttons");
    std::vector<PartSpec> parts{frame};
    // The ids are those that FormItem gives to the parts of the same names.
    for (const auto& [id, name] : {std::pair{2, "SysMenuIcon"}, std::pair{3, "RestoreButton"},
                                   std::pair{4, "MinButton"}, std::pair{6, "CloseButton"}}) {
        // Only id, name and readers are set. Size, position and painter stay at their defaults,
        // which is what keeps these buttons off the window; giving one a position would put it
        // over the title row.
        PartSpec unplaced;
        unplaced.id = id;
        unplaced.name = QString::fromLatin1(name);
        unplaced.readers = QStringLiteral("a caption button of the frame, placed nowhere");
        parts.push_back(unplaced);
    }
    parts.push_back(maxButton);
    return NewItem(QStringLiteral("MainForm"), QStringLiteral("SkinForm"),
                   QStringLiteral("TfrmKQMain (main window); MainForm(7) its maximise button"),
                   parts);
}

// Returns a list with one part, so that a caller can use it as the start of its own part list or
// take the single part out with front(). The id also goes into the name, as in Cell0 and Cell1.
std::vector<PartSpec> BoardCell(int id, QSize size, const QString& readers) {
    // State 0 is the plain cell, state 1 the selected one with the soft accent and an accent
    // border.
    const FrameLook look{{kSurface, kAccentSoft}, {kBorder, kAccent}, 6, 1, kNoColour, true};
    PartSpec cell = FramePart(id, QStringLiteral("Cell%1").arg(id), size, 2, look, Mode::Alpha);
    cell.readers = readers;
    return {cell};
}

// A button in three states with a light rim, drawn as a circle by using half the width as the
// corner radius: 26 for a size of 52, and 11 for 23. This works for square sizes, which is what
// the callers here pass.
PartSpec RoundButton(int id, const QString& partName, QSize size, Glyph glyph) {
    const FrameLook look{
        {kStage, kAccent, kAccentPressed}, {kSurface, kSurface, kSurface}, size.width() / 2, 2};
    PartSpec button;
    button.id = id;
    button.name = partName;
    button.size = size;
    button.states = 3;
    button.mode = Mode::Alpha;
    button.fill = Fill::Centre;
    button.paint =
        FramedGlyphPainter(look, glyph, {kTextOnStage, kTextOnAccent, kTextOnAccent}, Mode::Alpha);
    return button;
}

// The thumbnail boards: 0 cell frame (0 normal, 1 selected), 1 play button, 2 text button,
// 3 delete button, 4 progress circle (0 ring, 1 the fill picture).
ItemSpec BoardItem(const QString& name, QSize cell, QSize textButton, const QString& readers) {
    // The selected cell has the same colour for fill and border, so its frame reads as one dark
    // surface. The caption written on it has to be light in that state and dark in state 0.
    const FrameLook frameLook{{kSurface, kAccentPressed}, {kBorder, kAccentPressed}, 6, 1};
    PartSpec frame = FramePart(0, QStringLiteral("Cell"), cell, 2, frameLook, Mode::Alpha);
    frame.readers =
        QStringLiteral("cell frame: 0 normal (light under the caption), 1 selected (dark)");
    PartSpec play = RoundButton(1, QStringLiteral("Play"), QSize(52, 52), Glyph::Play);
    play.readers = QStringLiteral("play button: 0 normal, 1 hot, 2 pressed");
    // The text button turns dark only when pressed, with fill and border alike, so the board has
    // to switch its caption colour at state 2 and not already at state 1.
    const FrameLook textLook{
        {kFace, kFaceHot, kAccentPressed}, {kBorder, kAccentMuted, kAccentPressed}, 3, 1};
    PartSpec text =
        FramePart(2, QStringLiteral("TextButton"), textButton, 3, textLook, Mode::Alpha);
    text.readers = QStringLiteral(
        "text button (light in states 0 and 1, dark in 2; the caption is drawn by the board)");
    PartSpec remove = RoundButton(3, QStringLiteral("Delete"), QSize(23, 23), Glyph::Close);
    remove.readers = QStringLiteral("delete button of a project cell");
    PartSpec progress;
    progress.id = 4;
    progress.name = QStringLiteral("Progress");
    progress.size = QSize(52, 52);
    progress.states = 2;
    progress.mode = Mode::Alpha;
    progress.fill = Fill::Centre;
    // Half of 52 gives a circle. State 0 has a rim that differs from its fill and so shows a ring;
    // state 1 uses one colour for both and becomes a full disc. The two have the same outline, so
    // the fill picture lies exactly over the ring.
    const FrameLook ring{{kStage, kSuccess}, {kSurface, kSuccess}, 26, 3};
    progress.paint = FramePainter(ring, Mode::Alpha);
    progress.readers = QStringLiteral(
        "download circle: 0 the ring, 1 the fill picture (read from the sheet file)");
    // The parts stand in the order of their ids, 0 to 4.
    return NewItem(name, QStringLiteral("Main"), readers, {frame, play, text, remove, progress});
}

// An icon list of slices named by icon name.
ItemSpec IconItem(const QString& name, const QString& file, QSize size,
                  std::initializer_list<std::pair<const char*, Glyph>> icons,
                  const QString& readers) {
    // The item has no parts; its pictures are the slices added below. They keep the order of the
    // list, which matters to a reader that picks by number, as with FlagList, where 0 is the video
    // mark and 1 the caption mark.
    ItemSpec item = NewItem(name, file, readers, {});
    item.sliceMode = Mode::Alpha;
    for (const auto& [id, glyph] : icons) {
        SliceSpec slice;
        slice.id = QString::fromLatin1(id);
        slice.size = size;
        // The corner grows with the icon but never falls below 2: a 48 pixel icon gets 48 / 8 = 6,
        // and a 16 pixel one gets 2.
        const FrameLook tile{{kAccentSoft}, {kAccent}, std::max(2, size.width() / 8), 1};
        slice.paint = FramedGlyphPainter(tile, glyph, {kAccentPressed}, Mode::Alpha);
        item.slices.push_back(slice);
    }
    return item;
}

}  // namespace

// The first four forms have the same frame and caption buttons and differ only in name and
// readers, except that SkinForm has part 7 as well. MainForm has a frame of its own.
std::vector<ItemSpec> SkinFormItems() {
    return {
        FormItem(QStringLiteral("SkinForm"),
                 QStringLiteral("TSkinForm (class default): dialogs without an item of their own; "
                                "TfrmBase MaxButton binds SkinForm(7)"),
                 true),
        FormItem(QStringLiteral("BaseForm"),
                 QStringLiteral("TfrmBase dialogs, TfrmMsgBox, TfrmErrorInfo, TfrmEditText"),
                 false),
        FormItem(QStringLiteral("BaseFormEx"),
                 QStringLiteral("TfrmProcess (progress window), TUpdateMainForm"), false),
        FormItem(QStringLiteral("EditorForm"),
                 QStringLiteral("TfrmEditMedia, TfrmPopupPlayer, TfrmStart"), false),
        MainFormItem(),
    };
}

namespace {

// Goes through the whole table and keeps the rows of one file in table order. A name that no row
// carries gives an empty list.
std::vector<ItemSpec> RowItems(const char* file) {
    std::vector<ItemSpec> items;
    for (const Row& row : kRows) {
        // Wrapped in QLatin1String so that the characters are compared; comparing the bare
        // pointers would compare addresses.
        if (QLatin1String(row.file) != QLatin1String(file)) continue;
        PartSpec part = PartOf(row);
        // The item has this one part, so both get the same text.
        part.readers = QString::fromUtf8(row.readers);
        items.push_back(NewItem(QString::fromLatin1(row.name), QString::fromLatin1(file),
                                QString::fromUtf8(row.readers), {part}));
    }
    return items;
}

}  // namespace

// The single-part items from the table come first, then the ones with several parts or slices.
std::vector<ItemSpec> MainItems() {
    std::vector<ItemSpec> items = RowItems("Main");
    {
        // The list begins with part 0 and grows to three parts. Both cells are 122 wide, but the
        // theme cell is 99 high against 81 for a user clip.
        std::vector<PartSpec> parts = BoardCell(
            0, QSize(122, 81), QStringLiteral("user clip body: 0 not selected, 1 selected"));
        const std::vector<PartSpec> fixed = BoardCell(
            1, QSize(122, 99), QStringLiteral("theme cell body (opening, closing): 0, 1"));
        parts.push_back(fixed.front());
        PartSpec button =
            RoundButton(2, QStringLiteral("CaptionButton"), QSize(23, 23), Glyph::Text);
        button.readers = QStringLiteral("caption button of a hovered cell: 0, 1 hot, 2 pressed");
        parts.push_back(button);
        items.push_back(NewItem(QStringLiteral("QuelBoard"), QStringLiteral("Main"),
                                QStringLiteral("TQuelBoard (default): the make page's storyboard"),
                                parts));
    }
    // The two boards have the same parts and looks; only the cell and the text button differ in
    // size.
    items.push_back(BoardItem(QStringLiteral("QuelView"), QSize(226, 156), QSize(71, 22),
                              QStringLiteral("TQuelView (default): qvTheme, qvProject")));
    items.push_back(BoardItem(QStringLiteral("qvOnline"), QSize(152, 110), QSize(142, 21),
                              QStringLiteral("TfraTheme qvOnline")));
    {
        PartSpec band = SolidPart(0, QStringLiteral("Band"), QSize(8, 8), 1, {kMainBack});
        band.readers = QStringLiteral("kept by the window, not drawn");
        // The header band's marks, repeated with gaps between them, would read as a row of
        // dashes: the part has no picture, so the band stays the plain ground.
        PartSpec mark;
        mark.id = 1;
        mark.name = QStringLiteral("Mark");
        mark.readers = QStringLiteral("no picture: pbBkgnd draws nothing");
        // Uses the thickness and the colour of the guide's own rule, so that the two meet as one
        // line. A single colour can be repeated along the band without a visible seam.
        PartSpec strip =
            SolidPart(2, QStringLiteral("Strip"), QSize(16, kGuideRule), 1, {kMainLine});
        strip.readers = QStringLiteral("repeated at natural size along pbBkgnd2");
        items.push_back(NewItem(QStringLiteral("pbBkgnd"), QStringLiteral("Main"),
                                QStringLiteral("TfrmKQMain pbBkgnd, pbBkgnd2"),
                                {band, mark, strip}));
    }
    {
        // Readers use this list by number, so a new mark belongs at the end.
        ItemSpec flags = IconItem(QStringLiteral("FlagList"), QStringLiteral("Main"), QSize(16, 16),
                                  {{"Video", Glyph::Film}, {"Caption", Glyph::Text}},
                                  QStringLiteral("TSkinImageList ilFlag of TfraMake and "
                                                 "TfrmEditMedia: 0 video mark, 1 caption mark"));
        items.push_back(flags);
    }
    return items;
}

// Takes the table's items and then replaces the painter of one of them, as the table has no column
// for special colours.
std::vector<ItemSpec> PlayerItems() {
    std::vector<ItemSpec> items = RowItems("Player");
    // The player's speaker sign is a decoration whose control is always disabled: its state 3
    // keeps full colour (no grey).
    for (ItemSpec& item : items) {
        // Found by name: if the row in the table is renamed, this loop finds nothing and the sign
        // falls back to the normal glyph colours without any message.
        if (item.name != QLatin1String("ImgVolumeSign")) continue;
        // Four colours for the row's four states; the last is the one that differs in purpose,
        // full text colour where a disabled sign would be grey. The glyph is named again here, so
        // a change in the table's row has to be repeated.
        item.parts.front().paint =
            GlyphPainter(Glyph::Speaker, {kGlyph, kAccentHot, kAccentPressed, kText}, Mode::Alpha);
        // Added to the part's text only; the item's own text stays as in the table.
        item.parts.front().readers += QStringLiteral("; state 3 (always shown) keeps full colour");
    }
    return items;
}

std::vector<ItemSpec> EditorItems() {
    std::vector<ItemSpec> items = RowItems("Editor");
    // The caption editor's button clears its line: a cross as large as the button holds.
    items.push_back(NewItem(QStringLiteral("BtnEditText"), QStringLiteral("Editor"),
                            QStringLiteral("TKQButtonEdit of TfrmEditText's text field"),
                            FieldParts(Glyph::Close, true, QSize(16, 16))));
    // The flag adds the two cut buttons to the track and the thumb.
    items.push_back(
        NewItem(QStringLiteral("VideoTrackBarForCut"), QStringLiteral("Editor"),
                QStringLiteral("TKQVideoTrackBar with ShowCuts: TfrmEditMedia's trim bar"),
                TrackParts(true)));
    {
        // The four columns are the states named in the part's text below. In states 2 and 3 fill
        // and border are alike, so a selected item is a solid block, in the accent while the view
        // has the focus and in a neutral colour when it has not.
        const FrameLook look{{kSurface, kFaceHot, kAccent, kBorderStrong},
                             {kBorder, kAccentMuted, kAccent, kBorderStrong},
                             3,
                             3};
        PartSpec frame = FramePart(0, QStringLiteral("Frame"), QSize(20, 20), 4, look, Mode::Key);
        frame.readers = QStringLiteral(
            "0 unselected, 1 hot, 2 selected in a focused view, 3 selected in an unfocused view");
        items.push_back(
            NewItem(QStringLiteral("ResItem"), QStringLiteral("Editor"),
                    QStringLiteral("TResView items (TItemParams default): TfrmEditMedia rvEffect"),
                    {frame}));
    }
    {
        const FrameLook look{{kSurface}, {kBorder}, 8, 1};
        PartSpec back = FramePart(0, QStringLiteral("Back"), QSize(40, 40), 1, look, Mode::None);
        // The 8 pixels of the rounded corner plus the 1 pixel border make 9, so the corners keep
        // their shape when the balloon is stretched. In the 40 pixel cell this leaves 22 pixels in
        // the middle; a larger radius needs larger margins.
        back.margins = Margins{9, 9, 9, 9};
        back.readers = QStringLiteral("the caption editor's balloon");
        items.push_back(NewItem(QStringLiteral("PnlEditText"), QStringLiteral("Editor"),
                                QStringLiteral("TfrmEditText pnlEditText"), {back}));
    }
    return items;
}

std::vector<ItemSpec> OutputItems() {
    std::vector<ItemSpec> items = RowItems("Output");
    // The three parts of the gauge are plain colours of the same height, 8 pixels, so the bars
    // cover the background from top to bottom when drawn over it.
    PartSpec back = SolidPart(0, QStringLiteral("Back"), QSize(8, 8), 1, {kStage});
    back.readers = QStringLiteral("the gauge's background (dark under the white ticks)");
    PartSpec bar = SolidPart(1, QStringLiteral("Bar"), QSize(2, 8), 1, {kSuccess});
    bar.readers = QStringLiteral("the used size");
    PartSpec over = SolidPart(2, QStringLiteral("OutSize"), QSize(2, 8), 1, {kDanger});
    over.readers = QStringLiteral("the part beyond the disc's capacity");
    items.push_back(NewItem(QStringLiteral("GaugeBar"), QStringLiteral("Output"),
                            QStringLiteral("TGaugeBar (default): the DVD tab's gbDVDSize"),
                            {back, bar, over}));
    return items;
}

// Two lists in one file: large icons for the formats and small ones for their categories. Names
// that occur in both carry the same glyph, so a category and its formats look related; keep them
// in step when changing one.
std::vector<ItemSpec> FormatImageItems() {
    return {
        IconItem(QStringLiteral("FormatImage"), QStringLiteral("FormatImage"), QSize(48, 48),
                 {{"video", Glyph::Film},
                  {"hd", Glyph::Fullscreen},
                  {"audio", Glyph::Music},
                  {"web", Glyph::Upload},
                  {"disc", Glyph::Disc},
                  {"photo", Glyph::Photo}},
                 QStringLiteral("TProfilePane ItemImagesSkin of the local-files format pane "
                                "(slices by icon name)")),
        IconItem(QStringLiteral("FormatCategory"), QStringLiteral("FormatImage"), QSize(16, 16),
                 {{"video", Glyph::Film},
                  {"audio", Glyph::Music},
                  {"web", Glyph::Upload},
                  {"disc", Glyph::Disc}},
                 QStringLiteral("TProfilePane CateImagesSkin of the local-files format pane; "
                                "TJQProfileEdit's icon")),
    };
}

// Arranged like the format pictures, with 48 pixel icons for the devices and 16 pixel ones for the
// categories, and the same glyph for a name in both lists.
std::vector<ItemSpec> ProfileIconsItems() {
    return {
        IconItem(
            QStringLiteral("ProfileIcons"), QStringLiteral("ProfileIcons"), QSize(48, 48),
            {{"phone", Glyph::Device},
             {"tablet", Glyph::Photo},
             {"player", Glyph::Play},
             {"console", Glyph::Gear},
             {"tv", Glyph::Fullscreen}},
            QStringLiteral("TProfilePane ItemImagesSkin of the device pane (slices by icon name)")),
        IconItem(QStringLiteral("ProfileCategory"), QStringLiteral("ProfileIcons"), QSize(16, 16),
                 {{"phone", Glyph::Device},
                  {"tablet", Glyph::Photo},
                  {"player", Glyph::Play},
                  {"tv", Glyph::Fullscreen}},
                 QStringLiteral("TProfilePane CateImagesSkin of the device pane")),
    };
}

std::vector<ItemSpec> OnDemandItems() {
    // Item and file have the same name, since this item is loaded by name from a file of its own.
    ItemSpec waiting =
        NewItem(QStringLiteral("ilWaiting"), QStringLiteral("ilWaiting"),
                QStringLiteral("TWaitForm of RunAsync through TSkinImageList: 12 frames"), {});
    waiting.sliceMode = Mode::Alpha;
    // The count of 12 also stands in the painter, as the number of dots and in the modulo. All of
    // them have to change together, or the lit dot would jump when the loop starts again.
    for (int frame = 0; frame < 12; ++frame) {
        SliceSpec slice;
        slice.id = QStringLiteral("Frame%1").arg(frame);
        slice.size = QSize(32, 32);
        // The same function serves all the slices and captures nothing; the pictures differ only
        // through `index`. It writes the dots and leaves the other pixels of the cell as they were
        // in the sheet.
        slice.paint = [](QImage& sheet, const QRect& cell, int, int index) {
            // Twelve dots on a ring; the dot of this frame and the two behind it are the accent.
            for (int dot = 0; dot < 12; ++dot) {
                // Dots are 30 degrees apart. Sine for x and a subtracted cosine for y put dot 0 at
                // the top and let the numbers run clockwise: dot 3, at 90 degrees, has its centre
                // at 27, 16 in the cell.
                const double angle = dot * 3.14159265358979 / 6.0;
                const int cx = cell.left() + 16 + int(std::lround(11 * std::sin(angle)));
                const int cy = cell.top() + 16 - int(std::lround(11 * std::cos(angle)));
                // How many steps the dot lies behind the lit one. Adding 12 keeps the value from
                // going negative, as % in C++ keeps the sign: for index 0 and dot 11 it is (0 - 11
                // + 12) % 12 = 1. Frame 0 thus has dot 0 in full accent, dots 11 and 10 muted and
                // the rest grey.
                const int behind = (index - dot + 12) % 12;
                const Colour colour = behind == 0  ? kAccent
                                      : behind < 3 ? kAccentMuted
                                                   : kShadeLine;
                // A small disc: of the 5 by 5 square the limit of 5 drops just the four corners,
                // where the sum is 8, and leaves 21 pixels. The pixels are written without a
                // bounds check; with a ring radius of 11 and a dot radius of 2 they stay between 3
                // and 29 of the 32 pixel cell.
                for (int y = -2; y <= 2; ++y)
                    for (int x = -2; x <= 2; ++x)
                        if (x * x + y * y <= 5)
                            reinterpret_cast<QRgb*>(sheet.scanLine(cy + y))[cx + x] =
                                qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
            }
        };
        waiting.slices.push_back(slice);
    }
    return {waiting};
}

}  // namespace skingen
