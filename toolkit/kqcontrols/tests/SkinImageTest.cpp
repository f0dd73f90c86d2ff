// The skin image: each fill mode on the default skin against its oracles or on a skin the test
// writes, the destination rectangle of the stock image's rule, auto-sizing by alignment, a
// missing part, SkinName storing and a skin change.
#include "kqcontrols/KQSkinImage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "LabelsFixture.h"
#include "kqcontrols/KQSkinAnimator.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

namespace {

using labelstest::LabelsTest;
using labelstest::TInk;

// WriteSkin puts its items into Main.xml, whose base name is one of these entries. A written skin
// has no file for the other two, and the tests still expect its items to be found.
const QStringList kPreload = {QStringLiteral("Controls"), QStringLiteral("Main"),
                              QStringLiteral("Output")};

// A 4 x 4 picture of distinct opaque colours: pixel (x, y) is RGB(40 x, 40 y, 200).
QImage TilePicture() {
    QImage picture(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) picture.setPixel(x, y, qRgb(40 * x, 40 * y, 200));
    return picture;
}

// Each test starts and ends on the stock skin folder. The engine behind SkinEngine() outlives the
// single test, so a test that switches to a skin of its own must not leave that skin selected for
// the next one.
class SkinImageTest : public LabelsTest {
protected:
    SkinImageTest() { UseSkin(QStringLiteral(SKIN_FOLDER)); }
    // The body runs before m_skins is destroyed, so the engine has already moved back to the stock
    // folder when the temporary skin files are deleted.
    ~SkinImageTest() override { UseSkin(QStringLiteral(SKIN_FOLDER)); }

    // The list and the folder are set before Reload so that the reload works with the new values.
    // Calling this again in the middle of a test is how a skin change is played through on
    // controls that already exist.
    static void UseSkin(const QString& folder) {
        SkinEngine()->SetPreloadList(kPreload);
        SkinEngine()->SetSkinFolder(folder);
        SkinEngine()->Reload();
    }

    // A skin of one file whose items "Tiled", "Natural" and "Swap" show the tile picture with
    // fill modes tile, none and `swapFill`.
    QString WriteSkin(const QString& name, const QString& swapFill) {
        // Each skin gets a subfolder of its own, so two skins written by one test, such as First
        // and Second, do not overwrite each other's Main.xml.
        const QString folder = m_skins.filePath(name);
        QDir().mkpath(folder);
        // BMP stores the pixels without loss, which lets the tiled test compare exact colours with
        // TilePicture().
        EXPECT_TRUE(TilePicture().save(folder + QStringLiteral("/Tile.bmp"), "BMP"));
        // The file is closed, and its buffer written out, when this local goes out of scope on
        // return. The text is therefore complete on disk before UseSkin reads the folder.
        QFile file(folder + QStringLiteral("/Main.xml"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QString items;
        for (const auto& [item, fill] : {std::pair{QStringLiteral("Tiled"), QStringLiteral("tile")},
                                         {QStringLiteral("Natural"), QStringLiteral("none")},
                                         {QStringLiteral("Swap"), swapFill}}) {
            // The two-argument arg() fills both places in one pass. The state's rectangle covers
            // the whole 4 x 4 picture, so a tile repeats every four pixels.
            items += QStringLiteral(R"(<Item name="%1"><Part id="0" FillMode="%2">)"
                                    R"(<Graphic Name="Tile.bmp"/>)"
                                    R"(<State Left="0" Top="0" Width="4" Height="4"/>)"
                                    R"(</Part></Item>)")
                         .arg(item, fill);
        }
        file.write(QStringLiteral("<Skin>%1</Skin>").arg(items).toUtf8());
        return folder;
    }

    // The bounds are set before the skin name, so the part meets a control that already has its
    // final size. The form is passed as owner as well as parent; a test that needs the image gone
    // earlier deletes it itself.
    TKQSkinImage* NewImage(const QString& skinName, int width, int height) {
        auto* image = new TKQSkinImage(&form);
        image->SetParent(&form);
        image->SetBounds(kLeft, kTop, width, height);
        image->SetSkinName(skinName);
        return image;
    }

    // Whether the painted form shows the oracle picture at (kLeft + x, kTop + y).
    static void ExpectOracleAt(const TInk& ink, const QString& file, int x, int y) {
        const QImage oracle(QStringLiteral(ORACLE_FOLDER "/") + file);
        // This ASSERT leaves only the helper, not the calling test, so a missing oracle is
        // reported and the test goes on with its next step.
        ASSERT_FALSE(oracle.isNull()) << qPrintable(file);
        // Differing pixels are counted and reported once per picture, as a check per pixel would
        // flood the log. Only the oracle's own area is compared; what is painted around it needs a
        // separate check such as Inside.
        int differences = 0;
        for (int row = 0; row < oracle.height(); ++row) {
            for (int column = 0; column < oracle.width(); ++column) {
                const QRgb pixel = oracle.pixel(column, row);
                // QRgb and RGB() pack their channels in a different order, so the pixel is taken
                // apart and packed again before the comparison. Each mismatch adds 1.
                differences += ink.At(kLeft + x + column, kTop + y + row) !=
                               RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
            }
        }
        EXPECT_EQ(differences, 0) << qPrintable(file);
    }

    static constexpr int kLeft = 10;
    static constexpr int kTop = 6;
    QTemporaryDir m_skins;
};

TEST_F(SkinImageTest, StretchedPartsFillTheControlAsTheirOracles) {
    // imgDown: stretched with margins, keyed; the control is transparent and stretches.
    TKQSkinImage* image = NewImage(QStringLiteral("imgDown"), 41, 25);
    ASSERT_NE(image->Part(), nullptr);
    EXPECT_TRUE(image->Stretch());
    EXPECT_TRUE(image->Transparent());
    ExpectOracleAt(Paint(), QStringLiteral("imgDown/0_1.png"), 0, 0);
    // 28 x 16 is also the size that auto-sizing gives this part, so the second oracle covers the
    // natural size and the first one a stretched size.
    image->SetBounds(kLeft, kTop, 28, 16);
    ExpectOracleAt(Paint(), QStringLiteral("imgDown/0_0.png"), 0, 0);
    // An opaque stretched part makes an opaque control.
    image->SetSkinName(QStringLiteral("imgTitle"));
    // The same control was transparent under imgDown, so this shows that the flag follows the part
    // when the name changes and is not fixed at creation.
    EXPECT_FALSE(image->Transparent());
    EXPECT_TRUE(image->ControlStyle() & csOpaque);
    image->SetBounds(kLeft, kTop, 103, 32);
    ExpectOracleAt(Paint(), QStringLiteral("imgTitle/0_1.png"), 0, 0);
}

// Time as the animation test sees it. It sits at namespace level because the tick source is passed
// as a plain function pointer, which cannot carry captured state.
std::uint64_t g_now = 0;

std::uint64_t FakeNow() {
    return g_now;
}

TEST_F(SkinImageTest, AnAnimatedPartPlaysItsFramesOnTheAnimationClock) {
    // The fake source has to be in place before the first paint, since that paint starts the
    // frames and takes its starting time from the clock.
    SetSkinTickSource(&FakeNow);
    g_now = 100000;
    TKQSkinImage* image = NewImage(QStringLiteral("ImgBurnDVD"), 176, 99);
    ExpectOracleAt(Paint(), QStringLiteral("ImgBurnDVD/0_0.png"), 0, 0);
    ASSERT_NE(AnimatorClock(), nullptr);  // the first paint started the frames
    for (const char* frame : {"ImgBurnDVD/0_2.png", "ImgBurnDVD/0_3.png"}) {
        // Time moves by 120 and the clock is ticked by hand, so the frame shown depends only on
        // these steps and not on how fast the machine runs.
        g_now += 120;
        AnimatorClock()->Tick();
        ExpectOracleAt(Paint(), QString::fromLatin1(frame), 0, 0);
    }
    // The image goes before the clock that steps it, and the tick source is reset last, so later
    // tests start without this clock or its fake time.
    delete image;
    FreeAnimatorClock();
    SetSkinTickSource(nullptr);
}

TEST_F(SkinImageTest, ACentredPartKeepsItsSizeInTheMiddleOfTheControl) {
    TKQSkinImage* image = NewImage(QStringLiteral("ImgSign"), 19, 25);
    // Both switches are set against what ImgSign asks for. The detour over imgDown makes the
    // return to ImgSign a real change of name, so the part has to set them again.
    image->SetStretch(true);
    image->SetCenter(false);
    image->SetSkinName(QStringLiteral("imgDown"));
    image->SetSkinName(QStringLiteral("ImgSign"));  // fill mode center: Center on, Stretch off
    EXPECT_TRUE(image->Center());
    EXPECT_FALSE(image->Stretch());
    const TInk ink = Paint();
    ExpectOracleAt(ink, QStringLiteral("ImgSign/0_0.png"), 3,
                   2);  // (19 - 12) div 2, (25 - 20) div 2
    // The picture is 12 x 20, so its right edge is 3 + 12 = 15 and its bottom edge 2 + 20 = 22.
    // Nothing may be painted outside that rectangle.
    EXPECT_TRUE(ink.Inside(TRect{kLeft + 3, kTop + 2, kLeft + 15, kTop + 22}));
}

TEST_F(SkinImageTest, TiledAndNaturalPartsOnAWrittenSkin) {
    UseSkin(WriteSkin(QStringLiteral("Written"), QStringLiteral("stretch")));
    const QImage tile = TilePicture();
    // The pattern starts at the control's corner and wraps every four pixels: control pixel (9, 5)
    // shows tile pixel (1, 1).
    const auto tileAt = [&](int x, int y) {
        const QRgb pixel = tile.pixel(x % 4, y % 4);
        return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    };

    TKQSkinImage* tiled = NewImage(QStringLiteral("Tiled"), 10, 9);
    EXPECT_TRUE(tiled->FillsClient());
    // A tiled part covers the whole client, so the 4 x 4 picture size passed in does not shrink
    // the rectangle.
    EXPECT_EQ(tiled->GetDestRect(4, 4), (TRect{0, 0, 10, 9}));
    TInk ink = Paint();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(ink.At(kLeft + x, kTop + y), tileAt(x, y)) << x << "," << y;
    // The next image takes the same place on the form, so the tiled one must be gone before the
    // ink is measured again.
    delete tiled;

    TKQSkinImage* natural = NewImage(QStringLiteral("Natural"), 11, 9);
    natural->SetStretch(true);
    natural->SetSkinName(QStringLiteral("Swap"));
    natural->SetSkinName(QStringLiteral("Natural"));  // fill mode none: Stretch off
    EXPECT_FALSE(natural->Stretch());
    EXPECT_FALSE(natural->FillsClient());
    ink = Paint();
    // The picture keeps its 4 x 4 size and is centred: (11 - 4) div 2 = 3 and (9 - 4) div 2 = 2.
    EXPECT_EQ(ink.Bounds(), (TRect{kLeft + 3, kTop + 2, kLeft + 7, kTop + 6}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(ink.At(kLeft + 3 + x, kTop + 2 + y), tileAt(x, y));
}

TEST_F(SkinImageTest, AMissingPartDrawsNothing) {
    TKQSkinImage* image = NewImage(QStringLiteral("NoSuchItem"), 30, 20);
    EXPECT_EQ(image->Part(), nullptr);
    EXPECT_TRUE(image->Transparent());
    EXPECT_FALSE(Paint().Any());
    image->SetAutoSize(true);  // nothing to size to
    EXPECT_EQ(image->Width(), 30);
}

struct TDestCase {
    bool stretch;
    bool proportional;
    bool center;
    int width;
    int height;
    TRect expected;  // in a 100 x 50 client
};

TEST_F(SkinImageTest, DestinationRectanglesFollowTheStockImageRule) {
    // Worked rows: 120 x 100 at width 100 would be 83 high, more than 50, so the height becomes 50
    // and the width 50 * 120 / 100 = 60. 45 x 110 takes height 50 and width 20.45, cut to 20, and
    // starts at (100 - 20) / 2 = 40. Proportional alone only shrinks; with Stretch it also
    // enlarges.
    const TDestCase cases[] = {
        {false, false, false, 40, 20, {0, 0, 40, 20}},
        {false, false, true, 40, 20, {30, 15, 70, 35}},
        {true, false, false, 40, 20, {0, 0, 100, 50}},
        {true, true, false, 40, 40, {0, 0, 50, 50}},     // as high as the client
        {true, true, true, 40, 40, {25, 0, 75, 50}},     // and centred
        {false, true, true, 200, 50, {0, 12, 100, 37}},  // too wide: as wide as the client
        {false, true, false, 120, 100, {0, 0, 60, 50}},  // too high after that: as high
        {false, true, false, 30, 20, {0, 0, 30, 20}},    // fits: natural size
        {false, true, true, 45, 110, {40, 0, 60, 50}},   // upright, truncated
        {true, false, true, 0, 20, {0, 0, 100, 50}},     // no picture width: the client
    };
    // The empty skin name gives the image no part that could set the switches, so each row's three
    // flags are the only input besides the size.
    TKQSkinImage* image = NewImage(QString(), 100, 50);
    for (const TDestCase& entry : cases) {
        SCOPED_TRACE(testing::Message()
                     << entry.width << "x" << entry.height << " stretch " << entry.stretch
                     << " proportional " << entry.proportional << " center " << entry.center);
        image->SetStretch(entry.stretch);
        image->SetProportional(entry.proportional);
        image->SetCenter(entry.center);
        EXPECT_EQ(image->GetDestRect(entry.width, entry.height), entry.expected);
    }
}

TEST_F(SkinImageTest, AutoSizeTakesThePictureSizeAlongTheSidesItsAlignmentLeavesFree) {
    TKQSkinImage* image = NewImage(QStringLiteral("imgDown"), 100, 50);
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 28);
    EXPECT_EQ(image->Height(), 16);
    // Auto-sizing is switched off first, so that the 100 x 50 bounds can stand and the second half
    // starts from a size that is not the picture's.
    image->SetAutoSize(false);
    image->SetBounds(kLeft, kTop, 100, 50);
    image->SetAlign(alLeft);
    image->SetAutoSize(true);
    EXPECT_EQ(image->Width(), 28);
    EXPECT_EQ(image->Height(), form.ClientHeight());  // the alignment's
}

TEST_F(SkinImageTest, SkinNameIsStoredWhenGivenAndFollowsASkinChange) {
    TKQSkinImage* image = NewImage(QString(), 20, 20);
    const auto stored = [image] {
        bool answer = false;
        // The direct connection runs the method before invokeMethod returns, so the answer is
        // filled in when it is read. The EXPECT catches a method that cannot be called by that
        // name.
        EXPECT_TRUE(QMetaObject::invokeMethod(image, "IsSkinNameStored", Qt::DirectConnection,
                                              Q_RETURN_ARG(bool, answer)));
        return answer;
    };
    EXPECT_FALSE(stored());
    // The part number in brackets is split off: SkinName gives back the bare item name, and part 0
    // is the one looked up below.
    image->SetSkinName(QStringLiteral("Swap(0)"));
    EXPECT_EQ(image->SkinName(), QStringLiteral("Swap"));
    EXPECT_TRUE(stored());

    UseSkin(WriteSkin(QStringLiteral("First"), QStringLiteral("stretch")));
    ASSERT_NE(image->Part(), nullptr);
    EXPECT_TRUE(image->Stretch());
    // Kept for comparing addresses only. The next UseSkin frees the first skin, after which this
    // pointer must not be followed.
    TSkinItemPart* first = image->Part();
    // The reload tells the image on its plain form too, before the first skin is freed.
    UseSkin(WriteSkin(QStringLiteral("Second"), QStringLiteral("center")));
    EXPECT_NE(image->Part(), first);
    EXPECT_EQ(image->Part(), SkinEngine()->FindPart(QStringLiteral("Swap"), 0));
    EXPECT_FALSE(image->Stretch());
    EXPECT_TRUE(image->Center());
}

}  // namespace
