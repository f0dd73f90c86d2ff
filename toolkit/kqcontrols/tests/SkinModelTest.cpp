// The skin model: reading skin files (one table of small files), part lookups, the state to
// draw, positions and applying a part to controls.
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "kqcontrols/BmpUtils.h"
#include "kqcontrols/KQXmlDocument.h"
#include "vcl/Controls.h"
#include "vcltest/WidgetTest.h"

// Rectangles compare and print by their four edges.
inline bool operator==(const RECT& a, const RECT& b) {
    // All four edges must match, so two empty rectangles at different places are not equal. Tests
    // that expect a cleared rectangle compare with {0, 0, 0, 0}.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in RECT's own namespace
// and outside the anonymous one below.
inline void PrintTo(const RECT& rect, std::ostream* out) {
    *out << '(' << rect.left << ',' << rect.top << ',' << rect.right << ',' << rect.bottom << ')';
}

namespace {

using Check = std::function<void(TKQSkinEngine& engine)>;

// One skin file and what must hold after reading it. The check also runs when the file is refused,
// to show that nothing of it stayed in the engine.
struct ReadCase {
    const char* name;
    // ReadsEachCase wraps this text in a Skin element before parsing it.
    const char* xml;  // the root's children
    bool kept;        // the file is kept
    Check check;
};

// The index is the part's position in the file, not its id. A missing item is recorded as a
// failure and gives null; a missing part is passed on without a message of its own.
TSkinItemPart* PartOf(TKQSkinEngine& engine, const char* item, int index) {
    TSkinItem* found = engine.FindLoadedItem(QString::fromUtf8(item));
    EXPECT_NE(found, nullptr) << item;
    return found ? found->GetPartByIndex(index) : nullptr;
}

// Attribute values are deliberately written in mixed case, as in "HCenterTile", "roundrect" and
// "gb2312_charset", so the cases also pin down how names are matched.
const ReadCase kReadCases[] = {
    {"a bare part takes every default", R"(<Item name="A"><Part/></Item>)", true,
     [](TKQSkinEngine& engine) {
         const TSkinItemPart* part = PartOf(engine, "A", 0);
         ASSERT_NE(part, nullptr);
         EXPECT_EQ(part->Id, 0);
         EXPECT_TRUE(part->Enabled);
         EXPECT_TRUE(part->Visible);
         EXPECT_TRUE(part->EmptyElement);
         EXPECT_EQ(part->FillMode, kFillUnset);
         EXPECT_EQ(part->TransparentMode, kSkinOpaque);
         EXPECT_EQ(part->TransparentColor, clFuchsia);
         EXPECT_EQ(part->KeepingSize, kstClient);
         // 9 is the RelPos of a part that gives none. It does not count as set, while the -1 of
         // unreadable text in the next case does.
         EXPECT_EQ(part->Position.RelPos, 9);
         EXPECT_FALSE(part->Position.IsSet());
         EXPECT_TRUE(part->Margins.Scale);
         EXPECT_EQ(part->StateCount(), 0);
     }},
    {"bad values take their defaults; a non-numeric RelPos is -1 and counts as set",
     R"(<Item name="A"><Part id="x" Visible="maybe" Enabled="0" FillMode="weird" Stretch="True"
            KeepingSize="window" TransparentMode="Bogus" RelPos="abc" LangID="$10"/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItemPart* part = PartOf(engine, "A", 0);
         ASSERT_NE(part, nullptr);
         EXPECT_EQ(part->Id, 0);
         // An unreadable boolean keeps the default, here true, while "0" is a readable false.
         EXPECT_TRUE(part->Visible);
         EXPECT_FALSE(part->Enabled);
         // The file also says Stretch="True", yet the mode stays unset: Stretch is consulted only
         // when FillMode is absent, not when its value is unknown.
         EXPECT_EQ(part->FillMode, kFillUnset);
         EXPECT_EQ(part->KeepingSize, kstWindow);
         EXPECT_EQ(part->TransparentMode, kSkinOpaque);
         // The dollar sign marks a hexadecimal number, so $10 is 16.
         EXPECT_EQ(part->LangID, 16);
         EXPECT_EQ(part->Position.RelPos, -1);
         EXPECT_TRUE(part->Position.IsSet());
         EXPECT_FALSE(part->EmptyElement);
     }},
    {"Stretch stands in for a missing FillMode",
     R"(<Item name="A"><Part Stretch="true"/><Part FillMode="HCenterTile"/><Part Stretch="no"/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         EXPECT_EQ(PartOf(engine, "A", 0)->FillMode, kFillStretch);
         EXPECT_EQ(PartOf(engine, "A", 1)->FillMode, kFillHCenterTile);
         // "no" does not turn stretching on, and it leaves the mode unset instead of choosing
         // another one.
         EXPECT_EQ(PartOf(engine, "A", 2)->FillMode, kFillUnset);
     }},
    {"a bad colour fails the whole file, items read before it included",
     R"(<Item name="A"/><Item name="B"><Part><State><Color>notacolour</Color></State></Part></Item>)",
     false,
     [](TKQSkinEngine& engine) {
         // Item A is complete before the bad colour in B is met, so a reader that adds items as it
         // goes must take them back when the file fails.
         EXPECT_EQ(engine.FindLoadedItem(QStringLiteral("A")), nullptr);
         EXPECT_EQ(engine.ItemCount(), 0);
     }},
    {"a bad colour in an attribute fails the file too",
     R"(<Item name="A"><Part TransparentColor="purplish"/></Item>)", false,
     [](TKQSkinEngine& engine) { EXPECT_EQ(engine.ItemCount(), 0); }},
    {"ids run from PartIdStart and on from the last explicit id",
     R"(<Item name="A" PartIdStart="5"><Part/><Part id="10"/><Part/><Part id="-3"/><Part/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         // The count starts at 5, jumps to the explicit 10 and goes on with 11, then jumps to -3
         // and goes on with -2. Negative ids are counted on like any others.
         const int expected[] = {5, 10, 11, -3, -2};
         for (int index = 0; index < 5; ++index)
             EXPECT_EQ(PartOf(engine, "A", index)->Id, expected[index]) << index;
     }},
    {"an item without name takes the file's name; a second item of a name is skipped",
     R"(<Item><Part id="1"/></Item><Item name="case"><Part id="2"/></Item>)", true,
     [](TKQSkinEngine& engine) {
         // The document is loaded under the name "Case", which the unnamed item takes. "case" then
         // counts as the same name, so the second item is dropped and id 1 remains.
         EXPECT_EQ(engine.ItemCount(), 1);
         EXPECT_EQ(PartOf(engine, "Case", 0)->Id, 1);
     }},
    {"a state continues where the previous one ended and copies only rectangle, source margins "
     "and font",
     R"(<Item name="A"><Part><Font Name="Base"/>
          <State Left="0" Top="0" Width="10" Height="20"><Color>clRed</Color>
            <Margins Left="1" Top="2" Right="3" Bottom="4"/><Spaces Left="5"/>
            <Font Name="Tahoma" Size="9"/><Alignment>2</Alignment></State>
          <State Width="10" Height="20"/>
          <State Right="0"/>
          <State Right="50" Bottom="60"><Margins Left="7" Scale="False"/>
            <Margins Left="8" Scale="False"/><Margins Left="9"/></State>
          <State><Alignment>x</Alignment></State>
        </Part></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItemPart* part = PartOf(engine, "A", 0);
         ASSERT_NE(part, nullptr);
         // An ASSERT, because the lines below follow the pointers of states 0 to 4.
         ASSERT_EQ(part->StateCount(), 5);
         const TSkinItemState* first = part->GetState(0);
         const TSkinItemState* second = part->GetState(1);
         EXPECT_EQ(first->ImageRect, (TRect{0, 0, 10, 20}));
         EXPECT_EQ(first->Color, clRed);
         EXPECT_EQ(first->Alignment, 2);
         EXPECT_EQ(first->DestMargins, first->SourceMargins);  // one Margins serves both
         // Only Width and Height are given, so the state starts at the previous right and bottom
         // edge, 10 and 20, and ends at 10 + 10 = 20 and 20 + 20 = 40. It moves on along both
         // axes, not just to the right.
         EXPECT_EQ(second->ImageRect, (TRect{10, 20, 20, 40}));
         EXPECT_EQ(second->SourceMargins, first->SourceMargins);
         // The first state's single Margins filled both sets, but only the source set is handed
         // on.
         EXPECT_TRUE(second->DestMargins.IsEmpty());
         EXPECT_TRUE(second->Spaces.IsEmpty());
         EXPECT_EQ(second->Color, clNone);
         EXPECT_EQ(second->Alignment, 0);
         EXPECT_EQ(second->Font.Name, QStringLiteral("Tahoma"));
         EXPECT_EQ(second->Font.Size, 9);
         EXPECT_TRUE(part->GetState(2)->IsEmpty());  // Right 0, no Width
         const TSkinItemState* fourth = part->GetState(3);
         // Left and Top are again those where the second state ended, 20 and 40, although the
         // empty third state lies between. Right and Bottom are taken as edges, not as sizes.
         EXPECT_EQ(fourth->ImageRect, (TRect{20, 40, 50, 60}));
         // With several Margins elements the first gives the source margins and the second the
         // destination margins.
         EXPECT_EQ(fourth->SourceMargins.Left, 7);
         EXPECT_EQ(fourth->DestMargins.Left, 8);  // the third Margins is ignored
         EXPECT_EQ(part->GetState(4)->Alignment, 0);
     }},
    {"a state without any font takes the part's",
     R"(<Item name="A"><Part><Font Name="Base" Style="underline"/><State Width="1" Height="1"/></Part></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         // The font comes across whole, with its style as well as its name. In the case before,
         // the states had a font among themselves and the part's "Base" was not used.
         const TSkinItemState* state = PartOf(engine, "A", 0)->GetState(0);
         EXPECT_EQ(state->Font.Name, QStringLiteral("Base"));
         EXPECT_TRUE(state->Font.Style.Contains(fsUnderline));
     }},
    {"fonts: touching style words, charsets by name or number, a missing Style sets regular",
     R"(<Item name="A"><Part><Font Name="X" Style="boldItalic" Charset="gb2312_charset" Color="clRed"
            ShadowColor="$00102030"/><Font Name="Second"/></Part>
          <Part><Font Charset="2"/></Part><Part><Font Charset="bogus" Size="z"/></Part></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinFont& font = PartOf(engine, "A", 0)->Font;
         EXPECT_EQ(font.Name, QStringLiteral("X"));  // only the first Font is read
         // Style words are searched for inside the text, so "boldItalic" without a separator sets
         // both.
         EXPECT_TRUE(font.Style.Contains(fsBold));
         EXPECT_TRUE(font.Style.Contains(fsItalic));
         EXPECT_FALSE(font.Style.Contains(fsUnderline));
         EXPECT_EQ(font.Charset, GB2312_CHARSET);
         EXPECT_EQ(font.Color, clRed);
         EXPECT_EQ(font.ShadowColor, 0x00102030);
         const TSkinFont& numbered = PartOf(engine, "A", 1)->Font;
         EXPECT_EQ(numbered.Charset, 2);
         // A Font element without Style still counts as setting one, namely the empty set.
         // Applying such a font therefore means regular, not "leave the style as it is".
         EXPECT_TRUE(numbered.StyleSet);
         EXPECT_TRUE(numbered.Style.Empty());
         const TSkinFont& bad = PartOf(engine, "A", 2)->Font;
         // Neither an unknown charset name nor a size that is no number fails the file, unlike a
         // bad colour; both become 0.
         EXPECT_EQ(bad.Charset, 0);
         EXPECT_EQ(bad.Size, 0);
     }},
    {"shape states: pen, brush, frame, shadow, animation",
     R"(<Item name="A"><Part><Shape type="roundrect" width="4" height="5"/>
          <State type="RoundRect"><Pen Color="clBlue" Style="DashDot" Width="2"/>
            <Brush Color="clWhite" Style="diagcross"/><Frame left="true" bottom="1"/>
            <Shadow X="2" Color="clGray"/><Animation FrameCount="4" FrameDelay="40" Arrange="Vertical"/></State>
          <State type="ellipse"><Pen Style="nonsense"/><Shadow style="double"/></State>
          <State type="spiral"><Shadow style="soft" X="3"/></State></Part></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItemPart* part = PartOf(engine, "A", 0);
         EXPECT_EQ(part->Shape.Type, fstRoundRect);
         EXPECT_EQ(part->Shape.Width, 4);
         const TSkinItemState* round = part->GetState(0);
         EXPECT_EQ(round->Type, kStateRoundRect);
         EXPECT_EQ(round->Pen.Color, clBlue);
         EXPECT_EQ(round->Pen.Style, psDashDot);
         EXPECT_EQ(round->Pen.Width, 2);
         EXPECT_EQ(round->Brush.Style, bsDiagCross);
         // Once a Frame element is present, only the sides it names are drawn, and "1" counts as
         // true. The ellipse below has no Frame and gets all four.
         EXPECT_TRUE(round->Frame.Left && round->Frame.Bottom);
         EXPECT_FALSE(round->Frame.Top || round->Frame.Right);
         // The Shadow element names no style, so it becomes an offset shadow. The X of 2 is what
         // makes it count as set.
         EXPECT_EQ(round->Shadow.Style, kShadowOffset);
         EXPECT_TRUE(round->Shadow.IsSet());
         EXPECT_EQ(round->Animation.FrameCount, 4);
         EXPECT_EQ(round->Animation.FrameDelay, 40);
         EXPECT_FALSE(round->Animation.Horizontal);
         // The state has no image rectangle at all; for a shape the pen and brush decide whether
         // there is anything to draw.
         EXPECT_FALSE(round->IsEmpty());
         const TSkinItemState* ellipse = part->GetState(1);
         // An unknown pen style becomes solid, but a Pen element without a colour does not make
         // the state drawable, as the next check shows.
         EXPECT_EQ(ellipse->Pen.Style, psSolid);
         EXPECT_TRUE(ellipse->IsEmpty());                         // neither pen nor brush set
         EXPECT_TRUE(ellipse->Frame.Left && ellipse->Frame.Top);  // no Frame: all four sides
         EXPECT_EQ(ellipse->Shadow.Style, kShadowDouble);
         EXPECT_FALSE(ellipse->Shadow.IsSet());  // no offset
         // An unknown state type falls back to an image, and an unknown shadow style to no shadow,
         // even though an offset is given.
         EXPECT_EQ(part->GetState(2)->Type, kStateImage);
         EXPECT_EQ(part->GetState(2)->Shadow.Style, kShadowNone);
     }},
    {"the part's transparency attributes win over its states'",
     R"(<Item name="A"><Part TransparentMode="Alpha"><State TransparentColor="clRed"/></Part>
          <Part><State TransparentColor="clRed" TransparentMode="mask"/></Part></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         EXPECT_EQ(PartOf(engine, "A", 0)->TransparentMode, kSkinAlpha);
         // The two attributes are settled separately: the part gives the mode and keeps it, but it
         // gives no colour, so the state's colour moves up to the part.
         EXPECT_EQ(PartOf(engine, "A", 0)->TransparentColor, clRed);
         // The attribute value "mask" is the keyed mode, in which the transparent colour is left
         // out.
         EXPECT_EQ(PartOf(engine, "A", 1)->TransparentMode, kSkinKeyed);
         EXPECT_TRUE(PartOf(engine, "A", 1)->IsTransparent());
     }},
    {"slices: attributes, else a rect of four numbers; the last Margins wins",
     R"(<Item name="A"><Slice Id="one" rect="10, 20, 16, 16"><Margins Left="1"/><Margins Left="2"/></Slice>
          <Slice Id="two" Left="1" Top="2" Width="3" Height="4" rect="10,20,16,16" TransparentColor="clLime"/>
          <Slice Id="three" rect="10,20,16"/><Slice Id="four" rect="1,x,2,3"/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItem* item = engine.FindLoadedItem(QStringLiteral("A"));
         const TSkinItemSlice* one = item->GetSlice(QStringLiteral("ONE"));
         ASSERT_NE(one, nullptr);
         // The four numbers are left, top, width and height, so the edges are 10 + 16 = 26 and 20
         // + 16 = 36. The slice is found as "ONE" although the file says "one".
         EXPECT_EQ(one->SourceRect, (TRect{10, 20, 26, 36}));
         EXPECT_EQ(one->Margins.Left, 2);
         EXPECT_EQ(one->TransparentColor, clDefault);
         const TSkinItemSlice* two = item->GetSliceByIndex(1);
         // Given attributes win over the rect text: 1 + 3 = 4 and 2 + 4 = 6.
         EXPECT_EQ(two->SourceRect, (TRect{1, 2, 4, 6}));
         EXPECT_EQ(two->TransparentColor, clLime);
         // A rect with fewer than four numbers, or with one that cannot be read, leaves the slice
         // empty but still listed under its name.
         EXPECT_TRUE(item->GetSlice(QStringLiteral("three"))->Empty());
         EXPECT_TRUE(item->GetSlice(QStringLiteral("four"))->Empty());
         EXPECT_EQ(item->GetSliceByIndex(4), nullptr);
     }},
    {"images: a file's Graphic serves items without their own; the type comes from the name",
     R"(<Graphic Name="Skin.png"/><Item name="A"><Part><Graphic Name="own.BMP"/></Part><Part/></Item>
          <Item name="B"><Graphic Name="b.png" Type="gif"/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItemPart* own = PartOf(engine, "A", 0);
         EXPECT_EQ(own->GetImageRef()->Name, QStringLiteral("own.BMP"));
         // The type is the text after the dot with its case kept, so code that compares types has
         // to allow for "BMP" and "bmp".
         EXPECT_EQ(own->GetImageRef()->Type, QStringLiteral("BMP"));
         // Neither this part nor item A has a Graphic, so the search goes up from part to item to
         // file.
         EXPECT_EQ(PartOf(engine, "A", 1)->GetImageRef()->Name, QStringLiteral("Skin.png"));
         const TSkinImageRef* b = engine.FindLoadedItem(QStringLiteral("B"))->GetImageRef();
         EXPECT_EQ(b->Name, QStringLiteral("b.png"));
         // A written Type wins over the ending of the name, which would say png.
         EXPECT_EQ(b->Type, QStringLiteral("gif"));
     }},
    {"the map list picks a part per language, falling back to any language and to the id",
     R"(<Item name="A"><MapList><Map Id="1" Mapto="9"/></MapList>
          <MapList><Map Id="2" LangId="0" Mapto="7"/><Map Id="2" LangId="5" Mapto="3"/>
            <Map Id="4" Mapto="8"/></MapList>
          <Part id="2"/><Part id="3"/><Part id="4"/><Part id="7"/></Item>)",
     true,
     [](TKQSkinEngine& engine) {
         const TSkinItem* item = engine.FindLoadedItem(QStringLiteral("A"));
         // The row with LangId 0 serves any language, so id 2 leads to part 7 although a part with
         // id 2 exists. The map is asked before the id itself.
         EXPECT_EQ(item->GetPart(2)->Id, 7);
         EXPECT_EQ(item->GetPart(4)->Id, 4);    // part 8 does not exist
         // Id 1 is mapped only in the first list, and no part has that id, so nothing is left to
         // fall back on.
         EXPECT_EQ(item->GetPart(1), nullptr);  // the first MapList was replaced
         // The language is read at each lookup: changing it on the engine alters the next GetPart
         // without reloading the file.
         engine.LangID = 5;
         EXPECT_EQ(item->GetPart(2)->Id, 3);
         engine.LangID = 6;
         // No row is for language 6, so the row for any language answers again.
         EXPECT_EQ(item->GetPart(2)->Id, 7);
         EXPECT_EQ(item->GetPart(5), nullptr);
     }},
    {"a file without Item elements is not kept", R"(<Graphic Name="x.png"/><Other/>)", false,
     [](TKQSkinEngine& engine) { EXPECT_EQ(engine.FileCount(), 0); }},
};

TEST(SkinModelReading, ReadsEachCase) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        // A new engine per case keeps the item and file counts at zero to start with, and keeps
        // the LangID that the map case changes away from the others.
        TKQSkinEngine engine(nullptr);
        const XmlPtr<IXMLDocument> document =
            XMLDocumentFromString(QStringLiteral("<Skin>%1</Skin>").arg(QString::fromUtf8(c.xml)));
        EXPECT_EQ(engine.LoadSkinDocument(document.Get(), QStringLiteral("Case")), c.kept);
        EXPECT_EQ(engine.FileCount(), c.kept ? 1 : 0);
        // Runs after the load result is compared, also for refused files, whose checks expect an
        // engine without items.
        c.check(engine);
    }
}

// Base has parts 0 "face", 1 "arrow" and 6 "extra"; Derived has an empty part 0 and its own part
// 1. Parts are matched by id, so "face" fills the first, "arrow" is passed over because "mine" has
// content, and "extra" is added, which makes three.
TEST(SkinModelInheritance, FillsOnlyEmptyPartsAndTakesTheBaseImage) {
    TKQSkinEngine engine(nullptr);
    const XmlPtr<IXMLDocument> document = XMLDocumentFromString(QStringLiteral(R"(<Skin>
        <Item name="Base"><Graphic Name="base.png"/>
          <Part Name="face"><State Width="4" Height="5"/><State Width="4" Height="5"/></Part>
          <Part Name="arrow"><State Width="2" Height="2"/></Part><Part id="6" Name="extra"/></Item>
        <Item name="Derived" InheritFrom="Base"><Graphic Name="own.png"/><Part/>
          <Part Name="mine"><State Width="9" Height="9"/></Part><Slice Id="s"/></Item>
      </Skin>)"));
    ASSERT_TRUE(engine.LoadSkinDocument(document.Get(), QStringLiteral("Case")));
    TSkinItem* derived = engine.FindLoadedItem(QStringLiteral("Derived"));
    const TSkinItem* base = engine.FindLoadedItem(QStringLiteral("Base"));
    // Loading only notes the name of the base. The parts are merged by the InheritFrom call
    // further down, which is why Derived still has two parts before it.
    EXPECT_EQ(derived->InheritFromName, QStringLiteral("Base"));

    derived->InheritFrom(nullptr);  // an item that does not exist changes nothing
    EXPECT_EQ(derived->Graphic.Name, QStringLiteral("own.png"));
    ASSERT_EQ(derived->Parts.size(), 2u);

    derived->InheritFrom(base);
    // The base's image replaces the derived item's own, because the inherited rectangles are
    // measured in the base's picture.
    EXPECT_EQ(derived->Graphic.Name, QStringLiteral("base.png"));
    ASSERT_EQ(derived->Parts.size(), 3u);
    const TSkinItemPart* face = derived->GetPart(0);
    EXPECT_EQ(face->Name, QStringLiteral("face"));
    ASSERT_EQ(face->StateCount(), 2);
    EXPECT_NE(face->GetState(0), base->GetPart(0)->GetState(0));  // deep copies
    // The copied state must point back to the part that now holds it; a pointer left on the base's
    // part would tie the copy to another item's life and settings.
    EXPECT_EQ(face->GetState(0)->Part, face);
    // The second state is checked too, {4, 5, 8, 10} in the base, to show that the whole list is
    // copied and not just its first entry.
    EXPECT_EQ(face->GetState(1)->ImageRect, base->GetPart(0)->GetState(1)->ImageRect);
    EXPECT_EQ(derived->GetPart(1)->Name, QStringLiteral("mine"));   // own content is kept
    EXPECT_EQ(derived->GetPart(6)->Name, QStringLiteral("extra"));  // appended with its id
    EXPECT_NE(derived->GetSlice(QStringLiteral("s")), nullptr);
}

TEST(SkinModelStates, ChoosesTheStateToDraw) {
    TKQSkinEngine engine(nullptr);
    TSkinItem item(&engine, nullptr);
    TSkinItemPart part(&item);
    // Three states only, so indexes 3 (disabled) and 4 (focused) have none of their own and must
    // be replaced. The third has zero width but still exists, which is a different case from a
    // missing one.
    const TRect rects[] = {{0, 0, 4, 4}, {4, 0, 8, 4}, {8, 0, 8, 4}};  // state 2 is empty
    for (const TRect& rect : rects) {
        auto state = std::make_unique<TSkinItemState>(&item, &part);
        state->ImageRect = rect;
        // The part takes over the state here, and the local pointer is empty afterwards.
        part.AddState(std::move(state));
    }
    EXPECT_FALSE(part.EmptyElement);
    struct Case {
        bool enabled, hot, focused, pressed;
        int index;           // StateIndexFor
        // Only the identity of the object counts, so the address is held without its type.
        const void* chosen;  // SelectState
    };
    // Fetched before the table is built, because the first row names it. With no state 3 the part
    // makes a grey copy of state 0 with the same rectangle.
    TSkinItemState* disabled = part.GetDisabledState();
    ASSERT_NE(disabled, nullptr);
    EXPECT_TRUE(disabled->Grayscale);
    EXPECT_EQ(disabled->ImageRect, rects[0]);
    // Disabled comes before everything, then pressed, hot and focused. An index past the end falls
    // back to state 0, but an existing empty state is returned as it is, so pressed gives state 2
    // and draws nothing rather than the normal look.
    const Case cases[] = {
        {false, true, true, true, 3, disabled},         // no state 3: the grey copy of state 0
        {true, true, true, true, 2, part.GetState(2)},  // an empty state of an enabled control
        {true, true, true, false, 1, part.GetState(1)},
        {true, false, true, false, 4, part.GetState(0)},  // no state 4: state 0
        {true, false, false, false, 0, part.GetState(0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TSkinItemPart::StateIndexFor(c.enabled, c.hot, c.focused, c.pressed), c.index);
        EXPECT_EQ(part.SelectState(c.enabled, c.hot, c.focused, c.pressed), c.chosen) << c.index;
    }
    // The grey copy is kept by the part: SelectState has returned it meanwhile, and a further call
    // still gives the same object.
    EXPECT_EQ(part.GetDisabledState(), disabled);  // made once
    // A part without states has nothing to copy or fall back on, so it gives null, a zero size and
    // no colour.
    TSkinItemPart bare(&item);
    EXPECT_EQ(bare.SelectState(false, false, false, false), nullptr);
    EXPECT_EQ(bare.GetSize().cx, 0);
    EXPECT_EQ(bare.GetColor(), clNone);
}

TEST(SkinModelStates, ImageRectanglesOutsideTheImageBecomeEmptyOnce) {
    struct Case {
        TRect rect;
        bool kept;
    };
    // Against a 10 x 10 image the right and bottom edges may equal 10, since they lie one past the
    // last pixel. 11, or any negative start, clears the whole rectangle instead of cutting it to
    // fit.
    const Case cases[] = {
        {{0, 0, 10, 10}, true}, {{0, 0, 11, 10}, false}, {{0, 0, 10, 11}, false},
        {{-1, 0, 5, 5}, false}, {{0, -1, 5, 5}, false},
    };
    for (const Case& c : cases) {
        TSkinItemState state(nullptr, nullptr);
        state.ImageRect = c.rect;
        state.CheckImageRect(10, 10);
        EXPECT_EQ(state.ImageRect, (c.kept ? c.rect : TRect{0, 0, 0, 0}));
        state.ImageRect = c.rect;
        // The rectangle is put back and checked against a 1 x 1 image. {0, 0, 10, 10} would fail
        // that test, so its survival shows that the second call does nothing.
        state.CheckImageRect(1, 1);  // checked once only
        EXPECT_EQ(state.ImageRect, c.rect);
    }
}

TEST(SkinModelStates, AnimationFramesMoveByWholeWidthsOrHeights) {
    TSkinAnimation animation;
    const TRect image{2, 3, 12, 8};
    // With the default single frame, index 1 is already out of range and gives the image's own
    // rectangle.
    EXPECT_EQ(animation.GetFrameRect(image, 1), image);  // one frame
    animation.FrameCount = 3;
    // A frame is 10 wide, so frame 2 lies 2 * 10 = 20 further right: 2 + 20 = 22 and 12 + 20 = 32.
    EXPECT_EQ(animation.GetFrameRect(image, 2), (TRect{22, 3, 32, 8}));
    // Valid frames are 0 to 2. An index past the end or below zero gives the first frame, not a
    // rectangle beyond the strip.
    EXPECT_EQ(animation.GetFrameRect(image, 3), image);
    EXPECT_EQ(animation.GetFrameRect(image, -1), image);
    animation.Horizontal = false;
    // Stacked frames move by the height, 8 - 3 = 5, and keep their left and right edges.
    EXPECT_EQ(animation.GetFrameRect(image, 1), (TRect{2, 8, 12, 13}));
}

TEST(SkinModelPositions, CalcRectAnchorsByRelPos) {
    // Each field has a different value, so a formula that mixes up two of them gives a wrong edge
    // somewhere in the table.
    TSkinItemPos pos;
    pos.X = 1;
    pos.Y = 2;
    pos.X2 = 3;
    pos.Y2 = 4;
    pos.Width = 10;
    pos.Height = 20;
    const TRect parent{100, 200, 300, 400};
    // At a right or bottom anchor X and Y count inwards from that edge: right is 300 - 1 = 299 and
    // left 299 - 10 = 289. X2 and Y2 matter only where a side spans the parent, as in 300 - 3 =
    // 297 and 400 - 4 = 396; Width or Height is then ignored.
    const TRect expected[] = {
        {101, 202, 111, 222},  // 0 top left
        {289, 202, 299, 222},  // 1 top right
        {101, 378, 111, 398},  // 2 bottom left
        {289, 378, 299, 398},  // 3 bottom right
        {101, 202, 111, 396},  // 4 left, full height
        {101, 202, 297, 222},  // 5 top, full width
        {289, 202, 299, 396},  // 6 right, full height
        {101, 378, 297, 398},  // 7 bottom, full width
        {101, 202, 297, 396},  // 8 fill
        {101, 202, 111, 222},  // 9 and every other value: top left
    };
    for (int relPos = 0; relPos <= 9; ++relPos) {
        pos.RelPos = relPos;
        EXPECT_EQ(pos.CalcRect(parent), expected[relPos]) << relPos;
    }
    // -1 is what a RelPos that is no number is read as, so such a part lands at the top left.
    pos.RelPos = -1;
    EXPECT_EQ(pos.CalcRect(parent), expected[0]);
}

class SkinModelControls : public vcltest::WidgetTest {};

TEST_F(SkinModelControls, APartPlacesColoursAndFontsAControl) {
    TKQSkinEngine engine(nullptr);
    const XmlPtr<IXMLDocument> document = XMLDocumentFromString(QStringLiteral(R"(<Skin>
        <Item name="A">
          <Part RelPos="6" X="5" Y="6" Y2="7" Width="30" Scale="False" Enabled="False">
            <State Width="1" Height="1"><Color>clYellow</Color></State>
            <Font Name="Verdana" Size="12" Style="bold" Color="clBlue"/></Part>
          <Part RelPos="8" X="1" Y="2" X2="3" Y2="4" Scale="False" Visible="False"/>
          <Part Width="40" Scale="False"/>
          <Part RelPos="12" Height="15" Scale="False"/></Item></Skin>)"));
    ASSERT_TRUE(engine.LoadSkinDocument(document.Get(), QStringLiteral("Case")));
    const TSkinItem* item = engine.FindLoadedItem(QStringLiteral("A"));

    TWinControl parent(nullptr);
    // The 200 x 100 parent is the base of all the sums below. The parts say Scale="False", and the
    // numbers are expected exactly as written in the file.
    parent.SetBounds(0, 0, 200, 100);
    TWinControl child(nullptr);
    child.SetParent(&parent);
    child.SetBounds(10, 11, 50, 20);

    item->GetPart(0)->ApplyTo(&child);
    // The anchors follow from RelPos 6: held on the right and at both top and bottom, so the child
    // stays in place when the parent is resized.
    EXPECT_EQ(child.Anchors(), TAnchors(akTop) | akRight | akBottom);
    EXPECT_EQ(child.Left(), 200 - 30 - 5);
    EXPECT_EQ(child.Top(), 6);
    EXPECT_EQ(child.Width(), 30);
    // The height comes from the two distances, 100 - 7 - 6 = 87, as the part gives no Height.
    EXPECT_EQ(child.Height(), 100 - 7 - 6);
    // The colour is the one written in the part's state, while the font further down stands on the
    // part itself.
    EXPECT_EQ(child.Color(), clYellow);
    EXPECT_FALSE(child.Enabled());
    EXPECT_EQ(child.Font()->Name(), QStringLiteral("Verdana"));
    EXPECT_EQ(child.Font()->Size(), 12);
    EXPECT_TRUE(child.Font()->Style().Contains(fsBold));
    EXPECT_EQ(child.Font()->Color(), clBlue);

    // The parts are applied one after another to the same child, so every block starts from what
    // the one before left behind.
    item->GetPart(1)->ApplyTo(&child);
    EXPECT_EQ(child.Anchors(), TAnchors(akLeft) | akTop | akRight | akBottom);
    EXPECT_EQ(child.Left(), 1);
    EXPECT_EQ(child.Top(), 2);
    EXPECT_EQ(child.Width(), 200 - 3 - 1);
    EXPECT_EQ(child.Height(), 100 - 4 - 2);
    EXPECT_FALSE(child.Visible());
    // This part has Enabled at its default, true, yet the child stays disabled from the first
    // part. Applying a part can switch a control off but does not switch it back on.
    EXPECT_FALSE(child.Enabled());  // True values change nothing

    // Unknown kinds keep the anchors and place at the current corner.
    item->GetPart(3)->ApplyTo(&child);
    EXPECT_EQ(child.Anchors(), TAnchors(akLeft) | akTop | akRight | akBottom);
    // RelPos 12 is no known kind and the part gives no X, so the left edge of 1 is the one set by
    // the fill before.
    EXPECT_EQ(child.Left(), 1);
    EXPECT_EQ(child.Height(), 15);

    // Without a parent only the size is taken.
    item->GetPart(2)->ApplyTo(&parent);
    EXPECT_EQ(parent.Left(), 0);
    EXPECT_EQ(parent.Width(), 40);
    EXPECT_EQ(parent.Height(), 100);
}

TEST_F(SkinModelControls, ControlsInDesignModeAreLeftAlone) {
    TSkinItem item(nullptr, nullptr);
    TSkinItemPart part(&item);
    // Set together with a width, so the test sees both the placing and the hiding held back in
    // design mode.
    part.Visible = false;
    part.Position.Width = 77;
    TWinControl control(nullptr);
    control.SetBounds(0, 0, 10, 10);
    control.SetComponentStateFlags(csDesigning, true);
    part.ApplyTo(&control);
    EXPECT_EQ(control.Width(), 10);
    // The same part is applied to the same control with only the flag cleared, which proves that
    // the flag alone held back the first call.
    control.SetComponentStateFlags(csDesigning, false);
    part.ApplyTo(&control);
    EXPECT_EQ(control.Width(), 77);
    EXPECT_FALSE(control.Visible());
}

}  // namespace
