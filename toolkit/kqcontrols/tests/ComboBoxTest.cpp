// The skinned combo box: its geometry, the two part layouts of a skin item and what each paints,
// the button's hot look and what it repaints, owner drawing on the skinned face, a refused item,
// the window's recreation, read-only typing and the form-file properties.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "ButtonsFixture.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQNCScrollBar.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"
#include "vcl/PropertyIndex.h"

namespace {

using namespace buttonstest;
using stocktest::Edges;
using stocktest::Type;

class ComboBoxTest : public ButtonsTest {};

// Plain colour cells of the test skin, 4 x 4 each, in a row: a part's state N uses the cell of
// its colour.
constexpr QRgb kCells[] = {
    qRgb(200, 0, 0),  qRgb(201, 0, 0), qRgb(202, 0, 0), qRgb(203, 0, 0),  // frame 0-3
    qRgb(0, 200, 0),  qRgb(0, 201, 0), qRgb(0, 202, 0), qRgb(0, 203, 0),  // button 0-3
    qRgb(0, 0, 200),  qRgb(0, 0, 201), qRgb(0, 0, 202), qRgb(0, 0, 203),  // glyph 0-3
    qRgb(90, 90, 90),                                                     // one-state
};
enum Cells { kFrame = 0, kButton = 4, kGlyph = 8, kOne = 12 };
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 5;

// A part of `states` states from the cells starting at `first` (glyph cells are 6 x 5 in the
// second row).
QString PartXml(int id, const char* name, int first, int states) {
    QString xml = QStringLiteral(
                      "<Part id=\"%1\" Name=\"%2\" FillMode=\"stretch\">"
                      "<Graphic Name=\"Cells.bmp\"/>")
                      .arg(id)
                      .arg(QString::fromLatin1(name));
    const bool glyph = first == kGlyph;
    for (int state = 0; state < states; ++state)
        xml += QStringLiteral("<State Left=\"%1\" Top=\"%2\" Width=\"%3\" Height=\"%4\"/>")
                   .arg(glyph ? (state * kGlyphWidth) : (first + state) * 4)
                   .arg(glyph ? 4 : 0)
                   .arg(glyph ? kGlyphWidth : 4)
                   .arg(glyph ? kGlyphHeight : 4);
    return xml + QStringLiteral("</Part>");
}

// Items of both layouts and of the corner cases of the choice.
void WriteComboSkin(const QString& folder) {
    QImage cells(13 * 4, 4 + kGlyphHeight, QImage::Format_RGB32);
    for (int cell = 0; cell < 13; ++cell)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) cells.setPixel(cell * 4 + x, y, kCells[cell]);
    for (int state = 0; state < 4; ++state)
        for (int y = 0; y < kGlyphHeight; ++y)
            for (int x = 0; x < kGlyphWidth; ++x)
                cells.setPixel(state * kGlyphWidth + x, 4 + y, kCells[kGlyph + state]);
    ASSERT_TRUE(cells.save(folder + QStringLiteral("/Cells.bmp")));
    const QString item = QStringLiteral("<Item name=\"%1\">%2%3%4</Item>");
    QString items;
    // Layout A: frame, button, glyph.
    items += item.arg(QStringLiteral("LayoutA"), PartXml(0, "Frame", kFrame, 4),
                      PartXml(1, "Button", kButton, 4), PartXml(2, "Glyph", kGlyph, 4));
    // Layout B by the name "Frame" of the third part.
    items += item.arg(QStringLiteral("LayoutB"), PartXml(0, "button", kButton, 4),
                      PartXml(1, "Glyph", kGlyph, 4), PartXml(2, "Frame", kFrame, 4));
    // Layout B by the third part's few states.
    items += item.arg(QStringLiteral("FewStates"), PartXml(0, "Button", kButton, 3),
                      PartXml(1, "Glyph", kGlyph, 4), PartXml(2, "Face", kOne, 1));
    // A third part with three states and another name: layout A, the third part applied.
    items += item.arg(QStringLiteral("ThirdApplied"), PartXml(0, "Button", kFrame, 4),
                      PartXml(1, "Face", kButton, 4), PartXml(2, "Other", kGlyph, 3));
    // A first part of two states: layout A, the first part applied.
    items += item.arg(QStringLiteral("TwoStates"), PartXml(0, "Button", kFrame, 2),
                      PartXml(1, "Face", kButton, 4), PartXml(2, "Frame", kGlyph, 4));
    // No frame state: the plain frame.
    items +=
        QStringLiteral("<Item name=\"NoFrame\">%1</Item>").arg(PartXml(1, "Button", kButton, 4));
    QFile file(folder + QStringLiteral("/Controls.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Skin>%1</Skin>")
                   .arg(items)
                   .toUtf8());
}

class SkinnedComboTest : public ComboBoxTest {
protected:
    SkinnedComboTest() {
        WriteComboSkin(m_folder.path());
        UseSkinFolder(m_folder.path());
    }
    TKQComboBox* MakeCombo(const char* skin) {
        auto* combo = Make<TKQComboBox>("combo", 10, 10);
        combo->SetSkinName(QString::fromLatin1(skin));
        for (const char* text : {"red", "green", "blue"}) combo->Items()->Add(text);
        return combo;
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(ComboBoxTest, DefaultsAndGeometry) {
    auto* combo = Make<TKQComboBox>("combo", 10, 10);
    EXPECT_EQ(combo->Width(), 145);
    EXPECT_EQ(combo->Height(), 25);
    EXPECT_EQ(combo->ItemHeight(), 16);
    EXPECT_EQ(combo->DropDownCount(), 8);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Style(), csDropDown);
    EXPECT_TRUE(combo->AutoComplete());
    EXPECT_EQ(combo->AutoCompleteDelay(), 500);
    EXPECT_TRUE(combo->NoIntegralHeight());
    EXPECT_FALSE(combo->EnableResizing());
    EXPECT_EQ(combo->BorderStyle(), bsSingle);
    EXPECT_NE(dynamic_cast<TKQComboBoxStrings*>(combo->Items()), nullptr);
    EXPECT_NE(combo->SkinItem(), nullptr) << "the default skin's ComboBox";

    EXPECT_EQ(Edges(combo->GetButtonRect()), Edges(Rect(126, 2, 143, 23)));
    EXPECT_EQ(Edges(combo->GetEditRect()), Edges(Rect(2, 2, 127, 23)));
    ShowForm();
    const QPoint origin = combo->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(Edges(combo->GetButtonRect(true)),
              Edges(Rect(origin.x() + 126, origin.y() + 2, origin.x() + 143, origin.y() + 23)));
    combo->SetBounds(0, 0, 60, 30);
    EXPECT_EQ(Edges(combo->GetButtonRect()), Edges(Rect(41, 2, 58, 28)));

    // The list's height: rows of ItemHeight, at least one and at most DropDownCount.
    struct Case {
        int items;
        int dropDownCount;
        int height;
    };
    for (const Case c : {Case{0, 8, 16 + 30 + 2}, Case{3, 8, 48 + 30 + 2}, Case{12, 8, 128 + 32},
                         Case{12, 2, 32 + 32}}) {
        combo->Items()->Clear();
        for (int i = 0; i < c.items; ++i) combo->Items()->Add(QString::number(i));
        combo->SetDropDownCount(c.dropDownCount);
        EXPECT_EQ(combo->AdjustDropDown(), c.height) << c.items << " " << c.dropDownCount;
    }
}

// Which layout each item takes, which part it applies, and the parts' pixels on the face.
TEST_F(SkinnedComboTest, TheItemsPartsDecideTheLayout) {
    struct Case {
        const char* skin;
        bool layoutB;
        int applied;  // list position
        int frame;    // expected cells of the face in the normal state (-1: not painted)
        int button;
        int glyph;
    };
    const Case cases[] = {
        {"LayoutA", false, 0, kFrame, kButton, kGlyph},
        {"LayoutB", true, 2, kFrame, kButton, kGlyph},
        {"FewStates", true, 2, kOne, kButton, kGlyph},
        {"ThirdApplied", false, 2, kFrame, kButton, kGlyph},
        {"TwoStates", false, 0, kFrame, kButton, kGlyph},
    };
    ShowForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        TKQComboBox* combo = MakeCombo(c.skin);
        combo->SetStyle(csDropDownList);
        ASSERT_NE(combo->SkinItem(), nullptr);
        EXPECT_EQ(combo->LayoutB(), c.layoutB);
        EXPECT_EQ(combo->AppliedPart(), combo->SkinItem()->Parts[std::size_t(c.applied)].get());
        const QImage face = SettledShot(*combo);
        EXPECT_EQ(face.pixel(1, 1), kCells[c.frame]);
        EXPECT_EQ(face.pixel(80, 22), kCells[c.frame]);
        EXPECT_EQ(face.pixel(127, 3), kCells[c.button]);
        EXPECT_EQ(face.pixel(142, 22), kCells[c.button]);
        // The glyph at its own size, centred on the 17 x 21 button.
        const int left = 126 + (17 - kGlyphWidth) / 2;
        const int top = 2 + (21 - kGlyphHeight) / 2;
        EXPECT_EQ(face.pixel(left, top), kCells[c.glyph]);
        EXPECT_EQ(face.pixel(left + kGlyphWidth - 1, top + kGlyphHeight - 1), kCells[c.glyph]);
        EXPECT_EQ(face.pixel(left - 1, top), kCells[c.button]);
        EXPECT_EQ(face.pixel(left + kGlyphWidth, top), kCells[c.button]);
        delete combo;
    }
}

// The states: hot = the mouse over the button, pressed = the list down, disabled.
TEST_F(SkinnedComboTest, StatesFollowTheButtonTheListAndEnabled) {
    TKQComboBox* combo = MakeCombo("LayoutA");
    combo->SetStyle(csDropDownList);
    ShowForm();
    auto expectFace = [&](int state) {
        const QImage face = SettledShot(*combo);
        EXPECT_EQ(face.pixel(1, 1), kCells[kFrame + state]);
        EXPECT_EQ(face.pixel(127, 3), kCells[kButton + state]);
    };
    expectFace(0);
    combo->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(135, 10));
    EXPECT_TRUE(combo->ButtonHot());
    expectFace(1);
    combo->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(50, 10));
    EXPECT_FALSE(combo->ButtonHot());
    combo->SetButtonHot(true);
    combo->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(combo->ButtonHot());
    combo->SetDroppedDown(true);
    ASSERT_TRUE(combo->DroppedDown());
    expectFace(2);
    combo->SetDroppedDown(false);
    combo->SetEnabled(false);
    expectFace(3);
}

// What a change of the button's hot flag repaints: the button alone for csDropDown.
TEST_F(SkinnedComboTest, ButtonHotRepaintsOnlyTheButtonOfADropDown) {
    TKQComboBox* combo = MakeCombo("LayoutA");
    ShowForm();
    struct TPaints : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } paints;
    combo->installEventFilter(&paints);
    const QRect button(126, 2, 17, 21);
    for (const TComboBoxStyle style : {csDropDown, csDropDownList, csOwnerDrawFixed}) {
        SCOPED_TRACE(int(style));
        combo->SetStyle(style);
        Application->ProcessMessages();
        paints.region = QRegion();
        combo->SetButtonHot(!combo->ButtonHot());
        Application->ProcessMessages();
        EXPECT_EQ(paints.region.boundingRect(), style == csDropDown ? button : combo->rect());
    }
    combo->removeEventFilter(&paints);
}

TEST_F(SkinnedComboTest, WithoutAFrameStateThePlainFrameIsDrawn) {
    TKQComboBox* combo = MakeCombo("NoFrame");
    combo->SetStyle(csDropDownList);
    combo->SetColor(clYellow);
    ShowForm();
    QImage face = SettledShot(*combo);
    EXPECT_EQ(face.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(face.pixel(2, 12), qRgb(255, 255, 0));
    combo->SetBorderStyle(bsNone);
    face = SettledShot(*combo);
    EXPECT_EQ(face.pixel(0, 0), qRgb(255, 255, 0));
    // No item at all: the platform's classic combo box.
    combo->SetSkinName(QStringLiteral("Missing"));
    EXPECT_EQ(combo->SkinItem(), nullptr);
    face = SettledShot(*combo);
    EXPECT_EQ(face.pixel(0, 0), qRgb(128, 128, 128));
}

struct TDrawn {
    TKQComboBox* combo = nullptr;
    std::vector<std::tuple<int, TRect, TOwnerDrawState>> seen;
    void Draw(TWinControl*, int index, TRect rect, TOwnerDrawState state) {
        seen.emplace_back(index, rect, state);
        combo->Canvas()->Brush().SetStyle(bsSolid);
        combo->Canvas()->Brush().SetColor(clLime);
        combo->Canvas()->FillRect(rect);
    }
};

// On the skinned face the owner-draw styles draw the selected item in the edit rectangle moved a
// pixel right and down, clipped to it, over the frame.
TEST_F(SkinnedComboTest, OwnerDrawOnTheSkinnedFace) {
    TKQComboBox* combo = MakeCombo("LayoutA");
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemIndex(1);
    ShowForm();
    TDrawn drawn{combo, {}};
    combo->OnDrawItem = TDrawItemEvent(&drawn, &TDrawn::Draw);
    const QImage face = SettledShot(*combo);
    ASSERT_FALSE(drawn.seen.empty());
    EXPECT_EQ(std::get<0>(drawn.seen.back()), 1);
    EXPECT_EQ(Edges(std::get<1>(drawn.seen.back())), Edges(Rect(3, 3, 128, 24)));
    EXPECT_EQ(std::get<2>(drawn.seen.back()), TOwnerDrawState(0));
    EXPECT_EQ(face.pixel(3, 3), qRgb(0, 255, 0));
    EXPECT_EQ(face.pixel(126, 22), qRgb(0, 255, 0));
    EXPECT_EQ(face.pixel(2, 2), kCells[kFrame]) << "outside the item";
    EXPECT_EQ(face.pixel(127, 3), kCells[kButton]) << "clipped to the edit rectangle";
    combo->SetEnabled(false);
    SettledShot(*combo);
    EXPECT_EQ(std::get<2>(drawn.seen.back()), TOwnerDrawState(odDisabled));

    // Without a handler: the item's text over the frame; index -1 leaves the frame alone.
    combo->SetEnabled(true);
    combo->OnDrawItem = nullptr;
    auto darkInEdit = [&] {
        const QImage shot = SettledShot(*combo);
        for (int y = 3; y < 23; ++y)
            for (int x = 3; x < 126; ++x)
                if (qRed(shot.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(darkInEdit());
    combo->SetItemIndex(-1);
    EXPECT_FALSE(darkInEdit());
}

// The list's bars are the skinned ones, on the drop-down list or on csSimple's list, with the
// grip when EnableResizing.
TEST_F(ComboBoxTest, TheListHasTheSkinnedBars) {
    auto* combo = Make<TKQComboBox>("combo", 10, 10);
    for (int i = 0; i < 20; ++i) combo->Items()->Add(QString::number(i));
    ShowForm();
    TNCScrollBar* bars = combo->ScrollBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->Active()) << "the default skin's ScrollBar";
    QAbstractItemView* view = combo->Editor()->view();
    EXPECT_EQ(view->verticalScrollBar(), bars->Bar(SB_VERT));
    EXPECT_FALSE(bars->AddSizeGrid());
    combo->SetEnableResizing(true);
    EXPECT_TRUE(bars->AddSizeGrid());
    combo->SetBounds(10, 10, 145, 120);
    combo->SetStyle(csSimple);
    ASSERT_NE(combo->SimpleList(), nullptr);
    EXPECT_EQ(combo->SimpleList()->verticalScrollBar(), bars->Bar(SB_VERT));
    EXPECT_TRUE(bars->AddSizeGrid());
    combo->SetStyle(csDropDownList);
    EXPECT_EQ(view->verticalScrollBar(), bars->Bar(SB_VERT));
}

// With EnableResizing the dropped-down list always has its vertical bar and the grip below it,
// however few its items; dragging the grip sizes the pop-up (the list fills it), and Esc ends
// the drag keeping the size reached, with the list still down.
TEST_F(ComboBoxTest, TheListGripSizesThePopUpAndEscKeepsTheSize) {
    for (const int items : {3, 20}) {
        SCOPED_TRACE(items);
        auto* combo = Make<TKQComboBox>("combo", 10, 10);
        for (int i = 0; i < items; ++i) combo->Items()->Add(QString::number(i));
        combo->SetEnableResizing(true);
        ShowForm();
        combo->SetDroppedDown(true);
        QCoreApplication::processEvents();
        QAbstractItemView* view = combo->Editor()->view();
        QWidget* popup = view->window();
        ASSERT_TRUE(popup->isVisible());
        ASSERT_NE(popup, static_cast<QWidget*>(form));
        TSkinSizeGrip* grip = combo->ScrollBars()->SizeGrip();
        ASSERT_NE(grip, nullptr);
        ASSERT_TRUE(grip->isVisible()) << "no grip";
        EXPECT_TRUE(grip->GlyphShown());

        const QSize start = popup->size();
        const QSize viewStart = view->size();
        const QPoint from = grip->mapToGlobal(grip->rect().center());
        const auto moveTo = [&](QPoint global) {
            QTest::mouseMove(grip, grip->mapFromGlobal(global));
        };
        QTest::mousePress(grip, Qt::LeftButton, {}, grip->rect().center());
        ASSERT_TRUE(grip->Dragging());
        moveTo(from + QPoint(30, 40));
        EXPECT_EQ(popup->size(), start + QSize(30, 40));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->size(), viewStart + QSize(30, 40)) << "the list follows the pop-up";
        // The grip sits at the bottom of the list's bar, in the list's new corner.
        QScrollBar* bar = view->verticalScrollBar();
        EXPECT_EQ(grip->mapTo(view, QPoint(grip->width(), grip->height())),
                  bar->mapTo(view, QPoint(bar->width(), bar->height())));
        EXPECT_GT(bar->mapTo(view, QPoint(0, bar->height())).y(), view->height() - 10);
        moveTo(from + QPoint(50, 20));
        EXPECT_EQ(popup->size(), start + QSize(50, 20));

        QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(grip->Dragging());
        EXPECT_TRUE(popup->isVisible()) << "Esc ended the drag only";
        moveTo(from + QPoint(90, 90));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, grip->mapFromGlobal(from + QPoint(90, 90)));
        EXPECT_EQ(popup->size(), start + QSize(50, 20)) << "the size reached is kept";
        combo->SetDroppedDown(false);
        delete combo;
    }
}

TEST_F(ComboBoxTest, ARefusedItemRaisesOutOfResources) {
    auto* combo = Make<TKQComboBox>("combo", 10, 10);
    combo->Items()->Add("one");
    combo->Editor()->setMaxCount(1);
    for (const auto& insert : std::vector<std::function<void()>>{
             [&] { combo->Items()->Add("two"); }, [&] { combo->Items()->Insert(0, "two"); }}) {
        try {
            insert();
            ADD_FAILURE() << "no exception";
        } catch (const EOutOfResources& error) {
            EXPECT_EQ(error.Message(), "Unable to insert a line");
        }
    }
    EXPECT_EQ(combo->Items()->Count(), 1);
    EXPECT_THROW(combo->Items()->GetObject(1), EListError);
}

TEST_F(ComboBoxTest, RecreatingKeepsItemsAndItemIndex) {
    auto* combo = Make<TKQComboBox>("combo", 10, 10);
    for (const char* text : {"red", "green", "blue"}) combo->Items()->Add(text);
    ShowForm();
    combo->SetItemIndex(2);
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"enable resizing", [&] { combo->SetEnableResizing(true); }},
        {"integral height", [&] { combo->SetNoIntegralHeight(false); }},
        {"border style", [&] { combo->SetBorderStyle(bsNone); }},
        {"style", [&] { combo->SetStyle(csDropDownList); }},
        {"sorted", [&] { combo->SetSorted(true); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const HWND before = combo->Handle();
        change();
        EXPECT_NE(combo->Handle(), before);
        EXPECT_EQ(combo->Items()->Count(), 3);
        EXPECT_EQ(combo->Text(), "blue");
    }
    EXPECT_EQ(combo->ItemIndex(), 0);  // sorted: blue, green, red
}

TEST_F(ComboBoxTest, ReadOnlySwallowsBackspaceAndStillPicksByTyping) {
    auto* combo = Make<TKQComboBox>("combo", 10, 10);
    for (const char* text : {"red", "green", "blue"}) combo->Items()->Add(text);
    combo->SetText("green");
    combo->SetReadOnly(true);
    ShowForm();
    QLineEdit* line = combo->Editor()->lineEdit();
    EXPECT_TRUE(line->isReadOnly());
    line->setCursorPosition(5);
    Type(combo->Editor(), Qt::Key_Backspace, "\b");
    EXPECT_EQ(combo->Text(), "green");
    Type(combo->Editor(), 0, "b");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "blue");
    // A new editor (a change of style) is read-only too.
    combo->SetStyle(csDropDownList);
    combo->SetStyle(csSimple);
    EXPECT_TRUE(combo->Editor()->lineEdit()->isReadOnly());
}

TEST_F(ComboBoxTest, FormFilesSetThePublishedPropertiesAndKeepSkinNamesThatDiffer) {
    RegisterControlClasses();
    auto* combo = dynamic_cast<TKQComboBox*>(FindClass(QStringLiteral("TKQComboBox")).Create(form));
    ASSERT_NE(combo, nullptr);
    struct Case {
        const char* set;
        const char* read;
        bool stored;
    };
    for (const Case c : {Case{"ComboBox", "ComboBox", false},
                         Case{"ComboBox(2)", "ComboBox", false}, Case{"Glass(1)", "Glass", true}}) {
        SetPropertyText(PublishedOf(combo), QStringLiteral("SkinName"), QString::fromLatin1(c.set));
        EXPECT_EQ(GetPropertyText(PublishedOf(combo), QStringLiteral("SkinName")),
                  QString::fromLatin1(c.read));
        EXPECT_EQ(combo->IsSkinNameStored(), c.stored) << c.set;
    }
    for (const auto& [name, value] : {std::pair{"Style", "csOwnerDrawVariable"},
                                      {"CharCase", "ecUpperCase"},
                                      {"DropDownCount", "12"},
                                      {"ItemHeight", "20"},
                                      {"MaxLength", "7"},
                                      {"AutoCloseUp", "True"},
                                      {"AutoDropDown", "True"},
                                      {"AutoCompleteDelay", "100"},
                                      {"EnableResizing", "True"},
                                      {"NoIntegralHeight", "False"},
                                      {"ReadOnly", "True"},
                                      {"BorderStyle", "bsNone"},
                                      {"Transparent", "True"}}) {
        SetPropertyText(PublishedOf(combo), QString::fromLatin1(name), QString::fromLatin1(value));
        EXPECT_EQ(GetPropertyText(PublishedOf(combo), QString::fromLatin1(name)),
                  QString::fromLatin1(value));
    }
    EXPECT_EQ(combo->Style(), csOwnerDrawVariable);
    EXPECT_EQ(combo->ItemHeight(), 20);
}

}  // namespace
