/*
 * Builds a temporary QMenu from a tree of TMenuItem whenever a popup menu opens, and runs the item
 * that was picked. Popup refreshes the linked actions, fills the QMenu, and maps the returned
 * QAction back to its item, whose Click goes to the linked action or else to OnClick. Shortcuts
 * reach the same Click without a menu, through PopupMenusShortCut and IsShortCut. A parent deletes
 * the children still in its list, and Insert and Remove keep that list and the child's m_parent in
 * step.
 */
#include "vcl/Menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <map>
#include <utility>

#include "vcl/ActnList.h"
#include "vcl/CaptureLoss.h"
#include "vcl/Dispatcher.h"
#include "vcl/ImgList.h"
#include "vcl/SysUtils.h"

namespace {

// The static is built on first use, so SetMenuRunner does not depend on the order in which globals
// are initialised.
TMenuRunner& Runner() {
    static TMenuRunner runner;
    return runner;
}

// Without an installed runner this blocks in QMenu::exec until the menu closes; a null result
// means nothing was picked.
QAction* RunMenu(QMenu& menu, QPoint at) {
    if (Runner()) return Runner()(menu, at);
    return menu.exec(at);
}

// Fills the QMenu with the visible sub-items of `item`, remembering which action is which item.
// A separator shows only between two items that show: none leads, ends or doubles one (the
// menu's automatic line reduction).
void FillMenu(QMenu& menu, TMenuItem* item, TCustomImageList* images,
              std::map<QAction*, QPointer<TMenuItem>>& chosen) {
    // One map per menu level, so equal group indexes in a submenu form a separate group.
    std::map<int, QActionGroup*> groups;
    bool lineDue = false;
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (!child->Visible()) continue;
        if (child->IsLine()) {
            // A line is only noted here and added by the next visible item. Line, A, line, line,
            // B, line gives A, separator, B: the first finds the menu empty, the middle two set
            // the same flag, and the last is never used.
            lineDue = !menu.actions().isEmpty();
            continue;
        }
        if (std::exchange(lineDue, false)) menu.addSeparator();
        QAction* action = nullptr;
        if (child->Count() > 0) {
            QMenu* sub = menu.addMenu(child->Caption());
            FillMenu(*sub, child, images, chosen);
            action = sub->menuAction();
        } else {
            action = menu.addAction(child->Caption());
            // Only leaf items are recorded, so a submenu's own action never leads to a Click.
            chosen[action] = child;
        }
        action->setEnabled(child->Enabled());
        action->setCheckable(child->Checked() || child->RadioItem() || child->AutoCheck());
        action->setChecked(child->Checked());
        if (child->RadioItem()) {
            QActionGroup*& group = groups[child->GroupIndex()];
            // The menu owns the group, which therefore goes away with it.
            if (!group) group = new QActionGroup(&menu);
            group->addAction(action);
        }
        if (child->ShortCut() != scNone)
            action->setShortcut(QKeySequence(ShortCutToText(child->ShortCut())));
        if (child->Default()) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        if (images && child->ImageIndex() >= 0 && child->ImageIndex() < images->Count())
            action->setIcon(QPixmap::fromImage(images->Image(child->ImageIndex())));
        action->setStatusTip(child->Hint());
    }
}

constexpr char kActionProperty[] = "_vclAction";

// Runs the update of every action linked to an item of the tree, so that the menu shows what
// the actions allow now: a right click selects what it is on just before its menu pops up, with
// no idle time between in which the actions would have been updated.
void UpdateItemActions(const TMenuItem* item) {
    // Hidden items are visited too, since an update may change what FillMenu reads next.
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem* child = item->Items(i);
        if (TBasicAction* action = child->Action()) action->Update();
        UpdateItemActions(child);
    }
}

}  // namespace

void SetMenuRunner(TMenuRunner runner) {
    Runner() = std::move(runner);
}

// The low byte is the key and the higher bits are modifiers. Ctrl, Shift and 'S' give
// "Ctrl+Shift+S"; VK_F5 gives "F5", as VK_F5 - VK_F1 + 1 is 5. A key without a name gives an empty
// string, even with modifiers.
QString ShortCutToText(TShortCut shortCut) {
    const WORD key = shortCut & 0xFF;
    if (key == 0) return {};
    QString text;
    if (shortCut & scCtrl) text += QStringLiteral("Ctrl+");
    if (shortCut & scShift) text += QStringLiteral("Shift+");
    if (shortCut & scAlt) text += QStringLiteral("Alt+");
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return text + QChar(key);
    if (key >= VK_F1 && key <= VK_F24) return text + QStringLiteral("F%1").arg(key - VK_F1 + 1);
    static const std::map<WORD, const char*> names = {
        {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},    {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
        {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},    {VK_END, "End"},
        {VK_HOME, "Home"},      {VK_LEFT, "Left"},  {VK_UP, "Up"},        {VK_RIGHT, "Right"},
        {VK_DOWN, "Down"},      {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
    };
    const auto found = names.find(key);
    return found == names.end() ? QString() : text + QString::fromLatin1(found->second);
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Children are deleted while this item is still whole, and it leaves its parent last, so the
// parent keeps no dangling pointer.
TMenuItem::~TMenuItem() {
    SetAction(nullptr);
    Clear();
    if (m_parent) m_parent->Remove(this);
}

void TMenuItem::SetChecked(bool value) {
    if (m_checked == value) return;
    m_checked = value;
    if (!value || !m_radioItem || !m_parent) return;
    // Checking a radio item clears the others of its group directly, without their SetChecked.
    // Unchecking one selects no other.
    for (TMenuItem* sibling : m_parent->m_items) {
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
            sibling->m_checked = false;
    }
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(Format(u"List index out of bounds (%d)", {index}));
    return m_items[std::size_t(index)];
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    // An item can stand in one place only; it must be removed before it is inserted elsewhere.
    if (item->m_parent) throw EInvalidOperation("Menu inserted twice");
    index = std::clamp(index, 0, Count());
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
}

// Only detaches: deleting the item is then up to the caller, as Delete does.
void TMenuItem::Remove(TMenuItem* item) {
    std::erase(m_items, item);
    if (item && item->m_parent == this) item->m_parent = nullptr;
}

void TMenuItem::Delete(int index) {
    TMenuItem* item = Items(index);
    Remove(item);
    delete item;
}

void TMenuItem::Clear() {
    while (!m_items.empty()) Delete(Count() - 1);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    const auto found = std::find(m_items.begin(), m_items.end(), item);
    return found == m_items.end() ? -1 : int(found - m_items.begin());
}

// Searches depth first in menu order. A hidden or disabled item also shuts off its whole submenu.
TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
    for (TMenuItem* item : m_items) {
        if (!item->m_visible || !item->m_enabled) continue;
        if (item->m_shortCut == shortCut) return item;
        if (TMenuItem* found = item->FindShortCut(shortCut)) return found;
    }
    return nullptr;
}

TBasicAction* TMenuItem::Action() const {
    return qobject_cast<TBasicAction*>(property(kActionProperty).value<QObject*>());
}

void TMenuItem::SetAction(TBasicAction* action) {
    if (TBasicAction* previous = Action()) previous->UnregisterClient(this);
    if (action) action->RegisterClient(this);
}

// A popup menu stands for its root item. The old parent is left first because Insert throws for an
// item that still has one; any other parent, or null, leaves the item detached.
void TMenuItem::SetParentComponent(TComponent* parent) {
    TMenuItem* target = dynamic_cast<TMenuItem*>(parent);
    if (auto* menu = dynamic_cast<TPopupMenu*>(parent)) target = menu->Items();
    if (m_parent) m_parent->Remove(this);
    if (target) target->Add(this);
}

void TMenuItem::Click() {
    // The check changes before the action or handler runs, so they see the new state. A radio item
    // can only be switched on by a click.
    if (m_autoCheck) SetChecked(m_radioItem ? true : !m_checked);
    if (TBasicAction* action = Action()) {
        action->Execute();
        return;
    }
    if (OnClick) OnClick(this);
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), m_items(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    delete m_items;
}

void TPopupMenu::Popup(int x, int y) {
    // OnPopup comes first so that its changes to the items, and then those of the action updates,
    // get into the QMenu, which is a copy taken once.
    if (OnPopup) OnPopup(this);
    UpdateItemActions(m_items);
    CancelCapture();
    QMenu menu;
    menu.setObjectName(Name());
    std::map<QAction*, QPointer<TMenuItem>> chosen;
    FillMenu(menu, m_items, m_images, chosen);
    QAction* picked = RunMenu(menu, QPoint(x, y));
    // A dismissed menu returns null, which is not in the map. The QPointer covers an item deleted
    // while the menu was open.
    const auto found = chosen.find(picked);
    if (found == chosen.end() || !found->second) return;
    found->second->Click();
}

// True means an item took the shortcut, whether or not it had a handler.
bool TPopupMenu::IsShortCut(TShortCut shortCut) {
    TMenuItem* item = m_items->FindShortCut(shortCut);
    if (!item) return false;
    item->Click();
    return true;
}

// The first match in component order wins, and later menus are not asked.
bool PopupMenusShortCut(TCustomForm* form, TShortCut shortCut) {
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* menu = dynamic_cast<TPopupMenu*>(form->Components(i));
        if (menu && menu->IsShortCut(shortCut)) return true;
    }
    return false;
}
