// Skinned forms and frames on the generated default skin: the window shapes, the extended frame,
// the form-file search, the frame's background and its skin reload.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "SkinFormTestClasses.h"
#include "kqcontrols/GPGraphics.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQXmlDocument.h"
#include "testsupport/ScratchFolder.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"
#include "vcl/StockClasses.h"

namespace skinformtest {
// Publishing a field lets the form reader store the component of that name in it; the tests below
// rely on pnlInner and pnlBody being set after a form file is read.
PUBLISH_FIELDS(TsfPage, PUBLISHED_FIELD(pnlInner));
PUBLISH_FIELDS(TsfDialog, PUBLISHED_FIELD(pnlBody));
PUBLISH_FIELDS(TsfScaled, PUBLISHED_FIELD(pnlBody));
PUBLISH_FIELDS(TsfOddDensity, PUBLISHED_FIELD(pnlBody));
}  // namespace skinformtest

namespace {

using skinformtest::TsfDialog;
using skinformtest::TsfMissing;
using skinformtest::TsfOddDensity;
using skinformtest::TsfPage;
using skinformtest::TsfProbe;
using skinformtest::TsfScaled;

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Rectangles are compared as text such as "5,25,5,5", so a failed check prints the numbers of both
// sides.
std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Where the pixels of `dc` in (0, 0, W, H) differ from the oracle picture outside `skip`
// rectangles, or empty.
std::string OracleDifference(HDC dc, const QString& oracle, const std::vector<TRect>& skip = {}) {
    // The size of the oracle picture decides what is compared; anything the dc holds beyond it is
    // not looked at.
    const QImage expected(oracle);
    // A picture that cannot be loaded counts as a difference, since an empty image would otherwise
    // agree with everything.
    if (expected.isNull()) return "no oracle picture " + oracle.toStdString();
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const bool skipped = std::any_of(skip.begin(), skip.end(), [x, y](const TRect& r) {
                // Right and bottom are exclusive, so an empty rectangle skips no pixel.
                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            });
            if (skipped) continue;
            const COLORREF drawn = GetPixel(dc, x, y);
            const QRgb want = expected.pixel(x, y);
            // COLORREF and QRgb order their colour bytes differently, so the wanted value is
            // rebuilt with RGB. The match is exact, without tolerance and without alpha, and the
            // search ends at the first difference, row by row.
            if (drawn != RGB(qRed(want), qGreen(want), qBlue(want))) {
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
            }
        }
    }
    return {};
}

QString Oracle(const char* file) {
    return QStringLiteral(ORACLE_FOLDER "/") + QString::fromLatin1(file);
}

class SkinFormTest : public vcltest::AppTest {
protected:
    // The order matters: setting the folder loads the files of the preload list, so the list has
    // to be in place first. The engine is the program's own and is shared by the tests.
    SkinFormTest() {
        RegisterStockClasses();
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml"), QStringLiteral("SkinForm.xml")});
        engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
    }

    // A skinned form made without form files, named, with its skin loaded, shown, at (0, 0) of
    // the size.
    static std::unique_ptr<TSkinForm> MakeForm(const QString& name, int width, int height,
                                               const QString& skinName = {}) {
        // TCreateNew makes the form without looking for a form file, which the base class does not
        // have.
        auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
        // As a form file sets them: loading.
        form->SetComponentStateFlags(csLoading, true);
        form->SetName(name);
        // Left out when empty, so that the form picks its item from its own name or the default.
        if (!skinName.isEmpty()) form->SetSkinName(skinName);
        form->SetComponentStateFlags(csLoading, false);
        // Loads the skin, and for that needs the name and skin name set above.
        form->AfterConstruction();
        form->Show();
        // Sized last: when a skin brings its frame the client size is kept and the outer size
        // changes, so an earlier size would not be the one asked for.
        form->SetBounds(0, 0, width, height);
        return form;
    }

    // The window as WM_PRINT draws it (frame, erase, client), active or not.
    static std::unique_ptr<TBitmap> Printed(TSkinForm& form, bool active = false) {
        // Sets the active flag of the frame directly, so the picture does not depend on which
        // window has the focus.
        form.Perform(WM_NCACTIVATE, active ? 1 : 0, 0);
        auto picture = Picture(form.Width(), form.Height());
        form.Perform(WM_PRINT, WPARAM(picture->Canvas()->Handle()),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        return picture;
    }

    // A 32-bit bitmap of the size, filled black.
    static std::unique_ptr<TBitmap> Picture(int width, int height) {
        // The black ground gives pixels that nobody draws a known colour, so they show up as
        // differences against an oracle.
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(width, height);
        bitmap->Canvas()->Brush().SetColor(clBlack);
        bitmap->Canvas()->FillRect(TRect{0, 0, width, height});
        return bitmap;
    }
};

// --- shapes and the extended frame ---

struct TShapeCase {
    // One shape with its two values, some points to probe and the expected bounding box. For a
    // rounded rectangle the values are the width and height of the corner ellipse.
    TControlShapeType Type;
    int Value1;
    int Value2;
    std::vector<std::pair<QPoint, bool>> Points;  // inside the region or not
    TRect Box;
};

// A window of 100 x 60 gets a region up to 101 x 61: the point (100, 60) is inside, (101, 61) is
// not.
TEST_F(SkinFormTest, ShapesGiveRegionsOfTheWindowSizePlusOne) {
    // With a corner of 10 the curve ends 5 pixels from the corner, so (5, 0) and (0, 5) are inside
    // and (0, 0) is cut off. For the ellipse, (10, 5) lies 40 of 50 and 25 of 30 from the centre:
    // 0.64 + 0.69 is more than 1, so it is outside.
    const std::vector<TShapeCase> cases{
        {fstRect, 0, 0, {{{0, 0}, true}, {{100, 60}, true}, {{101, 61}, false}}, {0, 0, 101, 61}},
        {fstRoundRect,
         10,
         10,
         {{{0, 0}, false}, {{5, 0}, true}, {{0, 5}, true}, {{100, 60}, false}, {{50, 30}, true}},
         {0, 0, 101, 61}},
        {fstEllipse,
         0,
         0,
         {{{0, 0}, false}, {{50, 0}, true}, {{0, 30}, true}, {{10, 5}, false}, {{50, 30}, true}},
         {0, 0, 101, 61}},
    };
    for (const TShapeCase& shape : cases) {
        SCOPED_TRACE(int(shape.Type));
        TSkinFormShape formShape;
        formShape.SetShapeType(shape.Type);
        formShape.SetValue1(shape.Value1);
        formShape.SetValue2(shape.Value2);
        // These three shapes need no frame state, hence the null. The region belongs to the
        // caller, who deletes it below.
        HRGN region = formShape.CreateRegion(100, 60, nullptr);
        ASSERT_NE(region, nullptr);
        for (const auto& [point, inside] : shape.Points) {
            EXPECT_EQ(PtInRegion(region, point.x(), point.y()) != 0, inside)
                << point.x() << "," << point.y();
        }
        RECT box{};
        GetRgnBox(region, &box);
        EXPECT_EQ(Text(box), Text(shape.Box));
        DeleteObject(region);
    }
    TSkinFormShape normal;
    // No region at all is the answer for the normal shape, and callers have to expect it. The
    // automatic shape takes its outline from a frame state and gives the same answer without one.
    EXPECT_EQ(normal.CreateRegion(100, 60, nullptr), nullptr);
    normal.SetShapeType(fstAuto);
    EXPECT_EQ(normal.CreateRegion(100, 60, nullptr), nullptr);  // no frame state
}

// Changes are counted through OnChange, which is what lets an owner follow the shape: one report
// for each call that alters something, none for a call that does not.
TEST_F(SkinFormTest, ARoundedShapeFollowsItsCornerSizeAndReportsEachChange) {
    TSkinFormShape shape;
    int changes = 0;
    shape.OnChange = [&changes] { ++changes; };
    TSkinControlShape fromSkin;
    fromSkin.Type = fstRoundRect;
    fromSkin.Width = 4;
    fromSkin.Height = 4;
    // Type and both corner sizes change in this call, yet it is reported once. Width becomes
    // Value1 and Height becomes Value2.
    shape.Assign(fromSkin);
    EXPECT_EQ(changes, 1);
    shape.Assign(fromSkin);  // the same values: nothing changes
    EXPECT_EQ(changes, 1);
    HRGN small = shape.CreateRegion(100, 60, nullptr);
    // Half of the corner of 4 is 2, so the curve has ended before x = 3.
    EXPECT_TRUE(PtInRegion(small, 3, 0));
    EXPECT_FALSE(PtInRegion(small, 0, 0));
    shape.SetValue1(40);
    EXPECT_EQ(changes, 2);
    HRGN wide = shape.CreateRegion(100, 60, nullptr);
    // The corner ellipse is now 40 wide and still 4 high. At x = 3 its edge is about one pixel
    // below the top, which leaves (3, 0) outside; at x = 20, half the width, the straight edge
    // begins.
    EXPECT_FALSE(PtInRegion(wide, 3, 0));
    EXPECT_TRUE(PtInRegion(wide, 20, 0));
    DeleteObject(small);
    DeleteObject(wide);

    TSkinFormShape copy;
    copy.Assign(&shape);
    EXPECT_EQ(copy.ShapeType(), fstRoundRect);
    EXPECT_EQ(copy.Value1(), 40);
    EXPECT_EQ(copy.Value2(), 4);
}

// The four values are bands measured from the edges of the client area, and Inner is what they
// leave over.
TEST_F(SkinFormTest, TheExtendedFrameShrinksTheClientAreaAndMinusOneMeansAllOfIt) {
    TExtendFrame frame;
    int changes = 0;
    frame.OnChange = [&changes] { ++changes; };
    const TRect client{0, 0, 200, 100};
    EXPECT_FALSE(frame.Any());
    EXPECT_EQ(Text(frame.Inner(client)), Text(client));

    TBorderMargins padding{10, 20, 30, 40};
    frame.Assign(padding);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(frame.Any());
    EXPECT_FALSE(frame.Whole());
    // From 200 x 100: the right edge is 200 - 30 = 170 and the bottom is 100 - 40 = 60.
    EXPECT_EQ(Text(frame.Inner(client)), Text(TRect{10, 20, 170, 60}));
    // 150 + 60 is more than the 200 available. The result is the zero rectangle and not one with
    // its edges crossed.
    frame.SetBounds(150, 0, 60, 0);  // nothing left between the bands
    EXPECT_EQ(Text(frame.Inner(client)), Text(TRect{0, 0, 0, 0}));
    frame.SetLeft(-1);
    EXPECT_TRUE(frame.Whole());
    frame.Clear();
    EXPECT_FALSE(frame.Any());
    // Assign, SetBounds, SetLeft and Clear have each reported once, however many values they set;
    // clearing an already empty frame reports nothing.
    EXPECT_EQ(changes, 4);
    frame.Clear();
    EXPECT_EQ(changes, 4);
}

// --- the form-file search ---

TEST_F(SkinFormTest, FormFilesComeFromTheProgramFolderThenXformsThenTheCompiledCopy) {
    testsupport::ScratchFolder program;
    std::filesystem::create_directories(program / "xforms");
    // The width written into the file marks the copy it came from: 222 is the compiled one, 333
    // the one in xforms, 444 the one in the program folder.
    const auto writePage = [](const std::filesystem::path& path, int width) {
        testsupport::WriteFileBytes(path, "<xform><TsfPage Name=\"fraPage\" Width=\"" +
                                              std::to_string(width) + "\"/></xform>");
    };
    // Reads into a new page each time, so a width cannot be left over from the read before.
    const auto read = [&program](int& width) {
        TsfPage page(nullptr);
        const QString file =
            ReadFormFiles(&page, &TSkinFrame::staticMetaObject, PathText(program.Path()));
        width = page.Width();
        return file;
    };
    int width = 0;
    // Nothing is on disk yet, so the copy in the Qt resources, the paths starting with ":/", is
    // used.
    EXPECT_EQ(read(width), QStringLiteral(":/xforms/TsfPage.xfm"));
    EXPECT_EQ(width, 222);
    // The files are added from the lowest rank to the highest and the earlier ones stay, so each
    // read shows the new place winning over those below it.
    writePage(program / "xforms" / "TsfPage.xfm", 333);
    EXPECT_EQ(read(width), PathText(program / "xforms" / "TsfPage.xfm"));
    EXPECT_EQ(width, 333);
    writePage(program / "TsfPage.xfm", 444);
    EXPECT_EQ(read(width), PathText(program / "TsfPage.xfm"));
    EXPECT_EQ(width, 444);
}

TEST_F(SkinFormTest, AClassWithoutFormFilesIsAMissingResource) {
    // Constructing the object does not read anything; the error comes from AfterConstruction,
    // which is why the try block holds just that call.
    TsfMissing frame(nullptr);
    try {
        frame.AfterConstruction();
        FAIL() << "no error";
    } catch (const EResNotFound& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Resource TsfMissing not found"));
    }
    // CreateSkinned lets the same error through to its caller.
    EXPECT_THROW(CreateSkinned<TsfMissing>(nullptr), EResNotFound);
    // The base class itself reads nothing.
    std::unique_ptr<TSkinFrame> plain(CreateSkinned<TSkinFrame>(nullptr));
    // TSkinFrame has no form file either, but as the base class it is created without an error and
    // stays empty.
    EXPECT_EQ(plain->ComponentCount(), 0);
}

// --- the frame ---

TEST_F(SkinFormTest, AFramePaintsItsSkinPartAndFindsItAgainAfterAReload) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    // Declared after the form and so freed before it, while its owner and parent still exist.
    std::unique_ptr<TsfPage> page(CreateSkinned<TsfPage>(&form));
    page->SetParent(&form);
    EXPECT_EQ(page->Name(), QStringLiteral("fraPage"));
    ASSERT_NE(page->pnlInner, nullptr);
    EXPECT_EQ(page->SkinName(), QStringLiteral("Panel"));
    ASSERT_NE(page->SkinPart(), nullptr);
    // Frame and picture have the same size, so a wrongly placed border would show in the
    // comparison.
    page->SetBounds(0, 0, 21, 17);
    auto picture = Picture(21, 17);
    HDC dc = picture->Canvas()->Handle();
    // The panel lies on the frame and would cover the part that is being compared.
    page->pnlInner->SetVisible(false);
    page->PaintTo(dc, 0, 0);
    EXPECT_EQ(OracleDifference(dc, Oracle("Panel/0_1.png")), "");

    // A reload replaces every part; the frame follows it through its listener.
    TSkinItemPart* before = page->SkinPart();
    // Frees the part that "before" points to. From here on that pointer is compared, but not
    // followed.
    ASSERT_TRUE(SkinEngine()->Reload());
    EXPECT_NE(page->SkinPart(), nullptr);
    EXPECT_NE(page->SkinPart(), before);

    // A name with an item and an id that the skin does not have leaves the frame without a part;
    // the old one must not stay.
    page->SetSkinName(QStringLiteral("NoSuchItem(2)"));
    EXPECT_EQ(page->SkinPart(), nullptr);
    page->SetSkinName(QString());
    // An empty skin name is the state that is not written to a form file.
    EXPECT_FALSE(page->IsSkinNameStored());
}

// --- the form ---

TEST_F(SkinFormTest, AFormUsesTheItemOfItsNameElseItsSkinName) {
    struct TCase {
        // The last two columns are results: the item that was found and what SkinName says
        // afterwards.
        const char* Name;
        const char* SkinName;
        const char* Item;  // nullptr: no item, the platform frame
        const char* SkinNameAfter;
        TColor Color = TColor(0x00F8F5F3);  // state 0's colour of the item's frame part
    };
    // An item named like the form wins, even over a given skin name, as MainForm shows. Without
    // one the given name counts, and only when that is empty does SkinForm step in: a wrong name
    // such as NoSuchItem ends without an item and is kept as it was.
    const TCase cases[]{
        {"EditorForm", "", "EditorForm", "EditorForm"},
        {"frmPlain", "", "SkinForm", "SkinForm"},
        {"frmPlain", "BaseForm", "BaseForm", "BaseForm"},
        {"MainForm", "BaseForm", "MainForm", "MainForm", TColor(0x00342A24)},  // the dark window
        {"frmPlain", "NoSuchItem", nullptr, "NoSuchItem"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Name) + " " + test.SkinName);
        auto form =
            MakeForm(QString::fromLatin1(test.Name), 100, 80, QString::fromLatin1(test.SkinName));
        // Loaded means that the search has been made; it is true for the form that found no item
        // as well.
        EXPECT_TRUE(form->SkinLoaded());
        EXPECT_EQ(form->SkinName(), QString::fromLatin1(test.SkinNameAfter));
        if (!test.Item) {
            EXPECT_EQ(form->SkinItem(), nullptr);
            EXPECT_FALSE(form->SkinActive());
            EXPECT_EQ(form->Color(), clBtnFace);
            continue;
        }
        ASSERT_NE(form->SkinItem(), nullptr);
        EXPECT_EQ(form->SkinItem()->Name, QString::fromLatin1(test.Item));
        EXPECT_TRUE(form->SkinActive());
        EXPECT_EQ(form->Color(), test.Color);
    }
}

// The part's margins are 5, 25, 5 and 5. They set the frame sizes and also how far the client area
// moves in.
TEST_F(SkinFormTest, TheFramePartsMarginsGiveTheFrameSizesAndTheClientInset) {
    auto form = MakeForm(QStringLiteral("frmPlain"), 200, 150);
    // The part gives one top margin of 25 for frame and caption together. The system's share of it
    // is taken as the top, and the caption gets the rest, so the two add up to 25 on any system.
    const int systemTop = form->SystemMetrics().Top();
    const TNCMetrics& nc = *form->NCMetrics();
    EXPECT_EQ(nc.Left(), 5);
    EXPECT_EQ(nc.Top(), systemTop);
    EXPECT_EQ(nc.Right(), 5);
    EXPECT_EQ(nc.Bottom(), 5);
    EXPECT_EQ(nc.CaptionHeight(), 25 - systemTop);
    ASSERT_TRUE(form->DrawsFrame());
    // This rectangle holds four distances from the window's edges, not corners. The client loses 5
    // + 5 in width and 25 + 5 in height, so 200 x 150 leaves 190 x 120.
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{5, 25, 5, 5}));
    EXPECT_EQ(form->ClientWidth(), form->Width() - 10);
    EXPECT_EQ(form->ClientHeight(), form->Height() - 30);
    // The caption buttons stand where their parts put them: Close 30 x 22, 1 pixel from the
    // right and the top.
    EXPECT_EQ(Text(form->CloseButton()->Bounds()),
              Text(TRect{form->Width() - 31, 1, form->Width() - 1, 23}));
    EXPECT_TRUE(form->CloseButton()->Visible());

    // Switching the skin off removes the inset at once, and switching it on again brings the frame
    // back without a new load.
    form->SetSkinEnabled(false);
    EXPECT_FALSE(form->DrawsFrame());
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{0, 0, 0, 0}));
    form->SetSkinEnabled(true);
    EXPECT_TRUE(form->DrawsFrame());
}

// Paints the frame over a window of 53 x 49 and compares it with one picture for each active flag,
// leaving out what is drawn on top of it.
TEST_F(SkinFormTest, TheFrameIsTheFramePartsStateOfTheActiveFlagOverTheWholeWindow) {
    for (const bool buttons : {false, true}) {
        SCOPED_TRACE(buttons ? "with caption buttons" : "without caption buttons");
        auto form = MakeForm(QStringLiteral("frmPlain"), 53, 49);
        form->SetCaption(QStringLiteral("Skinned"));
        if (!buttons) form->SetBorderIcons(TBorderIcons());
        std::vector<TRect> skip;
        for (TCaptionButton* button : {form->SysMenuIcon(), form->MinButton(), form->MaxButton(),
                                       form->RestoreButton(), form->CloseButton()}) {
            // Buttons that are not visible are not skipped, so a button drawn by mistake is found
            // as a difference.
            if (buttons && button->Visible()) skip.push_back(button->Bounds());
        }
        // The caption text rectangle: part 1's position less the buttons' room.
        TRect caption = form->SkinItem()->GetPart(1)->Position.CalcRect(TRect{0, 0, 53, 49});
        // The 50 pixels are the room of the buttons. In a window this narrow the subtraction
        // passes the left edge, and std::max then leaves an empty rectangle, which skips nothing.
        caption.right = std::max(caption.left, caption.right - 50);
        skip.push_back(caption);
        for (const auto& [active, oracle] :
             {std::pair{false, "SkinForm/0_1.png"}, std::pair{true, "SkinForm/0_3.png"}}) {
            form->Perform(WM_NCACTIVATE, active ? 1 : 0, 0);
            // A new picture for each state, so that pixels of the other state cannot remain in it.
            auto picture = Picture(53, 49);
            HDC dc = picture->Canvas()->Handle();
            form->DrawNCArea(dc, TRect{0, 0, 53, 49}, false, false,
                             TNCPaintProc(form.get(), &TSkinForm::PaintNC));
            EXPECT_EQ(OracleDifference(dc, Oracle(oracle), skip), "") << oracle;
            // Compared again without the skipped rectangles: the pictures must differ now, or the
            // skipping would hide that the buttons were not drawn.
            if (buttons) {
                // The Close button is drawn over the frame.
                EXPECT_NE(OracleDifference(dc, Oracle(oracle)), "");
            }
        }
    }
}

// Where two pictures of the same size differ: the bounding rectangle, empty when they agree.
TRect DifferenceBox(HDC first, HDC second, int width, int height) {
    // Starts inside out, with left at the width and right at 0, so the first differing pixel sets
    // all four edges. A single difference at (4, 2) gives 4,2,5,3. As right is at least 1 after a
    // hit, 0 means there was none.
    TRect box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (GetPixel(first, x, y) == GetPixel(second, x, y)) continue;
            box = TRect{std::min<int>(box.left, x), std::min<int>(box.top, y),
                        std::max<int>(box.right, x + 1), std::max<int>(box.bottom, y + 1)};
        }
    }
    return box.right == 0 ? TRect{0, 0, 0, 0} : box;
}

// The same window is painted with and without a caption. Whatever differs between the two pictures
// is the text itself.
TEST_F(SkinFormTest, TheCaptionIsDrawnInsideItsPartsRectangleLessTheButtonsRoom) {
    auto form = MakeForm(QStringLiteral("frmPlain"), 300, 100);
    // Only the caption changes from call to call; size, state and black ground stay the same,
    // which the comparison needs.
    const auto paint = [&form](const QString& caption) {
        form->SetCaption(caption);
        auto picture = Picture(300, 100);
        form->DrawNCArea(picture->Canvas()->Handle(), TRect{0, 0, 300, 100}, false, false,
                         TNCPaintProc(form.get(), &TSkinForm::PaintNC));
        return picture;
    };
    form->Perform(WM_NCACTIVATE, 1, 0);
    auto empty = paint(QString());
    auto titled = paint(QStringLiteral("Hello"));
    const TRect box =
        DifferenceBox(empty->Canvas()->Handle(), titled->Canvas()->Handle(), 300, 100);
    // Part 1: 28 from the left, 96 from the right, from y 1, 23 high; the buttons take 50 more.
    const TRect text{28, 1, 300 - 96 - 50, 24};
    EXPECT_GT(box.right, box.left);
    // Left aligned with a little play: the first ink lies at 28 to 31, since a letter may start
    // slightly after its origin.
    EXPECT_GE(box.left, text.left);
    EXPECT_LT(box.left, text.left + 4);  // aligned left
    EXPECT_LE(box.right, text.right);
    EXPECT_GE(box.top, text.top);
    EXPECT_LE(box.bottom, text.bottom);
    // In the state's font (the shipped skin's caption is bold): the ink is as wide as the text
    // measured in that font.
    TFont captionFont;
    // Starts from the form's font and lets the state's font change it, so attributes the skin
    // leaves open come from the form.
    captionFont.Assign(form->Font());
    form->SkinItem()->GetPart(1)->GetState(1)->Font.ApplyTo(captionFont);
    // The bitmap is there only for its canvas, which measures text; its size does not matter.
    auto measure = Picture(1, 1);
    measure->Canvas()->Font().Assign(&captionFont);
    EXPECT_TRUE(captionFont.Style().Contains(fsBold));
    // The measured width includes the small gaps before the first and after the last letter, which
    // the ink does not have, hence the tolerance of 2.
    EXPECT_NEAR(box.right - box.left, measure->Canvas()->TextWidth(QStringLiteral("Hello")), 2);
    // Without a border the caption is not drawn.
    form->SetBorderStyle(bsNone);
    auto borderless = paint(QStringLiteral("Hello"));
    form->SetCaption(QString());
    auto borderlessEmpty = paint(QString());
    // Both pictures are borderless here. If a caption were still drawn, "Hello" would differ from
    // the empty one.
    EXPECT_EQ(Text(DifferenceBox(borderless->Canvas()->Handle(),
                                 borderlessEmpty->Canvas()->Handle(), 300, 100)),
              Text(TRect{0, 0, 0, 0}));
}

// Gives the form a plain red icon and looks for red in the place of the icon part.
TEST_F(SkinFormTest, AnIconPartWithoutStatesShowsTheFormsIcon) {
    std::vector<std::uint32_t> red(16 * 16, 0x00FF0000u);
    // A mask of one bit per pixel takes 2 bytes for a row of 16, times 16 rows. Zero bits in the
    // mask of an icon mean that the colour is shown.
    std::vector<std::uint8_t> opaque(16 * 2, 0);
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, red.data());
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque.data());
    ICONINFO info{TRUE, 0, 0, mask, colour};
    TIcon icon;
    // CreateIconIndirect copies both bitmaps, so they can be deleted right after it.
    icon.SetHandle(CreateIconIndirect(&info));
    DeleteObject(colour);
    DeleteObject(mask);
    // Made step by step instead of with MakeForm, so that the icon is already set when
    // AfterConstruction loads the skin.
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    form->SetIcon(&icon);
    form->SetName(QStringLiteral("frmPlain"));
    form->AfterConstruction();
    form->Show();
    form->SetBounds(0, 0, 200, 100);
    const TRect bounds = form->SysMenuIcon()->Bounds();
    EXPECT_EQ(Text(bounds), Text(TRect{6, 5, 22, 21}));  // part 2's position
    auto picture = Picture(200, 100);
    HDC dc = picture->Canvas()->Handle();
    form->DrawNCArea(dc, TRect{0, 0, 200, 100}, false, false,
                     TNCPaintProc(form.get(), &TSkinForm::PaintNC));
    // Two points one pixel inside opposite corners of the 16 x 16 rectangle are red; x = 23 is
    // just right of it and is not, so the icon is neither shifted nor stretched.
    EXPECT_EQ(GetPixel(dc, 7, 6), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 20, 19), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, 23, 19), RGB(255, 0, 0));
}

// Goes from a skinned frame to none and back by changing the skin name alone, with the client size
// as the fixed point.
TEST_F(SkinFormTest, AMissingSkinNameLeavesThePlatformFrameUntilAnItemIsNamed) {
    auto form = MakeForm(QStringLiteral("frmPlain"), 200, 150);
    ASSERT_TRUE(form->DrawsFrame());
    EXPECT_EQ(form->Color(), TColor(0x00F8F5F3));
    // Everything the skin had set is taken back: item, inset, colour and caption height return to
    // what a form without a skin has.
    form->SetSkinName(QStringLiteral("NoSuchItem"));
    EXPECT_FALSE(form->SkinActive());
    EXPECT_FALSE(form->DrawsFrame());
    EXPECT_EQ(form->SkinItem(), nullptr);
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{0, 0, 0, 0}));
    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->NCMetrics()->CaptionHeight(), TNCMetrics::kDefaultCaptionHeight);
    EXPECT_EQ(form->ClientWidth(), 190);  // the client size is kept
    EXPECT_EQ(form->ClientHeight(), 120);
    form->SetSkinName(QStringLiteral("BaseForm"));
    // The frame of 5, 25, 5, 5 is back, and it is added around the client area instead of being
    // cut out of it.
    EXPECT_EQ(form->ClientWidth(), 190);
    EXPECT_EQ(form->ClientHeight(), 120);
    EXPECT_TRUE(form->DrawsFrame());
    ASSERT_NE(form->SkinItem(), nullptr);
    EXPECT_EQ(form->SkinItem()->Name, QStringLiteral("BaseForm"));
    EXPECT_EQ(Text(form->NonClientInset()), Text(TRect{5, 25, 5, 5}));
}

// Works on the form's own shape object: each setter has to reach the window without a further
// call, which its mask shows.
TEST_F(SkinFormTest, EachShapeGivesTheWindowItsRegionAtOnce) {
    auto form = MakeForm(QStringLiteral("frmPlain"), 120, 90);
    EXPECT_FALSE(form->RegionSet());  // the skin's frame part has no shape
    TSkinFormShape& shape = *form->FormShape();
    shape.SetShapeType(fstRect);
    EXPECT_TRUE(form->RegionSet());
    // One more than 120 x 90 each way, as CreateRegion gives it.
    EXPECT_EQ(form->mask().boundingRect(), QRect(0, 0, 121, 91));
    // The corner values have no effect on a plain rectangle and are picked up when the type
    // becomes rounded.
    shape.SetValue1(10);
    shape.SetValue2(10);
    shape.SetShapeType(fstRoundRect);
    EXPECT_FALSE(form->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(form->mask().contains(QPoint(5, 0)));
    shape.SetValue1(60);  // a wider corner takes effect at once
    // The corner is now 60 wide and 10 high. Its curve reaches the top edge at x = 30, so (5, 0),
    // inside a moment ago, is cut off.
    EXPECT_FALSE(form->mask().contains(QPoint(5, 0)));
    shape.SetShapeType(fstEllipse);
    EXPECT_FALSE(form->mask().contains(QPoint(10, 5)));
    EXPECT_TRUE(form->mask().contains(QPoint(60, 45)));
    shape.SetShapeType(fstAuto);
    // The automatic shape is the outline of the frame part's state at the window's size; the same
    // region is built here and compared by its bounding box.
    HRGN expected = form->FramePart()->GetState(0)->CreateRegion(120, 90);
    ASSERT_NE(expected, nullptr);
    RECT box{};
    GetRgnBox(expected, &box);
    EXPECT_EQ(form->mask().boundingRect(),
              QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
    DeleteObject(expected);
    shape.SetShapeType(fstNormal);
    EXPECT_FALSE(form->RegionSet());
    // Qt treats an empty mask as no mask, so the window is whole again.
    EXPECT_TRUE(form->mask().isEmpty());
}

// An item of its own: a rounded shape, a padding band and a part that places a named control.
const char* const kShapedItem = R"(<Skin>
  <Item name="frmShaped">
    <Part id="0" FillMode="stretch" KeepingSize="Window">
      <Graphic Name="SkinForm.png"/>
      <Margins Left="6" Top="30" Right="7" Bottom="8"/>
      <Padding Left="4" Top="3" Right="2" Bottom="1"/>
      <Shape type="RoundRect" width="12" height="14"/>
      <State Left="0" Top="0" Width="40" Height="40">
        <Margins Left="5" Top="25" Right="5" Bottom="5"/>
      </State>
    </Part>
    <Part id="7" Name="pnlNamed">
      <Position RelPos="0" X="11" Y="12" Width="33" Height="22"/>
    </Part>
    <Part id="8" Name="pnlHidden" Visible="False"/>
  </Item>
  <Item name="frmInherited" InheritFrom="BaseForm">
    <Part/>
  </Item>
</Skin>)";

// The numbers below can be traced to the item above: its frame part gives shape, bands and frame
// sizes, the other two place and hide controls by name.
TEST_F(SkinFormTest, TheFramePartGivesShapeExtendedFrameKeepingSizeAndPlacesNamedControls) {
    // The items are added from memory under a source name of their own, beside those of the
    // preloaded files.
    ASSERT_TRUE(SkinEngine()->LoadSkinDocument(XMLDocumentFromUTF8(QByteArray(kShapedItem)).Get(),
                                               QStringLiteral("SkinFormTestItems")));
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    form->SetName(QStringLiteral("frmShaped"));
    // The panels must exist before AfterConstruction, as the skin finds them by name when it
    // loads. The form owns them and frees them.
    auto* named = new TPanel(form.get());
    named->SetName(QStringLiteral("pnlNamed"));
    named->SetParent(form.get());
    auto* hidden = new TPanel(form.get());
    hidden->SetName(QStringLiteral("pnlHidden"));
    hidden->SetParent(form.get());
    form->AfterConstruction();
    EXPECT_EQ(form->SkinName(), QStringLiteral("frmShaped"));
    EXPECT_EQ(form->FormShape()->ShapeType(), fstRoundRect);
    // Width and height of the Shape element become the two values of the form's shape.
    EXPECT_EQ(form->FormShape()->Value1(), 12);
    EXPECT_EQ(form->FormShape()->Value2(), 14);
    EXPECT_EQ(form->KeepingSize(), kstWindow);
    const TExtendFrame& band = *form->ExtendFrame();
    EXPECT_EQ(Text(TRect{band.Left(), band.Top(), band.Right(), band.Bottom()}),
              Text(TRect{4, 3, 2, 1}));
    // The part's own margins of 6 and 30 count here, not the 5 and 25 of its state.
    EXPECT_EQ(form->NCMetrics()->Left(), 6);
    EXPECT_EQ(form->NCMetrics()->CaptionHeight(), 30 - form->SystemMetrics().Top());
    // Position gives a corner and a size: 11 + 33 = 44 and 12 + 22 = 34.
    EXPECT_EQ(Text(named->BoundsRect()), Text(TRect{11, 12, 44, 34}));
    EXPECT_FALSE(hidden->Visible());
    EXPECT_TRUE(named->Visible());
    form->Show();
    form->SetBounds(0, 0, 100, 80);
    EXPECT_TRUE(form->RegionSet());
    // The rounded shape of the skin cuts the corner, so the region was applied to the window and
    // not just stored.
    EXPECT_FALSE(form->mask().contains(QPoint(0, 0)));

    // An item that inherits takes its parent's parts where its own are empty.
    auto inherited = MakeForm(QStringLiteral("frmInherited"), 100, 80);
    EXPECT_EQ(inherited->SkinName(), QStringLiteral("frmInherited"));
    EXPECT_TRUE(inherited->SkinActive());
    // The item itself has one empty part; these margins can only come from BaseForm.
    EXPECT_EQ(Text(inherited->NonClientInset()), Text(TRect{5, 25, 5, 5}));
}

TEST_F(SkinFormTest, TheExtendedFrameDecidesWhatTheSkinPaintsOfTheClientArea) {
    // The first three fields are set on the form, the others are expected. A border of 5, 25, 5, 5
    // turns the 53 x 49 window into a client of 43 x 19.
    struct TCase {
        bool FullSkinFlag;
        TFormBorderStyle Border;
        TRect Extend;
        bool FullSkin;
        bool PaintsClient;
        TRect Inner;  // client coordinates; the client is 43 x 19
    };
    // Bands of 3, 2, 4 and 5 leave 3,2 to 43 - 4 = 39 and 19 - 5 = 14. In the last case 30 + 20 is
    // more than 43: nothing is left over, yet FullSkin stays false, because the bands only cover
    // the area by their size and no -1 was given.
    const TCase cases[]{
        {false, bsSizeable, {0, 0, 0, 0}, false, false, {0, 0, 43, 19}},
        {false, bsSizeable, {3, 2, 4, 5}, false, true, {3, 2, 39, 14}},
        {false, bsSizeable, {-1, 0, 0, 0}, true, true, {0, 0, 0, 0}},
        {true, bsSizeable, {0, 0, 0, 0}, true, true, {0, 0, 0, 0}},
        {false, bsSizeable, {30, 0, 20, 0}, false, true, {0, 0, 0, 0}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(Text(test.Extend));
        auto form = MakeForm(QStringLiteral("frmPlain"), 53, 49);
        form->SetBorderIcons(TBorderIcons());
        form->SetFullSkin(test.FullSkinFlag);
        form->ExtendFrame()->SetBounds(test.Extend.left, test.Extend.top, test.Extend.right,
                                       test.Extend.bottom);
        EXPECT_EQ(form->FullSkin(), test.FullSkin);
        EXPECT_EQ(form->SkinPaintsClient(), test.PaintsClient);
        EXPECT_EQ(Text(form->InnerRect(false)), Text(test.Inner));
        // A right edge of 0 stands for the empty rectangle in this table.
        const bool empty = test.Inner.right == 0;
        // With true the rectangle comes in window coordinates, moved by the border's 5 and 25. The
        // empty one stays at zero and is not moved.
        EXPECT_EQ(Text(form->InnerRect(true)),
                  Text(empty ? test.Inner
                             : TRect{test.Inner.left + 5, test.Inner.top + 25, test.Inner.right + 5,
                                     test.Inner.bottom + 25}));

        // The frame image shows through the bands the skin paints; the rest is the form's colour.
        form->SetColor(clRed);
        // Red marks what the skin leaves to the form; it is looked for in two opposite corners of
        // the inner rectangle.
        auto picture = Printed(*form);
        HDC dc = picture->Canvas()->Handle();
        std::vector<TRect> inner;
        if (!empty) {
            inner.push_back(TRect{test.Inner.left + 5, test.Inner.top + 25, test.Inner.right + 5,
                                  test.Inner.bottom + 25});
            EXPECT_EQ(GetPixel(dc, inner[0].left, inner[0].top), RGB(255, 0, 0));
            EXPECT_EQ(GetPixel(dc, inner[0].right - 1, inner[0].bottom - 1), RGB(255, 0, 0));
        }
        // Outside the inner rectangle each pixel has to match the frame picture, the client bands
        // included. With an empty one nothing is skipped and the entire window is compared.
        EXPECT_EQ(OracleDifference(dc, Oracle("SkinForm/0_1.png"), inner), "");
    }
    // The client bands follow the frame's active state too.
    auto active = MakeForm(QStringLiteral("frmPlain"), 53, 49);
    active->SetBorderIcons(TBorderIcons());
    // -1 gives the skin the whole client area, so the picture can be compared without leaving
    // anything out.
    active->ExtendFrame()->SetBounds(-1, 0, 0, 0);
    auto picture = Printed(*active, true);
    EXPECT_EQ(OracleDifference(picture->Canvas()->Handle(), Oracle("SkinForm/0_3.png")), "");

    auto borderless = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    // Set before AfterConstruction, so the skin is loaded for a form that has no border from the
    // start.
    borderless->SetBorderStyle(bsNone);
    borderless->SetBorderIcons(TBorderIcons());
    borderless->AfterConstruction();
    borderless->Show();
    borderless->SetBounds(0, 0, 53, 49);
    // Neither the flag nor a band of -1 was set: having no border is enough for a full skin.
    EXPECT_TRUE(borderless->FullSkin());
    EXPECT_TRUE(borderless->SkinPaintsClient());
    // Without a border the whole window is client area, all of it painted by the skin.
    EXPECT_EQ(Text(borderless->NonClientInset()), Text(TRect{0, 0, 0, 0}));
    auto whole = Printed(*borderless);
    EXPECT_EQ(OracleDifference(whole->Canvas()->Handle(), Oracle("SkinForm/0_1.png")), "");
}

// Parent red, frame blue: the colour of one pixel tells whose background was painted.
TEST_F(SkinFormTest, AFrameOnItsParentsBackgroundPaintsTheParentUnderItsPart) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 80);
    form.SetColor(clRed);
    auto* frame = new TSkinFrame(&form);
    frame->SetParent(&form);
    frame->SetBounds(10, 10, 40, 30);
    frame->SetColor(clBlue);
    auto picture = Picture(40, 30);
    HDC dc = picture->Canvas()->Handle();
    frame->PaintTo(dc, 0, 0);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 255));  // no part: the frame's own colour
    // The frame has no skin part, so with the flag set nothing covers the parent's red and the
    // frame's own blue is not used.
    frame->SetParentBackground(true);
    frame->PaintTo(dc, 0, 0);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));  // the parent's
}

// --- form files ---

struct TCreateCounter {
    // Counts how often OnCreate runs; the method has the signature of a TNotifyEvent.
    int Count = 0;
    void Created(TObject*) { ++Count; }
};

// The form file stores a client size. The skin's frame comes later and has to be added around it.
TEST_F(SkinFormTest, AClientSizeFromTheFormFileIsKeptOnceTheSkinGivesItsFrame) {
    std::unique_ptr<TsfDialog> dialog(CreateSkinned<TsfDialog>(nullptr));
    EXPECT_EQ(dialog->Name(), QStringLiteral("frmDialog"));
    ASSERT_NE(dialog->pnlBody, nullptr);
    dialog->Show();
    ASSERT_TRUE(dialog->DrawsFrame());
    EXPECT_EQ(dialog->ClientWidth(), 300);
    EXPECT_EQ(dialog->ClientHeight(), 200);
    // 300 + 5 + 5 and 200 + 25 + 5.
    EXPECT_EQ(dialog->Width(), 310);
    EXPECT_EQ(dialog->Height(), 230);
    EXPECT_EQ(Text(dialog->pnlBody->BoundsRect()), Text(TRect{10, 20, 110, 60}));
    // The published properties a form file sets.
    EXPECT_EQ(dialog->CloseButton()->Hint(), QStringLiteral("Shut"));
    EXPECT_EQ(dialog->MaxButton()->SkinName(), QStringLiteral("SkinForm(7)"));
    EXPECT_EQ(dialog->ExtendFrame()->Left(), 3);
    EXPECT_EQ(dialog->AnimateTime(), 150);
    EXPECT_EQ(dialog->DockPos(), dpTop);
    ASSERT_NE(dialog->SkinItem(), nullptr);
    EXPECT_EQ(dialog->SkinItem()->Name, QStringLiteral("BaseFormEx"));
}

// Once the density is taken into account, this form ends up with the same panel and client size as
// the dialog in the test before.
TEST_F(SkinFormTest, AFormFileOfAnotherDensityIsScaledToTheScreens) {
    TCreateCounter created;
    auto scaled = std::make_unique<TsfScaled>(nullptr);
    // Set before AfterConstruction, which fires the event; CreateSkinned would have run it
    // already, and the event would be missed.
    scaled->OnCreate = TNotifyEvent(&created, &TCreateCounter::Created);
    scaled->AfterConstruction();
    scaled->AfterConstruction();  // a second call changes nothing
    EXPECT_EQ(created.Count, 1);  // the old creation order ran it once
    // After scaling, the form reports the density of the screen and no longer that of its file.
    EXPECT_EQ(scaled->PixelsPerInch(), 96);
    EXPECT_EQ(scaled->Font()->Height(), -11);
    ASSERT_NE(scaled->pnlBody, nullptr);
    EXPECT_EQ(Text(scaled->pnlBody->BoundsRect()), Text(TRect{10, 20, 110, 60}));
    scaled->Show();
    EXPECT_EQ(scaled->ClientWidth(), 300);
    EXPECT_EQ(scaled->ClientHeight(), 200);

    // A density outside 24-480 counts as none stored.
    std::unique_ptr<TsfOddDensity> odd(CreateSkinned<TsfOddDensity>(nullptr));
    EXPECT_EQ(odd->PixelsPerInch(), 96);
    ASSERT_NE(odd->pnlBody, nullptr);
    // The stored numbers are used as they are, without scaling.
    EXPECT_EQ(Text(odd->pnlBody->BoundsRect()), Text(TRect{10, 20, 110, 60}));
    odd->Show();
    EXPECT_EQ(odd->ClientWidth(), 300);
    EXPECT_EQ(odd->ClientHeight(), 200);
}

// --- skin reloads ---

struct TLoadCounter {
    // Counts how often a form has loaded its skin.
    int Count = 0;
    void Loaded(TObject*) { ++Count; }
};

// One reload has to reach the form, its caption buttons and the controls on it, and must leave the
// client size alone.
TEST_F(SkinFormTest, AReloadSendsSkinChangesDownTheFormAndLoadsTheSkinAgain) {
    auto form = std::make_unique<TSkinForm>(nullptr, TSkinForm::TCreateNew{});
    TLoadCounter loads;
    // Attached before AfterConstruction, so that the first load is counted as well.
    form->OnLoadSkin = TNotifyEvent(&loads, &TLoadCounter::Loaded);
    form->SetName(QStringLiteral("frmPlain"));
    form->AfterConstruction();
    // A child that counts the skin changes it hears; it stands for a control that has no part in
    // the form's frame.
    auto* probe = new TsfProbe(form.get());
    probe->SetParent(form.get());
    form->Show();
    form->SetBounds(0, 0, 200, 150);
    // Taken before the reload, which removes and restores the frame and could alter the size on
    // the way.
    const int clientWidth = form->ClientWidth();
    const int clientHeight = form->ClientHeight();
    EXPECT_EQ(loads.Count, 1);
    // A caption button with a part of its own finds it again in the reloaded skin (the old one
    // is freed by then).
    form->CloseButton()->SetSkinName(QStringLiteral("SkinForm(6)"));
    // This pointer and the item below serve for comparison only: after the reload what they point
    // to is gone.
    const TSkinItemPart* closeBefore = form->CloseButton()->Part();
    ASSERT_NE(closeBefore, nullptr);
    const TSkinItem* before = form->SkinItem();
    ASSERT_TRUE(SkinEngine()->Reload());
    // One load at creation and one for the reload; a third would mean that the form reacted twice
    // to the same change.
    EXPECT_EQ(loads.Count, 2);
    EXPECT_NE(form->CloseButton()->Part(), nullptr);
    EXPECT_NE(form->CloseButton()->Part(), closeBefore);
    EXPECT_GE(probe->SkinChanges, 1);
    ASSERT_NE(form->SkinItem(), nullptr);
    EXPECT_NE(form->SkinItem(), before);
    EXPECT_TRUE(form->DrawsFrame());
    EXPECT_EQ(form->ClientWidth(), clientWidth);
    EXPECT_EQ(form->ClientHeight(), clientHeight);
}

// --- freeing ---

// A form freed by its own release message: its skin hooks the form's message method, so the
// form must still be there when that hook gets the message back.
struct TFreeOnClose {
    // A QPointer becomes null when the form is destroyed, which is how the test learns that it was
    // freed.
    QPointer<TSkinForm> Form;
    // caFree asks for the form to be freed after closing, not merely hidden.
    void Closing(TObject*, TCloseAction& action) { action = caFree; }
    // Closes the form from inside the click of a button that it owns, so the form cannot be
    // deleted before the click has returned.
    void Clicked(TObject*) { Form->Close(); }
};

// Three ways to the same end: by a control on the form, by the caption's close button and by the
// release message itself.
TEST_F(SkinFormTest, AFormClosedWithCaFreeIsFreedAfterItsSkinsHookIsDone) {
    const struct {
        const char* What;
        std::function<void(TSkinForm&, TButton&)> Close;
    } cases[] = {
        {"a button's click",
         [](TSkinForm&, TButton& button) { QTest::mouseClick(&button, Qt::LeftButton); }},
        {"the close box",
         [](TSkinForm& form, TButton&) {
             // The middle of the button: for a form 200 wide, x is (169 + 199) / 2 = 184 and y is
             // (1 + 23) / 2 = 12.
             const TRect box = form.CloseButton()->Bounds();
             const QPoint at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
             QTest::mousePress(&form, Qt::LeftButton, {}, at);
             QTest::mouseRelease(&form, Qt::LeftButton, {}, at);
         }},
        {"a release message sent straight to it",
         [](TSkinForm& form, TButton&) { form.Perform(CM_RELEASE, 0, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFreeOnClose handlers;
        // Ownership is given up with release(), because the form frees itself; a unique_ptr would
        // delete it a second time.
        handlers.Form = MakeForm(QStringLiteral("frmPlain"), 200, 150).release();
        ASSERT_TRUE(handlers.Form->DrawsFrame());
        handlers.Form->OnClose = TCloseEvent(&handlers, &TFreeOnClose::Closing);
        auto* button = new TButton(handlers.Form);
        button->SetParent(handlers.Form);
        button->SetBounds(10, 10, 80, 25);
        button->OnClick = TNotifyEvent(&handlers, &TFreeOnClose::Clicked);
        // The form and the button may be gone after this call, so from here on only the QPointer
        // is used.
        c.Close(*handlers.Form, *button);
        // Runs the messages that are still waiting, among them the release that a close has left
        // behind.
        Application->ProcessMessages();
        EXPECT_TRUE(handlers.Form.isNull());
        // Does nothing when the form is gone as expected; otherwise it frees the form, so that it
        // does not live on into the next case.
        delete handlers.Form.data();
    }
}

}  // namespace
