/*
 * Shows the selected profile's name and category icon in a read-only button edit and opens a
 * profile pane as its drop-down. The pane is either one the form declares, found in Loaded, or one
 * the edit creates on demand; AdoptPane wires both kinds the same way. The pane owns the
 * selection: the edit copies name and icon from it in RefreshText whenever the pane reports a
 * change, the language or the skin changes. While the pane is open, the edit keeps the keyboard
 * focus and hands its keys on.
 */
#include "output/ui/JQProfileEdit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <typeinfo>

#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQSkinEngine.h"
#include "kqcontrols/KQSkinItems.h"
#include "vcl/ClassRegistry.h"

namespace {

// A size kept within a constraint pair; a constraint of 0 does not count.
int Constrained(int value, int minimum, int maximum) {
    // The maximum comes last, so it wins over a larger minimum: 100 with the pair 300 and 200
    // gives 200.
    if (minimum > 0) value = std::max(value, minimum);
    if (maximum > 0) value = std::min(value, maximum);
    return value;
}

}  // namespace

TJQProfileEdit::TJQProfileEdit(TComponent* owner) : TKQCustomButtonEdit(owner) {
    RegisterProfilePane();
    SetReadOnly(true);
    SetButtonMode(true);
}

TJQProfileEdit::~TJQProfileEdit() {
    // A pane owned by the form can outlive this edit, so it must no longer try to notify it.
    if (m_pane) m_pane->RemoveFreeNotification(this);
}

TProfilePane* TJQProfileEdit::Pane() {
    if (!m_pane) {
        auto* pane = new TProfilePane(this);
        pane->SetName(QStringLiteral("ProfilePane"));
        AdoptPane(pane);
    }
    return m_pane;
}

void TJQProfileEdit::AdoptPane(TProfilePane* pane) {
    // The first pane stays until it is freed; a further call changes nothing.
    if (m_pane || !pane) return;
    m_pane = pane;
    // An owner hears of the removal of its components anyway. A pane owned by the form needs this
    // request, or Notification would not learn that m_pane is gone.
    if (pane->Owner() != this) pane->FreeNotification(this);
    // DropDownAt makes a top-level window only of a pane without a parent.
    if (!(ComponentState() & csDesigning)) pane->SetParent(nullptr);
    pane->OnChange = TNotifyEvent(this, &TJQProfileEdit::PaneChange);
    pane->OnClose = TNotifyEvent(this, &TJQProfileEdit::PaneClose);
    // A set OnSelection also marks the pane as taken for the search in Loaded.
    pane->OnSelection = TNotifyEvent(this, &TJQProfileEdit::PaneSelection);
    pane->OnDeleteItem = TDeleteItemEvent(this, &TJQProfileEdit::PaneDelete);
    pane->OnCanChange = TProfileCanChangeEvent(this, &TJQProfileEdit::PaneCanChange);
    RefreshText();
}

// The pane the form declares is one of the form's components that no edit has taken yet.
void TJQProfileEdit::Loaded() {
    TKQCustomButtonEdit::Loaded();
    if (m_pane) return;
    if (TComponent* form = Owner()) {
        for (int i = 0; i < form->ComponentCount(); ++i) {
            auto* pane = dynamic_cast<TProfilePane*>(form->Components(i));
            // The exact type is asked for, so classes derived from TProfilePane are passed over.
            if (pane && typeid(*pane) == typeid(TProfilePane) && !pane->OnSelection) {
                AdoptPane(pane);
                return;
            }
        }
    }
    Pane();
}

void TJQProfileEdit::Notification(TComponent* component, TOperation operation) {
    TKQCustomButtonEdit::Notification(component, operation);
    if (operation == opRemove && component == m_pane) m_pane = nullptr;
}

void TJQProfileEdit::DropDown() {
    TProfilePane* pane = Pane();
    TSizeConstraints* limits = pane->Constraints();
    // The pane is at least as wide as the edit, unless its own maximum is smaller.
    const int width =
        Constrained(std::max(pane->Width(), Width()), limits->MinWidth(), limits->MaxWidth());
    const int height = Constrained(pane->Height(), limits->MinHeight(), limits->MaxHeight());
    const QPoint below = ClientToScreen(QPoint(0, Height()));
    const QPoint above = ClientToScreen(QPoint(0, 0));
    int y = below.y();
    bool up = m_direction == wpdUp;
    if (!up) {
        QScreen* screen = QGuiApplication::screenAt(below);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect desktop = screen->availableGeometry();
            // With y = 1000, height = 300 and a desktop ending at 1040 the pane does not fit
            // below. It then ends at the edit's top edge: a top of 976 gives y = 676.
            up = y + height > desktop.y() + desktop.height();
        }
    }
    if (up) y = above.y() - height;
    // Height comes before width here; both are int, so a swap would still compile.
    pane->DropDownAt(below.x(), y, height, width);
}

void TJQProfileEdit::ButtonClick() {
    // The pane's window does not accept the focus, so the edit needs it for KeyDown to pass keys
    // on.
    if (CanFocus()) SetFocus();
    DropDown();
    TKQCustomButtonEdit::ButtonClick();
}

void TJQProfileEdit::KeyDown(WORD& key, TShiftState shift) {
    // An open pane gets the keys first, Return included, so the Return test below opens a closed
    // pane only. A key set to 0 counts as used up.
    if (m_pane && m_pane->Visible()) {
        m_pane->Perform(WM_KEYDOWN, key, 0);
        key = 0;
        return;
    }
    if (key == VK_RETURN) {
        DropDown();
        key = 0;
        return;
    }
    TKQCustomButtonEdit::KeyDown(key, shift);
}

void TJQProfileEdit::KeyUp(WORD& key, TShiftState shift) {
    if (m_pane && m_pane->Visible()) {
        m_pane->Perform(WM_KEYUP, key, 0);
        key = 0;
        return;
    }
    TKQCustomButtonEdit::KeyUp(key, shift);
}

void TJQProfileEdit::RefreshText() {
    TProfileItem* item = m_pane ? m_pane->SelectedItem() : nullptr;
    SetText(item ? item->name : QString());
    m_iconSkin.clear();
    m_iconName.clear();
    if (item) {
        TProfileCategoryList* categories = m_pane->CategoryList();
        TProfileCategory* category = nullptr;
        // A custom item is recognised by the list that holds it, not by its categoryid, just as
        // the pane's CategoryIndexOf does.
        if (m_pane->CustomList()->IndexOf(item) >= 0) {
            const int custom = categories->IndexOfType(pctCustom);
            if (custom >= 0) category = categories->Items(custom);
        } else {
            category = categories->FindById(item->categoryid);
        }
        if (category) {
            m_iconSkin = m_pane->CateImagesSkin();
            m_iconName = category->icon;
        }
    }
    TKQSkinEngine* engine = SkinEngine();
    TSkinItem* images = engine && !m_iconSkin.isEmpty() ? engine->FindItem(m_iconSkin) : nullptr;
    TSkinItemSlice* slice =
        images && !m_iconName.isEmpty() ? images->GetSlice(m_iconName) : nullptr;
    // Without a usable slice m_iconWidth keeps its old value; the text margin then drops to 0 and
    // PaintWindow returns before using it.
    if (slice && !slice->Empty()) m_iconWidth = slice->Width();
    const bool icon = slice && !slice->Empty();
    Editor()->setTextMargins(icon ? m_iconWidth + m_margin : 0, 0, 0, 0);
    Invalidate();
}

void TJQProfileEdit::PaintWindow(HDC dc) {
    TKQCustomButtonEdit::PaintWindow(dc);
    if (m_iconSkin.isEmpty() || m_iconName.isEmpty()) return;
    TKQSkinEngine* engine = SkinEngine();
    // The slice is looked up for each paint instead of being kept, so no pointer into an earlier
    // skin remains here.
    TSkinItem* images = engine ? engine->FindItem(m_iconSkin) : nullptr;
    TSkinItemSlice* slice = images ? images->GetSlice(m_iconName) : nullptr;
    if (!slice || slice->Empty()) return;
    const TRect editor = EditorRect();
    const int height = std::min(slice->Height(), editor.bottom - editor.top);
    const int top = editor.top + (editor.bottom - editor.top - height) / 2;
    TRect target{};
    FitRect(TRect{editor.left, top, editor.left + m_iconWidth, top + height}, slice->Width(),
            slice->Height(), target, true, true, true);
    TCanvas canvas(dc);
    canvas.StretchDraw(target, slice);
}

void TJQProfileEdit::Dispatch(TMessage& message) {
    TKQCustomButtonEdit::Dispatch(message);
    if (message.Family != mfToolkit ||
        (message.Msg != WM_FORMTRANSLATED && message.Msg != CM_SKINCHANGED))
        return;
    // A pane without a parent is a separate window, so the message is handed over here. It goes
    // first, because RefreshText reads the item names the pane has just translated.
    if (m_pane && !m_pane->Parent())
        m_pane->Perform(message.Msg, message.WParam, message.LParam, mfToolkit);
    RefreshText();
}

void TJQProfileEdit::PaneChange(TObject* sender) {
    // Comes from the pane's ChooseItem, after PaneSelection and PaneClose. A change by
    // SetSelectedId or by deleting the selected item reaches OnProfileChange without it.
    if (OnSelectItem) OnSelectItem(sender);
}

void TJQProfileEdit::PaneClose(TObject*) {
    Invalidate();
}

void TJQProfileEdit::PaneSelection(TObject* sender) {
    RefreshText();
    if (OnProfileChange) OnProfileChange(sender);
}

void TJQProfileEdit::PaneDelete(TObject* sender, TProfileCategory* category, TProfileItem* item) {
    if (OnDeleteItem) OnDeleteItem(sender, category, item);
}

void TJQProfileEdit::PaneCanChange(TObject* sender, TProfileItem* item, bool& allow) {
    // allow arrives with the item's Enabled value and keeps it when no handler is set.
    if (OnCanChange) OnCanChange(sender, item, allow);
}

void RegisterJQProfileEdit() {
    RegisterProfilePane();
    RegisterClass(ClassOf<TJQProfileEdit>());
}
