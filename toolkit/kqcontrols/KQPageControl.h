// The tab control, tab sheet and page control of the skinned toolkit.
//
// TKQCustomTabControl lays out a row (or, with MultiLine, rows) of tabs along one side and keeps
// the selected tab, the tab under the mouse and the change events. A tab is TabWidth wide (else
// its text, plus the image and a 4-pixel gap when it shows one, plus 12) and TabHeight high (else
// the font height plus 6); the rows start 2 pixels in from the control's edge. The display
// rectangle, where pages lie, is the client area without the tab rows, inset by 4.
//
// With a skin item (default "TabControl") the control paints the item's frame part round the
// display rectangle and each tab from the tab part (state 0 normal, 1 under the mouse, 2
// selected, taken by list index). Layout A has the frame at part id 0 and the tab at id 1;
// layout B swaps them and is chosen when the item's first part has more than two states and its
// second has fewer than three or is named "Frame". Without an item the classic look is drawn:
// raised edges round the pane and the tabs, the selected tab 2 pixels larger and joined to the
// pane.
//
// TKQPageControl keeps a list of TKQTabSheet pages, one tab per page whose TabVisible is on, and
// shows the active page in the display rectangle (the others hidden). Ctrl+Tab and
// Ctrl+Shift+Tab cycle the pages while the focus is on the control or inside it.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "kqcontrols/KQSkinPart.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/ImgList.h"

class TSkinItem;
class TSkinItemPart;
class TKQCustomTabControl;
class TKQTabSheet;
class TKQPageControl;

namespace KQPages {
Q_NAMESPACE

// The side the tabs lie on.
enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
Q_ENUM_NS(TTabPosition)
// Tabs, or buttons (raised, the selected one sunk) with no pane frame.
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
Q_ENUM_NS(TTabStyle)

}  // namespace KQPages

using KQPages::TTabPosition;
using KQPages::TTabStyle;
using enum KQPages::TTabPosition;
using enum KQPages::TTabStyle;

// OnChanging: (sender, allowChange).
using TTabChangingEvent = TMethodEvent<void(TObject*, bool&)>;
// OnDrawTab: (control, tab index, tab rectangle, active).
using TDrawTabEvent = TMethodEvent<void(TKQCustomTabControl*, int, const TRect&, bool)>;
// OnGetImageIndex: (sender, tab index, image index).
using TTabGetImageEvent = TMethodEvent<void(TObject*, int, int&)>;

class TKQCustomTabControl : public TCustomControl {
    Q_OBJECT
public:
    explicit TKQCustomTabControl(TComponent* owner);
    ~TKQCustomTabControl() override;

    // "Item" or "Item(N)"; a different name drops the item and loads it again.
    QString SkinName() const { return m_skinName.GetSkinName(); }
    void SetSkinName(const QString& value);
    // Stored when the item is not "TabControl" or a part id is given.
    Q_INVOKABLE bool IsSkinNameStored() const;
    // The resolved item (null: the classic look) and whether layout B was chosen.
    TSkinItem* SkinItem() const { return m_item; }
    bool LayoutB() const { return m_layoutB; }
    // The frame and tab parts of the present layout (null without item or part).
    TSkinItemPart* FramePart() const;
    TSkinItemPart* TabPart() const;
    // Finds the item, chooses the layout, applies the chosen part and repaints.
    void LoadSkin();

    // The tab under the mouse, -1 for none; a change repaints the tab strip when skinned.
    int HotTab() const { return m_hotTab; }
    void SetHotTab(int index);

    int TabIndex() const { return m_tabIndex; }
    // Selects a tab (-1: none) without the change events; other values are ignored.
    virtual void SetTabIndex(int value);
    int TabCount() const { return int(m_tabs.size()); }
    QString TabCaption(int index) const;
    bool TabHighlighted(int index) const;

    TTabPosition TabPosition() const { return m_tabPosition; }
    void SetTabPosition(TTabPosition value);
    TTabStyle Style() const { return m_style; }
    void SetStyle(TTabStyle value);
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool value);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int value);
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int value);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value) { m_hotTrack = value; }
    bool OwnerDraw() const { return m_ownerDraw; }
    void SetOwnerDraw(bool value);
    bool RaggedRight() const { return m_raggedRight; }
    void SetRaggedRight(bool value) { m_raggedRight = value; }
    bool ScrollOpposite() const { return m_scrollOpposite; }
    void SetScrollOpposite(bool value) { m_scrollOpposite = value; }
    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* value);
    bool Transparent() const { return ParentBackground(); }
    void SetTransparent(bool value) { SetParentBackground(value); }

    // The rectangle of a tab in client coordinates (empty for an index out of range); the
    // selected tab's is its place in the row, not the larger classic picture.
    TRect TabRect(int index) const;
    // The tab at a client point, -1 for none.
    int IndexOfTabAt(int x, int y) const;
    int RowCount() const;
    // Where pages lie: the client area without the tab rows, inset by 4.
    TRect DisplayRect() const;
    // The area InvalidateTabs repaints: the tab side of the control up to just inside the frame.
    TRect TabStripRect() const;
    // Repaints the tab strip.
    void InvalidateTabs();

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;
    TDrawTabEvent OnDrawTab;
    TTabGetImageEvent OnGetImageIndex;

protected:
    // The tab list.
    void InsertTab(int index, const QString& caption);
    void DeleteTab(int index);
    void SetTabCaption(int index, const QString& caption);
    void SetTabHighlighted(int index, bool value);

    // Asks OnChanging whether the selection may change.
    virtual bool CanChange();
    // After the user changed the selection: OnChange.
    virtual void Change();
    // Whether a tab may be selected by the user.
    virtual bool CanShowTab(int index);
    // The image a tab shows: the tab index, or what OnGetImageIndex answers.
    virtual int GetImageIndex(int tabIndex);
    // The user selects a tab: OnChanging may refuse, then the selection moves and Change runs.
    // True when the selection moved.
    bool SelectTabByUser(int index);

    // Skinned painting: frame (the selected tab's widened rectangle left out), then the tabs.
    virtual void PaintSkin();
    void PaintFrame();
    void PaintTabs();
    void DrawTab(int index, const TRect& rect, bool active);
    void DrawTabContent(int index, const TRect& rect);
    // OwnerDraw: OnDrawTab on the control's canvas.
    virtual void DoDrawTab(int index, const TRect& rect, bool active);
    // The classic look.
    void PaintClassic();

    void Paint() override;
    void Loaded() override;
    void CreateWnd() override;
    void AdjustClientRect(TRect& rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    // The arrow keys select the tab before (Left, Up) or after (Right, Down) the selected one.
    void KeyDown(WORD& key, TShiftState shift) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    // The tab strip, the display rectangle and the children follow a change of the layout.
    void LayoutChanged();

private:
    struct TTab {
        QString Caption;
        bool Highlighted = false;
    };
    struct TLayout {
        std::vector<TRect> Rects;
        int Rows = 0;
        int RowHeight = 0;
    };
    TLayout Layout() const;
    // A tab's length along its row.
    int TabLength(int index) const;
    int FontHeight() const;
    int TextWidth(const QString& text) const;
    bool ShowsImage(int imageIndex) const;

    TControlSkinPart m_skinName;  // only the name: item and part id
    TSkinItem* m_item = nullptr;
    bool m_layoutB = false;
    int m_hotTab = -1;
    int m_tabIndex = -1;
    std::vector<TTab> m_tabs;
    TTabPosition m_tabPosition = tpTop;
    TTabStyle m_style = tsTabs;
    bool m_multiLine = false;
    int m_tabHeight = 0;
    int m_tabWidth = 0;
    bool m_hotTrack = false;
    bool m_ownerDraw = false;
    bool m_raggedRight = false;
    bool m_scrollOpposite = false;
    TCustomImageList* m_images = nullptr;
    std::unique_ptr<TBitmap> m_measure;
};

// A page of a page control: no picture of its own; skinned, its background is the page control's
// picture under it. It lies in the page control's display rectangle.
class TKQTabSheet : public TWinControl {
    Q_OBJECT
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(bool Highlighted READ Highlighted WRITE SetHighlighted)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex STORED false)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(TNotifyEvent OnShow MEMBER OnShow)
    Q_PROPERTY(TNotifyEvent OnHide MEMBER OnHide)
public:
    explicit TKQTabSheet(TComponent* owner);
    ~TKQTabSheet() override;

    TKQPageControl* PageControl() const { return m_pageControl; }
    // Moves the sheet to another page control (its last page), or out of any.
    void SetPageControl(TKQPageControl* value);
    // A page control as parent makes the sheet its page.
    void SetParent(TWinControl* parent) override;

    // The position among the page control's pages, -1 without one. Setting it beyond the last
    // page raises EListError.
    int PageIndex() const;
    void SetPageIndex(int value);
    // The index of the sheet's tab, -1 when it shows none.
    int TabIndex() const;
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool value);
    bool Highlighted() const { return m_highlighted; }
    // Raises EInvalidOperation without a page control (not while read from a form file).
    void SetHighlighted(bool value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void AdjustClientRect(TRect& rect) override;
    void Dispatch(TMessage& message) override;

private:
    friend class TKQPageControl;
    // Whether the tab is in the page control's list now.
    bool m_tabShowing = false;
    TKQPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
    bool m_highlighted = false;
    int m_imageIndex = 0;
    int m_borderWidth = 0;
};

class TKQPageControl : public TKQCustomTabControl {
    Q_OBJECT
    Q_PROPERTY(TKQTabSheet* ActivePage READ ActivePage WRITE SetActivePage)
    Q_PROPERTY(bool HotTrack READ HotTrack WRITE SetHotTrack)
    Q_PROPERTY(TCustomImageList* Images READ Images WRITE SetImages)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
    Q_PROPERTY(bool OwnerDraw READ OwnerDraw WRITE SetOwnerDraw)
    Q_PROPERTY(bool RaggedRight READ RaggedRight WRITE SetRaggedRight)
    Q_PROPERTY(bool ScrollOpposite READ ScrollOpposite WRITE SetScrollOpposite)
    Q_PROPERTY(KQPages::TTabStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int TabHeight READ TabHeight WRITE SetTabHeight)
    Q_PROPERTY(int TabIndex READ TabIndex WRITE SetTabIndex STORED false)
    Q_PROPERTY(KQPages::TTabPosition TabPosition READ TabPosition WRITE SetTabPosition)
    Q_PROPERTY(int TabWidth READ TabWidth WRITE SetTabWidth)
    Q_PROPERTY(QString SkinName READ SkinName WRITE SetSkinName)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
    Q_PROPERTY(TTabChangingEvent OnChanging MEMBER OnChanging)
    Q_PROPERTY(TDrawTabEvent OnDrawTab MEMBER OnDrawTab)
    Q_PROPERTY(TTabGetImageEvent OnGetImageIndex MEMBER OnGetImageIndex)
public:
    explicit TKQPageControl(TComponent* owner);
    ~TKQPageControl() override;

    int PageCount() const { return int(m_pages.size()); }
    TKQTabSheet* Pages(int index) const;
    TKQTabSheet* ActivePage() const { return m_activePage; }
    // Shows the page (a page of another control is ignored; null shows none) and selects its tab.
    void SetActivePage(TKQTabSheet* page);
    int ActivePageIndex() const;
    // The page at that position, none when out of range.
    void SetActivePageIndex(int value);
    // Selects the tab and, unless the active page is being set, shows the page of that tab.
    void SetTabIndex(int value) override;
    // The page after (or before) `current` in page order, wrapping; with checkTabVisible only
    // pages with a visible tab. Null when there is none.
    TKQTabSheet* FindNextPage(TKQTabSheet* current, bool goForward, bool checkTabVisible) const;
    // The user's page cycling: asks OnChanging, shows the next page, then OnChange.
    void SelectNextPage(bool goForward, bool checkTabVisible = true);
    // The position of the page a tab shows, -1 for none.
    int PageIndexOfTab(int tabIndex) const;

    void Loaded() override;

protected:
    // Shows the page of the selected tab.
    virtual void UpdateActivePage();
    void Change() override;
    bool CanShowTab(int index) override;
    int GetImageIndex(int tabIndex) override;
    void Dispatch(TMessage& message) override;

private:
    friend class TKQTabSheet;
    void InsertPage(TKQTabSheet* page);
    void RemovePage(TKQTabSheet* page);
    void MovePage(TKQTabSheet* page, int index);
    // Adds or removes the page's tab to match its TabVisible.
    void UpdateTab(TKQTabSheet* page);
    void ChangeActivePage(TKQTabSheet* page);
    bool FocusInside(const TWinControl* control) const;

    std::vector<TKQTabSheet*> m_pages;
    TKQTabSheet* m_activePage = nullptr;
    bool m_settingActivePage = false;
};

// Makes TKQPageControl and TKQTabSheet known to form files.
void RegisterKQPageControl();
