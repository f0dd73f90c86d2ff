// Menus: items (TMenuItem) in a tree under a pop-up menu (TPopupMenu), shown as a QMenu.
//
// An item's Caption "-" is a separator, shown only between two items that show (none leads, ends
// or doubles one); "&" marks the accelerator ("&&" is a plain "&"). Popup
// runs OnPopup, updates the actions of the items (their OnUpdate handlers), shows the menu at a
// screen point as a QMenu named after the pop-up menu and returns after the user chose an item
// or dismissed it; the chosen item's OnClick (or its action) runs after the menu has closed. A form
// runs the enabled, visible item whose ShortCut matches a key press in the pop-up menus it owns.
// Items may be linked to actions (SetAction): they take the action's Caption, Enabled, Checked,
// Visible and Hint, and a click executes it.
#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

#include "vcl/Component.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"

class QAction;
class QMenu;
class TBasicAction;
class TCustomImageList;

class TMenuItem : public QObject, public TComponent {
    Q_OBJECT
    Q_MOC_INCLUDE("vcl/ActnList.h")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool RadioItem READ RadioItem WRITE SetRadioItem)
    Q_PROPERTY(bool AutoCheck READ AutoCheck WRITE SetAutoCheck)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(qintptr Tag READ Tag WRITE SetTag)
    Q_PROPERTY(TBasicAction* Action READ Action WRITE SetAction)
    Q_PROPERTY(TNotifyEvent OnClick MEMBER OnClick)
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& value) { m_caption = value; }
    bool IsLine() const { return m_caption == QStringLiteral("-"); }
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    bool Default() const { return m_default; }
    void SetDefault(bool value) { m_default = value; }
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool value) { m_radioItem = value; }
    bool AutoCheck() const { return m_autoCheck; }
    void SetAutoCheck(bool value) { m_autoCheck = value; }
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value) { m_groupIndex = value; }
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(int value) { m_shortCut = TShortCut(value); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value) { m_imageIndex = value; }
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value) { m_hint = value; }

    TBasicAction* Action() const;
    void SetAction(TBasicAction* action);

    // A form file nests items in their menu or parent item: the item is added to its sub-items
    // (a pop-up menu's top items).
    void SetParentComponent(TComponent* parent) override;
    TComponent* GetParentComponent() const override { return m_parent; }

    // Sub-items.
    int Count() const { return int(m_items.size()); }
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const { return m_parent; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    // Removes and frees the sub-item.
    void Delete(int index);
    // Frees every sub-item.
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The enabled, visible item of this tree whose shortcut this is, or null.
    TMenuItem* FindShortCut(TShortCut shortCut);

    // AutoCheck flips Checked (a radio item is checked, its group's others cleared), then the
    // action or OnClick runs.
    virtual void Click();

    TNotifyEvent OnClick;

private:
    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_default = false;
    bool m_radioItem = false;
    bool m_autoCheck = false;
    int m_groupIndex = 0;
    TShortCut m_shortCut = scNone;
    int m_imageIndex = -1;
    QString m_hint;
    TMenuItem* m_parent = nullptr;
    std::vector<TMenuItem*> m_items;
};

class TPopupMenu : public QObject, public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(bool AutoPopup READ AutoPopup WRITE SetAutoPopup)
    Q_PROPERTY(TNotifyEvent OnPopup MEMBER OnPopup)
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    TMenuItem* Items() const { return m_items; }
    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool value) { m_autoPopup = value; }
    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* images) { m_images = images; }
    // The component the menu was last shown for.
    TComponent* PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* component) { m_popupComponent = component; }

    // Updates the items' actions and shows the menu at the screen point; returns once it has
    // closed, then runs the chosen item's click.
    virtual void Popup(int x, int y);
    bool IsShortCut(TShortCut shortCut);

    TNotifyEvent OnPopup;

private:
    TMenuItem* m_items;
    bool m_autoPopup = true;
    TCustomImageList* m_images = nullptr;
    TComponent* m_popupComponent = nullptr;
};

// Runs the menu (Qt's exec by default); answers the chosen action or null. Tests replace it.
using TMenuRunner = std::function<QAction*(QMenu& menu, QPoint at)>;
void SetMenuRunner(TMenuRunner runner);

// The pop-up menus a form owns run the item of a key press's shortcut; true when one ran.
bool PopupMenusShortCut(TCustomForm* form, TShortCut shortCut);
// The text a shortcut shows ("Ctrl+S"); empty for none.
QString ShortCutToText(TShortCut shortCut);
