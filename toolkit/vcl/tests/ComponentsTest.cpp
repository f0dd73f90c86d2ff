/*
 * Exercises the toolkit's timers, actions, menus, image lists, clipboard and file dialogs against
 * a running Qt application. Handlers are mostly small local structs bound by method pointer; they
 * write counters or event lists that the test then compares, so the order of events is checked as
 * well as their number. Where a menu or file dialog would block, a runner installed with
 * SetMenuRunner or SetFileDialogRunner takes its place, receives what would have been shown and
 * returns the user's choice. Runners often capture locals by reference, so a test resets them to
 * nullptr before those locals end. The last test instead opens real dialogs and types into them
 * from a callback queued beforehand.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "AppFixture.h"
#include "testsupport/Patience.h"
#include "vcl/ActnList.h"
#include "vcl/Clipbrd.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/PropertyIndex.h"
#include "vcl/StockClasses.h"
#include "vcltest/QtPrinters.h"

namespace {

using ComponentsTest = vcltest::AppTest;

// The timer is declared after the handlers it calls, so it is destroyed first and cannot tick into
// a dead struct.
TEST_F(ComponentsTest, ATimerTicksThroughItsWindowWhileEnabled) {
    struct THandlers {
        int ticks = 0;
        std::vector<UINT> filtered;
        void Tick(TObject*) { ++ticks; }
        // Notes the message without touching the bool, so the message still goes on to its window
        // and the tick still happens.
        void Message(TMsg& message, bool&) { filtered.push_back(message.message); }
    } handlers;
    Application->SetOnMessage(TApplicationMessageEvent(&handlers, &THandlers::Message));
    TTimer timer(nullptr);
    timer.SetInterval(5);
    // The condition is never true, so RunUntil pumps events until it gives up and returns false.
    // That gives a 5 ms timer ample time to fire if it were running.
    EXPECT_TRUE(RunUntil([] { return false; }) == false);
    EXPECT_EQ(handlers.ticks, 0);  // no OnTimer: not running
    timer.SetOnTimer(TNotifyEvent(&handlers, &THandlers::Tick));
    // Three ticks rather than one show that the timer repeats.
    EXPECT_TRUE(RunUntil([&] { return handlers.ticks >= 3; }));
    // Finding WM_TIMER among the filtered messages shows that ticks travel through the
    // application's message handling instead of calling OnTimer directly.
    EXPECT_NE(std::find(handlers.filtered.begin(), handlers.filtered.end(), WM_TIMER),
              handlers.filtered.end());
    timer.SetEnabled(false);
    // The count is read after the timer is disabled, so ticks that came before do not matter;
    // another full wait must leave it unchanged.
    const int stopped = handlers.ticks;
    RunUntil([] { return false; });
    EXPECT_EQ(handlers.ticks, stopped);
    // The application outlives this test, so the handler bound to the local struct has to be
    // removed before the struct goes.
    Application->SetOnMessage(nullptr);
}

// State flows from action to control: the caption set before linking arrives with SetAction, and
// later changes of caption, enabled state and hint follow by themselves. Clicks flow the other
// way, from the button to the action.
TEST_F(ComponentsTest, AnActionsStateReachesLinkedControlsAndClicksExecuteIt) {
    TForm form(nullptr);
    auto* list = new TActionList(&form);
    auto* action = new TAction(&form);
    action->SetActionList(list);
    action->SetCaption("Save");
    auto* button = new TWinControl(&form);
    button->SetParent(&form);
    button->SetAction(action);
    EXPECT_EQ(button->Caption(), "Save");
    action->SetCaption("Save As");
    action->SetEnabled(false);
    action->SetHint("Saves|Saves the project");
    EXPECT_EQ(button->Caption(), "Save As");
    EXPECT_FALSE(button->Enabled());
    EXPECT_EQ(button->Hint(), "Saves|Saves the project");

    struct THandlers {
        std::vector<std::string> events;
        bool enable = true;
        void Execute(TObject*) { events.push_back("execute"); }
        void Update(TObject* sender) {
            events.push_back("update");
            // The update handler decides whether the action may run, because Execute asks for an
            // update before it looks at the enabled state.
            static_cast<TAction*>(sender)->SetEnabled(enable);
        }
        void ListExecute(TBasicAction*, bool& handled) {
            events.push_back("list execute");
            // Leaving handled false lets the request go on from the list to the action's own
            // OnExecute.
            handled = false;
        }
    } handlers;
    action->OnExecute = TNotifyEvent(&handlers, &THandlers::Execute);
    action->OnUpdate = TNotifyEvent(&handlers, &THandlers::Update);
    list->OnExecute = TActionEvent(&handlers, &THandlers::ListExecute);
    // The action was disabled above. The click first runs Update, which enables it, and then the
    // list's handler and the action's handler, giving "update", "list execute", "execute".
    button->Click();  // the update enables it first
    EXPECT_TRUE(button->Enabled());
    handlers.enable = false;
    // This time Update disables the action, so Execute stops there and answers false. It adds just
    // the fourth event, a second "update".
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(handlers.events,
              (std::vector<std::string>{"update", "list execute", "execute", "update"}));
    // Freeing the action while the button is still linked must clear the link and the button's
    // OnClick, so that a later click has no path to the freed object.
    delete action;
    EXPECT_EQ(button->Action(), nullptr);
    EXPECT_FALSE(button->OnClick);
}

// The two forms are set up alike except that one is shown, so a difference in the counters can
// come only from visibility.
TEST_F(ComponentsTest, IdleUpdatesTheActionsOfVisibleFormsOnly) {
    struct THandlers {
        int shown = 0;
        int hidden = 0;
        void Shown(TObject*) { ++shown; }
        void Hidden(TObject*) { ++hidden; }
    } handlers;
    TForm visible(nullptr);
    TForm invisible(nullptr);
    auto* a = new TAction(&visible);
    a->SetActionList(new TActionList(&visible));
    a->OnUpdate = TNotifyEvent(&handlers, &THandlers::Shown);
    auto* b = new TAction(&invisible);
    b->SetActionList(new TActionList(&invisible));
    b->OnUpdate = TNotifyEvent(&handlers, &THandlers::Hidden);
    visible.Show();
    // Waiting for the visible form's update proves that idle processing has run; without it the
    // zero checked next would mean nothing.
    EXPECT_TRUE(RunUntil([&] { return handlers.shown > 0; }));
    EXPECT_EQ(handlers.hidden, 0);
}

TEST_F(ComponentsTest, KeyPressesRunTheShortCutsOfActionsAndMenuItems) {
    TForm form(nullptr);
    std::vector<std::string> events;
    struct THandlers {
        // A reference to the test's own vector, so the handlers and the final comparison share one
        // list.
        std::vector<std::string>& events;
        void Save(TObject*) { events.push_back("save"); }
        void Open(TObject*) { events.push_back("open"); }
    } handlers{events};
    auto* action = new TAction(&form);
    action->SetActionList(new TActionList(&form));
    // A shortcut is a modifier flag combined with the key's character code, here Ctrl and S.
    action->SetShortCut(scCtrl | 'S');
    action->OnExecute = TNotifyEvent(&handlers, &THandlers::Save);
    auto* menu = new TPopupMenu(&form);
    auto* item = new TMenuItem(&form);
    item->SetShortCut(scCtrl | 'O');
    item->OnClick = TNotifyEvent(&handlers, &THandlers::Open);
    // The menu is neither popped up nor assigned to a control; belonging to the form is enough for
    // its items' shortcuts to work.
    menu->Items()->Add(item);
    form.Show();
    // Ctrl+P belongs to nothing and must add no event, while Ctrl+S reaches the action and Ctrl+O
    // the menu item.
    for (Qt::Key key : {Qt::Key_S, Qt::Key_O, Qt::Key_P}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(&form, &press);
    }
    // A disabled item ignores its shortcut, so the second Ctrl+O leaves a single "open" in the
    // list.
    item->SetEnabled(false);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QApplication::sendEvent(&form, &press);
    EXPECT_EQ(events, (std::vector<std::string>{"save", "open"}));
}

// Follows one popup from start to end: OnPopup, the building of the Qt menu, the choice, the
// closing and then the click, with the shared event list fixing that order.
TEST_F(ComponentsTest, APopupMenuShowsItsItemsAndClicksTheChosenOneAfterClosing) {
    TPopupMenu menu(nullptr);
    std::vector<std::string> events;
    struct THandlers {
        std::vector<std::string>& events;
        void Popped(TObject*) { events.push_back("popup"); }
        void Clicked(TObject* sender) {
            events.push_back("click " + static_cast<TMenuItem*>(sender)->Name().toStdString());
        }
    } handlers{events};
    menu.OnPopup = TNotifyEvent(&handlers, &THandlers::Popped);
    // The menu owns each new item, while the parent argument decides where it appears: at the top
    // level or inside another item's submenu.
    const auto add = [&](TMenuItem* parent, const char* name, const char* caption) {
        auto* item = new TMenuItem(&menu);
        item->SetName(name);
        item->SetCaption(caption);
        item->OnClick = TNotifyEvent(&handlers, &THandlers::Clicked);
        parent->Add(item);
        return item;
    };
    add(menu.Items(), "miNew", "&New");
    // A caption of "-" turns an item into a separator line.
    add(menu.Items(), "miLine", "-");
    TMenuItem* recent = add(menu.Items(), "miRecent", "Open &Recent");
    // The doubled ampersand stands for a literal one. Qt uses the same escape, so the text is
    // expected to reach the QAction unchanged.
    add(recent, "miFirst", "a && b.vxp");
    add(menu.Items(), "miHidden", "Hidden")->SetVisible(false);
    TMenuItem* small = add(menu.Items(), "miSmall", "Small");
    TMenuItem* large = add(menu.Items(), "miLarge", "Large");
    // With both properties set, choosing one of the two checks it and unchecks the other.
    for (TMenuItem* item : {small, large}) {
        item->SetRadioItem(true);
        item->SetAutoCheck(true);
    }
    std::vector<std::string> shown;
    // Stands in for showing the menu. It gets the finished QMenu and the screen point, and the
    // action it returns counts as the user's choice; nullptr would mean the menu was dismissed.
    SetMenuRunner([&](QMenu& qmenu, QPoint at) -> QAction* {
        EXPECT_EQ(at, QPoint(30, 40));
        QAction* pick = nullptr;
        for (QAction* action : qmenu.actions()) {
            shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            if (action->text() == "Large") pick = action;
            // An item with a submenu adds a second entry, the submenu's first text marked with
            // ">".
            if (action->menu())
                shown.push_back(">" + action->menu()->actions().front()->text().toStdString());
        }
        // Recorded just before the runner returns, so a click delivered while the menu was still
        // open would come ahead of "closed" in the list.
        events.push_back("closed");
        return pick;
    });
    menu.Popup(30, 40);
    SetMenuRunner(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"&New", "-", "Open &Recent", ">a && b.vxp", "Small",
                                               "Large"}));
    EXPECT_EQ(events, (std::vector<std::string>{"popup", "closed", "click miLarge"}));
    EXPECT_TRUE(large->Checked());
    // Clicking from code moves the radio check just as choosing from the menu does.
    small->Click();
    EXPECT_TRUE(small->Checked());
    EXPECT_FALSE(large->Checked());
}

// Separators show only between items that show, as the storyboard's menu needs when its last
// item (Mute) is hidden: none leads, ends or doubles one.
TEST_F(ComponentsTest, APopupMenusSeparatorsShowOnlyBetweenShownItems) {
    struct Case {
        const char* name;
        std::vector<const char*> captions;  // "~" before a hidden item
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases = {
        {"a line between two items", {"A", "-", "B"}, {"A", "-", "B"}},
        {"a line before a hidden last item", {"A", "B", "-", "~Mute"}, {"A", "B"}},
        {"lines that lead or double", {"-", "A", "-", "-", "B", "-"}, {"A", "-", "B"}},
        {"a line around hidden items", {"A", "~H", "-", "~I", "B"}, {"A", "-", "B"}},
        {"only lines", {"-", "-"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPopupMenu menu(nullptr);
        for (const char* caption : c.captions) {
            auto* item = new TMenuItem(&menu);
            // The "~" is a mark for this table alone; it is skipped when the caption is set.
            const bool hidden = caption[0] == '~';
            item->SetCaption(QString::fromLatin1(hidden ? caption + 1 : caption));
            item->SetVisible(!hidden);
            menu.Items()->Add(item);
        }
        std::vector<std::string> shown;
        // The runner refers to a vector that lives for one pass of the loop, so it is removed
        // again in the same pass.
        SetMenuRunner([&shown](QMenu& qmenu, QPoint) -> QAction* {
            for (const QAction* action : qmenu.actions())
                shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            return nullptr;
        });
        menu.Popup(0, 0);
        SetMenuRunner(nullptr);
        EXPECT_EQ(shown, c.shown);
    }
}

// What an item's action allows is asked as the menu pops up, not taken from the last idle
// update: a right click changes the selection just before its menu shows.
TEST_F(ComponentsTest, APopupMenuUpdatesItsItemsActionsBeforeItShows) {
    TForm form(nullptr);
    struct THandlers {
        // The handler reaches the action through this pointer, which is filled in before the
        // handler is bound.
        TAction* action = nullptr;
        bool allowed = false;
        void Update(TObject*) { action->SetEnabled(allowed); }
    } handlers;
    auto* list = new TActionList(&form);
    handlers.action = new TAction(&form);
    handlers.action->SetActionList(list);
    handlers.action->SetCaption(QStringLiteral("Use"));
    handlers.action->OnUpdate = TNotifyEvent(&handlers, &THandlers::Update);
    auto* menu = new TPopupMenu(&form);
    menu->SetName(QStringLiteral("pmCards"));
    auto* parent = new TMenuItem(&form);
    parent->SetCaption(QStringLiteral("More"));
    menu->Items()->Add(parent);
    // The item sits in a submenu, so the update made before showing has to reach nested items as
    // well as the top level.
    auto* item = new TMenuItem(&form);
    item->SetAction(handlers.action);
    parent->Add(item);
    // Leaves the item disabled on purpose. If the popup relied on this old state, the first menu
    // below would show it greyed.
    handlers.action->Update();
    ASSERT_FALSE(item->Enabled());
    std::vector<std::string> shown;
    SetMenuRunner([&](QMenu& qmenu, QPoint) -> QAction* {
        // The first top-level entry is "More", and the first entry of its submenu is the item
        // linked to the action.
        const QAction* use = qmenu.actions().front()->menu()->actions().front();
        // The QMenu's object name is expected to be the component's Name, so the record also shows
        // which menu was built.
        shown.push_back(qmenu.objectName().toStdString() + " " + use->text().toStdString() +
                        (use->isEnabled() ? " enabled" : " greyed"));
        return nullptr;
    });
    handlers.allowed = true;
    menu->Popup(0, 0);
    // The second popup checks the other direction: an item enabled a moment ago turns grey again.
    handlers.allowed = false;
    menu->Popup(0, 0);
    SetMenuRunner(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"pmCards Use enabled", "pmCards Use greyed"}));
}

// The bitmaps are small enough to follow each pixel by hand, from the strip through the split and
// the mask to the drawn result.
TEST_F(ComponentsTest, ImageListsSplitMaskAndDraw) {
    TImageList images(nullptr);
    images.SetWidth(2);
    images.SetHeight(2);
    // A strip 4 wide holds two cells of width 2. Strip pixel (2,1) therefore becomes pixel (0,1)
    // of image 1, since 2 - 2 = 0.
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(4, 2);
    strip.Canvas()->SetPixel(0, 0, TColor(RGB(255, 0, 0)));
    strip.Canvas()->SetPixel(1, 0, TColor(RGB(255, 0, 255)));
    strip.Canvas()->SetPixel(2, 1, TColor(RGB(0, 0, 255)));
    // The return value is the index of the first image added, although the call adds two.
    EXPECT_EQ(images.AddMasked(&strip, TColor(RGB(255, 0, 255))), 0);
    EXPECT_EQ(images.Count(), 2);
    EXPECT_EQ(images.Image(0).pixel(0, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(images.Image(0).pixel(1, 0)), 0);
    EXPECT_EQ(images.Image(1).pixel(0, 1), qRgba(0, 0, 255, 255));
    // With two images the valid indexes are 0 and 1; anything past them throws instead of giving
    // an empty image.
    EXPECT_THROW(images.Image(2), EInvalidOperation);

    TBitmap canvas;
    canvas.SetPixelFormat(pf24bit);
    canvas.SetSize(4, 4);
    // Drawn at (1,1), the masked pixel (1,0) of image 0 lands on (2,1). The green placed there
    // shows whether masked pixels are skipped.
    canvas.Canvas()->SetPixel(2, 1, TColor(RGB(0, 255, 0)));
    images.Draw(canvas.Canvas(), 1, 1, 0);
    EXPECT_EQ(canvas.Canvas()->Pixel(1, 1), TColor(RGB(255, 0, 0)));
    EXPECT_EQ(canvas.Canvas()->Pixel(2, 1), TColor(RGB(0, 255, 0)));  // masked: left as it was
    images.Delete(0);
    EXPECT_EQ(images.Count(), 1);
    // Changing the cell size empties the list, so the size has to be set before images are added.
    images.SetWidth(4);
    EXPECT_EQ(images.Count(), 0);
}

TEST_F(ComponentsTest, ImageListDrawStylesGoThroughDoDrawAndFormFilesSetThem) {
    // Overrides DoDraw to record the style flags and then passes the call on, so both the flags
    // and the resulting pixels can be checked.
    struct TRecordingList : TImageList {
        using TImageList::TImageList;
        std::vector<UINT> styles;
        void DoDraw(int index, TCanvas* canvas, int x, int y, UINT style, bool enabled) override {
            styles.push_back(style);
            TImageList::DoDraw(index, canvas, x, y, style, enabled);
        }
    } images(nullptr);
    RegisterStockClasses();
    // Each property is set from text, as in a form file, and must read back as the same text. The
    // values stay in force: the blue background, red blend colour and selected style decide the
    // results further down.
    for (const auto& [property, text] : {std::pair{"BkColor", "clBlue"},
                                         {"BlendColor", "clRed"},
                                         {"DrawingStyle", "dsSelected"},
                                         {"AllocBy", "12"},
                                         {"Masked", "False"},
                                         {"ShareImages", "True"}}) {
        SetPropertyText(PublishedOf(&images), property, text);
        EXPECT_EQ(GetPropertyText(PublishedOf(&images), property), text) << property;
    }
    EXPECT_EQ(images.AllocBy(), 12);
    images.SetWidth(2);
    images.SetHeight(1);
    // One cell of two pixels: white is part of the image, while fuchsia is masked out.
    TBitmap cell;
    cell.SetPixelFormat(pf24bit);
    cell.SetSize(2, 1);
    cell.Canvas()->SetPixel(0, 0, clWhite);
    cell.Canvas()->SetPixel(1, 0, clFuchsia);
    images.AddMasked(&cell, clFuchsia);

    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(2, 1);
    const auto drawn = [&](TDrawingStyle drawingStyle, TImageType imageType) {
        // Both pixels are painted green before each draw, so a pixel the draw leaves alone reads
        // as green and not as the previous case's result.
        target.Canvas()->SetPixel(0, 0, clGreen);
        target.Canvas()->SetPixel(1, 0, clGreen);
        images.Draw(target.Canvas(), 0, 0, 0, drawingStyle, imageType);
        return std::pair{target.Canvas()->Pixel(0, 0), target.Canvas()->Pixel(1, 0)};
    };
    struct TCase {
        TDrawingStyle drawingStyle;
        TImageType imageType;
        UINT flags;
        // The expected colours of the white image pixel and of the masked pixel, in that order.
        TColor shown, hidden;
    };
    // Selected mixes white half with red, so green and blue fall from 255 to 127; focus mixes a
    // quarter, giving 191. Masked pixels take the blue BkColor unless the style is transparent,
    // which leaves the green. Drawing the mask gives black for the image and white for the masked
    // part.
    for (const TCase& c : {
             TCase{dsNormal, itImage, ILD_NORMAL, clWhite, clBlue},  // over BkColor
             TCase{dsTransparent, itImage, ILD_TRANSPARENT, clWhite, clGreen},
             TCase{dsSelected, itImage, ILD_SELECTED, TColor(RGB(255, 127, 127)), clBlue},
             TCase{dsFocus, itImage, ILD_FOCUS, TColor(RGB(255, 191, 191)), clBlue},
             TCase{dsTransparent, itMask, ILD_TRANSPARENT | ILD_MASK, clBlack, clWhite},
         }) {
        images.styles.clear();
        EXPECT_EQ(drawn(c.drawingStyle, c.imageType), std::pair(c.shown, c.hidden))
            << c.drawingStyle << " " << c.imageType;
        // Comparing the whole vector also proves that one Draw makes exactly one DoDraw call.
        EXPECT_EQ(images.styles, std::vector<UINT>{c.flags});
    }
    images.styles.clear();
    // Without a style argument the list's DrawingStyle applies, which was set to dsSelected from
    // text above.
    images.Draw(target.Canvas(), 0, 0, 0);  // the list's own style
    EXPECT_EQ(images.styles, std::vector<UINT>{ILD_SELECTED});
}

TEST_F(ComponentsTest, ImageListUpdateGivesOneChange) {
    int changes = 0;
    struct TCounter {
        int* count;
        void Changed(TObject*) { ++*count; }
    } counter{&changes};
    TImageList images(nullptr);
    images.OnChange = TNotifyEvent(&counter, &TCounter::Changed);
    TBitmap strip;
    strip.SetPixelFormat(pf24bit);
    strip.SetSize(32, 16);
    // Between BeginUpdate and EndUpdate changes are held back, so two additions end in a single
    // OnChange when the update closes.
    images.BeginUpdate();
    images.Add(&strip);
    images.Add(&strip);
    EXPECT_EQ(changes, 0);
    images.EndUpdate();
    EXPECT_EQ(changes, 1);
    // An update in which nothing changed must stay silent, so the count remains 1.
    images.BeginUpdate();
    images.EndUpdate();
    EXPECT_EQ(changes, 1);
}

TEST_F(ComponentsTest, ClipboardTextRoundTrip) {
    // The dash lies outside ASCII, so the comparison fails if the text loses its encoding on the
    // way through the clipboard.
    Clipboard()->SetAsText(QString::fromUtf8("Urlaub am Meer – 2026"));
    EXPECT_TRUE(Clipboard()->HasText());
    EXPECT_EQ(Clipboard()->AsText(), QString::fromUtf8("Urlaub am Meer – 2026"));
    Clipboard()->Clear();
    EXPECT_EQ(Clipboard()->AsText(), "");
}

// Covers the path of a request in both directions: how filters, index, options and extension
// become a request, and how the answer changes the dialog component.
TEST_F(ComponentsTest, FileDialogsTranslateFiltersAndAnswers) {
    // A description that already names its patterns does not name them twice.
    const struct {
        // Captions and patterns alternate between bars. Semicolons become the blanks Qt expects,
        // and a caption with an empty pattern, such as "Broken|", is dropped. "(old)" is not a
        // pattern list, so "Projects (old)" still gets its "(*.vxp)".
        const char* filter;
        QStringList names;
    } filters[] = {
        {"Text|*.txt|All|*.*", {"Text (*.txt)", "All (*.*)"}},
        {"Pictures|*.jpg;*.png|Broken|", {"Pictures (*.jpg *.png)"}},
        {"Quellary Projects (*.vxp)|*.vxp", {"Quellary Projects (*.vxp)"}},
        {"Pictures (*.jpg;*.png)|*.jpg;*.png", {"Pictures (*.jpg *.png)"}},
        {"Pictures (*.jpg *.png)|*.jpg;*.png", {"Pictures (*.jpg *.png)"}},
        {"Projects (old)|*.vxp", {"Projects (old) (*.vxp)"}},
    };
    for (const auto& each : filters) EXPECT_EQ(NameFilters(each.filter), each.names) << each.filter;

    TSaveDialog save(nullptr);
    save.SetFilter("Projects|*.vxp|All|*.*");
    // FilterIndex counts from 1 but the request and the answer count from 0: the 2 set here is
    // seen as 1, and the answer's 0 comes back as 1.
    save.SetFilterIndex(2);
    save.SetDefaultExt("vxp");
    save.SetOptions(ofOverwritePrompt);
    TFileDialogRequest seen;
    SetFileDialogRunner([&](const TFileDialogRequest& request) {
        // The request is copied so that it can be examined after Execute has returned.
        seen = request;
        return TFileDialogAnswer{true, {"/home/u/holiday"}, 0};
    });
    ASSERT_TRUE(save.Execute());
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.filterIndex, 1);
    // The answer had no extension, so DefaultExt is appended to it.
    EXPECT_EQ(save.FileName(), "/home/u/holiday.vxp");
    EXPECT_EQ(save.FilterIndex(), 1);

    TOpenDialog open(nullptr);
    open.SetOptions(ofAllowMultiSelect | ofFileMustExist);
    SetFileDialogRunner([](const TFileDialogRequest&) {
        return TFileDialogAnswer{true, {"/p/b.jpg", "/p/a.jpg"}, -1};
    });
    ASSERT_TRUE(open.Execute());
    // Files keeps the order of the answer without sorting it, and FileName is the first of them.
    EXPECT_EQ(open.Files(), (QStringList{"/p/b.jpg", "/p/a.jpg"}));
    EXPECT_EQ(open.FileName(), "/p/b.jpg");
    // A default-constructed answer stands for a cancelled dialog.
    SetFileDialogRunner([](const TFileDialogRequest&) { return TFileDialogAnswer{}; });
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName(), "/p/b.jpg");  // a cancelled dialog keeps what was there
    SetFileDialogRunner(nullptr);

    // From here a real QFileDialog is configured but not shown, to check how a request maps onto
    // Qt's settings.
    QFileDialog dialog;
    TFileDialogRequest request;
    request.nameFilters = NameFilters("Text|*.txt|All|*.*");
    request.filterIndex = 1;
    request.options = ofAllowMultiSelect;
    ConfigureFileDialog(dialog, request);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog.selectedNameFilter(), "All (*.*)");
    // The request lacks ofOverwritePrompt, so Qt's own overwrite question has to be switched off.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// A camera's upper-case names pass lower-case patterns: the dialog lists IMG_0001.JPG under
// "*.jpg" and leaves a text file out.
TEST_F(ComponentsTest, FileDialogPatternsMatchNamesWhateverTheirCase) {
    QTemporaryDir folder;
    for (const char* name : {"IMG_0001.JPG", "note.txt"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFileDialog dialog;
    // The test looks inside the dialog for Qt's file model, which a native dialog would not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    TFileDialogRequest request;
    request.nameFilters = NameFilters("Pictures|*.jpg;*.png");
    request.initialDir = folder.path();
    ConfigureFileDialog(dialog, request);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const QModelIndex root = model->index(folder.path());
    // QFileSystemModel reads folders in the background, so the rows appear only after events have
    // been processed.
    ASSERT_TRUE(RunUntil([&] { return model->rowCount(root) > 0; }));
    QStringList listed;
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex item = model->index(row, 0, root);
        // A model may keep names its filter rejects as disabled rows, so only enabled rows count
        // as listed.
        if (model->flags(item) & Qt::ItemIsEnabled) listed << model->fileName(item);
    }
    EXPECT_EQ(listed, QStringList{"IMG_0001.JPG"});
}

// Once the dialog lists as many entries as `shown`, `text` is typed into its name row and Enter
// pressed there, as a person does; the failure is noted when it cannot be typed.
void TypeIntoRow(QFileDialog& dialog, const QString& text, int shown) {
    // These are the object names Qt gives the widgets inside its own file dialog; a native dialog
    // has neither.
    auto* row = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!row || !list) {
        ADD_FAILURE() << "the dialog has no name row or list";
        return;
    }
    const auto listed = [list, shown] {
        return list->model()->rowCount(list->rootIndex()) == shown;
    };
    // A widget has keyboard focus only while its window is active, so the window is activated
    // before the row.
    dialog.activateWindow();
    row->setFocus();
    // Both conditions are needed: the folder is listed in the background, and keys must not be
    // sent before the row holds the focus.
    if (!vcltest::RunLoopUntil([&] { return listed() && row->hasFocus(); },
                               testsupport::kPatience)) {
        ADD_FAILURE() << "the dialog did not list its folder with the row focused";
        return;
    }
    QTest::keyClicks(row, text);
    QTest::keyClick(row, Qt::Key_Return);
}

// The names a file dialog's name row holds: one name, or several in double quotes, each taken
// from the dialog's folder unless absolute or a home folder's, in the order typed; names with
// blanks and quotes, a missing file, a folder, a word outside quotes, an unclosed quote, an empty
// name and a repeat.
TEST_F(ComponentsTest, TheNameRowOfAFileDialogNamesEveryFileTyped) {
    QTemporaryDir folder;
    QTemporaryDir other;
    const auto in = [&folder](const QString& name) { return folder.path() + u'/' + name; };
    const QString elsewhere = other.filePath(QStringLiteral("c.jpg"));
    for (const QString& path : {in("a.jpg"), in("b.mp4"), in("two words.jpg"),
                                in("say \"cheese\".jpg"), in("~odd.jpg"), elsewhere}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // "~name" is expected to give the account's home from the user database, whereas "~/" gives
    // QDir::homePath, which follows the environment. The two can differ, so each has its own
    // expected value.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    const QString myName = QString::fromLocal8Bit(me->pw_name);
    const QString myHome = QString::fromLocal8Bit(me->pw_dir);

    // A row that does not begin with a quote is one name here, blanks and inner quotes included.
    // In quoted rows the empty name is skipped and the repeat dropped, so "a.jpg" "" "a.jpg" gives
    // one file. A tilde with no matching account is an ordinary character, so "~odd.jpg" stays in
    // the folder.
    const struct {
        QString typed;
        QStringList files;
    } rows[] = {
        {"a.jpg", {in("a.jpg")}},
        {"two words.jpg", {in("two words.jpg")}},
        {"say \"cheese\".jpg", {in("say \"cheese\".jpg")}},
        {u'"' + in("a.jpg") + "\" \"" + in("b.mp4") + "\" \"" + elsewhere + u'"',
         {in("a.jpg"), in("b.mp4"), elsewhere}},
        {"\"b.mp4\" \"a.jpg\"", {in("b.mp4"), in("a.jpg")}},
        {"\"a.jpg\" \"" + elsewhere + "\" \"two words.jpg\"",
         {in("a.jpg"), elsewhere, in("two words.jpg")}},
        {"\"say \"cheese\".jpg\" \"two words.jpg\" \"a.jpg\"",
         {in("say \"cheese\".jpg"), in("two words.jpg"), in("a.jpg")}},
        {"\"a.jpg\" \"gone.jpg\"", {in("a.jpg"), in("gone.jpg")}},
        {"\"sub\" \"a.jpg\"", {in("sub"), in("a.jpg")}},
        {"\"a.jpg\" b.mp4 \"two words.jpg", {in("a.jpg"), in("b.mp4"), in("two words.jpg")}},
        {"\"a.jpg\" \"\" \"a.jpg\"", {in("a.jpg")}},
        {"\"~/x.jpg\" \"~" + myName + "/y.jpg\" \"~odd.jpg\" \"~no-such-person-here/z.jpg\"",
         {QDir::homePath() + "/x.jpg", myHome + "/y.jpg", in("~odd.jpg"),
          in("~no-such-person-here/z.jpg")}},
        {"", {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TypedFileNames(row.typed, folder.path()), row.files) << row.typed.toStdString();
        // A trailing slash on the folder must not lead to a doubled slash in the results.
        EXPECT_EQ(TypedFileNames(row.typed, folder.path() + u'/'), row.files)
            << row.typed.toStdString() << " (the folder with a trailing slash)";
    }
}

// Names typed into the open dialog's name row reach the caller, every one in the order typed,
// whether the dialog's list picks them or not: a name the chosen filter leaves out, a missing
// file (the caller says why it cannot take it), names with blanks and quotes, names of another
// folder. A folder among them opens that folder and hands nothing over, as the dialog does.
TEST_F(ComponentsTest, AnOpenDialogAnswersEveryNameTypedIntoItsRow) {
    QTemporaryDir folder;
    QTemporaryDir other;
    const auto in = [&folder](const QString& name) { return folder.path() + u'/' + name; };
    const QString elsewhere = other.filePath(QStringLiteral("e.jpg"));
    const QStringList names{"a.jpg", "b.mp4", "c.jpg", "d.jpg", "say \"cheese\".jpg"};
    for (const QString& name : names) {
        QFile file(in(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile(elsewhere).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(elsewhere));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // Filter indexes count from 1, in the order of the filter string set below.
    constexpr int kPictures = 1;
    constexpr int kMedia = 2;
    // Puts each name in double quotes with a blank between them, so a and b become "a" "b".
    const auto quoted = [](const QStringList& typed) { return u'"' + typed.join("\" \"") + u'"'; };

    struct TOutcome {
        bool accepted = false;
        QStringList files;
        QString folderShown;  // the dialog's folder when it stayed open
    };
    // The dialog opens in the folder and, once it lists the entries its filter shows, takes the
    // text typed into its row; one that stays open is closed.
    const auto typeInto = [&](const QString& text, int filterIndex) {
        TOpenDialog open(nullptr);
        open.SetOptions(ofAllowMultiSelect | ofFileMustExist);
        open.SetFilter("Pictures|*.jpg|Media|*.jpg;*.mp4");
        open.SetFilterIndex(filterIndex);
        open.SetInitialDir(folder.path());
        // Four .jpg files and the folder "sub" make 5; the media filter adds b.mp4, which makes 6.
        // Adding a file to the setup means changing these numbers, or the wait in TypeIntoRow runs
        // out.
        const int shown = filterIndex == kMedia ? 6 : 5;  // the files it shows and the folder
        TOutcome outcome;
        // Queued before Execute because Execute returns only once the dialog has closed. The
        // locals captured by reference are still alive for the same reason.
        Later([&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr) << "no file dialog showed";
            TypeIntoRow(*dialog, text, shown);
            // An accepted dialog has already closed; what follows is for one that stayed open.
            if (!dialog->isVisible()) return;
            outcome.folderShown = dialog->directory().absolutePath();
            // Without this, a dialog that did not accept the text would keep Execute, and so the
            // test, waiting.
            dialog->reject();
        });
        outcome.accepted = open.Execute();
        if (outcome.accepted) outcome.files = open.Files();
        return outcome;
    };

    // The third row types b.mp4 under the picture filter, which does not list it, and the last
    // names a file that does not exist; both must still reach the caller in their place.
    const struct {
        QString typed;
        int filterIndex;
        QStringList files;
    } rows[] = {
        {quoted({in("a.jpg"), in("b.mp4"), in("c.jpg"), in("d.jpg")}),
         kMedia,
         {in("a.jpg"), in("b.mp4"), in("c.jpg"), in("d.jpg")}},
        {quoted({"d.jpg", "a.jpg", "b.mp4"}), kMedia, {in("d.jpg"), in("a.jpg"), in("b.mp4")}},
        {quoted({in("a.jpg"), in("b.mp4"), in("c.jpg")}),
         kPictures,
         {in("a.jpg"), in("b.mp4"), in("c.jpg")}},
        {quoted({"c.jpg", elsewhere}), kMedia, {in("c.jpg"), elsewhere}},
        {quoted({"say \"cheese\".jpg", "a.jpg"}), kMedia, {in("say \"cheese\".jpg"), in("a.jpg")}},
        {quoted({"a.jpg", "gone.jpg", "c.jpg"}),
         kMedia,
         {in("a.jpg"), in("gone.jpg"), in("c.jpg")}},
    };
    for (const auto& row : rows) {
        const TOutcome outcome = typeInto(row.typed, row.filterIndex);
        EXPECT_TRUE(outcome.accepted) << row.typed.toStdString();
        EXPECT_EQ(outcome.files, row.files) << row.typed.toStdString();
    }

    // The folder comes first and a valid file second, yet no file is returned: the dialog moves
    // into "sub" and stays open until the callback rejects it.
    const TOutcome folderTyped = typeInto(quoted({"sub", "a.jpg"}), kMedia);
    EXPECT_FALSE(folderTyped.accepted);
    EXPECT_EQ(folderTyped.folderShown, in("sub"));
}

}  // namespace
