// What the list view tests share: the default skin in the engine, a form to show views on, an
// event sink and helpers that read the items back.
#pragma once

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <functional>

#include "AppFixture.h"
#include "StockTestSupport.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQListItems.h"
#include "kqcontrols/KQListView.h"
#include "kqcontrols/KQSkinEngine.h"

namespace listviewtest {

using stocktest::TTestForm;

class ListViewTest : public vcltest::AppTest {
protected:
    // The classes are registered and the engine gets its preload list and folder before Reload, so
    // the reload works on this test's skin. absolutePath keeps the folder independent of later
    // changes to the working directory.
    ListViewTest() {
        RegisterControlClasses();
        TKQSkinEngine& engine = *SkinEngine();
        engine.SetPreloadList({QStringLiteral("Controls.xml")});
        engine.SetSkinFolder(QDir(QStringLiteral(SKIN_FOLDER)).absolutePath());
        engine.Reload();
    }
};

// Receives the view's events: logs them and answers as the test sets it up.
struct TSink {
    // Entries stand in the order the events came, so a test can check the events and their order
    // with one list comparison.
    QStringList Log;
    // Compare calls this without testing it, so it must be set before a view with Compare attached
    // sorts. An empty std::function throws when called.
    std::function<int(TKQListItem*, TKQListItem*)> Comparison;
    std::function<void(TKQListItem*, QString&)> Edited;
    TWinControl* EditControl = nullptr;
    bool AllowEdit = true;

    void Deleted(TObject*, TKQListItem* item) { Log << "deleted " + item->Caption(); }
    void Inserted(TObject*, TKQListItem* item) { Log << "inserted " + item->Caption(); }
    void Compare(TObject*, TKQListItem* a, TKQListItem* b, int, int& compare) {
        compare = Comparison(a, b);
    }
    QString Refused;  // the caption whose changes OnChanging refuses
    void Changing(TObject*, TKQListItem* item, TItemChange, bool& allow) {
        allow = item->Caption() != Refused;
    }
    void Changed(TObject*, TKQListItem* item, TItemChange change) {
        // The change is logged as the number of its enumerator, so expected logs depend on the
        // order of TItemChange.
        Log << QStringLiteral("change %1 %2").arg(item->Caption()).arg(int(change));
    }
    void SelectItem(TObject*, TKQListItem* item, bool selected) {
        Log << QStringLiteral("select %1 %2").arg(item->Caption()).arg(selected);
    }
    void Editing(TObject*, TKQListItem* item, bool& allow) {
        Log << "editing " + item->Caption();
        allow = AllowEdit;
    }
    void EditedText(TObject*, TKQListItem* item, QString& text) {
        // Logged before Edited runs, so the log keeps the text as the view passed it even if
        // Edited then replaces it. The two-argument form of arg fills both places at once, so a
        // caption containing "%2" is not expanded again.
        Log << QStringLiteral("edited %1 %2").arg(item->Caption(), text);
        if (Edited) Edited(item, text);
    }
    TWinControl* GetEditControl(TKQCustomListView*) { return EditControl; }
    // Custom draw: every call logged as "item CAPTION STAGE" or "sub CAPTION COLUMN STAGE";
    // DefaultDraw is left as SkipDefault says.
    bool SkipDefault = false;
    // Counts calls, not items: an item drawn in two stages adds two.
    int ItemDraws = 0;
    void DrawItem(TKQCustomListView*, TKQListItem* item, TCustomDrawState, TCustomDrawStage stage,
                  bool& defaultDraw) {
        ++ItemDraws;
        Log << QStringLiteral("item %1 %2").arg(item->Caption()).arg(int(stage));
        // The flag is only ever cleared here. With SkipDefault off, the caller's own value stands.
        if (SkipDefault) defaultDraw = false;
    }
    void DrawSubItem(TKQCustomListView*, TKQListItem* item, int column, TCustomDrawState,
                     TCustomDrawStage stage, bool& defaultDraw) {
        Log << QStringLiteral("sub %1 %2 %3").arg(item->Caption()).arg(column).arg(int(stage));
        if (SkipDefault) defaultDraw = false;
    }
    // For the draw event that passes no stage. It logs nothing and leaves the flag as the caller
    // set it.
    void PlainDrawItem(TKQCustomListView*, TKQListItem*, TCustomDrawState, bool&) {}
};

// A form with one view on it, shown and focused, and image lists of coloured blocks.
class ShownViewTest : public ListViewTest {
protected:
    ShownViewTest() {
        large.SetWidth(48);
        large.SetHeight(36);
        // Hues 0, 100 and 200 keep the three blocks apart. Each image goes into both lists in the
        // same turn, so one image index means the same colour in either size.
        for (int i = 0; i < 3; ++i) {
            QImage image(48, 36, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv(i * 100, 200, 220));
            large.AddImage(image);
            small.AddImage(image.scaled(16, 16));
        }
        view.SetParent(&form);
        view.SetBounds(10, 10, 380, 260);
        view.SetLargeImages(&large);
        view.SetSmallImages(&small);
    }

    void ShowAndFocus() {
        form.Show();
        form.activateWindow();
        // Lets the pending show and activation events run before the view asks for the focus. The
        // second call below delivers the focus change itself.
        QApplication::processEvents();
        view.SetFocus();
        QApplication::processEvents();
    }

    // N items "I0" ... with images 0, 1, 2 in turn.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            TKQListItem* item = view.Items()->Add();
            item->SetCaption(QStringLiteral("I%1").arg(i));
            // Stays within the three images made in the constructor; item 4, for example, gets
            // image 1.
            item->SetImageIndex(i % 3);
        }
    }

    static QPoint Centre(const TRect& rect) {
        // Integer division drops a half pixel: left 10 and right 21 give x 15.
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    void Press(QPoint at, WPARAM keys = 0) {
        // The message goes straight to the view, so the real mouse pointer plays no part. The
        // point is in the view's client coordinates, and keys adds modifier flags such as
        // MK_CONTROL.
        view.Perform(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(at.x(), at.y()));
    }
    void Release(QPoint at, WPARAM keys = 0) {
        // MK_LBUTTON is left out because the button is already up when this message is sent.
        view.Perform(WM_LBUTTONUP, keys, MAKELPARAM(at.x(), at.y()));
    }
    void Click(QPoint at, WPARAM keys = 0) {
        Press(at, keys);
        Release(at, keys);
    }
    void ClickItem(int index, WPARAM keys = 0) {
        // Aims at the middle of the icon rectangle, not of the whole item. The item must exist,
        // since its result is used unchecked.
        Click(Centre(view.Items()->GetItem(index)->DisplayRect(drIcon)), keys);
    }
    // Sends the key-down message alone, with no character or key-up message after it.
    void Key(WORD key) { view.Perform(WM_KEYDOWN, key, 0); }

    // Members are destroyed in reverse order, so the view goes first, while the image lists and
    // the form it refers to still exist. Keep the view last.
    TTestForm form{420, 300};
    TImageList large{nullptr};
    TImageList small{nullptr};
    TKQCustomListView view{nullptr};
};

inline QStringList Captions(TKQCustomListView& view) {
    QStringList captions;
    for (TKQListItem* item : view.Items()->List()) captions << item->Caption();
    return captions;
}

inline QStringList SelectedCaptions(TKQCustomListView& view) {
    QStringList captions;
    // Walks the items in list order, so the result does not show the order in which they were
    // selected.
    for (TKQListItem* item : view.Items()->List()) {
        if (item->Selected()) captions << item->Caption();
    }
    return captions;
}

inline void AddItems(TKQCustomListView& view, const QStringList& captions) {
    // Appends to whatever the view already holds. The caption is set after Add has returned, as a
    // separate change to an item already in the list.
    for (const QString& caption : captions) view.Items()->Add()->SetCaption(caption);
}

}  // namespace listviewtest
