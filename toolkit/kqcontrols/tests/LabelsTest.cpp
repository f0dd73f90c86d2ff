// The label: plain, hyperlink idle and hot (colours and underline modes), shadow, disabled,
// ellipses, trail text, link opening through a stand-in xdg-open, and what form files store.
#include "kqcontrols/KQLabel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "LabelsFixture.h"
#include "kqcontrols/KQImage.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/WideFileUtils.h"
#include "kqcontrols/XMLReader.h"
#include "vcl/Forms.h"
#include "vcl/StockClasses.h"

namespace {

using labelstest::LabelsTest;
using labelstest::TClicks;
using labelstest::TInk;

// A stand-in xdg-open first on PATH: it appends its arguments to a log and starts nothing.
class TOpenerStub {
public:
    // The old PATH is read in the initialiser, before the body changes it, so the destructor has
    // the untouched value to put back. The script is written, closed, made executable and only
    // then put in front of the search path. The old folders stay behind the new one, so other
    // programs are still found.
    TOpenerStub() : m_oldPath(qgetenv("PATH")) {
        const QString script = m_folder.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // QString::arg replaces only the numbered marker %1, so the %s meant for the shell's
        // printf survives. "$*" joins the arguments into one word, which makes one launch exactly
        // one log line; Opened counts on that. The log path stands in single quotes, so a space in
        // the temporary folder's name does no harm.
        file.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(LogPath()).toUtf8());
        // Closing writes the buffered text out, so a launch right after the constructor finds the
        // whole script.
        file.close();
        // Without the execute right the PATH search passes over this file and goes on to an
        // xdg-open further along.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_folder.path().toUtf8() + ':' + m_oldPath);
    }
    // The body runs before the members are destroyed, so PATH no longer names the folder by the
    // time QTemporaryDir removes it.
    ~TOpenerStub() { qputenv("PATH", m_oldPath); }
    TOpenerStub(const TOpenerStub&) = delete;
    TOpenerStub& operator=(const TOpenerStub&) = delete;

    QString LogPath() const { return m_folder.filePath(QStringLiteral("opened.log")); }
    // The lines the stand-in logged once it has logged `count` of them.
    QStringList Opened(int count) const {
        // The lines are declared outside the condition because they are the result: the last pass
        // leaves them filled. Each pass reads the whole log again, so the list is cleared first or
        // earlier lines would be counted twice. The test is "at least count", and surplus lines
        // are returned as well, which lets the caller's comparison notice them.
        QStringList lines;
        vcltest::RunLoopUntil([&] {
            QFile log(LogPath());
            lines.clear();
            // The log does not exist until the first launch has written to it. A failed open
            // leaves the list empty, which for a positive count simply means another pass.
            if (log.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return lines.size() >= count;
        });
        return lines;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_oldPath;
};

// One input for OpenHyperLink and the address expected in the log. A null `opened` stands for both
// results of a refusal: the call answers false and nothing is logged.
struct TSchemeCase {
    const char* text;
    const char* opened;  // what reaches the shell, nullptr when refused
};

const TSchemeCase kSchemes[] = {
    {"http://example.org/a", "http://example.org/a"},
    {"HTTPS://Example.org/b", "HTTPS://Example.org/b"},
    {"file:///etc/passwd", nullptr},
    {"smb://server/share", nullptr},
    {"javascript:alert(1)", "http://javascript:alert(1)"},
    {"example.org/c", "http://example.org/c"},
    {"", nullptr},
};

TEST_F(LabelsTest, OpenHyperLinkHandsOnlyWebAddressesToTheShell) {
    const TOpenerStub stub;
    QStringList expected;
    for (const TSchemeCase& entry : kSchemes) {
        // The trace names the row in a failure message, since the checks in the loop look the same
        // for each row.
        SCOPED_TRACE(entry.text);
        EXPECT_EQ(OpenHyperLink(QString::fromUtf8(entry.text)), entry.opened != nullptr);
        if (entry.opened) expected << QString::fromUtf8(entry.opened);
        EXPECT_EQ(Screen->Cursor(), crDefault);  // the hourglass is gone again
    }
    // The refused ones never reached the log.
    QStringList opened = stub.Opened(int(expected.size()));
    // Each logged line comes from its own run of the script, so the order in the log need not be
    // the order of the calls. Sorting both lists compares the contents alone.
    opened.sort();
    expected.sort();
    EXPECT_EQ(opened, expected);
}

// The same label is clicked in three states: with only a caption, with a HyperLink, and with a
// HyperLink and an OnClick handler. The last state must call the handler and leave the link
// unopened.
TEST_F(LabelsTest, AHyperlinkClickOpensTheLinkOrCaptionOnlyWithoutOnClick) {
    const TOpenerStub stub;
    TKQLabel* label = NewLabel(QStringLiteral("example.org/caption"));
    // Becoming a hyperlink also changes the cursor to the hand, and the end of the test checks
    // that switching it off brings crDefault back.
    label->SetIsHyperLink(true);
    EXPECT_EQ(label->Cursor(), crHandPoint);
    ClickAt(label, 2, 2);  // no HyperLink: the caption
    label->SetHyperLink(QStringLiteral("https://example.org/link"));
    ClickAt(label, 2, 2);
    QStringList first = stub.Opened(2);
    first.sort();
    EXPECT_EQ(first, (QStringList{QStringLiteral("http://example.org/caption"),
                                  QStringLiteral("https://example.org/link")}));

    TClicks clicks;
    label->OnClick = TNotifyEvent(&clicks, &TClicks::Clicked);
    label->SetHyperLink(QStringLiteral("https://example.org/never"));
    ClickAt(label, 2, 2);
    EXPECT_EQ(clicks.count, 1);
    // A link that is not opened leaves nothing to wait for, so a marker is opened after the click
    // and serves as the third line. Had the click logged its link ahead of the marker, the third
    // line would be that link and the checks on the contents would fail.
    OpenHyperLink(QStringLiteral("https://example.org/marker"));
    const QStringList opened = stub.Opened(3);
    EXPECT_EQ(opened.size(), 3);
    EXPECT_TRUE(opened.contains(QStringLiteral("https://example.org/marker")));
    EXPECT_FALSE(opened.contains(QStringLiteral("https://example.org/never")));
    label->SetIsHyperLink(false);
    EXPECT_EQ(label->Cursor(), crDefault);
}

// A watcher hears each link a hyperlink click handed on and OpenHyperLink's answer; a replaced
// shell opener sees what reached the shell, so nothing starts.
TEST_F(LabelsTest, AWatcherHearsEachLinkAClickHandedOn) {
    QStringList shell;
    // The opener answers true so that OpenHyperLink takes the address as opened. The previous
    // opener is kept because the new one refers to the local list and has to be replaced before
    // this test returns.
    const TShellOpener previousOpener = SetShellOpener([&](const std::string& argument) {
        shell << QString::fromStdString(argument);
        return true;
    });
    QStringList heard;
    // The flag is formatted as a number, so a refused link reads "lblLink 0" and an opened one
    // "lblLink 1".
    SetHyperLinkWatcher([&](TKQLabel& label, bool opened) {
        heard << QStringLiteral("%1 %2").arg(label.Name()).arg(opened);
    });
    TKQLabel* label = NewLabel(QStringLiteral("file:///etc/passwd"));
    label->SetName(QStringLiteral("lblLink"));
    ClickAt(label, 2, 2);  // not a hyperlink: nothing handed on
    label->SetIsHyperLink(true);
    // The caption is now the link, and its file: scheme is refused. The watcher still hears of it,
    // with false, although the shell opener is not called.
    ClickAt(label, 2, 2);
    label->SetHyperLink(QStringLiteral("https://example.org/a"));
    ClickAt(label, 2, 2);
    // Three clicks give two entries: the first came before the label was a hyperlink, the second
    // was refused and the third was opened. Only the third address reached the shell.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("lblLink 0"), QStringLiteral("lblLink 1")}));
    EXPECT_EQ(shell, QStringList{QStringLiteral("https://example.org/a")});
    // Both callbacks refer to locals of this test, so they are taken out before it returns. The
    // checks above are EXPECTs, which carry on after a failure; an ASSERT among them could return
    // early and leave the callbacks behind.
    EXPECT_TRUE(SetHyperLinkWatcher(nullptr));
    SetShellOpener(previousOpener);
}

// A plain label that draws one part of a look: a text in a colour, underlined or not, at an
// offset from the label under test (width 0: sized to its text).
struct TStandIn {
    QString text;
    TColor color = clBlack;
    bool underline = false;
    // The offset is added to the Left and Top of the label under test, so 0, 0 puts the text
    // exactly over it.
    int dx = 0;
    int dy = 0;
    int width = 0;
};

// Looks are checked by picture and not by single pixels: the label under test is painted, then
// plain labels are painted in its place, and the two inks must be equal. Only the plain label's
// own drawing is taken for granted, and the first test of this fixture checks that.
class LabelLooksTest : public LabelsTest {
protected:
    // The picture of the stand-ins in place of the label.
    TInk ReferenceOf(TKQLabel* label, std::initializer_list<TStandIn> parts) {
        // The label is hidden so that the picture holds the ink of the parts alone. It is shown
        // again before the return, so callers can go on painting it.
        label->SetVisible(false);
        std::vector<std::unique_ptr<TKQLabel>> standIns;
        for (const TStandIn& part : parts) {
            // Parts are created in the order of the list. The shadow test relies on it: the red
            // copy comes first and the black text second, so the text lies on top.
            standIns.emplace_back(
                NewLabel(part.text, label->Left() + part.dx, label->Top() + part.dy));
            TKQLabel* standIn = standIns.back().get();
            standIn->Font()->SetColor(part.color);
            // Setting the style replaces the whole set, so bold has to be named next to the
            // underline.
            if (part.underline) standIn->Font()->SetStyle({fsBold, fsUnderline});
            // AutoSize goes off first, because an auto-sized label would take its width from the
            // text again.
            if (part.width > 0) {
                standIn->SetAutoSize(false);
                standIn->SetWidth(part.width);
            }
        }
        const TInk picture = Paint();
        // The parts are destroyed only after the picture was taken and before the label returns,
        // so no later Paint shows them.
        standIns.clear();
        label->SetVisible(true);
        return picture;
    }
};

TEST_F(LabelLooksTest, APlainLabelDrawsItsCaptionInTheFontColourInsideItsBounds) {
    TKQLabel* label = NewLabel(QStringLiteral("Plain text"));
    const TInk ink = Paint();
    // This is an ASSERT because the bounds of an empty picture would say nothing in the checks
    // that follow.
    ASSERT_TRUE(ink.Any());
    EXPECT_TRUE(ink.Inside(LabelRect(label)));
    EXPECT_TRUE(ink.Has(clBlack));
    label->Font()->SetColor(clBlue);
    EXPECT_TRUE(Paint().Has(clBlue));
    EXPECT_FALSE(Paint().Has(clBlack));
}

// `underlined` is the expected result for the pair of mode and hot state in front of it.
struct TLinkCase {
    THyperLinkUnderlineType underline;
    bool hot;
    bool underlined;
};

// The six rows cover each underline mode idle and hot: hlCover underlines only while hot, hlAlways
// in both states and hlNever in neither. The colour depends on the hot state alone.
TEST_F(LabelLooksTest, LinksTakeTheirColoursAndUnderlineByModeAndHotState) {
    const TLinkCase cases[] = {
        {hlCover, false, false}, {hlCover, true, true},   {hlAlways, false, true},
        {hlAlways, true, true},  {hlNever, false, false}, {hlNever, true, false},
    };
    const QString text = QStringLiteral("Link text");
    TKQLabel* label = NewLabel(text);
    label->SetIsHyperLink(true);
    label->SetActiveFontColor(clRed);
    label->SetInactiveFontColor(clBlue);
    for (const TLinkCase& entry : cases) {
        SCOPED_TRACE(testing::Message() << int(entry.underline) << (entry.hot ? " hot" : " idle"));
        label->SetUnderLineType(entry.underline);
        // The enter and leave messages are sent straight to the label, so the hot state does not
        // depend on where a real pointer is.
        label->Perform(entry.hot ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(label->MouseInside(), entry.hot);
        const TInk ink = Paint();
        EXPECT_TRUE(ink.Has(entry.hot ? clRed : clBlue));
        EXPECT_TRUE(ink ==
                    ReferenceOf(label, {{text, entry.hot ? clRed : clBlue, entry.underlined}}));
    }
    // clNone keeps the font colour; a disabled link is one grey text without underline.
    label->SetActiveFontColor(clNone);
    // The label still has the state of the last row, hlNever and hot, so the active colour is the
    // one in use and clNone lets the black font colour through. The two sides of the comparison
    // may be evaluated in either order, because ReferenceOf shows the label again before it
    // returns.
    EXPECT_TRUE(Paint() == ReferenceOf(label, {{text, clBlack, false}}));
    label->SetEnabled(false);
    EXPECT_TRUE(Paint() == ReferenceOf(label, {{text, clBtnShadow, false}}));
}

TEST_F(LabelLooksTest, TheShadowLiesOnePixelRightAndDownAndMakesAnAutoSizedLabelTaller) {
    const QString text = QStringLiteral("Shadow");
    TKQLabel* label = NewLabel(text);
    // The sizes are taken before a shadow is set, since the later checks measure growth against
    // them.
    const int plainWidth = label->Width();
    const int plainHeight = label->Height();
    label->SetShadowFontColor(clRed);
    EXPECT_EQ(label->Height(), plainHeight + 1);
    label->SetCaption(QStringLiteral("Shadows"));
    EXPECT_EQ(label->Height(), plainHeight + 1);  // kept through a new caption
    label->SetCaption(text);
    // The copy is clipped by the label's right edge, as the stand-in's width gives.
    const TInk shadowed = Paint();
    // The red copy starts one pixel to the right and is plainWidth - 1 wide, so it ends at the
    // label's own right edge. With a plain width of 40 it covers the columns 1 to 39.
    const TInk reference =
        ReferenceOf(label, {{text, clRed, false, 1, 1, plainWidth - 1}, {text, clBlack}});
    EXPECT_TRUE(shadowed == reference) << shadowed.DifferencesFrom(reference);
    // Disabled: one grey text, no shadow, in a label grown by one pixel each way.
    label->SetEnabled(false);
    // The extra column appears only now, with the label disabled; the grey reference below is
    // given the same width.
    EXPECT_EQ(label->Width(), plainWidth + 1);
    const TInk disabled = Paint();
    const TInk grey = ReferenceOf(label, {{text, clBtnShadow, false, 0, 0, plainWidth + 1}});
    EXPECT_TRUE(disabled == grey) << disabled.DifferencesFrom(grey);
    // Taking the shadow away and enabling the label again undoes both causes of growth, so the
    // height must return to the value measured at the start.
    label->SetShadowFontColor(clNone);
    label->SetEnabled(true);
    EXPECT_EQ(label->Height(), plainHeight);
}

TEST_F(LabelsTest, EveryEllipsisPositionFitsTheTextIntoTheLabel) {
    const QString path = QStringLiteral("/home/someone/Pictures/holiday/the-last-picture.jpg");
    TKQLabel* label = NewLabel(path);
    // With a fixed width of 120 the path cannot fit, so each mode has something to shorten. An
    // auto-sized label would grow to the full text.
    label->SetAutoSize(false);
    label->SetWidth(120);
    const TInk clipped = Paint();
    EXPECT_GE(clipped.Bounds().right, LabelRect(label).right);  // reaches the edge
    // The pictures are kept in the order of the loop: 0 is the end ellipsis, 1 the word ellipsis
    // and 2 the path ellipsis.
    std::vector<TInk> inks;
    for (const TEllipsisPosition position : {epEndEllipsis, epWordEllipsis, epPathEllipsis}) {
        SCOPED_TRACE(int(position));
        label->SetEllipsisPosition(position);
        inks.push_back(Paint());
        ASSERT_TRUE(inks.back().Any());
        EXPECT_LT(inks.back().Bounds().right, LabelRect(label).right);
    }
    EXPECT_FALSE(inks[0] == inks[2]);  // the path keeps its end, the end ellipsis its start
}

TEST_F(LabelLooksTest, TheTrailTextFollowsTheCaptionAndTakesItsOwnClicks) {
    const QString caption = QStringLiteral("Caption");
    const QString trail = QStringLiteral("more");
    TKQLabel* label = NewLabel(caption);
    const int captionWidth = label->Width();
    label->SetTrailLabel(trail);
    // The trail's width is not asked for directly; it is what remains of the auto-sized width
    // after the caption and the spacing. With a caption of 50, a trail of 30 and the spacing set
    // to 20, the label must then be 100 wide.
    const int trailWidth = label->Width() - captionWidth - label->TrailSpacing();
    EXPECT_GT(trailWidth, 0);
    label->SetTrailSpacing(20);
    EXPECT_EQ(label->Width(), captionWidth + 20 + trailWidth);

    TClicks clicks;
    TClicks trailClicks;
    label->OnClick = TNotifyEvent(&clicks, &TClicks::Clicked);
    label->OnTrailLabelClick = TNotifyEvent(&trailClicks, &TClicks::Clicked);
    // The label is told that the mouse is inside before any movement, and it stays hot until the
    // leave message further down.
    label->Perform(CM_MOUSEENTER, 0, 0);
    MoveTo(label, label->Width() - 2, 3);
    EXPECT_TRUE(label->MouseOverTrail());
    ClickAt(label, label->Width() - 2, 3);
    // The spacing covers 20 pixels after the caption, so captionWidth + 5 lies in the gap, which
    // does not count as trail.
    MoveTo(label, captionWidth + 5, 3);  // in the spacing
    EXPECT_FALSE(label->MouseOverTrail());
    ClickAt(label, 2, 3);
    // There was one click on each part. Counts of one show that a click on the trail does not also
    // raise OnClick.
    EXPECT_EQ(trailClicks.count, 1);
    EXPECT_EQ(clicks.count, 1);

    // A hot link is hot only in the part under the mouse.
    label->SetIsHyperLink(true);
    label->SetActiveFontColor(clRed);
    label->SetInactiveFontColor(clBlue);
    const int trailLeft = captionWidth + 20;
    // The last click was at x = 2, so the caption is the hot part: red and underlined, with the
    // trail blue and plain. Moving onto the trail swaps the two looks.
    EXPECT_TRUE(Paint() ==
                ReferenceOf(label, {{caption, clRed, true}, {trail, clBlue, false, trailLeft}}));
    MoveTo(label, label->Width() - 2, 3);
    EXPECT_TRUE(Paint() ==
                ReferenceOf(label, {{caption, clBlue, false}, {trail, clRed, true, trailLeft}}));
    label->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(label->MouseOverTrail());
    EXPECT_FALSE(label->MouseInside());

    // Too narrow a label shortens the caption and keeps the trail whole.
    label->SetAutoSize(false);
    // Twelve pixels are missing from the full width, so something has to be shortened. Both parts
    // are idle by now, hence the blue ink.
    label->SetWidth(trailLeft + trailWidth - 12);
    const TInk narrow = Paint();
    EXPECT_TRUE(narrow.Inside(LabelRect(label)));
    EXPECT_TRUE(narrow.Has(clBlue));
}

TEST_F(LabelsTest, AHyperLinkIsStoredOnlyWhenItDiffersFromTheCaption) {
    TKQLabel* label = NewLabel(QStringLiteral("example.org"));
    const auto stored = [label] {
        bool answer = false;
        // The method is called by its name through the meta-object, and invokeMethod answers false
        // if it cannot be called that way. The connection must be direct, because a queued call
        // cannot deliver a return value.
        EXPECT_TRUE(QMetaObject::invokeMethod(label, "IsHyperLinkStored", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, answer)));
        return answer;
    };
    // A link equal to the caption adds nothing, since a click falls back to the caption anyway.
    label->SetHyperLink(QStringLiteral("example.org"));
    EXPECT_FALSE(stored());
    label->SetHyperLink(QStringLiteral("https://example.org"));
    EXPECT_TRUE(stored());
    EXPECT_FALSE(label->ShowAccelChar());
}

TEST_F(LabelsTest, AFormFileCreatesTheLabelAndTheImagesWithTheirProperties) {
    // The classes have to be registered before the reader runs, because the form file names them
    // only as text.
    RegisterStockClasses();
    RegisterKQLabel();
    RegisterKQSkinImage();
    RegisterKQImage();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("TForm.xfm"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<xform><TForm Name="frmLabels">
        <TKQLabel Name="lblLink" Caption="example.org" IsHyperLink="True"
                  UnderLineType="hlAlways" ShadowFontColor="clRed" TrailLabel="more"
                  EllipsisPosition="epPathEllipsis"/>
        <TKQSkinImage Name="imgSign" SkinName="ImgSign" Stretch="True"/>
        <TKQImage Name="imgPicture" Zoom="150" Rotation="-90" Center="True"/>
      </TForm></xform>)");
    // Closing flushes the text; the reader opens the file again by its path.
    file.close();
    TForm loaded(nullptr);
    TXMLReader reader;
    ASSERT_TRUE(reader.LoadFromFile(path));
    // The reader fills the form that already exists here, and the components it creates are then
    // found through that form.
    reader.ReadRootComponent(&loaded);

    // The cast gives null both for a missing component and for one of another class, so the ASSERT
    // after it covers either case.
    auto* label = dynamic_cast<TKQLabel*>(loaded.FindComponent(QStringLiteral("lblLink")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Parent(), &loaded);
    EXPECT_TRUE(label->IsHyperLink());
    EXPECT_EQ(label->UnderLineType(), hlAlways);
    EXPECT_EQ(label->ShadowFontColor(), clRed);
    EXPECT_EQ(label->TrailLabel(), QStringLiteral("more"));
    EXPECT_EQ(label->EllipsisPosition(), epPathEllipsis);
    auto* sign = dynamic_cast<TKQSkinImage*>(loaded.FindComponent(QStringLiteral("imgSign")));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->SkinName(), QStringLiteral("ImgSign"));
    auto* picture = dynamic_cast<TKQImage*>(loaded.FindComponent(QStringLiteral("imgPicture")));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Zoom(), 150.0f);
    // The file says -90 and the property answers the same angle as a positive one: -90 + 360 =
    // 270.
    EXPECT_EQ(picture->Rotation(), 270.0f);
    EXPECT_TRUE(picture->Center());
}

}  // namespace
