// quellary-shots' scripts: one command per line against the program's main window, words split
// and quoted as the widget gallery splits them (GalleryScript.h); blank lines and lines starting
// with '#' hold none.
//
//   open PATH            the project file handed over as a later start hands it
//                        (WM_OPENPROJECTFILE)
//   action NAME          the main window's action of that name (alMain) runs
//   answer ANSWER        the next message box answers yes, no, cancel or ok without showing
//   file PATH            the next file or folder dialog answers PATH, or `cancel`
//   settings WORDS       the settings dialog opened by actSettings and driven by the words in
//                        their order: lang=ID, period=INDEX, temp=DIR, default, reset, and
//                        shot=NAME (the dialog's picture as NAME.png in the --shots folder); the
//                        last word is ok or cancel
//   recent N             the file menu pops up and its Nth recent project (from 1) is clicked
//   modify               the project-changed message (1725) is posted to the window
//   menu NAME            the pop-up menu pmFiles or pmHelp pops up under its button, or with
//                        `system` the main window's system menu pops up as Alt+Space opens
//                        it; the menu is logged as it shows
//   ini SECTION KEY      the settings file's value is logged
//   close                the main window is closed (its questions take the queued answers);
//                        once it has closed, a further line is refused
//   page NAME            the page theme, make or output is shown; `themes` and `projects`
//                        show the theme page on that tab
//   fit                  from here on, the captions of the windows the script shows are checked
//                        against the room their controls give them, their texts against what
//                        lies under them, and their skin buttons for a sign (ShotsFit.h): the
//                        shown windows at once and after every later line, each dialog as it shows
//                        (before its lines drive it) and after each `editor` line, the
//                        profile chooser while it is dropped down and the progress window once
//                        it has finished; a finding already logged is not logged again
//   window               once the main window has settled (no mouse grab is left, it awaits no
//                        answer of the window manager; on an X server the server shows the
//                        window where it believes it is, a window manager has it maximised
//                        exactly when it believes so, and it covers the screen's available area
//                        exactly when it believes itself maximised), its place and size,
//                        whether it draws its own frame and whether it is maximised are
//                        logged; on an X server also whether the window manager has it
//                        maximised (`wm=yes`, `wm=no`, or `wm=none` where no window manager
//                        runs) and the available area
//   border EDGE DX DY    once the main window has settled, its frame dragged by DX, DY with the
//                        X server's own pointer (XTest; on the xcb platform only) from one pixel
//                        inside its EDGE: left, right, top, bottom or a corner (topleft,
//                        topright, bottomleft, bottomright), at the middle of a side, the
//                        pointer moving only once the window or the window manager has taken
//                        the drag; then logged as `window` logs it
//   header X Y           once the main window has settled, its client point X, Y
//                        double-clicked with the X server's own pointer (XTest; on the xcb
//                        platform only); once the window has seen both clicks, logged as
//                        `window` logs it
//   header X Y N pace MS the same point double-clicked N times, MS milliseconds between one
//                        double-click and the next (the program runs meanwhile); the X server
//                        times the clicks of each double-click 30 ms apart, serving no other
//                        client meanwhile
//   place L T            the main window moved to the screen point L, T; then logged as
//                        `window` logs it
//   manager NAME         the window manager asked to maximize or restore the main window, as a
//                        task bar asks it (on an X server only); then logged as `window` logs it
//   message KEY NAME     the program's message box (Yes and No, the question icon) shows the
//                        current language's text KEY over the main window; its picture is
//                        NAME.png in the --shots folder, then its default button is clicked
//   box ICON KEY NAME    the same with the icon info, warning or error (an OK button) or
//                        question (Yes and No)
//   size W H             the main window made W x H pixels (as a maximized window on a larger
//                        screen), or with `size smallest` its smallest size; the pictures of
//                        later lines are named NAME-WxH
//   waits                from here on, each line the window takes longer than 300 ms over
//                        (the line and the messages it leaves queued) is logged with the first
//                        window that showed meanwhile (ShotsRunner.h)
//
// The theme page:
//   boards               the theme page's boards are logged, item by item
//   click BOARD TAG TEXT the item of the board (qvTheme, qvOnline, qvProject) whose text is
//                        TEXT (the caption; on qvOnline the hint) is selected and its button
//                        TAG clicked (TAG 0: the item's body only)
//   dblclick BOARD TEXT  the same item is double-clicked
//   rightclick BOARD TEXT
//                        the item is right-clicked on its picture, as the mouse clicks (the
//                        selection is left as it was before); its menu is logged as it shows
//   wait online N        up to 60 s for qvOnline to hold N items
//   wait installed TEXT  up to 60 s for qvTheme to hold the theme TEXT
//   wait refused TEXT    up to 60 s for the theme TEXT's package to be refused (it stays on
//                        qvOnline, its download ended)
//   project              the open project's theme and the window's page are logged
//
// The sample video window (a theme item's play button, tag 2, shows it). These lines wait for
// the next sample window and run in their order once it shows; without a closing line it is
// cancelled after them:
//   sample play S        up to 30 s for the video to play, then S seconds of playing; the
//                        window's play state, times, time display and client size are logged
//                        (and pictured as sample.png in the --shots folder)
//   sample comment TEXT  TEXT is written in the comment row and sent; once the post ended (up
//                        to 10 s) the status line is logged
//   sample ok|close      the window closes with its use button, or with its close box
//
// The make page:
//   theme NAME           a new project of the installed theme whose folder is NAME (or the
//                        theme folder's whole path), the make page shown
//   rightclick player    the middle of the preview right-clicked, as the mouse clicks; the
//                        menu that pops up is logged (`menu none` when none does)
//   files PATHS          the next open dialog (Qt's own) has these files typed into its name
//                        row and is accepted, or with `cancel` is cancelled
//   drop PATHS           the paths are dropped on the storyboard
//   click I [MOD]        cell I (from 0) is clicked, with ctrl or shift held, or with the
//                        right button (its menu pops up, is logged as it shows and closes
//                        unchosen)
//   dblclick I           cell I is double-clicked
// The band, drag and scrub lines' mouse reaches the window as the window system's input does
// (Qt's grabs and the storyboard's capture apply); cells must be in view.
//   band I J [ctrl]      a rubber band drawn with the mouse from beside cell I's body to the
//                        middle of cell J's, Ctrl held if given (on an X server at its
//                        keyboard, where the storyboard reads it)
//   drag I J before|after [hold MS]
//                        cell I pressed and the mouse moved in 10-pixel steps to the left or
//                        right half of cell J, held there MS ms, then released
//   expand               the storyboard is expanded or collapsed
//   next, prev           the page's next or previous step
//   key KEY              a key pressed on the storyboard: Delete, Space or Ctrl+A
//   music WORDS          `default`, `local PATH` (PATH typed into the open dialog), `volume N`,
//                        or `popup` (the music button clicked: its pop-up shows or hides)
//   play S, seek S       the preview plays from, or moves to, S seconds
//   pause                the preview pauses
//   stop                 the preview's Stop button clicked
//   preview              once the preview's time display shows the place its player was last
//                        sent to (up to 120 s), the display and the position bar are logged:
//                        `preview display=TEXT bar=POSITION/MAXIMUM`
//   scrub FROM TO STEPS  the preview's position bar pressed at second FROM and dragged to second
//                        TO in STEPS moves at 60 Hz, then released
//   wait                 the window runs for a quarter of a second
//   shot NAME            the main window's picture as NAME.png in the --shots folder
//   thumb I              once the thumbnails asked for are built (up to 10 s), the thumbnail
//                        cell I draws, above its bottom row of flags (16 pixels), is logged:
//                        `thumb I sum=HASH colours=N mean=R,G,B` (the first 16 hex digits of
//                        its pixels' SHA-1, how many colours it has, its mean colour)
//
// The media editor (TfrmEditMedia). `editor` lines wait for the next media editor and run in
// their order once it shows; without a closing line it is cancelled after them:
//   edit I               cell I is double-clicked, which opens the media editor on its clip;
//                        once it shows, logs `bounds TfrmEditMedia L,T,R,B available L,T,R,B`
//                        (the window and the available area of its screen)
//   editor rotate left|right [after MS]
//                        the rotation button clicked once the editor's gap between rotations
//                        has passed since the last one, or MS ms after it
//   editor flip h|v      the horizontal or vertical flip button clicked
//   editor volume N      the volume bar moved to N (0 to 100)
//   editor effect N      the effect grid's item N selected (0: None)
//   editor shot NAME     the editor's picture as NAME.png in the --shots folder
//   editor crop          the crop button clicked (the crop row shows or hides)
//   editor ratio free|16:9|4:3|none
//                        the crop row's choice clicked
//   editor done|cancelcrop
//                        the crop's Done or Cancel button clicked
//   editor ok|esc        the editor closes with its OK button, or with Esc
//   editor strip I       the strip's item I clicked (the current clip is committed, I loads)
//   editor cut start|end X
//                        the trim bar's start or end cut handle gripped in its middle and
//                        dragged to X (0 to 1) of the bar's width; refused when the position
//                        thumb covers that middle. After every editor line a video's cut is
//                        logged, and while it is not the whole bar the line between the marks:
//                        `cutline colour=#RRGGBB ground=#RRGGBB` (its middle pixel as shown and
//                        the ground two pixels above it)
//   editor play S        the play button clicked, the clip played for S seconds, then paused;
//                        logs `play position=SECONDS`
//   editor handle tl|tm|tr|ml|mr|bl|bm|br DX DY
//                        the crop's handle dragged by DX, DY window pixels
//   editor move DX DY    the crop rectangle dragged by DX, DY window pixels from its centre
//   editor reset yes|no  the reset button clicked and its question answered (a question turned
//                        off answers yes by itself, so `no` is refused then)
//
// The caption text editor (TfrmEditText), which shows without holding the script:
//   caption I            cell I's caption button is pressed, which opens the text editor;
//                        logs the `bounds` of the main window and of the editor as `edit` does
//   type K TEXT          TEXT is written into the editor's line K (from 0)
//   clearline K          line K's button, which empties it, is clicked
//   textkey Return|Escape
//                        the key is pressed in the editor
//   deactivate           the editor loses the activation
//
// The output page (`page output` shows it):
//   mode file|youtube|dvd|device
//                        the mode's button clicked
//   profile NAME|ID      the profile chooser of the mode (Local Files: the drop-down, which
//                        drops down; Mobile Device: the page's pane) made to show the profile's
//                        category, and the profile's cell clicked; logs `profile id=ID NAME`
//   quality hd|std       the mode's quality button clicked (not for DVD)
//   folder DIR           the mode's folder box's browse button clicked, the folder dialog
//                        answering DIR (not for the video site)
//   labels               the shown mode's visible labels, then `tops NAME=TOP ...` (the top of
//                        each of the tab's visible controls, in their order), and on DVD the
//                        disc gauge, logged
//   create [finish=sound|shutdown|nothing] [result=open|close] [share=facebook,twitter]
//          [shutdown=now|cancel] [pause=P:MS] [cancel=P]
//                        Create clicked and the progress window's finish list set to the
//                        choice (sound when not given); once the step bar reaches P % of the
//                        conversion or the upload, Pause is clicked and MS ms later Resume, or
//                        Cancel is clicked (its question takes the queued answer); after an
//                        upload the share dialog's buttons of the sites given clicked, then
//                        its OK; the shut-down count-down answered with Shut Down (`now`) or
//                        Cancel (the default); once the window has finished, its Open button
//                        (the default) or its Close button clicked
//   type BOX TEXT        the page's edit box BOX (by name: edtTitle, edtDVDLabel ...) focused,
//                        its text selected and TEXT typed key by key; a key the page refuses
//                        logs the hint it shows (`hint TEXT`)
//   leave BOX            the focus moves from BOX to the next control
//   dvd [label=TEXT] [standard=ntsc|pal] [quality=0-2] [disc=d5|d9] [folder=DIR] [burn=X:|no]
//       [iso=yes|no]     the DVD mode's choices made as a user makes them: the label typed,
//                        the buttons clicked, the quality and the burner picked in their lists
//                        (burn=no clears the burn box), the folder browsed to
//   youtube account=A password-file=F [title=TEXT] [tags=TEXT] [private=yes|no]
//                        the video site mode's account written in its box, the password (the
//                        first line of file F, never logged) typed, the title and tags typed and
//                        the private box set
//   country N            the TV-standard help button clicked and row N (from 0) of its country
//                        list answered with OK; logs `tvstandard answer=N` (1 NTSC, 0 PAL)
// Any page:
//   text NAME            the text of the main window's control NAME, or of a page's, logged
//                        (the header's caption lblCaption, the output page's name boxes ...)
//
// With --shots a menu a line pops up is pictured as menu-NAME.png (NAME the pop-up menu's, or
// `system`). The output lines picture what they show, client areas: `mode` the page as
// output-file, output-youtube, output-dvd or output-device.png, `profile` the chooser dropped
// down (profiles.png), `country` the TV-standard dialog (tvstandard.png), `create` the progress
// window at its first preview (convert.png) and once finished (finished.png), the share dialog
// (share.png) and the count-down (shutdown.png). So do two lines of the make page: `music popup`
// the pop-up once it shows (music.png) and `caption` the caption editor it opened (caption.png);
// the list of files an add refused is pictured as it shows (errorlist.png).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "GalleryScript.h"

enum class TShotsVerb {
    Open,
    Action,
    Answer,
    File,
    Settings,
    Recent,
    Modify,
    Menu,
    Ini,
    Close,
    Page,
    Boards,
    BoardClick,
    BoardDblClick,
    BoardRightClick,
    PlayerRightClick,
    WaitOnline,
    WaitInstalled,
    WaitRefused,
    Project,
    SamplePlay,
    SampleComment,
    SampleClose,
    Theme,
    Files,
    Drop,
    Key,
    Music,
    Play,
    Seek,
    Pause,
    Stop,
    Preview,
    Shot,
    Click,
    DblClick,
    Expand,
    Next,
    Prev,
    Wait,
    Band,
    Drag,
    Scrub,
    Edit,
    EditorRotate,
    EditorFlip,
    EditorVolume,
    EditorEffect,
    EditorShot,
    EditorCrop,
    EditorRatio,
    EditorButton,
    EditorStrip,
    EditorCut,
    EditorPlay,
    EditorHandle,
    EditorMove,
    EditorReset,
    Caption,
    TypeText,
    ClearLine,
    TextKey,
    Deactivate,
    Mode,
    Profile,
    Quality,
    Folder,
    Labels,
    Create,
    TypeBox,
    Leave,
    Dvd,
    Country,
    Youtube,
    Text,
    Fit,
    Thumb,
    Window,
    Message,
    Box,
    Border,
    Header,
    Place,
    Manager,
    Size,
    Waits,
};

struct TShotsCommand {
    TShotsVerb Verb = TShotsVerb::Open;
    // The line's words after the command word (names and numbers in order).
    TScriptCommand Words;
};

// The crop handles' words (tl tm tr ml mr bl bm br) in the order of their handle types.
const QStringList& CropHandleNames();

// The output modes' words (file youtube dvd device) in the order of the page's modes.
const QStringList& OutputModeNames();
// The `create` line's option names (finish result share shutdown pause cancel) and the values one
// of them takes, the values in the order of what they choose (finish: the progress window's finish
// list).
const QStringList& CreateOptionNames();
const QStringList& CreateOptionValues(const QString& name);

// The `box` line's icons: info, warning, error, question.
const QStringList& MessageBoxIconNames();

// The message box answer an `answer` word stands for (IDYES ...).
int MessageBoxAnswerOf(const QString& word);

// The command of one line; none for a blank line or a comment. Raises EScriptError "line N: ..."
// for an unknown command, missing or extra words, a bad answer, menu or settings word.
std::optional<TShotsCommand> ParseShotsLine(const QString& line, int lineNumber);
// Every command of a script, lines numbered from 1; stops at the first bad line.
std::vector<TShotsCommand> ParseShotsScript(const QString& text);
