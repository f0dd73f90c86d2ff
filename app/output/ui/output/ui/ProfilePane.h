// TProfilePane: the owner-drawn two-level chooser of output profiles. A column of categories
// (optionally with a class column left of it) and the items of the active category, as a
// detailed list or a grid of large icons, over the profile catalogue (ProfileCatalogue.h), which
// it owns. The plain class is the drop-down window of TJQProfileEdit: a frameless stay-on-top
// tool window that is never activated, holds the mouse capture while shown and closes on a
// choice, Escape, a press outside or the loss of the capture. TProfilePaneEx (ProfilePaneEx.h)
// is the same chooser embedded in a page.
//
//   pane->LoadFromFiles(folder + "profile.dat", folder + "format.dat", QString());
//   pane->SetSelectedId(1);
//   pane->DropDownAt(x, y, pane->Height(), pane->Width());
//
// Categories gather their items when they first become active; a change of either profile list
// makes every category gather again. Icons are the slices, by icon name, of the skin items
// CateImagesSkin and ItemImagesSkin. The vertical scroll bar of the item area is the skinned
// window bar (TNCScrollBar); the frame is one non-client pixel in BorderColor.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "kqcontrols/KQAssociateSkinButton.h"
#include "output/ProfileCatalogue.h"
#include "vcl/Controls.h"

class TKQTimer;
class TNCScrollBar;
class TSkinItem;

namespace ProfilePaneTypes {
Q_NAMESPACE

// How the items of a category are laid out.
enum TProfileViewStyle { vsDetails, vsLargeIcon };
Q_ENUM_NS(TProfileViewStyle)

}  // namespace ProfilePaneTypes

using ProfilePaneTypes::TProfileViewStyle;
using enum ProfilePaneTypes::TProfileViewStyle;

// An item was deleted from a category (Sender, the category, the item).
using TDeleteItemEvent = TMethodEvent<void(TObject*, TProfileCategory*, TProfileItem*)>;
// Whether the item may be chosen; AllowChange starts as the item's Enabled flag.
using TProfileCanChangeEvent = TMethodEvent<void(TObject*, TProfileItem*, bool&)>;

// The recent category keeps this many profiles.
inline constexpr int kRecentProfiles = 10;
// A category row the mouse rests on becomes the active one after this long.
inline constexpr int kCategoryHoverDelay = 250;

class TProfilePane : public TCustomControl, public IProfileOwner {
    Q_OBJECT
    Q_PROPERTY(bool ShowCategory READ ShowCategory WRITE SetShowCategory)
    Q_PROPERTY(bool ShowClass READ ShowClass WRITE SetShowClass)
    Q_PROPERTY(bool AutoWidth READ AutoWidth WRITE SetAutoWidth)
    Q_PROPERTY(int CategorySpacing READ CategorySpacing WRITE SetCategorySpacing)
    Q_PROPERTY(int ItemSpacing READ ItemSpacing WRITE SetItemSpacing)
    Q_PROPERTY(int CateIconWidth READ CateIconWidth WRITE SetCateIconWidth)
    Q_PROPERTY(int ItemIconWidth READ ItemIconWidth WRITE SetItemIconWidth)
    Q_PROPERTY(int IconSpacing READ IconSpacing WRITE SetIconSpacing)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(TColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(TColor ActiveCateColor READ ActiveCateColor WRITE SetActiveCateColor)
    Q_PROPERTY(TColor ActiveItemColor READ ActiveItemColor WRITE SetActiveItemColor)
    Q_PROPERTY(TColor FocusItemColor READ FocusItemColor WRITE SetFocusItemColor)
    Q_PROPERTY(QString CateImagesSkin READ CateImagesSkin WRITE SetCateImagesSkin)
    Q_PROPERTY(QString ItemImagesSkin READ ItemImagesSkin WRITE SetItemImagesSkin)
    Q_PROPERTY(ProfilePaneTypes::TProfileViewStyle ViewStyle READ ViewStyle WRITE SetViewStyle)
    Q_PROPERTY(int ClassWidth READ ClassWidth WRITE SetClassWidth)
    Q_PROPERTY(TAssociateSkinButton* DeleteButton READ DeleteButton)
    Q_PROPERTY(TAssociateSkinButton* CateUpButton READ CateUpButton)
    Q_PROPERTY(TAssociateSkinButton* CateDownButton READ CateDownButton)
    Q_PROPERTY(TAssociateSkinButton* CustomButton READ CustomButton)
public:
    explicit TProfilePane(TComponent* owner);
    ~TProfilePane() override;

    // The three catalogue files (an empty path leaves its list empty); lays out again.
    void LoadFromFiles(const QString& categoryFile, const QString& itemFile,
                       const QString& extraItemFile);
    QString CategoryFile() const { return m_categoryFile; }
    QString ItemFile() const { return m_itemFile; }
    QString ExtraItemFile() const { return m_extraItemFile; }

    // IProfileOwner
    TProfileCategoryList* CategoryList() override { return &m_categories; }
    TProfileItemList* ProfileList() override { return &m_items; }
    TProfileItemList* CustomList() override { return &m_extraItems; }
    QStringList FourCCFilter() override { return m_fourCCFilter; }
    bool ShowCategory() override { return m_showCategory; }
    TProfileCategory* ShownCategory() override { return ActiveCategory(); }
    void LayoutAgain() override;
    // Container codes a loaded item file keeps (all when empty); the program leaves it empty.
    void SetFourCCFilter(const QStringList& filter);

    // The category whose items show: the active one, or the stand-alone "all" category without
    // the column or without an active category.
    TProfileCategory* ActiveCategory() const;
    TProfileCategory* AllCategory() const { return m_allCategory.get(); }

    // Selection and navigation.
    int CateIndex() const { return m_cateIndex; }
    void SetCateIndex(int index);
    int HoverCateIndex() const { return m_hoverCateIndex; }
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    int FocusIndex() const { return m_focusIndex; }
    int SelectedId() const { return m_selectedId; }
    void SetSelectedId(int id);
    // The selected profile (among the extra items first), or null.
    TProfileItem* SelectedItem() const;
    // Puts the selected profile first in the recent category (at most kRecentProfiles).
    void AddToRecent();
    // Moves into the desktop, shows on top without activating and captures the mouse.
    void DropDownAt(int x, int y, int height, int width);
    // Hides and raises the close event; the embedded pane does nothing.
    virtual void Close();
    // Removes the focused item of the recent or custom category (the delete button's click).
    void DeleteFocusedItem();
    // Lays everything out again: sizes, scroll range, buttons.
    void RecalcLayout();
    // Scrolls the item area so that the row of `index` shows.
    void ScrollIntoView(int index);

    // Measured layout.
    TRect ItemArea() const;
    int CateColumnWidth() const { return m_cateWidth; }
    int CateRowHeight() const { return m_cateRowHeight; }
    int VisibleCateRows() const;
    int CateScroll() const { return m_cateScroll; }
    int ItemScroll() const { return m_itemScroll; }
    int ContentHeight() const;
    int ItemRowHeight() const { return m_itemRowHeight; }
    int WidestItemRow() const { return m_widestItem; }
    // The item's rectangle in client coordinates at the current scroll offset (details: its
    // row; large icons: its cell); empty for an index out of range.
    TRect ItemRect(int index) const;
    int IconColumns() const;
    // Where a details row's name and description start, from the row's left: past the icon,
    // the icon spacing and 2 pixels. Measuring and painting both use it.
    int ItemTextIndent() const;
    // Hit test at a client point: the category row or item under it become hovered or focused
    // (a selecting test elsewhere clears the focus). Answers the item index, or -1.
    int HitTest(int x, int y, bool select);
    // The category hover timer's end, as the 250 ms timer runs it (tests call it by hand).
    void HoverTimerTick();
    bool HoverTimerRunning() const;

    // Published properties.
    void SetShowCategory(bool value);
    bool ShowClass() const { return m_showClass; }
    void SetShowClass(bool value);
    bool AutoWidth() const { return m_autoWidth; }
    void SetAutoWidth(bool value);
    int CategorySpacing() const { return m_categorySpacing; }
    void SetCategorySpacing(int value);
    int ItemSpacing() const { return m_itemSpacing; }
    void SetItemSpacing(int value);
    int CateIconWidth() const { return m_cateIconWidth; }
    void SetCateIconWidth(int value);
    int ItemIconWidth() const { return m_itemIconWidth; }
    void SetItemIconWidth(int value);
    int IconSpacing() const { return m_iconSpacing; }
    void SetIconSpacing(int value);
    int Margin() const { return m_margin; }
    void SetMargin(int value);
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor value);
    TColor ActiveCateColor() const { return m_activeCateColor; }
    void SetActiveCateColor(TColor value);
    TColor ActiveItemColor() const { return m_activeItemColor; }
    void SetActiveItemColor(TColor value);
    TColor FocusItemColor() const { return m_focusItemColor; }
    void SetFocusItemColor(TColor value);
    QString CateImagesSkin() const { return m_cateImagesSkin; }
    void SetCateImagesSkin(const QString& value);
    QString ItemImagesSkin() const { return m_itemImagesSkin; }
    void SetItemImagesSkin(const QString& value);
    TProfileViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TProfileViewStyle value);
    int ClassWidth() const { return m_classWidth; }
    void SetClassWidth(int value);
    TAssociateSkinButton* DeleteButton() const { return m_deleteButton; }
    TAssociateSkinButton* CateUpButton() const { return m_cateUpButton; }
    TAssociateSkinButton* CateDownButton() const { return m_cateDownButton; }
    // Shown, beside the arrows, with the category column while its OnClick is set: nothing in
    // the program makes profiles of the user's own, so the program's choosers never show it.
    TAssociateSkinButton* CustomButton() const { return m_customButton; }
    TNCScrollBar* ScrollBarSkin() const { return m_scrollBar.get(); }
    // The icon skin items as last looked up (null when not found).
    TSkinItem* CateImages() const { return m_cateImages; }
    TSkinItem* ItemImages() const { return m_itemImages; }

    // The internal events, wired by TJQProfileEdit.
    TNotifyEvent OnChange;     // the user committed a choice
    TNotifyEvent OnClose;      // the drop-down pane closed
    TNotifyEvent OnSelection;  // the selected profile changed
    TProfileCanChangeEvent OnCanChange;
    TDeleteItemEvent OnDeleteItem;

protected:
    // The drop-down window (the plain class) or an embedded control (TProfilePaneEx).
    virtual bool IsDropDown() const { return true; }
    bool ShowsWithoutParent() const override { return IsDropDown(); }
    void CreateWnd() override;
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, QPoint mousePos) override;
    void Dispatch(TMessage& message) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Chooses the item: can-change query, select, recent, close, change event.
    void ChooseItem(int index);

    // An item pressed and not yet released, or -1.
    int m_pressedIndex = -1;

private:
    struct TRowLayout {
        int Top = 0;
        int Height = 0;
    };

    // A canvas in the control's font for measuring text outside painting.
    TCanvas& MeasureCanvas();
    void ListChanged(TObject* sender);
    void MeasureCategories(int& wantedHeight);
    void MeasureItems();
    void UpdateScrollRange();
    void SetItemScroll(int value);
    void SetCateScroll(int value);
    void PlaceButtons();
    void PlaceDeleteButton();
    void ResolveSkins();
    void ActivateSelectedCategory();
    // The category that shows the item: the custom one for an extra item, else the one with its
    // category identifier, else the category of type "all"; -1 when none.
    int CategoryIndexOf(TProfileItem* item) const;
    bool Deletable() const;
    void SetFocusIndex(int index);
    void SetHoverCateIndex(int index);
    int CategoryAt(int x, int y) const;
    TRect CateRowRect(int index) const;
    void CateUpClick(TObject* sender);
    void CateDownClick(TObject* sender);
    void DeleteClick(TObject* sender);
    void HoverTimer(TObject* sender);
    void PaintArrowButton(TObject* sender);
    void PaintCategories(TCanvas& canvas);
    void PaintClasses(TCanvas& canvas);
    void PaintItems(TCanvas& canvas);
    void PaintIcon(TCanvas& canvas, TSkinItem* images, const QString& icon, const TRect& box);
    void WMVScroll(TMessage& message);
    void WMNCPaint(TMessage& message);
    void WMCaptureChanged(TMessage& message);
    void WMFormTranslated(TMessage& message);
    void CMHintShow(TMessage& message);
    void CMShowingChanged(TMessage& message);
    void PassPressToScrollBar(QPoint window);
    bool ForwardToChild(TMessage& message);

    TProfileCategoryList m_categories;
    TProfileItemList m_items;
    TProfileItemList m_extraItems;
    QStringList m_fourCCFilter;
    std::unique_ptr<TProfileCategory> m_allCategory;
    std::unique_ptr<TNCScrollBar> m_scrollBar;
    std::unique_ptr<TKQTimer> m_hoverTimer;
    std::unique_ptr<TBitmap> m_measure;
    TAssociateSkinButton* m_deleteButton = nullptr;
    TAssociateSkinButton* m_customButton = nullptr;
    TAssociateSkinButton* m_cateUpButton = nullptr;
    TAssociateSkinButton* m_cateDownButton = nullptr;
    QString m_categoryFile;
    QString m_itemFile;
    QString m_extraItemFile;
    TSkinItem* m_cateImages = nullptr;
    TSkinItem* m_itemImages = nullptr;

    bool m_showCategory = true;
    bool m_showClass = false;
    bool m_autoWidth = true;
    int m_categorySpacing = 10;
    int m_itemSpacing = 6;
    int m_cateIconWidth = 16;
    int m_itemIconWidth = 35;
    int m_iconSpacing = 6;
    int m_margin = 4;
    TColor m_borderColor = 0;
    TColor m_activeCateColor = 8943725;
    TColor m_activeItemColor = 8943725;
    TColor m_focusItemColor = 16048082;
    QString m_cateImagesSkin;
    QString m_itemImagesSkin;
    TProfileViewStyle m_viewStyle = vsDetails;
    int m_classWidth = 60;

    int m_cateIndex = -1;
    int m_hoverCateIndex = -1;
    int m_focusIndex = -1;
    int m_itemIndex = -1;
    int m_selectedId = 0;
    int m_cateScroll = 0;
    int m_itemScroll = 0;
    int m_cateTextWidth = 0;
    int m_cateTextHeight = 0;
    int m_cateRowHeight = 20;
    int m_cateWidth = 0;
    int m_widestItem = 0;
    int m_itemRowHeight = 0;
    std::vector<TRowLayout> m_rows;
    QPoint m_lastCursor{-1, -1};
    QPointer<TControl> m_mouseChild;
    bool m_closing = false;
    bool m_pendingScroll = false;
    bool m_passingToBar = false;
    bool m_layingOut = false;
    int m_lastLanguage = -1;
};

// Makes TProfilePane known to form files (once).
void RegisterProfilePane();
