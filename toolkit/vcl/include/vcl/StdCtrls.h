// The standard controls, drawn in the classic look (no visual styles): TGroupBox, TLabel,
// TButton, TCheckBox, TRadioButton, TEdit and TMemo (over Qt's editors), TListBox, TComboBox and
// TScrollBar.
//
// Editors keep the VCL's order of events: a key typed into a TEdit or TMemo first reaches the
// control as Windows messages (dialog keys, OnKeyDown, OnKeyPress) and only what those let through
// edits the text. Default and Cancel buttons answer CM_DIALOGKEY for Enter and Esc.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Strings.h"

class QAbstractItemView;
class QComboBox;
class QPainter;
class QLineEdit;
class QPlainTextEdit;

namespace VclStd {
Q_NAMESPACE

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)
enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
Q_ENUM_NS(TCheckBoxState)
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };
Q_ENUM_NS(TListBoxStyle)
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
Q_ENUM_NS(TComboBoxStyle)
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
Q_ENUM_NS(TEditCharCase)
enum TScrollBarKind { sbHorizontal, sbVertical };
Q_ENUM_NS(TScrollBarKind)
enum TScrollCode {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
Q_ENUM_NS(TScrollCode)

}  // namespace VclStd

using namespace VclStd;

// Owner-drawn list items: what the item is now.
enum TOwnerDrawStateFlag : std::uint32_t {
    odSelected = 1u << 0,
    odDisabled = 1u << 2,
    odFocused = 1u << 4,
    odDefault = 1u << 5,
    odComboBoxEdit = 1u << 12,  // the item drawn in a combo box's face, not in its list
};
using TOwnerDrawState = std::uint32_t;

using TDrawItemEvent = TMethodEvent<void(TWinControl*, int, TRect, TOwnerDrawState)>;
using TMeasureItemEvent = TMethodEvent<void(TWinControl*, int, int&)>;
using TScrollEvent = TMethodEvent<void(TObject*, TScrollCode, int&)>;

// A group frame with its caption in the top border; its client area is inside the frame.
class TGroupBox : public TCustomControl {
    Q_OBJECT
public:
    explicit TGroupBox(TComponent* owner);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMFontChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    // The caption's line decides where the client area starts.
    void CMFontChanged(TMessage& message);
};

// A caption without a window: aligned in its bounds, wrapped at words when asked, "&x" shown
// as an underlined accelerator that focuses FocusControl.
class TLabel : public TGraphicControl {
    Q_OBJECT
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(VclStd::TTextLayout Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
public:
    explicit TLabel(TComponent* owner);

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    // The control Alt plus the label's accelerator focuses.
    TWinControl* FocusControl() const { return m_focusControl; }
    void SetFocusControl(TWinControl* control);

protected:
    void Paint() override;
    bool CanAutoSize(int& width, int& height) override;
    void Notification(TComponent* component, TOperation operation) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_DIALOGCHAR, mfWindow, CMDialogChar)
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMTextChanged)
    END_MESSAGE_MAP(TGraphicControl)

private:
    void CMDialogChar(TMessage& message);
    // A new caption or font: measured again (AutoSize) and repainted.
    void CMTextChanged(TMessage& message);
    unsigned TextFlags() const;
    void Changed();

    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlTop;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    TWinControl* m_focusControl = nullptr;
};

// What TButton, TCheckBox and TRadioButton share: a focusable control that paints its caption
// and clicks on a mouse release inside it after a press, on Space, and on its caption's "&x"
// accelerator (CM_DIALOGCHAR).
class TButtonControl : public TCustomControl {
    Q_OBJECT
public:
    explicit TButtonControl(TComponent* owner);
    bool Pressed() const { return m_pressed; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyUp(WORD& key, TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;
    // The click the mouse or Space gives (TButton clicks, TCheckBox toggles).
    virtual void Toggle() { Click(); }
    // The caption's accelerator: a check box or radio button takes the focus and toggles.
    virtual void AccelPressed();
    void SetPressed(bool value);

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_DIALOGCHAR, mfWindow, CMDialogChar)
    END_MESSAGE_MAP(TCustomControl)

private:
    void CMDialogChar(TMessage& message);

    bool m_pressed = false;
    bool m_tracking = false;
};

// A push button with the classic 3D face; Default answers Enter and Cancel answers Esc anywhere
// in its form; a click hands ModalResult to the form.
class TButton : public TButtonControl {
    Q_OBJECT
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
public:
    explicit TButton(TComponent* owner);
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool value) { m_cancel = value; }
    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult value) { m_modalResult = value; }
    void Click() override;

protected:
    void Paint() override;
    // The accelerator clicks without taking the focus.
    void AccelPressed() override { Toggle(); }

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_DIALOGKEY, mfWindow, CMDialogKey)
    END_MESSAGE_MAP(TButtonControl)

private:
    // Whether Enter clicks this button: it has the focus, or it is the default and no other
    // button has the focus.
    bool Active() const;
    void CMDialogKey(TMessage& message);

    bool m_default = false;
    bool m_cancel = false;
    TModalResult m_modalResult = mrNone;
};

// A check box: a click steps Unchecked -> Checked -> Unchecked, or Unchecked -> Grayed ->
// Checked -> Unchecked when AllowGrayed; every change of State, also by the program, fires
// OnClick.
class TCheckBox : public TButtonControl {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(VclStd::TCheckBoxState State READ State WRITE SetState)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(VclStd::TAlignment Alignment READ Alignment WRITE SetAlignment)
public:
    explicit TCheckBox(TComponent* owner);
    bool Checked() const { return m_state == cbChecked; }
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return m_state; }
    void SetState(TCheckBoxState value);
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool value) { m_allowGrayed = value; }
    // taRightJustify puts the box left of the caption (the default), taLeftJustify right of it.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);

protected:
    void Paint() override;
    void Toggle() override;

private:
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    TAlignment m_alignment = taRightJustify;
};

// A radio button: checking one unchecks the other radio buttons of its parent; a click checks
// it; OnClick fires when it becomes checked.
class TRadioButton : public TButtonControl {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
public:
    explicit TRadioButton(TComponent* owner);
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);

protected:
    void Paint() override;
    void Toggle() override { SetChecked(true); }

private:
    bool m_checked = false;
};

// Hands the keys a Qt editor gets to its VCL control first (dialog keys, OnKeyDown, OnKeyPress)
// and lets the editor edit only with what those leave; focus changes and the mouse events in the
// editor reach the control too (OnMouseDown, OnMouseMove, OnMouseUp, OnClick, OnDblClick).
class TEditorInput;

// A control over a Qt editor (TEdit, TMemo, TComboBox): the editor, a child of the control, takes
// the focus for it and gets its input after the control (TEditorInput), shows the control's Color
// and font colour, and covers the control inside the edge the control draws (EditorEdge).
class TEditorControl : public TWinControl {
    Q_OBJECT
public:
    ~TEditorControl() override;

protected:
    // Takes `editor` (made without a parent) as its child.
    TEditorControl(TComponent* owner, QWidget* editor);

    QWidget& EditorWidget() const { return *m_editorWidget; }
    TEditorInput& Input() const { return *m_input; }
    // The width of the edge the control draws around its editor.
    virtual int EditorEdge() const { return 0; }
    // Where the editor lies in the control: the client rectangle inside EditorEdge. A control
    // that draws more of its own around the editor (a button beside it) gives a smaller one.
    virtual TRect EditorRect() const;
    // Moves the editor to EditorRect; call it when what EditorRect answers has changed.
    void PlaceEditor();
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    MESSAGE_HANDLER(CM_COLORCHANGED, mfWindow, CMColorsChanged)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMColorsChanged)
    END_MESSAGE_MAP(TWinControl)

private:
    void WMSize(TMessage& message);
    void CMColorsChanged(TMessage& message);

    QWidget* m_editorWidget;
    std::unique_ptr<TEditorInput> m_input;
};

// The edits with the classic border: TEdit and TMemo.
class TCustomEdit : public TEditorControl {
    Q_OBJECT
    Q_PROPERTY(VclForms::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
public:
    // bsSingle (the default) draws the classic sunken edge around the text; bsNone none. Other
    // styles count as bsSingle.
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle value);

protected:
    using TEditorControl::TEditorControl;
    int EditorEdge() const override;
    void PaintWindow(HDC dc) override;

private:
    TFormBorderStyle m_borderStyle = bsSingle;
};

// A one-line editor over QLineEdit. OnChange fires after every change of the text, by the user
// or by the program.
class TEdit : public TCustomEdit {
    Q_OBJECT
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int PasswordChar READ PasswordCharCode WRITE SetPasswordCharCode)
    Q_PROPERTY(bool NumbersOnly READ NumbersOnly WRITE SetNumbersOnly)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    explicit TEdit(TComponent* owner);

    int MaxLength() const { return m_maxLength; }
    // 0: no limit. A shorter limit does not cut the present text.
    void SetMaxLength(int value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // A character other than 0 is shown in place of every character of the text.
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar value);
    int PasswordCharCode() const { return m_passwordChar.unicode(); }
    void SetPasswordCharCode(int value) { SetPasswordChar(QChar(char16_t(value))); }
    // With NumbersOnly the user can add only the digits 0-9, typed or pasted (a paste with any
    // other character is refused whole); a text the program set keeps what it has.
    bool NumbersOnly() const { return m_numbersOnly; }
    void SetNumbersOnly(bool value) { m_numbersOnly = value; }
    // With CaretHidden the focused editor shows no text cursor (it still takes keys).
    bool CaretHidden() const { return m_caretHidden; }
    void SetCaretHidden(bool value);

    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    QString SelText() const;
    void SelectAll();

    QLineEdit* Editor() const { return m_editor; }

    TNotifyEvent OnChange;

protected:
    virtual void Change();

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    END_MESSAGE_MAP(TCustomEdit)

private:
    void CMTextChanged(TMessage& message);
    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void EditorTextChanged();

    // Gives the editor the style that draws the password character and hides the caret, or its
    // own style when neither is asked for.
    void ApplyEditorStyle();

    QLineEdit* m_editor;
    int m_maxLength = 0;
    QChar m_passwordChar;
    bool m_numbersOnly = false;
    bool m_caretHidden = false;
    bool m_syncing = false;
};

class TMemoLines;

// A multi-line editor over QPlainTextEdit whose text is Lines.
class TMemo : public TCustomEdit {
    Q_OBJECT
    Q_PROPERTY(TStrings* Lines READ Lines)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(VclStd::TScrollStyle ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;

    TStrings* Lines() const;
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool ReadOnly() const;
    void SetReadOnly(bool value);

    QPlainTextEdit* Editor() const { return m_editor; }

    TNotifyEvent OnChange;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    END_MESSAGE_MAP(TCustomEdit)

private:
    void CMTextChanged(TMessage& message);
    void WMGetDlgCode(TMessage& message) {
        message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
    }
    void EditorTextChanged();
    void ApplyWrapAndBars();

    QPlainTextEdit* m_editor;
    std::unique_ptr<TMemoLines> m_lines;
    bool m_wordWrap = true;
    TScrollStyle m_scrollBars = ssNone;
    bool m_syncing = false;
};

class TListBoxItems;

// A list of texts drawn by the control (or by OnDrawItem for lbOwnerDrawFixed), one row of
// ItemHeight each, with a vertical scroll bar when the rows do not fit and a horizontal one when
// ScrollWidth (the rows' width in pixels) is wider than the rows shown. Typing selects the next
// item whose text starts with what was typed (whatever the case): a character typed within the
// keyboard's input interval (QApplication::keyboardInputInterval) of the one before adds to it,
// and one character typed again and again steps through the items that start with it.
class TListBox : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex STORED false)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(VclStd::TListBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int TopIndex READ TopIndex WRITE SetTopIndex STORED false)
    Q_PROPERTY(int ScrollWidth READ ScrollWidth WRITE SetScrollWidth)
    Q_PROPERTY(TDrawItemEvent OnDrawItem MEMBER OnDrawItem)
public:
    explicit TListBox(TComponent* owner);
    ~TListBox() override;

    TStrings* Items() const;
    // The focused item (the selected one when MultiSelect is off); -1 for none. A value outside
    // the items selects none.
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int value);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    bool Sorted() const { return m_sorted; }
    // Turning Sorted on sorts the present items.
    void SetSorted(bool value);
    TListBoxStyle Style() const { return m_style; }
    void SetStyle(TListBoxStyle value);
    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int value);
    int TopIndex() const { return m_topIndex; }
    void SetTopIndex(int value);
    // The width the rows scroll over horizontally; 0 (the default) for none. Negative counts as 0.
    int ScrollWidth() const { return m_scrollWidth; }
    void SetScrollWidth(int value);
    // How far the rows are scrolled to the left, in pixels.
    int ScrollLeft() const { return m_scrollLeft; }
    // The item under a client point; -1 outside the items unless `existing` is false, which
    // gives the count for a point below the last one.
    int ItemAtPos(QPoint pos, bool existing) const;
    TRect ItemRect(int index) const;
    void Clear();

    TDrawItemEvent OnDrawItem;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(WM_VSCROLL, mfWindow, WMVScroll)
    MESSAGE_HANDLER(WM_HSCROLL, mfWindow, WMHScroll)
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    MESSAGE_HANDLER(CM_FONTCHANGED, mfWindow, CMFontChanged)
    END_MESSAGE_MAP(TCustomControl)

private:
    friend class TListBoxItems;
    // lbStandard rows are one line of the font high.
    void CMFontChanged(TMessage& message);
    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void WMVScroll(TMessage& message);
    void WMHScroll(TMessage& message);
    void WMSize(TMessage& message);
    void SetScrollLeft(int value);
    // The width of the rows shown (the client less the edge).
    int RowsWidth() const;
    void ItemInserted(int index);
    void ItemDeleted(int index);
    void ItemsCleared();
    void ItemsChanged();
    void UpdateScrollBar();
    int VisibleRows() const;
    void MakeVisible(int index);
    void SelectByUser(int index, TShiftState shift);
    // The first item from `from` on (going round past the last) whose text starts with
    // `prefix`, whatever the case; -1 for none.
    int FindPrefix(const QString& prefix, int from) const;

    std::unique_ptr<TListBoxItems> m_items;
    std::vector<char> m_selected;  // per item, with MultiSelect
    int m_itemIndex = -1;
    int m_anchor = -1;
    bool m_multiSelect = false;
    bool m_sorted = false;
    TListBoxStyle m_style = lbStandard;
    int m_itemHeight = 13;
    int m_topIndex = 0;
    int m_scrollWidth = 0;
    int m_scrollLeft = 0;
    // What was typed so far, and since when the last character was typed.
    QString m_typed;
    QElapsedTimer m_sinceTyped;
};

class TComboBox;

// A combo box's items: the texts of its Qt editor's model with an object beside each. A sorted
// combo box puts an added text after the equal ones already there; a combo box with CharCase
// keeps its items in that case. Add and Insert raise EOutOfResources "Unable to insert a line"
// when the editor refuses the text (its maximum count is reached). Between BeginUpdate and the
// matching EndUpdate the combo box's ItemIndex is kept aside and restored at the end (setting
// ItemIndex meanwhile replaces the kept value).
class TComboBoxStrings : public TStrings {
public:
    explicit TComboBoxStrings(TComboBox& combo);

    std::int32_t Count() const override;
    QString Get(std::int32_t index) const override;
    void Put(std::int32_t index, const QString& text) override;
    TObject* GetObject(std::int32_t index) const override;
    void PutObject(std::int32_t index, TObject* object) override;
    std::int32_t Add(const QString& text) override;
    void Insert(std::int32_t index, const QString& text) override;
    void Delete(std::int32_t index) override;
    void Clear() override;
    // Sorts the present items (stable for equal texts), keeping the current item current.
    void Sort();

    TComboBox& Combo() const { return m_combo; }

protected:
    void SetUpdateState(bool updating) override;

private:
    std::int32_t Checked(std::int32_t index) const;
    QComboBox& Editor() const;

    TComboBox& m_combo;
    std::vector<TObject*> m_objects;
};

// A combo box over QComboBox, drawn in the classic look: a sunken 2-pixel edge, the drop-down
// button at the right (pushed from a press on it, or anywhere on a list style, until the release
// or until the list the press opened closes; inactive when disabled) and, in the rest, the editor
// (csDropDown) or the selected item (csDropDownList: its text, highlighted with a focus rectangle
// while the control has the focus; the owner-draw styles: DrawItem with odComboBoxEdit). The
// list drops down as Qt's pop-up list, DropDownCount rows high. csSimple has no button: the
// editor takes the top row (ItemHeight + 5 high) and the list is always shown below it.
// csDropDown and csSimple edit their text, the other styles only pick.
//
// Owner drawing: the owner-draw styles draw every list row and the face through DrawItem on
// Canvas (OnDrawItem when assigned, else the item's text on the brush); rows are ItemHeight high,
// with csOwnerDrawVariable as MeasureItem (OnMeasureItem) makes them.
//
// Typing: with AutoComplete, a typed character in a list style selects the first item starting
// with what was typed since the last pause of AutoCompleteDelay ms; in the editable styles the
// typed text is completed with the rest of the first item it starts (selected, so typing goes
// on over it). AutoDropDown drops the list down on a typed character; AutoCloseUp closes it when
// the typed text is an item's whole text.
//
// Events: OnChange when the user edits the text; a pick by the user gives OnSelect when assigned,
// else OnChange; OnDropDown before the list shows, OnCloseUp after it hid. The program's
// changes give none.
//
// Style, Sorted, CharCase and ItemHeight recreate the window; the items and ItemIndex survive
// (an index beyond the count is lowered to the count).
class TComboBox : public TEditorControl {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex STORED false)
    Q_PROPERTY(VclStd::TComboBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool Sorted READ Sorted WRITE SetSorted)
    Q_PROPERTY(VclStd::TEditCharCase CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(int DropDownCount READ DropDownCount WRITE SetDropDownCount)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE SetAutoComplete)
    Q_PROPERTY(int AutoCompleteDelay READ AutoCompleteDelay WRITE SetAutoCompleteDelay)
    Q_PROPERTY(bool AutoDropDown READ AutoDropDown WRITE SetAutoDropDown)
    Q_PROPERTY(bool AutoCloseUp READ AutoCloseUp WRITE SetAutoCloseUp)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
    Q_PROPERTY(TNotifyEvent OnSelect MEMBER OnSelect)
    Q_PROPERTY(TNotifyEvent OnDropDown MEMBER OnDropDown)
    Q_PROPERTY(TNotifyEvent OnCloseUp MEMBER OnCloseUp)
    Q_PROPERTY(TDrawItemEvent OnDrawItem MEMBER OnDrawItem)
    Q_PROPERTY(TMeasureItemEvent OnMeasureItem MEMBER OnMeasureItem)
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    TStrings* Items() const;
    int ItemIndex() const;
    // A value outside the items selects none.
    void SetItemIndex(int value);
    TComboBoxStyle Style() const { return m_style; }
    virtual void SetStyle(TComboBoxStyle value);
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool value);
    TEditCharCase CharCase() const { return m_charCase; }
    // Turns the text and the items into the case.
    void SetCharCase(TEditCharCase value);
    int MaxLength() const { return m_maxLength; }
    // 0: no limit; below 0 is stored as 0. A shorter limit does not cut the present text.
    void SetMaxLength(int value);
    int DropDownCount() const { return m_dropDownCount; }
    // Stored only; the list takes it when it drops down.
    void SetDropDownCount(int value) { m_dropDownCount = value; }
    int ItemHeight() const { return m_itemHeight; }
    // A value of 0 or less is ignored.
    void SetItemHeight(int value);
    bool AutoComplete() const { return m_autoComplete; }
    void SetAutoComplete(bool value) { m_autoComplete = value; }
    int AutoCompleteDelay() const { return m_autoCompleteDelay; }
    void SetAutoCompleteDelay(int value) { m_autoCompleteDelay = value; }
    bool AutoDropDown() const { return m_autoDropDown; }
    void SetAutoDropDown(bool value) { m_autoDropDown = value; }
    bool AutoCloseUp() const { return m_autoCloseUp; }
    void SetAutoCloseUp(bool value) { m_autoCloseUp = value; }
    // Whether the list is down; setting it opens or closes the list (csSimple: always down).
    bool DroppedDown() const;
    void SetDroppedDown(bool value);
    // The owner-draw and edit-like styles.
    bool IsOwnerDraw() const {
        return m_style == csOwnerDrawFixed || m_style == csOwnerDrawVariable;
    }
    bool IsEditable() const { return m_style == csDropDown || m_style == csSimple; }

    // The drop-down button and the area of the text in client coordinates (csSimple: no button,
    // the text over the edit row).
    TRect ButtonRect() const;
    TRect TextRect() const;
    // The height of a list row (owner-draw variable: as measured).
    int ListRowHeight(int index);

    // The canvas DrawItem draws on (bound to the context of the row being drawn).
    TCanvas* Canvas() const { return m_canvas.get(); }
    QComboBox* Editor() const { return m_editor; }
    // csSimple's always-shown list (null in the other styles).
    QAbstractItemView* SimpleList() const;

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    void PaintWindow(HDC dc) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DoEnter() override;
    void DoExit() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    // Draws an item on Canvas: OnDrawItem when assigned; else the rectangle in the brush and,
    // for an index of 0 or more, the item's text 2 pixels in, vertically centred.
    virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
    // The height of a csOwnerDrawVariable row: OnMeasureItem when assigned.
    virtual void MeasureItem(int index, int& height);
    virtual void DropDown();
    virtual void CloseUp();
    virtual void Select();
    virtual void Change();
    // Replaces the items object (made empty by a descendant's constructor).
    void SetItemsObject(std::unique_ptr<TComboBoxStrings> items);
    bool Updating() const { return m_savedIndex.has_value(); }
    // Adds the typed character to the search (begun again after AutoCompleteDelay ms without
    // one) and picks the first item starting with it, as the user's pick.
    void SearchList(char16_t key);

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(CM_TEXTCHANGED, mfWindow, CMTextChanged)
    MESSAGE_HANDLER(WM_SIZE, mfWindow, WMSize)
    END_MESSAGE_MAP(TEditorControl)

private:
    friend class TComboBoxStrings;
    friend class TComboItemDelegate;
    friend class TComboEditor;
    friend class TComboListKeys;
    void CMTextChanged(TMessage& message);
    void WMSize(TMessage& message);
    void UserChanged();
    void UserPicked();
    void TakeEditorText();
    void WatchLineEdit();
    void SetButtonPushed(bool value);
    void ApplyStyle();
    void PlaceSimpleList();
    void LineEdited(const QString& text);
    // Draws the item into a painter's rectangle through a context over an image.
    void PaintItem(QPainter& painter, const QRect& rect, int index, TOwnerDrawState state);
    QString InCase(const QString& text) const;

    // This control for the helpers of its editor, null once its destruction began.
    std::shared_ptr<TComboBox*> m_self = std::make_shared<TComboBox*>(this);
    QComboBox* m_editor;
    std::unique_ptr<TComboBoxStrings> m_items;
    std::unique_ptr<TCanvas> m_canvas;
    QAbstractItemView* m_simpleList = nullptr;
    TComboBoxStyle m_style = csDropDown;
    TEditCharCase m_charCase = ecNormal;
    bool m_sorted = false;
    bool m_syncing = false;
    bool m_buttonPushed = false;
    bool m_autoComplete = true;
    bool m_autoDropDown = false;
    bool m_autoCloseUp = false;
    bool m_deleting = false;  // the key being typed deletes (no completion)
    int m_maxLength = 0;
    int m_dropDownCount = 8;
    int m_itemHeight = 16;
    int m_autoCompleteDelay = 500;
    QString m_search;
    qint64 m_lastSearchKey = 0;
    std::optional<int> m_savedIndex;  // ItemIndex kept between BeginUpdate and EndUpdate
    int m_recreateIndex = -1;
};

// A scroll bar control drawn in the classic look: an arrow button at each end (inactive at its
// end of the range and when the bar is disabled), the track in a checker of highlight and face,
// and a raised thumb as long in the track as PageSize is in the range (at least 8 pixels; as long
// as the bar is thick when PageSize is 0). Position stays within Min..Max - PageSize + 1
// (Min..Max for a page of 0); the user's scrolling passes OnScroll (which may change the
// position) and then sets Position; OnChange fires after every change of the position.
//
// The mouse scrolls as the system's scroll bars do: pressing an arrow scrolls SmallChange and,
// while held over it, repeats on a timer; pressing the track pages LargeChange toward the mouse
// and repeats until the thumb reaches it; dragging the thumb scrolls scTrack at each move and
// scPosition on release; every press ends with scEndScroll. The arrow keys scroll a line, Page
// Up and Page Down a page, Home and End to the ends.
class TScrollBar : public TWinControl {
    Q_OBJECT
    Q_PROPERTY(VclStd::TScrollBarKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
    Q_PROPERTY(int LargeChange READ LargeChange WRITE SetLargeChange)
    Q_PROPERTY(int SmallChange READ SmallChange WRITE SetSmallChange)
    Q_PROPERTY(TScrollEvent OnScroll MEMBER OnScroll)
    Q_PROPERTY(TNotifyEvent OnChange MEMBER OnChange)
public:
    // The parts of the bar, from the top or left end.
    enum TPart { spNone, spLineUp, spPageUp, spThumb, spPageDown, spLineDown };

    explicit TScrollBar(TComponent* owner);

    TScrollBarKind Kind() const { return m_kind; }
    void SetKind(TScrollBarKind value);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int PageSize() const { return m_pageSize; }
    void SetMin(int value) { SetParams(m_position, value, m_max); }
    void SetMax(int value) { SetParams(m_position, m_min, value); }
    void SetPosition(int value) { SetParams(value, m_min, m_max); }
    // A range with Max below Min or shorter than the page raises EInvalidOperation "Scroll bar
    // property out of range" and keeps the old values.
    void SetParams(int position, int min, int max);
    void SetPageSize(int value);
    int LargeChange() const { return m_largeChange; }
    void SetLargeChange(int value);
    int SmallChange() const { return m_smallChange; }
    void SetSmallChange(int value);
    // What the user's scrolling does: the new position for the request, through OnScroll. The
    // mouse and the keys scroll through here, so a descendant with a scroll model of its own
    // takes them over by overriding it.
    virtual void Scroll(TScrollCode code, int trackPosition = 0);

    // Where a part lies in client coordinates (empty when it does not show: no thumb and no page
    // parts while the bar cannot scroll), and the part at a client point.
    TRect PartRect(TPart part) const;
    TPart PartAt(QPoint point) const;

    TScrollEvent OnScroll;
    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void PaintWindow(HDC dc) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;

    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_GETDLGCODE, mfWindow, WMGetDlgCode)
    MESSAGE_HANDLER(WM_TIMER, mfWindow, WMTimer)
    MESSAGE_HANDLER(WM_CAPTURECHANGED, mfWindow, WMCaptureChanged)
    END_MESSAGE_MAP(TWinControl)

private:
    // The bar's lengths along its axis: the arrows, the track between them, the thumb in it.
    struct TLayout {
        int length;
        int thickness;
        int arrow;
        int thumbStart;  // 0 with no thumb
        int thumbLength;
    };
    void WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS; }
    void WMTimer(TMessage& message);
    void WMCaptureChanged(TMessage& message);
    TLayout Layout() const;
    int LastPosition() const;
    bool ArrowActive(TPart part) const;
    void StepHeldPart();
    void EndScrolling();
    void SetHeld(TPart part, bool over);
    int AlongOf(QPoint point) const;

    TScrollBarKind m_kind = sbHorizontal;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_pageSize = 0;
    int m_largeChange = 1;
    int m_smallChange = 1;
    // The part the mouse holds, whether the mouse is over it, where it was last.
    TPart m_held = spNone;
    bool m_over = false;
    QPoint m_mouse;
    bool m_repeating = false;
    // A thumb drag: where it started (along the bar), the thumb's start then, the position now.
    int m_dragFrom = 0;
    int m_dragThumb = 0;
    int m_trackPosition = 0;
};
