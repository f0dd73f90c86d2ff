/*
 * Checks the gallery from script text to result: most tests write a script to a scratch folder,
 * run it through the same file-based entry as the tool and compare the log, the error or the saved
 * picture. Two tests drive a runner directly, to look at the form's components after a run.
 * Expected coordinates follow from the sizes in each script, so changing a script means working
 * them out again.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "GalleryFiles.h"
#include "GalleryRunner.h"
#include "GalleryWindow.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/ClassRegistry.h"
#include "vcl/StdCtrls.h"
#include "vcltest/QtPrinters.h"

namespace {

using GalleryRunnerTest = vcltest::AppTest;

// What a script file run gave: whether it went well, the error and the log file's lines.
struct TRun {
    bool Ok = false;
    QString Error;
    QStringList Log;
};

// Writes the script into a scratch folder and runs it as the tool does, with a picture when
// `shot` names a file in that folder.
TRun RunScript(const testsupport::ScratchFolder& folder, const std::string& script,
               const std::string& shot = {}) {
    testsupport::WriteFileBytes(folder / "case.gallery", script);
    // An empty name must stay empty to mean no picture; joined to the folder it would become a
    // path.
    TGalleryFiles files{(folder / "case.gallery").string(), (folder / "case.log").string(),
                        shot.empty() ? std::string() : (folder / shot).string()};
    TRun run;
    run.Ok = RunGalleryFiles(files, run.Error);
    // The log is read after a failed run too, because the error tests compare what was written
    // before the failure. Dropping empty parts removes the piece after the last line break.
    run.Log = QString::fromStdString(testsupport::ReadFileBytes(folder / "case.log"))
                  .split(u'\n', Qt::SkipEmptyParts);
    return run;
}

struct ScriptCase {
    const char* name;
    std::string script;
    QStringList expected;
};

// Each case gets a folder of its own, so a log cannot carry over to the next one. The checks do
// not stop the loop, and the trace names the case that failed.
void ExpectLogs(const std::vector<ScriptCase>& cases) {
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder folder;
        const TRun run = RunScript(folder, c.script);
        EXPECT_TRUE(run.Ok) << run.Error.toStdString();
        EXPECT_EQ(run.Log, c.expected);
    }
}

// Top and bottom take the full width first, leaving 100 - 20 - 10 = 70 in height; left and right
// then leave 200 - 30 - 40 = 130 in width for the client panel. The text ends in a line break
// because cases append commands to it.
const std::string kFiveAligned = R"(form 200 100
control TPanel pnlTop frmGallery Align=alTop Height=20
control TPanel pnlBottom frmGallery Align=alBottom Height=10
control TPanel pnlLeft frmGallery Align=alLeft Width=30
control TPanel pnlRight frmGallery Align=alRight Width=40
control TPanel pnlClient frmGallery Align=alClient
)";

// pnlStretch starts 140 from the right edge and 70 from the bottom, and pnlCorner 10 from both.
// pnlStay names no anchors and is expected to keep its left and top.
const std::string kFourAnchored = R"(form 200 100
control TPanel pnlStretch frmGallery Left=10 Top=10 Width=50 Height=20 Anchors=[akLeft,akTop,akRight,akBottom]
control TPanel pnlCorner frmGallery Left=150 Top=70 Width=40 Height=20 Anchors=[akRight,akBottom]
control TPanel pnlFloat frmGallery Left=80 Top=40 Width=20 Height=20 Anchors=[]
control TPanel pnlStay frmGallery Left=5 Top=60 Width=30 Height=30
)";

TEST_F(GalleryRunnerTest, AlignmentAndAnchorsFollowTheFormsClientSize) {
    // The logged numbers are left, top, width and height. At 300 by 150 pnlStretch becomes 300 -
    // 10 - 140 = 150 wide and 150 - 10 - 70 = 70 high, and pnlCorner moves to 300 - 10 - 40 = 250
    // and 150 - 10 - 20 = 120.
    ExpectLogs({
        {"aligned, as made",
         kFiveAligned + "bounds\n",
         {"bounds pnlTop 0 0 200 20", "bounds pnlBottom 0 90 200 10", "bounds pnlLeft 0 20 30 70",
          "bounds pnlRight 160 20 40 70", "bounds pnlClient 30 20 130 70"}},
        {"aligned, resized",
         kFiveAligned + "resize 300 150\nbounds\n",
         {"bounds pnlTop 0 0 300 20", "bounds pnlBottom 0 140 300 10", "bounds pnlLeft 0 20 30 120",
          "bounds pnlRight 260 20 40 120", "bounds pnlClient 30 20 230 120"}},
        // Opposite anchors stretch, one keeps its distance, none keeps the centre in
        // proportion: (80 + 10) * 300 / 200 - 10 = 125 and (40 + 10) * 150 / 100 - 10 = 65.
        {"anchored, resized",
         kFourAnchored + "resize 300 150\nbounds\n",
         {"bounds pnlStretch 10 10 150 70", "bounds pnlCorner 250 120 40 20",
          "bounds pnlFloat 125 65 20 20", "bounds pnlStay 5 60 30 30"}},
        {"anchored, shrunk",
         kFourAnchored + "resize 100 50\nbounds pnlFloat\nbounds pnlCorner\n",
         {"bounds pnlFloat 35 15 20 20", "bounds pnlCorner 50 20 40 20"}},
    });
}

TEST_F(GalleryRunnerTest, ClicksGoToTheTopmostControlAtTheCentre) {
    // pnlUnder's centre (60, 40) lies inside pnlOver, which is on top until `top` moves it.
    const std::string overlap = R"(form 200 100
control TPanel pnlUnder frmGallery Left=10 Top=10 Width=100 Height=60
control TPanel pnlOver frmGallery Left=50 Top=30 Width=100 Height=60
control TLabel lblText frmGallery Left=160 Top=5 AutoSize=False Width=30 Height=14 Caption=Label
)";
    // The mouse position is relative to the control that receives it: the form's point (60, 40) is
    // 10, 10 in pnlOver and 50, 30 in pnlUnder. Place 1 is the top for pnlUnder, because the label
    // is windowless and is not counted among the panels.
    ExpectLogs({
        {"as made",
         overlap + "click pnlUnder\n",
         {"EVENT pnlOver OnClick", "EVENT pnlOver OnMouseUp x=10 y=10"}},
        {"brought up",
         overlap + "top pnlUnder 1\nclick pnlUnder\n",
         {"EVENT pnlUnder OnClick", "EVENT pnlUnder OnMouseUp x=50 y=30"}},
        {"sent down again",
         overlap + "top pnlUnder 1\ntop pnlUnder 0\nclick pnlUnder\n",
         {"EVENT pnlOver OnClick", "EVENT pnlOver OnMouseUp x=10 y=10"}},
        {"windowless",
         overlap + "click lblText\nbounds lblText\n",
         {"EVENT lblText OnClick", "EVENT lblText OnMouseUp x=15 y=7",
          "bounds lblText 160 5 30 14"}},
    });
}

TEST_F(GalleryRunnerTest, PressMoveReleasesWhereTheMouseWentAndClicksOnlyInside) {
    const std::string panel = R"(form 300 100
control TPanel pnlA frmGallery Left=10 Top=10 Width=100 Height=60
)";
    // The centre of pnlA is 50, 30 in its own coordinates, so the moves end at 55, 33 and at 200,
    // -10. The second release still reaches the pressed panel, but without OnClick.
    ExpectLogs({
        {"inside",
         panel + "pressmove pnlA 5 3\n",
         {"EVENT pnlA OnClick", "EVENT pnlA OnMouseUp x=55 y=33"}},
        {"outside", panel + "pressmove pnlA 150 -40\n", {"EVENT pnlA OnMouseUp x=200 y=-10"}},
    });
}

// The mouse travels from 50, 50 to 250, 50 on the form. pnlOther lies below that line and serves
// only as the accepted source in the refused case.
const std::string kDragPair = R"(form 300 100
control TPanel pnlSource frmGallery Left=0 Top=0 Width=100 Height=100
control TPanel pnlTarget frmGallery Left=200 Top=0 Width=100 Height=100
control TPanel pnlOther frmGallery Left=100 Top=80 Width=20 Height=20
dragstart pnlSource
)";

TEST_F(GalleryRunnerTest, DragsDropWhereAcceptedAndEndOnNothingElse) {
    // A refused or cancelled drag ends with dsDragLeave and a nil target at 0, 0, and no
    // OnDragDrop. After Esc the button is still down, so its release arrives as a plain OnMouseUp
    // at 250, 50, which is the target's centre measured from pnlSource at 0, 0.
    ExpectLogs({
        {"accepted",
         kDragPair + "accept pnlTarget pnlSource\ndrag pnlSource pnlTarget\n",
         {"EVENT pnlSource OnStartDrag",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragEnter accept=true",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragMove accept=true",
          "EVENT pnlTarget OnDragDrop source=pnlSource x=50 y=50",
          "EVENT pnlSource OnEndDrag target=pnlTarget x=50 y=50"}},
        {"refused",
         kDragPair + "accept pnlTarget pnlOther\ndrag pnlSource pnlTarget\n",
         {"EVENT pnlSource OnStartDrag",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragEnter accept=false",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragMove accept=false",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragLeave accept=false",
          "EVENT pnlSource OnEndDrag target=nil x=0 y=0"}},
        {"cancelled by Esc",
         kDragPair + "accept pnlTarget pnlSource\ndragesc pnlSource pnlTarget\n",
         {"EVENT pnlSource OnStartDrag",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragEnter accept=true",
          "EVENT pnlTarget OnDragOver source=pnlSource state=dsDragLeave accept=true",
          "EVENT pnlSource OnEndDrag target=nil x=0 y=0", "EVENT pnlSource OnMouseUp x=250 y=50"}},
    });
}

TEST_F(GalleryRunnerTest, AHintShowsItsShortPartOnlyAfterThePause) {
    // The text stops inside the control line, with a space at its end, so that each case can add
    // its Hint as one more property. The quotes keep a hint with spaces together as one word.
    const std::string label = R"(form 200 100
control TLabel lblSave frmGallery Left=10 Top=10 Caption=Save ShowHint=True )";
    // The short part is the text before the bar. A hover without a visible hint still logs a line,
    // with empty text. The cases need the pause to be longer than 100 ms and no longer than 800
    // ms.
    ExpectLogs({
        {"short part",
         label + "Hint=\"Save|Saves the project\"\nhover lblSave 800\n",
         {"EVENT lblSave hint text=Save"}},
        {"no short part",
         label + "Hint=\"|Saves the project\"\nhover lblSave 800\n",
         {"EVENT lblSave hint text="}},
        {"before the pause",
         label + "Hint=Save\nhover lblSave 100\n",
         {"EVENT lblSave hint text="}},
    });
}

TEST_F(GalleryRunnerTest, ModalLoopsPostsAndTimersReportWhatHappened) {
    // Only the postfreed script makes a form first; the other three commands are expected to work
    // without one.
    ExpectLogs({
        {"modal",
         "modal\n",
         {"EVENT btnOK OnClick", "EVENT btnOK OnMouseUp x=37 y=12",
          "EVENT frmModal ShowModal result=1"}},
        {"modalsync", "modalsync\n", {"EVENT frmModalSync ShowModal result=6"}},
        {"postfreed",
         "form 50 50\npostfreed\n",
         {"EVENT pnlPost postfreed posted=true delivered=1 after=false"}},
        {"timer", "timer 10 3\n", {"EVENT tmrGallery timer ticks=3"}},
    });
}

TEST_F(GalleryRunnerTest, TheShotIsTheFormsClientAreaAsPainted) {
    testsupport::ScratchFolder folder;
    // The panel's caption is emptied so that no text can cover the pixel tested at its centre, 75,
    // 25.
    const TRun run = RunScript(folder, R"(form 100 60
control TPaintBox pbx frmGallery Left=10 Top=10 Width=40 Height=30
paint pbx fill 0 0 40 30 clRed
paint pbx rect 5 5 15 15 clBlue clLime
control TPanel pnl frmGallery Left=60 Top=10 Width=30 Height=30 Caption=""
)",
                               "shot.png");
    // Without a good run there may be no picture, so the test ends here instead of reading pixels.
    ASSERT_TRUE(run.Ok) << run.Error.toStdString();
    const QImage shot((folder / "shot.png").c_str());
    ASSERT_EQ(shot.size(), QSize(100, 60));
    struct Pixel {
        int x, y;
        QRgb colour;
    };
    const QRgb face = qRgb(212, 208, 200);
    // Positions are on the form, so the paint box's own coordinates are shifted by 10. Right and
    // bottom are exclusive: the 40 by 30 box ends at 49, 39, and the rectangle from 5 to 15 covers
    // 15 to 24.
    const Pixel pixels[] = {
        {0, 0, face},                   // the form's own background
        {10, 10, qRgb(255, 0, 0)},      // the paint box's fill
        {49, 39, qRgb(255, 0, 0)},      // its last pixel
        {50, 40, face},                 // just outside it
        {15, 15, qRgb(0, 0, 255)},      // the rectangle's pen, top-left
        {24, 24, qRgb(0, 0, 255)},      // and bottom-right, inside 5..15
        {16, 16, qRgb(0, 255, 0)},      // its brush
        {25, 25, qRgb(255, 0, 0)},      // the fill again past its right edge
        {60, 10, qRgb(255, 255, 255)},  // the panel's raised bevel: light top-left
        {89, 39, qRgb(128, 128, 128)},  // and shadow bottom-right
        {75, 25, face},                 // its face
    };
    for (const Pixel& p : pixels) {
        EXPECT_EQ(shot.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

// The shot shows the text of an edit (its Qt editor printed over the control), and no dark
// pixel outside the edit.
TEST_F(GalleryRunnerTest, TheShotShowsTheTextOfAnEdit) {
    testsupport::ScratchFolder folder;
    const TRun run = RunScript(folder, R"(form 100 40
control TEdit edt frmGallery Left=10 Top=10 Width=80 Height=21 Text=MMMM
)",
                               "shot.png");
    ASSERT_TRUE(run.Ok) << run.Error.toStdString();
    const QImage shot((folder / "shot.png").c_str());
    ASSERT_EQ(shot.size(), QSize(100, 40));
    const QRect edit(10, 10, 80, 21);
    // Two pixels off each side of the 80 by 21 edit leave 76 by 17, starting at 12, 12.
    const QRect inside(12, 12, 76, 17);  // within the edit's 2-pixel sunken edge
    int darkInside = 0;
    int darkOutside = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb colour = shot.pixel(x, y);
            // A pixel counts as dark only when all three channels are below 96, which leaves out
            // white and the form's light face.
            if (qRed(colour) >= 96 || qGreen(colour) >= 96 || qBlue(colour) >= 96) continue;
            if (inside.contains(x, y)) {
                ++darkInside;
            } else if (!edit.contains(x, y)) {
                ++darkOutside;  // the edge's dark grey is the edit's own
            }
        }
    }
    // A lower bound and not an exact count, since the number of dark pixels in the letters depends
    // on the font and its smoothing.
    EXPECT_GT(darkInside, 20);
    EXPECT_EQ(darkOutside, 0);
}

// A bad line stops the script before anything runs; a refused command stops it there, with
// the log of what ran before it.
TEST_F(GalleryRunnerTest, ErrorsNameTheLineAndKeepTheLogSoFar) {
    struct Case {
        const char* name;
        std::string script;
        const char* error;
    };
    const std::string form = "form 100 50\ncontrol TPanel pnlA frmGallery\nbounds\n";
    // The whole script is parsed before the first command runs, so these cases expect an empty log
    // although bounds stands ahead of the bad line.
    const Case badLines[] = {
        {"bad line", form + "resize 10\n", "line 4: expected 'resize W H'"},
        {"bad line after a good one", form + "click pnlA\nhover pnlA soon\n",
         "line 5: MS must be a whole number, not 'soon'"},
    };
    // These lines have a valid shape and fail only when run. The parser accepts an MS of 0 and
    // does not look into property values, so "timer 0 2" and Width=5000 get this far. For the
    // corner case, the centre of the 185 by 41 panel is 92, 20, and moving by -92, -20 ends at 0,
    // 0. PNLA clashes with pnlA because component names ignore case.
    const Case refused[] = {
        {"two forms", form + "form 10 10\n", "line 4: the form is already made"},
        {"unknown class", form + "control TKnob k frmGallery\n", "line 4: Class TKnob not found"},
        {"unknown property", form + "control TPanel p frmGallery Colour=1\n",
         "line 4: Property Colour does not exist"},
        {"bad value", form + "control TPanel p frmGallery Align=alMiddle\n",
         "line 4: Invalid property value"},
        {"no such parent", form + "control TPanel p pnlZ\n", "line 4: no control named pnlZ"},
        {"windowless parent", form + "control TLabel l frmGallery\ncontrol TPanel p l\n",
         "line 5: l cannot hold controls"},
        {"no control class", form + "control TTimer t frmGallery\n",
         "line 4: TTimer is not a control class"},
        {"no paint box", form + "paint pnlA fill 0 0 1 1 clRed\n",
         "line 4: pnlA is not a paint box"},
        {"unknown control", form + "click pnlZ\n", "line 4: no control named pnlZ"},
        {"the form's corner", form + "pressmove pnlA -92 -20\n",
         "line 4: the form's pixel 0, 0 cannot take input through QTest"},
        {"timer without interval", form + "timer 0 2\n", "line 4: a timer needs MS of at least 1"},
        {"name taken", form + "control TPanel PNLA frmGallery\n",
         "line 4: A component named PNLA already exists"},
        {"the form's name", form + "control TPanel frmGallery frmGallery\n",
         "line 4: A component named frmGallery already exists"},
        {"no identifier", form + "control TPanel 2nd frmGallery\n",
         "line 4: '2nd' is not a valid component name"},
        {"too large", form + "control TPanel p frmGallery Width=5000\n",
         "line 4: p is larger than 4096 pixels"},
    };
    const auto check = [](const Case& c, const QStringList& log) {
        SCOPED_TRACE(c.name);
        testsupport::ScratchFolder folder;
        const TRun run = RunScript(folder, c.script);
        EXPECT_FALSE(run.Ok);
        EXPECT_EQ(run.Error, QString::fromLatin1(c.error));
        EXPECT_EQ(run.Log, log);
    };
    for (const Case& c : badLines) check(c, {});
    // The panel's default size appears here, as the script sets none. The failing commands must
    // add nothing to the log.
    for (const Case& c : refused) check(c, {"bounds pnlA 0 0 185 41"});
    testsupport::ScratchFolder folder;
    const TRun noForm = RunScript(folder, "click pnlA\n");
    EXPECT_EQ(noForm.Error, "line 1: no form yet: use 'form W H' first");
}

TEST_F(GalleryRunnerTest, FileProblemsAreReported) {
    testsupport::ScratchFolder folder;
    QString error;
    EXPECT_FALSE(RunGalleryFiles(
        {(folder / "none.gallery").string(), (folder / "none.log").string(), {}}, error));
    EXPECT_EQ(error, QString::fromStdString("cannot read the script " +
                                            (folder / "none.gallery").string()));
    // The script itself succeeds and its log is kept; the run fails afterwards, when there is no
    // form to take the picture from.
    const TRun formless = RunScript(folder, "timer 5 1\n", "shot.png");
    EXPECT_FALSE(formless.Ok);
    EXPECT_EQ(formless.Error, "the script made no form to picture");
    EXPECT_EQ(formless.Log, QStringList{"EVENT tmrGallery timer ticks=1"});
}

TEST_F(GalleryRunnerTest, ARefusedControlLeavesNothingBehind) {
    TGalleryRunner runner;
    // The runner keeps its form between runs, so the second script can name frmGallery as parent.
    runner.Run(ParseScript("form 100 50\n"));
    // Width is valid and comes first, so the control already exists and is partly set when Align
    // is refused.
    EXPECT_THROW(
        runner.Run(ParseScript("control TPanel pnlBad frmGallery Width=5 Align=alNowhere")),
        EScriptError);
    // Both lists are checked: the form as owner must not find the name, and as parent it must hold
    // no control.
    EXPECT_EQ(runner.Form()->FindComponent(QStringLiteral("pnlBad")), nullptr);
    EXPECT_EQ(runner.Form()->ControlCount(), 0);
}

TEST_F(GalleryRunnerTest, TheGalleryWindowHoldsOneOfEveryStockControl) {
    TGalleryRunner runner;
    BuildGalleryWindow(runner);
    QStringList classes;
    // The form's component list also includes controls nested in other controls, such as the radio
    // buttons in the group box. Repeated classes are noted once, and classes beyond the expected
    // ones do not fail the test.
    for (int i = 0; i < runner.Form()->ComponentCount(); ++i) {
        const QString name = runner.Form()->Components(i)->ClassName();
        if (!classes.contains(name)) classes << name;
    }
    for (const char* stock :
         {"TFrame", "TScrollBox", "TPanel", "TGroupBox", "TLabel", "TPaintBox", "TImage", "TButton",
          "TCheckBox", "TRadioButton", "TEdit", "TMemo", "TListBox", "TComboBox", "TScrollBar"}) {
        EXPECT_TRUE(classes.contains(QString::fromLatin1(stock))) << stock;
    }
    EXPECT_TRUE(runner.Form()->Visible());
    // The count matches the five items that BuildGalleryWindow adds, which shows that the content
    // stage ran after the script.
    EXPECT_EQ(dynamic_cast<TListBox&>(*runner.Form()->FindComponent(QStringLiteral("lstItems")))
                  .Items()
                  ->Count(),
              5);
}

}  // namespace
