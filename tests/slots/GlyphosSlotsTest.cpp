/*
 * Pins the positions of the virtual functions of the font library, the title manager and the
 * single title. The lists have no gaps, so an operation inserted anywhere but at the end of an
 * interface shows up as a run of failed rows that starts at the place of the change.
 */
#include "InterfaceSlots.h"
#include "glyphos/TitleInterfaces.h"

using namespace slots;

// In ITitle the setters at 11 to 18 and the getters at 21 to 28 follow the same order, so a getter
// sits 10 after its setter: SetCharFont is 13 and GetCharFont 23, SetAlignAt is 18 and GetAlign
// 28. InsertChar and DeleteChar fill 19 and 20 between the two blocks.
TEST(InterfaceSlots, TitleInterfaces) {
    ExpectSlots({
        SLOT(IFontLibrary, AddFontFile, 3),
        SLOT(IFontLibrary, GetFontCount, 4),
        SLOT(IFontLibrary, GetFontName, 5),

        SLOT(ITitleManager, SetCanvasSize, 3),
        SLOT(ITitleManager, GetExtent, 4),
        SLOT(ITitleManager, AddTitle, 5),
        SLOT(ITitleManager, GetTitleCount, 6),
        SLOT(ITitleManager, DeleteTitle, 7),
        SLOT(ITitleManager, SetTitlePos, 8),
        SLOT(ITitleManager, GetTitlePos, 9),
        SLOT(ITitleManager, GetTitle, 10),
        SLOT(ITitleManager, RenderTo, 11),
        SLOT(ITitleManager, Render, 12),
        SLOT(ITitleManager, IsEmpty, 13),

        SLOT(ITitle, SetText, 3),
        SLOT(ITitle, SetFont, 4),
        SLOT(ITitle, SetFill, 5),
        SLOT(ITitle, SetShadow, 6),
        SLOT(ITitle, SetBorder, 7),
        SLOT(ITitle, SetRowSpace, 8),
        SLOT(ITitle, SetLineSpace, 9),
        SLOT(ITitle, SetAlign, 10),
        SLOT(ITitle, SetChar, 11),
        SLOT(ITitle, SetCharRowSpace, 12),
        SLOT(ITitle, SetCharFont, 13),
        SLOT(ITitle, SetCharFill, 14),
        SLOT(ITitle, SetCharShadow, 15),
        SLOT(ITitle, SetCharBorder, 16),
        SLOT(ITitle, SetLineSpaceAt, 17),
        SLOT(ITitle, SetAlignAt, 18),
        SLOT(ITitle, InsertChar, 19),
        SLOT(ITitle, DeleteChar, 20),
        SLOT(ITitle, GetChar, 21),
        SLOT(ITitle, GetCharRowSpace, 22),
        SLOT(ITitle, GetCharFont, 23),
        SLOT(ITitle, GetCharFill, 24),
        SLOT(ITitle, GetCharShadow, 25),
        SLOT(ITitle, GetCharBorder, 26),
        SLOT(ITitle, GetLineSpace, 27),
        SLOT(ITitle, GetAlign, 28),
        SLOT(ITitle, GetLineCount, 29),
        SLOT(ITitle, GetCharCount, 30),
        SLOT(ITitle, Layout, 31),
        SLOT(ITitle, GetSize, 32),
        SLOT(ITitle, GetText, 33),
        SLOT(ITitle, Render, 34),
    });
}
