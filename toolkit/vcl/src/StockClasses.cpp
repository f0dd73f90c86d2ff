// The stock classes, property roots and identifier tables the property index needs.
#include "vcl/StockClasses.h"

#include <mutex>

#include "vcl/ActnList.h"
#include "vcl/Application.h"
#include "vcl/ClassRegistry.h"
#include "vcl/Cursors.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

// Brings ColorIdents into the entry type CursorIdents uses, so both can go to
// RegisterIntegerIdents. Source order is kept, and the names are copied into QStrings of their
// own.
std::vector<TIdentMapEntry> ColorIdentTable() {
    std::vector<TIdentMapEntry> table;
    for (const TColorIdent& entry : ColorIdents()) {
        table.push_back({entry.Value, QString::fromLatin1(entry.Name)});
    }
    return table;
}

// The roots are passed by address. Each staticMetaObject is a static member, so a pointer to it
// stays valid after this loop and its temporary list are gone.
void RegisterPropertyRoots() {
    for (const QMetaObject* root :
         {&TControl::staticMetaObject, &TTimer::staticMetaObject, &TBasicAction::staticMetaObject,
          &TCustomActionList::staticMetaObject, &TCustomImageList::staticMetaObject,
          &TMenuItem::staticMetaObject, &TPopupMenu::staticMetaObject,
          &TOpenDialog::staticMetaObject, &TApplication::staticMetaObject,
          &TScreen::staticMetaObject}) {
        RegisterPropertyRoot(root);
    }
}

// Has no guard of its own against a second run; RegisterStockClasses supplies it, so call that
// instead.
void RegisterEverything() {
    RegisterPropertyRoots();
    RegisterClasses(
        {ClassOf<TMargins>(), ClassOf<TPadding>(), ClassOf<TSizeConstraints>(), ClassOf<TFont>()});
    RegisterClasses({ClassOf<TForm>(), ClassOf<TFrame>(), ClassOf<TScrollBox>(), ClassOf<TPanel>(),
                     ClassOf<TGroupBox>(), ClassOf<TLabel>(), ClassOf<TPaintBox>(),
                     ClassOf<TImage>(), ClassOf<TButton>(), ClassOf<TCheckBox>(),
                     ClassOf<TRadioButton>(), ClassOf<TEdit>(), ClassOf<TMemo>(),
                     ClassOf<TListBox>(), ClassOf<TComboBox>(), ClassOf<TScrollBar>()});
    RegisterClasses({ClassOf<TTimer>(), ClassOf<TAction>(), ClassOf<TActionList>(),
                     ClassOf<TImageList>(), ClassOf<TMenuItem>(), ClassOf<TPopupMenu>(),
                     ClassOf<TOpenDialog>(), ClassOf<TSaveDialog>()});
    RegisterIntegerIdents("TColor", ColorIdentTable());
    RegisterIntegerIdents("TCursor", CursorIdents());
    RegisterIntegerIdents("TFontCharset", FontCharsetIdents());
}

}  // namespace

// Builds the table on the first call and returns the same vector afterwards, so callers may keep
// the reference while the program runs. A cursor constant missing here has no name in the table
// registered for TCursor.
const std::vector<TIdentMapEntry>& CursorIdents() {
    static const std::vector<TIdentMapEntry> idents{
        {crDefault, QStringLiteral("crDefault")},     {crNone, QStringLiteral("crNone")},
        {crArrow, QStringLiteral("crArrow")},         {crCross, QStringLiteral("crCross")},
        {crIBeam, QStringLiteral("crIBeam")},         {crSizeNESW, QStringLiteral("crSizeNESW")},
        {crSizeNS, QStringLiteral("crSizeNS")},       {crSizeNWSE, QStringLiteral("crSizeNWSE")},
        {crSizeWE, QStringLiteral("crSizeWE")},       {crUpArrow, QStringLiteral("crUpArrow")},
        {crHourGlass, QStringLiteral("crHourGlass")}, {crDrag, QStringLiteral("crDrag")},
        {crNoDrop, QStringLiteral("crNoDrop")},       {crHSplit, QStringLiteral("crHSplit")},
        {crVSplit, QStringLiteral("crVSplit")},       {crMultiDrag, QStringLiteral("crMultiDrag")},
        {crSQLWait, QStringLiteral("crSQLWait")},     {crNo, QStringLiteral("crNo")},
        {crAppStart, QStringLiteral("crAppStart")},   {crHelp, QStringLiteral("crHelp")},
        {crHandPoint, QStringLiteral("crHandPoint")}, {crSizeAll, QStringLiteral("crSizeAll")},
        {crSize, QStringLiteral("crSize")},
    };
    return idents;
}

// Callers on several threads may arrive together: one runs the registration and the others wait
// until it has finished. If RegisterEverything throws, the flag stays unset and the next call
// starts again from the property roots, repeating the steps that had already succeeded.
void RegisterStockClasses() {
    static std::once_flag registered;
    std::call_once(registered, RegisterEverything);
}
