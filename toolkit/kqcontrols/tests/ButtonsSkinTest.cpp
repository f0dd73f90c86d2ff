// The skinned buttons and a changed skin: a second skin written by the test (plain colour faces,
// a caption shadow, larger marks) reaches them through CM_SKINCHANGED; form files create them by
// class name, set their published properties by name and keep SkinName only when it differs.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ButtonsFixture.h"
#include "kqcontrols/KQButton.h"
#include "kqcontrols/KQCheckBox.h"
#include "kqcontrols/KQRadioButton.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StockClasses.h"

namespace {

using namespace buttonstest;

constexpr QRgb kFaces[] = {qRgb(0, 128, 0), qRgb(0, 160, 0), qRgb(0, 96, 0), qRgb(90, 90, 90),
                           qRgb(0, 200, 0)};
constexpr QRgb kChecked = qRgb(0, 0, 255);
constexpr QRgb kUnchecked = qRgb(255, 255, 0);
constexpr QRgb kUncheckedFrame1 = qRgb(0, 255, 255);
constexpr QRgb kShadow = qRgb(255, 0, 0);

QString FaceStates(bool shadow) {
    QString states;
    for (int state = 0; state < 5; ++state)
        states += QStringLiteral(
                      "<State Left=\"%1\" Top=\"0\" Width=\"4\" Height=\"4\">"
                      "<Font Name=\"Tahoma\" Size=\"8\" Color=\"$00000000\"%2/>"
                      "</State>")
                      .arg(state * 4)
                      .arg(shadow ? QStringLiteral(" ShadowColor=\"$000000FF\"") : QString());
    return states;
}

// A skin folder with plain colour faces for "Button" (its caption shadowed in red) and
// "ButtonPlain" (without shadow), 16 x 16 marks for "CheckBox", the unchecked one animated over
// two frames, and a 6 x 5 blue "Glyph"; no "RadioButton".
void WriteSecondSkin(const QString& folder) {
    QImage faces(20, 4, QImage::Format_RGB32);
    for (int state = 0; state < 5; ++state)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) faces.setPixel(state * 4 + x, y, kFaces[state]);
    ASSERT_TRUE(faces.save(folder + QStringLiteral("/Faces.bmp")));
    QImage marks(48, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x)
            marks.setPixel(x, y, x < 16 ? kChecked : x < 32 ? kUnchecked : kUncheckedFrame1);
    ASSERT_TRUE(marks.save(folder + QStringLiteral("/Marks.bmp")));
    const QString face = QStringLiteral(
        "<Part id=\"0\" Name=\"Face\" FillMode=\"stretch\"><Graphic Name=\"Faces.bmp\"/>%1</Part>");
    const QString mark = QStringLiteral(
        "<Part id=\"%1\" FillMode=\"center\"><Graphic Name=\"Marks.bmp\"/>"
        "<State Left=\"%2\" Top=\"0\" Width=\"16\" Height=\"16\">%3</State></Part>");
    QFile file(folder + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin>"
                              "<Item name=\"Button\">%1</Item>"
                              "<Item name=\"ButtonPlain\">%2</Item>"
                              "<Item name=\"CheckBox\">%3%4</Item>"
                              "<Item name=\"Glyph\"><Part id=\"0\"><Graphic Name=\"Marks.bmp\"/>"
                              "<State Left=\"0\" Top=\"0\" Width=\"6\" Height=\"5\"/></Part>"
                              "</Item></Skin>")
                   .arg(face.arg(FaceStates(true)), face.arg(FaceStates(false)),
                        mark.arg(0).arg(0).arg(QString()),
                        mark.arg(1).arg(16).arg(
                            QStringLiteral("<Animation FrameCount=\"2\" FrameDelay=\"10\"/>")))
                   .toUtf8());
}

TEST_F(ButtonsTest, ChangedSkinReachesTheControlsThroughTheSkinChangeNotice) {
    auto* button = Make<TKQButton>("button", 10, 10);
    button->SetCaption(QStringLiteral("Save"));
    auto* box = Make<TKQCheckBox>("box", 10, 60);
    box->SetCaption(QStringLiteral("Remember"));
    auto* radio = Make<TKQRadioButton>("radio", 10, 100);
    ShowForm();
    ASSERT_TRUE(button->Transparent());
    const int boxWidth = box->Width();
    ASSERT_EQ(box->DrawCheck(TRect{}, true).cx, 13);

    QTemporaryDir folder;
    WriteSecondSkin(folder.path());
    UseSkinFolder(folder.path());
    BroadcastSkinChanged(form);

    // The focused button's face is the plain colour of the new state 4, stretched; the face is
    // opaque.
    button->SetFocus();
    EXPECT_FALSE(button->Transparent());
    const QImage face = SettledShot(*button);
    EXPECT_EQ(face.pixel(2, 2), kFaces[4]);
    EXPECT_EQ(face.pixel(button->Width() - 3, button->Height() - 3), kFaces[4]);
    // The check box draws the larger mark and sizes itself to it.
    const QImage mark = SettledShot(*box);
    EXPECT_EQ(box->LastMarkRect().right - box->LastMarkRect().left, 16);
    EXPECT_EQ(box->Width(), boxWidth + 3);
    // Its unchecked state plays its two frames, one per clock tick.
    const QRgb frame = mark.pixel(8, box->Height() / 2);
    EXPECT_TRUE(frame == kUnchecked || frame == kUncheckedFrame1);
    Tick(1);
    EXPECT_EQ(Shot(*box).pixel(8, box->Height() / 2),
              frame == kUnchecked ? kUncheckedFrame1 : kUnchecked);
    // The skin has no radio button item: the classic mark.
    EXPECT_EQ(radio->SkinItem(), nullptr);

    // A glyph part is drawn at its natural size where the layout puts it (centred, as there is
    // no caption).
    auto* glyphButton = Make<TKQButton>("glyphButton", 100, 10);
    glyphButton->SetCaption(QString());
    glyphButton->SetGlyphSkinName(QStringLiteral("Glyph"));
    ASSERT_NE(glyphButton->GlyphPart(), nullptr);
    const QImage glyph = SettledShot(*glyphButton);
    QRect blue;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            if (glyph.pixel(x, y) == kChecked) blue |= QRect(x, y, 1, 1);
    EXPECT_EQ(blue, QRect((75 - 6) / 2, (25 - 5) / 2, 6, 5));

    // The caption's shadow: drawn in the shadow colour one pixel right and down of the caption.
    const QImage shadowed = SettledShot(*button);
    button->SetSkinName(QStringLiteral("ButtonPlain"));
    const QImage plain = SettledShot(*button);
    button->SetCaption(QString());
    const QImage bare = SettledShot(*button);
    const TTextMarks marks = ShadowMarksOf(shadowed, plain, bare, kShadow);
    EXPECT_GT(marks.changed, 0);
    EXPECT_EQ(marks.outside, 0);
    EXPECT_LE(marks.nearest, 16);
}

TEST_F(ButtonsTest, FormFilesCreateTheControlsAndKeepSkinNamesThatDiffer) {
    RegisterStockClasses();
    RegisterKQButton();
    RegisterKQCheckBox();
    RegisterKQRadioButton();
    struct Case {
        const char* className;
        const char* skinName;
        bool stored;
    };
    const Case cases[] = {
        {"TKQButton", "Button", false},
        {"TKQButton", "Button(3)", true},
        {"TKQButton", "Glass", true},
        {"TKQCheckBox", "CheckBox", false},
        {"TKQCheckBox", "CheckBox(2)", false},
        {"TKQCheckBox", "Glass", true},
        {"TKQRadioButton", "RadioButton", false},
        {"TKQRadioButton", "RadioButton(1)", true},
        {"TKQRadioButton", "Glass", true},
    };
    for (const Case& c : cases) {
        TComponent* made = FindClass(QString::fromLatin1(c.className)).Create(form);
        auto* control = dynamic_cast<TWinControl*>(made);
        ASSERT_NE(control, nullptr) << c.className;
        SetPropertyText(PublishedOf(control), QStringLiteral("SkinName"),
                        QString::fromLatin1(c.skinName));
        EXPECT_EQ(GetPropertyText(PublishedOf(control), QStringLiteral("SkinName")),
                  QString::fromLatin1(c.skinName));
        bool stored = false;
        if (auto* button = dynamic_cast<TKQCustomButton*>(control))
            stored = button->IsSkinNameStored();
        if (auto* check = dynamic_cast<TKQCheckControl*>(control))
            stored = check->IsSkinNameStored();
        EXPECT_EQ(stored, c.stored) << c.className << " " << c.skinName;
        delete control;
    }

    // The published properties by name, as a form file sets them.
    auto* button = dynamic_cast<TKQButton*>(FindClass(QStringLiteral("TKQButton")).Create(form));
    for (const auto& [name, value] : {std::pair{"Layout", "blGlyphTop"},
                                      {"Alignment", "taLeftJustify"},
                                      {"VerticalAlignment", "taAlignBottom"},
                                      {"Margin", "7"},
                                      {"Default", "True"},
                                      {"ModalResult", "2"},
                                      {"ShowFocusRect", "True"},
                                      {"DownOffset", "False"}}) {
        SetPropertyText(PublishedOf(button), QString::fromLatin1(name), QString::fromLatin1(value));
        EXPECT_EQ(GetPropertyText(PublishedOf(button), QString::fromLatin1(name)),
                  QString::fromLatin1(value));
    }
    EXPECT_EQ(button->Layout(), blGlyphTop);
    // Read from a form file, the check box sizes itself once loading ends.
    auto* box = dynamic_cast<TKQCheckBox*>(FindClass(QStringLiteral("TKQCheckBox")).Create(form));
    box->SetParent(form);
    const int emptyWidth = box->Width();
    box->BeginLoading();
    SetPropertyText(PublishedOf(box), QStringLiteral("Caption"), QStringLiteral("Loaded later"));
    EXPECT_EQ(box->Width(), emptyWidth);
    box->Loaded();
    EXPECT_GT(box->Width(), emptyWidth);

    auto* radio =
        dynamic_cast<TKQRadioButton*>(FindClass(QStringLiteral("TKQRadioButton")).Create(form));
    SetPropertyText(PublishedOf(radio), QStringLiteral("GroupIndex"), QStringLiteral("2"));
    SetPropertyText(PublishedOf(radio), QStringLiteral("Layout"), QStringLiteral("tlBottom"));
    EXPECT_EQ(radio->GroupIndex(), 2);
    EXPECT_EQ(radio->Layout(), tlBottom);
}

}  // namespace
