// TKQCustomButtonEdit and TKQButtonEdit: the one-line field with a button inside its border at
// the right (the output page's folder fields, the caption editor's text field). The editor is
// ButtonWidth pixels narrower; the button is painted from the item's button and glyph parts
// ("ButtonEdit" by default), or as the classic push button, with ButtonCaption centred on it.
//
// The button is the control's own pixels beside the editor. The mouse over it makes it hot; a
// left press on it presses it (OnButtonMouseDown, focus to the field); the release over it clicks
// (OnButtonClick, then OnButtonMouseUp). A release over the text or the border clears the press
// without a click; a release outside the field keeps it pressed until the mouse comes back over
// the button with the left button up. A press of the button is not the field's (no OnClick). In
// ButtonMode the whole field is the button: the editor ignores the mouse and shows no caret.
// Alt+Up or Alt+Down in the field clicks the button.
#pragma once

#include "kqcontrols/KQEdit.h"

class TKQCustomButtonEdit : public TKQCustomEdit {
    Q_OBJECT
public:
    explicit TKQCustomButtonEdit(TComponent* owner);

    bool ButtonMode() const { return m_buttonMode; }
    // Switching it on also gives the button look (kept when it is switched off again).
    void SetButtonMode(bool value);
    QString ButtonCaption() const { return m_buttonCaption; }
    void SetButtonCaption(const QString& value);
    int ButtonWidth() const { return m_buttonWidth; }
    // The editor gives up `value` pixels at its right.
    void SetButtonWidth(int value);

    // The button's rectangle in control coordinates (`screen`: in screen coordinates). With
    // bsSingle, Ctl3D and ButtonWidth 20 it covers x from Width - 20 to Width - 2 and y from 2 to
    // Height - 2.
    TRect GetButtonRect(bool screen = false) const;
    bool ButtonHot() const { return m_buttonHot; }
    bool ButtonPressed() const { return m_buttonPressed; }

    TNotifyEvent OnButtonClick;
    // The left button, no shift state, screen coordinates.
    TMouseEvent OnButtonMouseDown;
    TMouseEvent OnButtonMouseUp;

protected:
    QString DefaultSkinName() const override;
    TRect EditorRect() const override;
    void PaintButton(HDC dc) override;
    virtual void ButtonClick();
    virtual void ButtonMouseDown(int screenX, int screenY);
    virtual void ButtonMouseUp(int screenX, int screenY);
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    // A click of the field; none for a press that was the button's.
    void Click() override;
    void Dispatch(TMessage& message) override;

private:
    // Whether the point (control coordinates) is the button's: the button rectangle, or in
    // ButtonMode the whole field.
    bool OnButton(int x, int y) const;
    // The mouse over the button: hot; coming hot without the left button down ends a press.
    void TrackButton(bool over, TShiftState shift);
    void SetButtonHot(bool value);
    void SetButtonPressed(bool value);

    QString m_buttonCaption;
    int m_buttonWidth = 20;
    bool m_buttonMode = false;
    bool m_buttonHot = false;
    bool m_buttonPressed = false;
    bool m_pressOnButton = false;  // the last left press was the button's
};

class TKQButtonEdit : public TKQCustomButtonEdit {
    Q_OBJECT
    Q_PROPERTY(bool ButtonMode READ ButtonMode WRITE SetButtonMode)
    Q_PROPERTY(QString ButtonCaption READ ButtonCaption WRITE SetButtonCaption)
    Q_PROPERTY(int ButtonWidth READ ButtonWidth WRITE SetButtonWidth)
    Q_PROPERTY(TNotifyEvent OnButtonClick MEMBER OnButtonClick)
    Q_PROPERTY(TMouseEvent OnButtonMouseDown MEMBER OnButtonMouseDown)
    Q_PROPERTY(TMouseEvent OnButtonMouseUp MEMBER OnButtonMouseUp)
public:
    using TKQCustomButtonEdit::TKQCustomButtonEdit;
};

// Makes TKQButtonEdit known to form files.
void RegisterKQButtonEdit();
